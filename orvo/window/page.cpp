/*
 * Decides which pages are trusted, reacts to the platform's page events, and implements the
 * operations of Page. A navigation passes willNavigate, then navigationCommitted, which sets trust
 * and origin and gives the page a fresh context, and ends in loadFinished or loadFailed. The
 * window's pageState is shared by all these steps: its html document remembers content loaded from
 * a string so that a reload can repeat it. Page operations reach the platform through the window's
 * page helpers.
 */
#include "orvo/window/page.h"

#include <unistd.h>

#include <filesystem>
#include <utility>

#include "base/ascii.h"
#include "base/json.h"
#include "base/quote.h"
#include "base/std_log.h"
#include "base/url.h"
#include "orvo/app.h"
#include "orvo/system/shell.h"
#include "orvo/window/pdf_text.h"
#include "orvo/window/protocol.h"
#include "orvo/window/window.h"

namespace orvo {

// [SECTION] Trust and origins

bool htmlDocument::isAt(std::string_view url) const {
  auto cut = [](std::string_view u) {
    u = u.substr(0, u.find('#'));
    if (u.ends_with('/')) u.remove_suffix(1);
    return u;
  };
  return cut(url) == cut(baseURL.empty() ? std::string_view("about:blank") : baseURL);
}

std::string pageOrigin(std::string_view url) {
  base::Result<base::URL> u = base::ParseURL(url);
  if (!u) return "";
  if (u->Scheme == "blob") {
    u = base::ParseURL(url.substr(url.find(':') + 1));
    if (!u) return "";
  }
  return u->Scheme + "://" + base::ToLowerASCII(u->Host);
}

// The tests run from strict to lenient, and the first match decides. The untrusted flag comes
// first, so no scheme, origin entry or development setting can override it.
bool trustDecision(std::string_view url, bool untrusted, const std::vector<std::string>& origins,
                   bool development) {
  if (untrusted) return false;
  base::Result<base::URL> u = base::ParseURL(url);
  if (!u) return false;
  const std::string& scheme = u->Scheme;
  if (scheme == "about" || scheme == "file" || scheme == "orvo") return true;
  if (Protocol().IsHandled(scheme)) return true;
  std::string origin = scheme + "://" + base::ToLowerASCII(u->Host);
  if (isDevOrigin(origin, development)) return true;
  // An entry "*" accepts the remaining addresses. Other entries must equal the whole origin,
  // ignoring ASCII case and one trailing slash; there is no matching of subdomains.
  for (const std::string& entry : origins) {
    if (entry == "*") return true;
    std::string_view e = entry;
    if (e.ends_with('/')) e.remove_suffix(1);
    if (base::EqualFoldASCII(e, origin)) return true;
  }
  // In a development run a page served from the local machine is trusted on whatever port, because
  // only the host name is compared.
  if (development && (scheme == "http" || scheme == "https")) {
    std::string host = u->Hostname();
    return host == "localhost" || host == "127.0.0.1" || host == "::1";
  }
  return false;
}

bool Window::isTrusted(std::string_view url) const {
  return trustDecision(url, untrusted_, trustedOrigins_, developmentRun());
}

// An absolute path is used as it is or fails. A relative one is looked up in the working
// directory, then beside the executable, then in the Resources folder next to the executable's
// folder, and the first that exists wins.
base::Result<std::string> resolveFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.starts_with('/')) {
    if (fs::exists(path, ec)) return path;
    // A missing file makes exists() return false without setting an error, so the message needs
    // one filled in here.
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return base::Fail(base::Errorf("stat {}: {}", path, ec.message()));
  }
  std::vector<fs::path> candidates;
  // A folder that cannot be determined just drops its candidate instead of failing the search.
  if (fs::path cwd = fs::current_path(ec); !ec) candidates.push_back(cwd / path);
  if (fs::path exe = fs::read_symlink("/proc/self/exe", ec); !ec) {
    fs::path dir = exe.parent_path();
    candidates.push_back(dir / path);
    candidates.push_back(dir / ".." / "Resources" / path);
  }
  for (const fs::path& candidate : candidates)
    if (fs::exists(candidate, ec)) return candidate.string();
  return base::Fail(base::Errorf("orvo: file {} not found", base::Quote(path)));
}

