// OrVoAppDelegate, the one-time class registration and the backend's fixed
// tables.

#include <string_view>

#include "orvo/internal/darwin/backend/access/access.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/menus/menus.h"
#include "orvo/internal/darwin/backend/menus/tray.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/system/clipboard.h"
#include "orvo/internal/darwin/backend/system/notifications.h"
#include "orvo/internal/darwin/backend/windows/print_jobs.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

// Packs four characters into a number, the first in the highest byte, as Apple event codes are
// written: "quit" becomes 0x71756974. The text must have at least four characters. Each goes
// through an unsigned byte, so a character above 0x7f cannot sign-extend into the bytes above it.
constexpr std::uint32_t fourCC(std::string_view s) {
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// Every method finds the backend through the process-wide reference; before
// Init there is nothing to tell.
platform::AppHandler* handler() {
  // The result is null in two cases, no backend yet or a backend without a handler, so callers
  // need only one check.
  Backend* b = current();
  return b == nullptr ? nullptr : b->h;
}

void printDidRun(Id, Sel, Id, bool success, Word context) {
  Backend* b = current();
  if (b == nullptr) return;
  // The job is finished through the main-thread queue. The context and the flag are captured by
  // value, because the closure must not depend on this call's frame.
  b->runOnMain([context, success] { finishPrintJob(context, success); });
}

void willFinishLaunching(Id self, Sel, Id) {
  Backend* b = current();
  if (b == nullptr) return;
  Id manager = send(classNamed("NSAppleEventManager"), "sharedAppleEventManager");
  // Take over the quit Apple event, so that a quit asked for by another process or by the system
  // reaches handleQuitEvent, which can answer with a refusal.
  send(manager, "setEventHandler:andSelector:forEventClass:andEventID:", self,
       sel("orvoHandleQuitEvent:withReplyEvent:"), Word{fourCC("aevt")}, Word{fourCC("quit")});
  // Read now and keep the answer: the current Apple event is there only while the launch event is
  // being handled, so a later call would find nothing.
  b->openedAtLogin = launchedAsLoginItem();
}

void didFinishLaunching(Id, Sel, Id) {
  Backend* b = current();
  if (b == nullptr) return;
  // Only the regular policy (0) comes to the front at launch; an accessory (1) or prohibited (2)
  // application stays behind. This happens before Ready(), so the handler starts with the
  // activation already requested.
  if (sendInt(b->app, "activationPolicy") == 0)
    send(b->app, "activateIgnoringOtherApps:", boolArg(true));
  if (b->h != nullptr) b->h->Ready();
}

Word shouldTerminate(Id, Sel, Id) {
  Backend* b = current();
  // The handler decides. If it agrees, the backend's own Quit() ends the application; without a
  // handler the request has no effect.
  if (b != nullptr && b->h != nullptr && b->h->QuitRequested()) b->Quit();
  // 0 is NSTerminateCancel. AppKit is refused even when the handler agreed, since quitting goes
  // through Quit() and not through AppKit's termination.
  return 0;
}

void powerNotification(Id, Sel, Id note) {
  platform::AppHandler* h = handler();
  if (h == nullptr) return;
  // The notification's name is the only thing used; a name missing from the table in powerEventFor
  // gives "" and is dropped.
  std::string word = powerEventFor(goString(send(note, "name")));
  if (!word.empty()) h->PowerEvent(word);
}

void handleQuitEvent(Id, Sel, Id, Id reply) {
  Backend* b = current();
  if (b == nullptr || b->h == nullptr) return;
  // Asks the same question as shouldTerminate, so a quit event and a quit from the menu are
  // decided by the same handler call.
  if (b->h->QuitRequested()) {
    b->Quit();
    return;
  }
  // The sender may not want a reply, and then a refusal has nowhere to go.
  if (reply == 0) return;
  // -128 is the standard "user canceled" error. Stored under the reply's error-number keyword
  // "errn", it tells the sender that the quit was declined and not lost.
  Id cancelled =
      send(classNamed("NSAppleEventDescriptor"), "descriptorWithInt32:", std::int32_t{-128});
  send(reply, "setParamDescriptor:forKeyword:", cancelled, Word{fourCC("errn")});
}

void willTerminate(Id, Sel, Id) {
  if (platform::AppHandler* h = handler()) h->Terminating();
}

Id dockMenu(Id, Sel, Id) {
  Backend* b = current();
  // The backend keeps its reference; AppKit gets the menu without taking it over. Null means no
  // custom menu.
  return b == nullptr ? 0 : b->dockMenu.get();
}

bool shouldHandleReopen(Id, Sel, Id, bool visible) {
  // The flag says whether a window is already visible, so the handler can decide whether to show
  // one. Returning true lets AppKit go on with its own reopen behaviour as well.
  if (platform::AppHandler* h = handler()) h->Activated(visible);
  return true;
}

void didBecomeActive(Id, Sel, Id) {
  if (platform::AppHandler* h = handler()) h->DidBecomeActive();
}

void didResignActive(Id, Sel, Id) {
  if (platform::AppHandler* h = handler()) h->DidResignActive();
}

void openURLs(Id, Sel, Id, Id urls) {
  platform::AppHandler* h = handler();
  if (h == nullptr) return;
  // One call can mix both kinds. With a file URL for /tmp/a.md and a kuvo:x link, OpenFiles gets
  // "/tmp/a.md" first and OpenURLs then gets "kuvo:x". Each kind keeps its order and is reported
  // once, and an empty list is not reported.
  std::vector<std::string> files, links;
  for (Id url : arrayItems(urls)) {
    if (sendBool(url, "isFileURL")) {
      files.push_back(goString(send(url, "path")));
    } else {
      links.push_back(goString(send(url, "absoluteString")));
    }
  }
  if (!files.empty()) h->OpenFiles(files);
  if (!links.empty()) h->OpenURLs(links);
}

bool yes(Id, Sel, Id) { return true; }
bool no(Id, Sel, Id) { return false; }

void themeChanged() {
  Backend* b = current();
  if (b == nullptr) return;
  // Refresh the backings before telling the handler, so that anything it does in response already
  // meets the new appearance. This runs even when there is no handler.
  b->refreshSystemBackings();
  if (b->h != nullptr) b->h->ThemeChanged();
}

void observeValue(Id, Sel, Id keyPath, Id, Id, Word) {
  // One method receives every observed key path, so others are ignored here.
  if (goString(keyPath) == "effectiveAppearance") themeChanged();
}

void screensChanged(Id, Sel, Id) {
  if (platform::AppHandler* h = handler()) h->DisplaysChanged();
}

// Goes the same way as an appearance change, without comparing old and new, so the handler can be
// told about a theme that did not change.
void preferencesChanged(Id, Sel, Id) { themeChanged(); }

void localeChanged(Id, Sel, Id) {
  if (platform::AppHandler* h = handler()) h->LocaleChanged();
}

// Methods with a type string need one that the C++ signature would not give: the context is a Word
// here but a pointer ("^v") to AppKit, and the terminate reply is an unsigned 64-bit integer
// ("Q"). A changed signature must be matched in its string.
void registerAppDelegate() {
  classDef("OrVoAppDelegate", "NSObject", {"NSApplicationDelegate"},
           {
               method("orvoPrintOperationDidRun:success:contextInfo:", &printDidRun, "v@:@B^v"),
               method("applicationWillFinishLaunching:", &willFinishLaunching),
               method("applicationDidFinishLaunching:", &didFinishLaunching),
               method("applicationShouldTerminate:", &shouldTerminate, "Q@:@"),
               method("orvoPowerNotification:", &powerNotification),
               method("orvoHandleQuitEvent:withReplyEvent:", &handleQuitEvent),
               method("applicationWillTerminate:", &willTerminate),
               method("applicationDockMenu:", &dockMenu),
               method("applicationShouldHandleReopen:hasVisibleWindows:", &shouldHandleReopen),
               method("applicationDidBecomeActive:", &didBecomeActive),
               method("applicationDidResignActive:", &didResignActive),
               method("application:openURLs:", &openURLs),
               method("applicationSupportsSecureRestorableState:", &yes),
               method("applicationShouldTerminateAfterLastWindowClosed:", &no),
               method("observeValueForKeyPath:ofObject:change:context:", &observeValue, "v@:@@@^v"),
               method("screensChanged:", &screensChanged),
               method("preferencesChanged:", &preferencesChanged),
               method("localeChanged:", &localeChanged),
           });
}

}  // namespace

