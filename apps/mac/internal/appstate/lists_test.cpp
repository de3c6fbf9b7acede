#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {
namespace {

using PendingItems = std::vector<zibapi::PendingItem>;

// A "tasks" frame of records, taken in; what the frame's text reads as.
std::vector<zibapi::Task> takeTasksFrame(State& state, const std::vector<zibapi::Task>& tasks) {
  base::Result<std::string> payload = zibapi::EncodeRecord(zibapi::TaskList{.Tasks = tasks});
  EXPECT_TRUE(payload);
  if (!payload) return {};
  state.HandleFrame(base::Background(), "tasks", *payload);
  base::Result<zibapi::TaskList> read = zibapi::DecodeRecord<zibapi::TaskList>(*payload);
  EXPECT_TRUE(read);
  return read ? read->Tasks.value_or(std::vector<zibapi::Task>{}) : std::vector<zibapi::Task>{};
}

// A state connected to a scripted engine whose Me never answers, so the
// lists change only when a test asks.
class ListsFixture : public ::testing::Test {
 protected:
  void start() {
    Deps deps = EngineDeps(store_, engine_, clock_);
    deps.Notify = [this](const Notice& notice) {
      std::lock_guard lock(mu_);
      notices_.push_back(notice.Card.Key());
    };
    deps.NotifyTask = [this](const zibapi::Task& task) {
      std::lock_guard lock(mu_);
      taskNotices_.push_back(task.ID);
    };
    state_ = std::make_unique<State>(std::move(deps));
    state_->Start(base::Background());
  }
  void TearDown() override { state_.reset(); }
  std::vector<std::string> notices() {
    std::lock_guard lock(mu_);
    return std::exchange(notices_, {});
  }
  std::vector<int64_t> taskNotices() {
    std::lock_guard lock(mu_);
    return std::exchange(taskNotices_, {});
  }
  void setTasks(std::vector<zibapi::Task> tasks) {
    engine_->TasksRead = [tasks](const base::Context&) -> base::Result<std::vector<zibapi::Task>> {
      return tasks;
    };
    state_->RefreshTasks(base::Background());
  }
  void setPending(PendingItems items) {
    engine_->PendingRead = [items](const base::Context&) -> base::Result<PendingItems> {
      return items;
    };
    state_->RefreshPending(base::Background());
  }

  base::FakeClock clock_;
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  std::shared_ptr<ScriptedEngine> engine_ = std::make_shared<ScriptedEngine>(clock_);
  std::unique_ptr<State> state_;
  std::mutex mu_;
  std::vector<std::string> notices_;
  std::vector<int64_t> taskNotices_;
};

zibapi::PendingItem approval(std::string id) { return {.Target = "approval", .ID = std::move(id)}; }

TEST_F(ListsFixture, FirstPendingListNotifiesNothing) {
  start();
  setPending({approval("1")});
  EXPECT_TRUE(notices().empty());
  setPending({approval("1"), approval("2"), {.Target = "question", .ID = "3", .Answered = true}});
  EXPECT_EQ(notices(), std::vector<std::string>{"a:2"});
  setPending({approval("1"), approval("2")});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(state_->Snapshot().PendingCount, 2);
}

TEST_F(ListsFixture, FailedPendingReadKeepsTheCards) {
  start();
  setPending({approval("1")});
  engine_->PendingRead = [](const base::Context&) -> base::Result<PendingItems> {
    return base::Fail(base::Error::New("down"));
  };
  state_->RefreshPending(base::Background());
  EXPECT_EQ(state_->Snapshot().Pending.size(), 1u);
}

TEST_F(ListsFixture, LateOlderPendingReadIsDropped) {
  start();
  std::mutex mu;
  std::condition_variable cv;
  int calls = 0;
  bool releaseFirst = false;
  engine_->PendingRead = [&](const base::Context&) -> base::Result<PendingItems> {
    std::unique_lock lock(mu);
    const int call = ++calls;
    cv.notify_all();
    if (call == 1) {
      cv.wait(lock, [&] { return releaseFirst; });
      return PendingItems{approval("old")};
    }
    return PendingItems{approval("new")};
  };
  std::thread older([&] { state_->RefreshPending(base::Background()); });
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return calls == 1; });
  }
  state_->RefreshPending(base::Background());  // started later, returns first
  {
    std::lock_guard lock(mu);
    releaseFirst = true;
    cv.notify_all();
  }
  older.join();
  const Snapshot s = state_->Snapshot();
  ASSERT_EQ(s.Pending.size(), 1u);
  EXPECT_EQ(s.Pending[0].Item.ID, "new");
}

