#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/action_support.h"
#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/record_codec.h"
#include "base/context.h"
#include "base/user_dirs.h"
#include "standin/zib/call_gate.h"
#include "standin/zib/state_edit.h"

namespace kuvo::appstate {
namespace tasks_test {

// Each task serves a case: task 1 is unseen and has a report, so opening it marks it seen; task 2
// is unseen without a report, so nothing is marked; task 3 is closed, so stopping it is a
// conflict. Only task 1 has a timeline here. Of the two seats, "helper" cannot lead.
constexpr std::string_view kTasksWorld = R"({
  "tasks": [
    {"id": 1, "title": "Fix", "status": "idle", "unseen": true, "latestReport": "All done"},
    {"id": 2, "title": "Quiet", "status": "idle", "unseen": true, "latestReport": ""},
    {"id": 3, "title": "Old", "status": "closed"}
  ],
  "timelines": {"1": [{"kind": "owner", "at": 1, "text": "one", "id": 1},
                      {"kind": "report", "at": 2, "text": "two", "id": 2},
                      {"kind": "report", "at": 3, "text": "three", "id": 3}]},
  "seats": {"seats": [{"name": "claude", "canLead": true}, {"name": "helper", "canLead": false}]},
  "privateDir": "/var/zib",
  "suggestion": " and the docs"
})";

class TasksFixture : public StandinFixture {
 protected:
  void SetUp() override {
    Load(kTasksWorld);
    MakeState();
  }
  // The targets of the detail reads of `task` so far.
  std::vector<std::string> detailReads(int64_t task) {
    std::vector<std::string> targets;
    const std::string path = "/api/tasks/" + std::to_string(task);
    for (const standin::zib::Call& call : engine().Received()) {
      // Matched by path but kept as the whole target, so that a test sees the position asked for:
      // "/api/tasks/1?from=2" counts as a read of task 1, while "/api/tasks/1/seen" has another
      // path.
      if (call.method == "GET" && call.path() == path) targets.push_back(call.target);
    }
    return targets;
  }
  // Gives an empty string when the task was made, so a request accepted by mistake fails the
  // comparison with the wanted text.
  std::string createError(zibapi::CreateTaskRequest request) {
    base::Result<int64_t> id = state().CreateTask(base::Background(), std::move(request));
    return id ? std::string() : id.error().Message();
  }
};

TEST(TasksHomeRelative, OnlyFoldersInsideTheHome) {
  struct Case {
    std::string home, cwd, want;
  };
  // The edges are the home itself, the home with a trailing slash, a neighbour that shares its
  // first letters, and an empty home; each gives the path back unchanged.
  const std::vector<Case> cases = {
      {"/Users/ann", "/Users/ann/work", "~/work"},    {"/Users/ann", "/Users/ann/a/b", "~/a/b"},
      {"/Users/ann", "/Users/ann/", "/Users/ann/"},   {"/Users/ann", "/Users/ann", "/Users/ann"},
      {"/Users/ann", "/Users/annex", "/Users/annex"}, {"/Users/ann", "/tmp/x", "/tmp/x"},
      {"", "/Users/ann/work", "/Users/ann/work"},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::HomeRelative(c.home, c.cwd), c.want) << c.cwd;
}

