// Agent sessions: the list, its poll while the event stream is open, the
// detection of newly finished sessions, marking them seen, and the nudge
// that wakes the watched terminal's readers.

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"

namespace kuvo::appstate {
namespace {

const zibapi::OwnerSession* findSession(const std::vector<zibapi::OwnerSession>& list,
                                        std::string_view id) {
  for (const zibapi::OwnerSession& session : list) {
    if (session.ID == id) return &session;
  }
  return nullptr;
}

// A session's state and Since in a list; empty and 0 when it is missing.
std::pair<std::string, int64_t> stateIn(const std::vector<zibapi::OwnerSession>& list,
                                        std::string_view id) {
  const zibapi::OwnerSession* found = findSession(list, id);
  if (found == nullptr) return {"", 0};
  return {found->State, found->Since};
}

// Waits d on the clock; false when ctx ended first. Unlike Clock::Sleep, the
// end of ctx takes the timer off the clock at once, on the cancelling thread,
// and no timer is set once ctx has ended: the poll ends when the stream does,
// and the connection loop's own wait that follows is then the only one
// pending.
bool waitOnClock(base::Clock& clock, const base::Context& ctx, base::Duration d) {
  struct Waker {
    std::mutex mu;
    std::condition_variable cv;
    bool woken = false;                  // guarded by mu
    std::shared_ptr<base::Timer> timer;  // guarded by mu
    void Fire() {
      std::shared_ptr<base::Timer> stop;
      {
        std::lock_guard lock(mu);
        woken = true;
        stop = timer;
      }
      if (stop) stop->Stop();
      cv.notify_all();
    }
  };
  auto waker = std::make_shared<Waker>();
  std::function<bool()> unwatch = ctx.AfterDone([waker] { waker->Fire(); });
  {
    std::unique_lock lock(waker->mu);
    if (!waker->woken) {
      waker->timer = clock.AfterFunc(d, [waker] {
        {
          std::lock_guard inner(waker->mu);
          waker->woken = true;
        }
        waker->cv.notify_all();
      });
    }
    waker->cv.wait(lock, [&] { return waker->woken; });
    // The timer's callback holds the waker: letting go of the timer ends
    // that cycle.
    if (waker->timer) std::exchange(waker->timer, nullptr)->Stop();
  }
  unwatch();
  return !ctx.Done();
}

}  // namespace

void State::sessionsPoll(const base::Context& pollCtx) {
  spawn("sessions poll", [this, pollCtx] { pollSessions(pollCtx); });
}

void State::pollSessions(const base::Context& ctx) {
  for (;;) {
    if (ctx.Done()) return;
    bool online = false;
    bool sessionsPushed = false;
    bool seatsPushed = false;
    {
      std::lock_guard lock(mu_);
      online = linkArea_.connection == Connection::Online;
      sessionsPushed = streamArea_.sessionsPushed;
      seatsPushed = streamArea_.seatsPushed;
    }
    // A pushed frame replaces the poll of its list until the stream opens
    // again.
    if (online && !sessionsPushed) RefreshSessions(ctx);
    if (online && !seatsPushed) RefreshSeatStatus(ctx);
    if (!waitOnClock(*deps_.Clock, ctx, deps_.SessionsInterval)) return;
  }
}

void State::RefreshSessions(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return;
  const int64_t stamp = nowMillis();
  const uint64_t pushes = pushesOf(&detail::StreamArea::sessionsPushes);
  base::Result<zibapi::SessionsResponse> reply = api->Sessions(ctx);
  if (ctx.Done()) return;
  const detail::ListRead from{api.get(), pushes};
  if (!reply) {
    applySessions({}, reply.error(), stamp, from);
    return;
  }
  applySessions(std::move(*reply), base::Error(), stamp, from);
}

bool State::readStaleLocked(const detail::ListRead& from, uint64_t pushes) const {
  if (from.stream != nullptr) return from.stream->Done();
  if (from.api == nullptr) return false;
  // A list pushed since the read was sent is the newer one: the stream
  // pushes every change, so it stands until the next push.
  return !askedCurrentLocked(from.api) || pushes != from.pushes;
}

void State::applySessions(zibapi::SessionsResponse reply, const base::Error& err, int64_t stamp,
                          const detail::ListRead& from) {
  if (err) {
    const std::string text = Describe(kDescribe, err);
    bool differs = false;
    {
      std::lock_guard lock(mu_);
      if (readStaleLocked(from, streamArea_.sessionsPushes)) return;
      differs = sessionsArea_.sessionsErr != text;
      sessionsArea_.sessionsErr = text;
    }
    if (differs) changed();
    return;
  }
  std::vector<zibapi::OwnerSession> fresh =
      std::move(reply.Sessions).value_or(std::vector<zibapi::OwnerSession>{});
  std::vector<std::string> hosts =
      std::move(reply.Unreachable).value_or(std::vector<std::string>{});
  std::vector<zibapi::OwnerSession> finished;
  bool unchanged = false;
  {
    std::lock_guard lock(mu_);
    // A list read before Unpair must not bring the forgotten Macs' sessions
    // back, nor one read before a pushed list the sessions it shows now.
    if (readStaleLocked(from, streamArea_.sessionsPushes)) return;
    detail::SessionsArea& area = sessionsArea_;
    if (!area.closedSessions.empty()) {
      // A closed session the engine no longer lists is forgotten; the
      // listed ones are judged before any is hidden.
      std::erase_if(area.closedSessions, [&](const auto& closed) {
        return findSession(fresh, closed.first) == nullptr;
      });
      std::erase_if(fresh, [&](const zibapi::OwnerSession& session) {
        auto closed = area.closedSessions.find(session.ID);
        return closed != area.closedSessions.end() && closed->second == session.Since;
      });
    }
    const SharedList<zibapi::OwnerSession> stored = area.ownerSessions;
    if (area.sessionsLoaded) {
      RecordBefore<zibapi::OwnerSession> find(*stored);
      for (size_t i = 0; i < fresh.size(); i++) {
        const zibapi::OwnerSession& session = fresh[i];
        if (session.State != "done" || session.Seen) continue;
        const size_t j = find.Find(i, session.ID);
        const zibapi::OwnerSession* before = j < stored->size() ? &(*stored)[j] : nullptr;
        const bool changedState =
            before != nullptr && (before->State != session.State || before->Since != session.Since);
        const bool newSince = before == nullptr && session.Since >= area.sessionsAt;
        if (changedState || newSince) finished.push_back(session);
      }
    }
    if (!area.terminal.ID.empty() &&
        stateIn(*stored, area.terminal.ID) != stateIn(fresh, area.terminal.ID))
      fireNudgeLocked();
    area.sessionsAt = stamp;
    const std::shared_ptr<const SessionRevisionList> numbered = area.sessionRevisions;
    storeOwnerSessionsLocked(
        std::make_shared<const std::vector<zibapi::OwnerSession>>(std::move(fresh)));
    // Every record keeps its number at its place exactly when the list is
    // the one before, field by field.
    unchanged = area.sessionsLoaded && area.sessionsErr.empty() &&
                area.sessionRevisions->numbers == numbered->numbers && *area.unreachable == hosts;
    area.unreachable = std::make_shared<const std::vector<std::string>>(std::move(hosts));
    area.sessionsLoaded = true;
    area.sessionsErr.clear();
  }
  if (!unchanged) changed();
  if (deps_.NotifyDone) {
    for (const zibapi::OwnerSession& session : finished) deps_.NotifyDone(session);
  }
}

void State::MarkSessionSeen(const base::Context& ctx, const zibapi::OwnerSession& session) {
  if (session.State != "done") return;
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return;
  if (!api->MarkSessionSeen(ctx, session.ID, session.Since)) return;
  {
    std::lock_guard lock(mu_);
    // Selecting a session seen already changes nothing: no new list, whose
    // copy, numbering and redrawn group would cost the list's length.
    const auto same = [&](const zibapi::OwnerSession& stored) {
      return stored.ID == session.ID && stored.Since == session.Since;
    };
    const auto unseen = [&](const zibapi::OwnerSession& stored) {
      return same(stored) && !stored.Seen;
    };
    if (std::ranges::none_of(*sessionsArea_.ownerSessions, unseen)) return;
    auto list = std::make_shared<std::vector<zibapi::OwnerSession>>(*sessionsArea_.ownerSessions);
    for (zibapi::OwnerSession& stored : *list) {
      if (same(stored)) stored.Seen = true;
    }
    storeOwnerSessionsLocked(std::move(list));
  }
  changed();
}

void State::SetFront(bool front) {
  std::lock_guard lock(mu_);
  if (sessionsArea_.back == !front) return;
  sessionsArea_.back = !front;
  if (front) fireNudgeLocked();
}

base::Context State::nudged() const {
  std::lock_guard lock(mu_);
  return sessionsArea_.nudge;
}

void State::fireNudgeLocked() {
  // Every reader waiting on the current signal wakes; each then takes the
  // new one.
  base::CancelFunc fire = std::exchange(sessionsArea_.fireNudge, nullptr);
  std::tie(sessionsArea_.nudge, sessionsArea_.fireNudge) = base::WithCancel(base::Background());
  fire();
}

void State::actedLocked() {
  sessionsArea_.actedAt = deps_.Clock->Now();
  fireNudgeLocked();
}

}  // namespace kuvo::appstate
