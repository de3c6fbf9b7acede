#pragma once

// The test backend's native objects: TestWindow (a recording window of the
// platform contract), TestSurface (the drawing surface of a surface window)
// and TestWebView (a web view embedded in a surface). Setters store, getters
// answer what was stored, and actions leave their names in `calls`, so tests
// see what the framework asked of the platform. A test drives a window's
// events by calling its handler, which the window keeps.
//
// Life: made by the test backend and kept by it, so a window the framework
// dropped can still be inspected. Close reports Closed to the handler once.
//
// Thread contract: main thread only, as the contract says.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/platform/data_drag.h"
#include "orvo/internal/platform/surface.h"
#include "orvo/internal/platform/testbackend/test_page.h"
#include "orvo/internal/platform/text_input.h"
#include "orvo/internal/platform/window.h"
#include "orvo/internal/platform/window_handler.h"
#include "orvo/internal/platform/window_options.h"

namespace orvo::platform::testbackend {

class TestWebView final : public RecordingPage<platform::WebView> {
 public:
  TestWebView(TestBackend& backend, const WindowOptions& options, WindowHandler& handler);

  void Close() override;
  void Focus() override;
  void SetBackgroundColor(Color color) override;
  void TabInto(TabDirection direction) override;

  const WindowOptions& options() const { return options_; }
  WindowHandler& handler() { return handler_; }
  bool closed = false;
  bool focused = false;
  Color background;
  std::vector<std::string> calls;

 private:
  WindowOptions options_;
  WindowHandler& handler_;
};

class TestSurface final : public platform::Surface {
 public:
  TestSurface(TestBackend& backend, platform::Window& window);

  SurfaceSize Size() override { return size; }
  double RefreshRate() override { return refreshRate; }
  void RequestFrame() override { ++framesRequested; }
  void PresentPixels(std::span<const uint8_t> pixels, int stride, int width, int height) override;
  SurfaceNative Native() override { return native; }
  void SetCursor(Cursor value) override { cursor = value; }
  void SetTextInput(const TextInputState& state) override { textInput = state; }
  void UpdateAccessibility(const AccessTree&) override { ++accessibilityUpdates; }
  void SetDropFormats(const std::vector<std::string>& formats) override { dropFormats = formats; }
  void StartDataDrag(const DragRequest& request) override {
    ++dataDragsStarted;
    lastDrag = request;
  }
  void CancelDataDrag() override { ++dataDragsCanceled; }
  base::Result<std::shared_ptr<platform::WebView>> NewWebView(const WindowOptions& options,
                                                              WindowHandler& handler) override;
  void PlaceWebViews(const std::vector<WebViewPlacement>& placements) override;

  // What the surface answers.
  SurfaceSize size{.Width = 800, .Height = 600, .Scale = 2};
  double refreshRate = 60;
  SurfaceNative native;

  // What the surface was told.
  int framesRequested = 0;
  Bytes pixels;  // the last frame presented, stride * height bytes
  int pixelsStride = 0;
  int pixelsWidth = 0;
  int pixelsHeight = 0;
  int framesPresented = 0;
  Cursor cursor = CursorDefault;
  TextInputState textInput;
  int accessibilityUpdates = 0;
  std::vector<std::string> dropFormats;
  int dataDragsStarted = 0;
  DragRequest lastDrag;  // the last drag started; its Done ends the drag
  int dataDragsCanceled = 0;
  std::vector<std::shared_ptr<TestWebView>> webViews;
  std::vector<WebViewPlacement> placements;

  // The window the surface belongs to.
  platform::Window& window;

 private:
  TestBackend& backend_;
};

class TestWindow final : public RecordingPage<platform::Window> {
 public:
  TestWindow(TestBackend& backend, const WindowOptions& options, WindowHandler& handler);

  const WindowOptions& options() const { return options_; }
  WindowHandler& handler() { return handler_; }
  // The drawing surface; null unless the options asked for one.
  TestSurface* surface() { return surface_.get(); }

  void Show() override;
  void ShowInactive() override;
  void Hide() override;
  void Close() override;
  bool IsVisible() override { return visible; }
  void Focus() override;
  void Blur() override;
  bool IsFocused() override { return focused; }
  void SetActiveAppearance(bool active) override { activeAppearance = active; }
  void FlashFrame(bool flash) override { flashing = flash; }

