/*
 * Keeps the state of fake windows, web views and drawing surfaces in plain fields that start from
 * the creation options. Some operations also add their name to calls, while others only change a
 * field. Closing a window is what reports back to its handler.
 */
#include "orvo/internal/platform/testbackend/test_window.h"

#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/testbackend/test_backend.h"

namespace orvo::platform::testbackend {

// ---- TestWebView ----

TestWebView::TestWebView(TestBackend& backend, const WindowOptions& options, WindowHandler& handler)
    : RecordingPage(backend), options_(options), handler_(handler) {
  page().userAgent = options.UserAgent;
  page().userScripts = options.UserScripts;
  // Zero or a negative zoom leaves the page's own default in place.
  if (options.Zoom > 0) page().zoom = options.Zoom;
}

void TestWebView::Close() {
  // Unlike TestWindow::Close, this does not notify the handler, and each call is recorded.
  closed = true;
  calls.push_back("Close");
}

void TestWebView::Focus() { focused = true; }

void TestWebView::SetBackgroundColor(Color color) { background = color; }

void TestWebView::TabInto(TabDirection direction) {
  // Any direction other than kFirst is recorded as last.
  calls.push_back(direction == TabDirection::kFirst ? "TabInto first" : "TabInto last");
}

// ---- TestSurface ----

TestSurface::TestSurface(TestBackend& backend, platform::Window& owner)
    : window(owner), backend_(backend) {}

void TestSurface::PresentPixels(std::span<const uint8_t> frame, int stride, int width, int height) {
  // Rejected before the casts below, where a negative value would turn into a huge size.
  if (width <= 0 || height <= 0 || stride <= 0) return;
  size_t needed = static_cast<size_t>(stride) * static_cast<size_t>(height);
  // With stride 8 and height 2, 16 bytes are needed. A 15-byte frame is ignored, and the previous
  // pixels and framesPresented stay; a 20-byte frame keeps its first 16.
  if (frame.size() < needed) return;
  // The span doesn't own its bytes, so they are copied to outlive the call.
  pixels.assign(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(needed));
  pixelsStride = stride;
  pixelsWidth = width;
  pixelsHeight = height;
  ++framesPresented;
}

base::Result<std::shared_ptr<platform::WebView>> TestSurface::NewWebView(
    const WindowOptions& options, WindowHandler& handler) {
  auto webView = std::make_shared<TestWebView>(backend_, options, handler);
  // The surface shares ownership, so a test can still inspect a view after its creator lets go of
  // it.
  webViews.push_back(webView);
  return webView;
}

// Each call replaces the whole list; nothing is merged with earlier placements.
void TestSurface::PlaceWebViews(const std::vector<WebViewPlacement>& list) { placements = list; }

// ---- TestWindow ----

TestWindow::TestWindow(TestBackend& backend, const WindowOptions& options, WindowHandler& handler)
    : RecordingPage(backend), options_(options), handler_(handler) {
  title = options.Title;
  bounds = Rect{options.X, options.Y, options.Width, options.Height};
  // Content and outer bounds start out equal, as no title bar or border is subtracted.
  contentBounds = bounds;
  minimumSize = options.MinSize;
  maximumSize = options.MaxSize;
  resizable = options.Resizable;
  movable = options.Movable;
  minimizable = options.Minimizable;
  maximizable = options.Maximizable;
  closable = options.Closable;
  alwaysOnTop = options.AlwaysOnTop;
  fullScreen = options.FullScreen;
  maximized = options.Maximized;
  skipTaskbar = options.SkipTaskbar;
  autoHideMenu = options.AutoHideMenu;
  shadow = options.HasShadow;
  if (options.BackgroundColor) background = *options.BackgroundColor;
  vibrancy = options.Vibrancy;
  vibrancyTint = options.VibrancyTint;
  opacity = options.Opacity;
  flyout = options.Flyout;
  page().userAgent = options.UserAgent;
  page().userScripts = options.UserScripts;
  if (options.Zoom > 0) page().zoom = options.Zoom;
  // The surface exists only when the options ask for one. It merely stores the reference to this
  // window, which is still being constructed here.
  if (options.Surface) surface_ = std::make_unique<TestSurface>(backend, *this);
}

void TestWindow::Show() {
  visible = true;
  focused = true;
  calls.push_back("Show");
}

void TestWindow::ShowInactive() {
  // Leaves focused as it was, whereas Show sets it.
  visible = true;
  calls.push_back("ShowInactive");
}

void TestWindow::Hide() {
  visible = false;
  focused = false;
  calls.push_back("Hide");
}

void TestWindow::Close() {
  // Recorded before the check, so closing twice gives two entries but a single Closed call.
  calls.push_back("Close");
  if (closed) return;
  // The state is final before the handler hears of it; a handler that calls Close again returns
  // early instead of recursing.
  closed = true;
  visible = false;
  focused = false;
  handler_.Closed();
}

void TestWindow::Focus() {
  focused = true;
  calls.push_back("Focus");
}

void TestWindow::Blur() {
  focused = false;
  calls.push_back("Blur");
}

void TestWindow::PlaceFlyout(const platform::Flyout& value, Size size) {
  flyout = value;
  flyoutSize = size;
  calls.push_back("PlaceFlyout");
}

void TestWindow::SetVibrancyTint(const Color* tint) {
  // Copies the colour so the caller's pointer isn't kept; null removes the tint.
  vibrancyTint = tint != nullptr ? std::optional<Color>(*tint) : std::nullopt;
}

base::Result<void> TestWindow::SetIcon(const Bytes& picture) {
  icon = picture;
  return base::Ok();
}

void TestWindow::SetProgressBar(const std::string& state, double value) {
  progressState = state;
  progressValue = value;
}

void TestWindow::SetMenu(const Menu* value) {
  menuSet = value != nullptr;
  // Holds its own copy, so later edits to the caller's menu don't show here. Null clears both the
  // menu and menuSet.
  menu = value != nullptr ? std::make_shared<const Menu>(*value) : nullptr;
}

}  // namespace orvo::platform::testbackend
