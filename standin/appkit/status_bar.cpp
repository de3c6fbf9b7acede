// NSStatusBar, NSStatusItem and its button and window.

#include "standin/appkit/status_bar.h"

#include <algorithm>
#include <utility>

#include "standin/appkit/appkit.h"
#include "standin/appkit/event.h"
#include "standin/appkit/input.h"
#include "standin/appkit/install.h"
#include "standin/appkit/menu.h"
#include "standin/appkit/notification.h"
#include "standin/appkit/view.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::ObjectAs;
using darwin::ObjectAt;
using darwin::Sel;
using darwin::Send;

// The menu bar's thickness and the width the stand-in gives every item (it
// does not measure titles and images).
constexpr double kThickness = 24;
constexpr double kItemWidth = 30;

class StatusBarObject : public darwin::Object {
 public:
  // Kept in the order of creation, which layOutStatusItems relies on to place them.
  std::vector<Id> items;  // retained
};

class StatusItemObject : public darwin::Object {
 public:
  ~StatusItemObject() {
    darwin::Release(button);
    darwin::Release(window);
  }
  Id button = 0;  // owned
  Id window = 0;  // owned
};

class StatusButtonObject : public ViewObject {
 public:
  Id item = 0;  // borrowed: the item owns the button
  // Bit n stands for event type n. A left mouse up is type 2, so the default mask is 1 << 2 = 4
  // and other clicks send nothing until sendActionOn: is called.
  Word actionMask = Word{1} << kLeftMouseUp;
};

Id gStatusBar = 0;  // made on first use, kept for the process

Id systemAppearance(std::string_view name) {
  ClassRec* cls = darwin::GetRuntime().FindClass("NSAppearance");
  return Send<Id>(cls->AsId(), "appearanceNamed:", darwin::ConstantString(name));
}

// Makes the bar on first use; systemStatusBar and StatusItems both come through here, so they see
// the same items.
StatusBarObject& statusBar() {
  if (gStatusBar == 0) {
    gStatusBar = NewSharedInstance(*darwin::GetRuntime().FindClass("NSStatusBar"));
  }
  return ObjectAs<StatusBarObject>(gStatusBar);
}

// Items from the right edge of the primary screen leftwards, newest leftmost.
void layOutStatusItems(StatusBarObject& bar) {
  std::vector<ScreenInfo> screens = Screens();
  // Without a screen the windows keep the frames they had.
  if (screens.empty()) return;
  const CGRect& screen = screens.front().frame;
  double right = screen.origin.x + screen.size.width;
  for (Id item : bar.items) {
    right -= kItemWidth;
    Id window = ObjectAs<StatusItemObject>(item).window;
    // The y axis points up, so the bar's lower edge is the screen's top less the thickness. On a
    // 1440 by 900 screen the first item gets x 1410 and y 876, the second x 1380.
    ObjectAt(window).SetValue("frame",
                              CGRect{{right, screen.origin.y + screen.size.height - kThickness},
                                     {kItemWidth, kThickness}});
  }
}

Id systemStatusBar(ClassRec&) { return statusBar().AsId(); }

double barThickness(StatusBarObject&) { return kThickness; }

// Builds the item with its window and button, then adds it to the bar. The length is stored for
// the caller to read back but does not change the width, which is fixed.
Id statusItemWithLength(StatusBarObject& bar, double length) {
  darwin::Runtime& rt = darwin::GetRuntime();
  auto& item = darwin::Make<StatusItemObject>(*rt.FindClass("NSStatusItem"));
  item.SetValue("length", length);
  item.window = Send<Id>(rt.FindClass("NSStatusBarWindow")->AsId(), "new");
  item.button = Send<Id>(Send<Id>(rt.FindClass("NSStatusBarButton")->AsId(), "alloc"),
                         "initWithFrame:", CGRect{{0, 0}, {kItemWidth, kThickness}});
  // Not retained: the item owns the button, and a reference back would keep both alive for ever.
  ObjectAs<StatusButtonObject>(item.button).item = item.AsId();
  ObjectAt(item.button).SetValue("effectiveAppearance", systemAppearance("NSAppearanceNameAqua"));
  SetViewWindow(item.button, item.window);
  // The bar takes over the reference that Make returned, so there is no retain here. The one added
  // below is for the autorelease, which leaves the bar's own untouched.
  bar.items.push_back(item.AsId());
  // Needs the item's window in place and the item in the list, since it sets the frame of every
  // listed window.
  layOutStatusItems(bar);
  // The bar keeps the item; the caller retains it to keep it past the pool.
  Send<Id>(item.AsId(), "retain");
  darwin::Autorelease(item.AsId());
  return item.AsId();
}

