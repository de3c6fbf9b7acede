// Every engine operation against the stand-in engine: the method, path, query
// and body that reach it; the argument checks that send nothing; and the
// conflict answers each operation turns into results or errors.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/pairing.h"
#include "apps/mac/internal/zibapi/record_codec.h"
#include "apps/mac/internal/zibapi/records/records_accounts.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_cloud.h"
#include "apps/mac/internal/zibapi/records/records_outputs.h"
#include "apps/mac/internal/zibapi/records/records_pending.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_review.h"
#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/internal/zibapi/records/records_skills.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/internal/zibapi/records/records_team.h"
#include "apps/mac/internal/zibapi/records/records_toolkit.h"
#include "base/files.h"
#include "base/testing/source_dir.h"
#include "standin/zib/engine.h"
#include "standin/zib/state.h"

namespace kuvo::zibapi {
namespace {

using namespace std::chrono_literals;

// A lower-case UUID v4: the third group starts with the version digit 4 and the fourth with a, one
// of the permitted 8, 9, a and b. The client refuses other forms before sending.
constexpr char kSendClientID[] = "0f8fad5b-d9cb-469f-a165-70867728950e";
// This and the question id have the 32 lower-case hex digits the client demands, and both are
// repeated by hand in the pending list of kWorld. Change them in both places.
constexpr char kApprovalID[] = "0123456789abcdef0123456789abcdef";
constexpr char kQuestionID[] = "fedcba9876543210fedcba9876543210";
// The id of the one session in kWorld, where it is also the key of that session's messages.
constexpr char kSession[] = "0123456789abcdef";
// It has the groups of a UUID, but its third group starts with c, so the image id is held to the
// lower-case shape and not to version 4.
constexpr char kImage[] = "01234567-89ab-cdef-0123-456789abcdef";

// The state the tests below count on: task 1 is idle and task 2 closed, items 5 and 6 wait in the
// queue, and the account name holds a slash and a space to exercise path encoding. The text must
// begin with its opening brace, because SetUp cuts off the first character to put the attachments
// in front.
constexpr char kWorld[] = R"({
  "tasks": [{"id": 1, "title": "Fix the build", "status": "idle"},
            {"id": 2, "title": "Old", "status": "closed"}],
  "timelines": {"1": [{"kind": "owner", "id": 1, "ref": "r1", "text": "start"}]},
  "pending": [{"target": "approval", "id": "0123456789abcdef0123456789abcdef"},
              {"target": "question", "id": "fedcba9876543210fedcba9876543210", "index": 0}],
  "queue": {"main": {"items": [{"id": 5, "text": "later"}, {"id": 6, "text": "now"}]}},
  "sessions": [{"id": "0123456789abcdef", "agent": "claude"}],
  "sessionMessages": {"0123456789abcdef": [{"seq": 1, "role": "agent", "text": "hi"}]},
  "seats": {"seats": [{"name": "main"}]},
  "team": {"updatedAt": 0},
  "skills": {"managed": true, "installed": [{"name": "s1", "enabled": true}]},
  "accounts": {"accounts": [{"name": "work/a b", "kind": "claude"}]},
  "todos": {"items": [{"id": 3, "title": "Check"}]},
  "files": {"/out/a.txt": "hello"},
  "feedback": [{"id": 9, "text": "draft"}],
  "cloudUsers": {"at": 1, "accounts": []},
  "suggestion": "ite the tests"
})";

// Drops the value and keeps the error, so that calls with different result types fit the one
// function type of a table row. Success gives a default Error, which tests as false.
template <class T>
base::Error errorOf(const base::Result<T>& result) {
  return result ? base::Error() : result.error();
}

// Each test gets its own engine and a client already paired with it, so changes to the world in
// one test don't reach another.
class EndpointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::move(*standin::zib::Engine::Start({}));
    // The engine holds the twenty attachments the message rows name.
    std::string held;
    for (int i = 0; i < 20; ++i) {
      // Builds the array's elements with a comma before each but the first. The ids are thirty
      // letters a and a two-digit number, 00 to 19, which makes the 32 characters an attachment id
      // needs; the doubled braces are fmt's escape for single ones.
      held += fmt::format("{}{{\"id\":\"{}{:02d}\"}}", i == 0 ? "" : ",", std::string(30, 'a'), i);
    }
    // The prefix brings its own opening brace, so the first character of kWorld is dropped and the
    // two texts join into one object.
    ASSERT_TRUE(
        engine_->Data().Load("{\"attachments\":[" + held + "]," + std::string(kWorld).substr(1)));
    // The pairing text comes from the running engine, so the origin and the code parsed from it
    // belong to this engine and not to a fixed address.
    base::Result<Pairing> pairing =
        ParsePairing(*engine_->IssuePairing({}), base::RealClock().Now());
    ASSERT_TRUE(pairing);
    // The order matters here: the client needs the origin from the pairing, and the device id it
    // must use afterwards is known only from the reply to Pair.
    client_ = std::move(*NewClient(pairing->Origin, NewSigner(*GenerateKey())));
    base::Result<PairResponse> paired = client_->Pair(ctx_, pairing->Code, "Test Mac");
    ASSERT_TRUE(paired) << paired.error().Message();
    client_->SetDeviceID(paired->DeviceID);
    // Waits between attempts return at once without error, so tests with busy answers stay fast. A
    // test that checks the waits puts its own function here.
    client_->Sleep = [](const base::Context&, base::Duration) { return base::Error(); };
    // Pairing itself reached the engine. Without this the first lastCall of a test would see that
    // request as well as its own.
    engine_->ClearReceived();
  }

  // The one call that reached the engine since the last look.
  standin::zib::Call lastCall() {
    // Reading also clears the list, so a test must look after each call or clear it by hand. More
    // than one request is reported as a failure for each of them; with none, the caller gets a
    // default Call and its own comparisons fail.
    std::vector<standin::zib::Call> calls = engine_->Received();
    engine_->ClearReceived();
    if (calls.size() != 1) {
      for (const standin::zib::Call& call : calls)
        ADD_FAILURE() << call.method << " " << call.target;
    }
    return calls.empty() ? standin::zib::Call() : calls.back();
  }

  // Puts a fixed answer in place of the engine's own for the next request. After that the world
  // answers again, which several tests use by repeating the same call.
  void scriptNext(std::string path, int status, std::string body) {
    engine_->Script({.path = std::move(path),
                     .answer = standin::zib::Answer{.status = status, .body = std::move(body)}});
  }

  base::Context ctx_ = base::Background();
  // Declared before the client, so it is destroyed after it and the engine outlives the client
  // that talks to it.
  std::unique_ptr<standin::zib::Engine> engine_;
  std::unique_ptr<Client> client_;
};

// One operation and the request it must produce. Target and body are compared as exact text, so
// the order of the JSON keys and the form of the escapes count too.
struct Row {
  const char* name;
  std::function<base::Error(const Client&, const base::Context&)> call;
  const char* method;
  const char* target;  // null: not compared
  const char* body;    // null: not compared
};

