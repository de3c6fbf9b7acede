/*
 * Shows notifications through the backend and routes clicks back to them by identifier.
 * ShowContext registers the notification first, asks the backend on the main thread and waits for
 * whichever comes first, the backend's answer or the end of the context; a failure undoes the
 * registration. Clicks, Close and ClearNotifications work on the same locked registry, which
 * shares ownership of what it holds. The lock is released before backend calls and click
 * listeners, since a listener may show or close notifications itself.
 */
#include "orvo/system/notification.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "base/random.h"
#include "base/std_log.h"
#include "orvo/app.h"
#include "orvo/app_parts.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/notification_features.h"

namespace orvo {
namespace {

// The most notifications kept for their own click listeners. An application
// that shows one per event and is seldom brought forward by a click would
// otherwise keep every one it ever showed, options and all.
constexpr size_t kMaxShown = 256;

// A notification shown and the number of its showing.
struct shownEntry {
  std::shared_ptr<Notification> n;
  uint64_t seq = 0;
};

// The notifications shown, by identifier: the kMaxShown shown last.
struct shownNotifications {
  std::mutex mu;  // guards byID and shows
  std::map<std::string, shownEntry> byID;
  uint64_t shows = 0;

  // Forgets the notifications shown first while more than kMaxShown are kept.
  void trimLocked() {
    while (byID.size() > kMaxShown) {
      // A linear scan finds the lowest seq. With 257 entries numbered 1 to 257, number 1 goes; the
      // entry just added has the highest number and so stays.
      auto oldest = byID.begin();
      for (auto it = byID.begin(); it != byID.end(); ++it) {
        if (it->second.seq < oldest->second.seq) oldest = it;
      }
      byID.erase(oldest);
    }
  }
};

shownNotifications& shown() {
  // Allocated once and never destroyed, so a thread still running while the process exits finds
  // the registry and its mutex alive.
  static shownNotifications* r = new shownNotifications();
  return *r;
}

// The first answer wins: the backend's, or the end of the context.
struct showResult {
  std::mutex mu;  // guards settled and contextWon
  bool settled = false;
  bool contextWon = false;
  Completion<base::Error> done;

  // Whether this answer was the first.
  bool settle(Application& app, base::Error err, bool fromContext) {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (settled) return false;
      settled = true;
      // Set together with settled under one lock, so an answer that comes second reads a winner
      // that no longer changes.
      contextWon = fromContext;
    }
    // Delivered outside the lock, and once at most, since later answers have returned above.
    app.deliver(done, std::move(err));
    return true;
  }

  bool wonByContext() {
    std::lock_guard<std::mutex> lock(mu);
    return contextWon;
  }
};

platform::Notification platformRecord(const std::string& id, const NotificationOptions& o) {
  platform::Notification n{.ID = id,
                           .Title = o.Title,
                           .Subtitle = o.Subtitle,
                           .Body = o.Body,
                           .Silent = o.Silent,
                           .Group = o.Group,
                           .Image = o.Image};
  if (o.Sender != nullptr) {
    n.Sender = platform::NotificationSender{
        .ID = o.Sender->ID, .Name = o.Sender->Name, .Avatar = o.Sender->Avatar};
  }
  return n;
}

}  // namespace

std::shared_ptr<Notification> NewNotification(NotificationOptions options) {
  std::shared_ptr<Notification> n(new Notification());
  // The identifier in use is kept apart from the options, so Options() still shows an empty ID
  // when one was generated.
  n->id_ = options.ID;
  if (n->id_.empty()) {
    base::Result<std::string> random = base::RandomText();
    if (!random)
      base::Fatal("orvo: no random notification identifier: " + random.error().Message());
    n->id_ = "orvo-" + *random;
  }
  if (!options.Image.empty()) platform::EnableNotificationImages();
  if (options.Sender != nullptr) {
    // The title is filled into a copy, because the caller's sender is shared and const.
    auto sender = std::make_shared<NotificationSender>(*options.Sender);
    if (sender->Name.empty()) sender->Name = options.Title;
    options.Sender = std::move(sender);
    platform::EnableNotificationSenders();
  }
  n->opts_ = std::move(options);
  return n;
}

base::Result<void> Notification::Show() { return ShowContext(base::Background()); }

