#pragma once

// WindowOptions is the record from which `NewWindow` of the Backend builds a
// native window (and `NewWebView` of a Surface an embedded web view), with the
// small records it holds. A window shows a web page unless `Surface` asks for
// a drawing surface or `Native` names a native view to host.
//
// Thread contract: plain values.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/geometry.h"

namespace orvo::platform {

// The title-bar strip of a window: its height and the widths reserved at its
// left (the window buttons) and right.
struct TitleBar {
  int Height = 0;
  int Left = 0;
  int Right = 0;
  friend bool operator==(const TitleBar&, const TitleBar&) = default;
};

// A point of a rectangle along each axis: -1 the left or top edge, 0 the
// centre, 1 the right or bottom edge.
struct Gravity {
  int X = 0;
  int Y = 0;
  friend bool operator==(const Gravity&, const Gravity&) = default;
};

// The flyout's gravity point is put on the anchor's, moved by (DX, DY).
struct FlyoutGravities {
  Gravity Anchor;
  Gravity Flyout;
  int DX = 0;
  int DY = 0;
  friend bool operator==(const FlyoutGravities&, const FlyoutGravities&) = default;
};

struct FlyoutPlacement {
  Rect Frame;
  bool FlippedX = false;
  bool FlippedY = false;
  friend bool operator==(const FlyoutPlacement&, const FlyoutPlacement&) = default;
};

// A window placed beside an anchor rectangle or a status-bar item.
struct Flyout {
  // The anchor in the parent's content, or on screen without a parent.
  Rect Anchor;
  // Anchor to this status-bar item instead; null for none.
  std::shared_ptr<platform::Tray> Tray;
  uint8_t Side = 0;   // 0 below the anchor, 1 above, 2 right, 3 left
  uint8_t Align = 0;  // 0 start edges, 1 centres, 2 end edges aligned along the side
  int Gap = 0;        // points between anchor and flyout
  bool Focusable = false;
  bool Popover = false;  // use a system popover
  int Radius = 0;

  // The gravity points that meet and the offset between them (flyout.cpp).
  FlyoutGravities Gravities() const;
  // The flyout's frame for an anchor and a size inside a work area, and
  // whether it had to flip to the other side horizontally and vertically. A
  // work area without size (no display known) leaves it beside the anchor.
  FlyoutPlacement Place(Rect anchor, Size size, Rect work) const;
};

// A script injected into every page.
struct UserScript {
  std::string Source;
  bool AtDocumentEnd = false;  // else at document start
  bool AllFrames = false;      // else the main frame only
};

struct WindowOptions {
  std::string Title;
  // Initial frame in screen points; the position is ignored when Center.
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool Center = false;
  // Width and Height give the content area rather than the frame.
  bool UseContentSize = false;
  Size MinSize;  // zero: no limit
  Size MaxSize;
  // Bounds restored from the window-state file; nullopt when none.
  std::optional<Rect> StateBounds;

  bool Resizable = false;
  bool Movable = false;
  bool Minimizable = false;
  bool Maximizable = false;
  bool Closable = false;
  bool Focusable = false;
  bool Fullscreenable = false;

  bool AlwaysOnTop = false;
  bool FullScreen = false;
  bool Maximized = false;
  bool SkipTaskbar = false;
  bool AutoHideMenu = false;
  bool HasShadow = false;
  bool Frameless = false;
  bool Transparent = false;

  // Shown before content draws; nullopt: the system's default.
  std::optional<Color> BackgroundColor;
  // "hidden" and "hiddenInset" hide the title bar over full-size content.
  std::string TitleBarStyle;
  int TitleBarHeight = 0;  // of the hidden title bar; 0: the system's
  bool HideWindowButtons = false;
  std::optional<Point> TrafficLightPosition;  // nullopt: the system's place
  std::string Vibrancy;                       // a background material; empty: none
  std::optional<Color> VibrancyTint;
  int CornerRadius = 0;  // of frameless windows
  double Opacity = 0;

  // The owning window of a child window; null for none.
  std::shared_ptr<platform::Window> Parent;
  bool Modal = false;  // with Parent: shown as a sheet
  // Makes the window a flyout placed beside an anchor.
  std::optional<platform::Flyout> Flyout;
  bool Panel = false;  // a non-activating panel

  // Web content.
  std::vector<UserScript> UserScripts;
  std::vector<std::string> Schemes;  // application URL schemes the page may load
  bool DevTools = false;
  std::string UserAgent;
  std::string UserAgentSuffix;
  double Zoom = 0;
  bool TabFocusesLinks = false;
  bool NoBackgroundThrottling = false;
  bool Autoplay = false;
  bool PictureInPicture = false;
  bool SwipeNavigation = false;
  bool PinchZoom = false;
  // The page's web data store; null: the default store.
  std::shared_ptr<platform::DataStore> DataStore;

  // An existing native view to host instead of a page.
  uintptr_t Native = 0;
  // For a web view embedded in a surface: wheel events over it go to the
  // surface as scroll events instead of scrolling the page.
  bool ScrollToContainer = false;
  // Host a drawing surface instead of a page.
  bool Surface = false;
};

}  // namespace orvo::platform
