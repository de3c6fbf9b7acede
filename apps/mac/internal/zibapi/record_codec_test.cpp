#include "apps/mac/internal/zibapi/record_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/json_reader.h"
#include "apps/mac/internal/zibapi/records/record_fixtures_test_support.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "base/json.h"
#include "base/json_raw.h"

namespace kuvo::zibapi {
namespace {

using testing::MustDecode;
using testing::RoundTrips;

TEST(RecordCodec, MemberNamesMatchWithoutRegardToCase) {
  const Task task = MustDecode<Task>(
      R"({"ID":5,"displaystate":"done","CreatedAt":7,"\u0074itle":"escaped",)"
      R"("\u212Aind":"kelvin sign folds to k","\u017Ftatus":"long s folds to s"})");
  EXPECT_EQ(task.ID, 5);
  EXPECT_EQ(task.DisplayState, "done");
  EXPECT_EQ(task.CreatedAt, 7);
  EXPECT_EQ(task.Title, "escaped");
  EXPECT_EQ(task.Kind, "kelvin sign folds to k");
  EXPECT_EQ(task.Status, "long s folds to s");
  // Names that only look alike do not match.
  const Task other = MustDecode<Task>(R"({"i_d":5,"display_state":"x","title ":"y"})");
  EXPECT_EQ(other.ID, 0);
  EXPECT_EQ(other.DisplayState, "");
  EXPECT_EQ(other.Title, "");
}

TEST(RecordCodec, NamesAreMatchedAsWrittenWhereverTheyStand) {
  // Names are compared in the text itself, several bytes at a time where
  // enough text follows and byte by byte near its end. Names that only begin
  // or end like a field's, or that hide it behind an escape, read as the
  // decoded name would.
  for (size_t pad = 0; pad < 20; ++pad) {
    const std::string space(pad, ' ');
    const std::string text = R"({"idx":1,"i":2,"ids":3,"titles":"a","itle":"b","title")" + space +
                             R"(:"c","kin\u0064":"d","id")" + space + ":4" + space + "}";
    SCOPED_TRACE(text);
    const Task task = MustDecode<Task>(text);
    EXPECT_EQ(task.ID, 4);
    EXPECT_EQ(task.Title, "c");
    EXPECT_EQ(task.Kind, "d");
    EXPECT_EQ(MustDecode<Task>(R"({"id":5,"I)" + space + R"(":6})").ID, 5);
  }
}

TEST(RecordCodec, ListsOfRecordsAreMadeAtTheirFinalSize) {
  // A list that grew while it was read would have moved its records, each
  // over a kilobyte, several times; one made at its final size moves each once.
  // Brackets, commas and quotes inside text and nested lists do not count.
  // The count reads blocks with the widest instructions the processor has,
  // and with the baseline ones.
  for (const bool baseline : {false, true}) {
    SCOPED_TRACE(baseline ? "baseline" : "widest");
    detail::UseBaselineBlockScanForTesting(baseline);
    struct Case {
      std::string_view text;
      size_t tasks;
    };
    const Case cases[] = {
        {R"({"tasks":[]})", 0},
        {R"({"tasks":[ ]})", 0},
        {R"({"tasks":[{}]})", 1},
        {R"({"tasks":[ {"id":1} , {"id":2} ]})", 2},
        {R"({"tasks":[{"title":"a, [b], {c}"},{"title":"\",\\"},{"title":"\\"}]})", 3},
        {R"({"tasks":[{"title":"]"},{"title":"}, {"},{"title":"[{"}]})", 3},
        {R"({"tasks":[{"plan":{"steps":[{"text":"x"},{"text":"y"}]},"then":[{"id":2}]},{}]})", 2},
    };
    for (const Case& c : cases) {
      const TaskList list = MustDecode<TaskList>(c.text);
      ASSERT_TRUE(list.Tasks) << c.text;
      EXPECT_EQ(list.Tasks->size(), c.tasks) << c.text;
      EXPECT_EQ(list.Tasks->capacity(), c.tasks) << c.text;
    }
    // The count reads the text in blocks: escaped quotes, runs of backslashes
    // and brackets inside text fall on every offset of a block's edge.
    for (size_t pad = 0; pad < 70; ++pad) {
      std::string text = R"({"tasks":[)";
      size_t tasks = 0;
      for (std::string_view tail :
           {R"(\\)", R"(\")", R"(\\\")", R"(\\\\)", "], {[,", R"(\u005d)"}) {
        if (tasks++ > 0) text += ", ";
        text += R"({"title":")" + std::string(pad, 'x') + std::string(tail) +
                R"(","then":[{"id":1},{"id":2}]})";
      }
      text += "]}";
      const TaskList list = MustDecode<TaskList>(text);
      ASSERT_TRUE(list.Tasks) << text;
      EXPECT_EQ(list.Tasks->size(), tasks) << text;
      EXPECT_EQ(list.Tasks->capacity(), tasks) << text;
    }
  }
  detail::UseBaselineBlockScanForTesting(false);
}

