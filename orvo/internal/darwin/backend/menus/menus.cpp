/*
 * Builds AppKit menus from the platform's menu descriptions, updates them in place and passes
 * clicks on to the backend's handler. Building recurses through submenus and records each native
 * item under its ID, together with an owner: 0 for the application menu, a fresh number for each
 * popup. Updates find their items through that record, and dropping an owner releases what it
 * holds. Items with a standard role go to AppKit's responder chain; the others go to one shared
 * target, which reads the ID back from the item's tag.
 */
#include "orvo/internal/darwin/backend/menus/menus.h"

#include <charconv>
#include <utility>

#include "base/utf8.h"
#include "orvo/internal/accelerator/accelerator.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/webview/context_menu.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/menu.h"

namespace orvo::darwin::backend {
namespace {

// Roles wired straight to AppKit's standard actions: the responder chain
// performs them and the framework never hears of the click.
std::string_view roleSelector(std::string_view role) {
  // A role without an entry, such as "zoomIn", gives an empty selector, and its clicks then go to
  // the backend's handler. The returned views point at literals and stay valid.
  static constexpr std::pair<std::string_view, std::string_view> kRoles[] = {
      {"undo", "undo:"},
      {"redo", "redo:"},
      {"cut", "cut:"},
      {"copy", "copy:"},
      {"paste", "paste:"},
      {"pasteAndMatchStyle", "pasteAsPlainText:"},
      {"delete", "delete:"},
      {"selectAll", "selectAll:"},
      {"minimize", "performMiniaturize:"},
      {"zoom", "performZoom:"},
      {"close", "performClose:"},
      {"front", "arrangeInFront:"},
      {"togglefullscreen", "toggleFullScreen:"},
      {"about", "orderFrontStandardAboutPanel:"},
      {"hide", "hide:"},
      {"hideOthers", "hideOtherApplications:"},
      {"unhide", "unhideAllApplications:"},
      {"quit", "terminate:"},
      {"startSpeaking", "startSpeaking:"},
      {"stopSpeaking", "stopSpeaking:"},
  };
  for (const auto& [name, selector] : kRoles) {
    if (name == role) return selector;
  }
  return {};
}

// The edit and speech roles, whose items AppKit enables through the
// responder chain.
bool autoEnables(std::string_view role) {
  static constexpr std::string_view kRoles[] = {
      "undo",   "redo",      "cut",           "copy",        "paste", "pasteAndMatchStyle",
      "delete", "selectAll", "startSpeaking", "stopSpeaking"};
  for (std::string_view r : kRoles) {
    if (r == role) return true;
  }
  return false;
}

// Gives the character AppKit expects for a key without a printable one. Values from 0xF700 up are
// AppKit's function-key characters; "Delete" is the forward delete key, unlike "Backspace". Zero
// means the name is unknown.
char32_t namedKey(std::string_view name) {
  static constexpr std::pair<std::string_view, char32_t> kKeys[] = {
      {"Enter", 0x0D},    {"Tab", 0x09},        {"Space", 0x20},    {"Backspace", 0x08},
      {"Delete", 0xF728}, {"Escape", 0x1B},     {"Up", 0xF700},     {"Down", 0xF701},
      {"Left", 0xF702},   {"Right", 0xF703},    {"Home", 0xF729},   {"End", 0xF72B},
      {"PageUp", 0xF72C}, {"PageDown", 0xF72D}, {"Insert", 0xF727}, {"PrintScreen", 0xF72E},
  };
  for (const auto& [key, rune] : kKeys) {
    if (key == name) return rune;
  }
  return 0;
}

void clicked(Id, Sel, Id sender) {
  Backend* b = current();
  // A click can arrive while there is no backend or no handler, and is then dropped.
  if (b == nullptr || b->h == nullptr) return;
  b->h->MenuItemClicked(static_cast<int>(sendInt(sender, "tag")));
}

// AppKit asks this in a menu that enables its items automatically. Answering with the item's own
// flag keeps what setEnabled: last set.
bool validate(Id, Sel, Id item) { return sendBool(item, "isEnabled"); }

void contextClicked(Id, Sel, Id sender) { contextItemClicked(sender); }

// Recognises the invisible second "zoomIn" item that buildMenu adds. The property is read only
// where the system has it, since sending an unknown selector would raise an exception.
bool hiddenTwin(Id item) {
  return sendBool(item, "isHidden") && respondsTo(item, "allowsKeyEquivalentWhenHidden") &&
         sendBool(item, "allowsKeyEquivalentWhenHidden");
}

// The window of this backend behind a platform window; null for none or a closed one.
window* ownWindow(const Backend& b, platform::Window* w) {
  if (w == nullptr) return nullptr;
  // Compares addresses without looking into w, so a window of another kind simply finds no match.
  for (const auto& [id, rec] : b.byNSWindow) {
    if (rec.get() == w) return rec->closed ? nullptr : rec.get();
  }
  return nullptr;
}

}  // namespace

// Turns text such as "CmdOrCtrl+=" into the key "=" and the Command mask. Text that is empty, does
// not parse or names an unknown key gives an empty result, so the item has no shortcut and no
// error is raised.
KeyEquivalent keyEquivalent(std::string_view text) {
  if (text.empty()) return {};
  base::Result<accelerator::Accelerator> parsed = accelerator::Parse(text, "darwin");
  if (!parsed) return {};
  Word mask = 0;
  if (parsed->Modifiers & accelerator::kCommand) mask |= kCommandMask;
  if (parsed->Modifiers & accelerator::kControl) mask |= kControlMask;
  if (parsed->Modifiers & accelerator::kAlt) mask |= kOptionMask;
  if (parsed->Modifiers & accelerator::kShift) mask |= kShiftMask;
  const std::string& key = parsed->Key;
  if (key.size() == 1) return {key, mask};
  if (char32_t rune = namedKey(key)) return {base::EncodeRune(rune), mask};
  // F1 to F24 follow each other from 0xF704, so F5 is 0xF703 + 5 = 0xF708. The whole rest of the
  // name must be a number, which turns away "F5x", and a number outside 1 to 24 gives no shortcut.
  if (key.size() > 1 && key[0] == 'F') {
    int n = 0;
    auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), n);
    if (ec == std::errc() && end == key.data() + key.size() && n >= 1 && n <= 24) {
      return {base::EncodeRune(char32_t(0xF703 + n)), mask};
    }
  }
  return {};
}

