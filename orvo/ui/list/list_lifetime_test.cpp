// A list's elements point at the ListState that built them, which the
// application may drop as soon as a frame has shown it (its view state goes
// with a record a reply removed, say). These cases run in CI's
// AddressSanitizer stage: what reads the last frame's elements before the
// next frame must not reach the state through them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/list/list_state.h"

namespace orvo::ui {
namespace {

using ListLifetime = apitest::apiFixture;

// The first request of an assistive client comes after the state went and
// before the next frame: it is answered at once with a tree of the last
// frame's elements, the list's rows among them.
TEST_F(ListLifetime, AStateDroppedBeforeTheFirstAssistiveRequest) {
  auto s = std::make_unique<ListState>();
  int selected = 2;
  s->Selected = &selected;
  bool shown = true;
  view = [&](Context& ctx) {
    if (!shown) return;
    List(ctx, s.get(), 5, {[](const ListRow& r) { Box(*r.Context).Height(20).Label("row"); }});
  };
  frame();
  rt->focused = s->frame.owner->id;
  frame();
  shown = false;
  s.reset();
  platform::SurfaceEvent on;
  on.Kind = platform::EventAccessibilityOn;
  rt->routeEvent(on);
  auto rows = [&] {
    return std::count_if(
        rt->accessTree.Nodes.begin(), rt->accessTree.Nodes.end(),
        [](const platform::AccessNode& a) { return a.Role == platform::AccessRole::ListItem; });
  };
  EXPECT_EQ(rows(), 5);
  frame();
  EXPECT_EQ(rows(), 0);
}

}  // namespace
}  // namespace orvo::ui
