// The per-frame queries of Element and the Context accessors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/widgets/router.h"

namespace orvo::ui {
namespace {

class Queries : public apitest::apiFixture {};

// The first frame only learns the ids. The clicks are then written into the committed states by
// hand, and the second frame must report the plain one and keep the inner one quiet.
TEST_F(Queries, ClicksOnDisabledElementsAreNotReported) {
  uint64_t inner = 0, plain = 0;
  std::vector<bool> innerClicked, plainClicked, innerDisabled;
  view = [&](Context& ctx) {
    Box(ctx).Disabled(true).Children([&] {
      Element e = Box(ctx);
      inner = e.ID();
      innerClicked.push_back(e.Clicked());
      innerDisabled.push_back(e.IsDisabled());
    });
    Element p = Box(ctx);
    plain = p.ID();
    plainClicked.push_back(p.Clicked());
    plainClicked.push_back(p.Clicked());
    EXPECT_NE(p.node()->flags & kFlagPressTarget, 0u) << "asking marks the element clickable";
  };
  frame();
  stateOf(inner)->clicks = 1;
  stateOf(plain)->clicks = 1;
  // Emptied so that index 0 is the first answer of the second frame and not a leftover of the
  // first.
  innerClicked.clear();
  plainClicked.clear();
  frame();
  EXPECT_EQ(innerClicked.front(), false);
  // Only the outer box was disabled, so a true answer for the inner one has to come from its
  // parents, the walk node::IsDisabled makes.
  EXPECT_EQ(innerDisabled.front(), true);
  // Two queries in a pass and two passes give four entries: 0 and 1 come from the pass that sees
  // the click, 2 and 3 from the repeat, where the click is used up.
  ASSERT_EQ(plainClicked.size(), 4u) << "a reported click runs another pass";
  EXPECT_TRUE(plainClicked[0]);
  EXPECT_TRUE(plainClicked[1]) << "asked twice in one pass, true both times";
  EXPECT_FALSE(plainClicked[2]);
}

TEST_F(Queries, NothingToReportConsumesNothing) {
  std::vector<bool> inView;
  view = [&](Context& ctx) {
    Element e = Box(ctx).Height(10);
    EXPECT_TRUE(e.DroppedFiles().empty());
    auto [dx, dy, dragging] = e.Dragged();
    EXPECT_FALSE(dragging);
    inView.push_back(e.InView());
  };
  frame();
  // A reported click or drop makes the frame build again, so a single pass shows that queries with
  // an empty answer do not.
  EXPECT_EQ(rt->passes, 1);
  frame();
  // The view adds one entry per pass, so a list of exactly two also shows that the second frame
  // needed no repeat.
  EXPECT_EQ(inView, (std::vector<bool>{false, true})) << "not committed in its first frame";
}

TEST_F(Queries, DroppedFilesAreReportedOnce) {
  uint64_t id = 0;
  std::vector<std::vector<std::string>> seen;
  view = [&](Context& ctx) {
    Element e = Box(ctx);
    id = e.ID();
    seen.push_back(e.DroppedFiles());
  };
  frame();
  // Stands in for a real drop by filling the committed state directly.
  stateOf(id)->dropped = {"/tmp/a.txt"};
  seen.clear();
  frame();
  // The first pass takes the file and causes a repeat, and the repeat finds the list already
  // empty.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"/tmp/a.txt"}));
  EXPECT_TRUE(seen[1].empty());
}

TEST_F(Queries, TabStopFalseStaysFocusableButLeavesTheTabOrder) {
  view = [](Context& ctx) {
    Element e = Box(ctx).TabStop(false);
    EXPECT_NE(e.node()->flags & kFlagFocusable, 0u);
    EXPECT_NE(e.node()->flags & kFlagNotTabStop, 0u);
    // Turning the tab stop back on clears the one flag that took the element out of the order;
    // node::TabStop sets the focusable flag either way.
    e.TabStop(true);
    EXPECT_EQ(e.node()->flags & kFlagNotTabStop, 0u);
  };
  frame();
}

TEST_F(Queries, CoordinatesGoThroughTheCommittedBox) {
  std::pair<float, float> toWindow;
  std::tuple<float, float, bool> toLocal, fromNothing;
  view = [&](Context& ctx) {
    // This box pushes the next one down by 10, so the local point (1, 2) of e is (1, 12) in the
    // window, and the way back gives (1, 2) again.
    Box(ctx).Height(10);
    Element e = Box(ctx).Height(20);
    toWindow = e.LocalToWindow(1, 2);
    toLocal = e.WindowToLocal(1, 12);
    // An element without a node has no box to convert through and answers zeros and false.
    fromNothing = Element().WindowToLocal(1, 12);
  };
  frame();
  // The conversions use the box committed by the frame before, so the values that count are the
  // ones the second frame writes over the first.
  frame();
  EXPECT_EQ(toWindow, (std::pair<float, float>{1, 12}));
  EXPECT_EQ(toLocal, (std::tuple<float, float, bool>{1, 2, true}));
  EXPECT_EQ(fromNothing, (std::tuple<float, float, bool>{0, 0, false}));
}

TEST_F(Queries, FocusAndAutoFocus) {
  uint64_t first = 0, second = 0;
  bool focusSecond = false;
  view = [&](Context& ctx) {
    first = Box(ctx).AutoFocus().ID();
    Element b = Box(ctx);
    second = b.ID();
    if (focusSecond) b.Focus();
  };
  frame();
  EXPECT_EQ(rt->focused, first) << "focused in the frame it appeared";
  // Cleared by hand, so that focus taken a second time would show up in the next check.
  rt->focused = 0;
  frame();
  EXPECT_EQ(rt->focused, 0u) << "only in that frame";
  focusSecond = true;
  frame();
  EXPECT_EQ(rt->focused, second);
}

TEST_F(Queries, ALinkOpensItsTargetWhenClicked) {
  // Records the URLs it is asked to open, which lets the test compare them.
  struct urlHost : frametest::recordingHost {
    void openURL(const std::string& url, std::function<void(base::Error)>) override {
      opened.push_back(url);
    }
    std::vector<std::string> opened;
  } urls;
  uint64_t id = 0;
  // The test needs its own host, so it builds and drives a window itself and leaves the fixture's
  // view and frame() alone.
  std::unique_ptr<engine> window = frametest::testRuntime(
      [&](context& c) {
        Context ctx = makeContext(&c);
        Element link = Link(ctx, "Docs", "https://example.com/docs");
        id = link.ID();
        EXPECT_EQ(link.node()->role, RoleLink);
      },
      urls);
  window->runFrame();
  EXPECT_TRUE(urls.opened.empty());
  window->states.at(id)->clicks = 1;
  // The click was written straight into the state, so the window is told of a change before it
  // runs the next frame.
  window->changed();
  window->runFrame();
  EXPECT_EQ(urls.opened, (std::vector<std::string>{"https://example.com/docs"}));
  window->close();
}

// A path goes to the router whose page holds the link, a URL to the host;
// outside every router a path opens as a URL too.
TEST_F(Queries, ALinkFollowsAPathOnTheRouterOfItsPage) {
  struct urlHost : frametest::recordingHost {
    void openURL(const std::string& url, std::function<void(base::Error)>) override {
      opened.push_back(url);
    }
    std::vector<std::string> opened;
  } urls;
  Router router;
  router.Push("/docs/a");
  uint64_t inPage = 0, web = 0, outside = 0;
  std::unique_ptr<engine> window = frametest::testRuntime(
      [&](context& c) {
        Context ctx = makeContext(&c);
        router.View(ctx, [&](Route*) {
          inPage = Link(ctx, "Next", "../b").ID();
          web = Link(ctx, "Site", "https://example.com").ID();
        });
        outside = Link(ctx, "Elsewhere", "/c").ID();
      },
      urls);
  window->runFrame();
  // One click per frame, so the URLs are recorded in the order of this list.
  for (uint64_t id : {web, outside, inPage}) {  // the push last: it changes the page
    window->states.at(id)->clicks = 1;
    window->changed();
    window->runFrame();
  }
  // The link resolves like a relative URL: from /docs/a the last segment is dropped, leaving
  // /docs/, then .. goes up to the root and b is added, which gives /b.
  EXPECT_EQ(router.Location(), "/b");
  EXPECT_EQ(urls.opened, (std::vector<std::string>{"https://example.com", "/c"}));
  window->close();
}

class Accessors : public apitest::apiFixture {};

TEST_F(Accessors, ZoomAnnouncementsAndInstantFrames) {
  int f = 0;
  view = [&](Context& ctx) {
    // The view can run several times in one frame. Skipping the repeats makes f count frames and
    // keeps the requests below from being made twice.
    if (rt->pass > 0) return;
    f++;
    if (f == 1) {
      EXPECT_EQ(ctx.Zoom(), 1);
      ctx.SetZoom(1.25f);
      // The new zoom can be read back at once, within the frame that set it.
      EXPECT_EQ(ctx.Zoom(), 1.25f);
      // An empty announcement is dropped, which is why the list below holds only the second text.
      ctx.Announce("");
      ctx.Announce("Saved");
      EXPECT_EQ(rt->announcements, (std::vector<std::string>{"Saved"}));
      EXPECT_FALSE(ctx.Instant());
      ctx.DisableAnimations();
      EXPECT_TRUE(ctx.Instant());
      return;
    }
    EXPECT_FALSE(ctx.Instant()) << "only the frame that asked";
    // The text announced in the first frame is gone by the time the second one builds.
    EXPECT_TRUE(rt->announcements.empty());
  };
  frame();
  frame();
  EXPECT_EQ(f, 2);
}

TEST_F(Accessors, ActivityIsReadAndRemembered) {
  view = [](Context& ctx) { EXPECT_TRUE(ctx.WindowActive()); };
  frame();
  // Asking for the activity leaves a mark on the engine, and this checks the mark as well as the
  // answer.
  EXPECT_TRUE(rt->activeRead);
}

TEST_F(Accessors, ClipboardOutcomesAskForAFrame) {
  struct clipHost : frametest::recordingHost {
    void writeClipboardThen(const std::string& text,
                            std::function<void(base::Error)> done) override {
      written = text;
      // The callback is kept and not run, so the test decides when the write finishes.
      later = std::move(done);
    }
    std::string written;
    std::function<void(base::Error)> later;
  } clip;
  std::unique_ptr<engine> window = frametest::testRuntime(
      [](context& c) {
        makeContext(&c).WriteClipboardThen("copied",
                                           [](base::Error err) { EXPECT_TRUE(err.IsNull()); });
      },
      clip);
  window->runFrame();
  EXPECT_EQ(clip.written, "copied");
  // Counted after the frame has run, so that only requests caused by the outcome are compared.
  int asked = clip.frameRequests;
  // Calling an empty std::function throws, so the test stops here if no callback arrived.
  ASSERT_TRUE(clip.later);
  clip.later(base::Error());
  EXPECT_EQ(clip.frameRequests, asked + 1);
  window->close();
  clip.later(base::Error());  // after the window closed: the callback only
  EXPECT_EQ(clip.frameRequests, asked + 1);
}

TEST_F(Accessors, AKeptContextAnswersZeroValues) {
  Context kept;
  // Copies the context out of the frame, which is the misuse that the checks below are about.
  view = [&](Context& ctx) { kept = ctx; };
  frame();
  auto check = [&] {
    EXPECT_EQ(kept.Size(), (std::pair<float, float>{0, 0}));
    EXPECT_EQ(kept.Theme(), Theme{});
    EXPECT_EQ(kept.Locale(), "");
    EXPECT_FALSE(kept.Shortcut(platform::ModSuper, platform::KeyEnter));
    EXPECT_FALSE(kept.Instant());
    EXPECT_EQ(kept.ReadClipboard(), "");
    kept.Announce("ignored");
  };
  check();  // outside a frame
  rt->close();
  check();  // the window closed
  // Neither call to Announce in check may have left anything behind.
  EXPECT_TRUE(rt->announcements.empty());
}

}  // namespace
}  // namespace orvo::ui
