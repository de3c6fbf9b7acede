// UNUserNotificationCenter and the classes of a notification request.

#include "standin/appkit/user_notifications.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/json.h"
#include "standin/appkit/install.h"
#include "standin/appkit/notification_banners.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/runtime.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::Id;
using darwin::ObjectAt;
using darwin::Send;
using darwin::Word;

// Answers the program's notification calls from one locked state and records what a test wants to
// see. An accepted request is copied into a plain record and retained, then logged and shown as a
// banner, and last its completion block runs. An authorization request is answered from the
// current policy, or its copied block waits until the test asks for the answers. Blocks and the
// delegate run on a fresh thread that the caller joins, after the lock is let go, because the
// program may call back into the centre from there. The class definitions at the end must have run
// before a test responds to a notification.
struct deliveredRequest {
  DeliveredNotification record;
  Id request = 0;  // retained
};

// The one record behind all functions here. std::mutex is not recursive, so a function that holds
// mu must not call another one that takes it.
struct CentreState {
  std::mutex mu;  // guards everything below
  bool allowed = true;
  bool held = false;
  // Counts the calls, also those that are held or come without a block.
  int requests = 0;
  std::vector<Id> heldAnswers;  // copied blocks
  std::vector<deliveredRequest> shown;
  std::vector<std::string> removals;
};

CentreState& centreState() {
  // Made on first use and never deleted, so it can still be used while other static objects are
  // being destroyed at exit.
  static auto* s = new CentreState();
  return *s;
}

// Runs fn on a thread of the centre's, inside a pool, and waits for it.
void onCentreThread(const std::function<void()>& fn) {
  // A new thread has no autorelease pool of its own, so one is pushed around fn; what fn
  // autoreleases lives until fn has returned. Call this without holding mu: if fn came back to the
  // centre it would wait for mu while the caller waits for fn.
  std::thread t([&] {
    void* pool = darwin::PoolPush();
    fn();
    darwin::PoolPop(pool);
  });
  // The join is what lets fn and the callers' lambdas capture locals by reference.
  t.join();
}

// Hands the caller's own reference to the current pool. The result stays valid until that pool is
// popped, so who needs it longer must retain it.
Id pooledObject(Id owned) {
  darwin::Autorelease(owned);
  return owned;
}

// Reads the stored property by its name instead of sending the getter.
std::string contentText(Id content, std::string_view key) {
  return darwin::TextOf(ObjectAt(content).Get<Word>(key));
}

Id currentCentre(ClassRec& cls) {
  // Created on the first call and shared from then on, so the delegate the program sets is the one
  // RespondToNotification finds.
  static Id centre = NewSharedInstance(cls);
  return centre;
}

// Takes over the caller's reference to a copied block and gives it up after the run, so a block
// may be passed here once per copy.
void answerWith(Id block, bool allowed) {
  onCentreThread([&] { darwin::InvokeBlock<void(bool, Id)>(block, allowed, Id{0}); });
  darwin::BlockRelease(block);
}

void requestAuthorization(darwin::Object&, Word, Id block) {
  // The copy is needed because a block may live on its creator's stack, and a held one runs long
  // after this call has returned. The options word is not looked at.
  Id copied = block == 0 ? 0 : Send<Id>(block, "copy");
  bool allowed;
  {
    std::lock_guard lock(centreState().mu);
    ++centreState().requests;
    if (centreState().held) {
      // The list now owns the copy; AnswerAuthorization or ResetNotifications gives it up. Without
      // a block the request has been counted and nothing is left to answer.
      if (copied != 0) centreState().heldAnswers.push_back(copied);
      return;
    }
    // Read under the lock and used after it, so the block can call the centre again.
    allowed = centreState().allowed;
  }
  if (copied != 0) answerWith(copied, allowed);
}

