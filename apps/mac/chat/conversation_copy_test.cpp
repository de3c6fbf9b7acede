/*
 * Checks how a selection is turned into text and when it reaches the clipboard. The settle tests
 * drive settleSelection directly with made-up selections, one frame at a time, on a clock they
 * move themselves, so the waits are exact and nothing sleeps. A last test goes through a real text
 * block with pointer events, to cover the path from a drag to the same copy state.
 */
#include "apps/mac/chat/conversation_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/widgets/view_test_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/runtime.h"

namespace kuvo::mac {
namespace {

using orvo::ui::SelectedText;
using std::chrono::milliseconds;

TEST(ConversationCopy, SelectionTextAndSpan) {
  struct tc {
    const char* name;
    std::vector<SelectedText> texts;
    std::string want;
  } cases[] = {
      {"one range", {{.ID = 1, .Text = "hello world", .Start = 6, .End = 11}}, "world"},
      {"end past the text", {{.ID = 1, .Text = "héllo", .Start = 1, .End = 99}}, "éllo"},
      {"start before the text", {{.ID = 1, .Text = "héllo", .Start = -3, .End = 2}}, "hé"},
      {"empty and reversed ranges add nothing",
       {{.ID = 1, .Text = "abc", .Start = 2, .End = 2},
        {.ID = 2, .Text = "def", .Start = 2, .End = 1},
        {.ID = 3, .Text = "ghi", .Start = 0, .End = 3}},
       "ghi"},
      {"texts join by line feeds",
       {{.ID = 1, .Text = "first", .Start = 2, .End = 5},
        {.ID = 2, .Text = "second", .Start = 0, .End = 3}},
       "rst\nsec"},
      {"nothing", {}, ""},
  };
  for (const tc& c : cases) EXPECT_EQ(selectionText(c.texts), c.want) << c.name;
  // The span holds the ids and ranges but not the text, so "x" and "yz" must not show up in it.
  EXPECT_EQ(selectionSpan({{.ID = 7, .Text = "x", .Start = 0, .End = 1},
                           {.ID = 9, .Text = "yz", .Start = 1, .End = 2}}),
            "7:0-1;9:1-2;");
}

// A window whose clipboard keeps what is written.
class clipboardHost : public orvo::ui::frametest::recordingHost {
 public:
  // Keeps the whole history rather than the last value, so the tests can tell one copy from two of
  // the same text.
  void writeClipboard(const std::string& text) override { written.push_back(text); }
  std::vector<std::string> written;
};

class SettledCopy : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    // The app has to exist before the runtime, whose build function calls into it on each frame.
    make();
    rt = orvo::ui::frametest::testRuntime(
        [this](orvo::ui::context& c) {
          orvo::ui::Context ctx = orvo::ui::makeContext(&c);
          app->settleSelection(ctx, "block", shown);
        },
        host);
    // With the test's clock in the runtime, ctx.Now() moves only when a test advances it.
    rt->clock = &clock;
  }
  void TearDown() override {
    // The runtime goes first, while the app its build function uses is still there.
    rt->close();
    rt.reset();
    appFixture::TearDown();
  }
  // A frame after d with sel selected; whether it asked for a frame at when.
  void frameAfter(base::Duration d, std::vector<SelectedText> sel) {
    clock.Advance(d);
    shown = std::move(sel);
    // Dropping the timers of earlier frames makes askedAt answer for this frame alone.
    host.afterTimers.clear();
    rt->changed();
    rt->runFrame();
  }
  bool askedAt(base::Duration fromNow) {
    // The host records timers as points in time, so the delay is added to the current time before
    // the search.
    base::TimePoint want = clock.Now() + fromNow;
    return std::find(host.afterTimers.begin(), host.afterTimers.end(), want) !=
           host.afterTimers.end();
  }

  clipboardHost host;
  std::unique_ptr<orvo::ui::engine> rt;
  std::vector<SelectedText> shown;
};

