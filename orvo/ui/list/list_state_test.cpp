/*
 * Drives a ListState by hand through the steps of a list's frame: sync takes in the element and
 * the row count, plan answers which rows to build, and remember records what a layout showed. The
 * fixture's tests lay out no real rows; they set offsets, heights and visible ranges directly and
 * check what the next sync, plan or remember makes of them. The last test instead runs whole
 * frames in a scroll harness, where a wheel glide and a scroll request meet.
 */
#include "orvo/ui/list/list_state.h"

#include <gtest/gtest.h>

#include <numeric>

#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/scroll/scroll_test_support.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {
namespace {

// A list element with a state, in a harness frame; the scroll fields of its
// state stand for what the last frames committed.
class ListStateTest : public ::testing::Test, public layoutHarness {
 protected:
  // Begins a new harness frame on each call, so a test takes the returned node in place of the one
  // from the frame before.
  node* element(float viewport = 300) {
    begin();
    node* e = box();
    e->st->h = viewport;
    return e;
  }
  // One list layout as the layout step ends it: the rows first..last were
  // visible and the offset was written.
  void laidOut(ListState& s, node& e, int first, int last, bool end, double offset) {
    // The same offset goes to remember and to scrollY, so the next sync sees a user scroll only if
    // the test changes scrollY afterwards.
    s.remember(e, first, last, end, offset, {});
    e.st->scrollY = offset;
  }
};

TEST_F(ListStateTest, EmptyList) {
  ListState s;
  node* e = element();
  s.sync(*e, 0);
  EXPECT_EQ(s.anchor, 0);
  ListState::planned p = s.plan(*e, 0);
  EXPECT_EQ(std::make_tuple(p.anchor, p.from, p.to), std::make_tuple(0, 0, 0));
  // An empty range is written as last below first, before any layout and after an empty one alike.
  EXPECT_EQ(s.Visible(), std::make_pair(0, -1));
  s.remember(*e, 0, -1, /*end=*/true, 0, {});
  EXPECT_EQ(s.Visible(), std::make_pair(0, -1));
  EXPECT_TRUE(s.AtEnd());
}

TEST_F(ListStateTest, KeyedInsertionAboveKeepsTheAnchorRowAndItsHeights) {
  std::vector<int> ids(1000);
  std::iota(ids.begin(), ids.end(), 0);
  ListState s;
  s.Key = [&](int i) { return Key(ids[i]); };
  node* e = element();
  s.sync(*e, 1000);
  // Each height equals its row number, so a height found later tells which row it came from.
  for (int r = 100; r < 110; r++) s.heights.set(r, static_cast<float>(r));
  s.inset = 7;
  laidOut(s, *e, 100, 108, false, s.heights.top(100, 0) + 7);
  double before = s.padTop - s.inset;

  // The fifty new rows get the keys 5000 to 5049, which no old row has; old row 100 thus becomes
  // row 150.
  ids.insert(ids.begin(), 50, -1);
  for (int i = 0; i < 50; i++) ids[i] = 5000 + i;
  e = element();
  rt.frame++;
  s.sync(*e, 1050);
  EXPECT_EQ(s.anchor, 150);
  EXPECT_EQ(s.padTop - s.inset, before);
  for (int r = 100; r < 110; r++) EXPECT_DOUBLE_EQ(s.heights.height(r + 50), r);
  EXPECT_EQ(s.plan(*e, 1050).anchor, 150);
}

TEST_F(ListStateTest, CursorAndPivotFollowTheirKeys) {
  std::vector<int> ids(100);
  std::iota(ids.begin(), ids.end(), 0);
  int selected = 5;
  // Reports each key as selected and no call as a change, so the cursor can be followed without a
  // real set.
  struct : Selector {
    bool clear() override { return false; }
    bool has(const Key&) const override { return true; }
    bool set(const Key&, bool) override { return false; }
    int size() const override { return 1; }
  } all;
  ListState s;
  s.Key = [&](int i) { return Key(ids[i]); };
  s.Selected = &selected;
  s.Selection = &all;
  node* e = element();
  s.sync(*e, 100);
  s.pivot = 9;
  laidOut(s, *e, 0, 9, false, 0);
  // Three rows go in at the front: the cursor moves from 5 to 8 and the pivot from 9 to 12.
  ids.insert(ids.begin(), {-1, -2, -3});
  e = element();
  s.sync(*e, 103);
  EXPECT_EQ(selected, 8);
  EXPECT_EQ(s.pivot, 12);
  // A cursor the application moved itself stays where it was put.
  laidOut(s, *e, 0, 9, false, 0);
  // Written after the layout remembered the cursor at 8. Following a key would give 41 after the
  // insertion below; the expected 40 shows that the application's value wins.
  selected = 40;
  ids.insert(ids.begin(), -4);
  e = element();
  s.sync(*e, 104);
  EXPECT_EQ(selected, 40);
  // A removed row's key is gone: the cursor goes too.
  laidOut(s, *e, 0, 9, false, 0);
  ids.erase(ids.begin() + 40);
  e = element();
  s.sync(*e, 103);
  EXPECT_EQ(selected, -1);
}

// Each case starts at offset 1000 with a viewport of 300. 1200 and 400 lie within two viewports
// (600) of it, so the difference becomes the inset; 1700 is 700 away and becomes an offset
// request. The content of 10000 ends at offset 9700, so 9699.6 counts as the end and turns
// following on.
TEST_F(ListStateTest, UserScrollsBecomeInsetOffsetOrEndRequests) {
  struct {
    const char* what;
    double to;
    double inset;
    bool offset, end, following;
  } cases[] = {
      {"small scroll moves the inset", 1200, 200, false, false, false},
      {"up by two viewports still the inset", 400, -600, false, false, false},
      {"a jump is an offset request", 1700, 0, true, false, false},
      {"near the bottom is an end request", 9699.6, 0, false, true, true},
  };
  for (const auto& c : cases) {
    ListState s;
    s.FollowEnd = true;
    s.following = false;
    node* e = element();
    s.sync(*e, 1000);
    // Cleared again after the first sync, so that a true value at the end can only come from the
    // scroll under test.
    s.following = false;
    laidOut(s, *e, 31, 40, false, 1000);
    e->st->contentH = 10000;
    rt.frame++;
    e = element();
    e->st->contentH = 10000;
    // Changing scrollY without a remember is what sync takes for a scroll by the user.
    e->st->scrollY = c.to;
    s.sync(*e, 1000);
    EXPECT_DOUBLE_EQ(s.inset, c.inset) << c.what;
    EXPECT_EQ(s.req.offset, c.offset) << c.what;
    if (c.offset) {
      EXPECT_DOUBLE_EQ(s.req.y, c.to) << c.what;
    }
    EXPECT_EQ(s.req.end, c.end) << c.what;
    EXPECT_EQ(s.following, c.following) << c.what;
    // Sync adopts the user's offset as the written one, whichever way it handled the scroll.
    EXPECT_DOUBLE_EQ(s.wroteY, c.to) << c.what;
  }
}

TEST_F(ListStateTest, VisibleAsksForAFrameWhenTheRangeChanged) {
  struct {
    bool read;
    int first, last;
    bool animating;
  } cases[] = {{true, 3, 9, true}, {true, 2, 9, false}, {false, 3, 9, false}};
  // A new frame is asked for only when Visible was read since the last layout and the range then
  // differs from 2..9.
  for (const auto& c : cases) {
    ListState s;
    node* e = element();
    s.sync(*e, 100);
    laidOut(s, *e, 2, 9, false, 0);
    if (c.read) s.Visible();
    // Cleared here so that only the remember below can set it.
    rt.animating = false;
    s.remember(*e, c.first, c.last, false, 0, {});
    EXPECT_EQ(rt.animating, c.animating);
    // The read mark lasts for one layout, whether or not the range changed.
    EXPECT_FALSE(s.read);
  }
}

TEST_F(ListStateTest, PlanBuildsTheViewportAndTwoRowsEachWay) {
  ListState s;
  node* e = element(300);
  s.sync(*e, 10000);
  s.anchor = 100;
  ListState::planned p = s.plan(*e, 10000);
  // The end is exclusive: two rows above the anchor, then twelve from it, ten for the viewport and
  // two beyond.
  EXPECT_EQ(std::make_tuple(p.anchor, p.from, p.to), std::make_tuple(100, 98, 112));
  // A row request builds a whole viewport above the target as well.
  s.ScrollTo(5000, kAlignCenter);
  EXPECT_TRUE(s.scrolled);
  p = s.plan(*e, 10000);
  // Twelve rows on each side: 5000 - 12 = 4988 and 5000 + 12 = 5012.
  EXPECT_EQ(std::make_tuple(p.anchor, p.from, p.to), std::make_tuple(5000, 4988, 5012));
  s.ScrollToEnd();
  p = s.plan(*e, 10000);
  // The range counts back from the row count, 10000 - 12 = 9988, and stops at it.
  EXPECT_EQ(std::make_tuple(p.anchor, p.from, p.to), std::make_tuple(9999, 9988, 10000));
  // Out-of-range rows are clamped when planned.
  s.ScrollIntoView(-7);
  p = s.plan(*e, 10000);
  EXPECT_EQ(std::make_tuple(p.anchor, p.from, p.to), std::make_tuple(0, 0, 12));
}

TEST_F(ListStateTest, TheRowsBuiltAreFoundByTheirElementUntilTheNextLayout) {
  ListState s;
  node* e = element();
  node* a = box();
  node* b = box();
  node* c = box();
  // b was built for two rows, as a key given twice makes it: the first counts.
  std::vector<listRow> built = {{.i = 4, .key = Key("four"), .e = a},
                                {.i = 5, .key = Key("five"), .e = b},
                                {.i = 9, .key = Key("nine"), .e = b},
                                {.i = 6, .key = Key("six"), .e = c}};
  s.remember(*e, 4, 6, false, 0, built);
  // Asserted, not expected, because the next lines dereference the result.
  ASSERT_NE(s.builtRow(b->id), nullptr);
  EXPECT_EQ(s.builtRow(b->id)->row, 5);
  EXPECT_EQ(s.builtRow(b->id)->key, Key("five"));
  EXPECT_EQ(s.builtRow(c->id)->row, 6);
  EXPECT_EQ(s.builtRow(e->id), nullptr);

  built.resize(1);
  // The element stays and its key changes, so the remembered key must be replaced along with the
  // rows.
  built[0].key = Key("four, now keyed longer than a short text holds");
  s.remember(*e, 4, 4, false, 0, built);
  EXPECT_EQ(s.builtRow(a->id)->key, Key("four, now keyed longer than a short text holds"));
  EXPECT_EQ(s.builtRow(b->id), nullptr);
  EXPECT_EQ(s.builtRow(c->id), nullptr);
}

// Row i has the key i * 10. From row 1000 the key 20000 is row 2000, exactly a thousand away and
// found; 20010 is row 2001, one too far. The key 7 belongs to no row.
TEST_F(ListStateTest, KeysAreSearchedAThousandRowsEachWay) {
  ListState s;
  s.Key = [](int i) { return Key(i * 10); };
  EXPECT_EQ(s.find(Key(5000), 0, 10000), std::make_pair(500, true));
  EXPECT_EQ(s.find(Key(20000), 1000, 10000), std::make_pair(2000, true));
  EXPECT_EQ(s.find(Key(20010), 1000, 10000), std::make_pair(-1, false));
  EXPECT_EQ(s.find(Key(7), 3, 10), std::make_pair(-1, false));
}

TEST_F(ListStateTest, StateLinkIsCutWhenTheListStateGoes) {
  node* e = element();
  {
    ListState s;
    s.sync(*e, 10);
    EXPECT_EQ(listOf(*e->st), &s);
    // A copy must not take over the element's link; it is also destroyed before s, when the scope
    // ends.
    ListState copy = s;
    EXPECT_EQ(listOf(*e->st), &s);
  }
  EXPECT_EQ(listOf(*e->st), nullptr);
}

// A scroll request of the program stops the wheel glide of the list's
// element; a new notch clears the mark and glides again.
TEST(ListScrolled, AScrollRequestStopsTheWheelGlide) {
  scrollHarness h;
  installLists(h.rt.hooks);
  ListState s;
  node* scroller = nullptr;
  // Forty rows of 40 in a box of 200 leave plenty to scroll, so the glide is not cut short by the
  // end of the content.
  auto build = [&] {
    scroller = h.box()->Height(200);
    scroller->flags |= kFlagScrollY;
    h.children(scroller, [&] {
      for (int i = 0; i < 40; i++) h.box()->Height(40);
    });
    s.sync(*scroller, 40);
  };
  h.frame(build);
  wheelScroll(h.rt, *scroller->st, 0, 200);
  h.clock.Advance(std::chrono::milliseconds(20));
  h.frame(build);
  // Without a running glide here, the null check after ScrollTo would prove nothing.
  ASSERT_NE(scroller->st->wheel, nullptr);
  s.ScrollTo(3, kAlignStart);
  h.clock.Advance(std::chrono::milliseconds(20));
  h.frame(build);
  EXPECT_EQ(scroller->st->wheel, nullptr);
  wheelScroll(h.rt, *scroller->st, 0, 200);
  // The notch itself clears the mark, before the next frame runs; that frame then lets the new
  // glide go on.
  EXPECT_FALSE(s.scrolled);
  h.clock.Advance(std::chrono::milliseconds(20));
  h.frame(build);
  EXPECT_NE(scroller->st->wheel, nullptr);
}

}  // namespace
}  // namespace orvo::ui
