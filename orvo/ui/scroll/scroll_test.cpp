/*
 * Checks where scroll containers come to rest: the alignment arithmetic, reveals asked for during
 * a build, animated scrolls and the rules that turn a glide into a jump. Fixture tests run whole
 * harness frames, so a request made in a build meets real layout and its result can be read once
 * the frame ends. Offsets are read from a ScrollState bound with TrackScroll or from the
 * container's own state. Builds recreate their nodes, so node pointers are taken anew in each one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/scroll/scroll_test_support.h"
#include "orvo/ui/textbuf/text_input.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// Only the duration is set; the other fields keep their defaults.
Animation scrollCurve(int ms) {
  Animation a;
  a.Duration = milliseconds(ms);
  return a;
}

class ScrollTest : public ::testing::Test {
 protected:
  // A vertical scroller 200 high over `rows` rows of 40, remembering the
  // scroller and its rows.
  node* column(int count, float height = 200) {
    scroller = s.box()->Height(height);
    scroller->flags |= kFlagScrollY;
    // Drops the rows of the previous build, so rows[i] is the node of the current one and not of
    // an earlier frame.
    rows.clear();
    s.children(scroller, [&] {
      for (int i = 0; i < count; i++) rows.push_back(s.box()->Height(40));
    });
    return scroller;
  }

  scrollHarness s;
  node* scroller = nullptr;
  std::vector<node*> rows;
};

TEST(ScrollOffset, AlignmentTable) {
  struct row {
    const char* name;
    uint8_t align;
    double current, position;
    float size;
    double want;
  };
  // A view from 0 to 400 (no borders).
  const row rows[] = {
      {"nearest, fully visible: unchanged", ScrollNearest, 100, 150, 40, 100},
      {"nearest, below the view: just far enough for its end", ScrollNearest, 100, 600, 40, 240},
      {"nearest, above the view: its start at the top", ScrollNearest, 100, 50, 40, 50},
      {"nearest, taller than the view: its start", ScrollNearest, 100, 600, 900, 600},
      {"start", ScrollStart, 0, 600, 40, 600},
      {"centre", ScrollCenter, 0, 1000, 40, 820},
      {"end", ScrollEnd, 0, 1000, 40, 640},
  };
  for (const row& r : rows) {
    // The border is 0 and the view 400 long. Nearest below the view gives 600 + 40 - 400 = 240,
    // centre gives 1000 + 20 - 200 = 820 and end gives 1000 + 40 - 400 = 640. An element of 900
    // cannot fit, so its start wins over its end.
    EXPECT_DOUBLE_EQ(offset(r.align, r.current, r.position, r.size, 0, 400), r.want) << r.name;
  }
}

TEST_F(ScrollTest, ScrollIntoViewRevealsOnceWithTheExplicitOptions) {
  ScrollState st;
  s.frame([&] { Element::of(column(40)).TrackScroll(&st); });
  // An explicit centred request twice and a focus reveal of the same row in
  // one build: the focus reveal keeps the explicit options.
  s.frame([&] {
    Element::of(column(40)).TrackScroll(&st);
    Element row = Element::of(rows[20]);
    row.ScrollIntoView({{.Block = ScrollCenter}});
    row.ScrollIntoView({});
    reveal(s.rt, rows[20]->id);
  });
  // Row 20 starts at 800 and its middle is at 820, less half the view of 200 gives 720. A nearest
  // reveal from 0 would have stopped at 640, so the value tells which options were used.
  EXPECT_FLOAT_EQ(st.Y, 20 * 40 + 20 - 100);
  EXPECT_FLOAT_EQ(rows[20]->y + 20, scroller->y + 100) << "placed centred in this same frame";
  // The requests are used up within the frame; left over, they would pull the container back at
  // the next one.
  EXPECT_TRUE(s.rt.revealIDs.empty());
  // Nearest on a visible row changes nothing.
  s.frame([&] {
    Element::of(column(40)).TrackScroll(&st);
    // Row 19 covers 760 to 800, inside the view from 720 to 920.
    Element::of(rows[19]).ScrollIntoView({});
  });
  EXPECT_FLOAT_EQ(st.Y, 720);
}

TEST_F(ScrollTest, RightToLeftStartAlignsRightEdgesAndCountsFromTheRight) {
  ScrollState st;
  node* target = nullptr;
  auto build = [&](bool ask) {
    node* strip = s.box()->Width(200)->Height(40)->Row();
    strip->flags |= kFlagScrollX;
    strip->dir = kDirRTL | kDirExplicit;
    Element::of(strip).TrackScroll(&st);
    s.children(strip, [&] {
      for (int i = 0; i < 10; i++) {
        // Without Shrink(0) the ten cells could be squeezed into the 200 wide strip, leaving
        // nothing to scroll.
        node* cell = s.box()->Width(100)->Height(40)->Shrink(0);
        cell->dir = kDirRTL | kDirExplicit;
        if (i == 3) target = cell;
      }
    });
    if (ask) Element::of(target).ScrollIntoView({{.Inline = ScrollStart}});
    scroller = strip;
  };
  s.frame([&] { build(false); });
  EXPECT_FLOAT_EQ(st.MaxX, 800);
  // At offset 0 the first cell touches the right edge at 200, so three cells of 100 put this one's
  // right edge at -100, out of view.
  EXPECT_FLOAT_EQ(target->x + target->w, 200 - 300) << "the fourth cell from the right";
  s.frame([&] { build(true); });
  // Counted from the right, 300 is the width of the three cells before the target, so its right
  // edge meets the view's.
  EXPECT_FLOAT_EQ(st.X, 300);
  EXPECT_FLOAT_EQ(target->x + target->w, scroller->x + scroller->w);
}

TEST_F(ScrollTest, NestedContainersRevealInnermostFirst) {
  node* outer = nullptr;
  node* inner = nullptr;
  node* target = nullptr;
  auto build = [&](bool ask) {
    outer = s.box()->Height(200);
    outer->flags |= kFlagScrollY;
    s.children(outer, [&] {
      // Puts the inner box below the outer view of 200, so both containers have to move.
      s.box()->Height(500);
      inner = s.box()->Height(100);
      inner->flags |= kFlagScrollY;
      s.children(inner, [&] {
        for (int i = 0; i < 20; i++) {
          node* r = s.box()->Height(40);
          if (i == 15) target = r;
        }
      });
      // Gives the outer box room past the inner one; its range is 1100 - 200 = 900, so the
      // expected 400 is not a clamped value.
      s.box()->Height(500);
    });
    if (ask) Element::of(target).ScrollIntoView({});
  };
  s.frame([&] { build(false); });
  s.frame([&] { build(true); });
  // Row 15 ends at 640 in a view of 100, which gives 540. The row then lies at 560 to 600 in the
  // outer content, and the outer step depends on that place, so the inner one has to come first.
  EXPECT_DOUBLE_EQ(inner->st->scrollY, 15 * 40 + 40 - 100);
  EXPECT_DOUBLE_EQ(outer->st->scrollY, 500 + 100 - 200) << "the inner box's end, where the row is";
  EXPECT_GE(target->y, outer->y);
  EXPECT_LE(target->y + target->h, outer->y + outer->h);
  EXPECT_GE(target->y, inner->y);
  EXPECT_LE(target->y + target->h, inner->y + inner->h);
}

// A text-input client whose caret sits 300 points down the element.
class caretClient : public TextInputClient {
 public:
  TextInputBounds BoundsForRange(platform::TextRange r) override {
    // Kept so the test can tell which range the reveal asked about.
    asked = r;
    return {{0, 300, 0, 20}, r, true};
  }
  std::pair<int, bool> IndexForPoint(float, float) override { return {0, false}; }
  std::pair<platform::TextRange, bool> MarkedRange() override { return {{}, false}; }
  void ReplaceText(const platform::TextRange*, std::string_view) override {}
  // Reversed puts the caret at the start of the selection, 2, and not at its end, 7.
  platform::TextSelection Selection() override { return {{2, 7}, /*Reversed=*/true}; }
  void SetMarkedText(const platform::TextRange*, std::string_view, platform::TextRange) override {}
  std::pair<std::string, platform::TextRange> TextForRange(platform::TextRange r) override {
    return {"", r};
  }
  void UnmarkText() override {}

  platform::TextRange asked;
};

