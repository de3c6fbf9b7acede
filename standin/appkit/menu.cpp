// NSMenu and NSMenuItem: property bags with an item list, separators, and
// the pop-up and performing of an item.

#include "standin/appkit/menu.h"

#include <atomic>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/install.h"
#include "standin/appkit/menu_bar_strip.h"
#include "standin/appkit/window.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::CGPoint;
using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::Id;
using darwin::ObjectAt;
using darwin::Sel;
using darwin::Send;
using darwin::Word;

struct MenuObject : darwin::Object {
  ~MenuObject() {
    for (Id item : items) Send<void>(item, "release");
  }
  std::vector<Id> items;  // retained
};

std::atomic<bool>& subtitles() {
  static std::atomic<bool> available = true;
  return available;
}

std::function<Id(Id)>& chooser() {
  static auto* fn = new std::function<Id(Id)>();
  return *fn;
}

Id initMenu(MenuObject& m, Id title) {
  Send<void>(m.AsId(), "setTitle:", title);
  return m.AsId();
}

void addItem(MenuObject& m, Id item) {
  if (item == 0) return;
  Send<Id>(item, "retain");
  m.items.push_back(item);
  ObjectAt(item).SetValue("menu", Word{m.AsId()});
}

std::int64_t numberOfItems(MenuObject& m) { return static_cast<std::int64_t>(m.items.size()); }

Id itemAtIndex(MenuObject& m, std::int64_t i) {
  if (i < 0 || i >= static_cast<std::int64_t>(m.items.size())) return 0;
  return m.items[static_cast<size_t>(i)];
}

void removeAllItems(MenuObject& m) {
  std::vector<Id> items = std::move(m.items);
  m.items.clear();
  for (Id item : items) {
    ObjectAt(item).SetValue("menu", Word{0});
    Send<void>(item, "release");
  }
}

// Recorded for tests: AppKit dismisses a tracked menu at once.
void cancelTracking(MenuObject& m) { m.SetValue("trackingCancelled", true); }

Id itemArray(MenuObject& m) {
  Id array = darwin::NewArray(m.items);
  darwin::Autorelease(array);
  return array;
}

// As AppKit: the chosen item is performed before the call returns, which is
// when the menu has closed; the answer is whether one was chosen. Offscreen
// the test's chooser (if any) stands for the user. On a display the menu
// shows as a pop-up that the user answers.
bool popUp(MenuObject& m, Id, CGPoint, Id view) {
  if (std::function<Id(Id)> choose = chooser(); choose || !HasDisplay()) {
    if (!choose) return true;
    if (Id picked = choose(m.AsId())) PerformMenuItem(picked);
    return true;
  }
  Id picked = TrackPopUpMenu(m.AsId(), view);
  if (picked == 0) return false;
  PerformMenuItem(picked);
  darwin::Release(picked);
  return true;
}

Id initItem(darwin::Object& item, Id title, Sel action, Id key) {
  Send<void>(item.AsId(), "setTitle:", title);
  item.SetValue("action", Word{reinterpret_cast<Word>(action)});
  Send<void>(item.AsId(), "setKeyEquivalent:", key);
  return item.AsId();
}

Id separatorItem(ClassRec& cls) {
  Id item = Send<Id>(Send<Id>(cls.AsId(), "alloc"), "init");
  ObjectAt(item).SetValue("separatorItem", true);
  darwin::Autorelease(item);
  return item;
}

bool itemResponds(Id self, Sel selector) {
  std::string_view name = selector == nullptr ? "" : selector;
  if ((name == "setSubtitle:" || name == "subtitle") && !subtitles().load()) return false;
  // Only the items that carry an identifier (WebKit's own) answer it.
  if (name == "identifier") return ObjectAt(self).Get<Word>("identifier") != 0;
  return selector != nullptr &&
         darwin::GetRuntime().FindMethod(darwin::ClassOf(self), selector) != nullptr;
}

bool answers(Id obj, Sel action) {
  return obj != 0 && darwin::GetRuntime().FindMethod(darwin::ClassOf(obj), action) != nullptr;
}

}  // namespace

Id KeyEquivalentItem(Id menu, const std::string& characters, Word flags) {
  constexpr Word kModifiers = Word{1} << 17 | Word{1} << 18 | Word{1} << 19 | Word{1} << 20;
  if (menu == 0 || characters.empty()) return 0;
  std::string wanted = base::ToLowerASCII(characters);
  for (Id item : darwin::ObjectAs<MenuObject>(menu).items) {
    darwin::Object& o = ObjectAt(item);
    if (o.Get<bool>("separatorItem")) continue;
    if (Id found = KeyEquivalentItem(o.Get<Word>("submenu"), characters, flags)) return found;
    std::string key = darwin::TextOf(o.Get<Word>("keyEquivalent"));
    if (key.empty() || base::ToLowerASCII(key) != wanted) continue;
    if ((o.Get<Word>("keyEquivalentModifierMask") & kModifiers) != (flags & kModifiers)) continue;
    if (o.Get<bool>("hidden") && !o.Get<bool>("allowsKeyEquivalentWhenHidden")) continue;
    // As AppKit does, an item that is not enabled (by the responder chain for
    // an auto-enabling menu) takes no key: the key goes on to the window.
    if (MenuItemEnabled(item)) return item;
  }
  return 0;
}

