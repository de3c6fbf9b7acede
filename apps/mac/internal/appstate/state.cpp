#include "apps/mac/internal/appstate/state.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/request_log.h"
#include "apps/mac/internal/zibapi/client.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"
#include "base/go.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;

template <class T>
SharedList<T> emptyList() {
  static const SharedList<T> empty = std::make_shared<const std::vector<T>>();
  return empty;
}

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
  if (!deps_.DeviceName) {
    deps_.DeviceName = [] { return locales::Text(locales::Message("stateThisMac")); };
  }
  if (!deps_.RunPairCLI) {
    deps_.RunPairCLI = [](const base::Context& ctx, std::string_view fingerprint) {
      return zibcli::RunPairCLI(ctx, fingerprint);
    };
  }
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
        LogRequest(log, method, path, status, took, failure);
      };
      return std::make_shared<ClientAPI>(std::move(*client));
    };
  }
  tasks_ = emptyList<zibapi::Task>();
  ownerSessions_ = emptyList<zibapi::OwnerSession>();
  unreachable_ = emptyList<std::string>();
  taskDirs_ = emptyList<std::string>();
  alerts_ = emptyList<zibapi::Alert>();
  seats_ = emptyList<zibapi::Seat>();
  queue_ = std::make_shared<const zibapi::Queue>();
}

State::~State() {
  {
    std::lock_guard lock(mu_);
    if (cancel_) cancel_();
    if (autoCancel_) autoCancel_();
  }
  std::unique_lock lock(tasksMu_);
  tasksDone_.wait(lock, [this] { return liveTasks_ == 0; });
}

void State::spawn(std::string name, std::function<void()> fn) {
  {
    std::lock_guard lock(tasksMu_);
    ++liveTasks_;
  }
  base::GoThread(std::move(name), [this, fn = std::move(fn)] {
    fn();
    std::lock_guard lock(tasksMu_);
    if (--liveTasks_ == 0) tasksDone_.notify_all();
  });
}

void State::changed() const {
  if (deps_.OnChange) deps_.OnChange();
}

void State::storeOwnerSessionsLocked(SharedList<zibapi::OwnerSession> sessions) {
  waitingSessions_ = static_cast<int>(std::ranges::count_if(
      *sessions, [](const zibapi::OwnerSession& session) { return session.State == "waiting"; }));
  ownerSessions_ = std::move(sessions);
}

base::Context State::baseContext() const {
  std::lock_guard lock(mu_);
  return hasBase_ ? base_ : base::Background();
}

std::shared_ptr<API> State::currentAPI() const {
  std::lock_guard lock(mu_);
  return api_;
}

int64_t State::nowMillis() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             deps_.Clock->Now().time_since_epoch())
      .count();
}

bool State::rotating() const {
  std::lock_guard lock(mu_);
  return session_.Rotating;
}

void State::setConnection(appstate::Connection connection, std::string note) {
  bool stateChanged = false;
  bool noteChanged = false;
  {
    std::lock_guard lock(mu_);
    stateChanged = connection_ != connection;
    noteChanged = note_ != note;
    connection_ = connection;
    note_ = note;
  }
  if (stateChanged) deps_.Log.Info("connection", "state", Label(connection), "note", note);
  if (stateChanged || noteChanged) changed();
}

appstate::Snapshot State::Snapshot() const {
  appstate::Snapshot s;
  std::lock_guard lock(mu_);
  s.OwnerSessions = ownerSessions_;
  s.Unreachable = unreachable_;
  s.SessionsLoaded = sessionsLoaded_;
  s.SessionsError = Localized(sessionsErr_);
  s.Connection = connection_;
  s.Note = Localized(note_);
  s.DeviceName = deviceName_;
  s.Fingerprint = finger_;
  s.BaseURL = baseURL_;
  s.RelayKnown = relayKnown_;
  s.ViaRelay = viaRelay_;
  s.PendingReady = pendingReady_;
  if (pendingReady_) {
    s.PendingCount = static_cast<int>(std::ranges::count_if(
        pending_, [](const Card& card) { return card.Status.empty() && !card.Item.Answered; }));
  } else {
    s.PendingCount = frameCount_;
  }
  s.PendingCount += waitingSessions_;
  s.Pending = pending_;
  for (Card& card : s.Pending) card.Error = Localized(card.Error);
  s.Tasks = tasks_;
  s.TaskUnread = taskUnread_;
  s.Task = task_;
  s.TaskID = taskID_;
  s.TaskLoading = taskLoading_;
  s.TaskError = Localized(taskError_);
  s.Events = events_.List();
  s.HasOlder = hasOlder_;
  s.HistoryLoaded = historyLoaded_;
  s.HistoryError = Localized(historyError_);
  s.Progress = progress_;
  s.Session = session_;
  s.Alerts = alerts_;
  s.Seats = seats_;
  s.MainSeat = mainSeat_;
  s.SeatRoles = seatRoles_;
  s.SeatPlan = seatPlan_;
  s.SeatModels = seatModels_;
  s.TaskDirs = taskDirs_;
  s.Find = find_;
  s.Outgoing = outgoing_;
  for (appstate::Outgoing& row : s.Outgoing) row.Error = Localized(row.Error);
  s.Queue = queue_;
  s.Pairing = pairing_;
  s.PairingError = Localized(pairingError_);
  return s;
}

}  // namespace kuvo::appstate
