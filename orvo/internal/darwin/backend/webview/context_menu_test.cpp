// Web-view context menus on the stand-in: WebKit's menu described to the
// window's handler and rebuilt from its answer.

#include "orvo/internal/darwin/backend/webview/context_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/context_menu.h"
#include "orvo/internal/platform/menu.h"
#include "standin/appkit/event.h"
#include "standin/appkit/menu.h"
#include "standin/darwin/object.h"
#include "standin/darwin/test_support.h"

namespace orvo::darwin::backend {
namespace {

using platform::MenuItem;
using platform::MenuItemType;
using testing::theBackend;
using itemList = std::vector<std::shared_ptr<const MenuItem>>;

// Records each description and click. A test sets `answer` to rebuild the menu; while it is unset,
// the reply is Default and WebKit's menu stays as it is.
class ContextHandler : public testing::RecordingWindowHandler {
 public:
  bool HandlesContextMenu() override { return handles; }
  platform::ContextMenuResponse ContextMenu(const platform::ContextMenu& m) override {
    asked.push_back(m);
    if (!answer) return {.Default = true};
    return answer(m.Items);
  }
  void MenuItemClicked(int id) override { clicked.push_back(id); }

  bool handles = true;
  std::function<platform::ContextMenuResponse(const itemList&)> answer;
  std::vector<platform::ContextMenu> asked;
  std::vector<int> clicked;
};

// Default is false here, so even an empty list replaces the menu.
platform::ContextMenuResponse replaceWith(itemList items) {
  auto menu = std::make_shared<platform::Menu>();
  menu->Items = std::move(items);
  return {.Default = false, .Menu = std::move(menu)};
}

// Described items are shared and const, so an edit works on a copy. The copy keeps its Native
// number and therefore still stands for the same WebKit item.
std::shared_ptr<const MenuItem> changed(const std::shared_ptr<const MenuItem>& item,
                                        const std::function<void(MenuItem&)>& edit) {
  auto copy = std::make_shared<MenuItem>(*item);
  edit(*copy);
  return copy;
}

// Native is left unset, which makes the backend build a new item instead of looking one up.
std::shared_ptr<const MenuItem> appItem(int id, std::string label) {
  return std::make_shared<MenuItem>(MenuItem{.ID = id, .Label = std::move(label)});
}

using testing::itemsOf;
using testing::titleOf;

class ContextMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theBackend();
    w = testing::newWindow({.Width = 400, .Height = 300}, handler);
    web = w->web.get();
  }
  // Some tests close the window themselves, so it is closed here only if it is still open.
  void TearDown() override {
    if (!w->closed) w->Close();
  }

  Id newMenu() {
    // The menus and items made by these helpers are autoreleased. They live as long as the
    // fixture's pool, so tests can compare them without releasing them.
    return send(send(send(classNamed("NSMenu"), "alloc"), "initWithTitle:", nsString("")),
                "autorelease");
  }
  Id item(Id menu, const std::string& title, std::string_view action) {
    Id n = send(send(send(classNamed("NSMenuItem"), "alloc"), "initWithTitle:action:keyEquivalent:",
                     nsString(title), sel(action), nsString("")),
                "autorelease");
    send(menu, "addItem:", n);
    return n;
  }
  // An item WebKit makes with one of its identifiers.
  Id identified(Id menu, const std::string& title, const std::string& identifier) {
    // This action is not the forwarding one, so the item is recognized by its identifier alone.
    Id n = item(menu, title, "_webKitAction:");
    send(n, "setIdentifier:", nsString("WKMenuItemIdentifier" + identifier));
    return n;
  }
  // A link's menu: open, copy, a separator, and reload by WebKit's tag.
  Id linkMenu() {
    Id menu = newMenu();
    openLink = identified(menu, "Open Link", "OpenLink");
    copyLink = identified(menu, "Copy Link", "CopyLink");
    send(menu, "addItem:", send(classNamed("NSMenuItem"), "separatorItem"));
    reload = item(menu, "Reload", "forwardContextMenuAction:");
    // Tag 12 reads index 11 of the tag names, "reload". This item has no identifier, so the link
    // menu covers both ways of recognizing WebKit's items.
    send(reload, "setTag:", std::int64_t{12});
    return menu;
  }
  // Sent to the web view as AppKit would send it, so the whole interception runs, including the
  // call to the superclass. Event 0 stands for a menu without an opening event.
  void open(Id menu, Id event = 0) { send(web, "willOpenMenu:withEvent:", menu, event); }

