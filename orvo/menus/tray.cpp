/*
 * Wraps the platform's status-bar item in an object that can be used off the main thread. NewTray
 * makes the item on the main thread and gives it the tray's handler, which passes the item's
 * events to the listeners. The other calls reach the item through withNative, apart from Destroy
 * and the destructor, which take it away. Menus cross to the platform as snapshots.
 */
#include "orvo/menus/tray.h"

#include <optional>
#include <utility>

#include "base/std_log.h"
#include "orvo/app.h"
#include "orvo/app_parts.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/tray.h"
#include "orvo/menus/menu.h"

namespace orvo {

// What the backend reports to: it outlives the platform item, so it is
// shared with the task that removes an item whose tray was dropped.
struct Tray::handler final : platform::TrayHandler {
  void AppearanceChanged() override { onAppearance.fire(); }
  void Clicked() override { onClick.fire(); }
  void RightClicked() override { onRight.fire(); }

  Listeners<> onClick;
  Listeners<> onRight;
  Listeners<> onAppearance;
};

namespace {

// Null passes through, so having no menu takes the same path as having one.
std::shared_ptr<const platform::Menu> snapshotOf(const std::shared_ptr<Menu>& menu) {
  if (menu == nullptr) return nullptr;
  return snapshot(*menu);
}

}  // namespace

Tray::Tray() : handler_(std::make_shared<handler>()) {}

Tray::~Tray() {
  // The item keeps reporting to the handler until it is removed, so both go
  // to the main thread together.
  if (native_ == nullptr) return;
  // The task captures no pointer to the tray, which is gone by the time it runs. Posting also
  // spares the destructor a wait for the main thread.
  App().post([native = std::move(native_), keep = handler_] { native->Destroy(); });
}

void Tray::withNative(const std::function<void(platform::Tray&)>& fn) {
  // Callers capture locals by reference, which holds because onMain waits. native_ is tested on
  // the main thread, where Destroy also clears it, so the two cannot interleave. When fn is
  // skipped, callers keep their starting values, such as the zero rectangle in Bounds.
  App().onMain([&] {
    if (native_ != nullptr) fn(*native_);
  });
}

base::Result<void> Tray::SetIcon(const platform::Bytes& png, bool isTemplate) {
  base::Result<void> result;
  withNative([&](platform::Tray& t) { result = t.SetImage(png, isTemplate); });
  return result;
}

void Tray::SetTitle(const std::string& title) {
  withNative([&](platform::Tray& t) { t.SetTitle(title); });
}

void Tray::SetToolTip(const std::string& tip) {
  withNative([&](platform::Tray& t) { t.SetToolTip(tip); });
}

void Tray::SetMenu(std::shared_ptr<Menu> menu) {
  menu_ = std::move(menu);
  // The item gets a raw pointer, so snap has to own the snapshot until the call returns.
  std::shared_ptr<const platform::Menu> snap = snapshotOf(menu_);
  withNative([&](platform::Tray& t) { t.SetMenu(snap.get()); });
}

void Tray::PopUpMenu() {
  // Taken afresh for each pop-up instead of reusing the one SetMenu handed over.
  std::shared_ptr<const platform::Menu> snap = snapshotOf(menu_);
  withNative([&](platform::Tray& t) { t.PopUpMenu(snap.get()); });
}

Rectangle Tray::Bounds() {
  Rectangle bounds{};
  withNative([&](platform::Tray& t) { bounds = t.Bounds(); });
  return bounds;
}

bool Tray::Dark() {
  bool dark = false;
  withNative([&](platform::Tray& t) { dark = t.Dark(); });
  return dark;
}

void Tray::Destroy() {
  App().onMain([this] {
    if (native_ == nullptr) return;
    native_->Destroy();
    native_ = nullptr;
  });
}

void Tray::tellActivatable() {
  // Right-click and appearance listeners do not count towards this.
  bool any = handler_->onClick.len() > 0;
  withNative([any](platform::Tray& t) { t.SetActivatable(any); });
}

Unsubscribe Tray::OnClick(std::function<void()> fn) {
  Unsubscribe remove = handler_->onClick.add(std::move(fn));
  tellActivatable();
  // A weak pointer, so a kept Unsubscribe does not keep the tray alive; once the tray is gone,
  // just the listener is removed. With two click listeners, removing one still reports true and
  // removing the second reports false.
  return [weak = weak_from_this(), remove] {
    remove();
    if (std::shared_ptr<Tray> tray = weak.lock()) tray->tellActivatable();
  };
}

Unsubscribe Tray::OnRightClick(std::function<void()> fn) {
  return handler_->onRight.add(std::move(fn));
}

Unsubscribe Tray::OnAppearanceChange(std::function<void()> fn) {
  return handler_->onAppearance.add(std::move(fn));
}

base::Result<std::shared_ptr<Tray>> NewTray(TrayOptions options) {
  Application& app = App();
  // The main thread cannot wait for ready, since it is the one that has to get the application
  // there.
  if (!app.isMainThread()) {
    app.readySignal().Wait();
  } else if (!app.IsReady()) {
    base::Fatal(
        "orvo: NewTray called before the application is ready; create trays in App.WhenReady");
  }
  // std::make_shared cannot reach the private constructor, while this friend can. Shared ownership
  // is also what makes weak_from_this work in OnClick.
  std::shared_ptr<Tray> tray(new Tray());
  std::shared_ptr<const platform::Menu> menu = snapshotOf(options.Menu);
  tray->menu_ = options.Menu;
  // Stays empty when the task did not run, which tells a stopped event loop from a backend
  // failure.
  std::optional<base::Result<void>> made;
  app.onMain([&] {
    base::Result<std::shared_ptr<platform::Tray>> native = app.backend().NewTray(*tray->handler_);
    if (!native) {
      made = base::Fail(native.error());
      return;
    }
    tray->native_ = *native;
    platform::Tray& t = **native;
    if (!options.ID.empty()) t.SetID(options.ID);
    if (!options.Icon.empty()) {
      if (base::Result<void> set = t.SetImage(options.Icon, options.IconIsTemplate); !set) {
        // native_ is already set here, so dropping the tray on the failed return posts the removal
        // of the half-made item.
        made = set;
        return;
      }
    }
    if (!options.Title.empty()) t.SetTitle(options.Title);
    if (!options.ToolTip.empty()) t.SetToolTip(options.ToolTip);
    if (menu != nullptr) t.SetMenu(menu.get());
    made = base::Ok();
  });
  if (!made) return base::Fail(ErrEventLoopStopped());
  if (!*made) return base::Fail(made->error());
  return tray;
}

}  // namespace orvo