  Rect Bounds() override { return bounds; }
  void SetBounds(Rect value) override { bounds = value; }
  Rect ContentBounds() override { return contentBounds; }
  void SetContentBounds(Rect value) override { contentBounds = value; }
  void Center() override { calls.push_back("Center"); }
  void SetMinimumSize(Size size) override { minimumSize = size; }
  void SetMaximumSize(Size size) override { maximumSize = size; }
  void PlaceFlyout(const platform::Flyout& value, Size size) override;

  void Maximize() override { maximized = true; }
  void Unmaximize() override { maximized = false; }
  bool IsMaximized() override { return maximized; }
  void Minimize() override { minimized = true; }
  void Restore() override { minimized = false; }
  bool IsMinimized() override { return minimized; }
  void SetFullScreen(bool on) override { fullScreen = on; }
  bool IsFullScreen() override { return fullScreen; }
  void SetAlwaysOnTop(bool on) override { alwaysOnTop = on; }
  bool IsAlwaysOnTop() override { return alwaysOnTop; }
  void SetVisibleOnAllWorkspaces(bool on) override { visibleOnAllWorkspaces = on; }
  void SetSkipTaskbar(bool skip) override { skipTaskbar = skip; }
  void SetIgnoreMouseEvents(bool ignore) override { ignoreMouseEvents = ignore; }
  void SetContentProtection(bool on) override { contentProtection = on; }
  void SetDocumentEdited(bool edited) override { documentEdited = edited; }
  void SetAutoHideMenu(bool hide) override { autoHideMenu = hide; }

  void SetResizable(bool on) override { resizable = on; }
  bool IsResizable() override { return resizable; }
  void SetMovable(bool on) override { movable = on; }
  bool IsMovable() override { return movable; }
  void SetMinimizable(bool on) override { minimizable = on; }
  bool IsMinimizable() override { return minimizable; }
  void SetMaximizable(bool on) override { maximizable = on; }
  bool IsMaximizable() override { return maximizable; }
  void SetClosable(bool on) override { closable = on; }
  bool IsClosable() override { return closable; }

  std::string Title() override { return title; }
  void SetTitle(const std::string& value) override { title = value; }
  void SetRepresentedFile(const std::string& path) override { representedFile = path; }
  void SetBackgroundColor(Color color) override { background = color; }
  double Opacity() override { return opacity; }
  void SetOpacity(double value) override { opacity = value; }
  bool HasShadow() override { return shadow; }
  void SetHasShadow(bool on) override { shadow = on; }
  void SetVibrancy(const std::string& material) override { vibrancy = material; }
  void SetVibrancyTint(const Color* tint) override;
  void SetWindowButtonsTheme(const std::string& theme) override { windowButtonsTheme = theme; }
  base::Result<void> SetIcon(const Bytes& picture) override;
  void SetProgressBar(const std::string& state, double value) override;
  void SetMenu(const Menu* menu) override;

  platform::TitleBar TitleBar() override { return titleBar; }
  void TitleBarDoubleClicked() override { calls.push_back("TitleBarDoubleClicked"); }
  void StartDrag() override { calls.push_back("StartDrag"); }
  uintptr_t Handle() override { return reinterpret_cast<uintptr_t>(this); }
  platform::Surface* Surface() override { return surface_.get(); }

  // The recorded state, as the options left it and the framework set it.
  std::string title;
  Rect bounds;
  Rect contentBounds;
  Size minimumSize;
  Size maximumSize;
  bool visible = false;
  bool focused = false;
  bool closed = false;
  bool activeAppearance = false;
  bool flashing = false;
  bool maximized = false;
  bool minimized = false;
  bool fullScreen = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool skipTaskbar = false;
  bool ignoreMouseEvents = false;
  bool contentProtection = false;
  bool documentEdited = false;
  bool autoHideMenu = false;
  bool resizable = false;
  bool movable = false;
  bool minimizable = false;
  bool maximizable = false;
  bool closable = false;
  std::string representedFile;
  Color background;
  double opacity = 1;
  bool shadow = false;
  std::string vibrancy;
  std::optional<Color> vibrancyTint;
  std::string windowButtonsTheme;
  Bytes icon;
  std::string progressState;
  double progressValue = 0;
  bool menuSet = false;
  // A copy of the last menu set; null for none.
  std::shared_ptr<const Menu> menu;
  std::optional<platform::Flyout> flyout;
  Size flyoutSize;
  platform::TitleBar titleBar;
  // Actions without state of their own, in order.
  std::vector<std::string> calls;

 private:
  WindowOptions options_;
  WindowHandler& handler_;
  std::unique_ptr<TestSurface> surface_;
};

}  // namespace orvo::platform::testbackend