  // Declared first, so it is destroyed last, after the window and handler that may still use
  // autoreleased objects. For the same reason handler comes before w.
  standin::darwin::testing::ScopedPool pool;
  ContextHandler handler;
  std::shared_ptr<window> w;
  Id web = 0;
  Id openLink = 0, copyLink = 0, reload = 0;
};

// The rows follow the order of the lookup: identifier with a row, identifier without one, tags,
// then edit actions. Tag 17 lies in the unnamed gap, 22 is the last valid tag and 23 the first
// beyond the table.
TEST(ContextItemNames, IdentifiersTagsAndEditActionsNameItems) {
  testing::theBackend();
  standin::darwin::testing::ScopedPool pool;
  struct Case {
    std::string identifier;
    std::string action;
    std::int64_t tag;
    std::string want;
  } cases[] = {
      {"WKMenuItemIdentifierCopyLink", "_webKitAction:", 0, "copyLink"},
      {"WKMenuItemIdentifierShareMenu", "", 0, "share"},
      {"WKMenuItemIdentifierTranslate", "", 0, "WKMenuItemIdentifierTranslate"},
      {"", "forwardContextMenuAction:", 3, "copyLink"},
      {"", "forwardContextMenuAction:", 17, ""},
      {"", "forwardContextMenuAction:", 22, "lookUp"},
      {"", "forwardContextMenuAction:", 23, ""},
      {"", "pasteAsPlainText:", 0, "pasteAndMatchStyle"},
      {"", "selectAll:", 0, "selectAll"},
      {"", "orderFront:", 0, ""},
  };
  for (const Case& c : cases) {
    // An empty action means no selector at all, so such a row depends on its identifier only.
    Id n = send(send(send(classNamed("NSMenuItem"), "alloc"), "initWithTitle:action:keyEquivalent:",
                     nsString("x"), c.action.empty() ? Sel{} : sel(c.action), nsString("")),
                "autorelease");
    if (!c.identifier.empty()) send(n, "setIdentifier:", nsString(c.identifier));
    send(n, "setTag:", c.tag);
    EXPECT_EQ(contextItemName(n), c.want) << c.identifier << c.action << c.tag;
  }
}

// The answer uses the described items unedited in the order 4, 3, 1, 2. The native menu has to
// show the very same objects in that order, not copies.
TEST_F(ContextMenuTest, TheMenuIsDescribedAndAReorderedAnswerShowsWebKitsItems) {
  Id menu = linkMenu();
  // Disabled before the menu opens, to show that the state is described and survives the refill.
  send(copyLink, "setEnabled:", boolArg(false));
  handler.answer = [](const itemList& items) {
    return replaceWith({items[3], items[2], items[0], items[1]});
  };
  open(menu);
  EXPECT_EQ(sendInt(web, "_standinMenusOpened"), 1) << "WebKit still prepares its menu";
  ASSERT_EQ(handler.asked.size(), 1u);
  const itemList& described = handler.asked[0].Items;
  ASSERT_EQ(described.size(), 4u);
  EXPECT_EQ(described[0]->Name, "openLink");
  EXPECT_EQ(described[0]->Label, "Open Link");
  // Numbers start at 1, so the item at index 1 has number 2.
  EXPECT_EQ(described[1]->Native, 2);
  EXPECT_FALSE(described[1]->Enabled);
  EXPECT_EQ(described[2]->Type, MenuItemType::kSeparator);
  EXPECT_EQ(described[3]->Name, "reload");
  // The menu was opened with event 0, so there is no position to report.
  EXPECT_FALSE(handler.asked[0].Pointer);

  std::vector<Id> shown = itemsOf(menu);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], reload);
  EXPECT_TRUE(sendBool(shown[1], "isSeparatorItem"));
  EXPECT_EQ(shown[2], openLink);
  EXPECT_EQ(shown[3], copyLink);
  // Action and tag are what WebKit uses to carry out the item, so neither may change when the item
  // is put back.
  EXPECT_EQ(send(reload, "action"), sel("forwardContextMenuAction:").word);
  EXPECT_EQ(sendInt(reload, "tag"), 12);
  EXPECT_FALSE(sendBool(copyLink, "isEnabled"));
}

