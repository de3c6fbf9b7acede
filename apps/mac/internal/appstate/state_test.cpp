/*
 * Checks the state model without starting it. Each test builds a State over a credential store in
 * memory, puts values in through StateTestAccess or setConnection, and reads them back from a
 * Snapshot, the change callback or the log. The tests of stored errors and of the log also pin the
 * rule that text is kept in a deferred form and worded only when it is read or written out. Tests
 * that expect literal English set the language first.
 */
#include "apps/mac/internal/appstate/state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <utility>

#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/locale_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;

// Only the store is given, so each value read here was filled in by State. The clock is compared
// by address: the default has to be the shared real clock itself, not another clock like it.
TEST(StateCore, DefaultsFromAStoreAlone) {
  testing::Language en("en");
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  const Deps& deps = state.deps();
  EXPECT_EQ(deps.SessionsInterval, 15s);
  EXPECT_EQ(deps.TerminalInterval, 2s);
  EXPECT_EQ(deps.MessagesInterval, 1s);
  EXPECT_EQ(deps.PromptPoll, 500ms);
  EXPECT_EQ(deps.PollInterval, 2s);
  EXPECT_EQ(deps.RetryWait, 1s);
  EXPECT_EQ(deps.DeviceName(), "This Mac");
  EXPECT_TRUE(deps.NewClient);
  EXPECT_EQ(deps.Clock, &base::RealClock());
}

// An approval's key leaves its index out, so index 3 still gives "a:ap1". A question's key always
// ends in its index, and an unset index counts as 0, so both forms give "q:q1:0".
TEST(StateCore, CardKeysProgressAndLabels) {
  testing::Language en("en");
  EXPECT_EQ((Card{.Item = {.Target = "approval", .ID = "ap1", .Index = 3}}).Key(), "a:ap1");
  EXPECT_EQ((Card{.Item = {.Target = "question", .ID = "q1"}}).Key(), "q:q1:0");
  EXPECT_EQ((Card{.Item = {.Target = "question", .ID = "q1", .Index = 0}}).Key(), "q:q1:0");
  EXPECT_EQ((Card{.Item = {.Target = "question", .ID = "q1", .Index = 2}}).Key(), "q:q1:2");

  // The phase is matched exactly, case included: "Working" is not running although "working" is.
  // Empty looks for an empty phase and not for the lack of work, so "done" is neither running nor
  // empty.
  for (const auto& [phase, running] :
       std::vector<std::pair<std::string, bool>>{{"", false},
                                                 {"done", false},
                                                 {"Working", false},
                                                 {"working", true},
                                                 {"waiting", true}}) {
    EXPECT_EQ(Progress{.Phase = phase}.Running(), running) << phase;
    EXPECT_EQ(Progress{.Phase = phase}.Empty(), phase.empty()) << phase;
  }

  EXPECT_EQ(Label(Connection::Online), locales::Text(locales::Message("connectionOnline")));
  EXPECT_EQ(Label(Connection::Expired), locales::Text(locales::Message("connectionExpired")));
  // A number outside the enum has to fall back to the unpaired label.
  EXPECT_EQ(Label(static_cast<Connection>(42)), Label(Connection::Unpaired));
  EXPECT_TRUE(Online(Connection::Online));
  EXPECT_FALSE(Online(Connection::Reconnecting));
}

// Lists nobody has read yet are empty, not null, so readers of a snapshot may dereference them at
// once. The null checks are ASSERTs because the lines after them do just that.
TEST(StateSnapshot, BeforeStart) {
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  const Snapshot s = state.Snapshot();
  EXPECT_EQ(s.Connection, Connection::Starting);
  EXPECT_EQ(s.Note, "");
  ASSERT_NE(s.Tasks, nullptr);
  ASSERT_NE(s.Events, nullptr);
  ASSERT_NE(s.OwnerSessions, nullptr);
  EXPECT_TRUE(s.Tasks->empty());
  EXPECT_TRUE(s.Events->empty());
  EXPECT_TRUE(s.Pending.empty());
  EXPECT_EQ(s.PendingCount, 0);
}

TEST(StateSnapshot, PendingCountBeforeAndAfterTheList) {
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  StateTestAccess::SetOwnerSessions(state, {{.ID = "a", .State = "waiting"},
                                            {.ID = "b", .State = "working"},
                                            {.ID = "c", .State = "waiting"}});
  // The list is not ready yet, so the pushed count stands in for the cards: 5 plus the two waiting
  // sessions gives 7. The working session adds nothing.
  StateTestAccess::SetPending(state, {}, false, 5);
  EXPECT_EQ(state.Snapshot().PendingCount, 7);

  // The second card is closed by its status and the third by its answer, which leaves the first
  // and the last open.
  std::vector<Card> cards{
      {.Item = {.Target = "approval", .ID = "1"}},
      {.Item = {.Target = "approval", .ID = "2"}, .Status = "approved"},
      {.Item = {.Target = "question", .ID = "3", .Answered = true}},
      {.Item = {.Target = "question", .ID = "4"}},
  };
  StateTestAccess::SetPending(state, cards, true, 5);
  const Snapshot s = state.Snapshot();
  EXPECT_EQ(s.PendingCount, 4);  // two open cards and two waiting sessions; the frame count is gone
  EXPECT_EQ(s.Pending.size(), 4u);
}