void removeStatusItem(StatusBarObject& bar, Id item) {
  auto it = std::find(bar.items.begin(), bar.items.end(), item);
  // An item not in the bar, or already removed, is ignored, so its reference is not released
  // twice.
  if (it == bar.items.end()) return;
  bar.items.erase(it);
  // The button leaves its window before the release, which may free the item along with both.
  SetViewWindow(ObjectAs<StatusItemObject>(item).button, 0);
  darwin::Release(item);
  // The items made later move right to close the gap.
  layOutStatusItems(bar);
}

Id itemButton(StatusItemObject& item) { return item.button; }

void sendActionOn(StatusButtonObject& button, Word mask) { button.actionMask = mask; }

// As AppKit: a status item with a menu opens it; one without sends its
// button's action.
void clickStatusButton(StatusButtonObject& button, Id) {
  Id menu = button.item == 0 ? 0 : ObjectAt(button.item).Get<Word>("menu");
  if (menu != 0) {
    // The location is the origin of the button's own coordinates.
    Send<bool>(menu, "popUpMenuPositioningItem:atLocation:inView:", Id{0}, CGPoint{},
               button.AsId());
    return;
  }
  auto action = reinterpret_cast<Sel>(button.Get<Word>("action"));
  Id target = button.Get<Word>("target");
  // Without an action or a target the click has no effect.
  if (action != nullptr && target != 0) darwin::SendSel<void>(target, action, button.AsId());
}

}  // namespace

// A copy of the list, but the items are not retained: a pointer stays valid only while the bar or
// someone else holds the item.
std::vector<Id> StatusItems() { return statusBar().items; }

void ClickStatusItem(Id item, Word type, Word flags, CGPoint inWindow) {
  auto& it = ObjectAs<StatusItemObject>(item);
  EventObject& e = NewInputEvent(type, 0);
  e.window = darwin::Retained(it.window);
  e.location = inWindow;
  e.modifierFlags = flags;
  // The event current before is kept and put back below, so a click played while another is
  // handled restores the outer event.
  Id saved = ExchangeCurrentEvent(e.AsId());
  auto& button = ObjectAs<StatusButtonObject>(it.button);
  // A menu opens whatever the type. Otherwise the type's bit decides: with mask 4, type 2 gives 4
  // >> 2 = 1 and is sent, type 1 gives 2, whose lowest bit is 0, and is not. Types from 64 up are
  // ruled out first, as shifting a 64-bit word that far is undefined.
  if (ObjectAt(item).Get<Word>("menu") != 0 || (type < 64 && (button.actionMask >> type) & 1)) {
    clickStatusButton(button, 0);
  }
  ExchangeCurrentEvent(saved);
  darwin::Release(e.AsId());
}

// The frame lasts until an item is added or removed, when layOutStatusItems places all windows
// anew.
void MoveStatusItemWindow(Id item, CGRect frame) {
  ObjectAt(ObjectAs<StatusItemObject>(item).window).SetValue("frame", frame);
}

void SetMenuBarDark(bool dark) {
  Id appearance = systemAppearance(dark ? "NSAppearanceNameDarkAqua" : "NSAppearanceNameAqua");
  for (Id item : StatusItems()) {
    Id button = ObjectAs<StatusItemObject>(item).button;
    ObjectAt(button).SetValue("effectiveAppearance", appearance);
    // Must follow the SetValue, so that observers who read the property get the new appearance.
    NotifyKeyPath(button, "effectiveAppearance");
  }
}

void DefineStatusBar(darwin::Runtime& rt) {
  ClassBuilder<StatusBarObject>(rt, "NSStatusBar", "NSObject")
      .Method<&statusItemWithLength>("statusItemWithLength:")
      .Method<&removeStatusItem>("removeStatusItem:")
      .Method<&barThickness>("thickness")
      .ClassMethod<&systemStatusBar>("systemStatusBar");
  ClassBuilder<StatusItemObject>(rt, "NSStatusItem", "NSObject")
      .Property<double>({.name = "length"})
      .Property<Word>({.name = "menu", .hold = Hold::Retain})
      .Property<Word>({.name = "autosaveName", .hold = Hold::Copy})
      .Method<&itemButton>("button");
  ClassBuilder<darwin::Object>(rt, "NSStatusBarWindow", "NSObject")
      .Property<CGRect>({.name = "frame", .readOnly = true});
  // Title, target and action are not declared here; they come from NSButton, and clickStatusButton
  // reads the last two by name.
  ClassBuilder<StatusButtonObject>(rt, "NSStatusBarButton", "NSButton")
      .Property<Word>({.name = "image", .hold = Hold::Retain})
      .Property<Word>({.name = "toolTip", .hold = Hold::Copy})
      .Property<Word>({.name = "font", .hold = Hold::Retain})
      .Property<Word>({.name = "effectiveAppearance", .hold = Hold::Retain, .readOnly = true})
      .Method<&sendActionOn>("sendActionOn:")
      .Method<&clickStatusButton>("performClick:");
}

}  // namespace standin::appkit
