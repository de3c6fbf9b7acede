// Global hot keys over the stand-in's Carbon, and the Dock tile's progress bar.

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "standin/appkit/application.h"
#include "standin/darwin/carbon.h"

namespace orvo::darwin::backend {
namespace {

using testing::theBackend;
using testing::theHandler;

// The signature is compared too, so a key registered with the right id but another signature does
// not count.
bool registered(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) {
  for (const auto& k : standin::darwin::RegisteredHotKeys()) {
    if (k.keyCode == keyCode && k.modifiers == modifiers && k.id.id == id &&
        k.id.signature == 0x4F72566F) {
      return true;
    }
  }
  return false;
}

TEST(Hotkeys, RegisterPressAndUnregister) {
  // The handler and the backend are shared between tests, so events left by an earlier one have to
  // go first.
  theHandler().events.clear();
  Backend& b = theBackend();
  ASSERT_TRUE(b.RegisterHotkey(7, "Alt+Space").has_value());
  EXPECT_TRUE(registered(0x31, 2048, 7));
  ASSERT_TRUE(standin::darwin::PressHotKey(0x31, 2048));
  EXPECT_EQ(theHandler().events, (std::vector<std::string>{"HotkeyPressed:7"}));
  ASSERT_TRUE(b.RegisterHotkey(8, "CmdOrCtrl+Plus").has_value());
  // Plus is the equals key 0x18 with Shift: 256 | 512 = 768.
  EXPECT_TRUE(registered(0x18, 768, 8));

  // The same keys again: Carbon refuses, and nothing is kept for the id.
  base::Result<void> held = b.RegisterHotkey(9, "alt+space");
  ASSERT_FALSE(held.has_value());
  EXPECT_EQ(held.error().Message(),
            "orvo: cannot register shortcut alt+space, it may be used by another application "
            "(-9878)");
  EXPECT_FALSE(b.hotkeys.contains(9));
  // Neither the refused id 9 nor the unknown 1234 has an entry; removing them must leave the key
  // held by id 7 registered.
  b.UnregisterHotkey(9);
  b.UnregisterHotkey(1234);
  EXPECT_TRUE(registered(0x31, 2048, 7));

  b.UnregisterHotkey(7);
  b.UnregisterHotkey(8);
  // Checked on both sides, since Carbon's list and the backend's map have to shrink together.
  EXPECT_TRUE(standin::darwin::RegisteredHotKeys().empty());
  EXPECT_TRUE(b.hotkeys.empty());
}

TEST(Hotkeys, KeysOutsideTheTableAndBadAcceleratorsAreRefused) {
  theHandler();
  // This accelerator passes the parser and fails at the key table, which ends at F20; "Hyper+A"
  // below fails in the parser, whose message is handed on as it is.
  base::Result<void> f21 = theBackend().RegisterHotkey(1, "CmdOrCtrl+F21");
  ASSERT_FALSE(f21.has_value());
  EXPECT_EQ(f21.error().Message(), "orvo: key \"F21\" cannot be used in a global shortcut");
  base::Result<void> bad = theBackend().RegisterHotkey(2, "Hyper+A");
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().Message().starts_with("accelerator: "));
  EXPECT_TRUE(theBackend().hotkeys.empty());
}

// Valid only while a bar is shown, because an empty mode drops the fill box.
double fillWidth() {
  return sendTyped<NSRect()>(theBackend().dockProgress.fill.get(), "frame").Size.Width;
}
bool fillHidden() { return sendBool(theBackend().dockProgress.fill.get(), "isHidden"); }

// As the window's SetProgressBar calls it: inside a pool.
void progress(const std::string& mode, double value) {
  withPool([&] { theBackend().updateDockProgress(mode, value); });
}

TEST(DockProgress, TheFillFollowsTheValueAndAnEmptyModeRestoresTheIcon) {
  theHandler();  // the backend is started
  Backend& b = theBackend();
  Id tile = send(b.app.load(), "dockTile");
  progress("normal", 0);
  EXPECT_EQ(send(tile, "contentView"), b.dockProgress.view.get());
  EXPECT_TRUE(fillHidden());
  NSRect track = sendTyped<NSRect()>(b.dockProgress.track.get(), "frame");
  // The tile is 128 wide here, and a margin of 6 on either side leaves 116.
  EXPECT_EQ(track, (NSRect{{6, 6}, {116, 14}}));
  progress("normal", 0.01);
  EXPECT_FALSE(fillHidden());
  // 1 % of 116 is 1.16, which is raised to the minimum of 14.
  EXPECT_DOUBLE_EQ(fillWidth(), 14);
  progress("normal", 1);
  EXPECT_DOUBLE_EQ(fillWidth(), 116);
  // The value 0.2 is ignored in this mode; the fill covers the whole track.
  progress("indeterminate", 0.2);
  EXPECT_DOUBLE_EQ(fillWidth(), 116);
  progress("", 0);
  EXPECT_EQ(send(tile, "contentView"), Id{0});
  EXPECT_FALSE(b.dockProgress.view);
  // Read after the bar is gone, so the second empty mode has to leave the count as it is.
  int displays = standin::appkit::DockTileDisplays();
  progress("", 0);
  EXPECT_EQ(standin::appkit::DockTileDisplays(), displays);
}

}  // namespace
}  // namespace orvo::darwin::backend