// [SECTION] The page context

namespace {

constexpr const char kCallerKey[] = "orvo.caller";
constexpr const char kPageKey[] = "orvo.page";

}  // namespace

// The caller is stored as a weak pointer, so a context that outlives the page does not keep the
// window alive.
base::Context withPageValues(const base::Context& parent, Window& w) {
  // A web view's page acts for the window whose content shows it.
  std::weak_ptr<Window> caller =
      w.isEmbedded() ? std::weak_ptr<Window>(w.host()) : w.weak_from_this();
  return base::WithValue(base::WithValue(parent, kCallerKey, std::move(caller)), kPageKey,
                         w.Page());
}

// Starts a new page's state: the new context is in place and the old channels are dropped before
// the previous context is cancelled. The cancel runs after the lock is released, so code it
// triggers can take the mutex.
void resetPage(Window& w) {
  pageState& ps = w.ps();
  auto [withCaller, cancel] = base::WithCancel(withPageValues(base::Background(), w));
  base::CancelFunc previous;
  {
    std::lock_guard<std::mutex> lock(ps.mu);
    previous = std::move(ps.pageCancel);
    ps.pageCtx = withCaller;
    ps.pageCancel = cancel;
    ps.channels.clear();
    ps.closedEarly.clear();
  }
  if (previous) previous();
}

// Returns null when the context carries no caller or the caller's window no longer exists.
std::shared_ptr<Window> CallerWindow(const base::Context& ctx) {
  const std::weak_ptr<Window>* caller = ctx.Value<std::weak_ptr<Window>>(kCallerKey);
  return caller != nullptr ? caller->lock() : nullptr;
}

// [SECTION] Navigation and loading events

bool willNavigate(Window& w, const platform::Navigation& navigation) {
  // Navigations inside subframes pass without asking the handlers.
  if (!navigation.IsMainFrame) return true;
  pageState& ps = w.ps();
  if (navigation.Reload && ps.html && ps.html->shown) {
    // The page's own reload would show "about:blank" or the base URL: load
    // the HTML again instead.
    App().post([weak = w.weak_from_this(), doc = ps.html] {
      std::shared_ptr<Window> live = weak.lock();
      // By the time this runs the window may be gone or another load may have replaced the
      // document; then the reload is dropped.
      if (live == nullptr || live->ps().html != doc || live->native() == nullptr) return;
      // A new document starts with shown unset. Reusing the old one would make the coming commit
      // discard it, and the next reload would lose the HTML.
      auto again =
          std::make_shared<htmlDocument>(htmlDocument{.html = doc->html, .baseURL = doc->baseURL});
      live->ps().html = again;
      live->native()->LoadHTML(again->html, again->baseURL);
    });
    return false;
  }
  if (navigation.Unasked) return true;
  // An untrusted window without a handler may only move within the origin of its last committed
  // page. Once a handler is added, it alone decides.
  if (w.isUntrusted() && w.onWillNavigate.len() == 0)
    return pageOrigin(navigation.URL) == ps.origin;
  NavigateEvent event;
  event.URL = navigation.URL;
  event.UserInitiated = navigation.UserInitiated;
  w.onWillNavigate.fire(event);
  return !event.DefaultPrevented();
}

void navigationCommitted(Window& w, const std::string& url) {
  pageState& ps = w.ps();
  if (ps.html) {
    if (ps.html->shown)
      ps.html.reset();
    else if (ps.html->isAt(url))
      ps.html->shown = true;
  }
  // Trust is settled before onDidNavigate fires, so handlers already see the new page's state.
  ps.trusted = w.isTrusted(url);
  if (w.isUntrusted()) ps.origin = pageOrigin(url);
  {
    std::lock_guard<std::mutex> lock(ps.outMu);
    ps.domReady = false;
  }
  resetPage(w);
  ps.contextTarget.reset();
  ps.themeColorPending = true;
  w.onDidNavigate.fire(url);
}

void loadFinished(Window& w) {
  // If the theme colour is still pending when loading ends, whether it finished or failed, it is
  // reported as absent.
  if (w.ps().themeColorPending) themeColorChanged(w, std::nullopt);
  w.onDidFinishLoad.fire();
  w.readyToShow();
}

