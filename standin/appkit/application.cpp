// NSApplication, NSEvent, NSDate and the Dock tile.

#include "standin/appkit/application.h"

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

ApplicationObject* gApp = nullptr;  // made on first use, never destroyed

constexpr double kDistantFuture = 63113904000.0;  // seconds: the year 4001
constexpr double kDistantPast = -63114076800.0;

// ---- NSDate ----

class DateObject : public darwin::Object {
 public:
  double seconds = 0;  // since 1970 on the stand-in's clock
};

Id NewDate(double seconds) {
  auto& date = Make<DateObject>(*darwin::GetRuntime().FindClass("NSDate"));
  date.seconds = seconds;
  darwin::Autorelease(date.AsId());
  return date.AsId();
}

Id DateSinceNow(ClassRec&, double interval) { return NewDate(NowSeconds() + interval); }
Id DateNow(ClassRec&) { return NewDate(NowSeconds()); }
Id DistantFuture(ClassRec&) { return NewDate(kDistantFuture); }
Id DistantPast(ClassRec&) { return NewDate(kDistantPast); }
double IntervalSinceNow(const DateObject& d) { return d.seconds - NowSeconds(); }
double IntervalSince1970(const DateObject& d) { return d.seconds; }

// ---- NSEvent ----

Id OtherEvent(ClassRec& cls, Word type, CGPoint location, Word flags, double time,
              std::int64_t windowNumber, Id, std::int16_t subtype, std::int64_t data1,
              std::int64_t data2) {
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

Word EventType(const EventObject& e) { return e.type; }
std::int16_t EventSubtype(const EventObject& e) { return e.subtype; }
std::int64_t EventData1(const EventObject& e) { return e.data1; }
std::int64_t EventData2(const EventObject& e) { return e.data2; }
std::int64_t EventWindowNumber(const EventObject& e) { return e.windowNumber; }
CGPoint EventLocation(const EventObject& e) { return e.location; }
Word EventFlags(const EventObject& e) { return e.modifierFlags; }

// ---- NSApplication ----

// The queue's run-loop source: posting signals it, so a run of the loop
// returns once an event is there; performing it has nothing left to do.
void PerformEventSource(void*) {}

Id SharedApplicationMethod(ClassRec&) { return SharedApplication(); }

bool SetActivationPolicy(ApplicationObject& app, std::int64_t policy) {
  if (policy < 0 || policy > 2) return false;
  app.activationPolicy = policy;
  return true;
}
std::int64_t ActivationPolicy(const ApplicationObject& app) { return app.activationPolicy; }

// Becoming active is reported through the event loop, after the call that
// asked for it, as on macOS.
void Activate(ApplicationObject& app, bool) {
  app.hidden = false;
  if (app.active || app.activationPolicy == 2) return;
  app.active = true;
  Id event = NewSystemEvent([&app] {
    app.TellDelegate("applicationDidBecomeActive:", "NSApplicationDidBecomeActiveNotification");
  });
  app.Post(event, false);
  Send<void>(event, "release");
}

void Deactivate(ApplicationObject& app) {
  if (!app.active) return;
  app.active = false;
  app.TellDelegate("applicationDidResignActive:", "NSApplicationDidResignActiveNotification");
}

bool IsActive(const ApplicationObject& app) { return app.active; }
void Hide(ApplicationObject& app, Id) { app.hidden = true; }
void Unhide(ApplicationObject& app, Id) { app.hidden = false; }
bool IsHidden(const ApplicationObject& app) { return app.hidden; }

void DeliverOpen(ApplicationObject& app, const std::vector<std::string>& urls) {
  Id delegate = app.Get<Word>("delegate");
  if (!darwin::Responds(delegate, "application:openURLs:")) return;
  std::vector<Id> items;
  for (const std::string& url : urls) items.push_back(darwin::NewUrl(url));
  Id array = darwin::NewArray(items);
  for (Id item : items) Send<void>(item, "release");
  Send<void>(delegate, "application:openURLs:", app.AsId(), array);
  Send<void>(array, "release");
}

void FinishLaunching(ApplicationObject& app) {
  if (app.launched) return;
  app.launched = true;
  app.TellDelegate("applicationWillFinishLaunching:",
                   "NSApplicationWillFinishLaunchingNotification");
  for (const auto& urls : std::exchange(app.pendingOpens, {})) DeliverOpen(app, urls);
  app.TellDelegate("applicationDidFinishLaunching:", "NSApplicationDidFinishLaunchingNotification");
}

void SendEvent(ApplicationObject&, Id event) {
  auto& e = ObjectAs<EventObject>(event);
  if (e.action) {
    e.action();
    return;
  }
  if (e.type != kAppKitDefined && e.type != kApplicationDefined) DeliverInput(event);
}

void RunApplication(ApplicationObject& app) {
  void* launching = darwin::PoolPush();
  Send<void>(app.AsId(), "finishLaunching");
  darwin::PoolPop(launching);
  app.running = true;
  while (!app.stopRequested) {
    void* pool = darwin::PoolPush();
    Id event =
        app.NextEvent(~std::uint64_t{0}, kDistantFuture, std::string(darwin::kDefaultMode), true);
    if (event != 0) {
      Send<void>(app.AsId(), "sendEvent:", event);
      Send<void>(event, "release");
    }
    darwin::PoolPop(pool);
  }
  app.stopRequested = false;
  app.running = false;
}

// stop: ends the innermost loop at its next event: a modal session when one
// runs, else run.
void Stop(ApplicationObject& app, Id) {
  if (!app.modals.empty()) {
    app.modals.back().done = true;
    app.modals.back().response = kModalResponseStop;
    return;
  }
  app.stopRequested = true;
}

void Terminate(ApplicationObject& app, Id) {
  Id delegate = app.Get<Word>("delegate");
  if (darwin::Responds(delegate, "applicationShouldTerminate:")) {
    Id note = NewNotification("NSApplicationWillTerminateNotification", app.AsId());
    Word answer = Send<Word>(delegate, "applicationShouldTerminate:", app.AsId());
    Send<void>(note, "release");
    if (answer != 1) return;  // cancel or later: the process goes on
  }
  app.TellDelegate("applicationWillTerminate:", "NSApplicationWillTerminateNotification");
  std::exit(0);
}

double DeadlineOf(Id date) { return date == 0 ? kDistantPast : ObjectAs<DateObject>(date).seconds; }

Id NextEventMethod(ApplicationObject& app, Word mask, Id date, Id mode, bool dequeue) {
  std::string modeName = mode == 0 ? std::string(darwin::kDefaultMode) : darwin::TextOf(mode);
  Id event = app.NextEvent(mask, DeadlineOf(date), modeName, dequeue);
  if (event != 0 && dequeue) darwin::Autorelease(event);
  return event;
}

void PostEvent(ApplicationObject& app, Id event, bool atStart) { app.Post(event, atStart); }

std::int64_t RunModal(ApplicationObject& app, Id window) {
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
  std::int64_t response = app.modals.back().response;
  app.modals.pop_back();
  return response;
}

void EndModal(ApplicationObject& app, std::int64_t response, bool wake) {
  if (app.modals.empty()) return;
  app.modals.back().done = true;
  app.modals.back().response = response;
  if (!wake) return;
  // The session waits for its next event; this empty one ends the wait.
  Id event = NewSystemEvent(nullptr);
  app.Post(event, false);
  Send<void>(event, "release");
}

void StopModal(ApplicationObject& app) { EndModal(app, kModalResponseStop, false); }
void StopModalWithCode(ApplicationObject& app, std::int64_t code) { EndModal(app, code, false); }
void AbortModal(ApplicationObject& app) { EndModal(app, kModalResponseAbort, true); }

Id ModalWindow(const ApplicationObject& app) {
  return app.modals.empty() ? 0 : app.modals.back().window;
}

std::int64_t RequestAttention(ApplicationObject& app, std::int64_t) {
  std::int64_t id = ++app.nextAttention;
  app.attentionRequests.push_back(id);
  return id;
}

void CancelAttention(ApplicationObject& app, std::int64_t id) {
  std::erase(app.attentionRequests, id);
}

void OrderFrontAbout(ApplicationObject& app, Id options) {
  ++app.aboutPanels;
  app.SetValue("aboutPanelOptions", options);
}

void Redisplay(darwin::Object&) {}

// The dock tile's label is copied; nil removes it.
void DefineDockTile(darwin::Runtime& rt) {
  ClassBuilder<darwin::Object>(rt, "NSDockTile", "NSObject")
      .Property<Word>({.name = "badgeLabel", .hold = darwin::Hold::Copy})
      .Property<Word>({.name = "contentView", .hold = darwin::Hold::Retain})
      .Method<&Redisplay>("display");
}

}  // namespace

