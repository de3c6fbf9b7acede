// NSApplication, NSEvent, NSDate and the Dock tile.

#include "standin/appkit/application.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/clock.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/event.h"
#include "standin/appkit/install.h"
#include "standin/appkit/notification.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::MainRunLoop;
using darwin::Make;
using darwin::ObjectAs;
using darwin::Send;

// Runs the application's event loop: events are posted to a locked queue, taken out by mask, and
// sent on to an action or to input delivery. A post signals a run-loop source and wakes the main
// run loop, which is how a waiting NextEvent learns of it. Work that must happen after the current
// call, such as reporting activation or opening URLs, travels as a system event carrying a
// function. The run and modal loops share NextEvent, and the innermost modal session is the last
// entry of a stack. Time comes from the main run loop's clock throughout.
ApplicationObject* gApp = nullptr;  // made on first use, never destroyed

// Lies far before a present-day clock reading, so a wait until this time has already expired and
// becomes a plain look at the queue.
constexpr double kDistantPast = -63114076800.0;

// ---- NSDate ----

class DateObject : public darwin::Object {
 public:
  double seconds = 0;  // since 1970 on the stand-in's clock
};

// The date is autoreleased, so a caller that keeps it beyond the current pool must retain it.
Id newDate(double seconds) {
  auto& date = Make<DateObject>(*darwin::GetRuntime().FindClass("NSDate"));
  date.seconds = seconds;
  darwin::Autorelease(date.AsId());
  return date.AsId();
}

Id dateSinceNow(ClassRec&, double interval) { return newDate(NowSeconds() + interval); }
Id dateNow(ClassRec&) { return newDate(NowSeconds()); }
Id dateSince1970(ClassRec&, double seconds) { return newDate(seconds); }
Id distantFuture(ClassRec&) { return newDate(kDistantFuture); }
Id distantPast(ClassRec&) { return newDate(kDistantPast); }
// Measured against the clock at the time of the call, so the answer for one date falls as the
// clock advances and is negative once the date has passed.
double intervalSinceNow(const DateObject& d) { return d.seconds - NowSeconds(); }
double intervalSince1970(const DateObject& d) { return d.seconds; }

// ---- NSEvent ----

Id otherEvent(ClassRec& cls, Word type, CGPoint location, Word flags, double time,
              std::int64_t windowNumber, Id, std::int16_t subtype, std::int64_t data1,
              std::int64_t data2) {
  // The context argument is ignored. The event is autoreleased, and posting it adds the queue's
  // own reference.
  auto& e = Make<EventObject>(cls);
  e.type = type;
  e.location = location;
  e.modifierFlags = flags;
  e.timestamp = time;
  e.windowNumber = windowNumber;
  e.subtype = subtype;
  e.data1 = data1;
  e.data2 = data2;
  darwin::Autorelease(e.AsId());
  return e.AsId();
}

Word eventType(const EventObject& e) { return e.type; }
std::int16_t eventSubtype(const EventObject& e) { return e.subtype; }
std::int64_t eventData1(const EventObject& e) { return e.data1; }
std::int64_t eventData2(const EventObject& e) { return e.data2; }
std::int64_t eventWindowNumber(const EventObject& e) { return e.windowNumber; }
CGPoint eventLocation(const EventObject& e) { return e.location; }
Word eventFlags(const EventObject& e) { return e.modifierFlags; }

// ---- NSApplication ----

// The queue's run-loop source: posting signals it, so a run of the loop
// returns once an event is there; performing it has nothing left to do.
void performEventSource(void*) {}

Id sharedApplicationMethod(ClassRec&) { return SharedApplication(); }

bool setActivationPolicy(ApplicationObject& app, std::int64_t policy) {
  // Values outside 0 to 2 are refused and leave the current policy as it was.
  if (policy < 0 || policy > 2) return false;
  app.activationPolicy = policy;
  return true;
}
std::int64_t activationPolicy(const ApplicationObject& app) { return app.activationPolicy; }

// Becoming active is reported through the event loop, after the call that
// asked for it, as on macOS.
void activate(ApplicationObject& app, bool) {
  app.hidden = false;
  if (app.active || app.activationPolicy == 2) return;
  app.active = true;
  Id event = NewSystemEvent([&app] {
    app.TellDelegate("applicationDidBecomeActive:", "NSApplicationDidBecomeActiveNotification");
  });
  app.Post(event, false);
  Send<void>(event, "release");
}

// Unlike activation, this tells the delegate before it returns, and only when the application was
// active.
void deactivate(ApplicationObject& app) {
  if (!app.active) return;
  app.active = false;
  app.TellDelegate("applicationDidResignActive:", "NSApplicationDidResignActiveNotification");
}