TEST(TasksDescribeCreate, RefusalsByCode) {
  // The wanted texts are English, so the language is set for as long as this object lives.
  testing::Language en("en");
  struct Case {
    base::Error err;
    std::string want;
  };
  // The last two cases miss the table, one by its code and one by its status, and get the general
  // wording.
  const std::vector<Case> cases = {
      {EngineRefusal(400, "cwd"), "The folder doesn’t exist or its path isn’t absolute."},
      {EngineRefusal(400, "seat"), "This AI isn’t available."},
      {EngineRefusal(400, "allow"), "The selected AIs for handoffs aren’t valid."},
      {EngineRefusal(400, "model"), "This model isn’t available."},
      {EngineRefusal(400, "title"), "Invalid title: use up to 100 characters with no line breaks."},
      {EngineRefusal(400, "effort"), "This thinking level isn’t available."},
      {EngineRefusal(400, "prompt"), "Invalid description: use up to 50000 characters."},
      {EngineRefusal(400, "seat-lead"), "This AI can’t lead a task."},
      {EngineRefusal(400, "cwd-private"), "Kuvo’s private folder can’t be used."},
      {EngineRefusal(400, "seat-kind-conflict"), "Choose either an AI or a task type."},
      {EngineRefusal(400, "other"), "Kuvo couldn’t handle the request (400)."},
      {EngineRefusal(409, "seat"), "This was already handled elsewhere."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::DescribeTaskCreate(c.err), c.want) << c.err.Message();
}

TEST_F(TasksFixture, CreateTaskRefusedByTheEngine) {
  struct Case {
    zibapi::CreateTaskRequest request;
    std::string want;
  };
  // These refusals come from the engine's own checks of the request, except the last: a prompt of
  // blanks is empty once trimmed.
  const std::vector<Case> cases = {
      {{.Title = std::string(101, 't'), .Prompt = "go"},
       "Invalid title: use up to 100 characters with no line breaks."},
      {{.Prompt = "go", .Seat = "nobody"}, "This AI isn’t available."},
      {{.Prompt = "go", .Seat = "helper"}, "This AI can’t lead a task."},
      {{.Prompt = "go", .Seat = "claude", .Kind = "review"}, "Choose either an AI or a task type."},
      {{.Prompt = "go", .Cwd = "/var/zib/inner"}, "Kuvo’s private folder can’t be used."},
      {{.Prompt = "go", .Allow = zibapi::TaskAllow{.Write = "ghost"}},
       "The selected AIs for handoffs aren’t valid."},
      {{.Prompt = "   "}, "The description can’t be empty."},
  };
  for (const Case& c : cases) EXPECT_EQ(createError(c.request), c.want) << c.want;
  // Seven cases make six calls, the blank prompt being the one that is not sent.
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/tasks"), 6)
      << "an empty description is refused before any call";
}

TEST_F(TasksFixture, CreateTaskFolderUnderTheHome) {
  base::Result<std::string> home = base::UserHomeDir();
  // With no home the path would be sent as chosen, and the refusal below would get the other
  // wording.
  ASSERT_TRUE(home && !home->empty());
  // The engine finds no "~/work" folder: it runs on another Mac.
  EXPECT_EQ(createError({.Prompt = "go", .Cwd = *home + "/work"}),
            "~/work isn’t on the other Mac. This folder is only on this Mac.");
  // This folder is outside the home and is sent unchanged, so the same code now means what the
  // table says.
  Refuse(engine(), "POST", "/api/tasks", 400, "cwd");
  EXPECT_EQ(createError({.Prompt = "go", .Cwd = "/tmp/x"}),
            "The folder doesn’t exist or its path isn’t absolute.");
}

TEST_F(TasksFixture, CreateTaskSendsTrimmedFieldsAndReadsTheLists) {
  const std::string attachment = "0123456789abcdef0123456789abcdef";
  // The prompt trims to nothing, which is allowed here because there is an attachment.
  base::Result<int64_t> id = state().CreateTask(
      base::Background(), {.Title = "  Title  ", .Prompt = "  \t ", .Attachments = {attachment}});
  ASSERT_TRUE(id) << id.error().Message();
  // The world has tasks 1 to 3, so the new one is 4.
  EXPECT_EQ(*id, 4);
  std::string body;
  for (const standin::zib::Call& call : engine().Received()) {
    if (call.method == "POST" && call.path() == "/api/tasks") body = call.body;
  }
  EXPECT_NE(body.find(R"("title":"Title")"), std::string::npos) << body;
  EXPECT_NE(body.find(R"("prompt":"")"), std::string::npos) << body;
  // The test asks for no list itself: the four tasks come from the read that CreateTask makes once
  // the engine has accepted.
  EXPECT_EQ(state().Snapshot().Tasks->size(), 4u);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/tasks/dirs"), 1);
}

TEST_F(TasksFixture, ReadPositionBelongsToOneTask) {
  // The position is set before the task is opened, so the very first read already asks from there.
  state().ShowTaskFrom(1, 2);
  state().OpenTask(base::Background(), 1);
  Snapshot s = state().Snapshot();
  ASSERT_NE(s.Task, nullptr);
  ASSERT_TRUE(s.Task->Timeline);
  EXPECT_EQ(s.Task->Timeline->size(), 2u) << "read from the second entry on";
  state().CloseTaskView();
  state().OpenTask(base::Background(), 1);  // the same task: the position is kept
  state().OpenTask(base::Background(), 2);  // another task forgets it
  state().OpenTask(base::Background(), 1);
  // Of three openings of task 1, the first two carry the position; the third comes after task 2
  // was opened and asks for the whole timeline.
  EXPECT_EQ(detailReads(1), (std::vector<std::string>{"/api/tasks/1?from=2", "/api/tasks/1?from=2",
                                                      "/api/tasks/1"}));
}

// A list read while the engine pushes a newer one must not replace it when
// it returns, or the pushed list would stand stale until the next change.
// A read sent after the push is taken.
TEST_F(TasksFixture, AReadReturningAfterAPushedListLeavesThePushedOne) {
  state().RefreshTasks(base::Background());
  standin::zib::CallGate gate;
  engine().Script({.method = "GET", .path = "/api/tasks", .hold = gate.Hold()});
  // The held read blocks its caller, so it gets a thread of its own while this one pushes the
  // frame.
  std::thread read([&] { state().RefreshTasks(base::Background()); });
  // The read must have reached the engine before the frame is handled; otherwise it could count as
  // sent after the push, and its list would rightly be taken.
  gate.WaitArrived(1);
  std::vector<zibapi::Task> tasks = *state().Snapshot().Tasks;
  tasks[0].Title = "Pushed";
  base::Result<std::string> payload = zibapi::EncodeRecord(zibapi::TaskList{.Tasks = tasks});
  ASSERT_TRUE(payload);
  state().HandleFrame(base::Background(), "tasks", *payload);
  EXPECT_EQ(state().Snapshot().Tasks->at(0).Title, "Pushed");
  gate.Open();
  read.join();
  EXPECT_EQ(state().Snapshot().Tasks->at(0).Title, "Pushed")
      << "the late read's list replaced the pushed one";
  // The frame was handed to the state alone and the engine's data still says "Fix", so the old
  // title coming back shows that this read was taken.
  state().RefreshTasks(base::Background());
  EXPECT_EQ(state().Snapshot().Tasks->at(0).Title, "Fix") << "a read after the push";
}

// The snapshot's map of titles describes its task list and stays the same
// object across "tasks" frames that change no title, as a report streaming in
// does.
TEST_F(TasksFixture, TasksFramesKeepTheMapOfTitlesWhileNoTitleChanges) {
  auto frame = [this](const std::vector<zibapi::Task>& tasks) {
    base::Result<std::string> payload = zibapi::EncodeRecord(zibapi::TaskList{.Tasks = tasks});
    ASSERT_TRUE(payload);
    state().HandleFrame(base::Background(), "tasks", *payload);
  };
  state().RefreshTasks(base::Background());
  const Snapshot first = state().Snapshot();
  ASSERT_NE(first.TaskTitles, nullptr);
  EXPECT_EQ(*first.TaskTitles, (TaskTitleMap{{1, "Fix"}, {2, "Quiet"}, {3, "Old"}}));
  std::vector<zibapi::Task> tasks = *first.Tasks;
  tasks[0].LatestReport = tasks[0].LatestReport.str() + " and more";
  frame(tasks);
  const Snapshot streamed = state().Snapshot();
  // The pointers are compared: the list is a new object, while the map of titles below must be the
  // very same one.
  EXPECT_NE(streamed.Tasks, first.Tasks);
  EXPECT_EQ(streamed.Tasks->at(0).LatestReport, tasks[0].LatestReport);
  EXPECT_EQ(streamed.TaskTitles, first.TaskTitles);
  tasks[1].Title = "Loud";
  frame(tasks);
  const Snapshot renamed = state().Snapshot();
  EXPECT_NE(renamed.TaskTitles, first.TaskTitles);
  EXPECT_EQ(renamed.TaskTitles->at(2), "Loud");
  // A list of the same length whose changed records change ids or lose a
  // title gives the titles of its own records.
  tasks[2].ID = 4;
  tasks[0].Title.clear();
  frame(tasks);
  // Task 3 has become task 4 and task 1 has lost its title, so two entries are left of three, and
  // nothing remains under the old IDs.
  EXPECT_EQ(*state().Snapshot().TaskTitles, (TaskTitleMap{{2, "Loud"}, {4, "Old"}}));
  const std::shared_ptr<const TaskTitleMap> held = state().Snapshot().TaskTitles;
  tasks[1].LatestReport = "streamed";
  frame(tasks);
  // The new map is kept in its turn: a frame that changes only a report hands out the same object
  // again.
  EXPECT_EQ(state().Snapshot().TaskTitles, held);
}

// "tasks" frames read the open task again only when its own record moved:
// frames that repeat the list or change other tasks read nothing, and a
// report streaming in chunks costs at most one read per chunk (fewer while a
// read is under way). Dropping the state waits for the reads it started.
TEST_F(TasksFixture, TasksFramesReadTheOpenTaskOnlyWhenItsRecordMoves) {
  constexpr int kChunks = 65;
  auto frame = [this](const std::vector<zibapi::Task>& tasks) {
    base::Result<std::string> payload = zibapi::EncodeRecord(zibapi::TaskList{.Tasks = tasks});
    ASSERT_TRUE(payload);
    state().HandleFrame(base::Background(), "tasks", *payload);
  };
  // Makes a new state with task 2 open and returns the number of its detail reads so far. The
  // engine's record of calls runs on across both halves of the test, so each half counts from
  // here.
  auto opened = [this] {
    MakeState();
    state().RefreshTasks(base::Background());
    state().OpenTask(base::Background(), 2);
    return detailReads(2).size();
  };

  size_t before = opened();
  std::vector<zibapi::Task> tasks = *state().Snapshot().Tasks;
  ASSERT_EQ(tasks[1].ID, 2);
  for (int i = 0; i < kChunks; i++) {
    // Even steps change the title of task 1, which is not open; odd steps send the frame before
    // once more.
    if (i % 2 == 0) tasks[0].Title = "Fix, step " + std::to_string(i);
    frame(tasks);
  }
  state_.reset();
  EXPECT_EQ(detailReads(2).size(), before) << "no frame changed the open task";

  before = opened();
  tasks = *state().Snapshot().Tasks;
  for (int i = 0; i < kChunks; i++) {
    // The report grows with each frame, so the record of the open task differs every time.
    tasks[1].LatestReport = tasks[1].LatestReport.str() + "chunk " + std::to_string(i) + " ";
    frame(tasks);
  }
  state_.reset();
  const size_t reads = detailReads(2).size() - before;
  // The exact number depends on how the reads fall between the frames, so only its bounds are
  // checked.
  EXPECT_GE(reads, 1u) << "the growing report is read";
  EXPECT_LE(reads, static_cast<size_t>(kChunks));
}

// A read of the open task says what it keeps of the one before, which the
// page goes on from; a task opened anew keeps nothing.
TEST_F(TasksFixture, ReadingTheOpenTaskAgainSaysWhatItKeeps) {
  state().OpenTask(base::Background(), 1);
  Snapshot first = state().Snapshot();
  ASSERT_NE(first.Task, nullptr);
  EXPECT_EQ(first.TaskKept, nullptr) << "opened anew";

  // The first two entries are as before and the third has a longer text, so the new detail can
  // keep two of three.
  base::Result<void> loaded = engine().Data().Load(R"({"timelines": {"1": [
      {"kind": "owner", "at": 1, "text": "one", "id": 1},
      {"kind": "report", "at": 2, "text": "two", "id": 2},
      {"kind": "report", "at": 3, "text": "three and more", "id": 3}]}})");
  ASSERT_TRUE(loaded) << loaded.error().Message();
  state().RefreshTask(base::Background(), 1);
  Snapshot second = state().Snapshot();
  ASSERT_NE(second.TaskKept, nullptr);
  EXPECT_NE(second.Task, first.Task);
  EXPECT_EQ(second.TaskKept->Keeps(first.Task), 2u) << "the last report grew";
  // Reads of the timeline as it grows decode the entries that changed.
  for (int chunk = 1; chunk <= 3; chunk++) {
    // The counter runs on over the life of the state, so each round looks at the difference.
    const int64_t decoded = StateTestAccess::TaskEntriesDecoded(state());
    engine().Data().Edit([&](standin::zib::StateEdit& edit) {
      // Each round replaces the whole text, from "three and more!" to "three and more!!!", so only
      // the last entry differs from the read before.
      edit.Timeline(1).back()["text"] = "three and more" + std::string(chunk, '!');
    });
    state().RefreshTask(base::Background(), 1);
    EXPECT_EQ(StateTestAccess::TaskEntriesDecoded(state()) - decoded, 1) << chunk;
    // Asked against second, which by the third round lies three reads back: what is kept holds
    // across several reads and not just against the last one.
    EXPECT_EQ(state().Snapshot().TaskKept->Keeps(second.Task), 2u) << chunk;
  }
  // The last entry returns to the text it had in second, which makes one more read with a changed
  // entry before the versions are compared.
  engine().Data().Edit(
      [&](standin::zib::StateEdit& edit) { edit.Timeline(1).back()["text"] = "three and more"; });
  state().RefreshTask(base::Background(), 1);
  second = state().Snapshot();
  // The entries it keeps hold the texts of the read before, versions and
  // all, so that a page's markdown of them is not made again.
  auto versions = [](const Snapshot& snap) {
    std::vector<uint64_t> out;
    for (const zibapi::TaskTimelineEntry& e : *snap.Task->Timeline) out.push_back(e.Text.Version());
    return out;
  };
  const std::vector<uint64_t> was = versions(first), is = versions(second);
  ASSERT_EQ(is.size(), 3u);
  ASSERT_GE(was.size(), 3u);
  // The first two entries have come through five reads since first without a change, and still
  // carry its versions; the third has another text and so another version.
  EXPECT_EQ(is[0], was[0]);
  EXPECT_EQ(is[1], was[1]);
  EXPECT_NE(is[2], was[2]);
  EXPECT_EQ(second.Task->Timeline->back().Text.str(), "three and more");
  state().RefreshTask(base::Background(), 1);
  // When nothing changed, the last entry keeps its version too.
  EXPECT_EQ(versions(state().Snapshot()), is) << "a read that changed nothing";

  // Opening drops the detail held, even for the same task, so the read that follows has nothing to
  // go on from.
  state().OpenTask(base::Background(), 1);
  EXPECT_EQ(state().Snapshot().TaskKept, nullptr);
}