TEST(RecordCodec, LastMemberForAFieldWins) {
  EXPECT_EQ(MustDecode<Task>(R"({"id":1,"ID":2})").ID, 2);
  EXPECT_EQ(MustDecode<Task>(R"({"ID":2,"id":1})").ID, 1);
  // Null leaves a plain value as it was, and makes an optional absent.
  const Task task = MustDecode<Task>(R"({"title":"a","Title":null,"seat":"s","SEAT":null})");
  EXPECT_EQ(task.Title, "a");
  EXPECT_FALSE(task.Seat);
  // A repeated record member reads into what the first one made, as Go does.
  const Task merged = MustDecode<Task>(R"({"step":{"summary":"a"},"step":{"at":5}})");
  ASSERT_TRUE(merged.Step);
  EXPECT_EQ(merged.Step->Summary, "a");
  EXPECT_EQ(merged.Step->At, 5);
  // A list is replaced, a map is added to; a key repeated in one map keeps its last value.
  const Task lists = MustDecode<Task>(
      R"({"pausedAis":["a","b"],"pausedAis":["c"],)"
      R"("pick":{"lanes":{"w":{"reason":"1"},"w":{"reason":"2"}},"lanes":{"r":{}}}})");
  EXPECT_EQ(lists.PausedAIs, std::vector<std::string>{"c"});
  ASSERT_TRUE(lists.Pick && lists.Pick->Lanes);
  EXPECT_EQ(lists.Pick->Lanes->size(), 2u);
  EXPECT_EQ(lists.Pick->Lanes->at("w").Reason, "2");
}

TEST(RecordCodec, UnknownMembersOfAnyShapeAreSkipped) {
  const std::string deep = std::string(5000, '[') + R"("]}\"")" + std::string(5000, ']');
  const std::string text =
      R"({"future":{"a":[1,{"b":"}"}],"c":null},"id":3,"deep":)" + deep + R"(,"title":"t"})";
  const Task task = MustDecode<Task>(text);
  EXPECT_EQ(task.ID, 3);
  EXPECT_EQ(task.Title, "t");
}