// Each row makes a real round trip, must succeed and must cause exactly one request. The rows
// share one engine and run in table order, so a row can depend on what earlier ones did: skill s1
// is planned and switched off before it is removed, and the account is disabled before it is
// removed.
TEST_F(EndpointsTest, EveryOperationSendsItsRequest) {
  const std::vector<std::string> none;
  std::vector<std::string> twenty;
  // The same twenty ids that SetUp gave the engine. The number is the largest the tests show as
  // accepted; twenty-one are refused in ArgumentChecksSendNothing.
  for (int i = 0; i < 20; ++i) twenty.push_back(std::string(30, 'a') + fmt::format("{:02d}", i));
  std::string chinese200;
  // Each character takes three bytes in UTF-8, so this text has 200 characters but 600 bytes. That
  // it is accepted shows the search limit counts characters. Its row leaves the target uncompared,
  // as the escaped query would be 1800 characters long.
  for (int i = 0; i < 200; ++i) chinese200 += "中";
  // The lambdas take auto parameters, so a row needn't spell out the client and context types.
  // Those that use the local lists capture them by reference, which holds because the table lives
  // in the same scope.
  const Row rows[] = {
      {"History", [](auto& c, auto& x) { return errorOf(c.History(x, 0, 0)); }, "GET",
       "/api/history", ""},
      {"HistoryQuery", [](auto& c, auto& x) { return errorOf(c.History(x, 120, 50)); }, "GET",
       "/api/history?before=120&limit=50", ""},
      {"SendMessage",
       [&](auto& c, auto& x) { return errorOf(c.SendMessage(x, kSendClientID, "hi", none)); },
       "POST", "/api/messages",
       R"({"clientId":"0f8fad5b-d9cb-469f-a165-70867728950e","text":"hi"})"},
      {"SendMessage20",
       [&](auto& c, auto& x) { return errorOf(c.SendMessage(x, kSendClientID, "", twenty)); },
       "POST", "/api/messages", nullptr},
      {"SendHandoff",
       [](auto& c, auto& x) { return errorOf(c.SendHandoff(x, kSendClientID, "go", 1, "r1")); },
       "POST", "/api/messages",
       R"({"clientId":"0f8fad5b-d9cb-469f-a165-70867728950e","text":"go","handoff":{"task":1,"ref":"r1"}})"},
      {"Pending", [](auto& c, auto& x) { return errorOf(c.Pending(x)); }, "GET", "/api/pending",
       ""},
      {"Approve", [](auto& c, auto& x) { return errorOf(c.Approve(x, kApprovalID)); }, "POST",
       "/api/approvals/0123456789abcdef0123456789abcdef", R"({"decision":"approve"})"},
      {"AnswerQuestion",
       [](auto& c, auto& x) { return errorOf(c.AnswerQuestion(x, kQuestionID, {.Text = "yes"})); },
       "POST", "/api/questions/fedcba9876543210fedcba9876543210", R"({"index":0,"text":"yes"})"},
      {"Suggest", [](auto& c, auto& x) { return errorOf(c.Suggest(x, "wr")); }, "POST",
       "/api/suggest", R"({"text":"wr"})"},
      {"Status", [](auto& c, auto& x) { return errorOf(c.Status(x)); }, "GET", "/api/status", ""},
      {"Tasks", [](auto& c, auto& x) { return errorOf(c.Tasks(x)); }, "GET", "/api/tasks", ""},
      {"Task", [](auto& c, auto& x) { return errorOf(c.Task(x, 1)); }, "GET", "/api/tasks/1", ""},
      {"TaskFrom", [](auto& c, auto& x) { return errorOf(c.TaskFrom(x, 1, 0)); }, "GET",
       "/api/tasks/1?from=0", ""},
      {"TaskReply", [](auto& c, auto& x) { return errorOf(c.TaskReply(x, 1, 0)); }, "GET",
       "/api/tasks/1", ""},
      {"TaskReplyFrom", [](auto& c, auto& x) { return errorOf(c.TaskReply(x, 1, 40)); }, "GET",
       "/api/tasks/1?from=40", ""},
      {"TaskTerminal", [](auto& c, auto& x) { return errorOf(c.TaskTerminal(x, 1)); }, "GET",
       "/api/tasks/1/terminal", ""},
      {"TaskDirs", [](auto& c, auto& x) { return errorOf(c.TaskDirs(x)); }, "GET",
       "/api/tasks/dirs", ""},
      {"TaskLockOptions", [](auto& c, auto& x) { return errorOf(c.TaskLockOptions(x)); }, "GET",
       "/api/tasks/lock", ""},
      {"CreateTask", [](auto& c, auto& x) { return errorOf(c.CreateTask(x, {.Prompt = "do"})); },
       "POST", "/api/tasks", R"({"prompt":"do"})"},
      {"MarkTaskSeen", [](auto& c, auto& x) { return errorOf(c.MarkTaskSeen(x, 1, "r")); }, "POST",
       "/api/tasks/1/seen", R"({"report":"r"})"},
      {"SendTaskMessage",
       [&](auto& c, auto& x) {
         // The arguments after the client id are text, reply and quote. Here r1 is the ref of the
         // entry in task 1's timeline, and the empty attachment list leaves no key in the expected
         // body.
         return errorOf(c.SendTaskMessage(x, 1, kSendClientID, "t", "r1", "q", none));
       },
       "POST", "/api/tasks/1/messages",
       R"({"clientId":"0f8fad5b-d9cb-469f-a165-70867728950e","text":"t","reply":"r1","quote":"q"})"},
      {"StopTask", [](auto& c, auto& x) { return errorOf(c.StopTask(x, 1)); }, "POST",
       "/api/tasks/1/stop", "{}"},
      {"TaskActionGo", [](auto& c, auto& x) { return errorOf(c.TaskAction(x, 1, "go")); }, "POST",
       "/api/tasks/1/go", "{}"},
      {"InterruptTask", [](auto& c, auto& x) { return errorOf(c.InterruptTask(x, 1)); }, "POST",
       "/api/tasks/1/interrupt", "{}"},
      {"CloseTask", [](auto& c, auto& x) { return errorOf(c.CloseTask(x, 1)); }, "POST",
       "/api/tasks/1/close", "{}"},
      {"ReopenTask", [](auto& c, auto& x) { return errorOf(c.ReopenTask(x, 1)); }, "POST",
       "/api/tasks/1/reopen", "{}"},
      {"PinTask", [](auto& c, auto& x) { return errorOf(c.PinTask(x, 1, true)); }, "PUT",
       "/api/tasks/1/pin", R"({"pinned":true})"},
      {"LaterTask", [](auto& c, auto& x) { return errorOf(c.LaterTask(x, 1, false)); }, "PUT",
       "/api/tasks/1/later", R"({"later":false})"},
      {"SwitchTaskSeat",
       [](auto& c, auto& x) { return errorOf(c.SwitchTaskSeat(x, 1, "main", "", "")); }, "PUT",
       "/api/tasks/1/seat", R"({"seat":"main"})"},
      {"MoveTask", [](auto& c, auto& x) { return errorOf(c.MoveTask(x, 1, "/w")); }, "PUT",
       "/api/tasks/1/cwd", R"({"cwd":"/w"})"},
      {"Withdraw", [](auto& c, auto& x) { return errorOf(c.Withdraw(x, 5)); }, "DELETE",
       "/api/queue/5", "{}"},
      {"SendNow", [](auto& c, auto& x) { return errorOf(c.SendNow(x, 6)); }, "POST",
       "/api/queue/6/now", "{}"},
      {"Sessions", [](auto& c, auto& x) { return errorOf(c.Sessions(x)); }, "GET", "/api/sessions",
       ""},
      {"Session", [](auto& c, auto& x) { return errorOf(c.Session(x, kSession)); }, "GET",
       "/api/sessions/0123456789abcdef", ""},
      {"MarkSessionSeen",
       [](auto& c, auto& x) { return errorOf(c.MarkSessionSeen(x, kSession, 9007199254740991)); },
       "POST", "/api/sessions/0123456789abcdef/seen", R"({"since":9007199254740991})"},
      {"SessionMessages",
       [](auto& c, auto& x) { return errorOf(c.SessionMessages(x, kSession, "")); }, "GET",
       "/api/sessions/0123456789abcdef/messages", ""},
      {"SessionImage",
       [](auto& c, auto& x) { return errorOf(c.SessionImage(x, kSession, kImage, 3)); }, "GET",
       "/api/sessions/0123456789abcdef/images/01234567-89ab-cdef-0123-456789abcdef/3", ""},
      {"Seats", [](auto& c, auto& x) { return errorOf(c.Seats(x)); }, "GET", "/api/seats", ""},
      {"SeatStatus", [](auto& c, auto& x) { return errorOf(c.SeatStatus(x)); }, "GET",
       "/api/seats/status", ""},
      {"SetSeatRoles", [](auto& c, auto& x) { return errorOf(c.SetSeatRoles(x, {})); }, "PUT",
       "/api/seats/roles", R"({"roles":{"write":null,"review":null,"draft":null}})"},
      {"SetSeatModel", [](auto& c, auto& x) { return errorOf(c.SetSeatModel(x, "main", "m", "")); },
       "PUT", "/api/seats/model", R"({"name":"main","model":"m","effort":""})"},
      {"SetDispatchOn", [](auto& c, auto& x) { return errorOf(c.SetDispatch(x, false, "2h")); },
       "PUT", "/api/dispatch", R"({"off":false})"},
      {"SetDispatchOff", [](auto& c, auto& x) { return errorOf(c.SetDispatch(x, true, "")); },
       "PUT", "/api/dispatch", R"({"off":true})"},
      {"Team", [](auto& c, auto& x) { return errorOf(c.Team(x)); }, "GET", "/app/team", ""},
      {"AIs", [](auto& c, auto& x) { return errorOf(c.AIs(x)); }, "GET", "/app/ais", ""},
      {"DraftTeamRule", [](auto& c, auto& x) { return errorOf(c.DraftTeamRule(x, "r")); }, "POST",
       "/app/team/rules/draft", R"({"text":"r"})"},
      {"ChangeTeam",
       [](auto& c, auto& x) {
         // The values are raw JSON, hence the inner quotes around quality and none around 0. The
         // fields travel in a sorted map, so expectedUpdatedAt comes first in the body although it
         // is given second. Its 0 equals the updatedAt of the team in kWorld.
         return errorOf(
             c.ChangeTeam(x, "POST", "/app/team/preference",
                          {{"preference", {"\"quality\""}}, {"expectedUpdatedAt", {"0"}}}));
       },
       "POST", "/app/team/preference", R"({"expectedUpdatedAt":0,"preference":"quality"})"},
      {"Skills", [](auto& c, auto& x) { return errorOf(c.Skills(x)); }, "GET", "/api/skills", ""},
      {"RefreshSkills", [](auto& c, auto& x) { return errorOf(c.RefreshSkills(x)); }, "POST",
       "/api/skills/refresh", ""},
      {"PlanSkill", [](auto& c, auto& x) { return errorOf(c.PlanSkill(x, {.Update = "s1"})); },
       "POST", "/api/skills/plan", R"({"update":"s1"})"},
      {"ApplySkill", [&](auto& c, auto& x) { return errorOf(c.ApplySkill(x, "plan-1", none)); },
       "POST", "/api/skills/apply", R"({"id":"plan-1","confirmed":[]})"},
      {"SetSkillEnabled",
       [](auto& c, auto& x) { return errorOf(c.SetSkillEnabled(x, "s1", false)); }, "POST",
       "/api/skills/set", R"({"name":"s1","enabled":false})"},
      {"RemoveSkill", [](auto& c, auto& x) { return errorOf(c.RemoveSkill(x, "s1")); }, "POST",
       "/api/skills/remove", R"({"name":"s1"})"},
      {"Accounts", [](auto& c, auto& x) { return errorOf(c.Accounts(x)); }, "GET", "/api/accounts",
       ""},
      {"AddAccount", [](auto& c, auto& x) { return errorOf(c.AddAccount(x, {.Kind = "claude"})); },
       "POST", "/api/accounts", R"({"kind":"claude"})"},
      {"RenameAccount",
       [](auto& c, auto& x) { return errorOf(c.RenameAccount(x, "work/a b", "L")); }, "POST",
       "/api/accounts/work%2Fa%20b/rename", R"({"label":"L"})"},
      {"DisableAccount",
       [](auto& c, auto& x) { return errorOf(c.AccountAction(x, "work/a b", "disable")); }, "POST",
       "/api/accounts/work%2Fa%20b/disable", ""},
      {"RemoveAccount",
       [](auto& c, auto& x) { return errorOf(c.AccountAction(x, "work/a b", "remove")); }, "DELETE",
       "/api/accounts/work%2Fa%20b", ""},
      {"InstallDispatch", [](auto& c, auto& x) { return errorOf(c.InstallDispatch(x)); }, "POST",
       "/api/dispatch/install", "{}"},
      {"Todos", [](auto& c, auto& x) { return errorOf(c.Todos(x)); }, "GET", "/api/todos", ""},
      {"CloseTodo", [](auto& c, auto& x) { return errorOf(c.CloseTodo(x, 3, " done ")); }, "POST",
       "/api/todos/3/close", R"({"note":" done "})"},
      {"ReviewInfo", [](auto& c, auto& x) { return errorOf(c.ReviewInfo(x)); }, "GET",
       "/api/review", ""},
      {"SearchReview", [](auto& c, auto& x) { return errorOf(c.SearchReview(x, "a b&c", 7)); },
       "GET", "/api/review/search?q=a+b%26c&days=7", ""},
      {"RecentReview", [](auto& c, auto& x) { return errorOf(c.RecentReview(x, 0)); }, "GET",
       "/api/review/recent", ""},
      {"RecentReviewDays", [](auto& c, auto& x) { return errorOf(c.RecentReview(x, 3650)); }, "GET",
       "/api/review/recent?days=3650", ""},
      {"Projects", [](auto& c, auto& x) { return errorOf(c.Projects(x, "x")); }, "GET",
       "/api/projects?q=x", ""},
      {"SaveProject",
       [](auto& c, auto& x) { return errorOf(c.SaveProject(x, {.Path = "/p", .CreatedAt = 5})); },
       "PUT", "/api/projects", R"({"path":"/p","name":"","summary":"","resources":""})"},
      {"DescribeProject",
       [](auto& c, auto& x) { return errorOf(c.DescribeProject(x, " /p ", "", false)); }, "POST",
       "/api/projects/describe", R"({"path":"/p"})"},
      {"DeleteProject", [](auto& c, auto& x) { return errorOf(c.DeleteProject(x, "/p q")); },
       "DELETE", "/api/projects?path=%2Fp+q", ""},
      {"SaveResearch",
       [](auto& c, auto& x) { return errorOf(c.SaveResearch(x, "r-2", "T", "Q", "B")); }, "PUT",
       "/api/research/r-2", R"({"title":"T","question":"Q","body":"B"})"},
      {"ResearchReports", [](auto& c, auto& x) { return errorOf(c.ResearchReports(x)); }, "GET",
       "/api/research", ""},
      {"ResearchReport", [](auto& c, auto& x) { return errorOf(c.ResearchReport(x, "r-2")); },
       "GET", "/api/research/r-2", ""},
      {"PublishResearch", [](auto& c, auto& x) { return errorOf(c.PublishResearch(x, "r-2")); },
       "POST", "/api/research/r-2/publish", ""},
      {"UnpublishResearch", [](auto& c, auto& x) { return errorOf(c.UnpublishResearch(x, "r-2")); },
       "POST", "/api/research/r-2/unpublish", ""},
      {"DeleteResearch", [](auto& c, auto& x) { return errorOf(c.DeleteResearch(x, "r-2")); },
       "DELETE", "/api/research/r-2", ""},
      {"StartResearch", [](auto& c, auto& x) { return errorOf(c.StartResearch(x, " why? ")); },
       "POST", "/api/research", R"({"question":"why?"})"},
      {"Outputs", [](auto& c, auto& x) { return errorOf(c.Outputs(x)); }, "GET", "/api/outputs",
       ""},
      {"Highlights", [](auto& c, auto& x) { return errorOf(c.Highlights(x)); }, "GET",
       "/api/highlights", ""},
      {"DismissByRef",
       [](auto& c, auto& x) { return errorOf(c.DismissHighlight(x, {.EventID = 4, .Ref = "h"})); },
       "POST", "/api/highlights/dismiss", R"({"ref":"h"})"},
      {"DismissByEvent",
       [](auto& c, auto& x) { return errorOf(c.DismissHighlight(x, {.EventID = 4})); }, "POST",
       "/api/highlights/dismiss", R"({"eventId":4})"},
      {"Search", [](auto& c, auto& x) { return errorOf(c.Search(x, "fix it")); }, "GET",
       "/api/search?q=fix+it", ""},
      {"Search200", [&](auto& c, auto& x) { return errorOf(c.Search(x, chinese200)); }, "GET",
       nullptr, ""},
      {"GitHubDaily", [](auto& c, auto& x) { return errorOf(c.GitHubDaily(x)); }, "GET",
       "/api/github-daily", ""},
      {"Toolkit", [](auto& c, auto& x) { return errorOf(c.Toolkit(x)); }, "GET", "/api/toolkit",
       ""},
      {"Plugins", [](auto& c, auto& x) { return errorOf(c.Plugins(x)); }, "GET", "/api/plugins",
       ""},
      {"PluginWithQuery",
       [](auto& c, auto& x) {
         // The path given is appended whole after the plugin's name, so the query stays a query
         // and its question mark is not escaped.
         return errorOf(c.Plugin(x, "GET", "practice", "/api/practice?limit=5", ""));
       },
       "GET", "/api/plugins/practice/api/practice?limit=5", ""},
      {"PluginPost",
       [](auto& c, auto& x) {
         // The body is handed on as the caller wrote it, without being wrapped in another object.
         return errorOf(c.Plugin(x, "POST", "practice", "/words", R"({"w":1})"));
       },
       "POST", "/api/plugins/practice/words", R"({"w":1})"},
      {"PluginEncodedSlashThatStaysBelow",
       [](auto& c, auto& x) { return errorOf(c.Plugin(x, "GET", "practice", "/w/a%2Fb..", "")); },
       "GET", "/api/plugins/practice/w/a%2Fb..", ""},
      {"CirclePrefs",
       [](auto& c, auto& x) {
         // This path of the circle plugin goes straight to the engine's own address, without the
         // /api/plugins/circle prefix other plugin paths get.
         return errorOf(c.Plugin(x, "POST", "circle", "/api/circle/prefs", "{}"));
       },
       "POST", "/api/circle/prefs", "{}"},
      {"CircleApp",
       [](auto& c, auto& x) {
         // The direct route also holds for /api/circle, and a query behind the path doesn't
         // prevent the match.
         return errorOf(c.Plugin(x, "GET", "circle", "/api/circle?app=circle", ""));
       },
       "GET", "/api/circle?app=circle", ""},
      {"CirclePrefsDeeper",
       [](auto& c, auto& x) {
         // One segment more and the path is an ordinary plugin path again, with the prefix. The
         // direct route therefore matches whole paths and not beginnings.
         return errorOf(c.Plugin(x, "POST", "circle", "/api/circle/prefs/x", "{}"));
       },
       "POST", "/api/plugins/circle/api/circle/prefs/x", "{}"},
      {"CloudPending", [](auto& c, auto& x) { return errorOf(c.CloudPending(x)); }, "GET",
       "/api/cloud/pending", ""},
      {"CloudAllow", [](auto& c, auto& x) { return errorOf(c.CloudAllow(x, "d1", true)); }, "POST",
       "/api/cloud/pending", R"({"device":"d1","accept":true})"},
      {"CloudUsersFresh", [](auto& c, auto& x) { return errorOf(c.CloudUsers(x, true)); }, "GET",
       "/api/cloud/users?fresh=1", ""},
      {"CloudUsersLast", [](auto& c, auto& x) { return errorOf(c.CloudUsersLast(x)); }, "GET",
       "/api/cloud/users?last=1", ""},
      {"SettleFeedback", [](auto& c, auto& x) { return errorOf(c.SettleFeedback(x, 9, "sent")); },
       "POST", "/api/feedback/9", R"({"status":"sent"})"},
  };
  for (const Row& row : rows) {
    // Adds the row's name to failures inside the loop, which would otherwise all point at the same
    // lines.
    SCOPED_TRACE(row.name);
    base::Error failed = row.call(*client_, ctx_);
    // EXPECT and not ASSERT, so a failing row doesn't hide the results of the rows after it.
    EXPECT_FALSE(failed) << failed.Message();
    // Taken even when the call failed, because it also clears the list; a request left there would
    // be counted against the next row.
    standin::zib::Call call = lastCall();
    EXPECT_EQ(call.method, row.method);
    if (row.target != nullptr) {
      EXPECT_EQ(call.target, row.target);
    }
    if (row.body != nullptr) {
      EXPECT_EQ(call.body, row.body);
    }
  }
}