TEST_F(ScrollTest, RevealShowsAnInputClientsCaret) {
  auto client = std::make_shared<caretClient>();
  node* field = nullptr;
  auto build = [&](bool ask) {
    scroller = s.box()->Height(200);
    scroller->flags |= kFlagScrollY;
    s.children(scroller, [&] {
      s.box()->Height(100);
      field = s.box()->Height(600);
      field->moreExtra().textClient = client;
    });
    if (ask) Element::of(field).ScrollIntoView({});
  };
  s.frame([&] { build(false); });
  s.frame([&] { build(true); });
  EXPECT_EQ(client->asked, (platform::TextRange{2, 2})) << "the caret of a reversed selection";
  // The caret covers 400 to 420 of the content, so 220 just shows its end. Revealing the whole
  // field, which is taller than the view, would have stopped at its start, 100.
  EXPECT_DOUBLE_EQ(scroller->st->scrollY, 100 + 300 + 20 - 200);
}

TEST_F(ScrollTest, ScrollToGlidesToTheClampedTargetAndEnds) {
  ScrollState st;
  auto build = [&] { Element::of(column(40)).TrackScroll(&st); };
  s.frame(build);
  // The target lies far beyond the range of 1600 - 200 = 1400. The request is only recorded here;
  // the frames below carry it out.
  st.ScrollTo(0, 100000, scrollCurve(200));
  EXPECT_TRUE(st.Scrolling());
  s.clock.Advance(milliseconds(16));
  s.frame(build);
  EXPECT_FLOAT_EQ(st.Y, 0) << "the glide starts from where the container is placed";
  s.clock.Advance(milliseconds(16));
  s.frame(build);
  // One 16 ms step into a 200 ms curve, the offset must be strictly between the ends; a jump would
  // already show MaxY.
  EXPECT_GT(st.Y, 0);
  EXPECT_LT(st.Y, st.MaxY);
  s.settle(build);
  EXPECT_FLOAT_EQ(st.Y, 40 * 40 - 200);
  EXPECT_FLOAT_EQ(st.Y, st.MaxY);
  EXPECT_FALSE(st.Scrolling());
}