TEST(RecordCodec, IntegersAreExactSixtyFourBitValues) {
  EXPECT_EQ(MustDecode<Task>(R"({"id":9223372036854775807})").ID,
            std::numeric_limits<int64_t>::max());
  EXPECT_EQ(MustDecode<Task>(R"({"id":-9223372036854775808})").ID,
            std::numeric_limits<int64_t>::min());
  EXPECT_EQ(MustDecode<Task>(R"({"id":-0})").ID, 0);
  // Up to eighteen digits are read in the pass that checks them, more the long
  // way: every length on both sides of that edge, with either sign, reads the
  // same, and the member after the number still reads.
  std::string digits;
  for (int length = 1; length <= 19; ++length) {
    digits.push_back(static_cast<char>('1' + length % 9));
    for (const std::string_view sign : {"", "-"}) {
      const std::string number = std::string(sign) + digits;
      const Task task = MustDecode<Task>(fmt::format(R"({{"id":{},"title":"x"}})", number));
      EXPECT_EQ(fmt::format("{}", task.ID), number);
      EXPECT_EQ(task.Title, "x") << number;
    }
  }
  struct Bad {
    std::string_view json;
    std::string_view message;
  };
  const Bad bad[] = {
      {R"({"id":1.5})", R"(json: cannot unmarshal number 1.5 into field "id" of type int64)"},
      {R"({"id":1.0})", R"(json: cannot unmarshal number 1.0 into field "id" of type int64)"},
      {R"({"id":1e2})", R"(json: cannot unmarshal number 1e2 into field "id" of type int64)"},
      {R"({"id":12345678.5})",
       R"(json: cannot unmarshal number 12345678.5 into field "id" of type int64)"},
      {R"({"id":1234567e8})",
       R"(json: cannot unmarshal number 1234567e8 into field "id" of type int64)"},
      {R"({"id":9223372036854775808})",
       R"(json: cannot unmarshal number 9223372036854775808 into field "id" of type int64)"},
      {R"({"id":"7"})", R"(json: cannot unmarshal string into field "id" of type int64)"},
      {R"({"unseen":1})", R"(json: cannot unmarshal number into field "unseen" of type bool)"},
      {R"({"title":{}})", R"(json: cannot unmarshal object into field "title" of type string)"},
      {R"({"step":"x"})",
       R"(json: cannot unmarshal string into field "step" of type zibapi.TaskStep)"},
      {R"({"then":{}})", R"(json: cannot unmarshal object into field "then" of type array)"},
      {R"({"pick":{"lanes":[]}})",
       R"(json: cannot unmarshal array into field "lanes" of type object)"},
      {R"([])", R"(json: cannot unmarshal array into value of type zibapi.Task)"},
  };
  for (const Bad& b : bad) {
    base::Result<Task> task = DecodeRecord<Task>(b.json);
    ASSERT_FALSE(task) << b.json;
    EXPECT_TRUE(base::Is(task.error(), base::ErrJSONType())) << task.error().Message();
    EXPECT_EQ(task.error().Message(), b.message);
  }
}

TEST(RecordCodec, NumbersReadAndWriteAsGoDoes) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"0.1", "0.1"},
      {"1.50", "1.5"},
      {"-0", "-0"},
      {"1e21", "1e+21"},
      {"1E-7", "1e-7"},
      {"123456789", "123456789"},
      {"1e-400", "0"},
      {"2.5e3", "2500"},
      // Up to 15 digits read exactly in one step; more go the long way.
      {"-0.0", "-0"},
      {"-12.5", "-12.5"},
      {"0.123456789012345", "0.123456789012345"},
      {"1234567890.123456", "1234567890.123456"},
      {"9007199254740993", "9007199254740992"},
  };
  for (const Case& c : cases) {
    const UsagePart part = MustDecode<UsagePart>(fmt::format(R"({{"costUsd":{}}})", c.in));
    ASSERT_TRUE(part.CostUSD) << c.in;
    base::Result<std::string> text = EncodeRecord(part);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(fmt::format(R"("costUsd":{},)", c.out)), std::string::npos) << *text;
  }
  base::Result<UsagePart> huge = DecodeRecord<UsagePart>(R"({"costUsd":1e400})");
  ASSERT_FALSE(huge);
  EXPECT_TRUE(base::Is(huge.error(), base::ErrJSONType()));

  UsagePart part;
  part.CostUSD = std::nan("");
  base::Result<std::string> nan = EncodeRecord(part);
  ASSERT_FALSE(nan);
  EXPECT_TRUE(base::Is(nan.error(), base::ErrJSONUnsupported()));
  EXPECT_EQ(nan.error().Message(), "json: unsupported value: NaN");
}