// The selector names must match the ones buildItem puts on its items, or their clicks would find
// no method.
void registerMenuTarget() {
  classDef("OrVoMenuTarget", "NSObject", {},
           {method("orvoMenuItemClicked:", &clicked), method("validateMenuItem:", &validate),
            method("orvoContextItemClicked:", &contextClicked)});
}

// One ID can have several native items, such as "zoomIn" and its hidden twin, so each ID holds a
// list. The reference taken here is given back by dropOwner.
void Backend::track(std::int64_t owner, int id, Id item) {
  if (item != 0) retain(item);
  nativeItems[id].push_back({owner, item});
}

void Backend::dropOwner(std::int64_t owner) {
  for (auto it = nativeItems.begin(); it != nativeItems.end();) {
    std::vector<nativeItem>& list = it->second;
    // The predicate runs once for each entry, so every dropped item is released exactly once.
    // Entries of other owners under the same ID stay.
    std::erase_if(list, [&](const nativeItem& n) {
      if (n.owner != owner) return false;
      release(n.item);
      return true;
    });
    // An ID without items is removed, and erase returns the next position because the old iterator
    // is no longer valid.
    it = list.empty() ? nativeItems.erase(it) : std::next(it);
  }
}

// The menu is autoreleased: it must be built within a pool, and whoever wants to keep it has to
// hold it before the pool drains.
Id Backend::buildMenu(const platform::Menu& menu, const std::string& title, std::int64_t owner) {
  Id m = send(send(send(classNamed("NSMenu"), "alloc"), "initWithTitle:", nsString(title)),
              "autorelease");
  // One edit or speech item is enough to switch automatic enabling on for its whole menu. The
  // items beside it that use the shared target then keep their flag through validate.
  bool autoenable = false;
  for (const auto& item : menu.Items) autoenable = autoenable || autoEnables(item->Role);
  send(m, "setAutoenablesItems:", boolArg(autoenable));
  for (const auto& item : menu.Items) {
    if (item->Type == platform::MenuItemType::kSeparator) {
      Id sep = send(classNamed("NSMenuItem"), "separatorItem");
      send(sep, "setHidden:", boolArg(!item->Visible));
      send(m, "addItem:", sep);
      // Separators are tracked as well, so that a later update can show or hide them.
      track(owner, item->ID, sep);
      continue;
    }
    send(m, "addItem:", buildItem(*item, owner));
    // A second, invisible item lets Command with "=" zoom in too, without the Shift that "+" needs
    // on many keyboards. It carries the same ID, so a click on either is reported alike.
    if (item->Role != "zoomIn") continue;
    platform::MenuItem twin{.ID = item->ID,
                            .Label = item->Label,
                            .Role = item->Role,
                            .Accelerator = "CmdOrCtrl+=",
                            .Enabled = item->Enabled,
                            .Visible = false};
    Id hidden = buildItem(twin, owner);
    send(hidden, "setHidden:", boolArg(true));
    // Where the system lacks this property the twin is still added, but hiddenTwin will not
    // recognise it.
    if (respondsTo(hidden, "setAllowsKeyEquivalentWhenHidden:")) {
      send(hidden, "setAllowsKeyEquivalentWhenHidden:", boolArg(true));
    }
    send(m, "addItem:", hidden);
  }
  return m;
}