// Covers what the table above doesn't compare: request headers, the tag that goes back and forth
// for session messages, and the streamed output file.
TEST_F(EndpointsTest, OptionsReachTheEngine) {
  // Index 0 is the lower end here; the table uses 3, and 4 is refused in
  // ArgumentChecksSendNothing.
  ASSERT_TRUE(client_->SessionImage(ctx_, kSession, kImage, 0));
  EXPECT_EQ(lastCall().header("Accept"), "image/*");
  ASSERT_TRUE(client_->Plugin(ctx_, "POST", "practice", "/w", ""));
  EXPECT_EQ(lastCall().header("Content-Type"), "application/json");

  // The first read has no tag to offer and learns one from the reply. The tag keeps its quotes,
  // since they are part of an ETag's value and must go back unchanged.
  base::Result<SessionMessages> first = client_->SessionMessages(ctx_, kSession, "");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->ETag, "\"m1\"");
  EXPECT_EQ(lastCall().header("If-None-Match"), "");
  base::Result<SessionMessages> again = client_->SessionMessages(ctx_, kSession, first->ETag);
  ASSERT_TRUE(again);
  // With the tag sent along, the engine answers that nothing changed. That counts as success, and
  // the tag is still filled in so the caller can use it for the next read.
  EXPECT_TRUE(again->NotModified);
  EXPECT_EQ(again->ETag, "\"m1\"");
  EXPECT_EQ(lastCall().header("If-None-Match"), "\"m1\"");
  // A 304 answers a condition. When no tag was sent there is no earlier copy it could refer to, so
  // the client must report an error and not an empty list of messages.
  scriptNext("", 304, "");
  base::Result<SessionMessages> untagged = client_->SessionMessages(ctx_, kSession, "");
  ASSERT_FALSE(untagged);
  EXPECT_EQ(untagged.error().Message(), "zibapi: malformed response: 304 without If-None-Match");
  // The request answered with 304 was never looked at. It has to go, or the next lastCall would
  // find two.
  engine_->ClearReceived();

  std::string file;
  // The file arrives through a callback, perhaps in several pieces, so the pieces are appended.
  // Returning a default Error tells the client to go on.
  ASSERT_TRUE(client_->OutputFile(ctx_, "/out/a.txt", [&](std::string_view bytes) {
    file += bytes;
    return base::Error();
  }));
  EXPECT_EQ(file, "hello");
  // The slashes of the file's path are escaped because it travels as a query value.
  EXPECT_EQ(lastCall().target, "/api/outputs/file?path=%2Fout%2Fa.txt");
  // The status stays readable through the typed Error, so a caller can tell a file that is gone
  // from other failures.
  base::Result<void> missing =
      client_->OutputFile(ctx_, "/out/none", [](std::string_view) { return base::Error(); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(base::As<Error>(missing.error())->Status, 404);
}

// One call the client must refuse by itself. The text is only the part after the prefix that the
// refusals in the table share.
struct Refused {
  const char* name;
  std::function<base::Error(const Client&, const base::Context&)> call;
  const char* text;
};

// Each row breaks one rule and leaves the rest of the call acceptable where it can, so the
// expected text shows which check spoke. Together with the table of accepted requests this fixes
// both sides of several limits.
TEST_F(EndpointsTest, ArgumentChecksSendNothing) {
  std::vector<std::string> twentyOne;
  // Ids 00 to 20, each well formed and different from the others, so the number of them is the
  // only thing wrong.
  for (int i = 0; i < 21; ++i) twentyOne.push_back(std::string(30, 'a') + fmt::format("{:02d}", i));
  // A well-formed id given twice: the count is fine and only the repetition is refused.
  const std::vector<std::string> twice = {std::string(32, 'a'), std::string(32, 'a')};
  // Thirty-one letters and a capital A make the right length of 32, so the case alone decides.
  const std::vector<std::string> upper = {std::string(31, 'a') + "A"};
  // Every character is permitted in a slug, which leaves the length of 101 as the reason for
  // refusal.
  const std::string longSlug(101, 'a');
  std::string chinese201;
  // One character more than the longest search the other table sends.
  for (int i = 0; i < 201; ++i) chinese201 += "中";
  const char* kBadRequest = "zibapi: invalid request: ";
  // Many values sit just past one that is accepted above: 3651 days after 3650, image index 4
  // after 3, and 9007199254740992, which is 2^53, after 2^53 - 1. When a limit changes, both
  // tables have to move together.
  const Refused rows[] = {
      {"HistoryLimit", [](auto& c, auto& x) { return errorOf(c.History(x, 0, 101)); },
       "history before or limit out of range"},
      {"HistoryBefore", [](auto& c, auto& x) { return errorOf(c.History(x, -1, 0)); },
       "history before or limit out of range"},
      {"Attachments21",
       [&](auto& c, auto& x) { return errorOf(c.SendMessage(x, kSendClientID, "", twentyOne)); },
       "invalid attachments"},
      {"AttachmentTwice",
       [&](auto& c, auto& x) { return errorOf(c.SendMessage(x, kSendClientID, "", twice)); },
       "invalid attachments"},
      {"AttachmentUpper",
       [&](auto& c, auto& x) {
         // Messages to a task go through the same attachment rules as messages to the main
         // conversation, with the same error text.
         return errorOf(c.SendTaskMessage(x, 1, kSendClientID, "", "", "", upper));
       },
       "invalid attachments"},
      {"ClientVariant",
       [](auto& c, auto& x) {
         // It differs from kSendClientID only in the fourth group, which starts with c where a
         // version 4 UUID has 8, 9, a or b. Hex digits in the right places are therefore not
         // enough.
         return errorOf(c.SendHandoff(x, "0f8fad5b-d9cb-469f-c165-70867728950e", "", 1, ""));
       },
       "clientId must be a lower-case UUID v4"},
      {"ApprovalUpper",
       [](auto& c, auto& x) { return errorOf(c.Approve(x, "0123456789ABCDEF0123456789abcdef")); },
       "approval id must be 32 lower-case hex digits"},
      {"QuestionShort", [](auto& c, auto& x) { return errorOf(c.AnswerQuestion(x, "abc", {})); },
       "question id must be 32 lower-case hex digits"},
      {"TaskZero", [](auto& c, auto& x) { return errorOf(c.StopTask(x, 0)); },
       "task id must be positive"},
      {"TaskFromNegative", [](auto& c, auto& x) { return errorOf(c.TaskFrom(x, 1, -1)); },
       "invalid task"},
      {"TaskReplyZero", [](auto& c, auto& x) { return errorOf(c.TaskReply(x, 0, 0)); },
       "task id must be positive"},
      {"TaskReplyNegative", [](auto& c, auto& x) { return errorOf(c.TaskReply(x, 1, -1)); },
       "invalid task"},
      {"PinZero", [](auto& c, auto& x) { return errorOf(c.PinTask(x, 0, true)); }, "invalid task"},
      {"SeenEmpty", [](auto& c, auto& x) { return errorOf(c.MarkTaskSeen(x, 1, "")); },
       "invalid task report"},
      {"ActionUnknown", [](auto& c, auto& x) { return errorOf(c.TaskAction(x, 1, "stop")); },
       "unknown task action"},
      {"QueueZero", [](auto& c, auto& x) { return errorOf(c.Withdraw(x, 0)); },
       "queue id must be positive"},
      {"SessionUpper", [](auto& c, auto& x) { return errorOf(c.Session(x, "0123456789ABCDEF")); },
       "invalid session id"},
      {"SinceTooBig",
       [](auto& c, auto& x) { return errorOf(c.MarkSessionSeen(x, kSession, 9007199254740992)); },
       "invalid session seen"},
      {"ImageIndex",
       [](auto& c, auto& x) { return errorOf(c.SessionImage(x, kSession, kImage, 4)); },
       "invalid session image"},
      {"ImageUpper",
       [](auto& c, auto& x) {
         // Only the second group has capitals, so the check must cover the whole id and not just
         // its start.
         return errorOf(c.SessionImage(x, kSession, "01234567-89AB-cdef-0123-456789abcdef", 0));
       },
       "invalid session image"},
      {"TodoBlank", [](auto& c, auto& x) { return errorOf(c.CloseTodo(x, 3, "  ")); },
       "invalid todo close"},
      {"RecentDays", [](auto& c, auto& x) { return errorOf(c.RecentReview(x, 3651)); },
       "invalid review recent"},
      {"SearchReviewBlank", [](auto& c, auto& x) { return errorOf(c.SearchReview(x, " ", 0)); },
       "invalid review search"},
      {"SlugUpper", [](auto& c, auto& x) { return errorOf(c.DeleteResearch(x, "Ab")); },
       "invalid research slug"},
      {"SlugLong", [&](auto& c, auto& x) { return errorOf(c.DeleteResearch(x, longSlug)); },
       "invalid research slug"},
      {"SearchLong", [&](auto& c, auto& x) { return errorOf(c.Search(x, chinese201)); },
       "invalid search"},
      {"DismissNothing", [](auto& c, auto& x) { return errorOf(c.DismissHighlight(x, {})); },
       "invalid event"},
      {"FeedbackStatus", [](auto& c, auto& x) { return errorOf(c.SettleFeedback(x, 9, "sent ")); },
       "invalid feedback"},
      {"PluginName", [](auto& c, auto& x) { return errorOf(c.Plugin(x, "GET", "../x", "/a", "")); },
       "invalid plugin name"},
      {"PluginUp",
       [](auto& c, auto& x) { return errorOf(c.Plugin(x, "GET", "p", "/../api/me", "")); },
       "invalid plugin path"},
      {"PluginUpEncoded",
       [](auto& c, auto& x) { return errorOf(c.Plugin(x, "GET", "p", "/%2e%2E/me", "")); },
       "invalid plugin path"},
      {"PluginUpThroughEncodedSlashes",
       [](auto& c, auto& x) { return errorOf(c.Plugin(x, "GET", "p", "/..%2F..%2Fapi%2Fme", "")); },
       "invalid plugin path"},
      {"PluginUpThroughAnEncodedBackslash",
       [](auto& c, auto& x) { return errorOf(c.Plugin(x, "GET", "p", "/a/%2E.%5Cme", "")); },
       "invalid plugin path"},
      {"PluginEmptySegment",
       [](auto& c, auto& x) { return errorOf(c.Plugin(x, "GET", "p", "/a//b", "")); },
       "invalid plugin path"},
      {"PluginNoSlash", [](auto& c, auto& x) { return errorOf(c.Plugin(x, "GET", "p", "a", "")); },
       "invalid plugin path"},
      {"PluginFragment",
       [](auto& c, auto& x) { return errorOf(c.Plugin(x, "GET", "p", "/a#b", "")); },
       "invalid plugin path"},
      {"PluginTrailing",
       [](auto& c, auto& x) { return errorOf(c.Plugin(x, "GET", "p", "/a/?q=1", "")); },
       "invalid plugin path"},
      {"CircleDeeper",
       [](auto& c, auto& x) {
         // The path begins like the direct circle route, but its two parent steps would lead from
         // /api/circle/prefs to /api/me. It must be refused before any route is chosen.
         return errorOf(c.Plugin(x, "POST", "circle", "/api/circle/prefs/../../me", ""));
       },
       "invalid plugin path"},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.name);
    base::Error failed = row.call(*client_, ctx_);
    // Both the kind and the text are checked, because callers can test for the kind while the text
    // names the broken rule.
    EXPECT_TRUE(base::Is(failed, ErrInvalidRequest()));
    EXPECT_EQ(failed.Message(), std::string(kBadRequest) + row.text);
  }
  // One count after the loop is enough: nothing clears the list in between, so a single request
  // from any row would show here.
  EXPECT_EQ(engine_->Received().size(), 0u);

  // Actions are matched by exact case; remove is accepted in the other table. This refusal has its
  // own error kind, which is why it isn't a row above.
  base::Result<void> action = client_->AccountAction(ctx_, "a", "Remove");
  EXPECT_TRUE(base::Is(action.error(), ErrUnknownAccountAction()));
  // The path has no leading slash. The message ends without a detail, so it doesn't fit the
  // table's pattern of prefix and text.
  base::Result<void> output =
      client_->OutputFile(ctx_, "out", [](std::string_view) { return base::Error(); });
  EXPECT_EQ(output.error().Message(), "zibapi: invalid request");
  EXPECT_EQ(engine_->Received().size(), 0u);
}

