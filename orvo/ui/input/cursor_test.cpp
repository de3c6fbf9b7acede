#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = frametest::testRuntime(
        [this](context& c) {
          outer = c.newElement(Kind::kBox)->Height(100)->Cursor(platform::CursorPointer);
          c.Children(outer, [&] {
            inner = c.newElement(Kind::kBox)->Height(50);
            if (innerPressTarget) inner->flags |= kFlagPressTarget;
            if (innerCursor != 0) inner->Cursor(innerCursor);
          });
        },
        host);
    rt->runFrame();
    // The pointer rests over inner; hover is recomputed from it after frames.
    rt->pointerIn = true;
    rt->pointerX = rt->pointerY = 10;
    rt->hover = {kRootId, outer->id, inner->id};
  }

  frametest::recordingHost host;
  std::unique_ptr<engine> rt;
  node* outer = nullptr;
  node* inner = nullptr;
  bool innerPressTarget = false;
  uint8_t innerCursor = 0;
};

TEST_F(CursorTest, TheInnermostHoveredCursorWinsAndIsSentOnce) {
  rt->runFrame();
  rt->runFrame();
  EXPECT_EQ(host.cursors, std::vector<platform::Cursor>{platform::CursorPointer});
}

TEST_F(CursorTest, APressTargetWithoutACursorStopsTheSearch) {
  innerPressTarget = true;
  rt->runFrame();
  EXPECT_TRUE(host.cursors.empty());  // still the default
}

TEST_F(CursorTest, ThePressedElementsCursorComesFirst) {
  innerCursor = platform::CursorMove;
  rt->runFrame();
  rt->pressed = rt->states.at(outer->id).get();
  rt->updateCursor();
  EXPECT_EQ(host.cursors,
            (std::vector<platform::Cursor>{platform::CursorMove, platform::CursorPointer}));
}

TEST_F(CursorTest, AScrollBarUnderThePointerShowsTheDefault) {
  rt->runFrame();
  rt->states.at(outer->id)->flags |= kFlagScrollY;
  rt->steps.onScrollbar = [](const state&, float x, float) { return x >= 390; };
  rt->pointerX = 395;
  rt->updateCursor();
  EXPECT_EQ(host.cursors,
            (std::vector<platform::Cursor>{platform::CursorPointer, platform::CursorDefault}));
  rt->states.at(outer->id)->hideScrollbars = true;
  rt->updateCursor();
  EXPECT_EQ(host.cursors.back(), platform::CursorPointer);
}

TEST_F(CursorTest, AWebViewUnderThePointerOwnsTheCursor) {
  rt->states.at(inner->id)->webView = std::make_shared<frametest::testWebView>();
  rt->updateCursor();
  EXPECT_EQ(rt->cursor, kWebViewCursor);
  EXPECT_TRUE(host.cursors.empty());
}

}  // namespace
}  // namespace orvo::ui