TEST(StateSnapshot, StoredErrorsAreWordedInTheCurrentLanguage) {
  testing::Language language("en");
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  const base::Error starting = zibapi::NewEngineError({.Status = 503, .Code = "starting"});
  // KeepError stores the error in a form that can be worded later. The note below takes the other
  // deferred form, a catalog message, so both are tried.
  const std::string stored = KeepError("describe", starting);
  StateTestAccess::SetPending(state, {{.Item = {.Target = "approval", .ID = "1"}, .Error = stored}},
                              true, 0);
  StateTestAccess::SetNotes(state, locales::Message("streamDeviceRevoked"), stored);

  const Snapshot english = state.Snapshot();
  EXPECT_EQ(english.Pending[0].Error, "Kuvo just started. Reconnect shortly.");
  EXPECT_EQ(english.TaskError, "Kuvo just started. Reconnect shortly.");
  EXPECT_EQ(english.Note, "This device has been removed. Pair again.");

  // Nothing is stored again after the switch; only the next Snapshot may bring the new words.
  language.Set("zh-Hans");
  const Snapshot chinese = state.Snapshot();
  EXPECT_EQ(chinese.Pending[0].Error, "Kuvo 刚刚启动。请稍后重新连接。");
  EXPECT_NE(chinese.Note, english.Note);
  // The state keeps the stored form.
  language.Set("en");
  EXPECT_EQ(state.Snapshot().Pending[0].Error, "Kuvo just started. Reconnect shortly.");
}

// Comparing addresses is what proves the sharing, since a copied list would have equal contents
// and pass a comparison by value.
TEST(StateSnapshot, ListsAreSharedNotCopied) {
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  auto tasks = std::make_shared<const std::vector<zibapi::Task>>(3);
  auto events = std::make_shared<const EventList>(std::vector<zibapi::Event>(5));
  StateTestAccess::SetLists(state, tasks, events);
  const Snapshot s = state.Snapshot();
  EXPECT_EQ(s.Tasks.get(), tasks.get());
  EXPECT_EQ(s.Events.get(), events.get());
}

TEST(StateCore, OnChangeMayReadTheState) {
  // The callback is built before the state exists, so it reaches the state through this pointer.
  // It is set before the first change, and a call made during construction would dereference null.
  State* self = nullptr;
  std::atomic<int> calls{0};
  State state(Deps{.Store = std::make_shared<MemoryStore>(), .OnChange = [&] {
                     EXPECT_EQ(self->Snapshot().Connection, Connection::Waiting);
                     ++calls;
                   }});
  self = &state;
  // The callback takes a snapshot, so it has to run with the state's lock released and the new
  // connection already stored.
  state.setConnection(Connection::Waiting, "");
  state.setConnection(Connection::Waiting, "");  // nothing changed: no call
  EXPECT_EQ(calls.load(), 1);
}

TEST(StateCore, ConnectionChangesAreLogged) {
  testing::Language en("en");
  std::vector<std::string> lines;
  std::mutex mu;
  base::Logger log(base::NewTextHandler([&](std::string_view line) {
    std::lock_guard lock(mu);
    // Drops the time in front of the level, which differs from run to run. Were " level=" not
    // found, npos + 1 would be 0 and the whole line would be kept.
    lines.emplace_back(line.substr(line.find(" level=") + 1));
  }));
  State state(Deps{.Store = std::make_shared<MemoryStore>(), .Log = log});
  state.setConnection(Connection::Disabled, "unjoined");
  state.setConnection(Connection::Disabled, "other");  // the note alone: no record
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "level=INFO msg=connection state=" + Label(Connection::Disabled) + " note=unjoined\n");
  // A catalog message kept for later is written in words.
  state.setConnection(Connection::Expired, locales::Message("streamDeviceRevoked"));
  ASSERT_EQ(lines.size(), 2u);
  // The text handler quotes values that contain spaces, hence the quotes here and none around
  // "unjoined" above.
  EXPECT_EQ(lines[1],
            "level=INFO msg=connection state=\"Pairing expired\" note=\"This device has been "
            "removed. Pair again.\"\n");
}

}  // namespace
}  // namespace kuvo::appstate
