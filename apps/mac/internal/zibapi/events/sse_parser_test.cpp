#include "apps/mac/internal/zibapi/events/sse_parser.h"

#include <gtest/gtest.h>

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

std::vector<std::string> feedAll(const std::vector<std::string>& chunks) {
  Parser parser = NewParser();
  std::vector<std::string> out;
  for (const std::string& chunk : chunks) {
    for (const SSEItem& item : parser.Feed(chunk)) out.push_back(describe(item));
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
