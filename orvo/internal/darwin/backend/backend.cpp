// The backend record, its start, the native loop and the main-thread work.

#include "orvo/internal/darwin/backend/backend.h"

#include <atomic>

#include "orvo/internal/darwin/backend/metal/gpu.h"
#include "orvo/internal/darwin/backend/system/clipboard.h"
#include "orvo/internal/darwin/backend/system/file_watch.h"
#include "orvo/internal/darwin/backend/system/radicals.h"
#include "orvo/internal/darwin/backend/system/screen.h"
#include "orvo/internal/darwin/backend/system/shell.h"
#include "orvo/internal/darwin/backend/system/system_services.h"
#include "orvo/internal/darwin/backend/system/theme.h"
#include "orvo/internal/darwin/backend/windows/dialogs.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/unsupported.h"
#include "orvo/internal/text/coretext/core_text.h"
#include "orvo/internal/watchdriver/watch.h"

namespace orvo::darwin::backend {
namespace {

// Carries work from any thread onto AppKit's main thread and runs the native loop there. Closures
// go into the backend's queue, whose callback signals a run-loop source; when the source fires, it
// finds the backend through the process-wide atomic pointer, drains the queue and then lets the
// handler dispatch its own work. Init has to come before Run, because it creates the application
// object, the delegate and the source that the rest relies on. Callers that wait for a main-thread
// result share one lock and condition variable, and are released when the loop ends or the backend
// goes.
std::atomic<Backend*> gBackend{nullptr};
std::atomic<std::int64_t> gMenuOwners{0};

constexpr Word kApplicationDefined = 15;

// Posts an application-defined event with the subtype at the head of the queue.
void postAppEvent(Id app, std::int16_t subtype) {
  withPool([&] {
    // The whole signature is spelled out because a message send must be called with the exact
    // argument types: the point and the timestamp are floating-point values, and the subtype is 16
    // bits wide.
    Id event = sendTyped<Id(Word, NSPoint, Word, double, Word, Id, std::int16_t, Word, Word)>(
        classNamed("NSEvent"),
        "otherEventWithType:location:modifierFlags:timestamp:windowNumber:context:subtype:data1:"
        "data2:",
        kApplicationDefined, NSPoint{}, Word{0}, 0.0, Word{0}, Id{0}, subtype, Word{0}, Word{0});
    // Placed at the head, the event is taken before input that is already waiting, so a quit or
    // wake is not held up by a backlog.
    send(app, "postEvent:atStart:", event, boolArg(true));
  });
}

Id nsStringConst(std::string_view s) { return nsString(s); }

}  // namespace

// The callback's argument is ignored. Going through the global pointer means a source that fires
// after the backend's destruction finds null and returns instead of using a dead object.
void performSource(void*) {
  Backend* b = gBackend.load();
  if (b == nullptr) return;
  b->perform();
}

Backend* current() { return gBackend.load(); }

// Members are built in declaration order, so the services given *this receive a backend whose
// queue_ does not exist yet: their constructors may keep the reference but must not post through
// it. The queue's callback captures this, so the record must stay at one address.
Backend::Backend()
    : power_(std::make_unique<power>(*this)),
      network_(std::make_unique<network>(*this)),
      nowPlaying_(std::make_unique<nowPlaying>()),
      dialogs_(std::make_unique<dialogs>()),
      clipboard_(std::make_unique<clipboard>(*this)),
      screen_(std::make_unique<screen>()),
      theme_(std::make_unique<theme>(*this)),
      shell_(std::make_unique<shell>()),
      queue_([this] { Signal(); }) {}

// These accessors lend pointers that the backend owns; they are valid for as long as the backend
// lives.
platform::Clipboard* Backend::Clipboard() { return clipboard_.get(); }
platform::Dialogs* Backend::Dialogs() { return dialogs_.get(); }
platform::Screen* Backend::Screen() { return screen_.get(); }
platform::Theme* Backend::Theme() { return theme_.get(); }
platform::Shell* Backend::Shell() { return shell_.get(); }
platform::Network* Backend::Network() { return network_.get(); }
platform::NowPlaying* Backend::NowPlaying() { return nowPlaying_.get(); }
platform::Power* Backend::Power() { return power_.get(); }

Backend::~Backend() {
  // The application, the notification centres and AppKit's event monitors
  // hold the delegate and the monitor without retaining them: both are
  // detached before the holders below let them go, the delegate last.
  Id a = app.load();
  // A backend that never went through Init has neither an application nor a delegate, so there is
  // nothing to detach.
  if (a != 0 && delegate) {
    withPool([&] {
      send(a, "setDelegate:", Id{0});
      send(a, "removeObserver:forKeyPath:", delegate.get(), nsStringConst("effectiveAppearance"));
      send(send(classNamed("NSNotificationCenter"), "defaultCenter"),
           "removeObserver:", delegate.get());
      send(send(send(classNamed("NSWorkspace"), "sharedWorkspace"), "notificationCenter"),
           "removeObserver:", delegate.get());
      send(send(classNamed("NSDistributedNotificationCenter"), "defaultCenter"),
           "removeObserver:", delegate.get());
    });
  }
  if (commandKeyUpMonitor) send(classNamed("NSEvent"), "removeMonitor:", commandKeyUpMonitor.get());
  // The centre does not retain its delegate either.
  if (notifyDelegate) {
    withPool([&] {
      Id center = send(classNamed("UNUserNotificationCenter"), "currentNotificationCenter");
      // The centre is shared by the process, so its delegate is cleared only while it is still
      // this backend's own.
      if (send(center, "delegate") == notifyDelegate.get()) send(center, "setDelegate:", Id{0});
    });
  }
  notifyDelegate.reset();
  dockMenu.reset();
  commandKeyUpMonitor.reset();
  menuTarget.reset();
  delegate.reset();
  abandonHops();
  // The run-loop source may still fire; it then finds no backend.
  Backend* self = this;
  // The pointer is cleared only if it names this backend. Destroying a second, never initialised
  // Backend therefore leaves current() pointing at the running one.
  gBackend.compare_exchange_strong(self, nullptr);
}

std::unique_ptr<platform::Backend> newBackend() {
  detail::prepareSystem();
  load();
  // Text comes with the native backend: every text system that first needs
  // an engine from now on shapes and draws with Core Text.
  text::SetEngineMaker(text::coretext::newEngine);
  return std::make_unique<Backend>();
}

bool Backend::IsMainThread() { return onMainThread(); }

base::Result<void> Backend::Init(platform::AppHandler& handler,
                                 const platform::AppOptions& options) {
  h = &handler;
  // Stored before the source exists, so that performSource finds a backend from its first firing.
  gBackend.store(this);
  // Must precede the alloc calls below, which look up the delegate and menu target classes by
  // name.
  registerClasses();
  installGPU();
  withPool([&] {
    Id defaults = send(classNamed("NSUserDefaults"), "standardUserDefaults");
    Id values = send(classNamed("NSMutableDictionary"), "dictionary");
    send(values, "setObject:forKey:", nsBool(false),
         nsStringConst("NSAutoFillHeuristicControllerEnabled"));
    send(values, "setObject:forKey:", nsBool(false), nsStringConst("NSAutoFillHeuristicsEnabled"));
    // Registered defaults are the lowest layer of the defaults system: they apply where no value
    // is set elsewhere, and are not written to disk.
    send(defaults, "registerDefaults:", values);
  });
  app = send(classNamed("NSApplication"), "sharedApplication");
  send(app.load(), "setActivationPolicy:", activationPolicyOf(options.ActivationPolicy));
  send(classNamed("NSWindow"), "setAllowsAutomaticWindowTabbing:", boolArg(false));
  delegate = alloc("OrVoAppDelegate");
  send(app.load(), "setDelegate:", delegate.get());
  menuTarget = alloc("OrVoMenuTarget");
  attachNotificationDelegate();
  const CF& c = cf();
  // Written before the atomic source below. A thread in Signal that reads a non-zero source is
  // thereby sure to see mainLoop as well.
  mainLoop = c.CFRunLoopGetMain();
  CFRunLoopSourceContext context;
  context.perform = &performSource;
  Id made = c.CFRunLoopSourceCreate(0, 0, &context);
  // The common modes include AppKit's modal-panel and event-tracking modes, so queued work keeps
  // running while a panel is up or a menu is tracked. With the default mode alone it would stall
  // until they ended.
  c.CFRunLoopAddSource(mainLoop, made, c.kCFRunLoopCommonModes);
  source = made;
  withPool([&] {
    send(app.load(), "addObserver:forKeyPath:options:context:", delegate.get(),
         nsStringConst("effectiveAppearance"), Word{1}, Word{0});
    Id center = send(classNamed("NSNotificationCenter"), "defaultCenter");
    auto observe = [&](Id on, std::string_view selector, std::string_view name) {
      send(on, "addObserver:selector:name:object:", delegate.get(), sel(selector),
           nsStringConst(name), Id{0});
    };
    observe(center, "screensChanged:", "NSApplicationDidChangeScreenParametersNotification");
    observe(center, "preferencesChanged:", "NSSystemColorsDidChangeNotification");
    // NSWorkspace posts to a notification centre of its own; an observer on the default centre
    // would not hear these.
    Id workspace = send(send(classNamed("NSWorkspace"), "sharedWorkspace"), "notificationCenter");
    observe(workspace,
            "preferencesChanged:", "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification");
    observe(center, "localeChanged:", "NSCurrentLocaleDidChangeNotification");
    Id distributed = send(classNamed("NSDistributedNotificationCenter"), "defaultCenter");
    for (std::string_view name :
         {"AppleLanguagePreferencesChangedNotification", "AppleTimePreferencesChangedNotification",
          "AppleDatePreferencesChangedNotification"}) {
      observe(distributed, "localeChanged:", name);
    }
  });
  return base::Ok();
}

base::Result<void> Backend::Run() {
  {
    // From here callOnMain accepts callers from other threads. Their closures wait in the queue
    // until the loop below starts to serve the source.
    std::lock_guard lock(hopMu);
    looping = true;
  }
  send(app.load(), "run");
  abandonHops();
  return base::Ok();
}

// Ends the wait of each caller whose closure has not started. The closure itself stays in the
// queue, but shares the hop with the caller: if it is drained later it sees abandoned and returns
// without touching fn, which may be gone by then.
void Backend::abandonHops() {
  {
    std::lock_guard lock(hopMu);
    looping = false;
    for (const std::shared_ptr<hop>& h : hops) h->abandoned = true;
    hops.clear();
  }
  hopCv.notify_all();
}

bool Backend::callOnMain(const std::function<void()>& fn) {
  if (onMainThread()) {
    fn();
    return true;
  }
  // This local h is the hop and hides the member h, the handler.
  auto h = std::make_shared<hop>();
  {
    std::lock_guard lock(hopMu);
    // The check and the push share one lock, so abandonHops cannot fall between them: either the
    // caller sees the loop stopped, or its hop is in the list to be released.
    if (!looping) return false;
    hops.push_back(h);
  }
  // fn is borrowed from the waiting caller: the closure touches it only
  // after finding the caller still waiting, and the caller waits until it is
  // done with it.
  post([this, h, &fn] {
    {
      std::lock_guard lock(hopMu);
      if (h->abandoned) return;
      // Taken off the list before fn runs, so abandonHops can no longer release this caller. It
      // goes on waiting until done is set, which keeps the borrowed fn alive during the call.
      std::erase(hops, h);
    }
    fn();
    {
      std::lock_guard lock(hopMu);
      h->done = true;
    }
    hopCv.notify_all();
  });
  std::unique_lock lock(hopMu);
  // All callers share one condition variable, so each wake-up tests the caller's own hop. The test
  // also covers a closure that finished before the wait began.
  hopCv.wait(lock, [&] { return h->done || h->abandoned; });
  return h->done;
}

void Backend::Quit() {
  // During a modal session stop: would end that session and not the main loop. The session is
  // aborted instead, and the quit is remembered for afterModal.
  if (send(app.load(), "modalWindow") != 0) {
    quitAfterModal = true;
    send(app.load(), "abortModal");
    return;
  }
  send(app.load(), "stop:", Id{0});
  // stop: takes effect after the next event; this one comes at once.
  postAppEvent(app.load(), 0);
}

void Backend::afterModal() {
  if (!quitAfterModal) return;
  // Cleared before Quit, because Quit sets it again when an outer modal session is still running;
  // clearing it afterwards would lose that quit.
  quitAfterModal = false;
  Quit();
}

void Backend::Signal() {
  Id s = source.load();
  if (s == 0) return;
  const CF& c = cf();
  // Signalling only marks the source as ready. A sleeping loop notices it once woken, hence the
  // second call.
  c.CFRunLoopSourceSignal(s);
  c.CFRunLoopWakeUp(mainLoop);
}

// Handles at most one event and waits up to half a second for it. The run loop turns during the
// wait, so the source can fire and queued work runs even when no event arrives.
void Backend::Step() {
  withPool([&] {
    Id until = sendTyped<Id(double)>(classNamed("NSDate"), "dateWithTimeIntervalSinceNow:", 0.5);
    Id event = send(app.load(), "nextEventMatchingMask:untilDate:inMode:dequeue:", ~Word{0}, until,
                    nsStringConst("kCFRunLoopDefaultMode"), boolArg(true));
    if (event == 0) return;
    // The type is tested first because not every event type has a subtype. Quit's event has the
    // same type but subtype 0, so it is passed on to sendEvent:.
    if (static_cast<Word>(send(event, "type")) == kApplicationDefined &&
        sendTyped<std::int16_t()>(event, "subtype") == kWakeSubtype) {
      return;
    }
    send(app.load(), "sendEvent:", event);
  });
}

void Backend::Wake() {
  Id a = app.load();
  if (a == 0) return;
  postAppEvent(a, kWakeSubtype);
}

void Backend::post(std::function<void()> fn) { queue_.post(std::move(fn)); }

// On the main thread fn runs ahead of closures already queued, so order against earlier posts is
// not kept.
void Backend::runOnMain(std::function<void()> fn) {
  if (onMainThread()) {
    fn();
    return;
  }
  post(std::move(fn));
}

void Backend::perform() {
  withPool([&] {
    queue_.drain();
    if (h != nullptr) h->Dispatch();
  });
}

// fetch_add yields the old value, so the first owner is 1 and 0 is never handed out at the start
// of the count.
std::int64_t Backend::nextMenuOwner() { return gMenuOwners.fetch_add(1) + 1; }

// The result shares ownership, so the window outlives its removal from the map while the caller
// holds it.
std::shared_ptr<window> Backend::windowByDelegate(Id d) const {
  auto it = byDelegate.find(d);
  return it == byDelegate.end() ? nullptr : it->second;
}

std::shared_ptr<window> Backend::windowByNSWindow(Id w) const {
  auto it = byNSWindow.find(w);
  return it == byNSWindow.end() ? nullptr : it->second;
}

std::shared_ptr<window> Backend::windowByWebView(Id w) const {
  auto it = byWebView.find(w);
  return it == byWebView.end() ? nullptr : it->second;
}

bool Backend::WebViewAvailable() { return hasClass("WKWebView"); }

std::optional<std::map<char32_t, char32_t>> Backend::RadicalIdeographs(
    const std::string& postScriptName, const std::vector<char32_t>& radicals) {
  // The namespace is needed: the bare name would find this method and recurse.
  return backend::RadicalIdeographs(postScriptName, radicals);
}

base::Result<std::shared_ptr<platform::FileWatch>> Backend::NewFileWatch(
    std::function<void(const platform::FileWatchNotice&)> notice) {
  base::Result<std::unique_ptr<watchdriver::Driver>> driver = newFseWatch();
  // A driver that cannot start is reported as the caller's error, and notice is then never called.
  if (!driver) return base::Fail(driver.error());
  return std::shared_ptr<platform::FileWatch>(
      watchdriver::New(std::move(*driver), std::move(notice)));
}

}  // namespace orvo::darwin::backend
