// The platform Tray on an AppKit status item.

#include "orvo/internal/darwin/backend/menus/tray.h"

#include <memory>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/coords.h"
#include "orvo/internal/darwin/backend/errors.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/tray.h"

namespace orvo::darwin::backend {
namespace {

// NSEvent types and masks of the clicks a status button reports.
constexpr Word kLeftMouseUp = 2;
constexpr Word kRightMouseUp = 4;
constexpr Word kMouseUpMasks = (Word{1} << kLeftMouseUp) | (Word{1} << kRightMouseUp);
constexpr Word kControlFlag = Word{1} << 18;
constexpr double kMenuBarImageHeight = 18;

Id appearanceKey() { return nsString("effectiveAppearance"); }

// Made by the first tray and kept for the life of the process: the status
// buttons hold it as their target and observer without retaining it.
Id trayTarget() {
  static Id target = alloc("OrVoTrayTarget").take();
  return target;
}

}  // namespace

class tray final : public platform::Tray {
 public:
  tray(Backend& b, platform::TrayHandler& h, std::int64_t owner) : b_(b), h_(h), owner_(owner) {}
  // A tray dropped without Destroy still leaves the status bar, unless its
  // backend (and AppKit's application with it) is gone.
  ~tray() override {
    if (current() == &b_) Destroy();
  }

  // Makes the status item; called once, right after construction.
  void make() {
    withPool([&] {
      Id bar = send(classNamed("NSStatusBar"), "systemStatusBar");
      item_ = Owned::retained(sendTyped<Id(double)>(bar, "statusItemWithLength:", -1.0));
      button_ = send(item_.get(), "button");
      send(button_, "setTarget:", trayTarget());
      send(button_, "setAction:", sel("orvoTrayClicked:"));
      send(button_, "sendActionOn:", kMouseUpMasks);
      Id menuBarFont = sendTyped<Id(double)>(classNamed("NSFont"), "menuBarFontOfSize:", 0.0);
      double size = sendTyped<double()>(menuBarFont, "pointSize");
      // Digits of one width keep a changing count in the title from
      // jostling the items beside it.
      Id font = sendTyped<Id(double, double)>(classNamed("NSFont"),
                                              "monospacedDigitSystemFontOfSize:weight:", size, 0.0);
      if (font != 0) send(button_, "setFont:", font);
      send(button_, "addObserver:forKeyPath:options:context:", trayTarget(), appearanceKey(),
           Word{0}, Word{0});
    });
    b_.trays[button_] = this;
    dark_ = Dark();
  }

  platform::Rect Bounds() override {
    if (!item_) return {};
    return withPool([&] { return rectFromMac(frame()); });
  }

  bool Dark() override {
    if (!item_) return false;
    return withPool([&] {
      Id names[] = {nsString("NSAppearanceNameAqua"), nsString("NSAppearanceNameDarkAqua")};
      Id appearance = send(button_, "effectiveAppearance");
      Id best = send(appearance, "bestMatchFromAppearancesWithNames:", nsArray(names));
      return best != 0 && goString(best) == "NSAppearanceNameDarkAqua";
    });
  }

  void Destroy() override {
    if (!item_) return;
    b_.trays.erase(button_);
    withPool([&] {
      send(button_, "removeObserver:forKeyPath:", trayTarget(), appearanceKey());
      b_.dropOwner(owner_);
      send(send(classNamed("NSStatusBar"), "systemStatusBar"), "removeStatusItem:", item_.get());
    });
    item_.reset();
    button_ = 0;
  }

  void PopUpMenu(const platform::Menu* menu) override {
    if (menu == nullptr || !item_) return;
    withPool([&] {
      std::int64_t owner = Backend::nextMenuOwner();
      struct dropOnExit {
        Backend& b;
        std::int64_t owner;
        ~dropOnExit() { b.dropOwner(owner); }
      } drop{b_, owner};
      Id built = b_.buildMenu(*menu, "", owner);
      Owned previous = Owned::retained(send(item_.get(), "menu"));
      send(item_.get(), "setMenu:", built);
      send(button_, "performClick:", Id{0});
      // The menu's action may have destroyed the tray meanwhile.
      if (item_ && send(item_.get(), "menu") == built) {
        send(item_.get(), "setMenu:", previous.get());
      }
    });
  }

  void SetActivatable(bool) override {}

  void SetID(const std::string& id) override {
    if (!item_) return;
    withPool([&] { send(item_.get(), "setAutosaveName:", nsString(id)); });
  }

  base::Result<void> SetImage(const platform::Bytes& picture, bool isTemplate) override {
    return withPool([&]() -> base::Result<void> {
      Id image = send(send(classNamed("NSImage"), "alloc"), "initWithData:", nsData(picture));
      if (image == 0) return base::Fail(ErrInvalidImageData());
      send(image, "autorelease");
      NSSize size = sendTyped<NSSize()>(image, "size");
      if (size.Height > 0) {
        sendTyped<void(NSSize)>(
            image, "setSize:",
            NSSize{size.Width * kMenuBarImageHeight / size.Height, kMenuBarImageHeight});
      }
      send(image, "setTemplate:", boolArg(isTemplate));
      if (item_) send(button_, "setImage:", image);
      return base::Ok();
    });
  }