void loadFailed(Window& w, const std::string& url, int code, const std::string& description) {
  if (w.ps().themeColorPending) themeColorChanged(w, std::nullopt);
  w.onDidFailLoad.fire(LoadError{.URL = url, .Code = code, .Description = description});
}

void titleChanged(Window& w, const std::string& title) {
  if (title.empty()) return;
  TitleEvent event;
  event.Title = title;
  w.onPageTitleUpdated.fire(event);
  // A handler may have destroyed the window, so the platform window is checked after the event,
  // not before.
  if (event.DefaultPrevented() || w.native() == nullptr) return;
  w.SetTitle(title);
}

void renderProcessGone(Window& w, const std::string& reason) { w.onRenderGone.fire(reason); }

void audibleChanged(Window& w, bool audible) {
  if (audible == w.ps().audible) return;
  w.ps().audible = audible;
  w.onAudibleChanged.fire(audible);
}

void captureStateChanged(Window& w, platform::CaptureKind kind, platform::CaptureState state) {
  // The kind is used as an index into capture, which makes the range 0 to 2 a precondition of the
  // next line.
  if (kind < 0 || kind > 2) return;
  platform::CaptureState& stored = w.ps().capture[kind];
  if (stored == state) return;
  stored = state;
  w.onCaptureStateChanged.fire(kind, state);
}

// Returns the platform window that is to receive the requested page, or null to open none. Without
// a handler no window is made; an http or https address from a window that is not untrusted goes
// to the system's default program instead.
std::shared_ptr<platform::Window> windowOpenRequested(Window& w,
                                                      const platform::NewWindowRequest& request) {
  WindowOpenHandler handler;
  {
    // The handler is copied and then called without the lock, so it may itself call
    // SetWindowOpenHandler.
    std::lock_guard<std::mutex> lock(w.ps().mu);
    handler = w.ps().openHandler;
  }
  if (!handler) {
    base::Result<base::URL> u = base::ParseURL(request.URL);
    if (!w.isUntrusted() && u && (u->Scheme == "http" || u->Scheme == "https")) {
      base::Go([url = request.URL] {
        if (base::Result<void> opened = App().Shell().OpenExternal(url); !opened)
          base::Printf("orvo: open {}: {}", url, opened.error().Message());
      });
    }
    return nullptr;
  }
  std::optional<WindowOptions> chosen =
      handler(WindowOpenRequest{.URL = request.URL,
                                .FrameName = request.FrameName,
                                .Width = request.Width,
                                .Height = request.Height,
                                .UserInitiated = request.UserInitiated});
  if (!chosen) return nullptr;
  WindowOptions options = *chosen;
  // Width alone tells whether the handler chose a size. With Width 0 and Height 500 against a
  // request of 640 by 480, the window gets 640 by 480 and the 500 is lost.
  if (options.Width == 0 && request.Width > 0) {
    options.Width = static_cast<int>(request.Width);
    options.Height = static_cast<int>(request.Height);
  }
  // The platform loads the requested page into the new window itself, and
  // the new page shares its opener's website data whatever the handler chose.
  options.URL.clear();
  options.Page.Session = w.ps().session;
  std::shared_ptr<Window> made = newWindowFor(std::move(options), request.Native);
  return made != nullptr ? made->nativeShared() : nullptr;
}

// [SECTION] Page operations

base::Result<void> Page::LoadURL(const std::string& url) {
  if (w_.showsContent()) return base::Fail(ErrNotWebPage());
  // The address is resolved before the page is touched, so a failure leaves the current page and
  // its html document as they were.
  base::Result<std::string> resolved = resolveURL(url, developmentRun());
  if (!resolved) return base::Fail(resolved.error());
  w_.page([&](platform::Page& p) {
    // Without this, reloading the new page could bring back the earlier HTML.
    w_.ps().html.reset();
    p.LoadURL(*resolved);
  });
  return base::Ok();
}