TEST_F(SettledCopy, ASelectionIsCopiedOnce300MillisecondsAfterItSettles) {
  std::vector<SelectedText> hello = {{.ID = 1, .Text = "hello world", .Start = 0, .End = 5}};
  std::vector<SelectedText> world = {{.ID = 1, .Text = "hello world", .Start = 6, .End = 11}};

  frameAfter(milliseconds(0), hello);
  EXPECT_TRUE(host.written.empty());
  EXPECT_TRUE(askedAt(milliseconds(300)));
  frameAfter(milliseconds(200), hello);
  EXPECT_TRUE(host.written.empty());
  // 200 of the 300 ms have passed, so the request must be for the remaining 100, not for a full
  // new wait.
  EXPECT_TRUE(askedAt(milliseconds(100))) << "the frame that ends the wait";
  frameAfter(milliseconds(100), hello);
  EXPECT_EQ(host.written, std::vector<std::string>{"hello"});
  EXPECT_EQ(app->copiedAt, clock.Now()) << "the composer says Copied";
  frameAfter(milliseconds(1000), hello);
  EXPECT_EQ(host.written.size(), 1u) << "the same selection is copied once";

  // A changed selection waits its own 300 ms, counted from the change.
  frameAfter(milliseconds(50), world);
  // One millisecond short of the wait; the next frame reaches exactly 300 ms and copies.
  frameAfter(milliseconds(299), world);
  EXPECT_EQ(host.written.size(), 1u);
  frameAfter(milliseconds(1), world);
  EXPECT_EQ(host.written.back(), "world");

  // Cleared, then the same range again: copied again.
  frameAfter(milliseconds(10), {});
  // The owner's key must be gone, or the same range selected again would count as already copied.
  EXPECT_TRUE(app->copiedFrom.empty());
  frameAfter(milliseconds(10), world);
  frameAfter(milliseconds(300), world);
  EXPECT_EQ(host.written, (std::vector<std::string>{"hello", "world", "world"}));

  // A selection that changes before it settles restarts the wait.
  frameAfter(milliseconds(10), {});
  frameAfter(milliseconds(10), hello);
  // The wait for "world" starts here. The next frame is 500 ms after "hello" appeared but only 250
  // ms into this wait, so nothing is written until 50 ms more have passed.
  frameAfter(milliseconds(250), world);
  frameAfter(milliseconds(250), world);
  EXPECT_EQ(host.written.size(), 3u);
  frameAfter(milliseconds(50), world);
  EXPECT_EQ(host.written.size(), 4u);
}

class TextBlock : public testing::viewFrames {};

TEST_F(TextBlock, ADraggedSelectionIsCopiedOnceItSettles) {
  view = [&](const orvo::ui::Context& ctx) {
    app->textBlock(ctx, "s1/1:1", App::wideColumn, "hello world",
                   [&] { orvo::ui::Text(ctx, "hello world"); });
  };
  frame();
  orvo::ui::node* text = textNode("hello world");
  ASSERT_NE(text, nullptr);
  orvo::ui::Rect b = text->Bounds();
  // Sends one event at half the text's height and runs a frame after it, so the selection is built
  // into the view before the next event comes.
  auto pointer = [&](orvo::platform::SurfaceEventKind kind, float x) {
    orvo::platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = b.Y + b.H / 2;
    ev.Clicks = 1;
    rt->routeEvent(ev);
    frame();
  };
  pointer(orvo::platform::EventPointerMove, b.X + 1);
  pointer(orvo::platform::EventPointerDown, b.X + 1);
  // The drag stays a point inside both edges, so press and release both land on the text.
  pointer(orvo::platform::EventPointerMove, b.X + b.W - 1);
  pointer(orvo::platform::EventPointerUp, b.X + b.W - 1);
  // The release alone must not copy: the selection is recorded as waiting, and copiedFrom stays
  // empty until the time has passed.
  ASSERT_TRUE(app->selecting.has_value()) << "the selection waits to settle";
  EXPECT_TRUE(app->copiedFrom.empty());
  // Exactly the settle time is enough, since only a shorter wait is turned away.
  clock.Advance(kCopySettle);
  frame();
  EXPECT_EQ(app->copiedFrom, "s1/1:1");
  EXPECT_FALSE(app->copied.empty());
  EXPECT_EQ(app->copiedAt, clock.Now());
}

}  // namespace
}  // namespace kuvo::mac
