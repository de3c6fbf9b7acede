// NSNotification, the notification centres, NSWorkspace and key-value
// observing.

#include "standin/appkit/notification.h"

#include <mutex>
#include <vector>

#include "standin/appkit/install.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::Make;
using darwin::ObjectAs;
using darwin::Sel;
using darwin::Send;
using darwin::Word;

// Keeps lists of observers and delivers notifications and key-value changes to them. A centre
// holds its observers behind its own mutex, while key-path observers of all objects share one list
// behind gKvoMu. Both kinds of delivery copy the matching entries under the lock and send the
// messages after releasing it, so an observer may register or remove observers from its callback.
// DefineNotifications must run first: it defines the classes and creates the shared instances that
// the accessors return.
class CenterObject : public darwin::Object {
 public:
  struct Observer {
    Id observer = 0;
    Sel selector = nullptr;
    std::string name;  // empty: every name
    Id object = 0;     // nil: every object
  };
  std::mutex mu;  // guards observers
  std::vector<Observer> observers;
};

// One registration. The ids are stored without a retain, so a registration does not keep the
// object or the observer alive.
struct KeyPathObserver {
  Id object = 0;
  std::string keyPath;
  Id observer = 0;
  Id context = 0;
};

std::mutex gKvoMu;  // guards gKvo
// Callers hold gKvoMu for as long as they use the returned reference. The vector is not destroyed
// at exit.
std::vector<KeyPathObserver>& kvo() {
  static auto* observers = new std::vector<KeyPathObserver>();
  return *observers;
}

// Zero until DefineNotifications fills them in.
Id gDefault = 0, gDistributed = 0, gWorkspaceCenter = 0, gWorkspace = 0;

// Adds an entry without looking for an equal one, so an observer registered twice is called twice
// per matching post. The observer is not retained.
void addObserver(CenterObject& c, Id observer, Sel selector, Id name, Id object) {
  std::lock_guard lock(c.mu);
  c.observers.push_back({observer, selector, darwin::TextOf(name), object});
}

// Drops the observer's entries whatever their name or object, but in this centre only.
void removeObserver(CenterObject& c, Id observer) {
  std::lock_guard lock(c.mu);
  std::erase_if(c.observers,
                [&](const CenterObject::Observer& o) { return o.observer == observer; });
}

// The Objective-C entry point joins the C++ one here, so both match and deliver alike.
void postNamed(CenterObject& c, Id name, Id object) {
  PostNotification(c.AsId(), darwin::TextOf(name), object);
}

Id defaultCenterMethod(ClassRec&) { return gDefault; }
Id distributedCenterMethod(ClassRec&) { return gDistributed; }
Id sharedWorkspace(ClassRec&) { return gWorkspace; }

// The options are ignored: registering sends no initial notification, and later ones carry no
// change dictionary.
void addKeyPathObserver(Id self, Id observer, Id keyPath, Word, Id context) {
  std::lock_guard lock(gKvoMu);
  kvo().push_back({self, darwin::TextOf(keyPath), observer, context});
}

void removeKeyPathObserver(Id self, Id observer, Id keyPath) {
  std::string path = darwin::TextOf(keyPath);
  std::lock_guard lock(gKvoMu);
  auto& all = kvo();
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (it->object == self && it->observer == observer && it->keyPath == path) {
      // Removes the first match and stops, so an observer registered twice for a key path needs
      // two removals. Without a match nothing happens.
      all.erase(it);
      return;
    }
  }
}

Id makeShared(darwin::Runtime& rt, const char* cls) {
  return NewSharedInstance(*rt.FindClass(cls));
}

}  // namespace

Id NewNotification(std::string_view name, Id object) {
  Id note = Send<Id>(darwin::GetRuntime().FindClass("NSNotification")->AsId(), "new");
  Id text = darwin::NewString(name);
  // The property is read-only to Objective-C callers, so it is set by key. It is declared with
  // Hold::Copy, which is why the local string can be released next.
  darwin::ObjectAt(note).SetValue("name", text);
  Send<void>(text, "release");
  darwin::ObjectAt(note).SetValue("object", object);
  return note;
}

Id DefaultCenter() { return gDefault; }
Id DistributedCenter() { return gDistributed; }
Id WorkspaceCenter() { return gWorkspaceCenter; }