TEST_F(TasksFixture, OpenTaskMarksAnUnseenReportSeen) {
  state().OpenTask(base::Background(), 2);  // unseen, but no report to mark
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/tasks/2/seen"), 0);
  state().OpenTask(base::Background(), 1);
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/tasks/1/seen"), 1);
  EXPECT_EQ(state().Snapshot().TaskError, "");

  Refuse(engine(), "POST", "/api/tasks/1/seen", 500, "");
  // The opening above has marked the report seen, so the task is loaded as unseen again; without
  // that no mark would be sent, and there would be nothing to refuse.
  base::Result<void> loaded = engine().Data().Load(
      R"({"tasks":[{"id":1,"title":"Fix","status":"idle","unseen":true,"latestReport":"Again"}]})");
  ASSERT_TRUE(loaded);
  state().RefreshTask(base::Background(), 1);
  EXPECT_EQ(state().Snapshot().TaskError,
            "Couldn’t mark as read: Kuvo couldn’t handle the request (500).");
}

TEST_F(TasksFixture, FailedReadOfATaskNoLongerOpen) {
  standin::zib::CallGate gate;
  engine().Script({.method = "GET", .path = "/api/tasks/2", .hold = gate.Hold()});
  // OpenTask returns only after its read, which the gate holds, so it runs on a second thread and
  // task 2 stays in loading meanwhile.
  std::thread opening([&] { state().OpenTask(base::Background(), 2); });
  gate.WaitArrived(1);
  EXPECT_TRUE(state().Snapshot().TaskLoading);
  state().RefreshTask(base::Background(), 1);  // read, but not the open task's: dropped
  EXPECT_EQ(state().Snapshot().Task, nullptr);
  // This failure ends the loading, but its note is dropped, since task 9 is not the open one.
  state().RefreshTask(base::Background(), 9);  // no such task: 404
  Snapshot s = state().Snapshot();
  EXPECT_FALSE(s.TaskLoading);
  EXPECT_EQ(s.TaskError, "");
  gate.Open();
  // Joined before the snapshot is taken, so that the held read has stored its detail by then.
  opening.join();
  s = state().Snapshot();
  EXPECT_EQ(s.TaskID, 2);
  ASSERT_NE(s.Task, nullptr);
  EXPECT_EQ(s.Task->Task.Title, "Quiet");

  Refuse(engine(), "GET", "/api/tasks/2", 500, "");
  state().RefreshTask(base::Background(), 2);
  s = state().Snapshot();
  EXPECT_EQ(s.TaskError, "Kuvo couldn’t handle the request (500).");
  ASSERT_NE(s.Task, nullptr) << "a failed read keeps the last detail";
  state().RefreshTask(base::Background(), 2);
  EXPECT_EQ(state().Snapshot().TaskError, "") << "the next read clears its own failure";
}