// A 409 on a card can mean three things: an attachment is gone, which is an error of its own; the
// card was decided already, which is a result; or a reply that says neither, which is malformed.
TEST_F(EndpointsTest, CardConflicts) {
  scriptNext("", 409, R"({"error":"attachment"})");
  base::Result<CardResult> attachment = client_->Approve(ctx_, kApprovalID);
  EXPECT_TRUE(base::Is(attachment.error(), ErrAttachmentGone()));
  EXPECT_EQ(attachment.error().Message(),
            "an attached file can no longer be sent: remove it and attach it again");

  // The scripted answer is used up, so this approval really changes the world and sets up the
  // conflict that follows.
  ASSERT_TRUE(client_->Approve(ctx_, kApprovalID));
  base::Result<CardResult> settled =
      client_->Reject(ctx_, kApprovalID, "no");  // by the engine's world
  ASSERT_TRUE(settled) << settled.error().Message();
  // Being late is not an error. The result is marked as a conflict and carries the decision that
  // stands, approved, and not the rejection just tried.
  EXPECT_TRUE(settled->Conflict);
  EXPECT_EQ(settled->Status, "approved");

  // Without a status the client couldn't say how the card was decided, so it reports a malformed
  // reply and doesn't invent a conflict.
  scriptNext("", 409, "{}");
  base::Result<CardResult> bare = client_->Approve(ctx_, kApprovalID);
  EXPECT_EQ(bare.error().Message(), "zibapi: malformed response: decided reply has no status");
}

