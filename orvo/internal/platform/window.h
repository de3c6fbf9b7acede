#pragma once

// Window is a native window of the platform contract, made by `NewWindow` of
// the Backend. It shows a web page (the Page operations act on it) or, when
// made with `Surface` set, a drawing surface that `Surface()` hands out. Its
// events go to the WindowHandler given at creation (window_handler.h).
//
// Life: valid until Close; the handler's Closed follows Close, and nothing is
// called on the window afterwards.
//
// Thread contract: main thread only.

#include <cstdint>
#include <string>

#include "base/error.h"
#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/geometry.h"
#include "orvo/internal/platform/page.h"
#include "orvo/internal/platform/window_options.h"

namespace orvo::platform {

class Window : public Page {
 public:
  // Showing, hiding and closing.
  virtual void Show() = 0;          // shows and activates
  virtual void ShowInactive() = 0;  // shows without activating
  virtual void Hide() = 0;
  virtual void Close() = 0;
  virtual bool IsVisible() = 0;
  // Takes, or gives up, key status.
  virtual void Focus() = 0;
  virtual void Blur() = 0;
  virtual bool IsFocused() = 0;
  // Draws the window as active or inactive regardless of key status.
  virtual void SetActiveAppearance(bool active) = 0;
  // Asks for the user's attention (true) or cancels the request (false).
  virtual void FlashFrame(bool flash) = 0;

  // Geometry in screen points: the frame, or the content area.
  virtual Rect Bounds() = 0;
  virtual void SetBounds(Rect bounds) = 0;
  virtual Rect ContentBounds() = 0;
  virtual void SetContentBounds(Rect bounds) = 0;
  virtual void Center() = 0;
  virtual void SetMinimumSize(Size size) = 0;
  virtual void SetMaximumSize(Size size) = 0;
  // Stores the flyout and its content size and places the window beside its
  // anchor (see Flyout).
  virtual void PlaceFlyout(const platform::Flyout& flyout, Size size) = 0;

  // States.
  virtual void Maximize() = 0;
  virtual void Unmaximize() = 0;
  virtual bool IsMaximized() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual bool IsMinimized() = 0;
  virtual void SetFullScreen(bool on) = 0;
  virtual bool IsFullScreen() = 0;
  virtual void SetAlwaysOnTop(bool on) = 0;
  virtual bool IsAlwaysOnTop() = 0;
  virtual void SetVisibleOnAllWorkspaces(bool on) = 0;
  virtual void SetSkipTaskbar(bool skip) = 0;
  virtual void SetIgnoreMouseEvents(bool ignore) = 0;
  virtual void SetContentProtection(bool on) = 0;
  virtual void SetDocumentEdited(bool edited) = 0;
  virtual void SetAutoHideMenu(bool hide) = 0;

  // Abilities.
  virtual void SetResizable(bool on) = 0;
  virtual bool IsResizable() = 0;
  virtual void SetMovable(bool on) = 0;
  virtual bool IsMovable() = 0;
  virtual void SetMinimizable(bool on) = 0;
  virtual bool IsMinimizable() = 0;
  virtual void SetMaximizable(bool on) = 0;
  virtual bool IsMaximizable() = 0;
  virtual void SetClosable(bool on) = 0;
  virtual bool IsClosable() = 0;

  // Appearance.
  virtual std::string Title() = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // The file shown in the title bar.
  virtual void SetRepresentedFile(const std::string& path) = 0;
  virtual void SetBackgroundColor(Color color) = 0;
  // Opacity from 0 to 1.
  virtual double Opacity() = 0;
  virtual void SetOpacity(double opacity) = 0;
  virtual bool HasShadow() = 0;
  virtual void SetHasShadow(bool on) = 0;
  // A background material by name (empty: none) and its tint (null: none).
  virtual void SetVibrancy(const std::string& material) = 0;
  virtual void SetVibrancyTint(const Color* tint) = 0;
  virtual void SetWindowButtonsTheme(const std::string& theme) = 0;
  // The window's icon where the platform shows one.
  [[nodiscard]] virtual base::Result<void> SetIcon(const Bytes& picture) = 0;
  // Progress shown on the Dock tile.
  virtual void SetProgressBar(const std::string& state, double value) = 0;
  // The window's own menu snapshot; null: none.
  virtual void SetMenu(const Menu* menu) = 0;

  // The title bar: its geometry, the user's double-click action (nothing,
  // minimise or zoom, after the system setting), and moving the window with
  // the current mouse press.
  virtual platform::TitleBar TitleBar() = 0;
  virtual void TitleBarDoubleClicked() = 0;
  virtual void StartDrag() = 0;

  // The native window object.
  virtual uintptr_t Handle() = 0;
  // The drawing surface of a surface window; null for a web window. Borrowed;
  // valid until the window closes.
  virtual platform::Surface* Surface() = 0;
};

// Optional capabilities serving the window-state file; the macOS backend
// offers neither.
class WindowStateWindow {
 public:
  virtual ~WindowStateWindow() = default;
  // The bounds to save for the window.
  virtual Rect WindowStateBounds() = 0;
};

class WindowStateBackend {
 public:
  virtual ~WindowStateBackend() = default;
  // Applies saved bounds to the options itself; false leaves it to the framework.
  virtual bool RestoreWindowState(WindowOptions& options, Rect saved) = 0;
};

}  // namespace orvo::platform