bool isActive(const ApplicationObject& app) { return app.active; }
void hide(ApplicationObject& app, Id) { app.hidden = true; }
void unhide(ApplicationObject& app, Id) { app.hidden = false; }
bool isHidden(const ApplicationObject& app) { return app.hidden; }

void deliverOpen(ApplicationObject& app, const std::vector<std::string>& urls) {
  Id delegate = app.Get<Word>("delegate");
  if (!darwin::Responds(delegate, "application:openURLs:")) return;
  std::vector<Id> items;
  for (const std::string& url : urls) items.push_back(darwin::NewUrl(url));
  Id array = darwin::NewArray(items);
  // The array holds the URLs from here on, so the references from their creation are given up; the
  // array itself goes after the delegate has been called.
  for (Id item : items) Send<void>(item, "release");
  Send<void>(delegate, "application:openURLs:", app.AsId(), array);
  Send<void>(array, "release");
}

void finishLaunching(ApplicationObject& app) {
  if (app.launched) return;
  // Set before the delegate is told, so a nested call returns at once and URLs opened from inside
  // a delegate method go through the event queue instead of the pending list.
  app.launched = true;
  app.TellDelegate("applicationWillFinishLaunching:",
                   "NSApplicationWillFinishLaunchingNotification");
  // The list is emptied before delivery, and the URLs arrive between the two launch notices, in
  // the order they were asked for.
  for (const auto& urls : std::exchange(app.pendingOpens, {})) deliverOpen(app, urls);
  app.TellDelegate("applicationDidFinishLaunching:", "NSApplicationDidFinishLaunchingNotification");
}

void sendEvent(ApplicationObject&, Id event) {
  auto& e = ObjectAs<EventObject>(event);
  // An event with an action ends here. One without is passed on as input unless it is of the
  // AppKit or application kind; those have no further effect, which lets an empty system event
  // serve purely to wake a loop.
  if (e.action) {
    e.action();
    return;
  }
  if (e.type != kAppKitDefined && e.type != kApplicationDefined) DeliverInput(event);
}

void runApplication(ApplicationObject& app) {
  void* launching = darwin::PoolPush();
  // Sent as a message rather than called directly, so a subclass's override takes part. Launching
  // has its own pool, which is emptied before the first event.
  Send<void>(app.AsId(), "finishLaunching");
  darwin::PoolPop(launching);
  app.running = true;
  // The flag is looked at only between events. If the delegate calls stop: while launching, with
  // no modal session open, the loop is never entered and run returns.
  while (!app.stopRequested) {
    void* pool = darwin::PoolPush();
    Id event =
        app.NextEvent(~std::uint64_t{0}, kDistantFuture, std::string(darwin::kDefaultMode), true);
    if (event != 0) {
      Send<void>(app.AsId(), "sendEvent:", event);
      // NextEvent handed over the reference that Post took, so it is released once the event has
      // been handled.
      Send<void>(event, "release");
    }
    darwin::PoolPop(pool);
  }
  // Cleared on the way out so that a later run does not end at once.
  app.stopRequested = false;
  app.running = false;
}

// stop: ends the innermost loop at its next event: a modal session when one
// runs, else run.
void stop(ApplicationObject& app, Id) {
  if (!app.modals.empty()) {
    // Only the innermost session is marked; run and the outer sessions go on.
    app.modals.back().done = true;
    app.modals.back().response = kModalResponseStop;
    return;
  }
  app.stopRequested = true;
}

void terminate(ApplicationObject& app, Id) {
  Id delegate = app.Get<Word>("delegate");
  if (darwin::Responds(delegate, "applicationShouldTerminate:")) {
    Id note = NewNotification("NSApplicationWillTerminateNotification", app.AsId());
    Word answer = Send<Word>(delegate, "applicationShouldTerminate:", app.AsId());
    Send<void>(note, "release");
    // Only the answer 1 goes on to quit. A delegate without this method is not asked, and the
    // process exits.
    if (answer != 1) return;  // cancel or later: the process goes on
  }
  app.TellDelegate("applicationWillTerminate:", "NSApplicationWillTerminateNotification");
  std::exit(0);
}

// A nil date means no waiting: an event already queued is returned, otherwise nil.
double deadlineOf(Id date) { return date == 0 ? kDistantPast : ObjectAs<DateObject>(date).seconds; }