TEST_F(EndpointsTest, TaskAndQueueConflicts) {
  // Task 2 is closed in kWorld, so the engine refuses to stop it. The client turns that into a
  // result with the task's present status, which a caller can show without handling an error.
  base::Result<TaskMutation> closed = client_->StopTask(ctx_, 2);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->Conflict);
  EXPECT_EQ(closed->Status, "closed");

  // Task 1's timeline has only the ref r1, so a reply to nope can't be placed. This conflict is
  // about the request and not the task's state, and so stays an error with its code.
  base::Result<TaskMutation> reply =
      client_->SendTaskMessage(ctx_, 1, kSendClientID, "x", "nope", "", {});
  ASSERT_FALSE(reply);
  const Error* engine = base::As<Error>(reply.error());
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->Status, 409);
  EXPECT_EQ(engine->Code, "reply");

  // The same code on an operation that sends no reply reference is likewise kept as a plain engine
  // error, with status and code both in its text.
  scriptNext("", 409, R"({"error":"reply"})");
  base::Result<TaskMutation> stopped = client_->StopTask(ctx_, 1);
  ASSERT_FALSE(stopped);
  const Error* stop = base::As<Error>(stopped.error());
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->Text(), "zibapi: server returned 409 reply");

  // A status alone doesn't make a task conflict. Under an error code the client doesn't expect,
  // the reply counts as malformed and is not passed off as the task's state.
  scriptNext("", 409, R"({"error":"task-stat","status":"x"})");
  EXPECT_EQ(client_->ReopenTask(ctx_, 2).error().Message(),
            "zibapi: malformed response: unexpected task conflict");

  // The first withdrawal takes item 5 out of the queue, so the second finds nothing to take back
  // and gets the error that the message went in.
  ASSERT_TRUE(client_->Withdraw(ctx_, 5));
  base::Result<Withdrawn> again = client_->Withdraw(ctx_, 5);
  EXPECT_TRUE(base::Is(again.error(), ErrAlreadySent()));
  EXPECT_EQ(again.error().Message(), "zibapi: the message already went in");
}