base::Result<void> Page::LoadFile(const std::string& path) {
  if (w_.showsContent()) return base::Fail(ErrNotWebPage());
  base::Result<std::string> resolved = resolveFile(path);
  if (!resolved) return base::Fail(resolved.error());
  // The file's own folder is handed to the platform together with the file.
  std::string folder = std::filesystem::path(*resolved).parent_path().string();
  w_.page([&](platform::Page& p) {
    w_.ps().html.reset();
    p.LoadFile(*resolved, folder);
  });
  return base::Ok();
}

void Page::LoadHTML(const std::string& html, const std::string& baseURL) {
  w_.page([&](platform::Page& p) {
    // Stored before the load starts, because navigationCommitted looks for the document when the
    // commit arrives.
    w_.ps().html = std::make_shared<htmlDocument>(htmlDocument{.html = html, .baseURL = baseURL});
    p.LoadHTML(html, baseURL);
  });
}

void Page::Reload() {
  w_.page([](platform::Page& p) { p.Reload(platform::ReloadCaches::kUse); });
}
void Page::ReloadIgnoringCache() {
  w_.page([](platform::Page& p) { p.Reload(platform::ReloadCaches::kIgnore); });
}
void Page::Stop() {
  w_.page([](platform::Page& p) { p.StopLoading(); });
}
void Page::GoBack() {
  w_.page([](platform::Page& p) { p.GoBack(); });
}
void Page::GoForward() {
  w_.page([](platform::Page& p) { p.GoForward(); });
}
bool Page::CanGoBack() {
  return w_.pageGet([](platform::Page& p) { return p.CanGoBack(); });
}
bool Page::CanGoForward() {
  return w_.pageGet([](platform::Page& p) { return p.CanGoForward(); });
}
bool Page::IsLoading() {
  return w_.pageGet([](platform::Page& p) { return p.IsLoading(); });
}
std::string Page::URL() {
  return w_.pageGet([](platform::Page& p) { return p.URL(); });
}

void Page::SetZoomFactor(double factor) {
  // Written as a negation so that NaN is refused along with zero and negative factors.
  if (!(factor > 0)) return;
  bool set = w_.pageGet([&](platform::Page& p) {
    p.SetZoom(factor);
    return true;
  });
  // Announced only if the lambda above really ran on a page, and then on the main thread.
  if (set) App().onMain([this] { zoomChanged(w_); });
}

double Page::ZoomFactor() {
  return w_.pageGet([](platform::Page& p) { return p.Zoom(); });
}
void Page::SetUserAgent(const std::string& agent) {
  w_.page([&](platform::Page& p) { p.SetUserAgent(agent); });
}
std::string Page::UserAgent() {
  return w_.pageGet([](platform::Page& p) { return p.UserAgent(); });
}
int Page::ProcessID() {
  return w_.pageGet([](platform::Page& p) { return p.ProcessID(); });
}
void Page::OpenDevTools() {
  w_.page([](platform::Page& p) { p.OpenDevTools(); });
}
void Page::CloseDevTools() {
  w_.page([](platform::Page& p) { p.CloseDevTools(); });
}
void Page::ToggleDevTools() {
  // The query and the action share one page call, so the state is read right where it is changed.
  w_.page([](platform::Page& p) {
    if (p.IsDevToolsOpened())
      p.CloseDevTools();
    else
      p.OpenDevTools();
  });
}
bool Page::IsDevToolsOpened() {
  return w_.pageGet([](platform::Page& p) { return p.IsDevToolsOpened(); });
}
void Page::Print() {
  w_.page([](platform::Page& p) { p.Print(); });
}

namespace {

struct captured {
  std::string bytes;
  base::Error err;
};

// The platform's answer of bytes, as captured.
std::function<void(platform::Bytes, base::Error)> bytesAnswer(std::function<void(captured)> take) {
  return [take = std::move(take)](platform::Bytes bytes, base::Error err) {
    take(captured{std::string(bytes.begin(), bytes.end()), std::move(err)});
  };
}

}  // namespace

base::Result<std::string> Page::CapturePage() {
  if (w_.showsContent()) return w_.captureContent();
  // The first argument is the answer for a window that is gone; a capture that runs delivers its
  // bytes or its own error through bytesAnswer.
  captured result = w_.awaitPage<captured>(
      captured{.err = ErrWindowDestroyed()},
      [](platform::Page& p, auto take) { p.CapturePage(bytesAnswer(std::move(take))); });
  if (result.err) return base::Fail(result.err);
  return result.bytes;
}