Id nextEventMethod(ApplicationObject& app, Word mask, Id date, Id mode, bool dequeue) {
  std::string modeName = mode == 0 ? std::string(darwin::kDefaultMode) : darwin::TextOf(mode);
  Id event = app.NextEvent(mask, deadlineOf(date), modeName, dequeue);
  // A dequeued event brings the queue's reference with it, and autoreleasing hands it to the
  // caller without a leak. A peeked event still belongs to the queue, so its reference must be
  // left alone.
  if (event != 0 && dequeue) darwin::Autorelease(event);
  return event;
}

void postEvent(ApplicationObject& app, Id event, bool atStart) { app.Post(event, atStart); }

std::int64_t runModal(ApplicationObject& app, Id window) {
  // Sessions nest: an event handled below may call runModal again, which pushes its own entry and
  // pops it before returning, so the last entry is this session's again when the loop tests it.
  app.modals.push_back({window, false, 0});
  Send<void>(window, "makeKeyAndOrderFront:", Word{0});
  const std::string mode = "NSModalPanelRunLoopMode";
  while (!app.modals.back().done) {
    void* pool = darwin::PoolPush();
    Id event = app.NextEvent(~std::uint64_t{0}, kDistantFuture, mode, true);
    if (event != 0) {
      Send<void>(app.AsId(), "sendEvent:", event);
      Send<void>(event, "release");
    }
    darwin::PoolPop(pool);
  }
  // Read before the entry is removed, since the response is stored in it.
  std::int64_t response = app.modals.back().response;
  app.modals.pop_back();
  return response;
}

// Marks the innermost session only. With A and then B open, code 7 makes B's runModal return 7
// while A keeps running. Without a session nothing happens, and a second call before the loop
// looks again replaces the response.
void endModal(ApplicationObject& app, std::int64_t response, bool wake) {
  if (app.modals.empty()) return;
  app.modals.back().done = true;
  app.modals.back().response = response;
  if (!wake) return;
  // The session waits for its next event; this empty one ends the wait.
  Id event = NewSystemEvent(nullptr);
  app.Post(event, false);
  Send<void>(event, "release");
}

// Posts no wake-up: called from an event's handler, the mark is seen as soon as that handler
// returns. Called from elsewhere, such as a timer, the session ends only after its next event;
// abortModal posts one itself.
void stopModal(ApplicationObject& app) { endModal(app, kModalResponseStop, false); }
void stopModalWithCode(ApplicationObject& app, std::int64_t code) { endModal(app, code, false); }
void abortModal(ApplicationObject& app) { endModal(app, kModalResponseAbort, true); }

Id modalWindow(const ApplicationObject& app) {
  return app.modals.empty() ? 0 : app.modals.back().window;
}

std::int64_t requestAttention(ApplicationObject& app, std::int64_t) {
  std::int64_t id = ++app.nextAttention;
  app.attentionRequests.push_back(id);
  return id;
}

void cancelAttention(ApplicationObject& app, std::int64_t id) {
  // An identifier that is not in the list changes nothing.
  std::erase(app.attentionRequests, id);
}

void orderFrontAbout(ApplicationObject& app, Id options) {
  ++app.aboutPanels;
  app.SetValue("aboutPanelOptions", options);
}

std::atomic<int> gDockDisplays{0};

void redisplay(darwin::Object&) { gDockDisplays.fetch_add(1); }

// The dock tile's label is copied; nil removes it.
// As NSResponder's: the first responder up the chain that answers the command
// performs it, with no sender; where none does, the command is dropped.
void doCommandBySelector(darwin::Object& self, Sel command) {
  for (Id r = self.AsId(); r != 0; r = Send<Id>(r, "nextResponder")) {
    // Looks the method up in the responder's class before sending, and returns after the first
    // match, so the command is performed at most once. The chain ends at a nextResponder of 0.
    if (darwin::GetRuntime().FindMethod(darwin::ClassOf(r), command) != nullptr) {
      darwin::SendSel<void>(r, command, Id{0});
      return;
    }
  }
}

void defineDockTile(darwin::Runtime& rt) {
  ClassBuilder<darwin::Object>(rt, "NSDockTile", "NSObject")
      .Property<Word>({.name = "badgeLabel", .hold = darwin::Hold::Copy})
      .Property<Word>({.name = "contentView", .hold = darwin::Hold::Retain})
      .Property<darwin::CGSize>({.name = "size", .initial = {128, 128}, .readOnly = true})
      .Method<&redisplay>("display");
}

}  // namespace

int DockTileDisplays() { return gDockDisplays.load(); }

double NowSeconds() {
  base::TimePoint now = MainRunLoop().Clock().Now();
  return std::chrono::duration<double>(now.time_since_epoch()).count();
}