// Three ways of treating a 503: a suggestion gives up quietly, a message is tried again, and a
// starting engine is given the time it asks for.
TEST_F(EndpointsTest, UnavailableAndBusyAnswers) {
  scriptNext("/api/suggest", 503, R"({"error":"busy"})");
  // Busy counts as having no suggestion. The script covers a single request, so the empty result
  // also shows that the client didn't try again; a second attempt would have brought the text
  // expected below.
  base::Result<std::string> none = client_->Suggest(ctx_, "wr");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, "");
  // The suggestion is the rest of what was typed: wr and this text make the sentence.
  EXPECT_EQ(*client_->Suggest(ctx_, "wr"), "ite the tests");
  // Only the busy answer is softened. Another server failure still reaches the caller as an error
  // with its status.
  scriptNext("/api/suggest", 500, "{}");
  EXPECT_EQ(base::As<Error>(client_->Suggest(ctx_, "wr").error())->Status, 500);
  // The count of attempts below must start from zero.
  engine_->ClearReceived();

  // Two busy answers and then the engine's own: the call succeeds after three requests, the two
  // refused ones and the one that went through.
  engine_->Script({.path = "/api/messages",
                   .times = 2,
                   .answer = standin::zib::Answer{.status = 503, .body = R"({"error":"busy"})"}});
  ASSERT_TRUE(client_->SendMessage(ctx_, kSendClientID, "hi", {}));
  EXPECT_EQ(engine_->Received().size(), 3u);
  engine_->ClearReceived();

  engine_->Script(
      {.answer = standin::zib::Answer{
           .status = 503, .body = R"({"error":"starting"})", .headers = {{"Retry-After", "2"}}}});
  std::vector<base::Duration> waits;
  // Takes the place of the fixture's silent wait and notes each duration, so the test sees the
  // waits without spending the time.
  client_->Sleep = [&](const base::Context&, base::Duration d) {
    waits.push_back(d);
    return base::Error();
  };
  ASSERT_TRUE(client_->Tasks(ctx_));
  // Exactly one wait, as long as the Retry-After header says, and then the repeated request
  // succeeds.
  EXPECT_EQ(waits, std::vector<base::Duration>{2s});
}

