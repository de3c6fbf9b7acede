/*
 * Drives whole frames over a view lambda and checks how a Handle follows the element bound to it:
 * focus requests, resolving, bounds and misuse. Each test assigns a view, runs frames, then
 * compares the handle's answers with the runtime's focused id, where 0 means no focus. The views
 * capture locals by reference, so a test changes the tree by setting a flag between frames, and a
 * value written in a view is the one from its last pass.
 */
#include "orvo/ui/core/handle.h"

#include <gtest/gtest.h>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"

namespace orvo::ui {
namespace {

class Handles : public apitest::apiFixture {};

// The request outlives a frame in which nothing is bound, then takes effect in the very frame that
// first binds the handle.
TEST_F(Handles, AFocusRequestWaitsForItsElementToAppear) {
  Handle search;
  search.Focus();  // never bound yet
  bool show = false;
  uint64_t id = 0;
  bool focusedSeen = false;
  view = [&](Context& ctx) {
    Box(ctx);
    if (!show) return;
    Element e = Box(ctx).Focusable().Bind(search);
    id = e.ID();
    focusedSeen = search.Focused(ctx);
  };
  frame();
  EXPECT_EQ(rt->focused, 0u);
  show = true;
  frame();
  EXPECT_EQ(rt->focused, id);
  EXPECT_TRUE(focusedSeen) << "the next pass of the frame sees the focus";
}

TEST_F(Handles, AFocusRequestWaitsWhileDisabled) {
  Handle h;
  bool disabled = true;
  view = [&](Context& ctx) {
    Box(ctx).Disabled(disabled).Children([&] { Box(ctx).Focusable().Bind(h); });
  };
  frame();
  h.Focus(rt->publicContext);
  frame();
  EXPECT_EQ(rt->focused, 0u);
  disabled = false;
  rt->changed();
  // Read after changed(), so that a frame requested by that call is not counted as one requested
  // by the frame below.
  int asked = host.frameRequests;
  rt->runFrame();
  EXPECT_GT(host.frameRequests, asked) << "the element is committed as enabled in this frame";
  rt->runFrame();
  EXPECT_NE(rt->focused, 0u);
}

// The second frame matters: the handle then carries a binding from the first, and Resolve must
// still give the empty Element until Bind runs again.
TEST_F(Handles, ResolveFindsOnlyThisPassesBinding) {
  Handle h;
  view = [&](Context& ctx) {
    EXPECT_EQ(ctx.Resolve(h), Element()) << "not bound yet in this pass";
    Element e = Box(ctx).Bind(h).Bind(h);  // the same element twice is fine
    EXPECT_EQ(ctx.Resolve(h), e);
  };
  frame();
  frame();
}

TEST_F(Handles, FocusedNeedsAFocusedWindow) {
  Handle h;
  bool focused = true, within = false;
  view = [&](Context& ctx) {
    Box(ctx).Focusable().Bind(h).Children([&] { Box(ctx); });
    focused = h.Focused(ctx);
    within = ctx.FocusWithin(h);
  };
  h.Focus(rt->publicContext);
  frame();
  frame();
  EXPECT_TRUE(focused);
  EXPECT_TRUE(within);
  rt->windowFocused = false;
  frame();
  EXPECT_FALSE(focused);
  // FocusWithin ignores the window's focus, while Focused requires it.
  EXPECT_TRUE(within);
}

TEST_F(Handles, BoundsAreTheCommittedBox) {
  Handle h;
  view = [&](Context& ctx) { Box(ctx).Height(20).Bind(h); };
  frame();
  frame();
  EXPECT_EQ(h.Bounds(rt->publicContext), (Rect{0, 0, 400, 20}));
  EXPECT_EQ(Handle().Bounds(rt->publicContext), Rect{});
}

TEST_F(Handles, ElementsOfOneKeyKeepTheFirstsBinding) {
  // Rows of a list whose data names one record twice: the two copies share
  // a key, and so one state; each binds the handle as if it were the only one.
  Handle h;
  uint64_t id = 0;
  view = [&](Context& ctx) {
    Element first;
    for (int copy = 0; copy < 2; copy++) {
      Context keyed = ctx;
      keyed.Key("row");
      Element row = Box(keyed).Focusable().Height(10).Bind(h);
      if (copy == 0) first = row;
    }
    EXPECT_EQ(ctx.Resolve(h), first);
    id = first.ID();
  };
  frame();
  h.Focus(rt->publicContext);
  frame();
  // Without this check the next one could pass with both sides 0, when nothing was built or
  // focused.
  EXPECT_NE(id, 0u);
  EXPECT_EQ(rt->focused, id);
}

using HandlesDeathTest = Handles;

TEST_F(HandlesDeathTest, BindingTwoElementsInOneBuildStops) {
  Handle h;
  view = [&](Context& ctx) {
    Box(ctx).Bind(h);
    Box(ctx).Bind(h);
  };
  EXPECT_DEATH(frame(), "ui: Handle bound to two controls in one build");
}

TEST_F(HandlesDeathTest, FocusWithoutAContextNeedsOneWindow) {
  Handle h;
  frametest::recordingHost otherHost;
  std::unique_ptr<engine> other = frametest::testRuntime(
      [&](context& c) {
        Context ctx = makeContext(&c);
        Box(ctx).Bind(h);
      },
      otherHost);
  view = [&](Context& ctx) { Box(ctx).Bind(h); };
  frame();
  // Both windows must have run a frame by now, as only a build binds the handle in its window.
  other->runFrame();
  // EXPECT_DEATH runs its statement in a child process, so the handle here stays bound in both
  // windows for the checks that follow.
  EXPECT_DEATH(h.Focus(), "ui: Handle.Focus needs a Context when bound in several windows");
  EXPECT_DEATH(h.Focus(rt->publicContext, other->publicContext),
               "ui: Handle.Focus accepts one Context");
  EXPECT_DEATH(h.CancelFocus(rt->publicContext, other->publicContext),
               "ui: Handle.CancelFocus accepts one Context");
  other->close();
  h.Focus();  // one live window left
  frame();
  EXPECT_NE(rt->focused, 0u);
}

}  // namespace
}  // namespace orvo::ui