// The answer keeps the second item, adds one of the application's and drops the rest.
TEST_F(ContextMenuTest, KeptAndApplicationItemsShowAndOnlyTheApplicationsReachTheWindow) {
  Id menu = linkMenu();
  handler.answer = [](const itemList& items) {
    return replaceWith({items[1], appItem(77, "Save Link")});
  };
  open(menu);
  std::vector<Id> shown = itemsOf(menu);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], copyLink);
  EXPECT_EQ(titleOf(shown[1]), "Save Link");
  standin::appkit::PerformMenuItem(shown[1]);
  // The kept item runs WebKit's own action, so the handler has recorded nothing but the 77 from
  // the click before it.
  standin::appkit::PerformMenuItem(shown[0]);
  EXPECT_EQ(handler.clicked, std::vector<int>{77});

  // After the window closed, its menu's clicks go nowhere.
  w->Close();
  // The native item still exists after the close, so this click does arrive and has to be dropped.
  standin::appkit::PerformMenuItem(shown[1]);
  EXPECT_EQ(handler.clicked, std::vector<int>{77});
}

// Each of the three items gets one edit: hidden, relabelled, or given a shortcut. The checks then
// look at what was not edited as well.
TEST_F(ContextMenuTest, AnswersChangeOnlyWhatTheyChange) {
  Id menu = linkMenu();
  handler.answer = [](const itemList& items) {
    return replaceWith({
        changed(items[0], [](MenuItem& m) { m.Visible = false; }),
        changed(items[1], [](MenuItem& m) { m.Label = "Copy Address"; }),
        changed(items[3], [](MenuItem& m) { m.Accelerator = "CmdOrCtrl+R"; }),
    });
  };
  open(menu);
  std::vector<Id> shown = itemsOf(menu);
  ASSERT_EQ(shown.size(), 2u);  // the hidden answer is left out
  EXPECT_EQ(shown[0], copyLink);
  EXPECT_EQ(titleOf(copyLink), "Copy Address");
  // A new label must not cost the item its action or identifier.
  EXPECT_EQ(send(copyLink, "action"), sel("_webKitAction:").word);
  EXPECT_EQ(goString(send(copyLink, "identifier")), "WKMenuItemIdentifierCopyLink");
  EXPECT_EQ(titleOf(reload), "Reload");
  // Only the letter is the key equivalent; the Cmd part of the shortcut goes into the modifier
  // mask.
  EXPECT_EQ(goString(send(reload, "keyEquivalent")), "r");
}