TEST_F(TasksFixture, TheReadAfterAnActionKeepsTheActionsNote) {
  // Task 3 is closed, so stopping it below leaves the note of a conflict, and the read inside
  // StopTask must not clear that note.
  state().OpenTask(base::Background(), 3);
  const int reads = CallsTo(engine(), "GET", "/api/tasks/3");
  ASSERT_TRUE(state().StopTask(base::Background(), 3));
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/tasks/3"), reads + 1);
  EXPECT_EQ(state().Snapshot().TaskError,
            "The task is now “Closed”. This action is no longer available.");
  // A later read that no action asked for keeps the note as well: a read clears only what a read
  // has noted.
  state().RefreshTask(base::Background(), 3);
  EXPECT_EQ(state().Snapshot().TaskError,
            "The task is now “Closed”. This action is no longer available.");
}

TEST_F(TasksFixture, StateActionsAndTheirConflicts) {
  // Stopping a closed task: the engine says it is closed now.
  ASSERT_TRUE(state().StopTask(base::Background(), 3));
  EXPECT_EQ(state().Snapshot().TaskError,
            "The task is now “Closed”. This action is no longer available.");
  // The call still reports success, as a conflict is told by the note and not by an error.
  ASSERT_TRUE(state().InterruptTask(base::Background(), 1));  // idle: a conflict too
  EXPECT_EQ(state().Snapshot().TaskError,
            "The task is now “Standing by”. This action is no longer available.");
  ASSERT_TRUE(state().GoTask(base::Background(), 1));
  EXPECT_EQ(state().Snapshot().TaskError, "");
  // An unknown task is a true failure: the error is returned and the note is set, although no task
  // is open.
  base::Result<void> gone = state().CloseTask(base::Background(), 99);
  ASSERT_FALSE(gone);
  EXPECT_EQ(state().Snapshot().TaskError, "It’s no longer available.");
  // A success after a failure clears the note.
  ASSERT_TRUE(state().CloseTask(base::Background(), 1));
  EXPECT_EQ(state().Snapshot().TaskError, "");
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/tasks/1/close"), 1);
}