Id Backend::buildItem(const platform::MenuItem& item, std::int64_t owner) {
  std::string_view role = roleSelector(item.Role);
  bool sub = item.Submenu != nullptr;
  Sel action{};
  // An item that opens a submenu gets no action. A role item gets AppKit's selector with no
  // target, so the responder chain finds the receiver. Any other item calls the shared target.
  if (!sub) action = sel(role.empty() ? "orvoMenuItemClicked:" : role);
  Id target = sub || !role.empty() ? 0 : menuTarget.get();
  KeyEquivalent key = keyEquivalent(item.Accelerator);
  Id n = send(send(send(classNamed("NSMenuItem"), "alloc"), "initWithTitle:action:keyEquivalent:",
                   nsString(item.Label), action, nsString(key.key)),
              "autorelease");
  if (!key.key.empty()) send(n, "setKeyEquivalentModifierMask:", key.mask);
  send(n, "setTarget:", target);
  send(n, "setTag:", std::int64_t{item.ID});
  // Has to follow setTarget: above, because for a disabled role item it replaces the empty target
  // with the shared one.
  applyItemState(n, item);
  if (sub) {
    // The submenu's items get the same owner, so dropping it releases all levels together.
    Id submenu = buildMenu(*item.Submenu, item.Label, owner);
    send(n, "setSubmenu:", submenu);
    // AppKit fills these menus itself, for example with the list of open windows, once it knows
    // which ones they are.
    Id a = app.load();
    if (item.Role == "help") send(a, "setHelpMenu:", submenu);
    if (item.Role == "window" || item.Role == "windowMenu") send(a, "setWindowsMenu:", submenu);
    if (item.Role == "services") send(a, "setServicesMenu:", submenu);
  }
  track(owner, item.ID, n);
  return n;
}

// Uses the system's own subtitle where it exists, and clears an earlier one only if there is one.
// Elsewhere the subtitle becomes part of the title, so an update has to set the plain title first
// or an old subtitle would remain in it.
void Backend::applyItemSubtitle(Id n, const platform::MenuItem& item) {
  if (respondsTo(n, "setSubtitle:")) {
    if (!item.Subtitle.empty()) {
      send(n, "setSubtitle:", nsString(item.Subtitle));
    } else if (send(n, "subtitle") != 0) {
      send(n, "setSubtitle:", Id{0});
    }
    return;
  }
  if (!item.Subtitle.empty()) send(n, "setTitle:", nsString(item.LabelWithSubtitle()));
}

void Backend::applyItemState(Id n, const platform::MenuItem& item) {
  if (item.Type != platform::MenuItemType::kSeparator) applyItemSubtitle(n, item);
  send(n, "setEnabled:", boolArg(item.Enabled));
  if (!roleSelector(item.Role).empty()) {
    // A disabled role item is validated by the target, which says no.
    send(n, "setTarget:", item.Enabled ? Id{0} : menuTarget.get());
  }
  send(n, "setHidden:", boolArg(!item.Visible));
  bool checkable =
      item.Type == platform::MenuItemType::kCheckbox || item.Type == platform::MenuItemType::kRadio;
  // The checked flag counts for checkboxes and radio items; on another type it is ignored and the
  // state is 0.
  send(n, "setState:", std::int64_t{item.Checked && checkable ? 1 : 0});
  if (!item.ToolTip.empty()) send(n, "setToolTip:", nsString(item.ToolTip));
}