double NowSeconds() {
  base::TimePoint now = MainRunLoop().Clock().Now();
  return std::chrono::duration<double>(now.time_since_epoch()).count();
}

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
  darwin::abi::CFRunLoopSourceSignal(eventSource);
  MainRunLoop().WakeUp();
}

Id ApplicationObject::Take(std::uint64_t mask, bool dequeue) {
  std::lock_guard lock(mu_);
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    Word type = ObjectAs<EventObject>(*it).type;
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
    if (Id event = Take(mask, dequeue)) return event;
    double remaining = deadline - NowSeconds();
    if (remaining <= 0) return 0;
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::min(remaining, 1e9)));
    darwin::RunResult result =
        MainRunLoop().RunInMode(mode, wait, darwin::ReturnAfter::SourceHandled);
    if (result == darwin::RunResult::TimedOut) {
      if (Id event = Take(mask, dequeue)) return event;
      return 0;
    }
  }
}

void ApplicationObject::TellDelegate(const char* sel, const char* name) {
  Id delegate = Get<Word>("delegate");
  if (!darwin::Responds(delegate, sel)) return;
  Id note = NewNotification(name, AsId());
  Send<void>(delegate, sel, note);
  Send<void>(note, "release");
}

ApplicationObject& Application() {
  SharedApplication();
  return *gApp;
}