TEST_F(TasksFixture, SwitchSeatNotesItsFailure) {
  // The engine refuses an empty seat, and the note puts the name of the action before the reason.
  base::Result<void> switched = state().SwitchTaskSeat(base::Background(), 1, "", "", "");
  ASSERT_FALSE(switched);
  EXPECT_EQ(state().Snapshot().TaskError,
            "Couldn’t switch: Kuvo couldn’t handle the request (400).");
  ASSERT_TRUE(state().SwitchTaskSeat(base::Background(), 1, "claude", "high", ""));
  EXPECT_EQ(state().Snapshot().TaskError, "");
}

TEST_F(TasksFixture, QueueItemsAlreadySent) {
  Load(
      R"({"queue":{"main":{"items":[]},"tasks":{"1":{"items":[{"id":5,"text":"queued words"}]}}}})");
  base::Result<zibapi::Withdrawn> withdrawn = state().Withdraw(base::Background(), 5);
  ASSERT_TRUE(withdrawn) << withdrawn.error().Message();
  EXPECT_EQ(withdrawn->Text, "queued words");
  // The first call took the item out of the queue, so withdrawing it again and sending it now both
  // end in the same refusal.
  base::Result<zibapi::Withdrawn> again = state().Withdraw(base::Background(), 5);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Message(), "This has already been sent.");
  base::Result<void> now = state().SendNow(base::Background(), 5);
  ASSERT_FALSE(now);
  EXPECT_EQ(now.error().Message(), "This has already been sent.");
}

