#pragma once

// Test helpers of the state model: a credential store in memory, a scripted
// engine, and a door to the state's fields for the areas whose loaders come
// later.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/api_test_support.h"
#include "apps/mac/internal/appstate/state.h"

namespace kuvo::appstate {

class MemoryStore final : public zibapi::Store {
 public:
  base::Result<zibapi::Credentials> Load() override;
  base::Result<void> Save(const zibapi::Credentials& credentials) override;
  base::Result<void> Delete() override;

  std::mutex mu;
  std::optional<zibapi::Credentials> stored;  // guarded by mu
  base::Error loadError;                      // guarded by mu; returned by Load when set
  base::Error deleteError;                    // guarded by mu; returned by Delete when set
  // Called by Save, without mu, before it stores; set before the store is shared.
  std::function<void()> beforeSave;
};

// A pair command of the engine's command line as a test plays it: it has
// printed `line` and ends when the test says how, or, as the real command
// does, when the context it was started under ends.
class ScriptedPairProcess final : public zibcli::PairProcess,
                                  public std::enable_shared_from_this<ScriptedPairProcess> {
 public:
  explicit ScriptedPairProcess(std::string line) : line_(std::move(line)) {}
  std::string PairingString() const override { return line_; }
  base::Error Wait() override;
  // Ends the command with `result` (null: confirmed).
  void End(base::Error result);
  // The command stops ("signal: terminated") when ctx ends.
  void Bind(const base::Context& ctx);

 private:
  const std::string line_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool ended_ = false;
  base::Error result_;
};

// A pairing string for an engine at 127.0.0.1 with the code "code-1",
// valid for ten minutes from `now`.
std::string TestPairingLine(base::TimePoint now);

// Credentials with a fresh device key for an engine at 127.0.0.1.
zibapi::Credentials TestCredentials();

// The skills calls of a scripted engine. Each answers through its function
// (unset: a "not scripted" failure) and is written to the call log first, so
// a test sees what was asked even of a call that blocks.
class ScriptedSkills final : public SkillsCaller {
 public:
  base::Result<zibapi::SkillsResponse> Skills(const base::Context& ctx) override;
  base::Result<zibapi::SkillsResponse> RefreshSkills(const base::Context& ctx) override;
  base::Result<zibapi::SkillPlan> PlanSkill(const base::Context& ctx,
                                            const zibapi::SkillPlanRequest& request) override;
  base::Result<std::string> ApplySkill(const base::Context& ctx, std::string_view planID,
                                       std::span<const std::string> confirmed) override;
  base::Result<void> SetSkillEnabled(const base::Context& ctx, std::string_view name,
                                     bool on) override;
  base::Result<void> RemoveSkill(const base::Context& ctx, std::string_view name) override;

  // Set before the engine is shared.
  std::function<base::Result<zibapi::SkillsResponse>(const base::Context&)> ListRead;
  std::function<base::Result<zibapi::SkillsResponse>(const base::Context&)> CatalogRead;
  std::function<base::Result<zibapi::SkillPlan>(const base::Context&,
                                                const zibapi::SkillPlanRequest&)>
      Plan;
  std::function<base::Result<std::string>(const base::Context&, std::string_view)> Apply;
  std::function<base::Result<void>(const base::Context&, std::string_view, bool)> Switch;
  std::function<base::Result<void>(const base::Context&, std::string_view)> Remove;

  // The calls so far, one line each: "list", "catalog", "plan <from>
  // update=<name>", "apply <id> [<confirmed>,...]", "set <name> on|off",
  // "remove <name>".
  std::vector<std::string> Calls();

 private:
  void note(std::string call);
  std::mutex mu_;
  std::vector<std::string> calls_;
};

// An engine whose Me answers come from a script; Events returns at once with
// the scripted error (or, when the script is empty, says the stream is up,
// calls StreamUp and waits for the context).
class ScriptedEngine final : public UnscriptedAPI, public RelayReader {
 public:
  explicit ScriptedEngine(base::Clock& clock) : clock_(clock) {}
  RelayReader* relayReader() override { return RelayRead ? this : nullptr; }
  SkillsCaller* skillsCaller() override { return OffersSkills ? &SkillCalls : nullptr; }
  base::Result<std::optional<zibapi::RelayInfo>> Relay(const base::Context& ctx) override {
    return RelayRead(ctx);
  }
  base::Result<zibapi::MeResponse> Me(const base::Context& ctx) override;
  base::Error Events(const base::Context& ctx, const zibapi::EventHandlers& handlers) override;
  base::Result<std::vector<zibapi::PendingItem>> Pending(const base::Context& ctx) override;
  base::Result<std::vector<zibapi::Task>> Tasks(const base::Context& ctx) override;
  base::Result<zibapi::HistoryPage> History(const base::Context& ctx, int64_t before,
                                            int64_t limit) override;
  base::Result<zibapi::SeatsResponse> Seats(const base::Context& ctx) override;
  base::Result<zibapi::TaskDirsResponse> TaskDirs(const base::Context& ctx) override;
  // Unscripted, the sessions list is never answered: the read waits for the
  // end of its context, as a stream that is up keeps the sessions poll in it.
  base::Result<zibapi::SessionsResponse> Sessions(const base::Context& ctx) override;
  base::Result<zibapi::SeatStatusResponse> SeatStatus(const base::Context& ctx) override;
  base::Result<zibapi::PairResponse> Pair(const base::Context& ctx, std::string_view code,
                                          std::string_view name) override;