// "Share" is the fifth item, with number 5, and its "Mail" gets 6. The answer moves items 1 and 2
// into a new application submenu and returns "Share" as described, so one menu exercises both a
// fresh submenu and an untouched one.
TEST_F(ContextMenuTest, SubmenusAreKeptWhenUnchangedAndWebKitItemsMoveIntoNewOnes) {
  Id menu = linkMenu();
  Id share = identified(menu, "Share", "ShareMenu");
  Id shareMenu = newMenu();
  Id mail = identified(shareMenu, "Mail", "ShareMail");
  send(share, "setSubmenu:", shareMenu);
  handler.answer = [](const itemList& items) {
    auto more = std::make_shared<MenuItem>(MenuItem{.ID = 5, .Label = "More"});
    auto sub = std::make_shared<platform::Menu>();
    sub->Items = {items[0], items[1]};
    more->Submenu = sub;
    return replaceWith({more, items[4]});
  };
  open(menu);
  std::vector<Id> shown = itemsOf(menu);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(titleOf(shown[0]), "More");
  // A parent of a submenu has no click action of its own.
  EXPECT_EQ(send(shown[0], "action"), 0u);
  Id moreMenu = send(shown[0], "submenu");
  // Items from the top level can be placed at another depth, because their numbers are valid for
  // the whole menu.
  EXPECT_EQ(itemsOf(moreMenu), (std::vector<Id>{openLink, copyLink}));
  EXPECT_EQ(send(openLink, "action"), sel("_webKitAction:").word);
  EXPECT_EQ(shown[1], share);
  // The same submenu object with the same item shows that it was neither emptied nor rebuilt.
  EXPECT_EQ(send(share, "submenu"), shareMenu);
  EXPECT_EQ(itemsOf(shareMenu), std::vector<Id>{mail});
}

// A default-made response has no menu and does not ask for the default, which prevents the menu.
TEST_F(ContextMenuTest, APreventedMenuIsEmptiedAndDismissedFromTheQueue) {
  Id menu = linkMenu();
  handler.answer = [](const itemList&) { return platform::ContextMenuResponse{}; };
  open(menu);
  EXPECT_EQ(sendInt(menu, "numberOfItems"), 0);
  // The dismissal is only queued at this point; cancelling is seen after the queue has run.
  EXPECT_FALSE(standin::appkit::TrackingCancelled(menu));
  // Queued behind the dismissal, so the dismissal comes first when the queue is worked off.
  theBackend().post([] { theBackend().Wake(); });
  theBackend().Step();
  EXPECT_TRUE(standin::appkit::TrackingCancelled(menu));
}

TEST_F(ContextMenuTest, MenusWebKitDidNotMakeOrWindowsThatDoNotAskAreLeftAlone) {
  Id plain = newMenu();
  // paste: has a name in the edit table but is no sign of WebKit, so the handler is not even
  // asked.
  item(plain, "Paste", "paste:");
  open(plain);
  EXPECT_TRUE(handler.asked.empty());

  handler.handles = false;
  // This answer would empty the menu if it were asked for, so the four items left prove that the
  // handler was bypassed.
  handler.answer = [](const itemList&) { return platform::ContextMenuResponse{}; };
  Id menu = linkMenu();
  open(menu);
  EXPECT_TRUE(handler.asked.empty());
  EXPECT_EQ(sendInt(menu, "numberOfItems"), 4);
}

TEST_F(ContextMenuTest, OnlyAMouseEventGivesAPosition) {
  struct Case {
    standin::darwin::Word type;
    // Right button down, left button down and another button down carry a position; key down, type
    // 10, does not.
    bool pointer;
  } cases[] = {{3, true}, {1, true}, {25, true}, {10, false}};
  for (const Case& c : cases) {
    // Cleared for each case, so the count of one below holds in each round.
    handler.asked.clear();
    standin::appkit::EventObject& e = standin::appkit::NewInputEvent(c.type, 0);
    e.location = {30, 100};
    open(linkMenu(), e.AsId());
    release(e.AsId());
    ASSERT_EQ(handler.asked.size(), 1u);
    EXPECT_EQ(handler.asked[0].Pointer, c.pointer) << c.type;
    if (!c.pointer) continue;
    NSRect bounds = sendTyped<NSRect()>(web, "bounds");
    // The x value passes through unchanged; y alone is flipped.
    EXPECT_EQ(handler.asked[0].X, 30) << c.type;
    // The web view's origin is at its bottom left: the page's is at the top.
    EXPECT_EQ(handler.asked[0].Y, bounds.Size.Height - 100) << c.type;
  }
}

}  // namespace
}  // namespace orvo::darwin::backend
