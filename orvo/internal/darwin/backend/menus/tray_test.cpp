// Tests of the status-bar tray on the stand-in AppKit.

#include "orvo/internal/darwin/backend/menus/tray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/coords.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/tray.h"
#include "orvo/internal/png/png.h"
#include "standin/appkit/event.h"
#include "standin/appkit/input.h"
#include "standin/appkit/menu.h"
#include "standin/appkit/notification.h"
#include "standin/appkit/status_bar.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

using testing::theBackend;

// Keeps the callbacks in the order they arrive, so one vector comparison catches missing, extra
// and misplaced events alike.
class RecordingTrayHandler final : public platform::TrayHandler {
 public:
  void AppearanceChanged() override { events.push_back("AppearanceChanged"); }
  void Clicked() override { events.push_back("Clicked"); }
  void RightClicked() override { events.push_back("RightClicked"); }
  std::vector<std::string> events;
};

// Encodes a real PNG of opaque white pixels, four bytes each, because SetImage takes its scale
// from the size of the decoded image.
platform::Bytes picture(int width, int height) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 0xFF);
  base::Result<std::string> png = png::EncodeRaw(width, height, 4, pixels);
  EXPECT_TRUE(png.has_value());
  return platform::Bytes(png->begin(), png->end());
}

std::shared_ptr<const platform::MenuItem> item(int id, std::string label) {
  return std::make_shared<const platform::MenuItem>(
      platform::MenuItem{.ID = id, .Label = std::move(label)});
}

// The tray keeps a reference to the handler. Members are destroyed in reverse order, so the
// handler has to stay declared before the tray.
class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::theHandler();
    base::Result<std::shared_ptr<platform::Tray>> made = theBackend().NewTray(handler);
    ASSERT_TRUE(made.has_value());
    tray = *made;
    statusItem = standin::appkit::StatusItems().back();
    button = send(statusItem, "button");
  }
  void TearDown() override {
    standin::appkit::SetPopUpChooser(nullptr);
    standin::appkit::SetMenuBarDark(false);
    // The pointer is null if SetUp stopped early or the test reset it. A tray already destroyed is
    // fine here, since a second Destroy returns at once.
    if (tray) tray->Destroy();
  }

  RecordingTrayHandler handler;
  std::shared_ptr<platform::Tray> tray;
  Id statusItem = 0;
  Id button = 0;
};

TEST_F(TrayTest, TheButtonReportsMouseUpsInAMonospacedDigitMenuBarFont) {
  EXPECT_NE(send(button, "target"), 0u);
  EXPECT_EQ(send(button, "action"), sel("orvoTrayClicked:").word);
  Id font = send(button, "font");
  ASSERT_NE(font, 0u);
  // The tray asks for the menu bar font at size 0, meaning the default, and passes its point size
  // on to the monospaced-digit font. The 14 thus shows that the size was carried over.
  EXPECT_EQ(sendTyped<double()>(font, "pointSize"), 14.0);
  EXPECT_EQ(standin::appkit::KeyPathObservers(button, "effectiveAppearance"), 1);
}

TEST_F(TrayTest, AControlClickIsARightClick) {
  using standin::appkit::ClickStatusItem;
  ClickStatusItem(statusItem, standin::appkit::kLeftMouseUp, 0, {5, 5});
  ClickStatusItem(statusItem, standin::appkit::kLeftMouseUp, standin::appkit::kFlagControl, {5, 5});
  ClickStatusItem(statusItem, standin::appkit::kRightMouseUp, 0, {5, 5});
  // Presses are not asked for (sendActionOn: takes mouse-ups only).
  ClickStatusItem(statusItem, standin::appkit::kLeftMouseDown, 0, {5, 5});
  // Four clicks give three events: the plain left one, then the Control-click and the right click
  // as the same kind, and nothing for the press.
  EXPECT_EQ(handler.events, (std::vector<std::string>{"Clicked", "RightClicked", "RightClicked"}));
}

// The width scales with the height to keep the proportions: 64x32 becomes 64 * 18 / 32 = 36 wide
// and 18 high.
TEST_F(TrayTest, ImagesAreShownEighteenPointsHigh) {
  struct Case {
    int width, height;
    NSSize shown;
  };
  for (const Case& c : {Case{36, 36, {18, 18}}, Case{64, 32, {36, 18}}}) {
    ASSERT_TRUE(tray->SetImage(picture(c.width, c.height), /*isTemplate=*/true).has_value());
    Id image = send(button, "image");
    EXPECT_EQ(sendTyped<NSSize()>(image, "size"), c.shown) << c.width << "x" << c.height;
    EXPECT_TRUE(sendBool(image, "isTemplate"));
  }
  // Data that does not decode must fail before the button is touched, so the earlier image stays
  // in place.
  Id before = send(button, "image");
  platform::Bytes junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  base::Result<void> bad = tray->SetImage(junk, /*isTemplate=*/false);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(), "orvo: invalid image data");
  EXPECT_EQ(send(button, "image"), before);
}

