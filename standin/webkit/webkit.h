#pragma once

// The stand-in's WebKit: WKWebView (which the program subclasses at run time),
// its configuration and preferences, the user-content controller with user
// scripts and script-message handlers, navigation actions and responses, frame
// info, URL scheme tasks, website data stores and content worlds. Page scripts
// run in JavaScriptCore, one context per document; there is no DOM, so user
// scripts are kept and not run. Loads of a registered custom scheme run the
// scheme task through the registered handler; loadHTMLString:baseURL: and
// loadFileURL:allowingReadAccessToURL: commit with the document's <title>;
// http and https loads commit without content. Load callbacks run from the
// main run loop, or at once through RunPending.
//
// Everything else a page would cause comes from this test interface:
//
//   standin::webkit::Install();
//   std::int64_t policy = DecideNavigation(web, {.url = "https://a.test/", .type = 0});
//   PostMessage(web, "orvo", "hello");
//
// Optional and private selectors (respondsToSelector:) can be switched off
// per class, so both branches of a test of them run.
//
// Thread contract: main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/darwin/types.h"

namespace standin::webkit {

using darwin::Id;

// Defines the classes (after the stand-in AppKit); once.
void Install();

// Whether instances of cls (and its subclasses) answer selector; every
// selector answers by default.
void SetSelectorAvailable(std::string_view cls, std::string_view selector, bool available);
// Every selector answers again.
void ResetSelectors();

// Runs the load callbacks and script completions queued so far.
void RunPending();

// Navigation types as WebKit numbers them.
inline constexpr std::int64_t kLinkActivated = 0;
inline constexpr std::int64_t kFormSubmitted = 1;
inline constexpr std::int64_t kBackForward = 2;
inline constexpr std::int64_t kReload = 3;
inline constexpr std::int64_t kOther = -1;

struct NavigationSpec {
  std::string url;
  std::int64_t type = kOther;
  bool mainFrame = true;
  bool noTargetFrame = false;         // a window-opening click
  std::optional<bool> userInitiated;  // answered by _isUserInitiated when set
  bool shouldPerformDownload = false;
};

// Asks the navigation delegate to decide; the policy it answered, or -1 when
// it has not answered before returning.
std::int64_t DecideNavigation(Id web, const NavigationSpec& spec);

struct ResponseSpec {
  std::string url;
  std::map<std::string, std::string> headers;  // none: the response has no header fields
  bool http = true;
  bool canShowMIMEType = true;
};
std::int64_t DecideResponse(Id web, const ResponseSpec& spec);

// A script message of the document, as the page runtime would post it; body
// is a Foundation object (+0), nil allowed.
void PostMessage(Id web, std::string_view name, Id body, bool mainFrame = true);
// PostMessage with a string body.
void PostMessage(Id web, std::string_view name, std::string_view body, bool mainFrame = true);

// A failed navigation (provisional or committed) with an NSError of that code
// and user info (+0, nil allowed).
void FailNavigation(Id web, bool provisional, std::int64_t code, Id userInfo);
// A new navigation of the view to url: start, commit, finish.
void Navigate(Id web, std::string_view url);
// A download the page started: the navigation delegate hears that an action
// became a download, its delegate picks the destination; the content is then
// written there and the download finishes, or it fails. The destination path,
// empty when the download was cancelled.
struct DownloadSpec {
  std::string url;
  std::string suggestedName;
  std::string content;
  bool fail = false;
};
std::string RunDownload(Id web, const DownloadSpec& spec);

// The page asks for a new window (window.open) with features (absent: 0 and
// not given) and a fresh configuration copied from the view's; the web view
// the UI delegate returned, or nil.
struct WindowFeatures {
  std::optional<std::int64_t> x, y, width, height;
};
Id OpenWindow(Id web, std::string_view url, const WindowFeatures& features, bool userInitiated,
              Id* proposed = nullptr);

// Media capture permission: the decision (1 grant, 2 deny), -1 when none.
std::int64_t RequestMediaCapture(Id web, std::string_view protocol, std::string_view host,
                                 std::int64_t port, std::int64_t type);
// The page changes its title (observers of "title" hear it).
void SetTitle(Id web, std::string_view title);
// The page's web-content process ended; the page closed its window.
void TerminateProcess(Id web);
void ClosePage(Id web);

// The user scripts of a user-content controller: source, injection time,
// main frame only.
struct UserScriptRecord {
  std::string source;
  std::int64_t injectionTime = 0;
  bool mainFrameOnly = true;
};
std::vector<UserScriptRecord> UserScripts(Id controller);
// The names of the controller's script-message handlers, in the order added.
std::vector<std::string> MessageHandlers(Id controller);
// The key paths the view is observed for, in order.
std::vector<std::string> ObservedKeyPaths(Id web);
// A preference set by key-value coding (nil when never set).
Id PreferenceValue(Id preferences, std::string_view key);

// What takeSnapshotWithConfiguration:completionHandler: answers: a picture of
// the view's size in white, an error, neither, or a picture without pixels
// (which no bitmap can be made of).
enum class Snapshot { kImage, kError, kNothing, kNoPixels };
void SetSnapshot(Id web, Snapshot answer);

// A capture device (0 camera, 1 microphone, 2 display) of the page changes
// its state (0 not in use, 1 active, 2 muted); observers hear it.
void SetCaptureState(Id web, int kind, std::int64_t state);

// An authentication challenge of the page and the delegate's answer.
struct ChallengeSpec {
  std::string method;  // "NSURLAuthenticationMethodHTTPBasic" and the like
  std::string host;
  std::int64_t port = 0;
  std::string realm;
  bool proxy = false;
  Id serverTrust = 0;  // a SecTrust (security.h), +0
};
struct ChallengeAnswer {
  std::int64_t disposition = -1;  // -1: not answered before return
  std::string user;
  std::string password;
  bool withCredential = false;
};
// The answer fills in when the delegate answers (server trust answers from
// the main run loop).
std::shared_ptr<const ChallengeAnswer> Challenge(Id web, const ChallengeSpec& spec);

// The data types of each removeDataOfTypes:modifiedSince:completionHandler:
// the store received, each sorted.
std::vector<std::vector<std::string>> RemovedDataTypes(Id store);

// One cookie of a store's cookie store; expires in seconds since 1970,
// nothing for a session cookie.
struct CookieRecord {
  std::string name, value, domain, path;
  std::optional<double> expires;
  bool secure = false;
  bool httpOnly = false;
  std::string sameSite;  // "lax", "strict", or empty for none
};

// The cookies a store holds, in the order they were set.
std::vector<CookieRecord> StoredCookies(Id store);
// Identified stores keep their cookies under this folder (by default
// WebKit's folder in the home folder); tests point it at their own.
void SetDataFolder(std::string_view folder);
// Forgets the identified stores of this process, as a new run would start
// without them; the next lookup reads them from the data folder.
void ForgetIdentifiedStores();

// What the program answered on a URL scheme task.
struct SchemeTaskRecord {
  int responses = 0;  // didReceiveResponse: calls
  std::int64_t status = 0;
  std::map<std::string, std::string> headers;
  std::vector<std::uint8_t> body;
  int dataCalls = 0;
  bool finished = false;
  bool failed = false;
  std::string failure;  // localizedDescription of the failure
  std::string failureDomain;
  std::int64_t failureCode = 0;
  bool stopped = false;  // WebKit stopped it; any answer after that is a fault
};

// Starts a task of request (+0) on the view's handler for the request URL's
// scheme; the task (owned by the view until it ends), or nil without handler.
Id StartSchemeTask(Id web, Id request);
void StopSchemeTask(Id web, Id task);
const SchemeTaskRecord& SchemeTask(Id task);
// The tasks the view started, oldest first.
std::vector<Id> SchemeTasks(Id web);

}  // namespace standin::webkit