TEST_F(ListsFixture, TenPendingFramesDuringOneReadGiveTwoReads) {
  start();
  std::mutex mu;
  std::condition_variable cv;
  int reads = 0;
  bool release = false;
  engine_->PendingRead = [&](const base::Context&) -> base::Result<PendingItems> {
    std::unique_lock lock(mu);
    ++reads;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    return PendingItems{};
  };
  state_->HandlePendingCount(base::Background(), 1);
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return reads == 1; });
  }
  for (int i = 2; i <= 10; ++i) state_->HandlePendingCount(base::Background(), i);
  EXPECT_EQ(state_->Snapshot().PendingCount, 10);  // the frame's count until a list arrives
  {
    std::lock_guard lock(mu);
    release = true;
    cv.notify_all();
  }
  state_.reset();  // waits for the refresh worker
  EXPECT_EQ(reads, 2);
}

TEST_F(ListsFixture, TaskNotificationsFollowNewNotesOnly) {
  start();
  setTasks({{.LatestReport = "boom", .DisplayState = "error", .ID = 1}});
  EXPECT_TRUE(taskNotices().empty());  // the first list never notifies
  setTasks({{.LatestReport = "boom", .DisplayState = "error", .ID = 1},
            {.LatestReport = "", .DisplayState = "error", .ID = 2}});
  EXPECT_EQ(taskNotices(), std::vector<int64_t>{2});
  setTasks({{.LatestReport = "boom", .DisplayState = "error", .ID = 1},
            {.LatestReport = "", .DisplayState = "error", .ID = 2}});
  EXPECT_TRUE(taskNotices().empty());
  // Finished reports notify once per distinct unseen text.
  setTasks({{.LatestReport = "done A", .Unseen = true, .DisplayState = "done", .ID = 3}});
  EXPECT_EQ(taskNotices(), std::vector<int64_t>{3});
  setTasks({{.LatestReport = "done A", .Unseen = false, .DisplayState = "done", .ID = 3}});
  EXPECT_TRUE(taskNotices().empty());
  setTasks({{.LatestReport = "done B", .Unseen = true, .DisplayState = "done", .ID = 3}});
  EXPECT_EQ(taskNotices(), std::vector<int64_t>{3});
  const Snapshot s = state_->Snapshot();
  EXPECT_EQ(s.TaskUnread, (std::map<int64_t, bool>{{3, true}}));
  // A stream of lists that change what no note reads (the engine's whole
  // list for each chunk of a report on another task) notifies nothing and
  // keeps the unread tasks, and once a list changed nothing, the ones like
  // it word no note; the first new note among them notifies.
  std::vector<zibapi::Task> streaming = {
      {.LatestReport = "done B", .Unseen = true, .DisplayState = "done", .ID = 3},
      {.LatestReport = "", .DisplayState = "running", .ID = 4}};
  for (int chunk = 0; chunk < 5; chunk++) {
    const int64_t worded = StateTestAccess::NotesWorded(*state_);
    streaming[1].Title = "Working " + std::to_string(chunk);
    setTasks(streaming);
    EXPECT_TRUE(taskNotices().empty()) << chunk;
    EXPECT_EQ(state_->Snapshot().TaskUnread, (std::map<int64_t, bool>{{3, true}})) << chunk;
    EXPECT_EQ(StateTestAccess::NotesWorded(*state_) - worded, chunk < 2 ? 2 : 0) << chunk;
  }
  streaming[1].DisplayState = "error";
  streaming[1].LatestReport = "stuck";
  setTasks(streaming);
  EXPECT_EQ(taskNotices(), std::vector<int64_t>{4});
  streaming[0].Unseen = false;
  setTasks(streaming);
  EXPECT_TRUE(taskNotices().empty());
  EXPECT_TRUE(state_->Snapshot().TaskUnread.empty());
  streaming[0].LatestReport = "done C";
  streaming[0].Unseen = true;
  setTasks(streaming);
  EXPECT_EQ(taskNotices(), std::vector<int64_t>{3});
}

// Each list the state hands out comes with its records' numbers, a record
// the engine sent again unchanged keeping its number (task_revisions.h).
TEST_F(ListsFixture, AListComesWithTheNumbersOfItsRecords) {
  start();
  setTasks({{.ID = 1, .Title = "One"}, {.ID = 2, .Title = "Two"}});
  const Snapshot first = state_->Snapshot();
  ASSERT_NE(first.TaskRevisions, nullptr);
  EXPECT_EQ(first.TaskRevisions->of, first.Tasks);
  setTasks({{.LatestReport = "half way", .ID = 2, .Title = "Two"}, {.ID = 1, .Title = "One"}});
  const Snapshot later = state_->Snapshot();
  ASSERT_NE(later.TaskRevisions, nullptr);
  EXPECT_EQ(later.TaskRevisions->of, later.Tasks);
  EXPECT_EQ(later.TaskRevisions->numbers[1], first.TaskRevisions->numbers[0]) << "task 1 as it was";
  EXPECT_NE(later.TaskRevisions->numbers[0], first.TaskRevisions->numbers[1]) << "task 2 reported";
}

