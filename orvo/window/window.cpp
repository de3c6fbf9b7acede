/*
 * Creates windows and turns window options into the platform's form. NewWindow and newWindowFor
 * parse the colours and both end in windowMaker::make; the first goes through createWindow, which
 * waits for readiness and hops to the main thread, the second calls make directly. make fills the
 * Window, creates the platform window, lists it in the registry, fires the creation listeners,
 * then starts the page load and the show. The registry's mutex guards the id counter, the list and
 * the focused window. After creation, run gives access to the platform window, and
 * updateBackgrounds re-applies colours that depend on the appearance.
 */
#include "orvo/window/window.h"

#include <algorithm>
#include <utility>

#include "base/ascii.h"
#include "base/random.h"
#include "base/std_log.h"
#include "orvo/internal/platform/services.h"
#include "orvo/window/ipc.h"
#include "orvo/window/page_services.h"
#include "orvo/window/protocol.h"
#include "orvo/window/registry.h"
#include "orvo/window/session.h"
#include "orvo/window/window_handler.h"
#include "orvo/window/window_state.h"

namespace orvo {

namespace windowreg {

// Allocated once and never deleted, so it stays usable even while static objects are destroyed at
// exit.
Registry& registry() {
  static Registry* shared = new Registry();  // outlives every window
  return *shared;
}

// Returns a copy made under the lock, so callers can iterate without holding it. The copied
// pointers keep each window object alive even if it leaves the list meanwhile.
std::vector<std::shared_ptr<Window>> snapshot() {
  std::lock_guard<std::mutex> lock(registry().mu);
  return registry().list;
}

}  // namespace windowreg

namespace {

// The build's production flag; a build without it counts as production only
// when ORVO_ENV says so.
constexpr std::string_view kProductionBuild = "1";

}  // namespace

// With the flag at "1" the environment is not read. Otherwise an unset ORVO_ENV counts as
// development.
bool developmentRun() {
  if (kProductionBuild == "1") return false;
  const char* env = std::getenv("ORVO_ENV");
  return env == nullptr || std::string_view(env) != "production";
}

namespace {

// A pair of equal colours needs no theme lookup. With differing colours, a backend without a theme
// gives the light one.
std::optional<platform::Color> forAppearance(const std::optional<Background>& pair) {
  if (!pair) return std::nullopt;
  if (pair->Light == pair->Dark) return pair->Light;
  platform::Theme* theme = App().backend().Theme();
  return theme != nullptr && theme->IsDark() ? pair->Dark : pair->Light;
}

[[noreturn]] void cannotCreate(const base::Error& cause) {
  base::Fatal(base::Wrap(cause, "orvo: cannot create window").Message());
}

}  // namespace

// Builds windows; a friend of Window so the construction steps stay in one place.
struct windowMaker {
  // Has no platform window, so run skips its function and get returns zero values.
  static std::shared_ptr<Window> destroyedPlaceholder() {
    std::shared_ptr<Window> w(new Window());
    w->destroyed_ = true;
    return w;
  }

