// Desktop notifications through UserNotifications.

#include "orvo/internal/darwin/backend/system/notifications.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "base/error.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/system/image_types.h"
#include "orvo/internal/darwin/loader.h"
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
// Adds up to 7. Badge permission is requested although the notifications built here set no badge.
constexpr Word kAuthorizeBadgeSoundAlert = 1 | 2 | 4;
// Means "not allowed" only together with the UNErrorDomain domain, which notificationError checks
// first.
constexpr std::int64_t kNotificationsNotAllowed = 1;

// Must be reached only after NotificationsSupported() has said yes: the class may be absent, and
// the system's centre needs a packaged application.
Id notificationCenter() { return send(classNamed(kCenterClass), "currentNotificationCenter"); }

base::Error notificationError(Id error) {
  if (error == 0) return {};
  // Error codes are unique only within their domain, so a code 1 from elsewhere stays an ordinary
  // system error.
  if (goString(send(error, "domain")) == "UNErrorDomain" &&
      sendInt(error, "code") == kNotificationsNotAllowed) {
    return platform::ErrNotificationsDenied();
  }
  return nsError(error);
}

// Runs a member of the current backend on the main thread (at once when
// already there); nothing once the backend is gone.
void onMain(void (Backend::*fn)()) {
  // The backend is looked up here and again inside the closure, because it may go away between the
  // post and the moment the main thread runs it.
  Backend* b = current();
  if (b == nullptr) return;
  b->runOnMain([fn] {
    if (Backend* now = current()) (now->*fn)();
  });
}

// The system waits for this handler before it decides how to present, so it is called at once,
// with 2 + 8 + 16 = 26.
void willPresent(Id, Sel, Id, Id, Id handler) { callBlock(handler, kPresentBannerListSound); }

// Reports a response as a click on its notification. The response's action is not read, so a
// dismissal reported here counts as well.
void didReceive(Id, Sel, Id, Id response, Id handler) {
  // The identifier is turned into a std::string on the calling thread, so the closure carries no
  // Objective-C object to the main thread.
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
  // Called without waiting for the main thread, and also when there is no backend, since the
  // system expects its handler to be called in every case.
  callBlock(handler);
}

