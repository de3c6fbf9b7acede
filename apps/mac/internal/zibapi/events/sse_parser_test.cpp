#include "apps/mac/internal/zibapi/events/sse_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace kuvo::zibapi {
namespace {

using namespace std::string_literals;

// An item in a compact form that reads well in a table: "frame <event>
// [id=<id>] <data>" or "comment <text>".
std::string describe(const SSEItem& item) {
  if (item.kind == SSEItem::Kind::kComment) return "comment " + std::string(item.comment);
  std::string text = "frame " + std::string(item.frame.Event);
  if (item.frame.HasID) text += " id=" + std::string(item.frame.ID);
  return text + " " + std::string(item.frame.Data);
}

// Feeds each chunk from one read buffer, as the stream client does, and
// scribbles over it once the chunk's items are read: an item or an event
// still being gathered that kept viewing an earlier chunk reads the scribble.
std::vector<std::string> feedAll(const std::vector<std::string>& chunks) {
  Parser parser = NewParser();
  std::vector<std::string> out;
  std::string buffer;
  for (const std::string& chunk : chunks) {
    buffer.assign(chunk);
    for (const SSEItem& item : parser.Feed(buffer)) out.push_back(describe(item));
    std::fill(buffer.begin(), buffer.end(), '#');
  }
  return out;
}

struct SseCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> items;
};

// Bytes that share their low four bits with a carriage return or a line feed
// (0x1A, 0x1D, ... 0xFD) and, amid them, the two bytes at the ends of the
// range: long enough to be scanned in 64-byte blocks.
std::string endsLookAlike() {
  std::string alike;
  for (int high = 1; high < 16; ++high) {
    alike += static_cast<char>(high << 4 | '\n');
    alike += static_cast<char>(high << 4 | '\r');
  }
  alike += alike;
  return alike + alike + "\0\xFF"s + alike + alike;
}

const std::vector<SseCase>& fixtures() {
  static const std::vector<SseCase> cases = {
      {"carriage return closes a line split from its line feed",
       {"data: one\r", "\ndata: two\r\n", "\r\n"},
       {"frame message one\ntwo"}},
      {"line feeds only", {"event: tasks\ndata: {}\n\n"}, {"frame tasks {}"}},
      {"carriage returns only", {"event: tasks\rdata: {}\r\r"}, {"frame tasks {}"}},
      {"pair split between every chunk", {"data: a\r", "\n", "\r", "\n"}, {"frame message a"}},
      {"two carriage returns are two lines",
       {"data: a\r\rdata: b\r\r"},
       {"frame message a", "frame message b"}},
      {"line split mid-word", {"da", "ta: he", "llo\n", "\n"}, {"frame message hello"}},
      {"byte-order mark at the start",
       {"\xEF\xBB\xBF"
        "data: x\n\n"},
       {"frame message x"}},
      {"byte-order mark split over chunks",
       {"\xEF", "\xBB",
        "\xBF"
        "data: x\n\n"},
       {"frame message x"}},
      {"byte-order mark later is part of the line",
       {"data: a\n\n\xEF\xBB\xBF"
        "data: b\n\n"},
       {"frame message a"}},
      {"comment", {": keep-alive\n:no space\n"}, {"comment keep-alive", "comment no space"}},
      {"comment inside an event does not end it",
       {"data: a\n: ping\ndata: b\n\n"},
       {"comment ping", "frame message a\nb"}},
      {"event name without data is dropped", {"event: tasks\n\ndata: x\n\n"}, {"frame message x"}},
      {"data with nothing after the colon", {"data:\n\n"}, {"frame message "}},
      {"data field without a colon", {"data\n\n"}, {"frame message "}},
      {"only one leading space is removed",
       {"data:  two spaces\n\n"},
       {"frame message  two spaces"}},
      {"no space after the colon", {"data:x\n\n"}, {"frame message x"}},
      {"value keeps later colons", {"data: a:b: c\n\n"}, {"frame message a:b: c"}},
      {"id with a zero byte is ignored",
       {"id: 7\nid: 8\0x\ndata: d\n\n"s},
       {"frame message id=7 d"}},
      {"id not carried to the next event",
       {"id: 3\ndata: a\n\ndata: b\n\n"},
       {"frame message id=3 a", "frame message b"}},
      {"empty id is no id", {"id\ndata: a\n\n"}, {"frame message a"}},
      {"later event name replaces", {"event: a\nevent: b\ndata: x\n\n"}, {"frame b x"}},
      {"reset frame", {"event: reset\ndata: {}\n\n"}, {"frame reset {}"}},
      {"retry and unknown fields are ignored",
       {"retry: 10\nfoo: bar\ndata: x\n\n"},
       {"frame message x"}},
      {"event without its empty line is not yet given", {"data: x\n"}, {}},
      {"blank lines alone give nothing", {"\n\n\r\n"}, {}},
      // Lines are scanned in blocks of 16 and 64 bytes: ends fall inside,
      // at the edges of and after whole blocks.
      {"long lines with every kind of end",
       {"data: " + std::string(57, 'a') + "\rdata: " + std::string(9, 'b') +
        "\r\ndata: " + std::string(121, 'c') + "\n: " + std::string(64, 'd') + "\r\n\r"},
       {"comment " + std::string(64, 'd'), "frame message " + std::string(57, 'a') + "\n" +
                                               std::string(9, 'b') + "\n" + std::string(121, 'c')}},
      {"long line of bytes alike to line ends",
       {"data: " + endsLookAlike() + "\n\n"},
       {"frame message " + endsLookAlike()}},
  };
  return cases;
}

