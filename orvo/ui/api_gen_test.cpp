// The shapes every generated operation shares, and the check that the
// generated sources are what the operation table gives.

#include "orvo/ui/api_gen.h"

#include <gtest/gtest.h>

#include <string>

#include "base/context.h"
#include "base/process.h"
#include "base/testing/source_dir.h"
#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/api/view.h"

namespace orvo::ui {
namespace {

using apitest::apiFixture;

// Runs the generator in its check mode against the source tree, so python3 must be available where
// the tests run.
TEST(ApiGen, GeneratedSourcesMatchTheTable) {
  base::Command cmd;
  cmd.Path = "python3";
  cmd.Args = {base::testing::SourcePath("tools/uiapi/generate.py"), "--check", "--root",
              base::testing::SourceDir()};
  // Captured so that a mismatch shows the generator's own message in the test failure.
  cmd.Stderr = base::Output::Capture();
  base::Result<base::ProcessResult> run = base::Run(base::Background(), std::move(cmd));
  ASSERT_TRUE(run.has_value()) << run.error().Message();
  EXPECT_TRUE(run->Err().IsNull()) << run->Stderr;
}

class ElementShapes : public apiFixture {};

TEST_F(ElementShapes, SettersReturnTheirReceiverAndChain) {
  // The view runs during frame() at the end, so the expectations inside it are checked while the
  // pass that owns the elements is open.
  view = [](Context& ctx) {
    Element box = Box(ctx);
    EXPECT_TRUE(box.Valid());
    EXPECT_EQ(box.Width(10), box);
    Element chained = box.Height(5)
                          .Padding({1})
                          .Gap(2)
                          .Row()
                          .Grow(1)
                          .Shrink(0)
                          .Opacity(0.5f)
                          .Bold()
                          .Radius({3})
                          .Clip();
    EXPECT_EQ(chained, box);
    EXPECT_EQ(box.node()->width.v, 10);
  };
  frame();
}

TEST_F(ElementShapes, ZeroAndStaleElementsDoNothing) {
  Element kept;
  int builds = 0;
  view = [&](Context& ctx) {
    builds++;
    Element zero;
    EXPECT_EQ(zero.Width(10), Element());
    EXPECT_FALSE(zero.Clicked());
    EXPECT_EQ(zero.ID(), 0u);
    // The first pass only stores an element. The second uses it after its pass has ended, when
    // each call must act as on the zero element.
    if (builds == 1) {
      kept = Box(ctx);
      return;
    }
    EXPECT_EQ(kept.Width(10), Element());  // from the previous pass
    EXPECT_EQ(kept.Width(10).Height(3), Element());
    EXPECT_EQ(kept.ID(), 0u);
    EXPECT_EQ(kept.Bounds(), Rect{});
  };
  frame();
  frame();
  // Guards against a second frame that skips the build, which would leave the stale element
  // untested.
  EXPECT_EQ(builds, 2);
}

TEST_F(ElementShapes, AClosedWindowBuildsNothing) {
  Context kept;
  view = [&](Context& ctx) { kept = ctx; };
  frame();
  rt->close();
  // Saved to show that a refused Box leaves the building count as it was, with no unfinished
  // element behind.
  int depth = rt->building;
  EXPECT_EQ(Box(kept), Element());
  EXPECT_EQ(rt->building, depth);
  EXPECT_EQ(kept.Zoom(), 0);  // accessors answer zero, not 1
  EXPECT_EQ(kept.Root(), Element());
  EXPECT_FALSE(kept.WindowActive());
}

TEST_F(ElementShapes, ElementsOfAnotherWindowCountAsNone) {
  frametest::recordingHost otherHost;
  Element foreign;
  std::unique_ptr<engine> other = frametest::testRuntime(
      [&](context& c) {
        Context ctx = makeContext(&c);
        foreign = Box(ctx);
        // Used while its own window is inside a frame: it resolves there.
        rt->runFrame();
      },
      otherHost);
  view = [&](Context& ctx) {
    Element anchor = Box(ctx);
    Element popup = Box(ctx).AttachTo(foreign, 8, 0);
    EXPECT_EQ(popup.node()->extra().popover, nullptr);
    EXPECT_EQ(popup.node()->flags & kFlagAbsolute, 0u);  // stays in flow
    popup.AttachTo(Element(), 8, 0);
    EXPECT_EQ(popup.node()->flags & kFlagAbsolute, 0u);
    // An anchor from the same window does attach, which shows that the refusals above came from
    // the element passed in.
    popup.AttachTo(anchor, 8, 0);
    EXPECT_EQ(popup.node()->extra().popover, anchor.node());
    EXPECT_EQ(Local<int>(Element(), "k", [] { return 1; }), nullptr);
  };
  other->changed();
  other->runFrame();
  other->close();
}

TEST_F(ElementShapes, LocalOnTheZeroElementCallsNoInitialiser) {
  bool called = false;
  view = [&](Context&) {
    // The null result tells the caller there is no storage, and the initialiser must not run for a
    // value that nothing would keep.
    EXPECT_EQ(Local<int>(Element(), "k",
                         [&] {
                           called = true;
                           return 1;
                         }),
              nullptr);
  };
  frame();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace orvo::ui

namespace orvo::ui {
namespace {

TEST(ApiGen, ViewHandsTheWindowsContextToTheFunction) {
  frametest::recordingHost host;
  int built = 0;
  Content content = View([&](Context& ctx) {
    EXPECT_TRUE(ctx.Valid());
    EXPECT_TRUE(Textf(ctx, "{} of {}", 1, 2).Valid());
    built++;
  });
  // The content's view function serves directly as the engine's build function, so one frame must
  // call the wrapped function exactly once.
  std::unique_ptr<engine> rt = frametest::testRuntime(content.view, host);
  rt->runFrame();
  EXPECT_EQ(built, 1);
  rt->close();
}

}  // namespace
}  // namespace orvo::ui