TEST(RecordCodec, TextIsDecodedAndWrittenWithGoEscapes) {
  const Task task = MustDecode<Task>(
      "{\"title\":\"caf\\u00e9 \\\"q\\\" \\n\\ud83d\\ude00 <a&b>\",\"gist\":\"bad \xff byte\","
      "\"stuck\":\"lone \\ud800 half\",\"dir\":\"\xe6\x97\xa5\xe6\x9c\xac\"}");
  EXPECT_EQ(task.Title, "caf\u00e9 \"q\" \n\U0001F600 <a&b>");
  EXPECT_EQ(task.Gist, "bad \uFFFD byte");
  EXPECT_EQ(task.Stuck, "lone \uFFFD half");
  EXPECT_EQ(task.Dir, "\u65e5\u672c");
  Task out;
  out.Title = "<a&b>\u2028\x01";
  base::Result<std::string> text = EncodeRecord(out);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"("title":"\u003ca\u0026b\u003e\u2028\u0001")"), std::string::npos)
      << *text;
}

TEST(RecordCodec, TextDecodesAsUnquotingReadsItWhereverItsEscapesStand) {
  // Literals are scanned and plain runs of text found several bytes at a
  // time: an escape, a non-ASCII rune or a byte that is not UTF-8 at every
  // offset of such steps, in a long literal and in one that ends soon after
  // it with more text to follow, reads as base's unquoting reads it.
  for (std::string_view piece : {R"(\n)", R"(\\)", R"(\")", R"(\u00e9)", R"(\ud83d\ude00)",
                                 R"(\udc00)", "\xc3\xa9", "\xff"}) {
    for (size_t pad = 0; pad < 34; ++pad) {
      for (const size_t tail : {size_t{1}, 34 - pad}) {
        const std::string literal =
            "\"" + std::string(pad, 'a') + std::string(piece) + std::string(tail, 'b') + "\"";
        base::Result<std::string> want = base::UnquoteJSONString(literal);
        ASSERT_TRUE(want) << literal;
        const Task task =
            MustDecode<Task>("{\"title\":" + literal + R"(,"gist":"0123456789abcdef"})");
        EXPECT_EQ(task.Title, *want) << literal;
        EXPECT_EQ(task.Gist, "0123456789abcdef") << literal;
      }
    }
  }
}

TEST(RecordCodec, SyntaxErrorsWinOverTypeErrors) {
  for (std::string_view text : {"", "{", R"({"id":"x"} x)", R"({"id":1,})", "{\"id\":\"x\"",
                                R"({"title":"a"}{})", R"({"id":"x","a":tru})"}) {
    base::Result<Task> task = DecodeRecord<Task>(text);
    ASSERT_FALSE(task) << text;
    EXPECT_TRUE(base::Is(task.error(), base::ErrJSONSyntax())) << task.error().Message();
  }
  // White space around the value is allowed; null is a record at its zero value.
  EXPECT_EQ(MustDecode<Task>(" \n{\"id\" : 4 }\t").ID, 4);
  EXPECT_EQ(MustDecode<Task>("null").ID, 0);
}

TEST(RecordCodec, RawMembersKeepTheirBytes) {
  struct Case {
    std::string_view raw;
    std::string_view written;
  };
  const Case cases[] = {
      {R"({ "a" : [1, 2.50, "x\u0041", true] })", R"({"a":[1,2.50,"x\u0041",true]})"},
      {"null", "null"},
      {"-0.0e+1", "-0.0e+1"},
      {R"("<tag> & \/")", R"("\u003ctag\u003e \u0026 \/")"},
      {"[]", "[]"},
  };
  for (const Case& c : cases) {
    const std::string input = fmt::format(R"({{"replyTo":  {}  ,"id":1}})", c.raw);
    const Event event = MustDecode<Event>(input);
    EXPECT_EQ(event.ReplyTo.Text, c.raw);
    EXPECT_TRUE(RoundTrips<Event>(
        input,
        fmt::format(R"({{"id":1,"kind":"","text":"","createdAt":0,"replyTo":{}}})", c.written)));
  }
  const Event absent = MustDecode<Event>(R"({"id":1})");
  EXPECT_TRUE(absent.ReplyTo.IsEmpty());
  EXPECT_TRUE(RoundTrips<Event>(R"({"id":1})", R"({"id":1,"kind":"","text":"","createdAt":0})"));

  Event broken;
  broken.ReplyTo.Text = "{";
  base::Result<std::string> text = EncodeRecord(broken);
  ASSERT_FALSE(text);
  EXPECT_TRUE(base::Is(text.error(), base::ErrJSONUnsupported()));
}

