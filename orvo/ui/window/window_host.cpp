// The window host: attaching content to a surface, the surface events, the
// host operations that forward to the connection, capture, fitting, timers
// and detaching. Presentation and the renderer choice are presentation.cpp.
//
// [SECTION] Attaching
// [SECTION] Surface events
// [SECTION] Fit, capture, ready and detach
// [SECTION] Timers
// [SECTION] Host operations

#include "orvo/ui/window/window_host.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/go.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/text/system.h"

namespace orvo::ui {
namespace {

std::atomic<bool> maximizeButtonUsed{false};

constexpr base::Duration kMinTimer = std::chrono::milliseconds(1);

}  // namespace

// [SECTION] Attaching

windowHost::windowHost(const Conn& conn, base::Clock& clock) : conn(conn), clock(clock) {}

windowHost::~windowHost() {
  // The engine goes first: it unlinks Services that may be calling this host
  // from other threads while the connection is still here.
  rt.reset();
  for (auto* timer : {&idleTimer, &afterT, &repaintT}) {
    if (*timer != nullptr) (*timer)->Stop();
  }
}

std::shared_ptr<windowHost> windowHost::New(const Conn& conn, viewFn view, base::Clock& clock) {
  std::shared_ptr<windowHost> h(new windowHost(conn, clock));
  h->rt = newRuntime(std::move(view), h.get());
  h->rt->clock = &clock;
  if (const statsSetting& setting = processStatsSetting(); setting.on) {
    h->rt->stats = std::make_unique<frameStats>(setting.threshold, clock);
  }
  return h;
}

void Content::AttachContent(Conn& conn) const { attachHost(conn, view, base::RealClock()); }

std::shared_ptr<windowHost> attachHost(Conn& conn, viewFn view, base::Clock& clock) {
  std::shared_ptr<windowHost> h = windowHost::New(conn, std::move(view), clock);
  engine* rt = h->rt.get();
  conn.Event = [h](const platform::SurfaceEvent& ev) { return h->event(ev); };
  conn.ThemeChanged = [h] { h->themeChanged(); };
  conn.TitleBarChanged = [h] { h->rt->requestFrame(); };
  conn.ActiveChanged = [h] { h->rt->activeChanged(); };
  conn.Changed = [h] { h->rt->changed(); };
  conn.LocaleChanged = [h] { h->localeChanged(); };
  conn.Capture = [h] { return h->capture(); };
  conn.Detach = [h] { h->detach(); };
  if (conn.ContentSize && conn.FitWidth) {
    // The window's size tells a resize that an answer caused from one it
    // did not, which is what keeps an answer from bouncing back.
    rt->fit = std::make_unique<fitter>(
        fitter{.widths = conn.FitWidth, .tell = conn.ContentSize, .size = [host = h.get()] {
                 surfaceSize s = host->size();
                 return fitter::size2{s.w, s.h};
               }});
    conn.Fit = [h] { return h->fit(); };
  }
  rt->devTools = conn.DevTools;
  conn.ToggleDevTools = [] {};
  h->uiFont();
  h->textLanguage();
  base::Go([] { text::System::Shared().Preload(); });
  h->frameAsked = true;
  conn.Surface->RequestFrame();
  return h;
}

void windowHost::themeChanged() {
  uiFont();
  rt->themeChanged();
}

void windowHost::localeChanged() {
  textLanguage();
  rt->redraw = false;
  rt->repaintDue = {};
  rt->requestFrame();
}

void windowHost::uiFont() {
  if (conn.UIFont) text::System::Shared().SetUIFamily(conn.UIFont());
  if (conn.FontRendering) {
    platform::FontRendering r = conn.FontRendering();
    text::System::Shared().SetFontRendering(r.Antialias, r.Hinting, r.Subpixels);
  }
}

void windowHost::textLanguage() {
  text::System::Shared().SetLanguage(conn.Locale ? conn.Locale() : "");
}

// [SECTION] Surface events

bool windowHost::event(const platform::SurfaceEvent& ev) {
  if (detached) return false;
  switch (ev.Kind) {
    case platform::EventResize:
      if (auto* inv = rendererCapability<invalidator>(gpu.get())) inv->Invalidate();
      // A frame under way read the size before this report and the engine
      // asks for no frame while in one, so the host asks for the next.
      if (rt->inFrame) requestFrame();
      break;
    case platform::EventRendererReset:
      if (gpu != nullptr) gpu->Release();
      gpu.reset();
      gpuTried = false;
      retryAt = {};
      frameAsked = true;
      conn.Surface->RequestFrame();
      return false;
    case platform::EventWebViewTabOut:
    case platform::EventWebViewKey:
      webViewEvent(ev);
      return false;
    case platform::EventFrame: {
      if (ev.Paced && waitDisplay(clock.Now())) return true;
      waiting = false;
      waitingOn = nullptr;
      framing = true;
      frameAsked = false;
      struct clearFraming {
        windowHost* h;
        ~clearFraming() { h->framing = false; }
      } clear{this};
      return rt->routeEvent(ev);
    }
    default:
      break;
  }
  return rt->routeEvent(ev);
}

// [SECTION] Fit, capture, ready and detach

bool windowHost::fit() {
  if (detached || rt->inFrame || last == nullptr) return false;
  if (!frameAsked && !rt->held) return false;
  rt->runFrame();
  return true;
}

ContentPicture windowHost::capture() {
  if (last == nullptr || rt->held) rt->runFrame();
  if (last == nullptr) return {};
  auto w = static_cast<int>(last->Width), h = static_cast<int>(last->Height);
  if (w <= 0 || h <= 0) return {};
  raster::Image image = raster::NewImage(w, h);
  raster::Render(&image, *last);
  return ContentPicture{.Width = image.W(), .Height = image.H(), .Pixels = image.RGBA()};
}

void windowHost::ready() {
  if (shown) return;
  shown = true;
  if (auto* first = platform::Capability<platform::FirstFrameSurface>(*conn.Surface))
    first->FirstFrame();
  if (conn.Ready && conn.Post) conn.Post(conn.Ready);
}

void windowHost::detach() {
  if (detached) return;
  detached = true;
  if (idleTimer != nullptr) idleTimer->Stop();
  idleArmed = false;
  if (auto* timed = platform::Capability<platform::TimerSurface>(*conn.Surface))
    timed->CancelCall();
  rt->close();
  soft.Release();
  if (gpu != nullptr) gpu->Release();
  gpu.reset();
  if (refresh != nullptr) refresh->stop();
  refresh.reset();
  last = nullptr;
  placed.clear();
  views.clear();
  glassPlaced.clear();
}

// [SECTION] Timers

void windowHost::arm(std::shared_ptr<base::Timer>& timer, base::TimePoint at,
                     std::function<void()> fire) {
  if (timer != nullptr) timer->Stop();
  if (at == base::TimePoint{}) {
    timer.reset();
    return;
  }
  base::Duration d = std::max(at - clock.Now(), kMinTimer);
  timer = clock.AfterFunc(d, std::move(fire));
}

void windowHost::afterTimer(base::TimePoint at) {
  arm(afterT, at, [weak = weak_from_this()] {
    if (auto h = weak.lock()) h->invalidate();
  });
}

void windowHost::repaintTimer(base::TimePoint at) {
  // A repaint wants only the UI thread: where the surface's run loop can wait
  // for it itself, no clock thread wakes to post it (twice a frame of a
  // spinner: once when armed, once when due). A fake clock's time is the
  // test's, which only the clock's own timers follow.
  if (detached) {
    // A window closed from inside its own frame has let go of its surface by
    // the time the engine closes at the frame's end; detach cancelled the
    // surface's call already, so only a clock timer can be left to stop.
    arm(repaintT, base::TimePoint{}, nullptr);
    return;
  }
  auto* timed = &clock == &base::RealClock()
                    ? platform::Capability<platform::TimerSurface>(*conn.Surface)
                    : nullptr;
  if (timed != nullptr) {
    if (at == base::TimePoint{}) {
      timed->CancelCall();
      return;
    }
    timed->CallAfter(std::max(at - clock.Now(), kMinTimer), [weak = weak_from_this()] {
      auto h = weak.lock();
      if (h != nullptr && !h->detached) h->rt->repaintNow();
    });
    return;
  }
  arm(repaintT, at, [weak = weak_from_this()] {
    auto h = weak.lock();
    if (h == nullptr) return;
    h->post([weak] {
      auto h = weak.lock();
      if (h != nullptr && !h->detached) h->rt->repaintNow();
    });
  });
}

// [SECTION] Host operations

surfaceSize windowHost::size() {
  platform::SurfaceSize s = conn.Surface->Size();
  surfaceSize out{static_cast<float>(s.Width), static_cast<float>(s.Height),
                  static_cast<float>(s.Scale)};
  // NaN and infinity as well: either would make every frame's pixel size
  // unrepresentable and leave the window blank.
  if (!(out.scale > 0) || !std::isfinite(out.scale)) out.scale = 1;
  return out;
}

TitleBar windowHost::titleBar() {
  if (!conn.TitleBar) return {};
  platform::TitleBar t = conn.TitleBar();
  return {static_cast<float>(t.Height), static_cast<float>(t.Left), static_cast<float>(t.Right)};
}

bool windowHost::vibrancy() {
  auto* material = platform::Capability<platform::MaterialSurface>(*conn.Surface);
  return material != nullptr && material->ShowsMaterial();
}

void windowHost::setMaximizeButton(Rect r) {
  if (!maximizeButtonUsed.load()) return;
  if (auto* button = platform::Capability<platform::MaximizeButtonSurface>(*conn.Surface)) {
    button->SetMaximizeButton(platform::RectF{r.X, r.Y, r.W, r.H});
  }
}

void windowHost::MarkMaximizeButtonUsed() { maximizeButtonUsed.store(true); }

void windowHost::cancelDataDrag() { conn.CancelDataDrag(); }
void windowHost::setCursor(platform::Cursor cursor) { conn.Surface->SetCursor(cursor); }

void windowHost::requestFrame() {
  frameAsked = true;
  conn.Surface->RequestFrame();
}

bool windowHost::isDark() { return conn.IsDark && conn.IsDark(); }
std::string windowHost::locale() { return conn.Locale ? conn.Locale() : std::string(); }
platform::Preferences windowHost::preferences() {
  return conn.Preferences ? conn.Preferences() : platform::Preferences{};
}
void windowHost::invalidate() { conn.Invalidate(); }
float windowHost::refreshRate() { return static_cast<float>(conn.Surface->RefreshRate()); }

void windowHost::setFrameRate(float framesPerSecond) {
  if (auto* rate = platform::Capability<platform::FrameRateSurface>(*conn.Surface))
    rate->SetFrameRate(framesPerSecond);
}

bool windowHost::framesAtOnce() {
  return platform::Capability<platform::ImmediateFrameSurface>(*conn.Surface) != nullptr;
}

void windowHost::post(std::function<void()> fn) {
  if (conn.Post) {
    conn.Post(std::move(fn));
    return;
  }
  conn.Invalidate();
}

bool windowHost::active() { return !conn.Active || conn.Active(); }
bool windowHost::rightToLeft() { return conn.RightToLeft && conn.RightToLeft(); }
i18n::Region windowHost::region() { return conn.Region ? conn.Region() : i18n::Region{}; }

void windowHost::escape() {
  if (conn.Escape) conn.Escape();
}

void windowHost::startDrag() {
  if (conn.StartDrag) conn.StartDrag();
}

void windowHost::titleBarDoubleClicked() {
  if (conn.TitleBarDoubleClicked) conn.TitleBarDoubleClicked();
}

void windowHost::openURL(const std::string& url, std::function<void(base::Error)> done) {
  if (conn.OpenURL) conn.OpenURL(url, std::move(done));
}

void windowHost::popupMenu(std::shared_ptr<const platform::Menu> menu, float x, float y,
                           std::function<void(int)> chosen) {
  if (conn.PopupMenu) conn.PopupMenu(std::move(menu), x, y, std::move(chosen));
}

base::Error windowHost::startDataDrag(const transfer::Data& data, std::any local,
                                      const transfer::DragOptions& options, float x, float y) {
  return conn.StartDataDrag(data, std::move(local), options, x, y);
}

void windowHost::setDropFormats(const std::vector<transfer::Format>& formats) {
  conn.Surface->SetDropFormats(formats);
}

void windowHost::setTextInput(const platform::TextInputState& state) {
  conn.Surface->SetTextInput(state);
}
void windowHost::updateAccessibility(const platform::AccessTree& tree) {
  conn.Surface->UpdateAccessibility(tree);
}

std::vector<transfer::Format> windowHost::clipboardFormats() {
  return conn.Clipboard != nullptr ? conn.Clipboard->Formats() : std::vector<transfer::Format>{};
}

std::string windowHost::readClipboard() {
  return conn.Clipboard != nullptr ? conn.Clipboard->ReadText() : std::string();
}

transfer::Data windowHost::readClipboardData(const std::vector<transfer::Format>& formats) {
  if (conn.Clipboard == nullptr) return {};
  base::Result<transfer::Data> data = conn.Clipboard->ReadData(formats);
  return data.has_value() ? *data : transfer::Data();
}

void windowHost::writeClipboard(const std::string& text) {
  if (conn.Clipboard != nullptr) conn.Clipboard->WriteText(text);
}

void windowHost::writeClipboardData(const transfer::Data& data) {
  if (conn.Clipboard != nullptr) (void)conn.Clipboard->WriteData(data, nullptr);
}

void windowHost::writeClipboardThen(const std::string& text,
                                    std::function<void(base::Error)> done) {
  if (conn.Clipboard != nullptr) {
    if (auto* later = dynamic_cast<platform::LaterClipboard*>(conn.Clipboard)) {
      later->WriteTextThen(text, std::move(done));
      return;
    }
  }
  base::Error outcome = base::Error::New("ui: the window has no clipboard");
  if (conn.Clipboard != nullptr) {
    base::Result<void> written = conn.Clipboard->WriteData(transfer::TextData(text), nullptr);
    outcome = written.has_value() ? base::Error() : written.error();
  }
  post([done = std::move(done), outcome] {
    if (done) done(outcome);
  });
}

}  // namespace orvo::ui