TEST(SSEParser, Fixtures) {
  for (const SseCase& fixture : fixtures()) {
    EXPECT_EQ(feedAll(fixture.chunks), fixture.items) << fixture.name;
  }
}

// Every fixture gives the same items however its bytes are cut: in one piece,
// byte by byte, and at every single cut point.
TEST(SSEParser, ChunkBoundariesDoNotMatter) {
  for (const SseCase& fixture : fixtures()) {
    std::string whole;
    for (const std::string& chunk : fixture.chunks) whole += chunk;
    EXPECT_EQ(feedAll({whole}), fixture.items) << fixture.name;
    std::vector<std::string> bytes;
    for (char c : whole) bytes.emplace_back(1, c);
    EXPECT_EQ(feedAll(bytes), fixture.items) << fixture.name << " byte by byte";
    for (size_t cut = 1; cut < whole.size(); ++cut) {
      EXPECT_EQ(feedAll({whole.substr(0, cut), whole.substr(cut)}), fixture.items)
          << fixture.name << " cut at " << cut;
    }
  }
}

// A stream with every kind of line, each of the three line ends, lines
// longer than a scan block, and now and then a byte-order mark at the start.
std::string randomStream(std::mt19937& random) {
  const auto below = [&](uint32_t n) { return random() % n; };
  const auto text = [&](uint32_t most) {
    std::string out(below(most + 1), 'x');
    for (char& c : out) c = "abc :\0{}\xE6"[below(9)];
    return out;
  };
  std::string stream = below(4) == 0 ? "\xEF\xBB\xBF" : "";
  for (int line = 0; line < 120; ++line) {
    switch (below(12)) {
      case 0:
      case 1:
        stream += "";  // an empty line, which ends the event
        break;
      case 2:
      case 3:
      case 4:
        stream += "data: " + text(below(3) == 0 ? 150 : 12);
        break;
      case 5:
        stream += "id: " + text(4);
        break;
      case 6:
        stream += "event:" + text(6);
        break;
      case 7:
        stream += ":" + text(20);
        break;
      case 8:
        stream += "retry: 10";
        break;
      case 9:
        stream += below(2) == 0 ? "data" : "id";
        break;
      case 10:
        stream += "data:" + text(80);
        break;
      default:
        stream += text(10);
        break;
    }
    stream += std::vector<std::string>{"\n", "\r", "\r\n"}[below(3)];
  }
  return stream;
}

// Streams cut at random places into pieces of any size give the same items
// as when fed whole.
TEST(SSEParser, RandomCutsGiveTheItemsOfTheWholeStream) {
  std::mt19937 random(20260102);
  for (int round = 0; round < 300; ++round) {
    const std::string whole = randomStream(random);
    const std::vector<std::string> want = feedAll({whole});
    std::vector<std::string> pieces;
    for (size_t at = 0; at < whole.size();) {
      const size_t size = 1 + random() % (round % 3 == 0 ? 5 : 90);
      pieces.push_back(whole.substr(at, size));
      at += size;
    }
    ASSERT_EQ(feedAll(pieces), want) << "round " << round;
  }
}

// Whether `text` lies within `chunk`: read where it is, not copied.
bool viewsChunk(std::string_view text, std::string_view chunk) {
  return !text.empty() && text.data() >= chunk.data() &&
         text.data() + text.size() <= chunk.data() + chunk.size();
}

