/*
 * Checks that the engine's task records survive a trip through JSON: text is decoded into a
 * record, encoded again and compared with the text that should come out. One table runs a fixture
 * for each record shape through that trip. The other tests pin down what a plain round trip could
 * hide, namely which member a value lands in, and when absent, null and empty input stay distinct
 * or collapse. The two task texts are shared, the full one giving members values that can be told
 * apart and the bare one serving as the expected output for a task at its defaults.
 */
#include "apps/mac/internal/zibapi/records/records_tasks.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/records/record_fixtures_test_support.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"

namespace kuvo::zibapi {
namespace {

using testing::Fixture;
using testing::MustDecode;
using testing::RoundTrips;

// Neighbouring numbers differ on purpose: the usage counts 1 to 4 and those of its part, 5 to 8,
// would expose a swapped key or a mix-up between the two levels. The second background entry has
// no kind or service, so it covers leaving those out beside an entry that has both.
constexpr std::string_view kFullTask =
    R"({"ruleOffer":{"kind":"seat","lane":"write","seat":"codex-1","label":"Always codex"},)"
    R"("pick":{"kind":"auto","by":"rule","rule":7,"lanes":{"review":{"seat":null,"reason":)"
    R"("none free","byDefault":true},"write":{"seat":"claude-1","reason":"rule 7","byDefault":)"
    R"(false}}},"pausedAis":["codex-1"],"locked":{"makers":["anthropic","openai"]},)"
    R"("latestReport":"Tests pass","reportedAt":1718000005000,"unseen":true,)"
    R"("displayState":"working","decide":true,"asks":true,"stuck":"disk full","gist":"fix build",)"
    R"("pinned":true,"later":true,"id":42,"title":"Fix the build","status":"running",)"
    R"("createdAt":1718000000000,"dir":"/w/p","cwd":"/w/p","cwdAuto":"/w/auto","machine":"mini",)"
    R"("kind":"code","seat":"claude-1","model":"opus","effort":"high",)"
    R"("step":{"summary":"running tests","at":1718000004000},"turnAt":1718000003000,)"
    R"("background":[{"kind":"agent","label":"lint","startedAt":1,"service":true},)"
    R"({"label":"npm run dev","startedAt":2}],)"
    R"("actual":{"model":"sonnet","effort":null,"switched":{"from":"opus"}},)"
    R"("dirWait":{"dir":"/w/p","since":5,"holder":{"kind":"task","task":7,"title":"Other",)"
    R"("queued":true,"background":true,"seat":"s"}},)"
    R"("usage":{"input":1,"output":2,"cacheRead":3,"cacheWrite":4,"tokens":10,"activeMs":100,)"
    R"("unknown":1,"parts":[{"input":5,"output":6,"cacheRead":7,"cacheWrite":8,"kind":"dispatch",)"
    R"("seat":"codex-1","model":null,"runs":2,"unknown":0,"tokens":null,"activeMs":50,)"
    R"("costUsd":0.25,"costFrom":"list"}],"context":null,"costUsd":1.5,"unpriced":3},)"
    R"("plan":{"done":1,"total":2,"steps":[{"text":"a","done":true},{"text":"b","done":false}]},)"
    R"("then":[{"id":43,"title":"Next"}]})";

// A task with nothing but what is always written.
constexpr std::string_view kBareTask =
    R"({"latestReport":"","reportedAt":0,"unseen":false,"displayState":"","decide":false,)"
    R"("pinned":false,"later":false,"id":0,"title":"","status":"","createdAt":0,"dir":"",)"
    R"("kind":""})";

// The keys inside "lanes" are data, not member names. FullTaskReadsEveryField looks up "review"
// and "write" by exact spelling after AlterKeys has run, so they must come through unaltered.
// Another record member held as a map with free keys would need its key listed here as well.
const testing::FixtureShape kTaskShape{.mapKeys = {"lanes"}};

TEST(TaskRecords, RoundTripTable) {
  // Doubled braces are fmt escapes for literal ones, and the two single pairs take the tasks,
  // giving {"tasks":[full,bare]}.
  static const std::string kList = fmt::format(R"({{"tasks":[{},{}]}})", kFullTask, kBareTask);
  // The first timeline entry fills its members, while the second holds little more than kind, time
  // and text, with a reply of just a ref. Together they cover both writing the optional members
  // and leaving them out.
  static const std::string kDetail = fmt::format(
      R"({{"task":{},"timeline":[{{"kind":"owner","at":1,"text":"hi","id":9,"status":"sent",)"
      R"("attachments":[{{"id":"0123456789abcdef0123456789abcdef","mime":"image/png",)"
      R"("size":10,"name":"a.png","kind":"image"}}],"files":[{{"id":"f","name":"n","size":3}}],)"
      R"("note":"n","cause":{{"eventId":12,"at":2}},"ref":"review:1",)"
      R"("reply":{{"ref":"r","kind":"report","at":3,"text":"t","quote":"q"}},"handoff":"h",)"
      R"("outputs":2}},{{"kind":"zib","at":4,"text":"","reply":{{"ref":"x"}}}}]}})",
      kBareTask);
  // Each row names its record type through the RoundTrips instantiation it points to, so a row
  // added for a new record must pair the right type with its text. The lock options row keeps
  // "dispatch":[] and "dispatch":null side by side, because the two must not merge.
  const Fixture fixtures[] = {
      {"full task list", &RoundTrips<TaskList>, kList},
      {"task detail", &RoundTrips<TaskDetail>, kDetail},
      {"empty list", &RoundTrips<TaskList>, R"({"tasks":[]})"},
      {"null list", &RoundTrips<TaskList>, R"({"tasks":null})"},
      {"create request, full", &RoundTrips<CreateTaskRequest>,
       R"({"title":"T","prompt":"do it","cwd":"/w","seat":"s","kind":"code",)"
       R"("allow":{"write":"a","review":null,"draft":"c"},"model":"m","effort":"e",)"
       R"("attachments":["0123456789abcdef0123456789abcdef"],"lock":{"makers":["openai"]}})"},
      {"create request, bare", &RoundTrips<CreateTaskRequest>, R"({"prompt":""})"},
      {"create reply", &RoundTrips<CreateTaskResponse>, R"({"id":7})"},
      {"moved", &RoundTrips<TaskMoved>, R"({"cwd":"/w","changed":true,"restart":false})"},
      {"seat switched", &RoundTrips<TaskSeatSwitched>,
       R"({"seat":"s","model":"m","effort":null,"changed":true,"resume":true})"},
      {"terminal, attachable", &RoundTrips<TaskTerminal>,
       R"({"state":"live","status":"","terminal":"zezur","text":"$ ","host":"h","machine":null,)"
       R"("attach":{"session":"zib-42","bin":"/usr/bin/zz","ssh":null}})"},
      {"terminal, not live", &RoundTrips<TaskTerminal>,
       R"({"state":"gone","status":"ended","terminal":"","text":"","host":"","machine":"m",)"
       R"("attach":null})"},
      {"folders", &RoundTrips<TaskDirsResponse>, R"({"dirs":["/a","/b"]})"},
      {"lock options", &RoundTrips<TaskLockOptions>,
       R"({"makers":[{"maker":"openai","label":"OpenAI","lead":["codex-1"],"dispatch":[]},)"
       R"({"maker":"x","label":"X","lead":null,"dispatch":null}],"notice":["line"]})"},
  };
  testing::ExpectFixturesRoundTrip(fixtures, kTaskShape);
}

TEST(TaskRecords, FullTaskReadsEveryField) {
  // Decoding the altered keys rather than the plain text means that the expectations below also
  // cover key matching, not just values.
  const Task task = MustDecode<Task>(testing::AlterKeys(kFullTask, kTaskShape));
  EXPECT_EQ(task.ID, 42);
  EXPECT_EQ(task.DisplayState, "working");
  // ASSERT rather than EXPECT, since the lines below dereference both; going on without them would
  // be undefined behaviour.
  ASSERT_TRUE(task.Pick && task.Pick->Lanes);
  // Comparing an optional with a plain value is false when it is empty, so this checks presence
  // and value at once.
  EXPECT_EQ(task.Pick->Rule, 7);
  // The lane must exist, as at() throws otherwise, yet its seat is empty because the text says
  // null.
  EXPECT_FALSE(task.Pick->Lanes->at("review").Seat);
  EXPECT_EQ(task.Pick->Lanes->at("write").Seat, "claude-1");
  ASSERT_TRUE(task.Usage);
  EXPECT_EQ(task.Usage->CacheWrite, 4);
  EXPECT_EQ(task.Usage->Tokens, 10);
  EXPECT_FALSE(task.Usage->Context);
  ASSERT_EQ(Items(task.Usage->Parts).size(), 1u);
  // Input is inherited from TaskTokens, and its key sits directly in the part's object. The usage
  // around it has input 1, so 5 proves that the part's own count was read.
  EXPECT_EQ(Items(task.Usage->Parts)[0].Input, 5);
  // 0.25 has an exact binary form, so comparing doubles for equality is sound here.
  EXPECT_EQ(Items(task.Usage->Parts)[0].CostUSD, 0.25);
  ASSERT_TRUE(task.Actual && task.Actual->Switched);
  EXPECT_FALSE(task.Actual->Effort);
  EXPECT_EQ(task.Actual->Switched->From, "opus");
  ASSERT_TRUE(task.DirWait);
  EXPECT_EQ(task.DirWait->Holder.Task, 7);
  EXPECT_EQ(task.Then.at(0).ID, 43);
  EXPECT_EQ(task.Background.at(1).Label, "npm run dev");
}

TEST(TaskRecords, MissingOrNullSeatModelEffortAndStepAreAbsentAndNotWritten) {
  // The first text lacks the four members and the second sends them as null; both must decode to
  // the same empty optionals.
  for (std::string_view input :
       {std::string_view(R"({"id":1})"),
        std::string_view(R"({"id":1,"seat":null,"model":null,"effort":null,"step":null})")}) {
    const Task task = MustDecode<Task>(input);
    EXPECT_FALSE(task.Seat);
    EXPECT_FALSE(task.Model);
    EXPECT_FALSE(task.Effort);
    EXPECT_FALSE(task.Step);
    base::Result<std::string> text = EncodeRecord(task);
    ASSERT_TRUE(text);
    // These searches cover the whole encoded text, so they rely on no other written key containing
    // the word. A new key that is always written and contains "step", for example, would fail here
    // although Step itself is absent.
    EXPECT_EQ(text->find("seat"), std::string::npos) << *text;
    EXPECT_EQ(text->find("model"), std::string::npos) << *text;
    EXPECT_EQ(text->find("effort"), std::string::npos) << *text;
    EXPECT_EQ(text->find("step"), std::string::npos) << *text;
  }
  // Present but empty text is not absent.
  const Task empty = MustDecode<Task>(R"({"seat":"","model":""})");
  // An empty optional does not equal "", so this holds only if the member is present with empty
  // text.
  EXPECT_EQ(empty.Seat, "");
  EXPECT_EQ(empty.Model, "");
}

TEST(TaskRecords, ListsKeepAbsentNullAndEmptyApart) {
  // The first argument is the input and the second the expected output: a missing list comes back
  // as an explicit null.
  EXPECT_TRUE(RoundTrips<TaskList>("{}", R"({"tasks":null})"));
  EXPECT_TRUE(RoundTrips<TaskList>(R"({"tasks":[]})", R"({"tasks":[]})"));
  // This tests the optional, not the list's length, which is why [] on the next line counts as
  // true.
  EXPECT_FALSE(MustDecode<TaskList>("{}").Tasks);
  EXPECT_TRUE(MustDecode<TaskList>(R"({"tasks":[]})").Tasks);
  // Omitted when empty: null, [] and absent all write nothing.
  for (std::string_view paused : {"[]", "null"}) {
    // For "[]" this builds {"pausedAis":[],"background":[]}. Both members are plain vectors, which
    // cannot remember whether null or [] was sent.
    const std::string input = fmt::format(R"({{"pausedAis":{},"background":{}}})", paused, paused);
    EXPECT_TRUE(RoundTrips<Task>(input, kBareTask)) << input;
  }
  // A lane's map and a list inside a record written always.
  EXPECT_TRUE(
      RoundTrips<TeamPick>(R"({"by":"x"})", R"({"kind":null,"by":"x","rule":null,"lanes":null})"));
  // An empty map is still a present one, so it is written as {} and not as the null that a missing
  // map gives.
  EXPECT_TRUE(RoundTrips<TeamPick>(R"({"by":"x","lanes":{}})",
                                   R"({"kind":null,"by":"x","rule":null,"lanes":{}})"));
}

TEST(TaskRecords, WrittenRequestsLeaveEmptyMembersOut) {
  CreateTaskRequest request;
  request.Prompt = "Fix <it> & test";
  // Only Write is set. The other two lanes are still written, as null, whereas unset members of
  // the request itself disappear.
  request.Allow = TaskAllow{.Write = "codex-1"};
  base::Result<std::string> text = EncodeRecord(request);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"prompt":"Fix \u003cit\u003e \u0026 test","allow":{"write":"codex-1",)"
                   R"("review":null,"draft":null}})");
}

}  // namespace
}  // namespace kuvo::zibapi