base::Result<void> Notification::ShowContext(const base::Context& ctx) {
  Application& app = App();
  app.needsApp("Notification.Show");
  // A context that has already ended returns before the registry is touched, so an earlier
  // notification with this identifier keeps its clicks.
  if (base::Error err = ctx.Err()) return base::Fail(err);

  std::shared_ptr<Notification> self = shared_from_this();
  shownNotifications& r = shown();
  std::shared_ptr<Notification> previous;
  bool hadPrevious;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    auto found = r.byID.find(id_);
    hadPrevious = found != r.byID.end();
    if (hadPrevious) previous = found->second.n;
    // Registered before the backend is asked, so a click that comes ahead of the answer finds its
    // listeners. Showing the same identifier again replaces the entry and gives it a new number,
    // which makes it the last to be trimmed.
    r.byID[id_] = shownEntry{.n = self, .seq = ++r.shows};
    r.trimLocked();
  }

  auto result = std::make_shared<showResult>();
  std::function<bool()> stopWatching = ctx.AfterDone(
      [&app, result, ctx] { (void)result->settle(app, ctx.Err(), /*fromContext=*/true); });

  platform::Notification record = platformRecord(id_, opts_);
  auto show = [&app, result, ctx, record, self, previous] {
    // The context may have ended while this task was queued; then nothing is shown.
    if (ctx.Done()) {
      (void)result->settle(app, ctx.Err(), /*fromContext=*/true);
      return;
    }
    app.backend().ShowNotification(record, [&app, result, self, previous](base::Error err) {
      // Goes on only when the context won. If this answer was the first, or the stopped loop had
      // already settled the result, there is nothing to take back.
      if (result->settle(app, err, /*fromContext=*/false) || !result->wonByContext()) return;
      // The caller was told it failed, yet the system may show it: take it
      // back unless a third notification has the identifier by now.
      app.post([&app, self, previous] {
        std::shared_ptr<Notification> now;
        {
          shownNotifications& r = shown();
          std::lock_guard<std::mutex> lock(r.mu);
          if (auto found = r.byID.find(self->id_); found != r.byID.end()) now = found->second.n;
        }
        // The waiting caller may or may not have undone its registration by now, so the entry can
        // be absent, self or previous; those three still lead to the removal.
        if (now != nullptr && now != self && now != previous) return;
        app.backend().RemoveNotification(self->id_);
      });
    });
  };
  if (app.isMainThread()) {
    // On the main thread the request is made at once. Elsewhere it is queued, and when post
    // refuses it no answer would ever come, so the result is settled here for await to return.
    show();
  } else if (!app.post(show)) {
    (void)result->settle(app, ErrEventLoopStopped(), /*fromContext=*/false);
  }

  base::Error err = app.await(result->done);
  (void)stopWatching();
  if (!err) return base::Ok();
  {
    std::lock_guard<std::mutex> lock(r.mu);
    auto found = r.byID.find(id_);
    // Undone only while the entry is still this notification's: a later showing under the same
    // identifier keeps its place. The restored notification takes over the failed showing's
    // number, so if the first had 5 and the failed second 9, the first is back with 9.
    if (found != r.byID.end() && found->second.n == self) {
      if (hadPrevious) {
        found->second.n = previous;
      } else {
        r.byID.erase(found);
      }
    }
  }
  return base::Fail(err);
}

Unsubscribe Notification::OnClick(std::function<void()> fn) { return onClick_.add(std::move(fn)); }

void Notification::Close() {
  shownNotifications& r = shown();
  {
    std::lock_guard<std::mutex> lock(r.mu);
    auto found = r.byID.find(id_);
    // A notification replaced by another with its identifier does nothing here; otherwise it would
    // remove its successor from the system.
    if (found == r.byID.end() || found->second.n.get() != this) return;
    r.byID.erase(found);
  }
  App().onMain([id = id_] { App().backend().RemoveNotification(id); });
}

bool NotificationsSupported() {
  Application& app = App();
  app.needsApp("NotificationsSupported");
  return app.onMainValue([&app] { return app.backend().NotificationsSupported(); });
}

void ClearNotifications() {
  {
    shownNotifications& r = shown();
    std::lock_guard<std::mutex> lock(r.mu);
    r.byID.clear();
  }
  App().onMain([] { App().backend().RemoveAllNotifications(); });
}

void notificationClicked(const std::string& id) {
  // The copied pointer keeps the notification alive while its listeners run, even if one of them
  // closes it and the registry lets go.
  std::shared_ptr<Notification> n;
  {
    shownNotifications& r = shown();
    std::lock_guard<std::mutex> lock(r.mu);
    if (auto found = r.byID.find(id); found != r.byID.end()) n = found->second.n;
  }
  if (n != nullptr) n->onClick_.fire();
  App().lists().onNotificationClick.fire(id);
}

}  // namespace orvo
