/*
 * Runs the state's folder move, reopen, lock choices and terminal read against an engine loaded
 * from a JSON script. Each test looks at the returned result and at the TaskError note in the
 * snapshot; some also count state changes or GET calls. Moves and reopens write or clear that note
 * and read the task again, while the two plain reads must leave the state alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "base/clock.h"
#include "base/context.h"

namespace kuvo::appstate {
namespace task_folder_test {

class TaskFolderFixture : public StandinFixture {
 protected:
  void SetUp() override {
    // Task 1 is running, so reopening it conflicts, and task 2 is closed, so reopening it works.
    // Id 9 is left out so that the tests have a task the engine cannot find.
    Load(R"({"tasks":[
        {"id":1,"title":"Build","status":"running","cwd":"/work/a",
         "terminal":{"state":"live","status":"","terminal":"orca","text":"$ make","host":"local"}},
        {"id":2,"title":"Done","status":"closed"}],
      "taskLock":{"makers":[{"maker":"anthropic","label":"Claude","lead":["claude"]}],"notice":["Pick a maker."]}})");
    MakeState();
  }
};

TEST_F(TaskFolderFixture, OperationsNeedAnEngineThatOffersThem) {
  base::FakeClock clock;
  StateTestAccess::SetAPI(state(), std::make_shared<ScriptedEngine>(clock));
  // Counted after the engine is swapped, so that only changes made by the refused operations would
  // show.
  const int changes = Changes();
  base::Result<void> moved = state().MoveTask(base::Background(), 1, "/work/b");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().Message(), "Not connected yet. Try again shortly.");
  base::Result<zibapi::TaskReopened> reopened = state().ReopenTask(base::Background(), 2);
  ASSERT_FALSE(reopened);
  EXPECT_EQ(reopened.error().Message(), "Not connected yet. Try again shortly.");
  EXPECT_FALSE(state().TaskLockOptions(base::Background()));
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(state().Snapshot().TaskError, "");
}

TEST_F(TaskFolderFixture, FailedMoveLeavesAWordedNoteUntilAMoveWorks) {
  state().OpenTask(base::Background(), 1);
  ASSERT_FALSE(state().MoveTask(base::Background(), 1, ""));  // the engine refuses an empty folder
  EXPECT_EQ(state().Snapshot().TaskError,
            "Couldn’t change the folder: Kuvo couldn’t handle the request (400).");
  // The note follows the language without another move, because the state keeps a message key and
  // the error and words them when read.
  language_.Set("zh-Hans");
  const std::string chinese = state().Snapshot().TaskError;
  EXPECT_NE(chinese.find("400"), std::string::npos);
  EXPECT_EQ(chinese.find("Couldn’t"), std::string::npos);
  language_.Set("en");

  ASSERT_TRUE(state().MoveTask(base::Background(), 1, "~/b"));  // sent as given
  const Snapshot s = state().Snapshot();
  EXPECT_EQ(s.TaskError, "");
  ASSERT_NE(s.Task, nullptr);
  EXPECT_EQ(s.Task->Task.Cwd, "~/b") << "the open task is read again";
}

TEST_F(TaskFolderFixture, ReopenConflictNamesTheStatus) {
  state().OpenTask(base::Background(), 1);
  // Taken after OpenTask, so the one extra GET expected below is the refresh that ReopenTask makes
  // even on a conflict.
  const int reads = CallsTo(engine(), "GET", "/api/tasks/1");
  base::Result<zibapi::TaskReopened> reopened = state().ReopenTask(base::Background(), 1);
  ASSERT_TRUE(reopened) << "a conflict is no error";
  EXPECT_TRUE(reopened->Conflict);
  EXPECT_EQ(state().Snapshot().TaskError, "The task is now “Working” and can’t be reopened.");
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/tasks/1"), reads + 1) << "the task is still read again";

  // A reopen without conflict sets an empty note, which clears the one left by the conflict above.
  reopened = state().ReopenTask(base::Background(), 2);
  ASSERT_TRUE(reopened);
  EXPECT_FALSE(reopened->Conflict);
  EXPECT_EQ(reopened->Resumed, std::optional<bool>(true));
  EXPECT_EQ(state().Snapshot().TaskError, "");

  // An engine error, unlike a conflict, comes back as a failed result, and ReopenTask returns
  // before its refreshes.
  base::Result<zibapi::TaskReopened> gone = state().ReopenTask(base::Background(), 9);
  ASSERT_FALSE(gone);
  EXPECT_EQ(state().Snapshot().TaskError, "It’s no longer available.");
}

TEST_F(TaskFolderFixture, ReadsChangeNothing) {
  const int changes = Changes();
  base::Result<zibapi::TaskLockOptions> lock = state().TaskLockOptions(base::Background());
  ASSERT_TRUE(lock) << lock.error().Message();
  ASSERT_TRUE(lock->Makers && lock->Makers->size() == 1);
  EXPECT_EQ((*lock->Makers)[0].Label, "Claude");
  base::Result<zibapi::TaskTerminal> terminal = state().ReadTaskTerminal(base::Background(), 1);
  ASSERT_TRUE(terminal) << terminal.error().Message();
  EXPECT_EQ(terminal->State, "live");
  EXPECT_EQ(terminal->Text, "$ make");
  // Even a failed terminal read goes only to the caller: no note is set and no change is counted.
  EXPECT_FALSE(state().ReadTaskTerminal(base::Background(), 9));
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(state().Snapshot().TaskError, "");
}

}  // namespace task_folder_test
}  // namespace kuvo::appstate