// The caller owns the returned event and releases it after Post, which has taken a reference of
// its own. An empty function is allowed and makes an event that does nothing when handled.
Id NewSystemEvent(std::function<void()> action) {
  auto& e = Make<EventObject>(*darwin::GetRuntime().FindClass("NSEvent"));
  e.type = kAppKitDefined;
  e.action = std::move(action);
  return e.AsId();
}

void ApplicationObject::Post(Id event, bool atStart) {
  Send<Id>(event, "retain");
  {
    std::lock_guard lock(mu_);
    if (atStart) {
      queue_.push_front(event);
    } else {
      queue_.push_back(event);
    }
  }
  // The event is in the queue before the signal, so a loop that wakes finds it. Signalling marks
  // the source as ready, and waking makes a sleeping loop notice; both happen after the lock is
  // released.
  darwin::abi::CFRunLoopSourceSignal(eventSource);
  MainRunLoop().WakeUp();
}

Id ApplicationObject::Take(std::uint64_t mask, bool dequeue) {
  std::lock_guard lock(mu_);
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    Word type = ObjectAs<EventObject>(*it).type;
    // Bit n of the mask admits type n: type 15 needs bit 15, which is 0x8000. Types from 64 up
    // have no bit, and shifting that far would be undefined, so they pass under every mask. Events
    // passed over keep their place in the queue.
    if (type < 64 && (mask & (std::uint64_t{1} << type)) == 0) continue;
    Id event = *it;
    if (dequeue) queue_.erase(it);
    return event;
  }
  return 0;
}

std::size_t ApplicationObject::Pending() const {
  std::lock_guard lock(mu_);
  return queue_.size();
}

Id ApplicationObject::NextEvent(std::uint64_t mask, double deadline, const std::string& mode,
                                bool dequeue) {
  for (;;) {
    // The queue is tried before the deadline, so a waiting event is returned even when the time
    // has already passed.
    if (Id event = Take(mask, dequeue)) return event;
    double remaining = deadline - NowSeconds();
    if (remaining <= 0) return 0;
    // The wait is capped at 1e9 seconds. That is 1e18 nanoseconds, which fits a signed 64-bit
    // count with its limit near 9.2e18, whereas a distant deadline could overflow it.
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::min(remaining, 1e9)));
    darwin::RunResult result =
        MainRunLoop().RunInMode(mode, wait, darwin::ReturnAfter::SourceHandled);
    // A last look catches an event posted just as the time ran out. After any other result the
    // loop starts again, because the source handled may not have been the queue's, or the event
    // may not match the mask.
    if (result == darwin::RunResult::TimedOut) {
      if (Id event = Take(mask, dequeue)) return event;
      return 0;
    }
  }
}

// Does nothing when the delegate lacks the method; the notification is then not even made.
void ApplicationObject::TellDelegate(const char* sel, const char* name) {
  Id delegate = Get<Word>("delegate");
  if (!darwin::Responds(delegate, sel)) return;
  Id note = NewNotification(name, AsId());
  Send<void>(delegate, sel, note);
  Send<void>(note, "release");
}

ApplicationObject& Application() {
  // Called for its effect: it makes the application and sets gApp, which is null until then.
  SharedApplication();
  return *gApp;
}

void OpenURLs(std::vector<std::string> urls) {
  ApplicationObject& app = Application();
  // Before launching has begun, the URLs wait for finishLaunching, so the delegate gets them after
  // its will-finish notice. Afterwards they go through the queue and arrive when the loop handles
  // the event.
  if (!app.launched) {
    app.pendingOpens.push_back(std::move(urls));
    return;
  }
  Id event = NewSystemEvent([&app, urls = std::move(urls)] { deliverOpen(app, urls); });
  app.Post(event, false);
  Send<void>(event, "release");
}

void Reopen(bool hasVisibleWindows) {
  ApplicationObject& app = Application();
  Id event = NewSystemEvent([&app, hasVisibleWindows] {
    Id delegate = app.Get<Word>("delegate");
    if (!darwin::Responds(delegate, "applicationShouldHandleReopen:hasVisibleWindows:")) return;
    // The delegate's answer is not used.
    Send<bool>(delegate, "applicationShouldHandleReopen:hasVisibleWindows:", app.AsId(),
               hasVisibleWindows);
  });
  app.Post(event, false);
  Send<void>(event, "release");
}

