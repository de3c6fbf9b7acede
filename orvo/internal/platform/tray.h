#pragma once

// The status-bar item of the platform contract, made by `NewTray` of the
// Backend, and the handler through which it reports clicks.
//
// Thread contract: main thread only.

#include <string>

#include "base/error.h"
#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/geometry.h"

namespace orvo::platform {

class Tray {
 public:
  virtual ~Tray() = default;

  // The item's frame on screen, origin at the top left of the primary screen.
  virtual Rect Bounds() = 0;
  // Whether the item is drawn on a dark menu bar.
  virtual bool Dark() = 0;
  // Removes the item; nothing is called on it afterwards.
  virtual void Destroy() = 0;
  // Shows a menu snapshot from the item and returns when it closes; null shows nothing.
  virtual void PopUpMenu(const Menu* menu) = 0;
  // Whether a click activates the handler rather than opening the menu; the
  // macOS backend ignores it.
  virtual void SetActivatable(bool activatable) = 0;
  // A stable identifier under which the system remembers the item's place.
  virtual void SetID(const std::string& id) = 0;
  // A template picture is tinted by the system for light and dark menu bars.
  // Bytes that are no picture fail with "orvo: invalid image data".
  [[nodiscard]] virtual base::Result<void> SetImage(const Bytes& picture, bool isTemplate) = 0;
  // The item's menu (null: none); chosen items are reported through
  // MenuItemClicked of the AppHandler.
  virtual void SetMenu(const Menu* menu) = 0;
  // Text beside the icon.
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetToolTip(const std::string& tip) = 0;
};

// Implemented by the framework's tray module.
class TrayHandler {
 public:
  virtual ~TrayHandler() = default;

  // The menu bar's appearance changed.
  virtual void AppearanceChanged() = 0;
  virtual void Clicked() = 0;
  virtual void RightClicked() = 0;
};

}  // namespace orvo::platform
