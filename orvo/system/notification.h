#pragma once

// Desktop notifications: a title, subtitle and body, a group, an optional
// picture and an optional sender, shown through the backend. The framework
// keeps each shown notification by identifier until another with the same
// identifier replaces it, its showing fails, ClearNotifications runs or 256
// shown after it are kept, so a click reaches that notification's own
// listeners and then the application's notification-click listeners
// (Application::OnNotificationClick), which alone hear a click on an older
// one.
//
//   std::shared_ptr<orvo::Notification> n =
//       orvo::NewNotification({.ID = "task:7", .Title = "Done", .Body = "Task 7 finished"});
//   n->OnClick([] { openTask(7); });
//   if (base::Result<void> shown = n->ShowContext(ctx); !shown) log(shown.error());
//
// Thread contract: any thread. Backend calls run on the main thread; the
// registry has its own lock and listeners run outside it, on the main thread
// for clicks.

#include <functional>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "orvo/events.h"
#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/notification_features.h"

namespace orvo {

struct NotificationSender {
  std::string ID;
  // Empty takes the notification's title.
  std::string Name;
  // Picture bytes; empty for none.
  platform::Bytes Avatar;
};

struct NotificationOptions {
  // Empty gets a fresh "orvo-" identifier.
  std::string ID;
  std::string Title;
  std::string Subtitle;
  std::string Body;
  bool Silent = false;  // no sound
  // Notifications of one group are shown together.
  std::string Group;
  // Picture bytes; empty for none.
  platform::Bytes Image;
  // Null for none: the notification then comes from the application.
  std::shared_ptr<const NotificationSender> Sender;
};

// "orvo: the user does not allow notifications": the system refused because
// the user has not allowed the application's notifications.
// The backend's own value, so that its refusals match.
using platform::ErrNotificationsDenied;

class Notification : public std::enable_shared_from_this<Notification> {
 public:
  // The identifier actually used.
  const std::string& ID() const { return id_; }
  // The options as given (ID as the caller gave it), with the sender's name filled in.
  const NotificationOptions& Options() const { return opts_; }

  // Shows it and waits for the system's answer, or for the end of ctx (its
  // error then; should the system still deliver it, it is removed again).
  // On failure the registry maps the identifier back to what it held before.
  // On the main thread before App.Run it stops the program.
  [[nodiscard]] base::Result<void> ShowContext(const base::Context& ctx);
  // ShowContext with a context that never ends.
  [[nodiscard]] base::Result<void> Show();
  // Called on the main thread when the user answers this notification.
  Unsubscribe OnClick(std::function<void()> fn);
  // Forgets it and removes it from the system, when it is still the one
  // shown under its identifier.
  void Close();

 private:
  friend std::shared_ptr<Notification> NewNotification(NotificationOptions options);
  friend void notificationClicked(const std::string& id);
  Notification() = default;

  std::string id_;
  NotificationOptions opts_;
  Listeners<> onClick_;
};

// A notification of the options: the picture and sender are copied; a
// picture or a sender switches the backend's support for it on for the
// process. Stops the program when the system's random source fails.
std::shared_ptr<Notification> NewNotification(NotificationOptions options);

// Whether desktop notifications can be shown; asked on the main thread. On
// the main thread before App.Run it stops the program.
bool NotificationsSupported();

// Forgets every notification and removes the application's pending and
// delivered ones from the system.
void ClearNotifications();

// ---- Framework-internal ----

// Routes a click: the notification's own listeners, then the application's.
void notificationClicked(const std::string& id);

}  // namespace orvo