// The picture as a temporary file attached to content; the callback that
// removes the file once the system has answered, or done unchanged when the
// picture cannot be attached.
std::function<void(base::Error)> attachImage(Id content, const platform::Bytes& image,
                                             std::function<void(base::Error)> done) {
  // JPEG data starts with FF D8 FF. The size test keeps the three reads in range, so the two bytes
  // FF D8 alone become ".png", as does every other format. The extension matters because the
  // system infers the attachment's type from it when no options are given.
  bool jpeg = image.size() > 2 && image[0] == 0xFF && image[1] == 0xD8 && image[2] == 0xFF;
  std::string extension = jpeg ? ".jpg" : ".png";
  std::error_code ec;
  std::string path =
      (std::filesystem::temp_directory_path(ec) / ("orvo-notification-XXXXXX" + extension))
          .string();
  // Without a temporary directory the path would be a bare relative name, so this check must come
  // before the file is created.
  if (ec) return done;
  // Replaces the six X's in path itself and creates the file. The suffix length, 4 for both
  // extensions, tells it to leave the ending alone.
  int fd = mkstemps(path.data(), static_cast<int>(extension.size()));
  if (fd < 0) return done;
  std::size_t written = 0;
  // One write may take fewer bytes than asked, so the loop goes on from where the last one stopped
  // and gives up on an error or on zero.
  while (written < image.size()) {
    ssize_t n = write(fd, image.data() + written, image.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // The close stands first in the condition so that it runs even after a short write. A file that
  // is incomplete is removed, and the notification goes on without its picture.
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
  // From here on the callback owns the file. It removes it before calling done, so a caller told
  // of the result no longer finds it, and a failed removal is ignored because it changes nothing
  // about the notification. The earlier returns hand back done unwrapped, as they leave no file to
  // clean up.
  return [path, done = std::move(done)](base::Error err) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    done(std::move(err));
  };
}

// ---- Communication notifications ----

constexpr std::string_view kIntentsPath = "/System/Library/Frameworks/Intents.framework/Intents";
constexpr std::string_view kCommunicationEntitlement =
    "com.apple.developer.usernotifications.communication";
constexpr Word kPersonHandleUnknown = 0;
constexpr Word kSuggestionNone = 0;
constexpr Word kOutgoingMessageText = 1;
constexpr Word kInteractionIncoming = 2;

// Whether the system may show a sender's name and picture: Intents is there,
// the content can be updated from an intent, and the application holds
// Apple's communication entitlement.
bool checkCommunicationAuthorization() {
  // Opening the framework also registers its classes, so it has to come before the class lookup.
  if (!darwin::detail::openLibrary(kIntentsPath) || !hasClass("INSendMessageIntent")) {
    return false;
  }
  // Asks the class about its instances, so no content object has to be created for the check.
  if (!sendBool(classNamed("UNMutableNotificationContent"),
                "instancesRespondToSelector:", sel("contentByUpdatingWithProvider:error:").word)) {
    return false;
  }
  base::Result<void*> security = darwin::detail::openLibrary(kSecurityPath);
  if (!security) return false;
  base::Result<void*> createSelf =
      darwin::detail::librarySymbol(*security, "SecTaskCreateFromSelf");
  base::Result<void*> copyValue =
      darwin::detail::librarySymbol(*security, "SecTaskCopyValueForEntitlement");
  base::Result<void*> coreFoundation = darwin::detail::openLibrary(kCoreFoundationPath);
  if (!createSelf || !copyValue || !coreFoundation) return false;
  base::Result<void*> cfRelease = darwin::detail::librarySymbol(*coreFoundation, "CFRelease");
  if (!cfRelease) return false;
  auto* create = reinterpret_cast<Id (*)(Id)>(*createSelf);
  auto* copy = reinterpret_cast<Id (*)(Id, Id, Id*)>(*copyValue);
  auto* releaseCF = reinterpret_cast<void (*)(Id)>(*cfRelease);
  // Create and Copy functions return owned objects, so both task and value are released below. Nil
  // selects the default allocator.
  Id task = create(Id{0});
  if (task == 0) return false;
  Id value =
      withPool([&] { return copy(task, nsString(kCommunicationEntitlement), /*error=*/nullptr); });
  // An absent entitlement comes back as nil and counts as no. The value is read before it is
  // released, and CFRelease must not be given null.
  bool entitled = value != 0 && sendBool(value, "boolValue");
  if (value != 0) releaseCF(value);
  releaseCF(task);
  return entitled;
}

// Computed on first need; the main thread is its only reader.
bool communicationAuthorized() {
  static const bool authorized = checkCommunicationAuthorization();
  return authorized;
}

// The avatar as PNG data through the image's TIFF form; nil when the bytes
// are no picture.
Id communicationAvatar(const platform::Bytes& avatar) {
  Id image = send(send(classNamed("NSImage"), "alloc"), "initWithData:", nsData(avatar));
  if (image == 0) return 0;
  Id tiff = send(image, "TIFFRepresentation");
  // Each step runs only if the one before gave an object, so one failure carries through as 0 to
  // the final check.
  Id rep = tiff == 0 ? 0 : send(classNamed("NSBitmapImageRep"), "imageRepWithData:", tiff);
  Id png = rep == 0 ? 0
                    : send(rep, "representationUsingType:properties:", kPNGFileType,
                           send(classNamed("NSDictionary"), "dictionary"));
  // Balances the alloc above. The PNG data is autoreleased and lives on only until the caller's
  // pool ends, so this must be called inside withPool.
  release(image);
  if (png == 0 || sendInt(png, "length") == 0) return 0;
  return png;
}

// The message intent naming the sender (owned), or nil when the sender has
// no identifier or no usable avatar.
Id communicationIntent(const platform::Notification& n) {
  // An empty result sends addNotification back to the plain style. The sender's name is not
  // checked.
  if (!n.Sender || n.Sender->ID.empty() || n.Sender->Avatar.empty()) return 0;
  Id png = communicationAvatar(n.Sender->Avatar);
  if (png == 0) return 0;
  Id handle = send(send(classNamed("INPersonHandle"), "alloc"),
                   "initWithValue:type:", nsString(n.Sender->ID), kPersonHandleUnknown);
  Id image = send(classNamed("INImage"), "imageWithImageData:", png);
  Id person = send(send(classNamed("INPerson"), "alloc"),
                   "initWithPersonHandle:nameComponents:displayName:image:contactIdentifier:"
                   "customIdentifier:isMe:suggestionType:",
                   handle, Id{0}, nsString(n.Sender->Name), image, Id{0}, nsString(n.Sender->ID),
                   boolArg(false), kSuggestionNone);
  std::string text = n.Body;
  // Joins subtitle and body, because this text later becomes the whole body: "S" and "B" give
  // "S\nB", and an empty body gives just "S" without a trailing line break.
  if (!n.Subtitle.empty()) text = n.Body.empty() ? n.Subtitle : n.Subtitle + "\n" + n.Body;
  // Notifications of one group share a conversation; without a group, each identifier forms a
  // conversation of its own.
  Id intent = send(send(classNamed("INSendMessageIntent"), "alloc"),
                   "initWithRecipients:outgoingMessageType:content:speakableGroupName:"
                   "conversationIdentifier:serviceName:sender:attachments:",
                   Id{0}, kOutgoingMessageText, nsString(text), Id{0},
                   nsString(n.Group.empty() ? n.ID : n.Group), Id{0}, person, Id{0});
  // Handle and person came from alloc and are released once the intent has been built with them.
  // The image was autoreleased and needs no release.
  release(handle);
  release(person);
  return intent;
}

// The interaction that donates intent (owned).
Id communicationInteraction(Id intent) {
  Id interaction =
      send(send(classNamed("INInteraction"), "alloc"), "initWithIntent:response:", intent, Id{0});
  send(interaction, "setDirection:", kInteractionIncoming);
  return interaction;
}

// The content in the system's communication style, or content itself when
// the system cannot update it.
Id communicationContent(Id content, Id intent) {
  // Works on a copy, so that content is still unaltered when the update fails and it is returned
  // as the fallback.
  Id copy = send(send(content, "mutableCopy"), "autorelease");
  send(copy, "setBody:", send(intent, "content"));
  Id error = 0;
  Id updated = send(copy, "contentByUpdatingWithProvider:error:", intent, &error);
  if (error != 0 || updated == 0) return content;
  return updated;
}

}  // namespace