  void SetMenu(const platform::Menu* menu) override {
    if (!item_) return;
    withPool([&] {
      b_.dropOwner(owner_);
      send(item_.get(), "setMenu:", menu == nullptr ? Id{0} : b_.buildMenu(*menu, "", owner_));
    });
  }

  void SetTitle(const std::string& title) override {
    if (!item_) return;
    withPool([&] { send(button_, "setTitle:", nsString(title)); });
  }

  void SetToolTip(const std::string& tip) override {
    if (!item_) return;
    withPool([&] { send(button_, "setToolTip:", nsString(tip)); });
  }

  // A click on the button: which kind, after noting where it was.
  void clicked() {
    Id event = send(b_.app.load(), "currentEvent");
    noteClick(event);
    if (event != 0) {
      Word type = send(event, "type");
      Word flags = send(event, "modifierFlags");
      if (type == kRightMouseUp || (type == kLeftMouseUp && (flags & kControlFlag) != 0)) {
        h_.RightClicked();
        return;
      }
    }
    h_.Clicked();
  }

  void appearanceMayHaveChanged() {
    bool now = Dark();
    if (now == dark_) return;
    dark_ = now;
    h_.AppearanceChanged();
  }

  Id button() const { return item_ ? button_ : 0; }

  // Whether the status button is being pressed: by the event being handled
  // when it is a press in the button's window, else by the buttons held down
  // and where the pointer is.
  bool pressed() {
    if (!item_) return false;
    Id win = send(button_, "window");
    if (win == 0) return false;
    auto inside = [](NSPoint p, NSRect r) {
      return p.X >= r.Origin.X && p.X < r.Origin.X + r.Size.Width && p.Y >= r.Origin.Y &&
             p.Y < r.Origin.Y + r.Size.Height;
    };
    Id event = send(b_.app.load(), "currentEvent");
    if (event != 0 && send(event, "window") == win) {
      Word type = static_cast<Word>(send(event, "type"));
      if (type == 1 || type == 3) {
        NSPoint at = sendTyped<NSPoint(NSPoint, Id)>(
            button_, "convertPoint:fromView:", sendTyped<NSPoint()>(event, "locationInWindow"),
            Id{0});
        return inside(at, sendTyped<NSRect()>(button_, "bounds"));
      }
    }
    if (sendInt(classNamed("NSEvent"), "pressedMouseButtons") == 0) return false;
    return inside(sendTyped<NSPoint()>(classNamed("NSEvent"), "mouseLocation"), frame());
  }

 private:
  // The status window's rectangle as the click shows it: AppKit may report
  // a stale frame for the status window (on another display, say), while
  // the pointer and the event's place in the window are current.
  void noteClick(Id event) {
    if (event == 0) return;
    Id win = send(button_, "window");
    if (win == 0 || send(event, "window") != win) return;
    NSRect frame = sendTyped<NSRect()>(win, "frame");
    NSPoint mouse = sendTyped<NSPoint()>(classNamed("NSEvent"), "mouseLocation");
    NSPoint inWindow = sendTyped<NSPoint()>(event, "locationInWindow");
    clicked_ = {{mouse.X - inWindow.X, mouse.Y - inWindow.Y}, frame.Size};
    of_ = frame;
  }

  NSRect frame() {
    Id win = send(button_, "window");
    if (win == 0) return {};
    NSRect now = sendTyped<NSRect()>(win, "frame");
    if (clicked_.Size.Width > 0 && now == of_) return clicked_;
    return now;
  }

  Backend& b_;
  platform::TrayHandler& h_;
  std::int64_t owner_;
  Owned item_;
  Id button_ = 0;  // owned by the status item
  bool dark_ = false;
  NSRect clicked_;
  NSRect of_;
};

namespace {

tray* trayOf(Id button) {
  Backend* b = current();
  if (b == nullptr) return nullptr;
  auto it = b->trays.find(button);
  return it == b->trays.end() ? nullptr : it->second;
}

void trayClicked(Id, Sel, Id sender) {
  if (tray* t = trayOf(sender)) t->clicked();
}

void observeAppearance(Id, Sel, Id, Id object, Id, Word) {
  if (tray* t = trayOf(object)) t->appearanceMayHaveChanged();
}

}  // namespace

Id trayButton(platform::Tray* t) {
  auto* mine = dynamic_cast<tray*>(t);
  return mine == nullptr ? 0 : mine->button();
}

bool trayPressed(platform::Tray* t) {
  auto* mine = dynamic_cast<tray*>(t);
  return mine != nullptr && mine->pressed();
}

void registerTrayTarget() {
  classDef(
      "OrVoTrayTarget", "NSObject", {},
      {method("orvoTrayClicked:", &trayClicked),
       method("observeValueForKeyPath:ofObject:change:context:", &observeAppearance, "v@:@@@^v")});
}

base::Result<std::shared_ptr<platform::Tray>> Backend::NewTray(platform::TrayHandler& handler) {
  trayTarget();
  auto made = std::make_shared<tray>(*this, handler, nextMenuOwner());
  made->make();
  return std::shared_ptr<platform::Tray>(std::move(made));
}

}  // namespace orvo::darwin::backend