  // Main thread only. The steps depend on each other's order; a failure ends the program instead
  // of returning null.
  static std::shared_ptr<Window> make(std::optional<Background> background,
                                      std::optional<Background> tint, uintptr_t nativeHandle,
                                      const WindowOptions& options) {
    bindWindowService();
    windowreg::Registry& reg = windowreg::registry();
    std::shared_ptr<Window> w(new Window());
    {
      // The id is taken under the lock, but the window is listed only once its platform window
      // exists.
      std::lock_guard<std::mutex> lock(reg.mu);
      w->id_ = ++reg.lastID;
    }
    base::Result<std::string> secret = base::RandomText();
    if (!secret) cannotCreate(secret.error());
    w->secret_ = *secret;
    w->parent_ = options.Parent;
    w->trustedOrigins_ = options.Page.TrustedOrigins;
    w->untrusted_ = options.Page.Untrusted;
    w->stateKey_ = options.StateKey;
    w->background_ = background;
    w->vibrancyTint_ = tint;
    w->content_ = options.Content;
    w->panel_ = options.Panel;
    w->active_ = true;
    // Drawn content ignores FitContent. A zoom of 0 or below becomes 1, as in platformOptions.
    if (options.Content == nullptr && options.FitContent) {
      w->ps_->fit = fitContent{.min = {.Width = options.MinWidth, .Height = options.MinHeight},
                               .max = {.Width = options.MaxWidth, .Height = options.MaxHeight},
                               .zoom = options.Page.ZoomFactor > 0 ? options.Page.ZoomFactor : 1};
    }
    w->hiddenTitleBar_ = !options.Frameless && (options.TitleBarStyle == "hidden" ||
                                                options.TitleBarStyle == "hiddenInset");
    resetPage(*w);

    // Needs vibrancyTint_ already set, since it resolves the tint from the member. It also stores
    // the preload settings on the window, so they are in place when pageScripts receives it.
    platform::WindowOptions native = w->platformOptions(options);
    if (w->content_ == nullptr) {
      w->ps_->userScripts = pageScripts(*w);
      native.UserScripts = w->ps_->userScripts;
    }
    // Read before the reset below: a transparent window still passes its colour at creation, but
    // applyBackground later finds none.
    native.BackgroundColor = w->backgroundColor();
    native.Surface = options.Content != nullptr;
    // A transparent window keeps no colour of its own to re-apply later.
    if (options.Transparent) w->background_.reset();
    native.Native = nativeHandle;
    w->devTools_ = native.DevTools;
    if (!w->stateKey_.empty()) restoreWindowState(w->stateKey_, native);
    w->title_ = native.Title;

    if (w->content_ == nullptr && options.Page.Session != nullptr) {
      base::Result<std::shared_ptr<platform::DataStore>> store = options.Page.Session->attach();
      if (!store) cannotCreate(store.error());
      w->ps_->session = options.Page.Session;
      native.DataStore = *store;
    }

    // Must exist before NewWindow, which takes it by reference.
    w->handler_ = std::make_unique<windowHandler>(*w);
    base::Result<std::shared_ptr<platform::Window>> made =
        App().backend().NewWindow(native, *w->handler_);
    if (!made) {
      // Undoes the attach above. It has to come first because cannotCreate does not return.
      if (std::shared_ptr<Session> session = std::move(w->ps_->session)) session->detach();
      cannotCreate(made.error());
    }
    w->native_ = *made;
    if (w->content_ == nullptr && !options.Page.ContentRules.empty())
      applyContentRules(*w->native_, options.Page.ContentRules);
    if (!w->stateKey_.empty()) initState(*w, native);
    if (w->content_ != nullptr) w->attachContent();
    {
      // The lock ends before the listeners run. A listener that calls Windows() takes the same
      // non-recursive mutex and would deadlock if it were still held.
      std::lock_guard<std::mutex> lock(reg.mu);
      reg.list.push_back(w);
    }
    // Fires before loadPage, so listeners can register for page events ahead of the first load.
    App().lists().onWindowCreated.fire(w);
    // A load failure reaches the page's failed-load listeners, not the caller.
    if (w->content_ == nullptr) (void)loadPage(*w, options.Page.SessionState, options.URL);
    if (!options.Hidden) {
      if (w->content_ != nullptr) {
        // Drawn content gets one turn of the main loop to draw before it shows.
        w->showLater_ = true;
        // The weak pointer keeps the posted task from extending the window's life. A call through
        // run or get before that turn settles the show earlier.
        App().post([weak = std::weak_ptr<Window>(w)] {
          if (std::shared_ptr<Window> live = weak.lock()) live->settleShow();
        });
      } else {
        w->show();
      }
    }
    return w;
  }
};

Window::Window() : pg_(std::make_unique<orvo::Page>(*this)), ps_(std::make_unique<pageState>()) {}
// Defined here because destroying the unique_ptr to windowHandler needs the complete type, which
// the header only forward-declares.
Window::~Window() = default;

base::Result<std::optional<Background>> backgroundOption(std::string_view text) {
  if (text.empty()) return std::optional<Background>();
  base::Result<Background> pair = parseBackground(text);
  if (!pair) return base::Fail(pair.error());
  return std::optional<Background>(*pair);
}

namespace {

// Off the main thread this blocks until the application is ready; on the main thread an early call
// stops the program instead of waiting.
std::shared_ptr<Window> createWindow(std::string_view caller, std::optional<Background> background,
                                     std::optional<Background> tint, WindowOptions options) {
  Application& app = App();
  if (!app.isMainThread()) {
    app.readySignal().Wait();
  } else if (!app.IsReady()) {
    base::Fatal(
        base::Errorf(
            "orvo: {} called before the application is ready; create windows in App.WhenReady",
            caller)
            .Message());
  }
  // Evaluated before the hop, because inside the lambda the current thread is the main one.
  bool offMain = !app.isMainThread();
  std::shared_ptr<Window> made;
  app.onMain([&] {
    made = windowMaker::make(background, tint, 0, options);
    // A caller on another thread gets its drawn window with the show already settled, rather than
    // a loop turn later.
    if (offMain) made->settleShow();
  });
  // Still null when onMain did not run the lambda.
  if (made == nullptr) return windowMaker::destroyedPlaceholder();
  return made;
}

}  // namespace

// Both colours are parsed before any wait for readiness, so a bad text stops the program at once,
// on the calling thread.
std::shared_ptr<Window> NewWindow(WindowOptions options) {
  base::Result<std::optional<Background>> background = backgroundOption(options.BackgroundColor);
  if (!background) base::Fatal(background.error().Message());
  base::Result<std::optional<Background>> tint = backgroundOption(options.VibrancyTint);
  if (!tint) base::Fatal(tint.error().Message());
  return createWindow("NewWindow", *background, *tint, std::move(options));
}

// Neither checks readiness nor changes thread, hence the main-thread rule.
std::shared_ptr<Window> newWindowFor(WindowOptions options, uintptr_t nativeHandle) {
  auto colour = [](std::string_view text) {
    base::Result<std::optional<Background>> parsed = backgroundOption(text);
    if (parsed) return *parsed;
    base::Printf("orvo: window open handler: {}", parsed.error().Message());
    return std::optional<Background>();
  };
  std::optional<Background> background = colour(options.BackgroundColor);
  std::optional<Background> tint = colour(options.VibrancyTint);
  return windowMaker::make(background, tint, nativeHandle, options);
}

std::vector<std::shared_ptr<Window>> Windows() { return windowreg::snapshot(); }

std::shared_ptr<Window> FocusedWindow() {
  std::lock_guard<std::mutex> lock(windowreg::registry().mu);
  return windowreg::registry().focused;
}

platform::WindowOptions Window::platformOptions(const WindowOptions& o) {
  platform::WindowOptions p;
  p.Title = o.Title.empty() ? App().Name() : o.Title;
  p.X = o.X;
  p.Y = o.Y;
  // Only 0 selects the default; other values pass through unchanged.
  p.Width = o.Width != 0 ? o.Width : 800;
  p.Height = o.Height != 0 ? o.Height : 600;
  // X 0 with Y 40 places the window at that point, but 0 and 0 centres it, so the exact origin
  // cannot be requested here.
  p.Center = o.X == 0 && o.Y == 0;
  p.UseContentSize = o.UseContentSize;
  p.MinSize = {.Width = o.MinWidth, .Height = o.MinHeight};
  p.MaxSize = {.Width = o.MaxWidth, .Height = o.MaxHeight};
  p.Resizable = !o.DisableResize;
  p.Movable = !o.DisableMove;
  p.Minimizable = !o.DisableMinimize;
  p.Maximizable = !o.DisableMaximize;
  p.Closable = !o.DisableClose;
  p.Fullscreenable = !o.DisableFullScreen;
  p.Focusable = true;
  p.AlwaysOnTop = o.AlwaysOnTop;
  p.FullScreen = o.FullScreen;
  p.Maximized = o.Maximized;
  p.SkipTaskbar = o.SkipTaskbar;
  p.AutoHideMenu = o.AutoHideMenuBar;
  p.HasShadow = !o.DisableShadow;
  p.Frameless = o.Frameless;
  p.Transparent = o.Transparent;
  p.TitleBarStyle = o.TitleBarStyle;
  p.HideWindowButtons = o.HideWindowButtons;
  p.Vibrancy = o.Vibrancy;
  p.Modal = o.Modal;
  p.TitleBarHeight = std::max(o.TitleBarHeight, 0);
  p.CornerRadius = std::max(o.CornerRadius, 0);
  p.TrafficLightPosition = o.TrafficLightPosition;
  p.VibrancyTint = vibrancyTintColor();
  // Here 0 means unset: 0 and 1.5 both give 1, while 0.5 stays. SetOpacity differs, as 0 there is
  // fully transparent.
  p.Opacity = o.Opacity <= 0 || o.Opacity > 1 ? 1 : o.Opacity;
  if (o.Parent != nullptr) p.Parent = o.Parent->native_;
  p.Panel = o.Panel;
  // Comes after the individual options so that it overrides them: a panel stays on top even with
  // AlwaysOnTop false.
  if (o.Panel) {
    p.Minimizable = p.Maximizable = p.Fullscreenable = false;
    p.AlwaysOnTop = p.SkipTaskbar = true;
  }
  p.UserAgent = o.Page.UserAgent;
  p.UserAgentSuffix = std::string(base::TrimASCIISpace(o.Page.UserAgentSuffix));
  p.Zoom = o.Page.ZoomFactor > 0 ? o.Page.ZoomFactor : 1;
  p.TabFocusesLinks = !o.Page.SafariTabFocus;
  p.NoBackgroundThrottling = o.Page.BackgroundThrottling == 1;
  p.Autoplay = o.Page.Autoplay == 1;
  p.PictureInPicture = o.Page.PictureInPicture;
  p.SwipeNavigation = o.Page.SwipeNavigation;
  p.PinchZoom = o.Page.PinchZoom;
  // 1 turns the tools on, 0 follows developmentRun, and another value such as 2 turns them off.
  p.DevTools = o.Page.DevTools == 1 || (o.Page.DevTools == 0 && developmentRun());
  p.Schemes = Protocol().schemes();
  preload_ = o.Page.PreloadScript;
  preloadAllFrames_ = o.Page.PreloadAllFrames;
  return p;
}

platform::WindowHandler* Window::handler() { return handler_.get(); }

std::optional<platform::Color> Window::backgroundColor() { return forAppearance(background_); }
std::optional<platform::Color> Window::vibrancyTintColor() { return forAppearance(vibrancyTint_); }

// Only pairs whose two colours differ are sent again; equal ones do not change with the
// appearance. Dereferencing the optional colour relies on the pair being present, which each
// condition checks first.
void Window::applyBackground() {
  if (native_ == nullptr) return;
  if (background_ && background_->Light != background_->Dark)
    native_->SetBackgroundColor(*backgroundColor());
  if (vibrancyTint_ && vibrancyTint_->Light != vibrancyTint_->Dark) {
    platform::Color tint = *vibrancyTintColor();
    native_->SetVibrancyTint(&tint);
  }
}

void updateBackgrounds() {
  for (const std::shared_ptr<Window>& w : pageWindows()) w->applyBackground();
}

// The lambda captures by reference, which relies on onMain waiting for it. native_ is tested on
// the main thread after settleShow, so a window closed before the hop skips fn.
void Window::run(const std::function<void(platform::Window&)>& fn) {
  App().onMain([&] {
    settleShow();
    if (native_ != nullptr) fn(*native_);
  });
}

}  // namespace orvo
