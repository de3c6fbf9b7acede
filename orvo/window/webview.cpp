// Web views inside drawn content: making one on its host's surface, recording
// where the content placed it, destroying it, and the list of every window
// that carries a page.
//
// [SECTION] Creating
// [SECTION] The handle
// [SECTION] Placing
// [SECTION] Destroying

#include "orvo/window/webview.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/random.h"
#include "base/std_log.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/window/page_services.h"
#include "orvo/window/page_state.h"
#include "orvo/window/protocol.h"
#include "orvo/window/registry.h"
#include "orvo/window/session.h"
#include "orvo/window/window_handler.h"

namespace orvo {

BASE_DEFINE_ERROR(ErrWebViewNeedsContent,
                  "orvo: web views go in windows showing native UI (WindowOptions.Content)");

// [SECTION] Creating

// Builds a web view's record; a friend of Window, as windowMaker is.
struct webViewMaker {
  // Runs on the main thread, after NewWebView has found the host's native window and connection
  // present. Every failure returns before the record joins host.webViews_, so a failed attempt
  // leaves that list as it was.
  static base::Result<std::shared_ptr<orvo::WebView>> make(Window& host,
                                                           std::optional<Background> background,
                                                           const WebViewOptions& options) {
    windowreg::Registry& reg = windowreg::registry();
    std::shared_ptr<Window> w(new Window());
    {
      std::lock_guard<std::mutex> lock(reg.mu);
      w->id_ = ++reg.lastID;
    }
    base::Result<std::string> secret = base::RandomText();
    if (!secret) return base::Fail(base::Wrap(secret.error(), "orvo: cannot create a web view"));
    w->secret_ = *secret;
    w->embedded_ = true;
    // Weak because the host holds its web views strongly in webViews_; a strong pointer back would
    // keep both alive for good.
    w->host_ = host.weak_from_this();
    w->trustedOrigins_ = options.Page.TrustedOrigins;
    w->untrusted_ = options.Page.Untrusted;
    w->background_ = background;
    w->active_ = host.active_;
    resetPage(*w);

    WindowOptions asWindow;
    asWindow.Page = options.Page;
    asWindow.Transparent = options.Transparent;
    platform::WindowOptions native = w->platformOptions(asWindow);
    native.ScrollToContainer = options.ScrollToContainer;
    // Taken while background_ is still set: the reset below for a transparent view clears the
    // record's colour, not the one already copied into the options.
    native.BackgroundColor = w->backgroundColor();
    // The bridge's runtime goes into every page, embedded ones too.
    w->ps_->userScripts = pageScripts(*w);
    native.UserScripts = w->ps_->userScripts;
    if (options.Transparent) w->background_.reset();
    w->devTools_ = native.DevTools;

    if (options.Page.Session != nullptr) {
      // Each successful attach is paired with one detach, on the failure path below or in
      // destroyWebView. The session is stored only after attach succeeds, so neither place
      // detaches one that was never attached.
      base::Result<std::shared_ptr<platform::DataStore>> store = options.Page.Session->attach();
      if (!store) return base::Fail(base::Wrap(store.error(), "orvo: cannot create a web view"));
      w->ps_->session = options.Page.Session;
      native.DataStore = *store;
    }

    // Made first because the platform web view is given a reference to it, and owned by the record
    // so that it outlasts this call.
    w->handler_ = std::make_unique<windowHandler>(*w);
    base::Result<std::shared_ptr<platform::WebView>> made =
        host.conn()->Surface->NewWebView(native, *w->handler_);
    if (!made) {
      if (std::shared_ptr<Session> session = std::move(w->ps_->session)) session->detach();
      return base::Fail(base::Wrap(made.error(), "orvo: cannot create a web view"));
    }
    w->native_ = std::make_shared<webViewNative>(host.native_, *made);
    if (!options.Page.ContentRules.empty())
      applyContentRules(*w->native_, options.Page.ContentRules);

    auto view = std::make_shared<orvo::WebView>();
    view->w = w;
    w->webView_ = view;
    {
      std::lock_guard<std::mutex> lock(reg.mu);
      host.webViews_.push_back(w);
    }
    // A failed load is logged, not returned: the view exists and is listed by now, so the caller
    // still gets its handle.
    if (base::Result<void> loaded = loadPage(*w, options.Page.SessionState, options.URL); !loaded)
      base::Printf("orvo: web view: {}", loaded.error().Message());
    return view;
  }
};

base::Result<std::shared_ptr<orvo::WebView>> Window::NewWebView(WebViewOptions options) {
  base::Result<std::optional<Background>> background = backgroundOption(options.BackgroundColor);
  if (!background) return base::Fail(background.error());
  if (!showsContent()) return base::Fail(ErrWebViewNeedsContent());
  std::optional<base::Result<std::shared_ptr<orvo::WebView>>> made;
  App().onMain([&] {
    // Tested here, on the main thread, since the window can be destroyed before this work gets its
    // turn.
    if (native_ == nullptr || conn_ == nullptr) {
      made = base::Fail(ErrWindowDestroyed());
    } else {
      made = webViewMaker::make(*this, *background, options);
    }
  });
  // A main loop that takes no more work made nothing.
  if (!made) return base::Fail(ErrWindowDestroyed());
  return std::move(*made);
}

// [SECTION] The handle

void WebView::Focus() {
  App().onMain([this] {
    if (platform::Window* n = w->native()) n->Focus();
  });
}

void WebView::Destroy() {
  App().onMain([this] { w->destroyWebView(); });
}

platform::WebView* WebView::SurfaceWebView(const ui::Conn& conn) {
  webViewNative* adapter = w->embeddedNative();
  if (adapter == nullptr) return nullptr;
  std::shared_ptr<orvo::Window> host = w->host();
  // The pointer form of any_cast gives null, not an exception, when conn.Window holds another
  // type; the asking window then counts as unknown and is logged as 0.
  const auto* asking = std::any_cast<std::weak_ptr<orvo::Window>>(&conn.Window);
  std::shared_ptr<orvo::Window> askingWindow = asking != nullptr ? asking->lock() : nullptr;
  // Without the null test, a host that is gone would equal an unknown asking window and the web
  // view would be handed out.
  if (host != nullptr && askingWindow == host) return adapter->web.get();
  bool tell = false;
  {
    // Reading and setting the flag under one lock lets only the first wrong request log, however
    // many frames ask. Printing waits until the lock is released.
    std::lock_guard<std::mutex> lock(windowreg::registry().mu);
    tell = !adapter->misplaced;
    adapter->misplaced = true;
  }
  if (tell)
    base::Printf("orvo: the content of window {} shows a web view of window {}",
                 askingWindow != nullptr ? askingWindow->ID() : 0,
                 host != nullptr ? host->ID() : 0);
  return nullptr;
}

webViewNative* Window::embeddedNative() {
  // The cast holds because webViewMaker gives an embedded record a webViewNative. The result is
  // null before that and after destroyWebView.
  return embedded_ ? static_cast<webViewNative*>(native_.get()) : nullptr;
}

std::vector<std::shared_ptr<Window>> Window::webViews() {
  // The list is copied under the lock, so destroyWebViews can walk the copy while each
  // destroyWebView erases from the original.
  std::lock_guard<std::mutex> lock(windowreg::registry().mu);
  return webViews_;
}

std::vector<std::shared_ptr<Window>> pageWindows() {
  windowreg::Registry& reg = windowreg::registry();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::vector<std::shared_ptr<Window>> all = reg.list;
  // Reads webViews_ directly, because webViews() would lock the same non-recursive mutex again.
  // The loop walks reg.list, not the copy, whose iterators the inserts can invalidate.
  for (const std::shared_ptr<Window>& w : reg.list)
    all.insert(all.end(), w->webViews_.begin(), w->webViews_.end());
  return all;
}

std::pair<double, double> webViewNative::toHost(double x, double y) const {
  double sx = scaleX != 0 ? scaleX : 1;
  double sy = scaleY != 0 ? scaleY : 1;
  return {x * sx + frame.X, y * sy + frame.Y};
}

// [SECTION] Placing

void Window::placeWebViews(const std::vector<platform::WebViewPlacement>& placements) {
  {
    std::lock_guard<std::mutex> lock(windowreg::registry().mu);
    for (const std::shared_ptr<Window>& v : webViews_) {
      webViewNative* adapter = v->embeddedNative();
      if (adapter == nullptr) continue;
      adapter->shown = false;
      for (const platform::WebViewPlacement& p : placements) {
        if (p.WebView != adapter->web.get()) continue;
        adapter->frame = p.Frame;
        adapter->shown = true;
        auto [width, height] = p.Size();
        bool sized = width > 0 && height > 0;
        // A frame 400 wide over a page 800 wide gives 0.5, so toHost puts page x 100 at 50 points
        // plus the frame's X. Unless both sides are positive the scale is 1, which avoids dividing
        // by zero.
        adapter->scaleX = sized ? p.Frame.W / width : 1;
        adapter->scaleY = sized ? p.Frame.H / height : 1;
      }
    }
  }
  // Called after the lock is released, so a platform callback that needs the registry cannot
  // deadlock on it.
  if (conn_ != nullptr) conn_->Surface->PlaceWebViews(placements);
}

// [SECTION] Destroying

void Window::destroyWebView() {
  webViewNative* adapter = embeddedNative();
  if (adapter == nullptr) return;
  // Kept alive while the host lets go of it and its listeners run.
  std::shared_ptr<Window> self = shared_from_this();
  // Emptying native_ before closing makes embeddedNative() return null, so a second call, or one
  // made from within Close, stops at the check above.
  std::shared_ptr<platform::Window> native = std::move(native_);
  native->Close();
  destroyed_ = true;
  if (std::shared_ptr<Session> session = std::move(ps_->session)) session->detach();
  if (std::shared_ptr<Window> host = host_.lock()) {
    std::lock_guard<std::mutex> lock(windowreg::registry().mu);
    std::erase(host->webViews_, self);
  }
  base::CancelFunc pageCancel;
  {
    std::lock_guard<std::mutex> lock(ps_->mu);
    pageCancel = ps_->pageCancel;
  }
  if (pageCancel) pageCancel();
  // Fired last, so listeners find destroyed_ set and the view already gone from its host's list.
  onClosed.fire();
}

void Window::destroyWebViews() {
  for (const std::shared_ptr<Window>& v : webViews()) v->destroyWebView();
}

}  // namespace orvo