void Backend::SetApplicationMenu(const platform::Menu& menu) {
  withPool([&] {
    // Drops the old items before the new ones are built: both use owner 0, so the other order
    // would release the new ones as well.
    dropOwner(0);
    send(app.load(), "setMainMenu:", buildMenu(menu, "", 0));
  });
}

void Backend::UpdateMenuItem(const platform::MenuItem& item) {
  withPool([&] {
    auto found = nativeItems.find(item.ID);
    // An ID that no current menu shows is ignored; this is the case for items of a popup that has
    // closed.
    if (found == nativeItems.end()) return;
    KeyEquivalent key = keyEquivalent(item.Accelerator);
    // A copy: applying state sends messages that must not see the list change.
    std::vector<nativeItem> shown = found->second;
    for (const nativeItem& n : shown) {
      // The twin takes over the enabled flag and nothing else. The full update would unhide it as
      // a second "zoomIn" entry and overwrite its "=" shortcut.
      if (item.Role == "zoomIn" && hiddenTwin(n.item)) {
        send(n.item, "setEnabled:", boolArg(item.Enabled));
        continue;
      }
      if (item.Type != platform::MenuItemType::kSeparator) {
        send(n.item, "setTitle:", nsString(item.Label));
      }
      // In the menu bar AppKit shows the submenu's title and not the item's, so both are changed.
      if (Id submenu = send(n.item, "submenu")) send(submenu, "setTitle:", nsString(item.Label));
      // Sent even when empty, so that a shortcut taken away from the item disappears.
      send(n.item, "setKeyEquivalent:", nsString(key.key));
      send(n.item, "setKeyEquivalentModifierMask:", key.mask);
      applyItemState(n.item, item);
    }
  });
}

void Backend::PopupMenu(const platform::Menu& menu, platform::Window* w,
                        const platform::Point* point) {
  withPool([&] {
    // A number of its own lets the items be dropped after closing without touching the application
    // menu, even where both show the same ID.
    std::int64_t owner = nextMenuOwner();
    Id m = buildMenu(menu, "", owner);
    Id view = 0;
    NSPoint at;
    if (window* rec = ownWindow(*this, w)) {
      view = rec->surf != nullptr ? rec->surf->view.get() : rec->web.get();
    }
    // Without a usable window the menu opens at the mouse in screen coordinates, which is how
    // AppKit reads the location when the view is nil.
    if (view == 0) {
      at = sendTyped<NSPoint()>(classNamed("NSEvent"), "mouseLocation");
    } else if (point != nullptr) {
      // The point counts down from the top, while an unflipped view counts up from the bottom:
      // with a height of 600, a y of 40 becomes 560.
      double y = point->Y;
      if (!sendBool(view, "isFlipped"))
        y = sendTyped<NSRect()>(view, "bounds").Size.Height - point->Y;
      at = {double(point->X), y};
    } else {
      Id win = send(view, "window");
      NSPoint inWindow = sendTyped<NSPoint()>(win, "mouseLocationOutsideOfEventStream");
      // A nil source view means that the point is in the window's coordinates.
      at = sendTyped<NSPoint(NSPoint, Id)>(view, "convertPoint:fromView:", inWindow, Id{0});
    }
    std::int64_t direction = 0;
    bool flippedDirection = false;
    if (menu.RightToLeft) {
      send(m, "setUserInterfaceLayoutDirection:", std::int64_t{1});
      if (view != 0) {
        // The view's own direction is changed just for the time the menu is open, so the old value
        // is kept to be put back.
        direction = sendInt(view, "userInterfaceLayoutDirection");
        send(view, "setUserInterfaceLayoutDirection:", std::int64_t{1});
        flippedDirection = true;
      }
    }
    // Does not return until the menu has closed. Restoring the view and dropping the items must
    // come after it, since both are in use until then.
    sendTyped<bool(Id, NSPoint, Id)>(m, "popUpMenuPositioningItem:atLocation:inView:", Id{0}, at,
                                     view);
    if (flippedDirection) send(view, "setUserInterfaceLayoutDirection:", direction);
    dropOwner(owner);
  });
}

}  // namespace orvo::darwin::backend