// A field that lies whole in the chunk fed is handed out where it lies; only
// what spans chunks, and data lines joined, are copied.
TEST(SSEParser, ItemsViewTheChunkTheyLieIn) {
  const struct {
    const char* name;
    std::vector<std::string> chunks;  // the items come from the last
    bool dataViewed, idViewed, eventViewed, commentViewed;
  } cases[] = {
      {"one chunk", {"id: 7\nevent: tasks\ndata: {}\n\n"}, true, true, true, false},
      {"a comment", {": ping\n"}, false, false, false, true},
      {"fields in the general way", {"id:7\nevent:tasks\ndata\n\n"}, false, true, true, false},
      {"data lines joined", {"data: a\ndata: b\n\n"}, false, false, false, false},
      {"a data line cut", {"data: a", "b\n\n"}, false, false, false, false},
      {"an event cut before its empty line",
       {"id: 7\ndata: ab\n", "\n"},
       false,
       false,
       false,
       false},
      {"an event cut after its id", {"id: 7\n", "data: ab\n\n"}, true, false, false, false},
      {"a comment cut", {": pi", "ng\n"}, false, false, false, false},
  };
  for (const auto& c : cases) {
    Parser parser = NewParser();
    std::span<const SSEItem> items;
    for (const std::string& chunk : c.chunks) items = parser.Feed(chunk);
    ASSERT_EQ(items.size(), 1u) << c.name;
    const std::string_view last = c.chunks.back();
    const SSEItem& item = items[0];
    EXPECT_EQ(viewsChunk(item.frame.Data, last), c.dataViewed) << c.name;
    EXPECT_EQ(viewsChunk(item.frame.ID, last), c.idViewed) << c.name;
    EXPECT_EQ(viewsChunk(item.frame.Event, last), c.eventViewed) << c.name;
    EXPECT_EQ(viewsChunk(item.comment, last), c.commentViewed) << c.name;
  }
}

// Feeds reuse the item list: a chunk with no more items than the last adds
// no storage.
TEST(SSEParser, FeedsReuseTheItemList) {
  Parser parser = NewParser();
  const std::string two = "data: a\n\ndata: b\n\n";
  const SSEItem* first = parser.Feed(two).data();
  std::span<const SSEItem> again = parser.Feed(two);
  EXPECT_EQ(again.data(), first);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(parser.Feed("data: c\n\n").data(), first);
}

TEST(SSEParser, FrameFieldsOfAnIdentifiedEvent) {
  Parser parser = NewParser();
  std::span<const SSEItem> items = parser.Feed("id: 42\nevent: event\ndata: {\"id\":42}\n\n");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, SSEItem::Kind::kFrame);
  EXPECT_TRUE(items[0].frame.HasID);
  EXPECT_EQ(items[0].frame.ID, "42");
  EXPECT_EQ(items[0].frame.Event, "event");
  EXPECT_EQ(items[0].frame.Data, "{\"id\":42}");
}

// An engine that never ends a line, or never ends an event, must not grow
// the client's memory without end: past the cap the parser fails for good.
TEST(SSEParser, AnUnfinishedLineOrEventFailsPastTheCap) {
  const std::string piece(1 << 20, 'x');
  const struct {
    const char* what;
    std::string start;  // sent once, then `repeat` until the cap is passed
    std::string repeat;
  } shapes[] = {
      {"one endless line", "data: {", piece},
      {"an event of endless data lines", "event: event\n", "data: " + piece + "\n"},
  };
  for (const auto& shape : shapes) {
    Parser parser = NewParser();
    EXPECT_EQ(parser.Feed("data: before\n\n" + shape.start).size(), 1u) << shape.what;
    size_t fed = shape.start.size();
    while (!parser.Failure() && fed <= 2 * kMaxPendingBytes) {
      EXPECT_TRUE(parser.Feed(shape.repeat).empty()) << shape.what;
      fed += shape.repeat.size();
    }
    ASSERT_TRUE(parser.Failure()) << shape.what;
    EXPECT_GT(fed, kMaxPendingBytes - 2 * piece.size()) << shape.what;
    EXPECT_EQ(parser.Failure().Message(),
              "zibapi: event stream: an unfinished line or event passed 16777216 bytes");
    EXPECT_TRUE(parser.Feed("\n\ndata: after\n\n").empty()) << shape.what;
  }
  // Just under the cap, an event still arrives whole.
  Parser parser = NewParser();
  const std::string data(kMaxPendingBytes - 8, 'y');
  const std::string stream = "data: " + data + "\n\n";
  std::span<const SSEItem> items = parser.Feed(stream);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].frame.Data.size(), data.size());
  EXPECT_FALSE(parser.Failure());
}

}  // namespace
}  // namespace kuvo::zibapi
