// A text field keeps a pointer to the caller's string and the input method
// reads it between frames. These cases run in CI's AddressSanitizer stage:
// once a frame no longer builds the field, nothing may read the string.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/text/text_client.h"
#include "orvo/ui/text/text_view_test_support.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

using TextClientLifetime = testing::TextViewTest<testing::RecordingHost>;

// The bound string goes in the frame that no longer builds its field, with a
// composition still pending, as a string owned by what that frame dropped
// does: ending the composition as the field goes, a late insertion and the
// next frame must not touch it.
TEST_F(TextClientLifetime, DroppingAFieldWithAPendingComposition) {
  auto s = std::make_unique<std::string>("ab");
  bool shown = true;
  uint64_t fieldID = 0;
  view = [&](Context& ctx) {
    if (shown) {
      fieldID = TextInput(ctx, s.get()).FontSize(20).Width(200).ID();
    } else {
      s.reset();
    }
  };
  frame();
  rt->focused = fieldID;
  frame();
  ASSERT_NE(rt->ime.Client, nullptr);
  rt->ime.Client->SetMarkedText(nullptr, "X", {1, 1});
  shown = false;
  frame();
  ASSERT_EQ(s, nullptr);
  EXPECT_EQ(rt->ime.Client, nullptr) << "the platform was told to let go";
  EXPECT_EQ(rt->states.count(fieldID), 0u);
  platform::SurfaceEvent ev;
  ev.Kind = platform::EventInsertText;
  ev.Text = "late";
  rt->routeEvent(ev);
  frame();
}

}  // namespace
}  // namespace orvo::ui