void OpenURLs(std::vector<std::string> urls) {
  ApplicationObject& app = Application();
  if (!app.launched) {
    app.pendingOpens.push_back(std::move(urls));
    return;
  }
  Id event = NewSystemEvent([&app, urls = std::move(urls)] { DeliverOpen(app, urls); });
  app.Post(event, false);
  Send<void>(event, "release");
}

void Reopen(bool hasVisibleWindows) {
  ApplicationObject& app = Application();
  Id event = NewSystemEvent([&app, hasVisibleWindows] {
    Id delegate = app.Get<Word>("delegate");
    if (!darwin::Responds(delegate, "applicationShouldHandleReopen:hasVisibleWindows:")) return;
    Send<bool>(delegate, "applicationShouldHandleReopen:hasVisibleWindows:", app.AsId(),
               hasVisibleWindows);
  });
  app.Post(event, false);
  Send<void>(event, "release");
}

Id SharedApplication() {
  Install();
  static Id app = [] {
    darwin::Runtime& rt = darwin::GetRuntime();
    gApp = &Make<ApplicationObject>(*rt.FindClass("NSApplication"));
    gApp->MakeConstant();
    Id tile = Send<Id>(rt.FindClass("NSDockTile")->AsId(), "new");
    gApp->SetValue("dockTile", tile);
    Send<void>(tile, "release");
    darwin::CFRunLoopSourceContext context;
    context.perform = &PerformEventSource;
    gApp->eventSource = darwin::abi::CFRunLoopSourceCreate(0, 0, &context);
    MainRunLoop().AddSource(gApp->eventSource, darwin::kCommonModes);
    return gApp->AsId();
  }();
  return app;
}

void DefineApplication(darwin::Runtime& rt) {
  ClassBuilder<DateObject>(rt, "NSDate", "NSObject")
      .Method<&IntervalSinceNow>("timeIntervalSinceNow")
      .Method<&IntervalSince1970>("timeIntervalSince1970")
      .ClassMethod<&DateSinceNow>("dateWithTimeIntervalSinceNow:")
      .ClassMethod<&DateNow>("date")
      .ClassMethod<&DistantFuture>("distantFuture")
      .ClassMethod<&DistantPast>("distantPast");
  ClassBuilder<EventObject>(rt, "NSEvent", "NSObject")
      .Method<&EventType>("type")
      .Method<&EventSubtype>("subtype")
      .Method<&EventData1>("data1")
      .Method<&EventData2>("data2")
      .Method<&EventWindowNumber>("windowNumber")
      .Method<&EventLocation>("locationInWindow")
      .Method<&EventFlags>("modifierFlags")
      .ClassMethod<&OtherEvent>(
          "otherEventWithType:location:modifierFlags:timestamp:windowNumber:context:subtype:data1:"
          "data2:");
  DefineDockTile(rt);
  ClassBuilder<darwin::Object>(rt, "NSResponder", "NSObject")
      .Property<Word>({.name = "nextResponder"});
  ClassBuilder<ApplicationObject>(rt, "NSApplication", "NSResponder")
      .Property<Word>({.name = "delegate"})
      .Property<Word>({.name = "dockTile", .hold = darwin::Hold::Retain, .readOnly = true})
      .Property<Word>({.name = "applicationIconImage", .hold = darwin::Hold::Retain})
      .Property<Word>({.name = "mainMenu", .hold = darwin::Hold::Retain})
      .Property<Word>({.name = "aboutPanelOptions", .hold = darwin::Hold::Retain, .readOnly = true})
      .Method<&SetActivationPolicy>("setActivationPolicy:")
      .Method<&ActivationPolicy>("activationPolicy")
      .Method<&Activate>("activateIgnoringOtherApps:")
      .Method<&Deactivate>("deactivate")
      .Method<&IsActive>("isActive")
      .Method<&Hide>("hide:")
      .Method<&Unhide>("unhide:")
      .Method<&IsHidden>("isHidden")
      .Method<&FinishLaunching>("finishLaunching")
      .Method<&RunApplication>("run")
      .Method<&Stop>("stop:")
      .Method<&Terminate>("terminate:")
      .Method<&NextEventMethod>("nextEventMatchingMask:untilDate:inMode:dequeue:")
      .Method<&PostEvent>("postEvent:atStart:")
      .Method<&SendEvent>("sendEvent:")
      .Method<&RunModal>("runModalForWindow:")
      .Method<&StopModal>("stopModal")
      .Method<&StopModalWithCode>("stopModalWithCode:")
      .Method<&AbortModal>("abortModal")
      .Method<&ModalWindow>("modalWindow")
      .Method<&RequestAttention>("requestUserAttention:")
      .Method<&CancelAttention>("cancelUserAttentionRequest:")
      .Method<&OrderFrontAbout>("orderFrontStandardAboutPanelWithOptions:")
      .ClassMethod<&SharedApplicationMethod>("sharedApplication");
}

}  // namespace standin::appkit
