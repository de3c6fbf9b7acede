#pragma once

// The window host binds one toolkit engine to one drawn surface. The window
// layer owns the native surface and a record of callbacks, the surface
// connection Conn, and hands it to the window's Content with AttachContent;
// the toolkit answers by making a windowHost and an engine for the window,
// filling in its half of the connection, and asking for the first frame.
//
//   ui::Conn conn{.Surface = surface, .Invalidate = ..., .StartDataDrag = ...,
//                 .CancelDataDrag = ...};
//   content.AttachContent(conn);   // fills conn.Event, conn.Detach, ...
//   conn.Event(tick);              // each display tick draws a frame
//   conn.Detach();                 // the window closed
//
// The host is the engine's only road outside (the host interface): it turns
// surface events into engine calls, presents display lists on the GPU or in
// software (presentation.cpp), runs the engine's timers and forwards
// clipboard, drag, cursor, text-input, accessibility, menu and URL requests
// to the connection.
//
// Ownership: the toolkit's callbacks in the Conn own the windowHost, which
// owns the engine; the host keeps its own copy of the window layer's half of
// the connection and borrows the surface until Detach. Services reach the
// host through the engine's link, which the engine clears before it goes.
//
// Thread contract: UI thread, except invalidate, post and the clipboard
// operations that Services call from any thread, and the timers, whose
// expiries (on the clock's timer thread) only invalidate or post; on the
// real clock a surface that can call back itself (TimerSurface) runs the
// repaint timer on the UI thread.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "orvo/i18n/region.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/service_records.h"
#include "orvo/internal/platform/services.h"
#include "orvo/internal/platform/surface.h"
#include "orvo/internal/platform/window_options.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/transfer/data.h"
#include "orvo/transfer/drag.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"
#include "orvo/ui/host/web_view.h"
#include "orvo/ui/window/gpu_renderer.h"
#include "orvo/ui/window/refresh_waiter.h"

namespace orvo::ui {

// A picture of a window's content: RGBA rows of 4 * Width bytes.
struct ContentPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
};

// The surface connection of one window. The window layer fills its fields
// before AttachContent (Surface, Invalidate, StartDataDrag and
// CancelDataDrag are required; any other callback may be null); the toolkit
// fills the rest. Invalidate and Post must accept calls from any thread; Post
// runs its callback on the UI thread (and drops it once the window is gone).
struct Conn {
  // --- Filled by the window layer ---
  platform::Surface* Surface = nullptr;
  std::any Window;
  platform::Clipboard* Clipboard = nullptr;
  std::function<void()> StartDrag;
  std::function<void()> TitleBarDoubleClicked;
  std::function<void()> Escape;
  std::function<base::Error(const transfer::Data&, std::any, const transfer::DragOptions&, double,
                            double)>
      StartDataDrag;
  std::function<void()> CancelDataDrag;
  std::function<bool()> IsDark;
  std::function<platform::Preferences()> Preferences;
  std::function<std::string()> Locale;
  std::function<i18n::Region()> Region;
  std::function<bool()> RightToLeft;
  std::function<std::string()> UIFont;
  std::function<platform::FontRendering()> FontRendering;
  std::function<platform::TitleBar()> TitleBar;
  std::function<bool()> Active;
  std::function<void(const std::string&, std::function<void(base::Error)>)> OpenURL;
  bool DevTools = false;
  std::function<void()> Invalidate;
  std::function<void(std::function<void()>)> Post;
  std::function<void()> Ready;
  std::function<void(std::shared_ptr<const platform::Menu>, double, double,
                     std::function<void(int)>)>
      PopupMenu;
  std::function<void(const std::vector<platform::WebViewPlacement>&)> PlaceWebViews;
  std::function<void(double, double)> ContentSize;
  std::function<std::pair<double, double>()> FitWidth;

  // --- Filled by the toolkit ---
  std::function<void()> Changed;
  std::function<bool()> Fit;
  std::function<bool(const platform::SurfaceEvent&)> Event;
  std::function<void()> ThemeChanged;
  std::function<void()> TitleBarChanged;
  std::function<void()> ActiveChanged;
  std::function<void()> LocaleChanged;
  std::function<ContentPicture()> Capture;
  std::function<void()> ToggleDevTools;
  std::function<void()> Detach;
};

// The drawn content of a window: the view function that builds it. The
// window layer knows content only through AttachContent, which a window's
// owner may replace to draw by other means.
struct Content {
  Content() = default;
  explicit Content(viewFn view) : view(std::move(view)) {}
  virtual ~Content() = default;

  viewFn view;

  // Binds the content to the window's surface (see the top of this file).
  virtual void AttachContent(Conn& conn) const;
};