TEST_F(ScrollTest, ReducedMotionJumpsEvenForNonMotion) {
  s.reduceMotion(true);
  ScrollState st;
  auto build = [&] { Element::of(column(40)).TrackScroll(&st); };
  s.frame(build);
  Animation a = scrollCurve(300);
  // NonMotion exempts other animations from reduced motion, but a scroll has to jump all the same.
  a.NonMotion = true;
  st.ScrollTo(0, 400, a);
  // The clock has not advanced, so reaching 400 here cannot come from a glide.
  s.frame(build);
  EXPECT_FLOAT_EQ(st.Y, 400);
  EXPECT_FALSE(st.Scrolling());
  s.frame([&] {
    build();
    Element::of(rows[39]).ScrollIntoView({{.Animation = a}});
  });
  EXPECT_FLOAT_EQ(st.Y, st.MaxY) << "an animated reveal jumps too";
  EXPECT_EQ(scroller->st->wheel, nullptr);
}

TEST_F(ScrollTest, AnimatedRevealGlidesAndEndsAtItsTarget) {
  ScrollState st;
  auto build = [&](bool ask) {
    Element::of(column(40)).TrackScroll(&st);
    if (ask)
      Element::of(rows[30]).ScrollIntoView({{.Block = ScrollStart, .Animation = scrollCurve(100)}});
  };
  s.frame([&] { build(false); });
  s.frame([&] { build(true); });
  EXPECT_FLOAT_EQ(st.Y, 0) << "the glide starts with the next frame";
  ASSERT_NE(scroller->st->wheel, nullptr);
  // A reveal's glide shares the record used by wheel notches; this flag tells the two apart.
  EXPECT_TRUE(scroller->st->wheel->reveal);
  s.settle([&] { build(false); });
  // Row 30 starts at 30 * 40 = 1200, short of the end at 1400, so the start alignment is met
  // exactly.
  EXPECT_FLOAT_EQ(st.Y, 1200);
  EXPECT_EQ(scroller->st->wheel, nullptr);
}