std::vector<zibapi::Task> streamingTasks(int count) {
  std::vector<zibapi::Task> tasks;
  for (int i = 1; i <= count; i++) {
    tasks.push_back({.LatestReport = "Report " + std::to_string(i),
                     .ID = i,
                     .Title = "Task " + std::to_string(i),
                     .Status = "idle"});
  }
  return tasks;
}

// Lists of "tasks" frames are made of lists readers let go of, and are the
// lists the frames' texts read as, whatever came between: records changed
// and moved, lists of another length, a list read by a refresh, the same
// frame again. A list a reader holds never changes.
TEST_F(ListsFixture, FramesListsAreTheirTextsAndNoListHeldChanges) {
  start();
  std::mt19937 random(20270101);
  auto below = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  std::vector<zibapi::Task> records = streamingTasks(120);
  int64_t nextID = 1000;
  struct heldList {
    Snapshot snap;
    std::vector<zibapi::Task> was;
  };
  std::vector<heldList> held;
  for (int round = 0; round < 400; round++) {
    const size_t action = below(20);
    if (action < 12) {
      for (size_t n = below(3) + 1; n > 0; n--) {
        zibapi::Task& task = records[below(records.size())];
        switch (below(4)) {
          case 0:
            task.LatestReport = task.LatestReport.str() + " chunk " + std::to_string(round);
            break;
          case 1:
            task.Status = task.Status == "idle" ? "running" : "idle";
            break;
          case 2:
            task.Title = "Task " + std::to_string(task.ID) + " of round " + std::to_string(round);
            break;
          default:
            task.Unseen = !task.Unseen;
        }
      }
    } else if (action == 12) {
      records.insert(records.begin() + static_cast<ptrdiff_t>(below(records.size() + 1)),
                     zibapi::Task{.ID = nextID++, .Title = "New", .Status = "running"});
    } else if (action == 13 && records.size() > 10) {
      records.erase(records.begin() + static_cast<ptrdiff_t>(below(records.size())));
    } else if (action == 14) {
      std::vector<zibapi::Task> refreshed = records;
      refreshed[below(refreshed.size())].Gist =
          "read by a refresh in round " + std::to_string(round);
      setTasks(refreshed);
      ASSERT_EQ(*state_->Snapshot().Tasks, refreshed) << "round " << round;
    }
    const std::vector<zibapi::Task> read = takeTasksFrame(*state_, records);
    const Snapshot now = state_->Snapshot();
    ASSERT_EQ(*now.Tasks, read) << "round " << round;
    for (const heldList& h : held) ASSERT_EQ(*h.snap.Tasks, h.was) << "round " << round;
    if (below(3) == 0) held.push_back({now, *now.Tasks});
    if (!held.empty() && (held.size() > 3 || below(2) == 0)) {
      held.erase(held.begin() + static_cast<ptrdiff_t>(below(held.size())));
    }
  }
}

// While a report streams, each frame's list is the list a reader let go of
// changed where it differs: a reader that holds each list until the next
// comes, as the window does, leaves the frames one record or none to copy
// of five hundred.
TEST(TaskLists, AStreamingReportsListsCopyAtMostARecordEach) {
  // No engine: the work a frame asks for off its thread finds none to do.
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  std::vector<zibapi::Task> records = streamingTasks(500);
  Snapshot reader;
  auto chunk = [&](int i) {
    records[i % 3 == 0 ? 100 : 300].LatestReport =
        records[i % 3 == 0 ? 100 : 300].LatestReport.str() + " and " + std::to_string(i);
    const std::vector<zibapi::Task> read = takeTasksFrame(state, records);
    StateTestAccess::WaitIdle(state);
    reader = state.Snapshot();
    EXPECT_EQ(*reader.Tasks, read);
  };
  // The first lists have no list let go of to be made of.
  for (int i = 0; i < 3; i++) chunk(i);
  const int64_t before = StateTestAccess::TasksCopied(state);
  constexpr int kChunks = 60;
  for (int i = 3; i < 3 + kChunks; i++) chunk(i);
  EXPECT_LE(StateTestAccess::TasksCopied(state) - before, kChunks)
      << "copying each list would copy " << 500 * kChunks;
}

}  // namespace
}  // namespace kuvo::appstate