base::Result<std::string> Page::PrintToPDF(const PDFOptions& options) {
  if (w_.showsContent()) return base::Fail(ErrNotWebPage());
  constexpr double kDefaultWidth = 8.5;
  constexpr double kDefaultHeight = 11;
  constexpr double kDefaultMargin = 0.4;
  platform::PDFOptions o;
  o.Landscape = options.Landscape;
  o.PageWidth = options.PageSize.Width;
  o.PageHeight = options.PageSize.Height;
  // Both sides must be positive, otherwise both are replaced: a width of 6 with height 0 prints at
  // 8.5 by 11, not 6 by 11.
  if (o.PageWidth <= 0 || o.PageHeight <= 0) {
    o.PageWidth = kDefaultWidth;
    o.PageHeight = kDefaultHeight;
  }
  // The defaults apply only when no margins were given at all; explicit zeros are kept.
  Margins m = options.Margins.value_or(
      Margins{kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin});
  o.MarginTop = m.Top;
  o.MarginRight = m.Right;
  o.MarginBottom = m.Bottom;
  o.MarginLeft = m.Left;
  o.Background = options.Background;
  captured result = w_.awaitPage<captured>(
      captured{.err = ErrWindowDestroyed()},
      [&o](platform::Page& p, auto take) { p.PrintToPDF(o, bytesAnswer(std::move(take))); });
  if (result.err) return base::Fail(result.err);
  return fixPrintedPDF(std::move(result.bytes));
}

base::Result<std::optional<base::Json>> Page::Eval(std::string_view script) {
  return EvalContext(base::Background(), script);
}

base::Result<std::optional<base::Json>> Page::EvalContext(const base::Context& ctx,
                                                          std::string_view script) {
  base::Result<std::string> raw = evalJSON(w_, ctx, std::string(script));
  if (!raw) return base::Fail(raw.error());
  // An empty answer means the script gave no value and yields an empty optional, whereas JSON null
  // yields an optional that holds null.
  if (raw->empty()) return std::optional<base::Json>();
  base::Result<base::Json> value = base::ParseJSON(*raw);
  if (!value) return base::Fail(value.error());
  return std::optional<base::Json>(std::move(*value));
}

void Page::SetWindowOpenHandler(WindowOpenHandler handler) {
  std::lock_guard<std::mutex> lock(w_.ps().mu);
  w_.ps().openHandler = std::move(handler);
}

Unsubscribe Page::OnPageTitleUpdated(std::function<void(TitleEvent&)> fn) {
  return w_.onPageTitleUpdated.add(std::move(fn));
}
// In an untrusted window the first handler also lifts the limit to the current origin, so it must
// prevent every navigation it does not want.
Unsubscribe Page::OnWillNavigate(std::function<void(NavigateEvent&)> fn) {
  return w_.onWillNavigate.add(std::move(fn));
}
Unsubscribe Page::OnDidNavigate(std::function<void(const std::string&)> fn) {
  return w_.onDidNavigate.add(std::move(fn));
}
Unsubscribe Page::OnDOMReady(std::function<void()> fn) { return w_.onDOMReady.add(std::move(fn)); }
Unsubscribe Page::OnDidFinishLoad(std::function<void()> fn) {
  return w_.onDidFinishLoad.add(std::move(fn));
}
Unsubscribe Page::OnDidFailLoad(std::function<void(const LoadError&)> fn) {
  return w_.onDidFailLoad.add(std::move(fn));
}
Unsubscribe Page::OnRenderProcessGone(std::function<void(const std::string&)> fn) {
  return w_.onRenderGone.add(std::move(fn));
}
Unsubscribe Page::OnWillDownload(std::function<void(DownloadEvent&)> fn) {
  return w_.onWillDownload.add(std::move(fn));
}
Unsubscribe Page::OnDownloadDone(std::function<void(const Download&)> fn) {
  return w_.onDownloadDone.add(std::move(fn));
}

}  // namespace orvo
