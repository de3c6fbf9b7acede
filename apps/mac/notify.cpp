// The application's desktop notifications: showing them and logging how it
// went.

#include <chrono>

#include "apps/mac/app.h"
#include "apps/mac/locales/messages.h"
#include "orvo/notification.h"

namespace kuvo::mac {

void App::sendTestNotification() {
  if (!desktop || !orvo::NotificationsSupported()) {
    log.Warn("notification unsupported", "kind", "test");
    return;
  }
  std::int64_t nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now().time_since_epoch()).count();
  std::shared_ptr<orvo::Notification> n = orvo::NewNotification({
      .ID = "zib-test:" + std::to_string(nanos),
      .Title = locales::TrayTest(),
      .Body = locales::TrayTestBody(),
      .Group = "zib-test",
  });
  run([this, n] { notificationResult("test", n->Show()); });
}

void App::notificationResult(std::string_view kind, const base::Result<void>& shown) {
  if (shown) {
    log.Info("notification shown", "kind", kind);
    return;
  }
  // The user's own choice gets its own line, so that a support request can
  // tell it from a failure.
  if (base::Is(shown.error(), orvo::ErrNotificationsDenied())) {
    log.Error("系统没给通知权限", "kind", kind, "err", shown.error().Message());
    return;
  }
  log.Error("notification failed", "kind", kind, "err", shown.error().Message());
}

}  // namespace kuvo::mac