// The object an item's action goes to: its target, or, without one, the first
// object of the key window's responder chain (from its first responder, or
// the window itself when nothing has focus, up to the window), the window's
// delegate, the application or its delegate that answers the action; 0 when
// none does.
Id actionTarget(Id item, Sel action) {
  Id target = ObjectAt(item).Get<Word>("target");
  if (target != 0) return target;
  Id app = SharedApplication();
  Id window = KeyWindow();
  Id first = window == 0 ? 0 : ObjectAt(window).Get<Word>("firstResponder");
  for (Id r = first != 0 ? first : window; r != 0; r = Send<Id>(r, "nextResponder")) {
    if (answers(r, action)) return r;
  }
  if (window != 0) {
    Id delegate = ObjectAt(window).Get<Word>("delegate");
    if (answers(delegate, action)) return delegate;
  }
  if (answers(app, action)) return app;
  Id delegate = Send<Id>(app, "delegate");
  return answers(delegate, action) ? delegate : 0;
}

void PerformMenuItem(Id item) {
  auto action = reinterpret_cast<Sel>(ObjectAt(item).Get<Word>("action"));
  if (action == nullptr) return;
  if (Id target = actionTarget(item, action)) darwin::SendSel<void>(target, action, item);
}

bool MenuItemEnabled(Id item) {
  darwin::Object& o = ObjectAt(item);
  Id menu = o.Get<Word>("menu");
  if (o.Get<Word>("submenu") != 0 || menu == 0 || !ObjectAt(menu).Get<bool>("autoenablesItems")) {
    return o.Get<bool>("enabled");
  }
  auto action = reinterpret_cast<Sel>(o.Get<Word>("action"));
  Id target = action == nullptr ? 0 : actionTarget(item, action);
  if (target == 0) return false;
  if (!answers(target, darwin::GetRuntime().Intern("validateMenuItem:"))) return true;
  return Send<bool>(target, "validateMenuItem:", item);
}

bool TrackingCancelled(Id menu) {
  return menu != 0 && ObjectAt(menu).Get<bool>("trackingCancelled");
}

void SetPopUpChooser(std::function<Id(Id menu)> fn) { chooser() = std::move(fn); }

void SetMenuItemSubtitles(bool available) { subtitles().store(available); }

void DefineMenus(darwin::Runtime& rt) {
  ClassBuilder<MenuObject>(rt, "NSMenu", "NSObject")
      .Property<Word>({.name = "title", .hold = Hold::Copy})
      .Property<bool>({.name = "autoenablesItems", .initial = true})
      .Property<std::int64_t>({.name = "userInterfaceLayoutDirection"})
      .Property<bool>(
          {.name = "trackingCancelled", .getter = "_standinTrackingCancelled", .readOnly = true})
      .Method<&initMenu>("initWithTitle:")
      .Method<&addItem>("addItem:")
      .Method<&numberOfItems>("numberOfItems")
      .Method<&itemAtIndex>("itemAtIndex:")
      .Method<&itemArray>("itemArray")
      .Method<&removeAllItems>("removeAllItems")
      .Method<&cancelTracking>("cancelTrackingWithoutAnimation")
      .Method<&popUp>("popUpMenuPositioningItem:atLocation:inView:");
  ClassBuilder<darwin::Object>(rt, "NSMenuItem", "NSObject")
      .Property<Word>({.name = "title", .hold = Hold::Copy})
      .Property<Word>({.name = "action"})
      .Property<Word>({.name = "target"})
      .Property<Word>({.name = "keyEquivalent", .hold = Hold::Copy})
      .Property<Word>({.name = "keyEquivalentModifierMask"})
      .Property<std::int64_t>({.name = "tag"})
      .Property<bool>({.name = "enabled", .initial = true, .getter = "isEnabled"})
      .Property<bool>({.name = "hidden", .getter = "isHidden"})
      .Property<std::int64_t>({.name = "state"})
      .Property<Word>({.name = "toolTip", .hold = Hold::Copy})
      .Property<Word>({.name = "submenu", .hold = Hold::Retain})
      .Property<Word>({.name = "subtitle", .hold = Hold::Copy})
      .Property<Word>({.name = "identifier", .hold = Hold::Copy})
      .Property<bool>({.name = "allowsKeyEquivalentWhenHidden"})
      .Property<bool>({.name = "separatorItem", .getter = "isSeparatorItem", .readOnly = true})
      .Property<Word>({.name = "menu", .readOnly = true})
      .Method<&initItem>("initWithTitle:action:keyEquivalent:")
      .Method<&itemResponds>("respondsToSelector:")
      .ClassMethod<&separatorItem>("separatorItem");
}

}  // namespace standin::appkit