// Refused account changes come back as an AccountError with the engine's code, while a failed read
// of the accounts is the general Error.
TEST_F(EndpointsTest, AccountRefusals) {
  base::Result<void> missing = client_->RenameAccount(ctx_, "nobody", "x");
  const AccountError* refusal = base::As<AccountError>(missing.error());
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->Code, "not-found");
  // For a code it knows, the client gives a readable sentence; the code stays available beside it.
  EXPECT_EQ(missing.error().Message(), "no such account");

  // A code without a sentence of its own is shown as it came, so the reason isn't lost.
  scriptNext("", 409, R"({"error":"busy-login"})");
  EXPECT_EQ(client_->AccountAction(ctx_, "work/a b", "login").error().Message(), "busy-login");
  // The same call succeeds once the scripted refusal is used up. An accepted login counts as
  // success although its status is not 200.
  EXPECT_TRUE(client_->AccountAction(ctx_, "work/a b", "login"));  // 202
  scriptNext("", 500, "{}");
  EXPECT_NE(base::As<Error>(client_->Accounts(ctx_).error()), nullptr);
}

TEST_F(EndpointsTest, CloudUsersPageAndFeedbackSettling) {
  // The code and not the 403 alone decides: local-only becomes the error that there is no such
  // page, and another code stays a general error with the code readable.
  scriptNext("", 403, R"({"error":"local-only"})");
  EXPECT_TRUE(base::Is(client_->CloudUsersLast(ctx_).error(), ErrNoCloudUsersPage()));
  scriptNext("", 403, R"({"error":"other"})");
  EXPECT_EQ(base::As<Error>(client_->CloudUsersLast(ctx_).error())->Code, "other");

  // Really settles item 9 in the world, so the next call meets an item that is already done.
  ASSERT_TRUE(client_->SettleFeedback(ctx_, 9, "dismissed"));
  // Both refusals mean there is nothing left to settle, so they count as success. A caller can't
  // conclude from it that this particular status was recorded.
  EXPECT_TRUE(client_->SettleFeedback(ctx_, 9, "sent"));   // 409: settled already
  EXPECT_TRUE(client_->SettleFeedback(ctx_, 77, "sent"));  // 404: gone
}

// Here the HTTP status says success and the content decides. A reply that contradicts the request
// or lacks what the caller depends on becomes an error and not a half-filled result.
TEST_F(EndpointsTest, ReplyChecks) {
  // The report is for another slug than the r-1 asked for, so it must not be handed out as the
  // answer.
  scriptNext("", 200, R"({"report":{"slug":"other"}})");
  EXPECT_TRUE(base::Is(client_->ResearchReport(ctx_, "r-1").error(), ErrMalformedResponse()));
  // The id is the right one, but a closing time of 0 means the item isn't closed, which
  // contradicts the operation that was just confirmed.
  scriptNext("", 200, R"({"item":{"id":3,"closedAt":0}})");
  EXPECT_TRUE(base::Is(client_->CloseTodo(ctx_, 3, "x").error(), ErrMalformedResponse()));
  // The key is present but empty. The caller needs an id for the message, so this is treated like
  // a missing one.
  scriptNext("", 200, R"({"requestId":""})");
  EXPECT_EQ(client_->SendMessage(ctx_, kSendClientID, "x", {}).error().Message(),
            "zibapi: malformed response: message reply has no requestId");
  scriptNext("", 200, "not json");
  EXPECT_EQ(client_->Status(ctx_).error().Message(),
            "zibapi: malformed response: status is not JSON");
  // A plugin may answer with nothing. An empty body under 204 is a valid result here, unlike the
  // unreadable status reply above.
  scriptNext("", 204, "");
  base::Result<std::string> empty = client_->Plugin(ctx_, "DELETE", "practice", "/w/1", "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");
}

// Checks that a message changes what later reads return and which change the engine announces for
// it. The steps build on each other, since the first message is what sets the task running.
TEST_F(EndpointsTest, MessagesChangeTheEnginesWorld) {
  // The listener runs on the engine's server thread; the reply reaching this
  // thread orders it only through the socket, which TSan does not see.
  std::mutex mu;
  std::vector<standin::zib::Change> seen;
  // Subscribed after SetUp has loaded the world, so the list starts empty and the first message
  // accounts for its first entry.
  engine_->Data().Subscribe([&](const standin::zib::Change& change) {
    std::lock_guard lock(mu);
    seen.push_back(change);
  });
  // Returns a copy made under the lock, so the checks can index it while the server thread may
  // still append to the original.
  auto changes = [&] {
    std::lock_guard lock(mu);
    return seen;
  };
  // Task 1 is idle in kWorld, so this message starts it: the announced frame is tasks, the status
  // turns to running and the text ends the timeline.
  ASSERT_TRUE(client_->SendTaskMessage(ctx_, 1, kSendClientID, "more", "", "", {}));
  ASSERT_EQ(changes().size(), 1u);
  EXPECT_EQ(changes()[0].frame, "tasks");
  base::Result<TaskDetail> task = client_->Task(ctx_, 1);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->Task.Status, "running");
  EXPECT_EQ(Items(task->Timeline).back().Text, "more");

  // The task is running now, so the same kind of call no longer goes straight in but is queued,
  // and the frame changes to queue.
  ASSERT_TRUE(client_->SendTaskMessage(ctx_, 1, kSendClientID, "queued", "", "", {}));
  EXPECT_EQ(changes().back().frame, "queue");

  // A message outside any task is announced as an event. The history's last entry carries the
  // client id, by which a sender can recognise its own message.
  ASSERT_TRUE(client_->SendMessage(ctx_, kSendClientID, "hello", {}));
  EXPECT_EQ(changes().back().frame, "event");
  base::Result<HistoryPage> history = client_->History(ctx_, 0, 0);
  ASSERT_TRUE(history);
  EXPECT_EQ(Items(history->Events).back().ClientID, kSendClientID);
}

TEST(Records, HighlightKeyAndToolkitUpgrades) {
  // The ref wins when both are set. Only without one is the key built from the event's number,
  // with a prefix: 4 gives event:4.
  EXPECT_EQ((HighlightItem{.EventID = 4, .Ref = "r"}).Key(), "r");
  EXPECT_EQ((HighlightItem{.EventID = 4}).Key(), "event:4");
  // A toolkit that was never filled counts zero and needs no check by the caller.
  EXPECT_EQ(Toolkit{}.Upgrades(), 0);
  base::Result<Toolkit> toolkit = DecodeRecord<Toolkit>(
      R"({"tools":[{"name":"git","cells":{"a":{"state":"behind","fork":{"state":"behind"}},
          "b":{"state":"ok"}}}]})");
  ASSERT_TRUE(toolkit);
  // Cell a is behind and so is the fork inside it, and each counts once; cell b is up to date and
  // adds nothing. That makes 2 from one tool.
  EXPECT_EQ(toolkit->Upgrades(), 2);
}

}  // namespace
}  // namespace kuvo::zibapi