// Damaged replies: whatever the bytes, reading never crashes, and a record
// that reads writes text that reads back to the same text.
template <class T>
void expectStableOrRefused(std::string_view text) {
  base::Result<T> record = DecodeRecord<T>(text);
  if (!record) return;
  base::Result<std::string> written = EncodeRecord(*record);
  ASSERT_TRUE(written) << text;
  base::Result<T> again = DecodeRecord<T>(*written);
  ASSERT_TRUE(again) << *written;
  EXPECT_EQ(EncodeRecord(*again), *written);
}

// `seed` damaged by a few random edits (bytes replaced, inserted or erased,
// the text cut short), `rounds` times over.
std::vector<std::string> damaged(const std::string& seed, int rounds) {
  const std::string bytes = "{}[],:\"\\0123456789.eE-+tfnul \x80\xff";
  uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<std::string> texts;
  for (int round = 0; round < rounds; ++round) {
    std::string text = seed;
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = next() % text.size();
      switch (next() % 4) {
        case 0:
          text[at] = bytes[next() % bytes.size()];
          break;
        case 1:
          text.insert(at, 1, bytes[next() % bytes.size()]);
          break;
        case 2:
          text.erase(at, 1 + next() % 8);
          break;
        default:
          text.resize(at);
          break;
      }
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

// A task list with one busy task, damaged.
std::vector<std::string> damagedTaskLists(int rounds) {
  return damaged(
      R"({"tasks":[{"id":1,"title":"caf\u00e9 \"x\"","pick":{"lanes":{"w":{"seat":null}}},)"
      R"("usage":{"input":1,"costUsd":0.5,"parts":[{"seat":"s"}]},"seat":"a","step":{"at":2},)"
      R"("background":[{"label":"l"}],"pausedAis":["p"]}]})",
      rounds);
}

// A task's detail with a few entries, damaged.
std::vector<std::string> damagedTaskDetails(int rounds) {
  return damaged(
      R"({"task":{"id":7,"title":"a [b]","usage":{"input":1}},"timeline":[)"
      R"({"kind":"report","at":1,"text":"caf\u00e9 \"x\"","id":3,"cause":{"eventId":2}},)"
      R"({"kind":"owner","text":"y","files":[{"path":"p"}],"reply":{"ref":"r"}}],"next":[1]})",
      rounds);
}

// Text taken apart by ObjectListMember reads as the whole reading reads it:
// each element alone, and the rest with "[]" in the list's place, read
// exactly when the whole does, into the same record.
template <class Whole, class Element>
void expectTakenApartAsTheWholeReads(const std::string& text, std::string_view name,
                                     std::optional<std::vector<Element>> Whole::*list) {
  SCOPED_TRACE(text);
  const std::optional<ListMember> member = ObjectListMember(text, name);
  if (!member) return;
  const base::Result<Whole> whole = DecodeRecord<Whole>(text);
  base::Result<Whole> rebuilt = DecodeRecord<Whole>(text.substr(0, member->at) + "[]" +
                                                    text.substr(member->at + member->size));
  bool allRead = rebuilt.has_value();
  std::vector<Element> records;
  for (const std::string_view element : member->elements) {
    base::Result<Element> record = DecodeRecord<Element>(element);
    allRead = allRead && record.has_value();
    if (record) records.push_back(std::move(*record));
  }
  ASSERT_EQ(allRead, whole.has_value());
  if (!whole) return;
  (*rebuilt).*list = std::move(records);
  const base::Result<std::string> wrote = EncodeRecord(*whole);
  ASSERT_TRUE(wrote) << wrote.error().Message();
  EXPECT_EQ(EncodeRecord(*rebuilt).value_or(""), *wrote);
}

