/*
 * Checks how menu items and menus behave and what the platform backend is told of them. Items get
 * their numeric ID when they are put in a menu, and the tests use that ID to simulate clicks and
 * to match backend updates. Clicks and changes that should reach the backend run inside runWith,
 * and the recorded updates, menus and popups are mostly compared after it returns. The small
 * helpers turn a list of items into a string, so a whole state is checked in one comparison.
 */
#include "orvo/menus/menu.h"

#include <gtest/gtest.h>

#include "orvo/app_test_support.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/menus/document_layer.h"

namespace orvo {
namespace {

using testing::FrameworkApp;

// The label is left empty because the tests using this helper tell items apart by ID or by
// position.
std::shared_ptr<MenuItem> item(std::string id, std::string type = "", std::string role = "") {
  return NewMenuItem(
      {.ID = std::move(id), .Label = "", .Type = std::move(type), .Role = std::move(role)});
}

// One character per item, "x" for checked and "." for not, so a change to the wrong item shows by
// its position.
std::string checks(const MenuItems& items) {
  std::string out;
  for (const std::shared_ptr<MenuItem>& i : items) out += i->IsChecked() ? "x" : ".";
  return out;
}

// An item without an ID leaves an empty place between the bars: "front||parent|back" is four
// items, the second unnamed.
std::string ids(const MenuItems& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : "|") + items[i]->ID;
  return out;
}

TEST(MenuItem, RadioRunsSplitByAnotherItemAreSeparateGroups) {
  FrameworkApp t;
  // The plain item "n" divides the radio items into two groups, a to c and d to e.
  MenuItems items = {item("a", "radio"), item("b", "radio"), item("c", "radio"),
                     item("n"),          item("d", "radio"), item("e", "radio")};
  // Set directly on the items before they are in a menu, so these are starting states and not
  // changes reported to the backend.
  items[0]->Checked = true;
  items[4]->Checked = true;
  std::shared_ptr<Menu> menu = NewMenu(items);

  t.runWith([&] { items[1]->SetChecked(true); });
  // Checking b clears a, while d stays checked because it belongs to the other group.
  EXPECT_EQ(checks(items), ".x..x.");

  // The backend heard of the checked item and then of the rest of its group.
  std::vector<int> updated;
  for (const platform::MenuItem& update : t.backend().updatedItems()) updated.push_back(update.ID);
  // The item c is reported too, although it was unchecked before and after; d and e are not, being
  // outside the group.
  EXPECT_EQ(updated, (std::vector<int>{menuItemID(*items[1]), menuItemID(*items[0]),
                                       menuItemID(*items[2])}));
  EXPECT_FALSE(t.backend().updatedItems()[1].Checked);
}

TEST(MenuItem, ClickingACheckedRadioKeepsItAndRunsTheCallback) {
  FrameworkApp t;
  int clicks = 0;
  auto first = NewMenuItem(
      {.Type = "radio", .Checked = true, .Click = [&](MenuItem&, const auto&) { ++clicks; }});
  auto second = NewMenuItem({.Type = "radio"});
  std::shared_ptr<Menu> menu = NewMenu({first, second});
  // Unlike a checkbox, a checked radio item is not cleared by a click, as that would leave its
  // group with nothing checked.
  t.runWith([&] { menuItemClicked(menuItemID(*first), nullptr); });
  EXPECT_EQ(checks({first, second}), "x.");
  EXPECT_EQ(clicks, 1);
}

TEST(MenuItem, ACheckboxTogglesBeforeItsRoleAndCallbackRun) {
  FrameworkApp t;
  std::vector<std::string> seen;
  // Declared before the layer because the layer's callback refers to it; it is assigned further
  // down, before any click can run the callback.
  std::shared_ptr<MenuItem> box;
  setDocumentLayer(
      DocumentLayer{.Kinds = {"text"}, .PerformRole = [&](const std::string& role, const auto&) {
                      // Records the state the role sees, which tells whether the toggle came
                      // before or after it.
                      seen.push_back(role + (box->IsChecked() ? " on" : " off"));
                    }});
  box = NewMenuItem({.Type = "checkbox", .Role = "save", .Click = [&](MenuItem& i, const auto&) {
                       seen.push_back(std::string("click ") + (i.IsChecked() ? "on" : "off"));
                     }});
  std::shared_ptr<Menu> menu = NewMenu({box});
  t.runWith([&] {
    menuItemClicked(menuItemID(*box), nullptr);
    menuItemClicked(menuItemID(*box), nullptr);
  });
  // The callback refers to locals of this test, so the layer is removed before they go out of
  // scope. Other tests also count on no layer being set.
  setDocumentLayer(std::nullopt);
  // Two clicks give both directions of the toggle. In each pair the role and the callback see the
  // same new state, with the role running first.
  EXPECT_EQ(seen, (std::vector<std::string>{"save on", "click on", "save off", "click off"}));
}

TEST(MenuItem, ClickReachesTheHostOfAnEmbeddedWindow) {
  FrameworkApp t;
  std::shared_ptr<Window> host = t.windows().addWindow({});
  std::shared_ptr<Window> embedded = t.windows().addWindow({.host = host});
  std::shared_ptr<Window> got;
  auto clicked =
      NewMenuItem({.Click = [&](MenuItem&, const std::shared_ptr<Window>& w) { got = w; }});
  std::shared_ptr<Menu> menu = NewMenu({clicked});
  // The click is reported for the embedded window, but the callback must be given the window that
  // hosts it.
  t.runWith([&] { menuItemClicked(menuItemID(*clicked), embedded); });
  EXPECT_EQ(got, host);
}

TEST(Menu, RemoveAndInsertEdges) {
  FrameworkApp t;
  auto unnamed = NewMenuItem({.Label = "no id"});
  auto child = item("child");
  auto parent = NewMenuItem({.ID = "parent", .Submenu = MenuItems{child, item("kept")}});
  std::shared_ptr<Menu> menu = NewMenu({unnamed, item("a"), parent});

  // An empty ID is no match, otherwise this would remove the unnamed item.
  menu->Remove({""});
  EXPECT_EQ(menu->Items().size(), 3u);
  // One ID is inside a submenu and the other at the top level, so the removal has to search nested
  // items as well.
  menu->Remove({"child", "a"});
  EXPECT_EQ(ids(menu->Items()), "|parent");
  EXPECT_EQ(menu->ItemByID("child"), nullptr);
  // The sibling of the removed child remains, so the submenu was edited and not dropped.
  EXPECT_NE(menu->ItemByID("kept"), nullptr);

  // Positions out of range are clamped: -3 inserts at the front and 99 at the end.
  menu->Insert(-3, item("front"));
  menu->Insert(99, item("back"));
  EXPECT_EQ(ids(menu->Items()), "front||parent|back");
}

TEST(Menu, ItemByIDSearchesDepthFirst) {
  FrameworkApp t;
  auto deep = item("x");
  auto later = item("x");
  std::shared_ptr<Menu> menu =
      NewMenu({NewMenuItem({.ID = "p", .Submenu = MenuItems{deep}}), later});
  // Both items have the ID "x". The nested one wins because the submenu of "p" is searched before
  // the next top-level item.
  EXPECT_EQ(menu->ItemByID("x"), deep);
  EXPECT_EQ(menu->ItemByID("none"), nullptr);
}

TEST(Menu, ItemsKeepTheirIDAcrossMenusAndAreForgottenWhenDropped) {
  FrameworkApp t;
  auto kept = item("kept");
  std::shared_ptr<Menu> first = NewMenu({kept});
  int id = menuItemID(*kept);
  EXPECT_GT(id, 0);
  // Putting an item in a second menu must not renumber it, or clicks on the first menu would no
  // longer find it.
  std::shared_ptr<Menu> second = NewMenu({kept});
  EXPECT_EQ(menuItemID(*kept), id);
  EXPECT_EQ(lookupMenuItem(id), kept);

  // A copy is a new item.
  auto copy = NewMenuItem(*kept);
  // 0 means that no ID has been assigned; the copy does not take over the number of its source,
  // which would make two items answer to one ID.
  EXPECT_EQ(menuItemID(*copy), 0);

  auto dropped = item("dropped");
  std::shared_ptr<Menu> third = NewMenu({dropped});
  int droppedID = menuItemID(*dropped);
  // Both the menu and the local pointer own the item, so both must be released before it is gone.
  // The lookup below then finds nothing, which shows that the ID registry does not keep items
  // alive.
  third.reset();
  dropped.reset();
  EXPECT_EQ(lookupMenuItem(droppedID), nullptr);
}

TEST(Menu, SnapshotCarriesTheFieldsAndThePagesOwnItemsUntilGivenAClick) {
  FrameworkApp t;
  auto icon = std::make_shared<MenuIcon>(
      std::make_shared<platform::MenuIcon>(platform::MenuIcon{.PNG = {1}}));
  // Each field differs from its default, so one that was not carried over would show. Disabled and
  // Hidden appear inverted in the snapshot, as Enabled and Visible being false.
  auto full = NewMenuItem({.ID = "f",
                           .Label = "Full",
                           .Type = "checkbox",
                           .Accelerator = "Cmd+F",
                           .Disabled = true,
                           .Hidden = true,
                           .Checked = true,
                           .ToolTip = "tip",
                           .Icon = icon,
                           .Subtitle = "sub"});
  auto page = NewMenuItem({.ID = "lookUp", .Label = "Look Up"});
  // Ties the item to a native item of the page; the number is arbitrary and only has to come back
  // as Native.
  setPlatformItem(*page, 42);
  auto parent = NewMenuItem({.Label = "P", .Submenu = MenuItems{item("c")}});
  std::shared_ptr<Menu> menu = NewMenu({full, page, parent});

  std::shared_ptr<const platform::Menu> shot = snapshot(*menu);
  ASSERT_EQ(shot->Items.size(), 3u);
  const platform::MenuItem& f = *shot->Items[0];
  EXPECT_EQ(f.ID, menuItemID(*full));
  EXPECT_EQ(f.Type, platform::MenuItemType::kCheckbox);
  EXPECT_EQ(f.Label, "Full");
  EXPECT_EQ(f.Subtitle, "sub");
  EXPECT_EQ(f.Accelerator, "Cmd+F");
  EXPECT_FALSE(f.Enabled);
  EXPECT_FALSE(f.Visible);
  EXPECT_TRUE(f.Checked);
  EXPECT_EQ(f.ToolTip, "tip");
  EXPECT_EQ(f.Icon, icon->PlatformMenuIcon());
  EXPECT_EQ(f.Native, 0);
  EXPECT_EQ(shot->Items[1]->Native, 42);
  EXPECT_EQ(shot->Items[1]->Name, "lookUp");
  // The item was given no type; having a submenu is what makes it one.
  EXPECT_EQ(shot->Items[2]->Type, platform::MenuItemType::kSubmenu);
  ASSERT_TRUE(shot->Items[2]->Submenu);
  EXPECT_EQ(shot->Items[2]->Submenu->Items.size(), 1u);
  EXPECT_FALSE(shot->RightToLeft);

  // With a callback of its own the item no longer stands for the page's native one, so a new
  // snapshot has 0 there.
  page->Click = [](MenuItem&, const auto&) {};
  EXPECT_EQ(snapshot(*menu)->Items[1]->Native, 0);
}

TEST(Menu, ChangesAfterReadyReinstallTheApplicationMenu) {
  FrameworkApp t;
  std::shared_ptr<Menu> menu = NewMenu({item("a")});
  t.app().SetMenu(menu);
  t.runWith([&] { menu->Append({item("b")}); });
  ASSERT_TRUE(t.backend().applicationMenu());
  EXPECT_EQ(t.backend().applicationMenu()->Items.size(), 2u);
  // Two installations: the menu set before the run, and again after the item was appended.
  EXPECT_EQ(t.backend().applicationMenus(), 2);
}

TEST(Menu, PopupAtHandsTheNativeWindowAndPoint) {
  FrameworkApp t;
  std::shared_ptr<Menu> menu = NewMenu({item("a")});
  platform::testbackend::QuietWindowHandler events;
  // Declared outside the run so that it can be compared with the recorded popup afterwards.
  platform::Window* native = nullptr;
  t.runWith([&] {
    native = t.backend().NewWindow({}, events).value().get();
    std::shared_ptr<Window> window = t.windows().addWindow({.native = native});
    menu->PopupAt(window, 10, 20);
    // A popup with neither window nor point must be recorded as such: a null window and an absent
    // point, not the point 0, 0.
    menu->Popup(nullptr);
  });
  ASSERT_EQ(t.backend().popups().size(), 2u);
  EXPECT_EQ(t.backend().popups()[0].window, native);
  EXPECT_EQ(t.backend().popups()[0].point, (platform::Point{10, 20}));
  EXPECT_EQ(t.backend().popups()[1].window, nullptr);
  EXPECT_FALSE(t.backend().popups()[1].point.has_value());
}

// GoogleTest runs suites whose names end in DeathTest before the others. Each statement dies in a
// child process, so the test itself goes on to the second one.
TEST(MenuDeathTest, PopupBeforeRunStops) {
  FrameworkApp t;
  std::shared_ptr<Menu> menu = NewMenu({item("a")});
  // The expected message is a regular expression, which is why its parentheses are escaped.
  EXPECT_DEATH(menu->Popup(nullptr),
               "orvo: Menu.Popup called before App.Run; call it once the application is ready "
               "\\(App.WhenReady\\)");
  EXPECT_DEATH(menu->PopupAt(nullptr, 1, 2), "orvo: Menu.PopupAt called before App.Run");
}

}  // namespace
}  // namespace orvo