// PopUpMenu puts the other menu on the status item, performs a click that shows it, then restores
// the previous one. The chooser picks the first item, so event 62 proves that the temporary menu's
// items were live while it was open.
TEST_F(TrayTest, APopUpShowsItsMenuOnceAndPutsTheTraysOwnMenuBack) {
  platform::Menu own{.Items = {item(61, "Own")}};
  platform::Menu other{.Items = {item(62, "Other")}};
  tray->SetMenu(&own);
  Id ownMenu = send(statusItem, "menu");
  std::vector<std::string> shown;
  standin::appkit::SetPopUpChooser([&](Id menu) {
    shown.push_back(goString(send(send(menu, "itemAtIndex:", std::int64_t{0}), "title")));
    return send(menu, "itemAtIndex:", std::int64_t{0});
  });
  testing::theHandler().events.clear();
  tray->PopUpMenu(&other);
  EXPECT_EQ(shown, std::vector<std::string>{"Other"});
  EXPECT_EQ(testing::theHandler().events, std::vector<std::string>{"MenuItemClicked:62"});
  // Compares object identity: the tray's own menu is put back as it was, not built again.
  EXPECT_EQ(send(statusItem, "menu"), ownMenu);
  EXPECT_FALSE(theBackend().nativeItems.contains(62));
  // A null menu returns before any click, so the chooser does not run a second time.
  tray->PopUpMenu(nullptr);
  EXPECT_EQ(shown.size(), 1u);
  tray->SetMenu(nullptr);
  EXPECT_EQ(send(statusItem, "menu"), 0u);
  // Removing the menu also drops the tray's owner, and with it the record of item 61.
  EXPECT_FALSE(theBackend().nativeItems.contains(61));
}

TEST_F(TrayTest, OneAppearanceChangePerRealChange) {
  EXPECT_FALSE(tray->Dark());
  standin::appkit::SetMenuBarDark(true);
  // The tray compares the appearance with the one it last saw. This notification arrives when it
  // already knows about dark, so it must add no event; only the two real flips do.
  standin::appkit::NotifyKeyPath(button, "effectiveAppearance");  // no change
  EXPECT_TRUE(tray->Dark());
  standin::appkit::SetMenuBarDark(false);
  EXPECT_EQ(handler.events, (std::vector<std::string>{"AppearanceChanged", "AppearanceChanged"}));
}

TEST_F(TrayTest, BoundsComeFromTheClickWhileTheWindowStaysPut) {
  double screenHeight = primaryScreenHeight();
  standin::appkit::MoveStatusItemWindow(statusItem, {{1300, screenHeight - 24}, {40, 24}});
  // Mac coordinates grow upwards from the bottom, so a 24-point window whose origin is at
  // screenHeight - 24 touches the top edge, which is y 0 in framework coordinates.
  EXPECT_EQ(tray->Bounds(), (platform::Rect{1300, 0, 40, 24}));
  // The pointer shows the item 200 points left of where its window claims to be.
  standin::appkit::SetMouseLocation({1110, screenHeight - 14});
  // The true origin is the pointer minus the click's place in the window: 1110 - 10 = 1100 across,
  // and (screenHeight - 14) - 10 = screenHeight - 24 up, again y 0.
  standin::appkit::ClickStatusItem(statusItem, standin::appkit::kLeftMouseUp, 0, {10, 10});
  EXPECT_EQ(tray->Bounds(), (platform::Rect{1100, 0, 40, 24}));
  // The corrected origin holds only while the window still reports the frame it had at the click.
  // Once that changes, the reported frame is used again, so 1200 wins over the remembered 1100.
  standin::appkit::MoveStatusItemWindow(statusItem, {{1200, screenHeight - 24}, {40, 24}});
  EXPECT_EQ(tray->Bounds(), (platform::Rect{1200, 0, 40, 24}));
}

TEST_F(TrayTest, DestroyRemovesTheItemOnce) {
  platform::Menu own{.Items = {item(71, "Own")}};
  tray->SetMenu(&own);
  std::size_t before = standin::appkit::StatusItems().size();
  tray->Destroy();
  // The second call must find no status item and return; the count below may fall by one only.
  tray->Destroy();
  EXPECT_EQ(standin::appkit::StatusItems().size(), before - 1);
  EXPECT_FALSE(theBackend().nativeItems.contains(71));
  EXPECT_FALSE(theBackend().trays.contains(button));
  // A destroyed tray can still be asked: it answers with an empty rectangle and not dark instead
  // of messaging the button it gave up.
  EXPECT_EQ(tray->Bounds(), platform::Rect{});
  EXPECT_FALSE(tray->Dark());
  // Drops the fixture's reference, so the destructor path runs after an explicit Destroy too, and
  // leaves TearDown nothing to destroy.
  tray.reset();
}

}  // namespace
}  // namespace orvo::darwin::backend