  // The reads; set before the engine is shared. Unset: an error.
  std::function<base::Result<std::vector<zibapi::PendingItem>>(const base::Context&)> PendingRead;
  std::function<base::Result<std::vector<zibapi::Task>>(const base::Context&)> TasksRead;
  // Given the page's cursor (0: the latest page).
  std::function<base::Result<zibapi::HistoryPage>(const base::Context&, int64_t before)>
      HistoryRead;
  std::function<base::Result<zibapi::SeatsResponse>(const base::Context&)> SeatsRead;
  std::function<base::Result<zibapi::TaskDirsResponse>(const base::Context&)> TaskDirsRead;
  std::function<base::Result<zibapi::SessionsResponse>(const base::Context&)> SessionsRead;
  std::function<base::Result<zibapi::SeatStatusResponse>(const base::Context&)> SeatStatusRead;
  std::function<base::Result<zibapi::PairResponse>(const base::Context&, std::string_view,
                                                   std::string_view)>
      PairCall;
  // Called on the stream's task with its handlers, as a stream that is up
  // would call them; unset: the stream brings nothing.
  std::function<void(const zibapi::EventHandlers&)> StreamUp;
  // Unset: the engine offers no relay details at all.
  std::function<base::Result<std::optional<zibapi::RelayInfo>>(const base::Context&)> RelayRead;
  // The skills calls, offered only when OffersSkills is set.
  bool OffersSkills = false;
  ScriptedSkills SkillCalls;

  void ScriptMe(std::vector<base::Result<zibapi::MeResponse>> answers);
  void ScriptEvents(std::vector<base::Error> ends);
  // The clock's times of the Me calls so far.
  std::vector<base::TimePoint> MeCalls();
  // Blocks (in real time) until n calls of Me happened.
  void WaitMeCalls(size_t n);

 private:
  base::Clock& clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<base::Result<zibapi::MeResponse>> me_;
  std::deque<base::Error> events_;
  std::vector<base::TimePoint> calls_;
};

// Deps for a state over `engine` on `clock`: the store is given stored
// credentials, and every client made is the engine.
Deps EngineDeps(const std::shared_ptr<MemoryStore>& store,
                const std::shared_ptr<ScriptedEngine>& engine, base::Clock& clock);

// Makes the first Save of `store` start Unpair of *state (read then) on a
// thread of its own and give it a tenth of a second to run before the save
// goes on, as it could if nothing ordered the two; Join waits for that
// Unpair. Made before the store is shared.
class UnpairAtSave {
 public:
  UnpairAtSave(MemoryStore& store, State* const& state);
  ~UnpairAtSave() { Join(); }
  UnpairAtSave(const UnpairAtSave&) = delete;
  UnpairAtSave& operator=(const UnpairAtSave&) = delete;
  void Join();

 private:
  std::thread thread_;
  std::promise<void> done_;
  std::atomic<bool> armed_ = true;
};

// Counts OnChange calls so a test can wait for the state to reach a point
// that background tasks bring it to. Install with Hook() before New.
class ChangeWaiter {
 public:
  std::function<void()> Hook();
  // Blocks until pred holds, checking after every change; false when nothing
  // satisfies it within a generous bound (a hung test, not a slow one).
  bool WaitFor(const State& state, const std::function<bool(const Snapshot&)>& pred);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  uint64_t changes_ = 0;
};

struct StateTestAccess {
  // Waits until none of the state's background tasks runs.
  static void WaitIdle(State& state);
  // Whether the state's destructor has begun (it then starts no more tasks).
  static bool Closing(State& state);
  static void SetPending(State& state, std::vector<Card> cards, bool ready, int frameCount);
  static void SetOwnerSessions(State& state, std::vector<zibapi::OwnerSession> sessions);
  static void SetLists(State& state, SharedList<zibapi::Task> tasks,
                       std::shared_ptr<const EventList> events);
  static void SetNotes(State& state, std::string note, std::string taskError);
  // How many chat events the state keeps as notified.
  static size_t ChatNotifiedKept(State& state);
  // How many tasks' notes the task lists taken in were worded for.
  static int64_t NotesWorded(State& state);
  // How many timeline entries the open task's reads decoded rather than
  // took from the read before.
  static int64_t TaskEntriesDecoded(State& state);
  // How many the reads copied from the read before, rather than decoded or
  // found in a timeline readers let go of.
  static int64_t TaskEntriesCopied(State& state);
  // How many records the "tasks" frames' lists were made of by copying,
  // rather than decoded or found in a list readers let go of.
  static int64_t TasksCopied(State& state);
  // A skill plan waiting for the user's go-ahead, as PlanSkill leaves one.
  static void SetSkillPlan(State& state, zibapi::SkillPlan plan);
  // The handlers the state gives the event stream.
  static zibapi::EventHandlers StreamHandlers(State& state, const base::Context& ctx);
  // Defined in standin_state_test_support.cpp.
  static void SetAPI(State& state, std::shared_ptr<API> api);
  static void SetRotating(State& state, bool rotating);
  // Defined in sessions_test_support.cpp.
  static void StartSessionsPoll(State& state, const base::Context& ctx);
  static void StreamOpened(State& state);
  // Whether the state takes the application to be in the background.
  static bool InBackground(State& state);
  // Defined in accounts_test.cpp: whether a sign-in watch runs.
  static bool AccountsWatching(State& state);
};

}  // namespace kuvo::appstate