// Copies the values out, so that content changed after delivery does not alter the record. It runs
// with mu held, from addRequest.
DeliveredNotification deliveredRecord(Id request) {
  Id content = ObjectAt(request).Get<Word>("content");
  DeliveredNotification r{.identifier = darwin::TextOf(ObjectAt(request).Get<Word>("identifier")),
                          .title = contentText(content, "title"),
                          .subtitle = contentText(content, "subtitle"),
                          .body = contentText(content, "body"),
                          .threadIdentifier = contentText(content, "threadIdentifier"),
                          .sound = ObjectAt(content).Get<Word>("sound") != 0};
  // The sender marks a communication notification, as updatedWithProvider makes it. Without a
  // sender the conversation is not read either, and these fields stay empty.
  if (Id sender = ObjectAt(content).Get<Word>("sender")) {
    r.senderName = darwin::TextOf(Send<Id>(sender, "displayName"));
    r.senderID = darwin::TextOf(Send<Id>(sender, "customIdentifier"));
    r.conversation = contentText(content, "conversation");
    if (Id image = Send<Id>(sender, "image")) {
      r.avatar = darwin::ObjectAs<darwin::DataObject>(Send<Id>(image, "imageData")).Bytes();
    }
  }
  if (Id attachments = ObjectAt(content).Get<Word>("attachments")) {
    for (Id a : darwin::ObjectAs<darwin::ArrayObject>(attachments).Items()) {
      std::string url = darwin::ObjectAs<darwin::UrlObject>(ObjectAt(a).Get<Word>("URL")).Text();
      constexpr std::string_view kFile = "file://";
      r.attachments.push_back(url.starts_with(kFile) ? url.substr(kFile.size()) : url);
    }
  }
  return r;
}

