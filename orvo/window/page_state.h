#pragma once

// The page half of a Window: what a web-page window keeps about the document
// it shows (the HTML it loaded, trust, the page context, theme and media
// state), the outgoing message queue of the bridge, and the framework-internal
// steps that the window handler and the bridge run on it. Private to the
// window layer; the public face is Page (page.h).
//
// Locks: `mu` guards openHandler, the request handlers, pageCtx, pageCancel, channels and
// closedEarly; `outMu` guards outbox, flushing, held and domReady. Neither is
// held while a listener, the platform or the main-thread queue is called; a
// channel's own lock may be held while queuing (outMu), never `mu`. Every
// other field is main thread only.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "orvo/events.h"
#include "orvo/internal/platform/page.h"
#include "orvo/internal/platform/window_handler.h"
#include "orvo/internal/platform/window_options.h"
#include "orvo/window/context_menu.h"
#include "orvo/window/page_requests.h"

namespace orvo {

class Window;
class Session;
class Menu;
class channel;
struct WindowOptions;

// One outgoing bridge message: its wire text is head + value + tail, kept in
// three parts so an encoded value is copied once, into the batch.
struct message {
  std::string head;
  std::string value;
  std::string tail;
  size_t len() const { return head.size() + value.size() + tail.size(); }
};

// The document last loaded by LoadHTML.
struct htmlDocument {
  std::string html;
  std::string baseURL;  // empty: none, the page's address is "about:blank"
  bool shown = false;   // the page has committed to this document
  // Whether a committed URL is this document's address.
  bool isAt(std::string_view url) const;
};

// What the page reported of its size, in CSS pixels.
struct contentSize {
  double Width = 0;
  double Height = 0;
  double Scrollbar = 0;
  double HorizontalScrollbar = 0;
};

// A window that sizes itself to its page.
struct fitContent {
  platform::Size min;  // window units, 0: none
  platform::Size max;
  double zoom = 1;
  platform::Size size;  // last applied
  contentSize content;
  bool told = false;  // the page has reported a size
  // (W, H) in window units for a report of the page, or none for a negative
  // or not-a-number size.
  std::optional<platform::Size> fit(double limitHeight, double width, double height,
                                    double scrollbar, double horizontalScrollbar,
                                    double zoom) const;
};

struct WindowOpenRequest {
  std::string URL;
  std::string FrameName;
  int64_t Width = 0;
  int64_t Height = 0;
  bool UserInitiated = false;
};

// Answers a page's request for a new window: options to open one, none to refuse.
using WindowOpenHandler = std::function<std::optional<WindowOptions>(const WindowOpenRequest&)>;

struct pageState {
  // Main thread.
  std::shared_ptr<htmlDocument> html;
  std::atomic<bool> trusted = false;
  std::string origin;  // of the current page, for an untrusted window
  bool themeColorPending = false;
  bool audible = false;
  std::array<platform::CaptureState, 3> capture{};
  std::vector<platform::UserScript> userScripts;
  std::optional<fitContent> fit;
  platform::Color themeColor{};
  bool hasThemeColor = false;
  // The page's report of the last right click, until the next menu or
  // navigation; the replacement menu shown last, kept with its click actions.
  std::optional<pageContextTarget> contextTarget;
  std::shared_ptr<Menu> shownContextMenu;
  // The session the window attached at creation; null for none.
  std::shared_ptr<Session> session;

  std::mutex mu;
  WindowOpenHandler openHandler;
  AuthHandler authHandler;
  CertificateHandler certificateHandler;
  PermissionHandler permissionHandler;
  base::Context pageCtx;
  base::CancelFunc pageCancel;
  std::map<int64_t, std::shared_ptr<channel>> channels;
  std::map<int64_t, std::string> closedEarly;

  std::mutex outMu;
  std::vector<message> outbox;
  // An empty list that keeps the capacity of an earlier batch, so a busy page
  // does not grow its queue from nothing on every turn.
  std::vector<message> spare;
  bool flushing = false;
  std::deque<message> held;
  bool domReady = false;
};

// ---- Trust ----

// Whether a page at url may use the bridge, for a window with these trusted
// origins; `development` is whether this is a development run.
bool trustDecision(std::string_view url, bool untrusted, const std::vector<std::string>& origins,
                   bool development);
// Lower-cased scheme "://" host; a blob URL's inner URL; "" when it does not parse.
std::string pageOrigin(std::string_view url);
// A path as given, or found beside the working directory, the executable and
// its bundle's resources.
[[nodiscard]] base::Result<std::string> resolveFile(const std::string& path);

// ---- Page steps (page.cpp), main thread ----
void resetPage(Window& w);
// The parent with the page context's values: the calling window and its Page.
base::Context withPageValues(const base::Context& parent, Window& w);
bool willNavigate(Window& w, const platform::Navigation& navigation);
void navigationCommitted(Window& w, const std::string& url);
void loadFinished(Window& w);
void loadFailed(Window& w, const std::string& url, int code, const std::string& description);
void titleChanged(Window& w, const std::string& title);
std::shared_ptr<platform::Window> windowOpenRequested(Window& w,
                                                      const platform::NewWindowRequest& request);
void renderProcessGone(Window& w, const std::string& reason);
void audibleChanged(Window& w, bool audible);
void captureStateChanged(Window& w, platform::CaptureKind kind, platform::CaptureState state);
void themeColorChanged(Window& w, std::optional<platform::Color> color);

// ---- Bridge (bridge.cpp) ----

// Main thread: a string the page posted.
void handleMessage(Window& w, const std::string& text);
// Any thread: queues one message; hold waits for the page's DOM readiness.
void enqueue(Window& w, message m, bool hold);
// Main thread: sends the queued messages in one evaluation.
void flush(Window& w);
// The installed page scripts: bridge script, preferences script, preload.
std::vector<platform::UserScript> pageScripts(Window& w);
std::string bridgeScript(Window& w);
std::string preferencesScript();
// The event envelope of a payload already written as JSON.
message eventMessage(std::string_view name, std::string payload);
void sendLocale(Window& w);
void sendTitleBar(Window& w);
void sendActive(Window& w);
void sendPreferences(Window& w, const std::string& preferencesJSON, const std::string& script);
void sendAllPreferences();
void pagesLocaleChanged();
void zoomChanged(Window& w);
void fitContentSize(Window& w, double width, double height, double scrollbar,
                    double horizontalScrollbar);
// Any thread: evaluates a script in the page; the JSON of its value, empty
// for undefined.
[[nodiscard]] base::Result<std::string> evalJSON(Window& w, const base::Context& ctx,
                                                 std::string script);

}  // namespace orvo