namespace kuvo::zibapi {
namespace {

// A reply body of `size` zero bytes, made as it is read.
class ZeroBody final : public base::HttpBody {
 public:
  // Only the number of bytes still to come is stored, so a body of a gibibyte needs no memory of
  // that size.
  explicit ZeroBody(int64_t size) : left_(size) {}
  base::Result<size_t> Read(std::span<char> buffer) override {
    // Hands out as much as fits or as is left, whichever is less. With 10 bytes left and a buffer
    // of 4 the reads give 4, 4, 2 and then 0, and the 0 marks the end.
    const size_t n = static_cast<size_t>(std::min<int64_t>(left_, std::ssize(buffer)));
    std::fill_n(buffer.data(), n, '\0');
    left_ -= static_cast<int64_t>(n);
    return n;
  }
  void Close() override {}

 private:
  int64_t left_;
};

// Answers every request with 200 and a body of `size` zero bytes.
class ZeroTransport final : public base::HttpTransport {
 public:
  explicit ZeroTransport(int64_t size) : size_(size) {}
  // No network is involved. The address is noted for the test, and each request gets a fresh body
  // of the full size, so an earlier read doesn't shorten a later one. No length is set on the
  // reply.
  base::Result<base::HttpResponse> RoundTrip(const base::Context&,
                                             base::HttpRequest request) override {
    targets.push_back(request.url);
    base::HttpResponse reply;
    reply.status = 200;
    reply.body = std::make_unique<ZeroBody>(size_);
    return reply;
  }
  // Public so that the test can compare the requested addresses afterwards.
  std::vector<std::string> targets;

 private:
  int64_t size_;
};

base::Result<int64_t> fetchOutput(int64_t size) {
  std::unique_ptr<Client> client =
      std::move(*NewClient("http://127.0.0.1:1", NewSigner(*GenerateKey())));
  auto transport = std::make_shared<ZeroTransport>(size);
  // Must be set before the fetch; from then on the address above only shapes the URL and nothing
  // connects to it.
  client->UseTransport(transport);
  int64_t written = 0;
  base::Result<void> fetched =
      client->OutputFile(base::Background(), "/big file", [&](std::string_view bytes) {
        // The bytes are counted and dropped, which keeps the large fetch from filling memory.
        written += std::ssize(bytes);
        return base::Error();
      });
  // Exactly one request, also when the fetch fails, so an output that is too large is not asked
  // for again. The space in the path is sent as a plus sign.
  EXPECT_EQ(transport->targets,
            std::vector<std::string>{"http://127.0.0.1:1/api/outputs/file?path=%2Fbig+file"});
  if (!fetched) return base::Fail(fetched.error());
  return written;
}

// Tests the limit from both sides: 2^30 = 1073741824 bytes pass in full, one byte more fails. As
// the transport states no length, the client must notice the excess while it reads.
TEST(OutputFile, StopsAfterOneGibibyte) {
  constexpr int64_t kGiB = int64_t{1} << 30;
  base::Result<int64_t> whole = fetchOutput(kGiB);
  ASSERT_TRUE(whole) << whole.error().Message();
  EXPECT_EQ(*whole, kGiB);
  base::Result<int64_t> larger = fetchOutput(kGiB + 1);
  ASSERT_FALSE(larger);
  EXPECT_EQ(larger.error().Message(), "zibapi: malformed response: output too large");
}

}  // namespace
}  // namespace kuvo::zibapi

namespace kuvo::zibapi {
namespace {

// The stand-in's demo world reads as the engine's records.
TEST_F(EndpointsTest, DemoWorldReadsAsRecords) {
  // The cap of 1 << 20 is 1048576 bytes. A larger demo file has to raise it here.
  base::Result<std::string> world =
      base::ReadFileCapped(base::testing::SourcePath("standin/zib/demo_world.json"), 1 << 20);
  ASSERT_TRUE(world) << world.error().Message();
  // Takes the place of the world from SetUp, while the client goes on with the pairing made there.
  ASSERT_TRUE(engine_->Data().Load(*world));
  base::Result<std::vector<Task>> tasks = client_->Tasks(ctx_);
  ASSERT_TRUE(tasks) << tasks.error().Message();
  // This count and those below are tied to the demo file, so adding or removing entries there
  // means changing the numbers here.
  EXPECT_EQ(tasks->size(), 13u);
  base::Result<TaskDetail> detail = client_->Task(ctx_, 2);
  ASSERT_TRUE(detail) << detail.error().Message();
  EXPECT_EQ(Items(detail->Timeline).size(), 2u);
  // Calls checked without a count only have to succeed, which means that the demo data decodes
  // into the client's records.
  EXPECT_TRUE(client_->History(ctx_, 0, 0));
  base::Result<std::vector<PendingItem>> pending = client_->Pending(ctx_);
  ASSERT_TRUE(pending) << pending.error().Message();
  EXPECT_EQ(pending->size(), 3u);
  EXPECT_TRUE(client_->Sessions(ctx_));
  EXPECT_TRUE(client_->Seats(ctx_));
  EXPECT_TRUE(client_->SeatStatus(ctx_));
  EXPECT_TRUE(client_->Todos(ctx_));
  EXPECT_TRUE(client_->Team(ctx_));
  base::Result<SkillsResponse> skills = client_->Skills(ctx_);
  ASSERT_TRUE(skills) << skills.error().Message();
  // Both lists are optional in the record, so their presence is checked before they are
  // dereferenced.
  ASSERT_TRUE(skills->Installed && skills->Available);
  EXPECT_EQ(skills->Installed->size(), 5u);
  EXPECT_EQ(skills->Available->size(), 3u);
  base::Result<TodoList> todos = client_->Todos(ctx_);
  ASSERT_TRUE(todos && todos->Pages);
  EXPECT_EQ(todos->Pages->size(), 4u);
  EXPECT_TRUE(client_->ReviewInfo(ctx_));
  EXPECT_TRUE(client_->RecentReview(ctx_, 90));
  base::Result<std::vector<Project>> projects = client_->Projects(ctx_, "");
  ASSERT_TRUE(projects) << projects.error().Message();
  EXPECT_EQ(projects->size(), 1u);
  EXPECT_TRUE(client_->ResearchReports(ctx_));
  base::Result<Toolkit> toolkit = client_->Toolkit(ctx_);
  ASSERT_TRUE(toolkit) << toolkit.error().Message();
  // Counted over tools and forks alike, as in the Records test above.
  EXPECT_EQ(toolkit->Upgrades(), 2);
  base::Result<Highlights> highlights = client_->Highlights(ctx_);
  ASSERT_TRUE(highlights) << highlights.error().Message();
  ASSERT_TRUE(highlights->Pending.Alerts && highlights->Pending.Cards);
  EXPECT_EQ(highlights->Pending.Alerts->size(), 2u);
  EXPECT_EQ(highlights->Pending.Cards->size(), 1u);
  base::Result<std::vector<GitHubDay>> days = client_->GitHubDaily(ctx_);
  ASSERT_TRUE(days) << days.error().Message();
  EXPECT_EQ(days->size(), 3u);
  base::Result<std::vector<Output>> outputs = client_->Outputs(ctx_);
  // Stops the test unless there is exactly one output, which makes the index 0 below valid.
  ASSERT_TRUE(outputs && outputs->size() == 1u);
  std::string file;
  ASSERT_TRUE(client_->OutputFile(ctx_, (*outputs)[0].Path, [&](std::string_view bytes) {
    file += bytes;
    return base::Error();
  }));
  // The size in the list must match the bytes actually streamed, so the demo file's listing and
  // its file content have to be changed together.
  EXPECT_EQ(static_cast<int64_t>(file.size()), *(*outputs)[0].Size);
}

}  // namespace
}  // namespace kuvo::zibapi
