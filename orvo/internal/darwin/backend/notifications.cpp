// Desktop notifications through UserNotifications.

#include "orvo/internal/darwin/backend/notifications.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "base/error.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/app_handler.h"
#include "orvo/internal/platform/notification_features.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::darwin::backend {
namespace {

constexpr std::string_view kCenterClass = "UNUserNotificationCenter";
// Banner, list and sound: a notification shows even while the application
// is in front.
constexpr Word kPresentBannerListSound = 2 | 8 | 16;
constexpr Word kAuthorizeBadgeSoundAlert = 1 | 2 | 4;
constexpr std::int64_t kNotificationsNotAllowed = 1;

Id notificationCenter() { return send(classNamed(kCenterClass), "currentNotificationCenter"); }

// A null error means success. The domain is compared along with the code because a code has a
// meaning only within its domain; other errors are converted as they are.
base::Error notificationError(Id error) {
  if (error == 0) return {};
  if (goString(send(error, "domain")) == "UNErrorDomain" &&
      sendInt(error, "code") == kNotificationsNotAllowed) {
    return platform::ErrNotificationsDenied();
  }
  return nsError(error);
}

// Runs a member of the current backend on the main thread (at once when
// already there); nothing once the backend is gone.
void onMain(void (Backend::*fn)()) {
  Backend* b = current();
  if (b == nullptr) return;
  b->runOnMain([fn] {
    // Asks for the backend again, since it may have gone between the posting of this task and its
    // run.
    if (Backend* now = current()) (now->*fn)();
  });
}

void willPresent(Id, Sel, Id, Id, Id handler) { callBlock(handler, kPresentBannerListSound); }

void didReceive(Id, Sel, Id, Id response, Id handler) {
  // Copied into a std::string inside the pool, so the id outlives the system's objects when the
  // click is handled later on the main thread.
  std::string id = withPool([&] {
    return goString(send(send(send(response, "notification"), "request"), "identifier"));
  });
  Backend* b = current();
  if (b != nullptr) {
    b->runOnMain([id] {
      Backend* now = current();
      if (now != nullptr && now->h != nullptr) now->h->NotificationClicked(id);
    });
  }
  // Called even when there is no backend, because the system waits for this handler. It does not
  // wait for a click that was posted to the main thread.
  callBlock(handler);
}

// The picture as a temporary file attached to content; the callback that
// removes the file once the system has answered, or done unchanged when the
// picture cannot be attached.
std::function<void(base::Error)> attachImage(Id content, const platform::Bytes& image,
                                             std::function<void(base::Error)> done) {
  // The size check guards the three reads. Data without these leading bytes is named .png,
  // whatever it holds; the system goes by the extension to tell the file's type.
  bool jpeg = image.size() > 2 && image[0] == 0xFF && image[1] == 0xD8 && image[2] == 0xFF;
  std::string extension = jpeg ? ".jpg" : ".png";
  std::error_code ec;
  std::string path =
      (std::filesystem::temp_directory_path(ec) / ("orvo-notification-XXXXXX" + extension))
          .string();
  if (ec) return done;
  // mkstemps replaces the XXXXXX within path, so path names the real file afterwards. The length,
  // 4 for ".jpg", tells it which ending to leave alone.
  int fd = mkstemps(path.data(), static_cast<int>(extension.size()));
  if (fd < 0) return done;
  std::size_t written = 0;
  // A write may take fewer bytes than asked for, so each round goes on from what is already
  // written. An error or zero ends the loop, and the size comparison below catches the shortfall.
  while (written < image.size()) {
    ssize_t n = write(fd, image.data() + written, image.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // close stands first in the condition so that the descriptor is closed after a short write too.
  if (close(fd) != 0 || written != image.size()) {
    std::filesystem::remove(path, ec);
    return done;
  }
  Id error = 0;
  Id attachment = send(classNamed("UNNotificationAttachment"),
                       "attachmentWithIdentifier:URL:options:error:", nsString(""), fileURL(path),
                       Id{0}, &error);
  if (attachment == 0) {
    std::filesystem::remove(path, ec);
    return done;
  }
  Id one[] = {attachment};
  send(content, "setAttachments:", nsArray(one));
  // The callback owns copies of the path and done, and the file stays until the answer comes. A
  // failed removal does not change the result done receives.
  return [path, done = std::move(done)](base::Error err) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    done(std::move(err));
  };
}

}  // namespace

void registerNotificationDelegate() {
  if (!hasClass(kCenterClass)) return;
  // The type strings must agree with willPresent and didReceive: after self and the selector come
  // two objects and a block.
  classDef("OrVoNotificationDelegate", "NSObject", {"UNUserNotificationCenterDelegate"},
           {method("userNotificationCenter:willPresentNotification:withCompletionHandler:",
                   &willPresent, "v@:@@@?"),
            method("userNotificationCenter:didReceiveNotificationResponse:withCompletionHandler:",
                   &didReceive, "v@:@@@?")});
}

void Backend::attachNotificationDelegate() {
  if (!NotificationsSupported()) return;
  // The center holds its delegate weakly, so notifyDelegate is what keeps the object alive.
  notifyDelegate = alloc("OrVoNotificationDelegate");
  withPool([&] { send(notificationCenter(), "setDelegate:", notifyDelegate.get()); });
}

// Checked by the public entry points before they reach notificationCenter(); a missing package or
// a missing class each make the answer false.
bool Backend::NotificationsSupported() {
  return controller_.Package().has_value() && hasClass(kCenterClass);
}

void Backend::ShowNotification(const platform::Notification& n,
                               std::function<void(base::Error)> done) {
  if (!NotificationsSupported()) {
    done(platform::ErrUnsupported());
    return;
  }
  if (notifyAnswered) {
    addNotification(n, std::move(done));
    return;
  }
  notifyWaiting.push_back({n, std::move(done)});
  // The first waiting notification asks for permission, and the rest join its queue: three calls
  // before the answer make one request and three entries.
  if (notifyWaiting.size() > 1) return;
  withPool([&] {
    // Granted or not: a refusal shows as each submission's error.
    Id block = newBlock<void(bool, Id)>([](bool, Id) { onMain(&Backend::authorizationAnswered); });
    send(notificationCenter(),
         "requestAuthorizationWithOptions:completionHandler:", kAuthorizeBadgeSoundAlert, block);
    // Gives up this function's reference; the center keeps its own until it answers. The same
    // holds for the block in submitNotification.
    releaseBlock(block);
  });
}

void Backend::authorizationAnswered() {
  notifyAnswered = true;
  // The flag is set and the queue emptied before the loop, so a ShowNotification made from a
  // callback submits directly and does not alter the list being walked.
  std::vector<waitingNotification> waiting = std::exchange(notifyWaiting, {});
  for (waitingNotification& w : waiting) addNotification(w.n, std::move(w.done));
}

void Backend::addNotification(const platform::Notification& n,
                              std::function<void(base::Error)> done) {
  withPool([&] {
    Id content = send(send(send(classNamed("UNMutableNotificationContent"), "alloc"), "init"),
                      "autorelease");
    send(content, "setTitle:", nsString(n.Title));
    if (!n.Subtitle.empty()) send(content, "setSubtitle:", nsString(n.Subtitle));
    send(content, "setBody:", nsString(n.Body));
    if (!n.Silent) {
      send(content, "setSound:", send(classNamed("UNNotificationSound"), "defaultSound"));
    }
    if (!n.Group.empty()) send(content, "setThreadIdentifier:", nsString(n.Group));
    if (!n.Image.empty() && platform::NotificationImagesEnabled()) {
      // From here done also removes the temporary file, if the picture was attached.
      done = attachImage(content, n.Image, std::move(done));
    }
    submitNotification(n, content, std::move(done));
  });
}

void Backend::submitNotification(const platform::Notification& n, Id content,
                                 std::function<void(base::Error)> done) {
  Id request = send(classNamed("UNNotificationRequest"),
                    "requestWithIdentifier:content:trigger:", nsString(n.ID), content, Id{0});
  Id block = newBlock<void(Id)>([done = std::move(done)](Id error) {
    // The completion may run off the main thread. The error object is turned into a base::Error
    // here, while it is still valid, and only that value travels to the main thread.
    base::Error err = withPool([&] { return notificationError(error); });
    if (Backend* b = current()) b->runOnMain([done, err] { done(err); });
  });
  send(notificationCenter(), "addNotificationRequest:withCompletionHandler:", request, block);
  releaseBlock(block);
}

void Backend::RemoveNotification(const std::string& id) {
  if (!NotificationsSupported()) return;
  std::vector<std::function<void(base::Error)>> withdrawn;
  // A notification still waiting for permission is unknown to the system, so it is taken out of
  // the queue here and its done gets no error. The callbacks run after erase_if because one of
  // them may call back and change notifyWaiting.
  std::erase_if(notifyWaiting, [&](waitingNotification& w) {
    if (w.n.ID != id) return false;
    withdrawn.push_back(std::move(w.done));
    return true;
  });
  for (auto& done : withdrawn) done({});
  withPool([&] {
    Id one[] = {nsString(id)};
    // Whether the notification was already shown is not known here, so both the delivered and the
    // pending ones are asked to drop the id.
    send(notificationCenter(), "removeDeliveredNotificationsWithIdentifiers:", nsArray(one));
    send(notificationCenter(), "removePendingNotificationRequestsWithIdentifiers:", nsArray(one));
  });
}

void Backend::RemoveAllNotifications() {
  if (!NotificationsSupported()) return;
  // The queue is swapped out first, so a callback that shows a new notification adds to a fresh
  // queue and not to the one being walked.
  std::vector<waitingNotification> waiting = std::exchange(notifyWaiting, {});
  for (waitingNotification& w : waiting) w.done({});
  withPool([&] {
    send(notificationCenter(), "removeAllDeliveredNotifications");
    send(notificationCenter(), "removeAllPendingNotificationRequests");
  });
}

}  // namespace orvo::darwin::backend
