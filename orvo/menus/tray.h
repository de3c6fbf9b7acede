#pragma once

// A tray is the application's item in the system's status bar: an icon and a
// short title, a tool tip, a menu, and click, right-click and appearance
// listeners. Make it once the application is ready:
//
//   app.WhenReady([] {
//     base::Result<std::shared_ptr<orvo::Tray>> tray =
//         orvo::NewTray({.Icon = glyph, .IconIsTemplate = true, .ToolTip = "Kuvo", .Menu = menu});
//     if (tray) (*tray)->SetTitle("3");
//   });
//
// Thread contract: any thread. Every platform call runs on the main thread
// and the caller waits for it (the tray's own guard: nothing reaches the
// platform item once it is destroyed). SetMenu writes the tray's menu without
// a lock, so one thread at a time changes it. Listeners run on the main
// thread. A tray dropped without Destroy removes its item on the main thread.

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "orvo/events.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/forward.h"

namespace orvo {

struct TrayOptions {
  // A stable identifier under which the system keeps the item's place; may be empty.
  std::string ID;
  // PNG bytes; empty for none.
  platform::Bytes Icon;
  // The system tints a template icon for light and dark menu bars.
  bool IconIsTemplate = false;
  std::string Title;
  std::string ToolTip;
  // Null for none.
  std::shared_ptr<orvo::Menu> Menu;
};

class Tray : public std::enable_shared_from_this<Tray> {
 public:
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Bytes that are no picture fail with the backend's error; no error once destroyed.
  [[nodiscard]] base::Result<void> SetIcon(const platform::Bytes& png, bool isTemplate);
  void SetTitle(const std::string& title);
  void SetToolTip(const std::string& tip);
  // Stores the menu (null: none) and hands a snapshot of it to the item.
  void SetMenu(std::shared_ptr<orvo::Menu> menu);
  // Shows a snapshot of the current menu from the item; returns when it closes.
  void PopUpMenu();
  // The item's rectangle on screen; zero once destroyed.
  Rectangle Bounds();
  // Whether the item is drawn on a dark menu bar; false once destroyed.
  bool Dark();
  // Removes the item; later calls do nothing.
  void Destroy();

  Unsubscribe OnClick(std::function<void()> fn);
  Unsubscribe OnRightClick(std::function<void()> fn);
  Unsubscribe OnAppearanceChange(std::function<void()> fn);

 private:
  friend base::Result<std::shared_ptr<Tray>> NewTray(TrayOptions options);
  struct handler;
  Tray();
  // The one road to the platform item: on the main thread, only while it exists.
  void withNative(const std::function<void(platform::Tray&)>& fn);
  void tellActivatable();

  std::shared_ptr<handler> handler_;
  std::shared_ptr<platform::Tray> native_;  // main thread only; null once destroyed
  std::shared_ptr<orvo::Menu> menu_;
};

// Makes the tray with the options' non-empty values set in order (ID, icon,
// title, tool tip, menu). Off the main thread it first waits until the
// application is ready; on the main thread before ready it stops the program.
// Fails with the backend's error from making the item or setting the icon,
// or ErrEventLoopStopped when the main thread no longer runs.
[[nodiscard]] base::Result<std::shared_ptr<Tray>> NewTray(TrayOptions options);

}  // namespace orvo
