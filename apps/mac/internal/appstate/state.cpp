/*
 * Builds the state with its defaults filled in, tears it down, and holds the small operations the
 * area code shares: starting background tasks, setting the connection state, and taking snapshots.
 * Two locks divide the work: mu_ guards the area records that pages and tasks read, while tasksMu_
 * guards only the count of running tasks. Tasks go through spawn, which counts them so that the
 * destructor can cancel the long-running work and wait for the count to reach zero. Writers change
 * an area under mu_, release it and then call changed(); readers copy everything out through
 * Snapshot.
 */
#include "apps/mac/internal/appstate/state.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/request_log.h"
#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"
#include "base/go.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;

// Negative values count as unset too: a PromptPoll of 0 or -1 s becomes 500 ms, while 250 ms
// stays.
void defaultDuration(base::Duration& d, base::Duration fallback) {
  if (d <= base::Duration::zero()) d = fallback;
}

}  // namespace

State::State(Deps deps) : deps_(std::move(deps)) {
  defaultDuration(deps_.SessionsInterval, 15s);
  defaultDuration(deps_.TerminalInterval, 2s);
  defaultDuration(deps_.MessagesInterval, 1s);
  defaultDuration(deps_.PromptPoll, 500ms);
  defaultDuration(deps_.PollInterval, 2s);
  defaultDuration(deps_.RetryWait, 1s);
  if (deps_.Clock == nullptr) deps_.Clock = &base::RealClock();
  if (deps_.Orca == nullptr) deps_.Orca = std::make_shared<OrcaTerminal>(orcacli::Client{});
  if (!deps_.DeviceName) {
    // The text is looked up at each call rather than stored here, so the name follows the catalog.
    deps_.DeviceName = [] { return locales::Text(locales::Message("stateThisMac")); };
  }
  if (!deps_.RunPairCLI) {
    deps_.RunPairCLI = [](const base::Context& ctx, std::string_view fingerprint) {
      return zibcli::RunPairCLI(ctx, fingerprint);
    };
  }
  if (!deps_.Standby) deps_.Standby = RunStandbyProgram;
  if (!deps_.ZevPool) deps_.ZevPool = RunZevPoolProgram;
  if (!deps_.GenerateKey) deps_.GenerateKey = [] { return zibapi::GenerateKey(); };
  if (!deps_.NewClient) {
    // The logger is the one chosen now, as the request log of every client.
    deps_.NewClient =
        [log = deps_.Log](
            std::string_view baseURL,
            std::shared_ptr<zibapi::Signer> signer) -> base::Result<std::shared_ptr<API>> {
      base::Result<std::unique_ptr<zibapi::Client>> client =
          zibapi::NewClient(baseURL, std::move(signer));
      if (!client) return base::Fail(client.error());
      (*client)->Log = [log](std::string_view method, std::string_view path, int status,
                             base::Duration took, const base::Error& failure) {
        // Both closures hold their own copy of the logger and no pointer to the state, so a client
        // can outlive the state and still log.
        LogRequest(log, method, path, status, took, failure);
      };
      return std::make_shared<ClientAPI>(std::move(*client));
    };
  }
}

// The order matters: the cancels come before the wait, since a loop that was not told to stop
// would keep the count above zero. Each lock is released before the next is taken, so ending tasks
// can still use mu_. Destroying the state from one of its own spawned tasks would wait forever, as
// that task is itself counted.
State::~State() {
  {
    // A highlights window closing now must not reach a state being torn down.
    std::lock_guard closing(highlightsFeed_.guard->mu);
    highlightsFeed_.guard->open = false;
  }
  {
    std::lock_guard lock(mu_);
    if (linkArea_.cancel) linkArea_.cancel();
    if (linkArea_.autoCancel) linkArea_.autoCancel();
    if (sessionsArea_.terminalCancel) sessionsArea_.terminalCancel();
  }
  std::unique_lock lock(tasksMu_);
  closing_ = true;
  tasksDone_.wait(lock, [this] { return liveTasks_ == 0; });
}