class windowHost final : public host,
                         public framePathSource,
                         public acceleratedSource,
                         public std::enable_shared_from_this<windowHost> {
 public:
  // The host of conn's window over an engine for view; conn is copied.
  static std::shared_ptr<windowHost> New(const Conn& conn, viewFn view, base::Clock& clock);
  ~windowHost() override;

  // --- Entries of the window layer ---
  bool event(const platform::SurfaceEvent& ev);
  bool fit();
  ContentPicture capture();
  void detach();
  void themeChanged();
  void localeChanged();
  // Applies the window's interface font and language to the process's text
  // system, which every window shares: the last to apply wins.
  void uiFont();
  void textLanguage();

  // --- host ---
  surfaceSize size() override;
  TitleBar titleBar() override;
  bool vibrancy() override;
  void present(const scene::Scene& displayList) override;
  void setMaximizeButton(Rect r) override;
  void cancelDataDrag() override;
  void setCursor(platform::Cursor cursor) override;
  void requestFrame() override;
  void afterTimer(base::TimePoint at) override;
  void repaintTimer(base::TimePoint at) override;
  bool isDark() override;
  std::string locale() override;
  platform::Preferences preferences() override;
  void invalidate() override;
  float refreshRate() override;
  void setFrameRate(float framesPerSecond) override;
  bool framesAtOnce() override;
  bool occluded() override;
  void post(std::function<void()> fn) override;
  bool active() override;
  bool rightToLeft() override;
  i18n::Region region() override;
  void escape() override;
  void startDrag() override;
  void titleBarDoubleClicked() override;
  void openURL(const std::string& url, std::function<void(base::Error)> done) override;
  void popupMenu(std::shared_ptr<const platform::Menu> menu, float x, float y,
                 std::function<void(int)> chosen) override;
  base::Error startDataDrag(const transfer::Data& data, std::any local,
                            const transfer::DragOptions& options, float x, float y) override;
  void setDropFormats(const std::vector<transfer::Format>& formats) override;
  void setTextInput(const platform::TextInputState& state) override;
  void updateAccessibility(const platform::AccessTree& tree) override;
  // Embedded web views and native glass (web_view_host.cpp).
  void placeWebViews(const std::vector<placedWebView>& placements) override;
  platform::WebView* platformWebView(const std::shared_ptr<WebView>& v) override;
  void tabIntoWebView(const std::shared_ptr<WebView>& v, bool backwards) override;
  bool nativeGlass() override;
  void placeGlass(const std::vector<platform::GlassPlacement>& placements) override;
  // Surface events of embedded web views (Tab left one, a key it did not
  // handle); ignored for a web view not placed on this window.
  void webViewEvent(const platform::SurfaceEvent& ev);
  std::vector<transfer::Format> clipboardFormats() override;
  std::string readClipboard() override;
  transfer::Data readClipboardData(const std::vector<transfer::Format>& formats) override;
  void writeClipboard(const std::string& text) override;
  void writeClipboardData(const transfer::Data& data) override;
  void writeClipboardThen(const std::string& text, std::function<void(base::Error)> done) override;

  // --- Renderer choice and presentation (presentation.cpp) ---
  // Whether the current frame is drawn by a hardware GPU renderer.
  bool accelerated() override;
  // How the last frame was drawn, for slow-frame logs.
  std::string framePath() override;
  // Whether a paced tick due at `at` waits until the renderer can take a frame.
  bool waitDisplay(base::TimePoint at);

  // The constructor of GPU renderers; NewGPURenderer unless a test injects one.
  gpuConstructor makeRenderer = NewGPURenderer;
  // Whether some element of the process was marked as the maximize button;
  // until then the rectangle is not sent to the surface.
  static void MarkMaximizeButtonUsed();

  Conn conn;
  std::unique_ptr<engine> rt;
  base::Clock& clock;

  // GPU renderer state.
  std::unique_ptr<gpuRenderer> gpu;
  bool gpuTried = false;
  bool onGPU = false;
  bool degraded = false;
  base::TimePoint gpuSince;
  base::TimePoint retryAt;
  base::Duration backoff{0};

  raster::Renderer soft;
  // The last display list handed to present (the engine's, which it keeps
  // until its next frame); null before the first and after detach.
  const scene::Scene* last = nullptr;
  base::TimePoint lastFrame;
  bool framing = false;
  bool frameAsked = false;
  bool told = false;
  bool asked = false;
  std::string path;
  scene::Color background;
  bool wide = false;
  base::TimePoint wideUntil;
  std::shared_ptr<base::Timer> idleTimer;
  base::TimePoint idleAt;
  bool idleArmed = false;
  std::shared_ptr<base::Timer> afterT;
  std::shared_ptr<base::Timer> repaintT;
  bool detached = false;
  bool shown = false;

  // The web-view placements last sent, with the toolkit web view of each,
  // and the glass panes last sent.
  std::vector<platform::WebViewPlacement> placed;
  std::vector<std::shared_ptr<WebView>> views;
  std::vector<platform::GlassPlacement> glassPlaced;

  // Waiting for the display before drawing a paced tick.
  bool waiting = false;
  displayWaiter* waitingOn = nullptr;
  base::TimePoint waitedAt;
  std::function<void()> wake;
  std::function<void()> displayReady;
  // Paces software frames on a surface that can wait for a refresh.
  std::shared_ptr<refreshWaiter> refresh;

 private:
  windowHost(const Conn& conn, base::Clock& clock);

  void ready();
  // Presentation steps (presentation.cpp).
  void makeGPU();
  bool render(const scene::Scene& displayList);
  void retryLater();
  void recheck();
  void useWide(const scene::Scene& displayList, base::TimePoint now);
  void armIdle(base::Duration d);
  void idle();
  void drawSoftware(const scene::Scene& displayList);
  void refreshPresented();
  // A one-shot timer at `at` (at least 1 ms ahead) on the clock's timer
  // thread; the zero time stops it.
  void arm(std::shared_ptr<base::Timer>& timer, base::TimePoint at, std::function<void()> fire);
};

// What AttachContent does, with the clock of the engine and its timers.
// Returns the host, which conn's toolkit callbacks own.
std::shared_ptr<windowHost> attachHost(Conn& conn, viewFn view, base::Clock& clock);

}  // namespace orvo::ui