// Appends what reached the user to the stand-ins' call record
// (KUVO_STANDIN_LOG), one JSON line as the stand-in tools write theirs, so
// that checks outside the process see it.
void recordDelivered(const DeliveredNotification& n) {
  const char* path = std::getenv("KUVO_STANDIN_LOG");
  if (path == nullptr || *path == '\0') return;
  // With an error code, a working directory that cannot be read gives an empty string instead of
  // an exception.
  std::error_code ec;
  base::Json entry = {{"tool", "UNUserNotificationCenter"},
                      {"args", base::Json::array()},
                      {"cwd", std::filesystem::current_path(ec).string()},
                      {"identifier", n.identifier},
                      {"title", n.title},
                      {"subtitle", n.subtitle},
                      {"body", n.body}};
  // Indent -1 keeps the entry on one line, and line breaks inside a text are escaped. The replace
  // handler turns invalid UTF-8 into the replacement character, where the default would throw.
  std::string line = entry.dump(-1, ' ', false, base::Json::error_handler_t::replace) + "\n";
  // O_APPEND puts what is written at the end even when other processes have grown the file
  // meanwhile, and O_CLOEXEC keeps the descriptor out of programs started later.
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::flock(fd, LOCK_EX);
  // write may take a part only: if 200 of 300 bytes go out, the next round starts at byte 200 with
  // 100 left. The lock keeps other writers that also use flock from getting in between the parts;
  // closing the descriptor drops it.
  for (size_t at = 0; at < line.size();) {
    ssize_t n = ::write(fd, line.data() + at, line.size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  ::close(fd);
}

// The order matters to the program's block: when it runs, the request is already recorded, logged
// and on its banner. The block is not copied because it runs before this call returns.
void addRequest(darwin::Object&, Id request, Id block) {
  bool allowed;
  std::optional<DeliveredNotification> delivered;
  {
    std::lock_guard lock(centreState().mu);
    allowed = centreState().allowed;
    if (allowed) {
      // Filled on acceptance only; left empty, it later skips both the log and the banner.
      delivered = deliveredRecord(request);
      // The request itself is retained next to its record because RespondToNotification hands that
      // same object to the delegate.
      centreState().shown.push_back({*delivered, darwin::Retained(request)});
    }
  }
  if (delivered) {
    recordDelivered(*delivered);
    ShowNotificationBanner(*delivered);
  }
  if (block == 0) return;
  onCentreThread([&] {
    // Made on the centre's thread, so the error belongs to that thread's pool and lives until the
    // block has returned.
    Id error = allowed ? 0 : pooledObject(darwin::NewError("UNErrorDomain", 1, 0));
    darwin::InvokeBlock<void(Id)>(block, error);
  });
}

// Removes the matching requests and gives up their references. The test runs with mu held, so it
// must not call anything that takes mu.
void removeDeliveredWhere(const std::function<bool(const deliveredRequest&)>& doomed) {
  std::vector<Id> released;
  {
    std::lock_guard lock(centreState().mu);
    std::erase_if(centreState().shown, [&](const deliveredRequest& d) {
      if (!doomed(d)) return false;
      // The reference is only noted here and released below, outside the lock, since a last
      // release destroys the request and what it holds.
      released.push_back(d.request);
      return true;
    });
  }
  for (Id r : released) darwin::Release(r);
}

// The texts are copied out, so the result does not depend on the array afterwards.
std::vector<std::string> identifierTexts(Id array) {
  std::vector<std::string> out;
  for (Id s : darwin::ObjectAs<darwin::ArrayObject>(array).Items()) {
    out.push_back(darwin::TextOf(s));
  }
  return out;
}

// Notes the call, drops the records, then takes down the banners. The identifiers "a" and "b" add
// "delivered:a" and "delivered:b", whether or not such notifications are shown.
void removeDelivered(darwin::Object&, Id identifiers) {
  std::vector<std::string> ids = identifierTexts(identifiers);
  {
    // The lock ends with this block because removeDeliveredWhere takes it again.
    std::lock_guard lock(centreState().mu);
    for (const std::string& id : ids) centreState().removals.push_back("delivered:" + id);
  }
  removeDeliveredWhere([&](const deliveredRequest& d) {
    return std::find(ids.begin(), ids.end(), d.record.identifier) != ids.end();
  });
  HideNotificationBanners(ids, false);
}

// Requests without trigger are delivered at once: nothing stays pending.
void removePending(darwin::Object&, Id identifiers) {
  // Just the list of removals changes, so a test can see the call; the delivered requests are left
  // alone.
  std::lock_guard lock(centreState().mu);
  for (const std::string& id : identifierTexts(identifiers))
    centreState().removals.push_back("pending:" + id);
}

void removeAllDelivered(darwin::Object&) {
  {
    std::lock_guard lock(centreState().mu);
    // One entry for the call, however many notifications it removes, even none.
    centreState().removals.push_back("all delivered");
  }
  removeDeliveredWhere([](const deliveredRequest&) { return true; });
  HideNotificationBanners({}, true);
}

void removeAllPending(darwin::Object&) {
  std::lock_guard lock(centreState().mu);
  centreState().removals.push_back("all pending");
}

// Answers mutableCopy, so the caller owns the result. A property added to the content class must
// be added here too, or copies and contents updated from an intent lose it.
Id copyNotificationContent(darwin::Object& self) {
  // The copy gets the receiver's own class. The setters below work for both content classes, as
  // the mutable one inherits them.
  Id copy = Send<Id>(Send<Id>(self.Class().AsId(), "alloc"), "init");
  Send<void>(copy, "setTitle:", self.Get<Word>("title"));
  Send<void>(copy, "setSubtitle:", self.Get<Word>("subtitle"));
  Send<void>(copy, "setBody:", self.Get<Word>("body"));
  Send<void>(copy, "setThreadIdentifier:", self.Get<Word>("threadIdentifier"));
  Send<void>(copy, "setSound:", self.Get<Word>("sound"));
  Send<void>(copy, "setAttachments:", self.Get<Word>("attachments"));
  Send<void>(copy, "setSender:", self.Get<Word>("sender"));
  Send<void>(copy, "setConversation:", self.Get<Word>("conversation"));
  return copy;
}

// As UserNotifications: a copy that shows the message intent's sender and
// belongs to its conversation.
Id updatedWithProvider(darwin::Object& self, Id intent, Id*) {
  // The receiver stays unchanged; the sender and conversation go into the copy. The error argument
  // is not written.
  Id copy = Send<Id>(self.AsId(), "mutableCopy");
  Send<void>(copy, "setSender:", Send<Id>(intent, "sender"));
  Send<void>(copy, "setConversation:", Send<Id>(intent, "conversationIdentifier"));
  // mutableCopy gave an owned object, but this selector's name promises none to the caller, so the
  // pool takes it.
  return pooledObject(copy);
}

Id defaultSound(ClassRec& cls) {
  // One shared sound is enough, since the delivered record notes only whether a sound was set.
  static Id sound = NewSharedInstance(cls);
  return sound;
}

Id requestWith(ClassRec& cls, Id identifier, Id content, Id trigger) {
  Id r = Send<Id>(Send<Id>(cls.AsId(), "alloc"), "init");
  Send<void>(r, "setIdentifier:", identifier);
  Send<void>(r, "setContent:", content);
  // The trigger is kept for the getter, but addRequest does not read it and delivers at once.
  Send<void>(r, "setTrigger:", trigger);
  return pooledObject(r);
}

// As UserNotifications: an attachment needs a readable file.
Id attachmentWith(ClassRec& cls, Id identifier, Id url, Id, Id* error) {
  std::string text = darwin::ObjectAs<darwin::UrlObject>(url).Text();
  constexpr std::string_view kFile = "file://";
  std::error_code ec;
  // The scheme is tested first, so other URLs are refused without touching the disk. A missing
  // path or a directory fails as well, and through the error code this is an answer, not an
  // exception.
  if (!text.starts_with(kFile) ||
      !std::filesystem::is_regular_file(text.substr(kFile.size()), ec)) {
    // The caller may pass no place for the error; the nil result tells of the failure either way.
    if (error != nullptr) *error = pooledObject(darwin::NewError("UNErrorDomain", 100, 0));
    return 0;
  }
  Id a = Send<Id>(Send<Id>(cls.AsId(), "alloc"), "init");
  Send<void>(a, "setIdentifier:", identifier);
  Send<void>(a, "setURL:", url);
  return pooledObject(a);
}

}  // namespace

// Counts for requests made from now on and for held authorization answers not yet given. What was
// already delivered stays.
void SetNotificationsAllowed(bool allowed) {
  std::lock_guard lock(centreState().mu);
  centreState().allowed = allowed;
}

// Ending the hold does not answer the requests that wait; AnswerAuthorization does.
void HoldAuthorizationAnswer(bool held) {
  std::lock_guard lock(centreState().mu);
  centreState().held = held;
}

void AnswerAuthorization() {
  std::vector<Id> answers;
  bool allowed;
  {
    std::lock_guard lock(centreState().mu);
    // Taking the whole list out under the lock means a block is answered once. A block that asks
    // again while the hold is on lands in the new list and waits for the next call.
    answers = std::exchange(centreState().heldAnswers, {});
    // Held requests get the policy as it stands now, not as it was when they were made.
    allowed = centreState().allowed;
  }
  for (Id block : answers) answerWith(block, allowed);
}

int AuthorizationRequests() {
  std::lock_guard lock(centreState().mu);
  return centreState().requests;
}

std::vector<DeliveredNotification> DeliveredNotifications() {
  std::lock_guard lock(centreState().mu);
  std::vector<DeliveredNotification> out;
  // Copies the records and not the retained requests, so the result stays valid after a removal or
  // reset.
  for (const deliveredRequest& d : centreState().shown) out.push_back(d.record);
  return out;
}

std::vector<std::string> NotificationRemovals() {
  std::lock_guard lock(centreState().mu);
  return centreState().removals;
}

// Builds the objects the system would pass and sends them to the delegate. The notification stays
// in the delivered list afterwards unless the program removes it.
bool RespondToNotification(const std::string& identifier, const std::string& action) {
  darwin::Runtime& rt = darwin::GetRuntime();
  Id centre =
      Send<Id>(rt.FindClass("UNUserNotificationCenter")->AsId(), "currentNotificationCenter");
  Id delegate = ObjectAt(centre).Get<Word>("delegate");
  Id request = 0;
  {
    std::lock_guard lock(centreState().mu);
    for (const deliveredRequest& d : centreState().shown) {
      // Retained because the delegate may remove this very notification while it handles the
      // response.
      if (d.record.identifier == identifier) request = darwin::Retained(d.request);
    }
  }
  // Both are needed; a request found without a delegate gives back the reference just taken.
  if (request == 0 || delegate == 0) {
    darwin::Release(request);
    return false;
  }
  Id notification = Send<Id>(rt.FindClass("UNNotification")->AsId(), "new");
  Send<void>(notification, "setRequest:", request);
  Id response = Send<Id>(rt.FindClass("UNNotificationResponse")->AsId(), "new");
  Send<void>(response, "setNotification:", notification);
  Id actionText = darwin::NewString(action);
  Send<void>(response, "setActionIdentifier:", actionText);
  // The delegate must get a block to call, but this one does nothing, and whether it was called is
  // not checked.
  Id done = darwin::MakeBlock<void()>([] {});
  onCentreThread([&] {
    Send<void>(delegate,
               "userNotificationCenter:didReceiveNotificationResponse:withCompletionHandler:",
               centre, response, done);
  });
  // The thread has been joined, so these references are no longer needed here. What the delegate
  // retained lives on.
  darwin::BlockRelease(done);
  for (Id owned : {actionText, response, notification, request}) darwin::Release(owned);
  // True says that the message was sent, not that the delegate acted on the action.
  return true;
}

void ResetNotifications() {
  std::vector<Id> released;
  {
    std::lock_guard lock(centreState().mu);
    for (const deliveredRequest& d : centreState().shown) released.push_back(d.request);
    // Held blocks are dropped without being run, so the program never hears an answer to those
    // requests.
    for (Id block : centreState().heldAnswers) darwin::BlockRelease(block);
    CentreState& s = centreState();
    s.shown.clear();
    s.heldAnswers.clear();
    s.removals.clear();
    s.requests = 0;
    s.allowed = true;
    s.held = false;
  }
  // Released after the lock, as in removeDeliveredWhere.
  for (Id r : released) darwin::Release(r);
}

void DefineUserNotifications(darwin::Runtime& rt) {
  // The delegate is declared without a hold, as Cocoa delegates are, so the program must keep it
  // alive.
  ClassBuilder<darwin::Object>(rt, "UNUserNotificationCenter", "NSObject")
      .Property<Word>({.name = "delegate"})
      .Method<&requestAuthorization>("requestAuthorizationWithOptions:completionHandler:")
      .Method<&addRequest>("addNotificationRequest:withCompletionHandler:")
      .Method<&removeDelivered>("removeDeliveredNotificationsWithIdentifiers:")
      .Method<&removePending>("removePendingNotificationRequestsWithIdentifiers:")
      .Method<&removeAllDelivered>("removeAllDeliveredNotifications")
      .Method<&removeAllPending>("removeAllPendingNotificationRequests")
      .ClassMethod<&currentCentre>("currentNotificationCenter");
  // Texts and the attachment list are held as copies, so a mutable string the program changes
  // afterwards leaves the content as it was.
  ClassBuilder<darwin::Object>(rt, "UNNotificationContent", "NSObject")
      .Property<Word>({.name = "title", .hold = Hold::Copy})
      .Property<Word>({.name = "subtitle", .hold = Hold::Copy})
      .Property<Word>({.name = "body", .hold = Hold::Copy})
      .Property<Word>({.name = "threadIdentifier", .hold = Hold::Copy})
      .Property<Word>({.name = "sound", .hold = Hold::Retain})
      .Property<Word>({.name = "attachments", .hold = Hold::Copy})
      .Property<Word>({.name = "sender", .hold = Hold::Retain})
      .Property<Word>({.name = "conversation", .hold = Hold::Copy})
      .Method<&copyNotificationContent>("mutableCopy")
      .Method<&updatedWithProvider>("contentByUpdatingWithProvider:error:");
  ClassBuilder<darwin::Object>(rt, "UNMutableNotificationContent", "UNNotificationContent");
  ClassBuilder<darwin::Object>(rt, "UNNotificationSound", "NSObject")
      .ClassMethod<&defaultSound>("defaultSound");
  ClassBuilder<darwin::Object>(rt, "UNNotificationRequest", "NSObject")
      .Property<Word>({.name = "identifier", .hold = Hold::Copy})
      .Property<Word>({.name = "content", .hold = Hold::Retain})
      .Property<Word>({.name = "trigger", .hold = Hold::Retain})
      .ClassMethod<&requestWith>("requestWithIdentifier:content:trigger:");
  ClassBuilder<darwin::Object>(rt, "UNNotificationAttachment", "NSObject")
      .Property<Word>({.name = "identifier", .hold = Hold::Copy})
      .Property<Word>({.name = "URL", .hold = Hold::Retain})
      .ClassMethod<&attachmentWith>("attachmentWithIdentifier:URL:options:error:");
  ClassBuilder<darwin::Object>(rt, "UNNotification", "NSObject")
      .Property<Word>({.name = "request", .hold = Hold::Retain});
  // The response holds the notification and that holds the request, so a delegate that keeps the
  // response can still read the content.
  ClassBuilder<darwin::Object>(rt, "UNNotificationResponse", "NSObject")
      .Property<Word>({.name = "notification", .hold = Hold::Retain})
      .Property<Word>({.name = "actionIdentifier", .hold = Hold::Copy});
}

}  // namespace standin::appkit