// A list member of an object, its elements each read alone and the other
// members read around it, gives the records the whole object's reading
// makes; any other form gives nothing.
TEST(RecordCodec, AListMembersElementsAreItsRecordsTextByText) {
  struct Case {
    const char* text;
    const char* name;
    std::vector<std::string> elements;
    const char* list = nullptr;  // null: the form is not taken apart
  };
  const std::vector<Case> cases = {
      {R"({"tasks":[{"id":1},{"id":2,"title":"a, [b] {c}"}]})",
       "tasks",
       {R"({"id":1})", R"({"id":2,"title":"a, [b] {c}"})"},
       R"([{"id":1},{"id":2,"title":"a, [b] {c}"}])"},
      {"\n { \"tasks\" :\t[ {\"id\":1} ,\n{ } ] } ",
       "tasks",
       {R"({"id":1})", "{ }"},
       "[ {\"id\":1} ,\n{ } ]"},
      {R"({"tasks":[]})", "tasks", {}, "[]"},
      {R"({"tasks":[{"then":[{"id":1},{"id":2}]}]})",
       "tasks",
       {R"({"then":[{"id":1},{"id":2}]})"},
       R"([{"then":[{"id":1},{"id":2}]}])"},
      {R"({"other":{"tasks":[1]},"tasks":[{"id":1}],"more":"tasks"})",
       "tasks",
       {R"({"id":1})"},
       R"([{"id":1}])"},
      {R"({"task":{"id":7,"timeline":[{"id":9}]},"timeline":[{"kind":"report"},{"id":2}]})",
       "timeline",
       {R"({"kind":"report"})", R"({"id":2})"},
       R"([{"kind":"report"},{"id":2}])"},
      {R"({"timeline":[],"task":{"id":7}})", "timeline", {}, "[]"},
      {R"({"Tasks":[{"id":1}]})", "tasks", {}},
      {R"({"tasks":[{"id":1}],"tasks":[]})", "tasks", {}},
      {R"({"tasks":[{"id":1}],"TASKS":null})", "tasks", {}},
      {R"({"task":{"id":7},"time\u006cine":[{"id":1}]})", "timeline", {}},
      {R"({"task":{"id":7},"Timeline":[],"timeline":[{"id":1}]})", "timeline", {}},
      {R"({"task":{"id":7}})", "timeline", {}},
      {R"({"tasks":null})", "tasks", {}},
      {R"({"tasks":[{"id":1},null]})", "tasks", {}},
      {R"({"tasks":[{"id":1},]})", "tasks", {}},
      {R"({"tasks":[{"id":1}])", "tasks", {}},
      {R"({"tasks":[{"id":1}]} x)", "tasks", {}},
      {R"({"tasks":[{"id":1}],"x":tru})", "tasks", {}},
      {R"([{"id":1}])", "tasks", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string_view text = c.text;
    const std::optional<ListMember> member = ObjectListMember(text, c.name);
    ASSERT_EQ(member.has_value(), c.list != nullptr);
    if (!member) continue;
    EXPECT_EQ(std::vector<std::string>(member->elements.begin(), member->elements.end()),
              c.elements);
    EXPECT_EQ(text.substr(member->at, member->size), c.list);
  }
  // Damaged text, or text nested past the limit only as part of the list,
  // is never taken apart into parts that each read where the whole does
  // not, nor into records other than the whole's.
  std::vector<std::string> lists = damagedTaskLists(4000);
  std::vector<std::string> details = damagedTaskDetails(4000);
  for (size_t depth = base::detail::kMaxJSONDepth - 4; depth <= base::detail::kMaxJSONDepth;
       depth++) {
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    lists.push_back(R"({"tasks":[{"id":1},{"deep":)" + deep + "}]}");
    details.push_back(R"({"task":{"id":1},"timeline":[{"deep":)" + deep + "}]}");
    details.push_back(R"({"task":{"deep":)" + deep + R"(},"timeline":[{"id":1}]})");
  }
  for (const std::string& text : lists) {
    expectTakenApartAsTheWholeReads(text, "tasks", &TaskList::Tasks);
  }
  for (const std::string& text : details) {
    expectTakenApartAsTheWholeReads(text, "timeline", &TaskDetail::Timeline);
  }
}

// A list member found after an earlier text is the one found in the text
// alone: the same elements at the same places, or nothing where that finds
// nothing, whatever the earlier text was and wherever the two differ (in an
// element, between elements, at the list's ends, around it, or in text that
// looks like elements inside a string).
TEST(RecordCodec, AListMemberFoundAfterAnEarlierTextIsTheOneFoundAlone) {
  auto sameAsAlone = [](const std::string& text, std::string_view name, const std::string& last) {
    const std::optional<ListMember> before = ObjectListMember(last, name);
    if (!before) return;
    SCOPED_TRACE("after: " + last);
    SCOPED_TRACE("text: " + text);
    const std::optional<ListMember> alone = ObjectListMember(text, name);
    const std::optional<ListMember> after =
        ObjectListMemberAfter(text, name, last, PlacesOf(*before, last));
    ASSERT_EQ(after.has_value(), alone.has_value());
    if (!alone) return;
    const ListPlaces want = PlacesOf(*alone, text);
    const ListPlaces got = PlacesOf(*after, text);
    EXPECT_EQ(got.elements, want.elements);
    EXPECT_EQ(got.at, want.at);
    EXPECT_EQ(got.size, want.size);
  };
  // Elements whose strings hold what reads as separators and brackets.
  auto listOf = [](int count, const std::string& before, const std::string& after) {
    std::string text = "{" + before + "\"tasks\": [";
    for (int i = 1; i <= count; i++) {
      if (i > 1) text += i % 3 == 0 ? " ,\n " : ",";
      text += R"({"id":)" + std::to_string(i) + R"(,"title":"t\"},{\"id\":)" + std::to_string(i) +
              R"(,[x]","then":[{"id":)" + std::to_string(i + 1) + "}]}";
    }
    return text + "]" + after + "}";
  };
  const std::vector<std::string> seeds = {
      listOf(40, "", ""),
      listOf(40, R"("other":{"tasks":[1]},)", R"(,"more":"tasks ]}")"),
      listOf(1, "", ""),
  };
  for (const std::string& seed : seeds) {
    const std::vector<std::string> variants = damaged(seed, 1500);
    for (size_t i = 0; i < variants.size(); i++) {
      sameAsAlone(variants[i], "tasks", seed);
      sameAsAlone(seed, "tasks", variants[i]);
      if (i > 0) sameAsAlone(variants[i], "tasks", variants[i - 1]);
    }
    // A report growing in one element, one element more or fewer, the
    // same text again, the list's name changed.
    std::string grown = seed;
    for (int chunk = 0; chunk < 20; chunk++) {
      std::string next = grown;
      const size_t at = next.find(R"("id":)" + std::to_string(chunk % 7 + 1) + ",");
      if (at != std::string::npos)
        next.insert(at, R"("gist":"chunk )" + std::to_string(chunk) + "\",");
      sameAsAlone(next, "tasks", grown);
      grown = std::move(next);
    }
    sameAsAlone(seed, "tasks", seed);
    const size_t open = seed.find('[');
    sameAsAlone(seed.substr(0, open + 1) + R"({"id":0},)" + seed.substr(open + 1), "tasks", seed);
    const size_t close = seed.rfind(']');
    sameAsAlone(seed.substr(0, close) + R"(,{"id":99})" + seed.substr(close), "tasks", seed);
    sameAsAlone(seed.substr(0, open + 1) + " " + seed.substr(close), "tasks", seed);
    std::string renamed = seed;
    renamed.replace(renamed.find("\"tasks\""), 7, "\"Tasks\"");
    sameAsAlone(renamed, "tasks", seed);
  }
}

