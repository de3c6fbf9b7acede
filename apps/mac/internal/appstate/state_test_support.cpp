/*
 * Plays what surrounds a State in tests: the credential store, the pair command and the engine,
 * with waits that let a test follow background tasks. The scripted engine takes Me answers and
 * stream ends from queues under its mutex, and passes other reads to functions the test has set,
 * outside that mutex. EngineDeps ties store, engine and clock together for a State, and
 * ChangeWaiter counts its change callbacks. StateTestAccess reads and writes the state's fields
 * directly, under the mutex that guards each.
 */
#include "apps/mac/internal/appstate/state_test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "base/base64.h"
#include "base/context.h"
#include "base/testing/patience.h"

namespace kuvo::appstate {

// A set loadError wins over stored credentials. An empty store answers with ErrNoCredentials, the
// same error a test would see before any pairing.
base::Result<zibapi::Credentials> MemoryStore::Load() {
  std::lock_guard lock(mu);
  if (loadError) return base::Fail(loadError);
  if (!stored) return base::Fail(zibapi::ErrNoCredentials());
  return *stored;
}

base::Result<void> MemoryStore::Save(const zibapi::Credentials& credentials) {
  // Runs before the lock is taken, so a hook that waits for another thread does not keep that
  // thread out of the store.
  if (beforeSave) beforeSave();
  std::lock_guard lock(mu);
  stored = credentials;
  return base::Ok();
}

base::Result<void> MemoryStore::Delete() {
  std::lock_guard lock(mu);
  // A failed delete leaves the credentials in place; deleting from an empty store succeeds.
  if (deleteError) return base::Fail(deleteError);
  stored.reset();
  return base::Ok();
}

base::Error ScriptedPairProcess::Wait() {
  std::unique_lock lock(mu_);
  // The flag is checked before sleeping, so an End that came before Wait is not missed. The result
  // is copied and stays, so a second Wait returns the same.
  cv_.wait(lock, [&] { return ended_; });
  return result_;
}

void ScriptedPairProcess::Bind(const base::Context& ctx) {
  // The weak pointer keeps the context from holding the process alive. It needs a process owned by
  // a shared_ptr; without one the pointer is empty and the end of the context does nothing.
  ctx.AfterDone([weak = weak_from_this()] {
    if (std::shared_ptr<ScriptedPairProcess> process = weak.lock())
      process->End(base::Error::New("signal: terminated"));
  });
}

void ScriptedPairProcess::End(base::Error result) {
  std::lock_guard lock(mu_);
  // The first end wins: if a test confirms with null and the context ends later, Wait still
  // returns null.
  if (ended_) return;
  ended_ = true;
  result_ = std::move(result);
  cv_.notify_all();
}

std::string TestPairingLine(base::TimePoint now) {
  // The expiry is in milliseconds from the clock's epoch: a `now` of 0 gives 600000. The doubled
  // braces below are fmt's escape for the single braces of the JSON.
  const int64_t expiry = std::chrono::duration_cast<std::chrono::milliseconds>(
                             (now + std::chrono::minutes(10)).time_since_epoch())
                             .count();
  const std::string payload =
      fmt::format(R"({{"url":"http://127.0.0.1:1","code":"code-1","exp":{}}})", expiry);
  return "zibapp:1:" + base::base64::Encode(payload, base::base64::kRawURL);
}

// The key is new on each call, so two results differ in PrivateKey while the URL and device id
// stay the same.
zibapi::Credentials TestCredentials() {
  base::Result<zibapi::DeviceKey> key = zibapi::GenerateKey();
  if (!key) base::Fatal("test: generate key: " + key.error().Message());
  base::Result<std::string> der = zibapi::MarshalPrivateKey(*key);
  if (!der) base::Fatal("test: marshal key: " + der.error().Message());
  return zibapi::Credentials{.URL = "http://127.0.0.1:1", .DeviceID = "dev-1", .PrivateKey = *der};
}

base::Result<zibapi::MeResponse> ScriptedEngine::Me(const base::Context& ctx) {
  std::unique_lock lock(mu_);
  // Recorded before the answer is chosen, so WaitMeCalls also counts a call that then blocks.
  calls_.push_back(clock_.Now());
  cv_.notify_all();
  if (me_.empty()) {
    // With two answers scripted, a third call ends up here. The lock is released first, or MeCalls
    // and ScriptMe would block until the context ended. An answer scripted later does not reach a
    // call already waiting.
    lock.unlock();
    ctx.Wait();
    return base::Fail(ctx.Err());
  }
  base::Result<zibapi::MeResponse> answer = std::move(me_.front());
  me_.pop_front();
  return answer;
}

base::Error ScriptedEngine::Events(const base::Context& ctx,
                                   const zibapi::EventHandlers& handlers) {
  std::unique_lock lock(mu_);
  if (events_.empty()) {
    // The handlers run the state's code, which may call this engine again, so they must not be
    // called under the lock.
    lock.unlock();
    // The connection is reported before StreamUp, so whatever StreamUp pushes arrives on a stream
    // already known to be up.
    if (handlers.Connection) handlers.Connection(true);
    if (StreamUp) StreamUp(handlers);
    ctx.Wait();
    return ctx.Err();
  }
  base::Error end = events_.front();
  events_.pop_front();
  return end;
}

base::Result<std::vector<zibapi::PendingItem>> ScriptedEngine::Pending(const base::Context& ctx) {
  // The function is read without the lock, which is why it must be set before the engine is
  // shared; it may then block without holding up other calls.
  if (!PendingRead) return base::Fail(base::Error::New("test: no pending list"));
  return PendingRead(ctx);
}

base::Result<std::vector<zibapi::Task>> ScriptedEngine::Tasks(const base::Context& ctx) {
  if (!TasksRead) return base::Fail(base::Error::New("test: no task list"));
  return TasksRead(ctx);
}

base::Result<zibapi::HistoryPage> ScriptedEngine::History(const base::Context& ctx, int64_t before,
                                                          int64_t limit) {
  // The script is given the cursor but not the limit, so it decides the page's size itself.
  if (!HistoryRead) return UnscriptedAPI::History(ctx, before, limit);
  return HistoryRead(ctx, before);
}

base::Result<zibapi::SeatsResponse> ScriptedEngine::Seats(const base::Context& ctx) {
  if (!SeatsRead) return base::Fail(base::Error::New("test: no seats"));
  return SeatsRead(ctx);
}

base::Result<zibapi::TaskDirsResponse> ScriptedEngine::TaskDirs(const base::Context& ctx) {
  if (!TaskDirsRead) return base::Fail(base::Error::New("test: no task folders"));
  return TaskDirsRead(ctx);
}

base::Result<zibapi::SessionsResponse> ScriptedEngine::Sessions(const base::Context& ctx) {
  if (SessionsRead) return SessionsRead(ctx);
  ctx.Wait();
  return base::Fail(ctx.Err());
}

base::Result<zibapi::SeatStatusResponse> ScriptedEngine::SeatStatus(const base::Context& ctx) {
  if (!SeatStatusRead) return UnscriptedAPI::SeatStatus(ctx);
  return SeatStatusRead(ctx);
}

base::Result<zibapi::PairResponse> ScriptedEngine::Pair(const base::Context& ctx,
                                                        std::string_view code,
                                                        std::string_view name) {
  if (!PairCall) return base::Fail(base::Error::New("test: no pairing"));
  return PairCall(ctx, code, name);
}

void ScriptedEngine::ScriptMe(std::vector<base::Result<zibapi::MeResponse>> answers) {
  std::lock_guard lock(mu_);
  // Appended after answers not yet taken, so a test may script in several steps.
  for (auto& answer : answers) me_.push_back(std::move(answer));
}

void ScriptedEngine::ScriptEvents(std::vector<base::Error> ends) {
  std::lock_guard lock(mu_);
  for (auto& end : ends) events_.push_back(std::move(end));
}

std::vector<base::TimePoint> ScriptedEngine::MeCalls() {
  std::lock_guard lock(mu_);
  return calls_;
}

// n counts from the engine's creation, not from the last wait: after waiting for 2, one more call
// is awaited with 3.
void ScriptedEngine::WaitMeCalls(size_t n) {
  std::unique_lock lock(mu_);
  // A bound against a hung test, not a timing assumption: the calls come long
  // before it. Past it the test cannot go on (it reads those calls), so it
  // stops with the reason instead of holding its slot until CTest's timeout.
  if (!cv_.wait_for(lock, base::testing::Patience(), [&] { return calls_.size() >= n; })) {
    std::fprintf(stderr, "WaitMeCalls: %zu of %zu engine calls within the patience bound\n",
                 calls_.size(), n);
    std::abort();
  }
}

UnpairAtSave::UnpairAtSave(MemoryStore& store, State* const& state) {
  // The hook keeps a reference to the caller's pointer, so the State may be made after this
  // object. Both the pointer and this object must outlive the saves.
  store.beforeSave = [this, &state] {
    // Only the first Save passes. Later ones must return here, because get_future throws when
    // called a second time.
    if (!armed_.exchange(false)) return;
    thread_ = std::thread([this, &state] {
      EXPECT_TRUE(state->Unpair().has_value());
      done_.set_value();
    });
    (void)done_.get_future().wait_for(std::chrono::milliseconds(100));
  };
}

void UnpairAtSave::Join() {
  // The check lets the destructor follow an explicit Join, and covers a store that was never saved
  // to.
  if (thread_.joinable()) thread_.join();
}

Deps EngineDeps(const std::shared_ptr<MemoryStore>& store,
                const std::shared_ptr<ScriptedEngine>& engine, base::Clock& clock) {
  {
    std::lock_guard lock(store->mu);
    store->stored = TestCredentials();
  }
  // Each client made is the same engine, so a state that connects again goes on with the same
  // scripts and call times. The clock is held by pointer and must outlive the state.
  return Deps{
      .Store = store,
      .NewClient = [engine](std::string_view, std::shared_ptr<zibapi::Signer>)
          -> base::Result<std::shared_ptr<API>> { return engine; },
      .Clock = &clock,
  };
}

std::function<void()> ChangeWaiter::Hook() {
  // The hook holds a plain pointer, so the waiter must outlive the state that calls it.
  return [this] {
    std::lock_guard lock(mu_);
    ++changes_;
    cv_.notify_all();
  };
}

bool ChangeWaiter::WaitFor(const State& state, const std::function<bool(const Snapshot&)>& pred) {
  // A bound against a hung test, not a timing assumption: every wait is
  // ended by a change long before it.
  const auto until = std::chrono::steady_clock::now() + base::testing::Patience();
  for (;;) {
    uint64_t seen = 0;
    {
      std::lock_guard lock(mu_);
      // The count is read before the snapshot is judged. If it is 4 here and a change makes it 5
      // while pred runs, the wait below ends at once; read afterwards, that change would be
      // missed.
      seen = changes_;
    }
    // Called without the lock, since the hook needs it and would otherwise hold up the state's
    // change callbacks.
    if (pred(state.Snapshot())) return true;
    std::unique_lock lock(mu_);
    if (!cv_.wait_until(lock, until, [&] { return changes_ != seen; })) return false;
  }
}

void StateTestAccess::WaitIdle(State& state) {
  std::unique_lock lock(state.tasksMu_);
  // There is no time limit: a task that waits for its context, such as an open stream, keeps this
  // waiting until that context ends.
  state.tasksDone_.wait(lock, [&] { return state.liveTasks_ == 0; });
}

bool StateTestAccess::Closing(State& state) {
  std::lock_guard lock(state.tasksMu_);
  return state.closing_;
}

// The three fields change under one lock, so no snapshot mixes old and new. OnChange is not
// called, so a ChangeWaiter is not woken.
void StateTestAccess::SetPending(State& state, std::vector<Card> cards, bool ready,
                                 int frameCount) {
  std::lock_guard lock(state.mu_);
  state.taskArea_.pending = std::move(cards);
  state.taskArea_.pendingReady = ready;
  state.taskArea_.frameCount = frameCount;
}

void StateTestAccess::SetOwnerSessions(State& state, std::vector<zibapi::OwnerSession> sessions) {
  std::lock_guard lock(state.mu_);
  // Goes through the state's own store step instead of setting the field, so the count of waiting
  // sessions follows the list.
  state.storeOwnerSessionsLocked(
      std::make_shared<const std::vector<zibapi::OwnerSession>>(std::move(sessions)));
}

void StateTestAccess::SetLists(State& state, SharedList<zibapi::Task> tasks,
                               std::shared_ptr<const EventList> events) {
  std::lock_guard lock(state.mu_);
  // Titles and revisions are derived before the list is moved into its field, which leaves `tasks`
  // null. TitlesOf needs a vector, so a null list is given to it as an empty one.
  state.taskArea_.taskTitles =
      TitlesOf(tasks ? *tasks : std::vector<zibapi::Task>{}, state.taskArea_.taskTitles);
  state.taskArea_.taskRevisions = RevisionsOf(tasks, state.taskArea_.taskRevisions.get());
  state.taskArea_.tasks = std::move(tasks);
  state.chatArea_.events.Replace(std::move(events));
}

zibapi::EventHandlers StateTestAccess::StreamHandlers(State& state, const base::Context& ctx) {
  return state.streamHandlers(ctx);
}

void StateTestAccess::SetNotes(State& state, std::string note, std::string taskError) {
  std::lock_guard lock(state.mu_);
  // Both strings are stored as given, so a deferred form stays deferred until a snapshot words it.
  state.linkArea_.note = std::move(note);
  state.taskArea_.taskError = std::move(taskError);
}

size_t StateTestAccess::ChatNotifiedKept(State& state) {
  std::lock_guard lock(state.mu_);
  return state.chatArea_.chatNotified.size();
}

int64_t StateTestAccess::NotesWorded(State& state) {
  std::lock_guard lock(state.mu_);
  return state.taskArea_.notesWorded;
}

int64_t StateTestAccess::TasksCopied(State& state) {
  // This counter is kept under the lock of the tasks frame reads, not mu_; the two below use the
  // lock of the task detail reads.
  std::lock_guard read(state.tasksFrameRead_);
  return state.tasksCopied_;
}

int64_t StateTestAccess::TaskEntriesCopied(State& state) {
  std::lock_guard read(state.taskDetailRead_);
  return state.taskDetails_.Copied();
}

int64_t StateTestAccess::TaskEntriesDecoded(State& state) {
  std::lock_guard read(state.taskDetailRead_);
  return state.taskDetails_.Decoded();
}

void StateTestAccess::SetSkillPlan(State& state, zibapi::SkillPlan plan) {
  std::lock_guard lock(state.mu_);
  // Only the plan is replaced; the rest of the skills view stays as it was.
  state.skillsArea_.view.Plan = std::move(plan);
}

}  // namespace kuvo::appstate