void PostNotification(Id center, std::string_view name, Id object) {
  auto& c = ObjectAs<CenterObject>(center);
  std::vector<CenterObject::Observer> due;
  {
    std::lock_guard lock(c.mu);
    for (const auto& o : c.observers) {
      // Both conditions must hold. An observer with a name and no object gets that name from any
      // sender; one with an object and no name gets whatever is posted with that object.
      if ((o.name.empty() || o.name == name) && (o.object == 0 || o.object == object)) {
        due.push_back(o);
      }
    }
  }
  // Without a matching observer no notification object is made.
  if (due.empty()) return;
  Id note = NewNotification(name, object);
  // The recipients are settled by now, so an observer added during delivery first hears of the
  // next post. They share one notification, released after the last call.
  for (const auto& o : due) darwin::SendSel<void>(o.observer, o.selector, note);
  Send<void>(note, "release");
}

void NotifyKeyPath(Id object, std::string_view keyPath) {
  std::vector<KeyPathObserver> due;
  {
    std::lock_guard lock(gKvoMu);
    for (const auto& o : kvo()) {
      if (o.object == object && o.keyPath == keyPath) due.push_back(o);
    }
  }
  for (const auto& o : due) {
    Id path = darwin::NewString(keyPath);
    // The change argument is nil, so an observer has to read the new value from the object itself.
    // The context is the one given at registration.
    Send<void>(o.observer, "observeValueForKeyPath:ofObject:change:context:", path, object, Id{0},
               o.context);
    Send<void>(path, "release");
  }
}

int KeyPathObservers(Id object, std::string_view keyPath) {
  std::lock_guard lock(gKvoMu);
  int n = 0;
  // Counts registrations, so an observer registered twice for the same key path counts as two.
  for (const auto& o : kvo()) n += o.object == object && o.keyPath == keyPath ? 1 : 0;
  return n;
}

void DefineNotifications(darwin::Runtime& rt) {
  // Reopens the existing root class, so objects of classes derived from NSObject can be observed
  // by key path.
  ClassBuilder<darwin::Object>::Reopen(rt, "NSObject")
      .Method<&addKeyPathObserver>("addObserver:forKeyPath:options:context:")
      .Method<&removeKeyPathObserver>("removeObserver:forKeyPath:");
  ClassBuilder<darwin::Object>(rt, "NSNotification", "NSObject")
      .Property<Word>({.name = "name", .hold = Hold::Copy, .readOnly = true})
      .Property<Word>({.name = "object", .hold = Hold::Retain, .readOnly = true})
      .Property<Word>({.name = "userInfo", .hold = Hold::Retain, .readOnly = true});
  ClassBuilder<CenterObject>(rt, "NSNotificationCenter", "NSObject")
      .Method<&addObserver>("addObserver:selector:name:object:")
      .Method<&removeObserver>("removeObserver:")
      .Method<&postNamed>("postNotificationName:object:")
      .ClassMethod<&defaultCenterMethod>("defaultCenter");
  // Inherits registering, removing and posting from NSNotificationCenter, so that class has to be
  // defined first; only defaultCenter differs.
  ClassBuilder<CenterObject>(rt, "NSDistributedNotificationCenter", "NSNotificationCenter")
      .ClassMethod<&distributedCenterMethod>("defaultCenter");
  ClassBuilder<darwin::Object>(rt, "NSWorkspace", "NSObject")
      .Property<Word>({.name = "notificationCenter", .readOnly = true})
      // The accessibility display options; tests set them on the shared workspace.
      .Property<bool>({.name = "accessibilityDisplayShouldReduceMotion", .readOnly = true})
      .Property<bool>({.name = "accessibilityDisplayShouldReduceTransparency", .readOnly = true})
      .Property<bool>({.name = "accessibilityDisplayShouldIncreaseContrast", .readOnly = true})
      .ClassMethod<&sharedWorkspace>("sharedWorkspace");
  // Instances can be made only once their classes exist, so this part stays last.
  gDefault = makeShared(rt, "NSNotificationCenter");
  gDistributed = makeShared(rt, "NSDistributedNotificationCenter");
  // A second instance of the default centre's class with its own observer list: a post to one does
  // not reach observers of the other.
  gWorkspaceCenter = makeShared(rt, "NSNotificationCenter");
  gWorkspace = makeShared(rt, "NSWorkspace");
  darwin::ObjectAt(gWorkspace).SetValue("notificationCenter", gWorkspaceCenter);
}

}  // namespace standin::appkit