Id SharedApplication() {
  // The classes must exist before the runtime can find NSApplication, so Install comes first. The
  // static initializer then makes the object once.
  Install();
  static Id app = [] {
    darwin::Runtime& rt = darwin::GetRuntime();
    gApp = &Make<ApplicationObject>(*rt.FindClass("NSApplication"));
    gApp->MakeConstant();
    Id tile = Send<Id>(rt.FindClass("NSDockTile")->AsId(), "new");
    gApp->SetValue("dockTile", tile);
    // The dockTile property retains the tile, so the reference from "new" is dropped.
    Send<void>(tile, "release");
    darwin::CFRunLoopSourceContext context;
    context.perform = &performEventSource;
    gApp->eventSource = darwin::abi::CFRunLoopSourceCreate(0, 0, &context);
    // Added for the common modes rather than the default one alone, so a post can also end waits
    // in other modes that belong to that set.
    MainRunLoop().AddSource(gApp->eventSource, darwin::kCommonModes);
    return gApp->AsId();
  }();
  return app;
}

void DefineApplication(darwin::Runtime& rt) {
  ClassBuilder<DateObject>(rt, "NSDate", "NSObject")
      .Method<&intervalSinceNow>("timeIntervalSinceNow")
      .Method<&intervalSince1970>("timeIntervalSince1970")
      .ClassMethod<&dateSinceNow>("dateWithTimeIntervalSinceNow:")
      .ClassMethod<&dateNow>("date")
      .ClassMethod<&dateSince1970>("dateWithTimeIntervalSince1970:")
      .ClassMethod<&distantFuture>("distantFuture")
      .ClassMethod<&distantPast>("distantPast");
  ClassBuilder<EventObject>(rt, "NSEvent", "NSObject")
      .Method<&eventType>("type")
      .Method<&eventSubtype>("subtype")
      .Method<&eventData1>("data1")
      .Method<&eventData2>("data2")
      .Method<&eventWindowNumber>("windowNumber")
      .Method<&eventLocation>("locationInWindow")
      .Method<&eventFlags>("modifierFlags")
      .ClassMethod<&otherEvent>(
          "otherEventWithType:location:modifierFlags:timestamp:windowNumber:context:subtype:data1:"
          "data2:");
  defineDockTile(rt);
  // NSResponder is defined before NSApplication, which names it as its superclass and inherits
  // nextResponder and doCommandBySelector: from it.
  ClassBuilder<darwin::Object>(rt, "NSResponder", "NSObject")
      .Property<Word>({.name = "nextResponder"})
      .Method<&doCommandBySelector>("doCommandBySelector:");
  ClassBuilder<ApplicationObject>(rt, "NSApplication", "NSResponder")
      .Property<Word>({.name = "delegate"})
      .Property<Word>({.name = "dockTile", .hold = darwin::Hold::Retain, .readOnly = true})
      .Property<Word>({.name = "applicationIconImage", .hold = darwin::Hold::Retain})
      .Property<Word>({.name = "mainMenu", .hold = darwin::Hold::Retain})
      .Property<Word>({.name = "helpMenu", .hold = darwin::Hold::Retain})
      .Property<Word>({.name = "windowsMenu", .hold = darwin::Hold::Retain})
      .Property<Word>({.name = "servicesMenu", .hold = darwin::Hold::Retain})
      .Property<Word>({.name = "aboutPanelOptions", .hold = darwin::Hold::Retain, .readOnly = true})
      .Method<&setActivationPolicy>("setActivationPolicy:")
      .Method<&activationPolicy>("activationPolicy")
      .Method<&activate>("activateIgnoringOtherApps:")
      .Method<&deactivate>("deactivate")
      .Method<&isActive>("isActive")
      .Method<&hide>("hide:")
      .Method<&unhide>("unhide:")
      .Method<&isHidden>("isHidden")
      .Method<&finishLaunching>("finishLaunching")
      .Method<&runApplication>("run")
      .Method<&stop>("stop:")
      .Method<&terminate>("terminate:")
      .Method<&nextEventMethod>("nextEventMatchingMask:untilDate:inMode:dequeue:")
      .Method<&postEvent>("postEvent:atStart:")
      .Method<&sendEvent>("sendEvent:")
      .Method<&runModal>("runModalForWindow:")
      .Method<&stopModal>("stopModal")
      .Method<&stopModalWithCode>("stopModalWithCode:")
      .Method<&abortModal>("abortModal")
      .Method<&modalWindow>("modalWindow")
      .Method<&requestAttention>("requestUserAttention:")
      .Method<&cancelAttention>("cancelUserAttentionRequest:")
      .Method<&orderFrontAbout>("orderFrontStandardAboutPanelWithOptions:")
      .ClassMethod<&sharedApplicationMethod>("sharedApplication");
}

}  // namespace standin::appkit