void registerClasses() {
  // An Objective-C class name can be registered only once in a process. The static's initializer
  // runs on the first call alone, even with several threads, so calling this again does nothing.
  static bool registered = [] {
    registerAppDelegate();
    registerWindowClasses();
    registerWebClasses();
    registerSurfaceClass();
    registerAccessClass();
    registerMenuTarget();
    registerTrayTarget();
    registerNotificationDelegate();
    registerClipboardClass();
    return true;
  }();
  (void)registered;
}

// Looks into the Apple event being handled: a login launch carries the code "lgit" in its "prdt"
// parameter. No current event or no such parameter means false, so the answer is meaningful only
// during launch.
bool launchedAsLoginItem() {
  Id manager = send(classNamed("NSAppleEventManager"), "sharedAppleEventManager");
  Id event = send(manager, "currentAppleEvent");
  if (event == 0) return false;
  Id data = send(event, "paramDescriptorForKeyword:", Word{fourCC("prdt")});
  return data != 0 && static_cast<std::uint32_t>(send(data, "enumCodeValue")) == fourCC("lgit");
}

// Maps a system notification name to the word the handler gets, for example
// "com.apple.screenIsLocked" to "lock-screen". The match is exact and case-sensitive; an unknown
// name gives "", which powerNotification takes as nothing to report.
std::string powerEventFor(const std::string& notification) {
  static constexpr std::pair<std::string_view, std::string_view> kPowerEvents[] = {
      {"NSWorkspaceWillSleepNotification", "suspend"},
      {"NSWorkspaceDidWakeNotification", "resume"},
      {"com.apple.screenIsLocked", "lock-screen"},
      {"com.apple.screenIsUnlocked", "unlock-screen"},
  };
  for (const auto& [name, word] : kPowerEvents) {
    if (name == notification) return std::string(word);
  }
  return "";
}

}  // namespace orvo::darwin::backend