TEST_F(ScrollTest, AHeaderFollowsItsBodysHorizontalOffset) {
  ScrollState body;
  node* header = nullptr;
  node* strip = nullptr;
  auto build = [&] {
    strip = s.box()->Width(200)->Height(40)->Row();
    strip->flags |= kFlagScrollX;
    Element::of(strip).TrackScroll(&body);
    s.children(strip, [&] { s.box()->Width(600)->Height(40)->Shrink(0); });
    header = s.box()->Width(600)->Height(20);
    Element::of(header).ScrollWith(Element::of(strip));
  };
  s.frame(build);
  // Saved now, because the next build replaces the header node.
  float unscrolled = header->x;
  // Writing the offset into the bound state is itself a request that the next frame applies. The
  // strip can scroll 600 - 200 = 400, so 150 is not clamped.
  body.X = 150;
  s.frame(build);
  EXPECT_FLOAT_EQ(header->x, unscrolled - 150);
}

TEST(MotionPolicy, ReducedMotionAndInstantFrames) {
  struct row {
    const char* name;
    bool reduce, nonMotion, instant;
    bool jumps, scrollJumps;
  };
  const row rows[] = {
      {"plain", false, false, false, false, false},
      {"reduced motion", true, false, false, true, true},
      {"reduced motion, not motion", true, true, false, false, true},
      {"instant frame", false, true, true, true, true},
  };
  for (const row& r : rows) {
    scrollHarness s;
    s.reduceMotion(r.reduce);
    s.rt.frame = 7;
    // A frame is instant only when this number equals the current one, so 7 marks frame 7 and 0
    // does not.
    s.rt.instantFrame = r.instant ? 7 : 0;
    Animation a;
    a.NonMotion = r.nonMotion;
    // The third row separates the two rules: NonMotion lifts reduced motion for jumpsNow but not
    // for scrollJumps. An instant frame makes both jump, even with NonMotion set.
    EXPECT_EQ(jumpsNow(s.rt, a), r.jumps) << r.name;
    EXPECT_EQ(scrollJumps(s.rt), r.scrollJumps) << r.name;
  }
}

TEST(ScrollDeathTest, MisuseStops) {
  ScrollState st;
  EXPECT_DEATH(st.ScrollTo(std::nanf(""), 0, {}), "ui: scroll values must be finite");
  EXPECT_DEATH(st.ScrollTo(0, 0, Animation{.Delay = milliseconds(-1)}),
               "ui: animation durations must not be negative");
  scrollHarness s;
  s.frame([&] {
    Element e = Element::of(s.box());
    // The death check runs its statement in a child process, so the element and the engine here
    // stay usable for the next one.
    EXPECT_DEATH(e.ScrollIntoView({{}, {}}),
                 "ui: ScrollIntoView takes at most one ScrollIntoViewOptions");
    EXPECT_DEATH(e.ScrollIntoView({{.Block = 4}}),
                 "ui: ScrollIntoView alignments are ScrollNearest, ScrollStart, ScrollCenter or "
                 "ScrollEnd");
  });
}

}  // namespace
}  // namespace orvo::ui