void State::spawn(std::string name, std::function<void()> fn) {
  {
    std::lock_guard lock(tasksMu_);
    // A task still ending (a start, a loop) may ask for another while the
    // state is torn down; the loop it would run has nothing left to serve.
    if (closing_) return;
    // Counted before the thread exists, in the same locked step as the closing_ check; the
    // destructor therefore either sees this task or keeps it from starting.
    ++liveTasks_;
  }
  base::GoThread(std::move(name), [this, fn = std::move(fn)] {
    // Runs without tasksMu_, so the work may call spawn itself.
    fn();
    std::lock_guard lock(tasksMu_);
    // Notifying under the lock keeps the destructor from returning, and tasksDone_ from being
    // destroyed, before notify_all is done.
    if (--liveTasks_ == 0) tasksDone_.notify_all();
  });
}

void State::changed() const {
  if (deps_.OnChange) deps_.OnChange();
}

// The list must not be null, as it is dereferenced at once.
void State::storeOwnerSessionsLocked(SharedList<zibapi::OwnerSession> sessions) {
  sessionsArea_.waitingSessions = static_cast<int>(std::ranges::count_if(
      *sessions, [](const zibapi::OwnerSession& session) { return session.State == "waiting"; }));
  // Reads both the new list and the previous revisions, so it has to run before the move below
  // empties the one and while the other is still held.
  sessionsArea_.sessionRevisions = RevisionsOf(sessions, sessionsArea_.sessionRevisions.get());
  sessionsArea_.ownerSessions = std::move(sessions);
  findArea_.index->SetSessions(sessionsArea_.ownerSessions);
}

base::Context State::baseContext() const {
  std::lock_guard lock(mu_);
  return linkArea_.hasBase ? linkArea_.base : base::Background();
}

std::shared_ptr<API> State::currentAPI() const {
  std::lock_guard lock(mu_);
  return linkArea_.api;
}

uint64_t State::pushesOf(uint64_t detail::StreamArea::*pushes) const {
  std::lock_guard lock(mu_);
  return streamArea_.*pushes;
}

int64_t State::nowMillis() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             deps_.Clock->Now().time_since_epoch())
      .count();
}

bool State::rotating() const {
  std::lock_guard lock(mu_);
  return chatArea_.session.Rotating;
}

void State::setConnection(appstate::Connection connection, std::string note) {
  setConnection(base::Context(), connection, std::move(note));
}

// The check of the link and the write share one hold of mu_, so a late report from an ended link
// cannot overwrite what replaced it.
void State::setConnection(const base::Context& link, appstate::Connection connection,
                          std::string note) {
  bool stateChanged = false;
  bool noteChanged = false;
  {
    std::lock_guard lock(mu_);
    // Unpair and a new connection end the link's context under mu_.
    if (link.Done()) return;
    stateChanged = linkArea_.connection != connection;
    noteChanged = linkArea_.note != note;
    linkArea_.connection = connection;
    linkArea_.note = note;
  }
  // The note is kept deferred (worded when shown); the log words it now.
  if (stateChanged) {
    deps_.Log.Info("connection", "state", Label(connection), "note", Localized(note));
  }
  // Called after mu_ is released, because OnChange may take a snapshot, which locks mu_ again. A
  // new note under the same state, say a second failure text while waiting, redraws without a log
  // line.
  if (stateChanged || noteChanged) changed();
}

appstate::Connection State::ConnectionNow() const {
  std::lock_guard lock(mu_);
  return linkArea_.connection;
}

appstate::Snapshot State::Snapshot() const {
  appstate::Snapshot s;
  // One hold of mu_ spans all the areas, so the parts of a snapshot belong to the same moment.
  // With 3 open cards and 2 waiting sessions, PendingCount below is 5.
  std::lock_guard lock(mu_);
  linkArea_.Fill(s);
  taskArea_.Fill(s);
  chatArea_.Fill(s);
  seatArea_.Fill(s);
  sessionsArea_.Fill(s);
  teamArea_.Fill(s);
  highlightsArea_.Fill(s);
  findArea_.Fill(s);
  skillsArea_.Fill(s);
  accountLinkArea_.Fill(s);
  reviewArea_.Fill(s);
  highlightsFeed_.Fill(s);
  accountsArea_.Fill(s);
  // Waiting agent sessions need the user as much as open cards do.
  s.PendingCount = taskArea_.OpenCards() + sessionsArea_.waitingSessions;
  return s;
}

}  // namespace kuvo::appstate