// Holds a communication notification's callback while its interaction is
// donated: finish (with the submission's result) and cancel (without error)
// each reach it at most once, and only the first of them does.
struct Backend::preparingNotification {
  // Empty once the notification has been finished or withdrawn; the donation's closure tests it to
  // learn whether to go on.
  std::function<void(base::Error)> done;
  void finish(base::Error err) {
    // The callback is taken out before it is called, so a second finish or cancel, even one made
    // from inside the callback, finds nothing to run.
    if (std::function<void(base::Error)> d = std::exchange(done, nullptr)) d(std::move(err));
  }
  void cancel() { finish({}); }
};

// Returns false with done untouched, so that the caller can submit the plain notification, or true
// once it has taken done over. Donation is asynchronous, so true means only that the notification
// is under way.
bool Backend::addCommunicationNotification(const platform::Notification& n, Id content,
                                           std::function<void(base::Error)>& done) {
  if (!communicationAuthorized()) return false;
  Id intent = communicationIntent(n);
  if (intent == 0) return false;
  auto preparing = std::make_shared<preparingNotification>();
  preparing->done = std::move(done);
  // Lets RemoveNotification, or a new show under the same identifier, find and cancel this one
  // before the donation is answered.
  notifyPreparing[n.ID] = preparing;
  // The content is autoreleased and would end with the caller's pool, but the completion block
  // needs it later. Intent and interaction are already owned, and the closure below releases all
  // three.
  retain(content);
  Id interaction = communicationInteraction(intent);
  Id block = newBlock<void(Id)>([n, content, intent, interaction, preparing](Id error) {
    Backend* b = current();
    if (b == nullptr) return;
    // Only whether an error came is passed on, so the error object itself need not outlive the
    // block.
    b->runOnMain([n, content, intent, interaction, preparing, donated = error == 0] {
      withPool([&] {
        Backend* now = current();
        // An empty done means this one was withdrawn. The erase must then be skipped, because the
        // identifier may by now belong to a newer preparation; the releases below still run.
        if (now != nullptr && preparing->done) {
          now->notifyPreparing.erase(n.ID);
          // A failed donation costs only the communication style: the plain content is shown
          // instead.
          Id shown = donated ? communicationContent(content, intent) : content;
          now->submitNotification(
              n, shown, [preparing](base::Error err) { preparing->finish(std::move(err)); });
        }
        release(content);
        release(intent);
        release(interaction);
      });
    });
  });
  send(interaction, "donateInteractionWithCompletion:", block);
  // Drops this code's own reference; the framework holds on to the block until it has called it.
  releaseBlock(block);
  return true;
}

void Backend::withdrawPreparing(const std::string& id) {
  auto found = notifyPreparing.find(id);
  if (found == notifyPreparing.end()) return;
  // The local pointer keeps the entry alive past the erase. Erasing comes before cancelling
  // because the callback may itself show or remove notifications and so change the map.
  std::shared_ptr<preparingNotification> preparing = found->second;
  notifyPreparing.erase(found);
  preparing->cancel();
}

void registerNotificationDelegate() {
  // Runs before attachNotificationDelegate, which allocates this class by name under the same
  // class check.
  if (!hasClass(kCenterClass)) return;
  classDef("OrVoNotificationDelegate", "NSObject", {"UNUserNotificationCenterDelegate"},
           {method("userNotificationCenter:willPresentNotification:withCompletionHandler:",
                   &willPresent, "v@:@@@?"),
            method("userNotificationCenter:didReceiveNotificationResponse:withCompletionHandler:",
                   &didReceive, "v@:@@@?")});
}

