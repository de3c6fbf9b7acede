// Tests of the native menus on the stand-in AppKit.

#include "orvo/internal/darwin/backend/menus/menus.h"

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/menu.h"
#include "standin/appkit/menu.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

using testing::theBackend;
using testing::theHandler;

// Wraps its own copy of the fields, so a test that later edits its local MenuItem changes nothing
// in the menu already built. The edit reaches the native items only through UpdateMenuItem, which
// is how the tests below use it.
std::shared_ptr<const platform::MenuItem> item(platform::MenuItem fields) {
  return std::make_shared<const platform::MenuItem>(std::move(fields));
}

using testing::itemsOf;
using testing::titleOf;

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override { theHandler(); }  // the backend, initialised
  void TearDown() override {
    standin::appkit::SetMenuItemSubtitles(true);
    standin::appkit::SetPopUpChooser(nullptr);
  }
};

TEST(KeyEquivalent, AcceleratorsBecomeAppKitKeysAndMasks) {
  struct Case {
    std::string_view accelerator;
    KeyEquivalent want;
  };
  // Letters come out in lower case because Shift travels in the mask. Function keys follow
  // AppKit's private-use characters, which start with F1 at U+F704: F5 is four further on, U+F708,
  // and F24 is 23 further on, U+F71B. The last four rows must give an empty key and also a zero
  // mask, even where a modifier was written.
  const Case cases[] = {
      {"CmdOrCtrl+Shift+A", {"a", kCommandMask | kShiftMask}},
      {"Alt+F5", {"\uF708", kOptionMask}},
      {"Ctrl+F24", {"\uF71B", kControlMask}},
      {"CmdOrCtrl+Plus", {"+", kCommandMask}},
      {"CmdOrCtrl+Delete", {"\uF728", kCommandMask}},
      {"Shift+Enter", {"\r", kShiftMask}},
      {"VolumeUp", {}},
      {"CmdOrCtrl+Num5", {}},
      {"CmdOrCtrl+", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(keyEquivalent(c.accelerator), c.want) << c.accelerator;
}

// The outer menu holds only a plain item, and the "copy" role sits one level down in its submenu.
// The outer menu must therefore stay off while the submenu turns on: a role counts for the menu
// that holds it, not for the parents.
TEST_F(MenusTest, OnlyADirectEditOrSpeechRoleTurnsAutomaticEnablingOn) {
  withPool([] {
    platform::Menu inner{.Items = {item({.ID = 2, .Role = "copy"})}};
    platform::Menu plain{
        .Items = {
            item({.ID = 1, .Label = "Edit", .Submenu = std::make_shared<platform::Menu>(inner)})}};
    platform::Menu speech{.Items = {item({.ID = 3, .Role = "startSpeaking"})}};
    Id outer = theBackend().buildMenu(plain, "", 900);
    EXPECT_FALSE(sendBool(outer, "autoenablesItems"));
    EXPECT_TRUE(sendBool(send(itemsOf(outer)[0], "submenu"), "autoenablesItems"));
    EXPECT_TRUE(sendBool(theBackend().buildMenu(speech, "", 900), "autoenablesItems"));
  });
  // Both trees were built under owner 900, so one drop releases the items of both.
  theBackend().dropOwner(900);
}

// A role with a known selector gets a nil target, which makes AppKit look for a receiver along the
// responder chain. A role the backend does not know, such as "reload-ish", is treated as an
// ordinary item and reports its ID.
TEST_F(MenusTest, RoleItemsGoToTheResponderChainAndOthersToTheFramework) {
  withPool([] {
    platform::Menu menu{
        .Items = {item({.ID = 11, .Label = "Copy", .Role = "copy"}),
                  item({.ID = 12, .Label = "Copy off", .Role = "copy", .Enabled = false}),
                  item({.ID = 13, .Label = "Mine", .Role = "reload-ish"})}};
    std::vector<Id> built = itemsOf(theBackend().buildMenu(menu, "", 901));
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(send(built[0], "action"), sel("copy:").word);
    EXPECT_EQ(send(built[0], "target"), 0u);
    // A disabled role item is validated by the menu target, which says no.
    EXPECT_EQ(send(built[1], "target"), theBackend().menuTarget.get());
    EXPECT_FALSE(sendBool(theBackend().menuTarget.get(), "validateMenuItem:", built[1]));
    // The handler is shared by the tests, so events left by earlier ones are cleared first. Both
    // items are then performed, yet only 13 may show up: the copy item must bypass the framework.
    theHandler().events.clear();
    standin::appkit::PerformMenuItem(built[0]);
    standin::appkit::PerformMenuItem(built[2]);
    EXPECT_EQ(theHandler().events, std::vector<std::string>{"MenuItemClicked:13"});
  });
  theBackend().dropOwner(901);
}

// On many layouts "+" is Shift and "=", so a user pressing Command with the bare "=" key would
// miss the visible item's equivalent. One MenuItem therefore yields two native items, and code
// that counts or indexes native items has to allow for the extra one.
TEST_F(MenusTest, AZoomInItemHasAHiddenTwinForCommandEquals) {
  withPool([] {
    platform::MenuItem zoom{
        .ID = 21, .Label = "Zoom In", .Role = "zoomIn", .Accelerator = "CmdOrCtrl+Plus"};
    platform::Menu menu{.Items = {item(zoom)}};
    std::vector<Id> built = itemsOf(theBackend().buildMenu(menu, "", 902));
    ASSERT_EQ(built.size(), 2u);
    Id visible = built[0], twin = built[1];
    EXPECT_EQ(goString(send(visible, "keyEquivalent")), "+");
    EXPECT_EQ(goString(send(twin, "keyEquivalent")), "=");
    EXPECT_EQ(send(twin, "keyEquivalentModifierMask"), kCommandMask);
    // The same tag makes the twin report the same item ID as the visible one.
    EXPECT_EQ(sendInt(twin, "tag"), 21);
    EXPECT_TRUE(sendBool(twin, "isHidden"));
    // AppKit skips the key equivalents of hidden items unless this is set, so without it the twin
    // would do nothing.
    EXPECT_TRUE(sendBool(twin, "allowsKeyEquivalentWhenHidden"));

    zoom.Enabled = false;
    zoom.Label = "Bigger";
    // The enabled state must reach both items, or Command-equals would still fire a disabled zoom.
    // The new label goes to the visible item alone, since the twin's title is never seen.
    theBackend().UpdateMenuItem(zoom);
    EXPECT_FALSE(sendBool(visible, "isEnabled"));
    EXPECT_FALSE(sendBool(twin, "isEnabled"));
    EXPECT_EQ(titleOf(visible), "Bigger");
    EXPECT_EQ(titleOf(twin), "Zoom In");
  });
  theBackend().dropOwner(902);
}

TEST_F(MenusTest, WithoutSubtitlesTheTitleCarriesTheSubtitleUntilItIsCleared) {
  standin::appkit::SetMenuItemSubtitles(false);
  withPool([] {
    platform::MenuItem open{.ID = 31, .Label = "Open", .Subtitle = "recent"};
    Id n = itemsOf(theBackend().buildMenu({.Items = {item(open)}}, "", 903))[0];
    EXPECT_EQ(titleOf(n), "Open — recent");
    // Clearing the subtitle has to rebuild the title from the label; otherwise "Open — recent"
    // would stay.
    open.Subtitle = "";
    theBackend().UpdateMenuItem(open);
    EXPECT_EQ(titleOf(n), "Open");
  });
  // Now the native subtitle is available: the title must stay bare, and a cleared subtitle must
  // become nil rather than an empty string.
  standin::appkit::SetMenuItemSubtitles(true);
  withPool([] {
    platform::MenuItem open{.ID = 32, .Label = "Open", .Subtitle = "recent"};
    Id n = itemsOf(theBackend().buildMenu({.Items = {item(open)}}, "", 903))[0];
    EXPECT_EQ(titleOf(n), "Open");
    EXPECT_EQ(goString(send(n, "subtitle")), "recent");
    open.Subtitle = "";
    theBackend().UpdateMenuItem(open);
    EXPECT_EQ(send(n, "subtitle"), 0u);
  });
  theBackend().dropOwner(903);
}

// The same menu is built twice, as the main menu and under owner 904, so ID 41 has two native
// items. An update must change both, while dropping 904 must leave the main menu's item alone.
TEST_F(MenusTest, OneUpdateReachesEveryCopyAndDroppingReleasesEachOnce) {
  platform::MenuItem shared{
      .ID = 41, .Type = platform::MenuItemType::kCheckbox, .Label = "Open Kuvo"};
  platform::Menu menu{
      .Items = {item(shared),
                item({.ID = 42, .Type = platform::MenuItemType::kSeparator, .Visible = false})}};
  theBackend().SetApplicationMenu(menu);
  std::vector<Id> mine;
  withPool([&] {
    mine = itemsOf(theBackend().buildMenu(menu, "", 904));
    for (Id n : mine) retain(n);  // the test's references, to watch the counts
  });
  Id main = send(send(theBackend().app.load(), "mainMenu"), "itemAtIndex:", std::int64_t{0});
  EXPECT_TRUE(sendBool(mine[1], "isHidden"));
  shared.Label = "Show Kuvo";
  shared.Checked = true;
  theBackend().UpdateMenuItem(shared);
  // An ID with no native item must be ignored without disturbing the others.
  theBackend().UpdateMenuItem({.ID = 999, .Label = "nobody"});
  for (Id n : {main, mine[0]}) {
    EXPECT_EQ(titleOf(n), "Show Kuvo");
    EXPECT_EQ(sendInt(n, "state"), 1);
  }
  // Two references remain on each item: the test's own and the one that dropOwner gives up. A
  // count of 1 after the drop shows a single release; without the test's reference the items could
  // be gone before they are checked.
  for (Id n : mine) EXPECT_EQ(standin::darwin::ObjectAt(n).RetainCount(), 2);
  theBackend().dropOwner(904);
  for (Id n : mine) {
    EXPECT_EQ(standin::darwin::ObjectAt(n).RetainCount(), 1);
    release(n);
  }
  EXPECT_EQ(theBackend().nativeItems.at(41).size(), 1u);  // the main menu's
}

TEST_F(MenusTest, ARightToLeftPopUpFlipsTheViewOnlyWhileItIsOpen) {
  testing::RecordingWindowHandler handler;
  platform::WindowOptions o;
  o.Width = 400;
  o.Height = 300;
  o.Surface = true;
  std::shared_ptr<window> w = testing::newWindow(o, handler);
  Id view = w->surf->view.get();
  // Starts at a value that is no layout direction, so a chooser that never ran fails the check
  // below.
  std::int64_t during = -1;
  standin::darwin::CGPoint placed{};
  Id shownIn = 0;
  // The chooser runs while the pop-up is open, the only moment when the flipped direction can be
  // seen. The call's arguments are the positioning item, the location and the view, in that order.
  // Returning 0 chooses nothing.
  standin::appkit::SetPopUpChooser([&](Id menu) {
    during = sendInt(view, "userInterfaceLayoutDirection");
    std::vector<standin::darwin::Value> args =
        standin::darwin::ObjectAt(menu)
            .CallsTo("popUpMenuPositioningItem:atLocation:inView:")
            .at(0)
            .args;
    placed = std::get<standin::darwin::CGPoint>(args.at(1));
    shownIn = std::get<standin::darwin::Word>(args.at(2));
    return Id{0};
  });
  platform::Menu menu{.Items = {item({.ID = 51, .Label = "One"})}, .RightToLeft = true};
  platform::Point at{.X = 10, .Y = 20};
  theBackend().PopupMenu(menu, w.get(), &at);
  // AppKit's direction 1 is right to left and 0 is left to right, so the view must be restored
  // once PopupMenu returns.
  EXPECT_EQ(during, 1);
  EXPECT_EQ(sendInt(view, "userInterfaceLayoutDirection"), 0);
  // The pop-up's items belong to a temporary owner that is dropped by the time the call returns.
  EXPECT_FALSE(theBackend().nativeItems.contains(51));
  // A flipped view takes the point as it is.
  EXPECT_EQ(placed.x, 10);
  EXPECT_EQ(placed.y, 20);
  EXPECT_EQ(shownIn, view);
  w->Close();
}

}  // namespace
}  // namespace orvo::darwin::backend
