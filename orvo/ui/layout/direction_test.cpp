/*
 * Checks direction on element trees built inside a frame and on windows with scripted hosts. The
 * tree tests set values by start or end, change the direction afterwards and read the node's side
 * arrays, where index 1 is right and 3 is left. Their expectations sit in the view callback, so
 * they are checked while the tree is being built. The window tests drive the host's answer and the
 * engine's override directly.
 */
#include "orvo/ui/layout/direction.h"

#include <gtest/gtest.h>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/startup.h"

namespace orvo::ui {
namespace {

class DirectionTest : public apitest::apiFixture {};

TEST(DirectionText, OnlyOneIsRightToLeft) {
  EXPECT_EQ(String(Direction::kRightToLeft), "rtl");
  EXPECT_EQ(String(Direction::kLeftToRight), "ltr");
  // String compares with kRightToLeft alone, so a value outside the enum reads as ltr.
  EXPECT_EQ(String(static_cast<Direction>(7)), "ltr");
}

TEST_F(DirectionTest, ChangingDirectionMirrorsLogicalSidesDownTheTree) {
  view = [](Context& ctx) {
    Element row = Row(ctx).PaddingStart(8);
    Element plain, own;
    row.Children([&] {
      plain = Box(ctx).MarginStart(4);
      own = Box(ctx).Direction(Direction::kLeftToRight).MarginStart(3);
    });
    EXPECT_EQ(row.node()->pad[3], 8);
    // The children exist by now, so the change has to reach them by walking the tree, not by
    // inheritance at creation.
    row.Direction(Direction::kRightToLeft);
    EXPECT_EQ(row.node()->pad[1], 8);
    EXPECT_EQ(row.node()->pad[3], 0);
    EXPECT_EQ(plain.node()->margin[1], 4) << "a child without its own direction follows";
    EXPECT_EQ(ctx.Direction(), Direction::kLeftToRight) << "the root is still being built into";
    EXPECT_EQ(own.node()->margin[3], 3) << "a child that set its own keeps it";
    EXPECT_EQ(own.node()->dir & kDirRTL, 0);
    row.Children([&] { EXPECT_EQ(ctx.Direction(), Direction::kRightToLeft); });
  };
  frame();
}

TEST_F(DirectionTest, SettingTheSameDirectionOnlyMarksItExplicit) {
  view = [](Context& ctx) {
    Element outer = Box(ctx);
    Element inner;
    // The padding is set first, so the explicit call finds the direction unchanged and leaves the
    // value at index 3.
    outer.Children([&] { inner = Box(ctx).PaddingStart(2).Direction(Direction::kLeftToRight); });
    EXPECT_EQ(inner.node()->pad[3], 2);
    outer.Direction(Direction::kRightToLeft);
    EXPECT_EQ(inner.node()->pad[3], 2);
    EXPECT_EQ(inner.node()->dir, kDirExplicit);
  };
  frame();
}

TEST_F(DirectionTest, APhysicalSideEndsTheLogicalOne) {
  view = [](Context& ctx) {
    // Direction comes before End, since End picks its side at the call.
    Element e = Box(ctx).Direction(Direction::kRightToLeft).End(5);
    EXPECT_EQ(e.node()->extra().inset[3].v, 5);  // end is the left side right to left
    e.Left(3);
    // With the bit cleared, the next direction change has no logical inset to swap.
    EXPECT_EQ(e.node()->logical & kLogicalInsetEnd, 0);
    e.Direction(Direction::kLeftToRight);
    EXPECT_EQ(e.node()->extra().inset[3].v, 3) << "the left inset stays on the left";
  };
  frame();
}

TEST_F(DirectionTest, TheRootTakesTheWindowDirection) {
  struct rtlHost : frametest::recordingHost {
    bool rightToLeft() override { return true; }
  } host;
  std::unique_ptr<engine> window = frametest::testRuntime(
      [](context& c) {
        Context ctx = makeContext(&c);
        EXPECT_EQ(ctx.Direction(), Direction::kRightToLeft);
        Element child = Box(ctx).PaddingStart(4);
        EXPECT_EQ(child.node()->pad[1], 4);
      },
      host);
  window->runFrame();
  window->close();
}

TEST_F(DirectionTest, TheEnginesOverrideComesBeforeTheHost) {
  struct Case {
    uint8_t override;
    bool hostRTL, want;
  };
  struct dirHost : frametest::recordingHost {
    bool rightToLeft() override { return rtl; }
    bool rtl = false;
  } host;
  std::unique_ptr<engine> window = frametest::testRuntime([](context&) {}, host);
  // 0 is tried with both host answers; 1 and 2 each face a host that says the opposite, so a match
  // shows that the override won.
  for (Case c :
       {Case{0, false, false}, Case{0, true, true}, Case{1, true, false}, Case{2, false, true}}) {
    window->dirOverride = c.override;
    host.rtl = c.hostRTL;
    // The process's ORVO_DIRECTION would win over both; tests run without it.
    if (directionOverride() != DirectionOverride::kNone) GTEST_SKIP() << "ORVO_DIRECTION is set";
    EXPECT_EQ(windowRightToLeft(*window), c.want) << int(c.override) << " " << c.hostRTL;
  }
  window->close();
}

}  // namespace
}  // namespace orvo::ui
