/*
 * Checks window and handle shortcuts through the public Context and Element interface, with key
 * routing replaced by a function that delivers one chord per frame. A test usually runs a frame
 * first to commit a modal or learn an element's id, then calls deliver and runs another. From then
 * on the chord arrives in every frame, and the test sees who takes it.
 */
#include "orvo/ui/input/shortcut.h"

#include <gtest/gtest.h>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/handle.h"
#include "orvo/ui/core/node.h"

namespace orvo::ui {
namespace {

// Delivers Command-Enter to the element whose id the test names (0: the
// window) at the start of every frame, as key routing does.
uint64_t deliverTo = 0;
// deliverChord receives only the engine, so its target and repeat flag are globals. They outlive a
// test, which is why SetUp resets them.
bool deliverRepeat = false;
void deliverChord(engine& rt) {
  rt.delivered.push_back({deliverTo, platform::ModSuper, platform::KeyEnter, /*overlay=*/false, 0,
                          /*retried=*/false, deliverRepeat});
}

class Shortcuts : public apitest::apiFixture {
 protected:
  void SetUp() override {
    apiFixture::SetUp();
    deliverTo = 0;
    deliverRepeat = false;
  }
  void deliver(uint64_t id) {
    deliverTo = id;
    rt->steps.routeKeys = &deliverChord;
  }
};

TEST_F(Shortcuts, WindowShortcutIsReportedOnceAndRegistered) {
  std::vector<bool> seen;
  bool repeated = false;
  view = [&](Context& ctx) {
    seen.push_back(ctx.Shortcut(platform::ModSuper, platform::KeyEnter));
    seen.push_back(ctx.Shortcut(platform::ModSuper, platform::KeyEnter));
    // Read only at the end of the first pass, when two entries exist; the second pass must not
    // overwrite it.
    if (seen.size() == 2) repeated = ctx.ShortcutRepeated();
  };
  deliverRepeat = true;
  deliver(0);
  frame();
  // Two calls in each of two passes: true and false, then false and false.
  ASSERT_EQ(seen.size(), 4u) << "reporting it consumed the pass";
  EXPECT_TRUE(seen[0]);
  EXPECT_FALSE(seen[1]) << "a delivered chord is used up";
  EXPECT_FALSE(seen[2]);
  EXPECT_TRUE(repeated);
  ASSERT_FALSE(rt->regs.empty());
  EXPECT_EQ(rt->regs.front().id, 0u);
}

TEST_F(Shortcuts, OutsideTheActiveModalNothingIsRegistered) {
  bool outside = false, inside = false;
  uint64_t modalId = 0;
  view = [&](Context& ctx) {
    // The result is accumulated because a consumed pass is built again, and that second pass would
    // replace a true with false. This call also comes before the one inside the modal, so if it
    // were not refused it would take the chord first.
    outside = ctx.Shortcut(platform::ModSuper, platform::KeyEnter) || outside;
    Element modal = Box(ctx).Modal();
    modalId = modal.ID();
    modal.Children(
        [&] { inside = ctx.Shortcut(platform::ModSuper, platform::KeyEnter) || inside; });
  };
  // No modal is active until this frame commits one, so the chord is delivered only from the next
  // frame on.
  frame();
  ASSERT_EQ(rt->modal, modalId) << "the commit made it the active modal";
  deliver(0);
  frame();
  EXPECT_FALSE(outside);
  EXPECT_TRUE(inside);
}

TEST_F(Shortcuts, AnElementAttachedInsideItselfDoesNotTrapTheModalWalk) {
  uint64_t modalId = 0;
  bool answered = false;
  view = [&](Context& ctx) {
    Element modal = Box(ctx).Modal();
    modalId = modal.ID();
    Element outer = Box(ctx);
    outer.Children([&] {
      Element inner = Box(ctx);
      outer.AttachTo(inner, 0, 0);  // the chain outer -> inner -> outer circles
      inner.Children([&] { answered = !ctx.Shortcut(platform::ModSuper, platform::KeyEnter); });
    });
  };
  frame();
  ASSERT_EQ(rt->modal, modalId);
  // The walk up to the modal runs only while one is active, so it is this second frame that meets
  // the circle.
  frame();
  EXPECT_TRUE(answered) << "outside the modal: not registered, and the walk ends";
}

TEST_F(Shortcuts, HandleShortcutRunsOnItsEnabledElement) {
  Handle h;
  bool disabled = false;
  int ran = 0;
  uint64_t id = 0;
  view = [&](Context& ctx) {
    id = Box(ctx).Disabled(disabled).Bind(h).ID();
    h.OnShortcut(ctx, platform::ModSuper, platform::KeyEnter, [&] { ran++; });
  };
  frame();
  deliver(id);
  frame();
  EXPECT_EQ(ran, 1);
  disabled = true;
  // The chord is still delivered to the same id in both frames, but the disabled element does not
  // run the callback.
  frame();
  frame();
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace orvo::ui