TEST(RecordCodec, DamagedTextIsRefusedOrReadConsistently) {
  for (const std::string& text : damagedTaskLists(4000)) {
    SCOPED_TRACE(text);
    expectStableOrRefused<TaskList>(text);
    expectStableOrRefused<Event>(text);
  }
}

// The records are read in one pass that checks the grammar as it goes; the
// verdict must be the whole-text check's, whichever member the fault is in
// and whether or not the record reads that member.
template <class T>
void expectSyntaxVerdictOfCheckJSON(std::string_view text) {
  base::Result<T> record = DecodeRecord<T>(text);
  if (base::Error err = base::CheckJSON(text)) {
    ASSERT_FALSE(record) << text;
    EXPECT_EQ(record.error().Message(), err.Message()) << text;
    return;
  }
  if (!record) {
    EXPECT_FALSE(base::Is(record.error(), base::ErrJSONSyntax())) << record.error().Message();
  }
}

TEST(RecordCodec, SyntaxIsJudgedAsTheWholeTextCheckJudgesIt) {
  const std::string deepest = std::string(9999, '[') + std::string(9999, ']');
  const std::string tooDeep = std::string(10000, '[') + std::string(10000, ']');
  const std::string texts[] = {
      // Faults in members the record reads...
      R"({"id":01})",
      R"({"id":1.})",
      R"({"id":-})",
      R"({"id":1e})",
      R"({"id":1e+})",
      R"({"id":.5})",
      R"({"unseen":tru})",
      R"({"unseen":falsey})",
      R"({"seat":nul})",
      R"({"title":"a\x"})",
      R"({"title":"\u12g4"})",
      "{\"title\":\"tab\there\"}",
      R"({"title":"open)",
      R"({"id":1 "title":"a"})",
      R"({"id" 1})",
      R"({id:1})",
      R"({"id":1,})",
      R"({,"id":1})",
      R"({"then":[,{}]})",
      R"({"then":[{}}})",
      R"({"then":[{},]})",
      R"({"pick":{"lanes":{"w":{}]}})",
      R"({"t\q":1})",
      // ...in members it skips or keeps raw...
      R"({"future":[1,}],"id":1})",
      R"({"future":{"a" 1}})",
      R"({"future":{"a":1,}})",
      R"({"future":[1 2]})",
      R"({"future":"\ud800\u"})",
      R"({"future":{1:2}})",
      R"({"future":[tru]})",
      R"({"future":[}})",
      R"({"future":[1]]})",
      "{\"future\":" + deepest + "}",
      "{\"future\":" + tooDeep + "}",
      "{\"future\":[" + tooDeep + "]}",
      // ...after a type error, and around the value.
      R"({"id":"x","future":[1,]})",
      R"({"id":"x"})",
      R"({"id":1} {})",
      R"({"id":1}])",
      " {\"id\":1} \n",
      "\xef\xbb\xbf{}",
      "",
      " ",
      "nul",
      "null x",
      "[]",
      R"("text")",
  };
  for (const std::string& text : texts) {
    expectSyntaxVerdictOfCheckJSON<Task>(text);
    expectSyntaxVerdictOfCheckJSON<Event>(text);
  }
  for (const std::string& text : damagedTaskLists(4000)) {
    expectSyntaxVerdictOfCheckJSON<TaskList>(text);
    expectSyntaxVerdictOfCheckJSON<Event>(text);
  }
}

}  // namespace
}  // namespace kuvo::zibapi