TEST_F(TasksFixture, SuggestAndNoRequestForTyping) {
  base::Result<std::string> suggestion = state().Suggest(base::Background(), "fix the tests");
  ASSERT_TRUE(suggestion);
  EXPECT_EQ(*suggestion, " and the docs");
  // The engine has no request that says the user is typing: its client
  // refuses "warm" as a task action before sending anything.
  const size_t calls = engine().Received().size();
  base::Result<zibapi::TaskMutation> warm =
      StandinClient(paired_.credentials)->TaskAction(base::Background(), 1, "warm");
  ASSERT_FALSE(warm);
  EXPECT_TRUE(base::Is(warm.error(), zibapi::ErrInvalidRequest()));
  EXPECT_EQ(engine().Received().size(), calls);

  // With no connection the two kinds of call part ways: a suggestion is empty without an error,
  // while an action on a task fails.
  StateTestAccess::SetAPI(state(), nullptr);
  suggestion = state().Suggest(base::Background(), "fix the tests");
  ASSERT_TRUE(suggestion);
  EXPECT_EQ(*suggestion, "");
  base::Result<void> stopped = state().StopTask(base::Background(), 1);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().Message(), "Not connected yet. Try again shortly.");
}

TEST(TasksStatusLabel, EveryStatus) {
  testing::Language en("en");
  // The status is compared with its case, so "Running" is as unknown as the empty string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"running", "Working"},   {"idle", "Standing by"},       {"closing", "Closing"},
      {"stopping", "Stopping"}, {"closed", "Closed"},          {"stopped", "Stopped"},
      {"", "Unknown status"},   {"Running", "Unknown status"},
  };
  for (const auto& [status, want] : cases) EXPECT_EQ(TaskStatusLabel(status), want) << status;
}

}  // namespace tasks_test
}  // namespace kuvo::appstate