void Backend::attachNotificationDelegate() {
  if (!NotificationsSupported()) return;
  // The centre refers to its delegate only weakly, so this member is what keeps it alive.
  notifyDelegate = alloc("OrVoNotificationDelegate");
  withPool([&] { send(notificationCenter(), "setDelegate:", notifyDelegate.get()); });
}

bool Backend::NotificationsSupported() {
  // Both are needed: the framework's class and an application package.
  return controller_.Package().has_value() && hasClass(kCenterClass);
}

// Completes at once as unsupported, submits directly after the authorization answer, or queues
// until it comes.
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
  // Only the notification that makes the queue non-empty asks for permission. With three shown in
  // a row the sizes are 1, 2 and 3, so one request is made.
  if (notifyWaiting.size() > 1) return;
  withPool([&] {
    // Granted or not: a refusal shows as each submission's error.
    Id block = newBlock<void(bool, Id)>([](bool, Id) { onMain(&Backend::authorizationAnswered); });
    send(notificationCenter(),
         "requestAuthorizationWithOptions:completionHandler:", kAuthorizeBadgeSoundAlert, block);
    releaseBlock(block);
  });
}

void Backend::authorizationAnswered() {
  // Set before the queue is emptied, so that a notification shown from a callback in the loop is
  // submitted directly and does not wait for an answer that has already come.
  notifyAnswered = true;
  // Taken out whole, since callbacks run by addNotification may change notifyWaiting while the
  // loop is running.
  std::vector<waitingNotification> waiting = std::exchange(notifyWaiting, {});
  for (waitingNotification& w : waiting) addNotification(w.n, std::move(w.done));
}

void Backend::addNotification(const platform::Notification& n,
                              std::function<void(base::Error)> done) {
  // A notification shown again under the same identifier replaces the one
  // still being prepared, which then completes without being shown.
  withdrawPreparing(n.ID);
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
    // The picture is attached before the communication attempt, so that either style carries it
    // and done already includes the file's removal.
    if (!n.Image.empty() && platform::NotificationImagesEnabled()) {
      done = attachImage(content, n.Image, std::move(done));
    }
    // done is passed by reference and moved from only when this returns true, so the submission
    // below still has it otherwise.
    if (n.Sender && platform::NotificationSendersEnabled() &&
        addCommunicationNotification(n, content, done)) {
      return;
    }
    submitNotification(n, content, std::move(done));
  });
}

void Backend::submitNotification(const platform::Notification& n, Id content,
                                 std::function<void(base::Error)> done) {
  // No trigger means delivery right away. A request with an identifier already in use replaces the
  // earlier one.
  Id request = send(classNamed("UNNotificationRequest"),
                    "requestWithIdentifier:content:trigger:", nsString(n.ID), content, Id{0});
  Id block = newBlock<void(Id)>([done = std::move(done)](Id error) {
    // The system's error is converted on the calling thread; only the resulting base::Error
    // travels to the main thread, where done runs.
    base::Error err = withPool([&] { return notificationError(error); });
    if (Backend* b = current()) b->runOnMain([done, err] { done(err); });
  });
  send(notificationCenter(), "addNotificationRequest:withCompletionHandler:", request, block);
  releaseBlock(block);
}

void Backend::RemoveNotification(const std::string& id) {
  withdrawPreparing(id);
  if (!NotificationsSupported()) return;
  std::vector<std::function<void(base::Error)>> withdrawn;
  // Callbacks are gathered first and run after the erase has finished, because one that shows or
  // removes notifications would change the vector during the pass.
  std::erase_if(notifyWaiting, [&](waitingNotification& w) {
    if (w.n.ID != id) return false;
    withdrawn.push_back(std::move(w.done));
    return true;
  });
  // Withdrawal is not a failure, so each completes with an empty error.
  for (auto& done : withdrawn) done({});
  withPool([&] {
    // The notification may already be shown or still be pending in the centre, so both lists are
    // cleared of it.
    Id one[] = {nsString(id)};
    send(notificationCenter(), "removeDeliveredNotificationsWithIdentifiers:", nsArray(one));
    send(notificationCenter(), "removePendingNotificationRequestsWithIdentifiers:", nsArray(one));
  });
}

void Backend::RemoveAllNotifications() {
  // Emptied before the callbacks run, so that a notification prepared from inside one goes into
  // the new map and does not disturb this loop.
  auto preparing = std::exchange(notifyPreparing, {});
  for (auto& [id, p] : preparing) p->cancel();
  if (!NotificationsSupported()) return;
  std::vector<waitingNotification> waiting = std::exchange(notifyWaiting, {});
  for (waitingNotification& w : waiting) w.done({});
  withPool([&] {
    send(notificationCenter(), "removeAllDeliveredNotifications");
    send(notificationCenter(), "removeAllPendingNotificationRequests");
  });
}

}  // namespace orvo::darwin::backend
