/*
 * Reads WebKit's menu into neutral items, asks the window's handler, and refills the same native
 * menu from the answer. contextMenu drives this: describeContextMenu retains the native items and
 * numbers them in a contextFill, and after the menu is emptied fillContextMenu uses those numbers
 * to put items back or has application items built. Describing has to come before emptying,
 * because the references taken there keep the removed items alive. contextOwner and contextWindow
 * outlast the call, since a click arrives later; the next menu that is refilled replaces them.
 */
#include "orvo/internal/darwin/backend/webview/context_menu.h"

#include <array>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/menus/menus.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/context_menu.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/window_handler.h"

namespace orvo::darwin::backend {
namespace {

using platform::MenuItem;
using platform::MenuItemType;
using itemList = std::vector<std::shared_ptr<const MenuItem>>;

// Marks an item as WebKit's even when the name table below has no row for its identifier.
constexpr std::string_view kWebKitPrefix = "WKMenuItemIdentifier";
constexpr std::string_view kForwardAction = "forwardContextMenuAction:";

struct namePair {
  std::string_view from;
  std::string_view name;
};

// The array size must equal the number of rows. A spare row would have an empty `from`, match an
// item without an identifier, and name it empty before its tag and action were tried.
constexpr std::array<namePair, 22> kWebKitItemNames{{
    {"WKMenuItemIdentifierCopy", "copy"},
    {"WKMenuItemIdentifierCopyImage", "copyImage"},
    {"WKMenuItemIdentifierCopyLink", "copyLink"},
    {"WKMenuItemIdentifierCopyMediaLink", "copyMediaURL"},
    {"WKMenuItemIdentifierDownloadImage", "downloadImage"},
    {"WKMenuItemIdentifierDownloadLinkedFile", "downloadLink"},
    {"WKMenuItemIdentifierDownloadMedia", "downloadMedia"},
    {"WKMenuItemIdentifierGoBack", "back"},
    {"WKMenuItemIdentifierGoForward", "forward"},
    {"WKMenuItemIdentifierInspectElement", "inspect"},
    {"WKMenuItemIdentifierLookUp", "lookUp"},
    {"WKMenuItemIdentifierOpenFrameInNewWindow", "openFrameInNewWindow"},
    {"WKMenuItemIdentifierOpenImageInNewWindow", "openImageInNewWindow"},
    {"WKMenuItemIdentifierOpenLink", "openLink"},
    {"WKMenuItemIdentifierOpenLinkInNewWindow", "openLinkInNewWindow"},
    {"WKMenuItemIdentifierOpenMediaInNewWindow", "openMediaInNewWindow"},
    {"WKMenuItemIdentifierPaste", "paste"},
    {"WKMenuItemIdentifierReload", "reload"},
    {"WKMenuItemIdentifierSearchWeb", "searchWeb"},
    {"WKMenuItemIdentifierShowHideMediaControls", "mediaControls"},
    {"WKMenuItemIdentifierToggleFullScreen", "mediaFullScreen"},
    {"WKMenuItemIdentifierShareMenu", "share"},
}};

// WebKit's tags of forwarded items, from 1; tags 16 to 20 have no name.
constexpr std::array<std::string_view, 22> kWebKitTagNames{
    "openLinkInNewWindow",
    "downloadLink",
    "copyLink",
    "openImageInNewWindow",
    "downloadImage",
    "copyImage",
    "openFrameInNewWindow",
    "copy",
    "back",
    "forward",
    "stop",
    "reload",
    "cut",
    "paste",
    "spellingGuess",
    "",
    "",
    "",
    "",
    "",
    "searchWeb",
    "lookUp",
};

// Tried last, for items with neither a WebKit identifier nor the forwarding action.
constexpr std::array<namePair, 8> kEditSelectorNames{{
    {"cut:", "cut"},
    {"copy:", "copy"},
    {"paste:", "paste"},
    {"pasteAsPlainText:", "pasteAndMatchStyle"},
    {"delete:", "delete"},
    {"selectAll:", "selectAll"},
    {"undo:", "undo"},
    {"redo:", "redo"},
}};

// The window whose context menu was filled last, and the owner of that
// menu's application items. Main thread only.
std::weak_ptr<window> contextWindow;
// 0 means that no menu has been refilled yet, so there are no items to drop.
std::int64_t contextOwner = 0;

// Asking first avoids an unrecognized-selector exception on items that have no identifier
// property.
std::string itemIdentifier(Id item) {
  if (!respondsTo(item, "identifier")) return {};
  return goString(send(item, "identifier"));
}

// Selectors are unique per name in the runtime, so comparing the words is enough.
bool isAction(Id item, std::string_view selector) {
  return send(item, "action") == sel(selector).word;
}

bool webKitIdentifier(const std::string& id) {
  return id.size() >= kWebKitPrefix.size() && id.starts_with(kWebKitPrefix);
}

// One marked item at the top level is enough; submenus are not searched. A menu holding just a
// plain "Paste" with paste: does not count, although contextItemName has a name for that item.
bool webKitMenu(Id menu) {
  std::int64_t n = sendInt(menu, "numberOfItems");
  for (std::int64_t i = 0; i < n; i++) {
    Id item = send(menu, "itemAtIndex:", i);
    if (isAction(item, kForwardAction) || webKitIdentifier(itemIdentifier(item))) return true;
  }
  return false;
}

// One fill: WebKit's items (retained while it lasts) and each described
// item by its position among them.
struct contextFill {
  // The item with number n sits at natives[n - 1]. Each entry holds one reference, given back by
  // the destructor.
  std::vector<Id> natives;
  // These pointers are borrowed from the described item list, which must stay alive while they are
  // used.
  std::map<std::int64_t, const MenuItem*> described;
  ~contextFill() {
    for (Id item : natives) release(item);
  }
};

// Numbers run through the whole tree, a parent before its submenu's items. For A, B with a submenu
// holding C, then D, the numbers are A 1, B 2, C 3, D 4, so a number alone finds an item at any
// depth.
itemList describeContextMenu(Id menu, contextFill& fill) {
  itemList out;
  std::int64_t n = sendInt(menu, "numberOfItems");
  for (std::int64_t i = 0; i < n; i++) {
    Id native = send(menu, "itemAtIndex:", i);
    retain(native);
    fill.natives.push_back(native);
    auto item = std::make_shared<MenuItem>();
    // Taken after the push, so the first number is 1 and 0 stays free for application items.
    item->Native = static_cast<std::int64_t>(fill.natives.size());
    item->Enabled = sendBool(native, "isEnabled");
    item->Visible = !sendBool(native, "isHidden");
    if (sendBool(native, "isSeparatorItem")) {
      item->Type = MenuItemType::kSeparator;
      out.push_back(std::move(item));
      continue;
    }
    item->Label = goString(send(native, "title"));
    item->Name = contextItemName(native);
    // State 1 is "on". An item that is off looks the same as one that cannot be checked, so it
    // stays a plain item.
    if (sendInt(native, "state") == 1) {
      item->Type = MenuItemType::kCheckbox;
      item->Checked = true;
    }
    // The submenu type replaces a checkbox type set just above, while Checked keeps its value.
    if (Id sub = send(native, "submenu")) {
      auto submenu = std::make_shared<platform::Menu>();
      submenu->Items = describeContextMenu(sub, fill);
      item->Type = MenuItemType::kSubmenu;
      item->Submenu = std::move(submenu);
    }
    out.push_back(std::move(item));
  }
  return out;
}

void indexDescribed(const itemList& items, contextFill& fill) {
  for (const auto& item : items) {
    fill.described[item->Native] = item.get();
    if (item->Submenu != nullptr) indexDescribed(item->Submenu->Items, fill);
  }
}

// Compares by position, so a reordered, hidden, added or removed item counts as a change, at any
// depth. An item with number 0 is the application's and never matches.
bool unchangedItems(const itemList& answered, const itemList& described) {
  if (answered.size() != described.size()) return false;
  for (size_t i = 0; i < answered.size(); i++) {
    const MenuItem& a = *answered[i];
    const MenuItem& d = *described[i];
    if (a.Native == 0 || a.Native != d.Native || !a.Visible) return false;
    if (a.Label != d.Label || a.Enabled != d.Enabled || a.Checked != d.Checked ||
        a.Accelerator != d.Accelerator)
      return false;
    if ((a.Submenu == nullptr) != (d.Submenu == nullptr)) return false;
    if (a.Submenu != nullptr && !unchangedItems(a.Submenu->Items, d.Submenu->Items)) return false;
  }
  return true;
}

// Declared early because updateNative and contextAppItem both call back into it for submenus.
void fillContextMenu(Id menu, const itemList& items, contextFill& fill);

// Edits the native item in place and leaves its action, target, tag and identifier alone, which is
// why a relabelled item still does what WebKit meant it to do.
Id updateNative(Id native, const MenuItem& answered, contextFill& fill) {
  if (answered.Type == MenuItemType::kSeparator) return native;
  auto found = fill.described.find(answered.Native);
  MenuItem none;
  const MenuItem& d = found != fill.described.end() ? *found->second : none;
  if (answered.Label != d.Label) send(native, "setTitle:", nsString(answered.Label));
  send(native, "setEnabled:", boolArg(answered.Enabled));
  if (answered.Checked != d.Checked) send(native, "setState:", std::int64_t{answered.Checked});
  // The description does not fill in Accelerator, so an answer that leaves the field as it was
  // keeps the item's present key.
  if (answered.Accelerator != d.Accelerator) {
    KeyEquivalent key = keyEquivalent(answered.Accelerator);
    send(native, "setKeyEquivalent:", nsString(key.key));
    send(native, "setKeyEquivalentModifierMask:", key.mask);
  }
  Id sub = send(native, "submenu");
  // An unchanged submenu is not touched at all. A changed one is emptied and refilled; its old
  // items survive that because the fill retains them. An answer without a submenu leaves the
  // native one in place.
  if (sub != 0 && answered.Submenu != nullptr) {
    bool keep = d.Submenu == nullptr || unchangedItems(answered.Submenu->Items, d.Submenu->Items);
    if (!keep) {
      send(sub, "removeAllItems");
      fillContextMenu(sub, answered.Submenu->Items, fill);
    }
  }
  return native;
}

Id contextAppItem(Backend& b, const MenuItem& answered, contextFill& fill) {
  if (answered.Type == MenuItemType::kSeparator) {
    Id sep = send(classNamed("NSMenuItem"), "separatorItem");
    b.track(contextOwner, answered.ID, sep);
    return sep;
  }
  // buildItem gets the item without its submenu. The submenu is filled here, since it may contain
  // WebKit items that only this fill can find by number.
  MenuItem plain = answered;
  plain.Submenu = nullptr;
  Id item = b.buildItem(plain, contextOwner);
  if (answered.Submenu != nullptr) {
    Id sub =
        send(send(send(classNamed("NSMenu"), "alloc"), "initWithTitle:", nsString(answered.Label)),
             "autorelease");
    // With automatic enabling, AppKit would validate the items itself and override the enabled
    // state of the answer.
    send(sub, "setAutoenablesItems:", boolArg(false));
    fillContextMenu(sub, answered.Submenu->Items, fill);
    // An item that opens a submenu reports no click, so the action and target from buildItem are
    // cleared.
    send(item, "setAction:", Sel{});
    send(item, "setTarget:", Id{0});
    send(item, "setSubmenu:", sub);
  } else if (isAction(item, "orvoMenuItemClicked:")) {
    // Redirects the ordinary click action, so that the click goes to the context menu's window.
    // Items that buildItem gave another action keep it.
    send(item, "setAction:", sel("orvoContextItemClicked:"));
  }
  return item;
}

void fillContextMenu(Id menu, const itemList& items, contextFill& fill) {
  Backend* b = current();
  for (const auto& item : items) {
    if (!item->Visible) continue;
    auto n = static_cast<size_t>(item->Native);
    // Only numbers from 1 to the count of natives mean a WebKit item. With four natives, 2 picks
    // natives[1], while 0, -1 and 9 are built as application items. The sign is tested first
    // because a negative number turns into a huge size_t.
    if (item->Native <= 0 || n > fill.natives.size()) {
      if (b != nullptr) send(menu, "addItem:", contextAppItem(*b, *item, fill));
    } else {
      send(menu, "addItem:", updateNative(fill.natives[n - 1], *item, fill));
    }
  }
}

// NSEvent types 1 to 4 are left and right button down and up, 25 and 26 the other buttons. A menu
// opened from the keyboard has no meaningful pointer position.
bool openedByPointer(Id event) {
  if (event == 0) return false;
  std::int64_t type = sendInt(event, "type");
  return (type >= 1 && type <= 4) || type == 25 || type == 26;
}

// The interception, as a method of the web view class.
void contextWillOpen(Id self, Sel cmd, Id menu, Id event) {
  // The superclass goes first, so that WebKit has finished preparing the menu before it is read
  // and changed.
  sendSuper(self, "OrVoWebView", cmd, menu, event);
  Backend* b = current();
  if (b == nullptr) return;
  std::shared_ptr<window> w = b->windowByWebView(self);
  if (w == nullptr || w->closed || !w->h.HandlesContextMenu()) return;
  contextMenu(*w, menu, event);
}

// contextWindow and contextOwner stay set on close, since the click on a chosen item still needs
// them.
void contextDidClose(Id self, Sel cmd, Id menu, Id event) {
  sendSuper(self, "OrVoWebView", cmd, menu, event);
}

}  // namespace

std::vector<objcMethod> contextMenuMethods() {
  return {method("willOpenMenu:withEvent:", &contextWillOpen),
          method("didCloseMenu:withEvent:", &contextDidClose)};
}

// The first source that fits wins. An identifier with the prefix but no row is returned whole, and
// the tag is then not looked at. Tag 3 reads index 2, "copyLink"; tag 17 has an empty name, and 23
// is past the table and gives empty as well.
std::string contextItemName(Id item) {
  std::string id = itemIdentifier(item);
  for (const namePair& row : kWebKitItemNames) {
    if (row.from == id) return std::string(row.name);
  }
  if (webKitIdentifier(id)) return id;
  if (isAction(item, kForwardAction)) {
    std::int64_t tag = sendInt(item, "tag");
    if (tag < 1 || tag > static_cast<std::int64_t>(kWebKitTagNames.size())) return {};
    return std::string(kWebKitTagNames[static_cast<size_t>(tag - 1)]);
  }
  for (const namePair& row : kEditSelectorNames) {
    if (isAction(item, row.from)) return std::string(row.name);
  }
  return {};
}

void contextMenu(window& w, Id menu, Id event) {
  Backend* b = current();
  if (b == nullptr || menu == 0 || !webKitMenu(menu)) return;
  // Lives until the function returns, so the natives stay retained through the whole refill.
  contextFill fill;
  platform::ContextMenu described;
  described.Items = describeContextMenu(menu, fill);
  Id web = w.web.get();
  if (openedByPointer(event) && web != 0) {
    NSPoint at = sendTyped<NSPoint()>(event, "locationInWindow");
    // From-view 0 means window coordinates. AppKit counts y from the bottom unless the view is
    // flipped, while the handler gets it from the top: in a view 300 high, y 100 becomes 200.
    at = sendTyped<NSPoint(NSPoint, Id)>(web, "convertPoint:fromView:", at, Id{0});
    if (!sendBool(web, "isFlipped")) at.Y = sendTyped<NSRect()>(web, "bounds").Size.Height - at.Y;
    described.Pointer = true;
    described.X = at.X;
    described.Y = at.Y;
  }
  platform::ContextMenuResponse answer = w.h.ContextMenu(described);
  // Leaving here keeps WebKit's menu as it is, and also the owner and window of the previous
  // context menu.
  if (answer.Default) return;

  // The previous context menu's application items are let go now.
  if (contextOwner != 0) b->dropOwner(contextOwner);
  // Must be set before the refill, because contextAppItem files its items under this owner.
  contextOwner = Backend::nextMenuOwner();
  contextWindow = w.weak_from_this();
  indexDescribed(described.Items, fill);
  send(menu, "removeAllItems");
  // Without a menu in the answer the native one stays empty. An answer whose items are all hidden
  // ends the same way.
  if (answer.Menu != nullptr) fillContextMenu(menu, answer.Menu->Items, fill);
  if (sendInt(menu, "numberOfItems") == 0) {
    // An empty menu cannot be kept from opening here; it is dismissed as
    // soon as the main-thread queue runs.
    retain(menu);
    // The reference taken above keeps the menu alive until the queued function has run, which then
    // gives it back.
    b->post([menu] {
      send(menu, "cancelTrackingWithoutAnimation");
      release(menu);
    });
  }
}

// The sender's tag is the id of the application item. Clicks after the window has closed or gone
// are dropped.
void contextItemClicked(Id sender) {
  std::shared_ptr<window> w = contextWindow.lock();
  if (w == nullptr || w->closed) return;
  w->h.MenuItemClicked(static_cast<int>(sendInt(sender, "tag")));
}

// Only the window that owns the last menu clears the reference; closing another window leaves that
// menu's clicks working.
void forgetContextWindow(const window* w) {
  if (contextWindow.lock().get() == w) contextWindow.reset();
}

}  // namespace orvo::darwin::backend
