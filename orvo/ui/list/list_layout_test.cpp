#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout_values.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/list/list_test_support.h"
#include "orvo/ui/scroll/scroll_test_support.h"
#include "orvo/ui/style/theme.h"

namespace orvo::ui {
namespace {

// Frames of a 400 x 300 window holding one list that fills it; rows are
// boxes of the height rowH gives.
class ListLayoutTest : public ::testing::Test {
 protected:
  ListLayoutTest() { installLists(h.rt.hooks); }

  void frame() {
    h.frame([this] {
      list = coreList(h.rt.c, &s, n,
                      [this](const ListRow& r) { h.box()->Height(rowH(r.Index))->Width(10); });
      list->Height(300)->Shrink(0);
      if (style) style(list);
    });
  }
  // The laid-out top of row i in the list element, or NaN when not built.
  float topOf(int i) const {
    for (node* c = list->first; c != nullptr; c = c->next) {
      if (c->listRow && c->rowIndex == i) return c->y;
    }
    return std::nanf("");
  }
  int built() const {
    int count = 0;
    for (node* c = list->first; c != nullptr; c = c->next) count += c->listRow ? 1 : 0;
    return count;
  }

  scrollHarness h;
  ListState s;
  int n = 100;
  std::function<float(int)> rowH = [](int) { return 20.0f; };
  std::function<void(node*)> style;
  node* list = nullptr;
};

TEST_F(ListLayoutTest, RowsTheEstimateOversizedAreBuiltLateWithoutAHole) {
  s.FollowEnd = true;
  frame();
  // The plan built 12 rows for an estimate of 32 points; at 20 points the
  // viewport needs 15 and the overscan 2 more, built during layout.
  EXPECT_EQ(built(), 17);
  EXPECT_FLOAT_EQ(topOf(99), 280);
  for (int i = 85; i < 99; i++) EXPECT_FLOAT_EQ(topOf(i), topOf(i + 1) - 20) << i;
  EXPECT_EQ(s.Visible(), std::make_pair(85, 99));
  EXPECT_TRUE(s.AtEnd());
  EXPECT_DOUBLE_EQ(list->st->scrollY, 100 * 20 - 300);
}

TEST_F(ListLayoutTest, ShortContentFollowsJustify) {
  n = 3;
  struct {
    Align justify;
    float top;
  } cases[] = {{kAlignUnset, 0}, {kAlignCenter, 120}, {kAlignEnd, 240}};
  for (const auto& c : cases) {
    style = [&](node* e) { e->Justify(c.justify); };
    s.ScrollToEnd();
    frame();
    EXPECT_FLOAT_EQ(topOf(0), c.top) << int(c.justify);
    EXPECT_FLOAT_EQ(topOf(2), c.top + 40) << int(c.justify);
  }
}

TEST_F(ListLayoutTest, ScrollRequestsPlaceTheirRow) {
  style = [](node* e) { e->Padding({10}); };
  frame();
  s.ScrollTo(50, kAlignEnd);
  frame();
  EXPECT_FLOAT_EQ(topOf(50) + 20, 290);
  s.ScrollTo(50, kAlignCenter);
  frame();
  EXPECT_FLOAT_EQ(topOf(50), 140);
  s.ScrollTo(50, kAlignStart);
  frame();
  EXPECT_FLOAT_EQ(topOf(50), 10);
  // A fully visible row does not move; one below the view comes up to the
  // bottom edge.
  s.ScrollIntoView(55);
  frame();
  EXPECT_FLOAT_EQ(topOf(50), 10);
  s.ScrollIntoView(70);
  frame();
  EXPECT_FLOAT_EQ(topOf(70) + 20, 290);
}

TEST_F(ListLayoutTest, ScrollToUnderAPinnedHeaderKeepsTheRowVisible) {
  s.Header = [](int i) { return i % 10 == 0; };
  frame();
  s.ScrollTo(45, kAlignStart);
  frame();
  // Row 40 heads the section and is built beside the window.
  EXPECT_FALSE(std::isnan(topOf(40)));
  EXPECT_FLOAT_EQ(topOf(45), 20);
}

TEST_F(ListLayoutTest, TheSectionHeaderPinsAndTheNextOnePushesItOut) {
  s.Header = [](int i) { return i % 10 == 0; };
  frame();
  s.ScrollTo(45, kAlignStart);
  frame();
  EXPECT_FLOAT_EQ(topOf(40), 0);
  node* header = nullptr;
  for (node* c = list->first; c != nullptr; c = c->next) {
    if (c->rowIndex == 40) header = c;
  }
  ASSERT_NE(header, nullptr);
  EXPECT_NE(header->flags & kFlagAbsolute, 0u);
  // Row 50 heads the next section 10 points below the top: it pushes the
  // pinned header 10 points up.
  s.req = listRequest{.set = true, .offset = true, .y = 50 * 20 - 10};
  frame();
  EXPECT_FLOAT_EQ(topOf(50), 10);
  EXPECT_FLOAT_EQ(topOf(40), -10);
}

// The header of a long section is sought once when the list moves down it;
// a steady frame asks only about the rows it builds and pins, however far
// above the header is.
TEST_F(ListLayoutTest, AFarSectionHeaderIsNotSoughtAgainEveryFrame) {
  n = 100000;
  int asked = 0;
  s.Header = [&](int i) {
    asked++;
    return i == 0;
  };
  frame();
  s.ScrollToEnd();
  frame();
  frame();
  asked = 0;
  frame();
  EXPECT_LE(asked, 100);
  EXPECT_FLOAT_EQ(topOf(0), 0) << "the section's header stays pinned";
}

TEST_F(ListLayoutTest, AppendedRowsGlideInWhileFollowing) {
  Animation glide{.Duration = std::chrono::milliseconds(200)};
  for (bool reduced : {false, true}) {
    h.reduceMotion(reduced);
    s = ListState{};
    s.FollowEnd = true;
    s.FollowAnimation = &glide;
    n = 30;
    rowH = [](int i) { return i == 30 ? 40.0f : 20.0f; };
    frame();
    h.settle([this] { frame(); });
    EXPECT_FLOAT_EQ(topOf(29), 280);
    n = 31;
    h.clock.Advance(std::chrono::milliseconds(16));
    frame();
    if (reduced) {
      EXPECT_FLOAT_EQ(topOf(30), 260);
      EXPECT_FALSE(h.rt.animating);
      continue;
    }
    // The new row starts where the old end was and slides up by its height.
    EXPECT_FLOAT_EQ(topOf(30), 300);
    EXPECT_TRUE(h.rt.animating);
    h.settle([this] { frame(); });
    EXPECT_FLOAT_EQ(topOf(30), 260);
    EXPECT_TRUE(s.AtEnd());
  }
}

// While the last row grows every frame, as a streamed answer does, the
// glide keeps the rows above it sliding in from where the old end was; the
// rows it brings in at the top are built with the rest of the plan, so that
// what a row built in two frames running holds replays its layout rather
// than being laid out afresh, and only the growing row's is.
TEST_F(ListLayoutTest, AGlideBuildsTheRowsItShowsInThePlan) {
  Animation glide{.Duration = std::chrono::milliseconds(500)};
  s.FollowEnd = true;
  s.FollowAnimation = &glide;
  n = 60;
  float grown = 20;
  rowH = [&](int i) { return i == n - 1 ? grown : 20.0f; };
  frame();
  h.settle([this] { frame(); });
  std::vector<int> before;
  int laidAfresh = 0;
  for (int chunk = 0; chunk < 12; chunk++) {
    grown += 30;
    h.clock.Advance(std::chrono::milliseconds(16));
    frame();
    std::vector<int> now;
    for (node* c = list->first; c != nullptr; c = c->next) {
      if (!c->listRow) continue;
      now.push_back(c->rowIndex);
      const bool again = std::find(before.begin(), before.end(), c->rowIndex) != before.end();
      // The row itself is laid out again when the rows before it in the
      // container change; what it holds is not.
      const node* content = c->first;
      if (again && c->rowIndex != n - 1 && content != nullptr && (content->lay & kLayReplayed) == 0)
        laidAfresh++;
    }
    before = now;
  }
  EXPECT_TRUE(h.rt.animating) << "the glide is under way";
  EXPECT_EQ(laidAfresh, 0) << "the rows built in the frame before replay what they hold";
}

TEST_F(ListLayoutTest, AMillionRowsBuildOnlyTheViewport) {
  n = 1000000;
  std::vector<int> ids(static_cast<size_t>(n));
  std::iota(ids.begin(), ids.end(), 0);
  s.Key = [&](int i) { return Key(ids[static_cast<size_t>(i)]); };
  frame();
  for (int step = 0; step < 3; step++) {
    s.ScrollTo(400000 + step * 1000, kAlignCenter);
    frame();
    auto [first, last] = s.Visible();
    // A row request builds a viewport above the target too.
    EXPECT_LE(built(), 2 * (last - first + 1) + 4 + 3);
    frame();
    std::tie(first, last) = s.Visible();
    EXPECT_LE(built(), last - first + 1 + 4 + 3);
  }
  s.ScrollToEnd();
  frame();
  EXPECT_TRUE(s.AtEnd());
  EXPECT_FLOAT_EQ(topOf(n - 1), 280);

  // Rows inserted above the anchor leave it where it is on screen.
  s.ScrollTo(500000, kAlignStart);
  frame();
  frame();
  float before = topOf(500000);
  ids.insert(ids.begin(), 50, -1);
  for (int i = 0; i < 50; i++) ids[static_cast<size_t>(i)] = -1 - i;
  n += 50;
  frame();
  EXPECT_FLOAT_EQ(topOf(500050), before);
}

// A list read down from its top has measured every row, and then places
// them as a column would: a row's top, scroll offset added back, is the
// running sum of the heights above it in float and in order, not their exact
// sum, so that edges on half a pixel round as a column's did. The heights
// are fractional and the list long enough for the two sums to part.
TEST_F(ListLayoutTest, ARowSitsAtTheFloatRunningSumOfTheHeightsAboveIt) {
  n = 1500;
  rowH = [](int i) { return 17.3f + static_cast<float>(i % 7) * 0.45f; };
  std::vector<float> column(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i < n; i++) column[static_cast<size_t>(i) + 1] = column[i] + rowH(i);
  double exact = 0;
  for (int i = 0; i < n; i++) exact += rowH(i);
  ASSERT_NE(column.back(), static_cast<float>(exact)) << "the fixture must part the sums";
  frame();
  for (int row = 0; row < n; row += 10) {
    s.ScrollTo(row, kAlignStart);
    frame();
  }
  struct {
    const char* name;
    std::function<void()> scroll;
  } cases[] = {
      {"a row near the end at the top", [&] { s.ScrollTo(n - 40, kAlignStart); }},
      {"a row near the end centred", [&] { s.ScrollTo(n - 12, kAlignCenter); }},
      {"the end", [&] { s.ScrollToEnd(); }},
  };
  for (const auto& c : cases) {
    c.scroll();
    frame();
    frame();
    double offset = list->st->scrollY;
    auto [first, last] = s.Visible();
    ASSERT_LT(first, last) << c.name;
    for (int i = first; i <= last; i++) {
      ASSERT_FALSE(std::isnan(topOf(i))) << c.name << " " << i;
      EXPECT_EQ(static_cast<float>(topOf(i) + offset), column[static_cast<size_t>(i)])
          << c.name << ", row " << i;
    }
  }
  // At the foot the offset is the column's: its content less its height.
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(static_cast<float>(list->st->scrollY + 300), column.back());
}

TEST_F(ListLayoutTest, ARevealThroughAListPinsTheRevealedRow) {
  n = 1000;
  frame();
  ASSERT_TRUE(h.rt.hooks.relayoutList);
  node* row = nullptr;
  for (node* c = list->first; c != nullptr; c = c->next) {
    if (c->rowIndex == 5) row = c;
  }
  ASSERT_NE(row, nullptr);
  std::optional<float> at = h.rt.hooks.relayoutList(*list, *row, 60);
  ASSERT_TRUE(at.has_value());
  EXPECT_FLOAT_EQ(*at, 40);  // row 5 starts 100 points down; the offset is 60
  EXPECT_DOUBLE_EQ(list->st->scrollY, 60);
}

TEST_F(ListLayoutTest, AClickOnARowChoosesIt) {
  int selected = -1;
  s.Selected = &selected;
  frame();
  state* row = nullptr;
  for (node* c = list->first; c != nullptr; c = c->next) {
    if (c->rowIndex == 3) row = c->st;
  }
  ASSERT_NE(row, nullptr);
  row->clicks = 1;
  frame();
  EXPECT_EQ(selected, 3);
  EXPECT_TRUE(list->st->changed);
  for (node* c = list->first; c != nullptr; c = c->next) {
    EXPECT_EQ(c->checked, c->rowIndex == 3 ? kChecked : 1) << c->rowIndex;
  }
  EXPECT_NE(list->flags & kFlagFocusable, 0u);
}

TEST_F(ListLayoutTest, SelectedRowsRoundTheOuterCornersAndTheCursorShowsARing) {
  keySet sel;
  sel.keys = {3, 4};
  s.Selection = &sel;
  Theme t = h.rt.passTheme;
  t.Radius = 6;
  h.rt.setPassTheme(t);
  frame();
  s.lead = 6;
  h.rt.focused = list->id;
  h.rt.focusVisible = true;
  frame();
  float r = 6;
  struct {
    int row;
    std::array<float, 4> radius;
    bool ring;
  } cases[] = {
      {3, {r, r, 0, 0}, false},
      {4, {0, 0, r, r}, false},
      {5, {r, r, r, r}, false},
      {6, {r, r, r, r}, true},  // the cursor row, not selected
  };
  for (const auto& c : cases) {
    node* row = nullptr;
    for (node* e = list->first; e != nullptr; e = e->next) {
      if (e->rowIndex == c.row) row = e;
    }
    ASSERT_NE(row, nullptr) << c.row;
    EXPECT_EQ(row->radius, c.radius) << c.row;
    EXPECT_EQ(static_cast<bool>(row->rare().paintAfterFn), c.ring) << c.row;
  }
}

TEST_F(ListLayoutTest, RowDoubleClickedAnswersInsideItsRow) {
  int selected = -1;
  s.Selected = &selected;
  std::vector<int> doubled;
  std::unordered_map<int, uint64_t> inner;
  auto build = [&] {
    list = coreList(h.rt.c, &s, n, [&](const ListRow& r) {
      node* b = h.box()->Height(20)->Width(10);
      inner[r.Index] = b->id;
      if (rowDoubleClicked(*b)) doubled.push_back(r.Index);
    });
    list->Height(300)->Shrink(0);
  };
  h.frame(build);
  for (node* e = list->first; e != nullptr; e = e->next) {
    if (e->rowIndex == 3 || e->rowIndex == 4) e->st->doubleClicks = 1;
  }
  h.rt.hover = {list->id, inner[3]};  // the pointer is over row 3's content
  h.frame(build);
  EXPECT_EQ(doubled, std::vector<int>{3});
  EXPECT_FALSE(rowDoubleClicked(*list));
}

TEST_F(ListLayoutTest, RowsBuiltLateTakeTheThemeOfTheList) {
  auto own = std::make_shared<Theme>(h.rt.passTheme);
  own->Radius = 9;
  int selected = -1;
  s.Selected = &selected;
  std::vector<float> radii;
  // Rows far shorter than the estimate: most are built late, in layout.
  h.frame([&] {
    node* panel = h.box();
    panel->moreExtra().themed = own;
    h.children(panel, [&] {
      list = coreList(h.rt.c, &s, n, [&](const ListRow&) {
        radii.push_back(h.rt.passTheme.Radius);  // what the row's own widgets would read
        h.box()->Height(10)->Width(10);
      });
      list->Height(300)->Shrink(0);
    });
  });
  ASSERT_GT(built(), 25);
  for (node* c = list->first; c != nullptr; c = c->next) {
    EXPECT_EQ(c->radius, (std::array<float, 4>{9, 9, 9, 9})) << c->rowIndex;
  }
  EXPECT_EQ(radii, std::vector<float>(radii.size(), 9));
}

TEST_F(ListLayoutTest, AGridListCountsItsColumnsFromItsWidth) {
  struct {
    float width, cell, gap;
    int columns;
  } cases[] = {
      {400, 90, 10, 4},  // (400 + 10) / (90 + 10)
      {250, 90, 10, 2},
      {50, 90, 10, 1},
      {400, 0, 0, 1},  // no cell width: one column
  };
  for (const auto& c : cases) {
    ListState grid;
    auto build = [&] {
      node* e = h.box()->Width(c.width)->Height(300)->GapX(c.gap);
      e->flags |= kFlagScrollY;
      e->moreExtra().gridFit = c.cell;
      buildList(
          h.rt.c, *e, *e, &grid, 20, [&](const ListRow&) { h.box()->Height(20); }, kListGrid);
    };
    h.frame(build);
    EXPECT_EQ(grid.columns, c.columns) << c.width;
    EXPECT_EQ(h.rt.animating, c.columns != 1) << "a changed count asks for a frame";
    h.frame(build);
    EXPECT_FALSE(h.rt.animating) << c.width;
  }
}

// Through random scrolls, scroll requests, rows that come, go or move
// above, in and below the view, rows that change height and a list that
// changes width, every frame of a keyed list builds the rows in view and
// places them as a column of their heights and gaps: no hole, no overlap,
// no space past either end of the content, an offset within it, Visible()
// the rows it shows, a row asked for at the top there, a following list at
// its end, and the row at the top kept in place when rows come, go or
// change height above it.
TEST_F(ListLayoutTest, RandomChangesKeepTheRowsInViewAColumnOfTheirHeights) {
  const float heights[] = {12, 20, 20, 33.5f, 47, 90};
  for (uint32_t seed = 1; seed <= 24; seed++) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<int64_t> ids;
    std::unordered_map<int64_t, float> tall;
    int64_t made = 0;
    auto insert = [&](int at, int count) {
      for (int k = 0; k < count; k++) {
        tall[made] = heights[pick(0, 5)];
        ids.insert(ids.begin() + at + k, made++);
      }
      n = static_cast<int>(ids.size());
    };
    auto erase = [&](int at, int count) {
      ids.erase(ids.begin() + at, ids.begin() + at + count);
      n = static_cast<int>(ids.size());
    };
    const float gap = static_cast<float>(pick(0, 2)) * 3.25f;
    s = ListState{};
    s.FollowEnd = seed % 3 == 0;
    s.Key = [&](int i) { return Key(ids[static_cast<size_t>(i)]); };
    rowH = [&](int i) { return tall[ids[static_cast<size_t>(i)]]; };
    style = [&](node* e) { e->GapY(gap); };
    h.w = 400;
    insert(0, pick(0, 300));
    frame();
    for (int step = 0; step < 80; step++) {
      const std::string at = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const auto [first, last] = s.Visible();
      const bool shown = n > 0 && first <= last;
      const bool following = s.FollowEnd && s.AtEnd();
      std::optional<std::pair<int64_t, float>> kept;  // the top row's key and top
      std::optional<int> atTop;
      auto keep = [&] { kept = {{ids[static_cast<size_t>(first)], topOf(first)}}; };
      const int what = pick(0, 11);
      if (what == 0) {
        list->st->scrollY = std::uniform_real_distribution<double>(0, list->st->contentH)(rng);
      } else if (what == 1 && n > 0) {
        atTop = pick(0, n - 1);
        s.ScrollTo(*atTop, kAlignStart);
      } else if (what == 2 && n > 0) {
        s.ScrollTo(pick(0, n - 1), pick(0, 1) == 0 ? kAlignCenter : kAlignEnd);
      } else if (what == 3) {
        s.ScrollToEnd();
      } else if (what == 4 && shown && !following) {
        keep();
        insert(pick(0, first), pick(1, 30));
      } else if (what == 5 && shown && first > 0 && !following) {
        keep();
        const int from = pick(0, first - 1);
        erase(from, pick(1, first - from));
      } else if (what == 6) {
        if (pick(0, 1) == 0 || n == 0) {
          insert(pick(shown ? last + 1 : 0, n), pick(1, 40));
        } else {
          const int from = pick(shown ? std::min(n - 1, last + 1) : 0, n - 1);
          erase(from, pick(1, n - from));
        }
      } else if (what == 7 && n > 0) {
        for (int k = pick(1, 8); k > 0; k--) {
          tall[ids[static_cast<size_t>(pick(0, n - 1))]] = heights[pick(0, 5)];
        }
      } else if (what == 8 && shown) {
        for (int r = first; r <= last; r++) {
          if (pick(0, 2) == 0) tall[ids[static_cast<size_t>(r)]] = heights[pick(0, 5)];
        }
      } else if (what == 9 && shown && first > 0 && !following) {
        keep();
        for (int k = pick(1, 4); k > 0; k--) {
          tall[ids[static_cast<size_t>(pick(std::max(0, first - 6), first - 1))]] =
              heights[pick(0, 5)];
        }
      } else if (what == 10 && n > 1) {
        // A row moves: its key is found where it went.
        const int from = pick(0, n - 1);
        const int64_t id = ids[static_cast<size_t>(from)];
        ids.erase(ids.begin() + from);
        ids.insert(ids.begin() + pick(0, n - 1), id);
      } else if (what == 11) {
        h.w = static_cast<float>(pick(300, 400));
      }
      frame();

      std::vector<const node*> rows;
      for (const node* c = list->first; c != nullptr; c = c->next) {
        if (c->listRow) rows.push_back(c);
      }
      if (n == 0) {
        ASSERT_TRUE(rows.empty()) << at;
        continue;
      }
      ASSERT_FALSE(rows.empty()) << at;
      for (size_t k = 0; k < rows.size(); k++) {
        ASSERT_EQ(rows[k]->h, rowH(rows[k]->rowIndex)) << at << " row " << rows[k]->rowIndex;
        if (k == 0) continue;
        ASSERT_LT(rows[k - 1]->rowIndex, rows[k]->rowIndex) << at << ": the rows in row order";
        // Rows a request planned and the window then left stay built off
        // screen where their heights put them; the rows in view run on
        // without a gap.
        if (rows[k]->y < 300 && rows[k - 1]->y + rows[k - 1]->h > 0) {
          ASSERT_EQ(rows[k]->rowIndex, rows[k - 1]->rowIndex + 1) << at;
        }
        if (rows[k]->rowIndex == rows[k - 1]->rowIndex + 1) {
          ASSERT_NEAR(rows[k]->y, rows[k - 1]->y + rows[k - 1]->h + gap, 0.01)
              << at << " row " << rows[k]->rowIndex;
        }
      }
      const node& top = *rows.front();
      const node& bottom = *rows.back();
      const float end = bottom.y + bottom.h;
      ASSERT_LE(top.y, 0.01f) << at << ": space above the first row";
      if (top.rowIndex == 0) {
        ASSERT_NEAR(top.y, -list->st->scrollY, 0.01) << at;
      }
      // Rows past the view's foot, or a scrolled list, leave no space below.
      if (bottom.rowIndex < n - 1 || top.rowIndex > 0 || top.y < -0.01f) {
        ASSERT_GE(end, 300 - 0.01f) << at << ": space below the rows";
      }
      ASSERT_GE(list->st->scrollY, 0) << at;
      // The rows shown, but for one that touches an edge of the view to a
      // rounding of its place, which either answer may count.
      const auto [shownFirst, shownLast] = s.Visible();
      for (const node* r : rows) {
        const bool edge = std::abs(r->y + r->h) < 0.01f || std::abs(r->y - 300) < 0.01f;
        const bool seen = r->y + r->h > 0 && r->y < 300;
        const bool counted = r->rowIndex >= shownFirst && r->rowIndex <= shownLast;
        if (!edge) {
          ASSERT_EQ(counted, seen) << at << ": row " << r->rowIndex << " at " << r->y;
        }
      }
      // Short of rows below it to fill the view, a row asked for at the top
      // stands lower.
      const bool atFoot = bottom.rowIndex == n - 1 && end < 300 + 0.01f;
      if (atTop && (!atFoot || topOf(*atTop) < 0)) {
        ASSERT_NEAR(topOf(*atTop), 0, 0.01) << at << ": row " << *atTop << " asked for at the top";
      }
      if (following && (what == 6 || what == 7 || what == 8)) {
        ASSERT_TRUE(s.AtEnd()) << at << ": a following list left its end";
        ASSERT_TRUE(atFoot) << at;
      }
      if (kept) {
        const auto found = std::find(ids.begin(), ids.end(), kept->first);
        ASSERT_NE(found, ids.end()) << at;
        const int row = static_cast<int>(found - ids.begin());
        // Unless the content's top or foot holds it elsewhere.
        if (!s.AtEnd() && list->st->scrollY > 0.01) {
          ASSERT_NEAR(topOf(row), kept->second, 0.01) << at << ": the top row moved";
        }
      }
    }
  }
}

using ListMisuseDeathTest = ListLayoutTest;

TEST_F(ListMisuseDeathTest, MisuseStops) {
  struct {
    std::function<void(ListState&)> set;
    bool twice;
    const char* message;
  } cases[] = {
      {[](ListState&) {}, true, "ui: a ListState shown by two Lists"},
      {[](ListState& s) {
         s.DragSelect = true;
         s.Reorder = [](const std::vector<int>&, int) {};
       },
       false,
       "ui: a list cannot both DragSelect \\(or CellSelect\\) and Reorder \\(or DragRows\\)"},
      {[](ListState& s) {
         s.Reorder = [](const std::vector<int>&, int) {};
         s.DragRows = [](const std::vector<int>&) { return std::any(); };
       },
       false, "ui: a list cannot both Reorder and DragRows"},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          ListState st;
          c.set(st);
          h.frame([&] {
            coreList(h.rt.c, &st, 3, [](const ListRow&) {});
            if (c.twice) coreList(h.rt.c, &st, 3, [](const ListRow&) {});
          });
        },
        c.message);
  }
}

}  // namespace
}  // namespace orvo::ui
