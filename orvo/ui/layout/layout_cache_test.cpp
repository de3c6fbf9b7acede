#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvo/ui/layout/direction.h"
#include "orvo/ui/layout/layout_extras.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/style/gradient.h"

namespace orvo::ui {
namespace {

constexpr int kGroups = 100;
constexpr int kRowsPerGroup = 49;  // with the groups: 5,000 elements

class LayoutCacheTest : public ::testing::Test, public layoutHarness {
 protected:
  // Lays one frame out and returns the boxes it computed.
  uint64_t frame(const std::function<void()>& build, float w = 800, float h = 600) {
    begin(w, h);
    build();
    uint64_t before = rt.computed;
    layout();
    rt.prune();
    c.finish(/*exitsBuilt=*/false);
    return rt.computed - before;
  }
};

void bigView(layoutHarness& t) {
  for (int g = 0; g < kGroups; g++) {
    t.c.setNextKey(Key(g));
    node* group = t.box()->Column()->Gap(4)->Padding({8});
    t.children(group, [&] {
      for (int r = 0; r < kRowsPerGroup; r++) {
        if (r % 2 == 0) {
          t.box()->Row()->Height(24);
        } else {
          t.text("row text that wraps at some width");
        }
      }
    });
  }
}

TEST_F(LayoutCacheTest, UnchangedFiveThousandElementTreeComputesNothing) {
  auto build = [&] { bigView(*this); };
  EXPECT_GE(frame(build), uint64_t(kGroups * (kRowsPerGroup + 1)));
  EXPECT_EQ(frame(build), 0u);
  EXPECT_EQ(frame(build), 0u);
}

// A steady frame replays the whole tree within the memo's walk: the layout
// itself lays out the root alone.
TEST_F(LayoutCacheTest, ASteadyFrameLaysOutTheRootAlone) {
  auto build = [&] { bigView(*this); };
  frame(build);
  frame(build);
  uint64_t before = rt.laySeq;
  EXPECT_EQ(frame(build), 0u);
  EXPECT_EQ(rt.laySeq - before, 1u);
}

void nestedGroups(layoutHarness& t);

// A tree of nested boxes, wrapping texts, growing and absolute elements in
// a scrolling column, whose content size the layout keeps.
void nestedView(layoutHarness& t) {
  node* feed = t.box()->Column()->Height(300);
  feed->flags |= kFlagScrollY;
  t.children(feed, [&] { nestedGroups(t); });
}

void nestedGroups(layoutHarness& t) {
  for (int g = 0; g < 6; g++) {
    node* group = t.box()->Column()->Gap(4)->Padding({8})->Border(1, RGBA(0, 0, 0, 255));
    t.children(group, [&] {
      node* header = t.box()->Row()->Gap(6);
      t.children(header, [&] {
        t.box()->Size(16, 16);
        t.text("a heading that wraps when the window is narrow")->Grow(1);
        t.children(t.box()->Padding({2, 6, 2, 6}), [&] { t.text("tag"); });
      });
      t.text("a paragraph long enough to wrap onto more lines as the width falls");
      node* badge = t.box()->Absolute()->Top(2)->Right(2)->Size(10, 10);
      t.children(badge, [&] { t.box()->Fill(); });
    });
  }
}

// Every box of a tree in build order: its place, size and content size, and
// whether it holds a text layout.
std::vector<std::array<float, 7>> boxesOf(const node& n) {
  std::vector<std::array<float, 7>> out;
  std::function<void(const node&)> walk = [&](const node& e) {
    out.push_back({e.x, e.y, e.w, e.h, static_cast<float>(e.contentW),
                   static_cast<float>(e.contentH), e.tl != nullptr ? 1.0f : 0.0f});
    for (const node* c = e.first; c != nullptr; c = c->next) walk(*c);
  };
  walk(n);
  return out;
}

// What the commit left of every element in build order (its box, visible
// box, content box, the clip it was committed in, its ink and whether it is
// invisible), then every hit region in order, with its element's place in
// build order.
std::vector<std::vector<float>> committedOf(const engine& rt, const node& n) {
  std::vector<std::vector<float>> out;
  std::unordered_map<const state*, float> order;
  std::function<void(const node&)> walk = [&](const node& e) {
    const state& st = *e.st;
    order[&st] = static_cast<float>(out.size());
    std::vector<float> r = {st.x, st.y, st.w, st.h, st.vx, st.vy, st.vw, st.vh};
    r.insert(r.end(), {st.cx, st.cy, st.cw, st.ch});
    r.insert(r.end(), {st.clipIn.X, st.clipIn.Y, st.clipIn.W, st.clipIn.H});
    r.insert(r.end(), st.ink.begin(), st.ink.end());
    r.push_back(st.invisible ? 1 : 0);
    out.push_back(std::move(r));
    for (const node* c = e.first; c != nullptr; c = c->next) walk(*c);
  };
  walk(n);
  for (const hit& h : rt.hits) {
    out.push_back({h.r.X, h.r.Y, h.r.W, h.r.H, h.reach.X, h.reach.Y, h.reach.W, h.reach.H,
                   order.contains(h.st) ? order[h.st] : -1});
  }
  return out;
}

// The memo replays a reused subtree before it knows the size its parent
// will offer. At the recorded size the replay, and at another (narrower,
// wider) the layout that takes it back, leave every box as a fresh engine
// lays it out, at every depth.
TEST_F(LayoutCacheTest, ReplayedAndTakenBackBoxesMatchAFreshLayout) {
  auto build = [&] { nestedView(*this); };
  for (float width : {800.0f, 500.0f, 1100.0f}) {
    frame(build, 800);
    frame(build, 800);
    begin(width, 600);
    build();
    layout();
    std::vector<std::array<float, 7>> laid = boxesOf(*c.root);
    rt.prune();
    c.finish(/*exitsBuilt=*/false);

    layoutHarness fresh;
    fresh.begin(width, 600);
    nestedView(fresh);
    fresh.layout();
    EXPECT_EQ(laid, boxesOf(*fresh.c.root)) << "at width " << width;
  }
}

// One element of a random tree, as the differential test below builds it
// into two engines: every field picks a setter and its value.
struct randomElement {
  bool isText = false;
  std::string text;
  int key = -1;  // an identity kept while siblings come and go
  int flow = 0;  // column, row, wrapping row, grid
  int columns = 2;
  float gap = 0, pad = 0, margin = 0, border = 0;
  float width = 0, height = 0;  // 0 unset; below 0, percent of the parent
  float grow = 0, shrink = 1, basis = 0;
  float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0, aspect = 0;
  bool absolute = false, fromEnd = false;  // inset from the right and bottom
  float top = 0, left = 0;
  int span = 0;        // grid columns taken
  bool rtl = false;    // right to left, passed on to the children
  float padStart = 0;  // a logical side
  bool ellipsis = false;
  bool clip = false, scrolls = false;
  int fill = 0;  // a background colour, 0 for none
  int ink = 0;   // a text colour, 0 for the inherited one
  float radius = 0, shadow = 0, opacity = 0, shift = 0;
  bool cached = false;  // painted through a layer kept between frames
  float blur = 0, turn = 0;
  int input = 0;  // 1 focusable, 2 ignores input, 3 invisible, 4 disabled
  bool labelled = false, bold = false, gradient = false, dashed = false;
  Align align = kAlignUnset, justify = kAlignUnset;
  float fontSize = 0;
  int maxLines = 0;
  bool noWrap = false, hidden = false;
  std::vector<randomElement> children;
};

void buildRandom(layoutHarness& t, const randomElement& e) {
  if (e.key >= 0) t.c.setNextKey(Key(e.key));
  node* n = e.isText ? t.text(e.text) : t.box();
  if (!e.isText) {
    switch (e.flow) {
      case 1:
        n->Row();
        break;
      case 2:
        n->Row()->Wrap();
        break;
      case 3:
        n->Grid()->Columns(e.columns);
        break;
      default:
        n->Column();
    }
    if (e.gap != 0) n->Gap(e.gap);
    if (e.align != kAlignUnset) n->AlignItems(e.align);
    if (e.justify != kAlignUnset) n->Justify(e.justify);
  }
  if (e.pad != 0) n->Padding({e.pad});
  if (e.margin != 0) n->Margin({e.margin});
  if (e.border != 0) n->Border(e.border, RGBA(0, 0, 0, 255));
  if (e.width > 0) n->Width(e.width);
  if (e.width < 0) n->WidthPercent(-e.width);
  if (e.height > 0) n->Height(e.height);
  if (e.height < 0) n->HeightPercent(-e.height);
  if (e.grow != 0) n->Grow(e.grow);
  if (e.shrink != 1) n->Shrink(e.shrink);
  if (e.basis != 0) n->Basis(e.basis);
  if (e.minWidth != 0) n->MinWidth(e.minWidth);
  if (e.maxWidth != 0) n->MaxWidth(e.maxWidth);
  if (e.minHeight != 0) n->MinHeight(e.minHeight);
  if (e.maxHeight != 0) n->MaxHeight(e.maxHeight);
  if (e.aspect != 0) n->AspectRatio(e.aspect);
  if (e.absolute && e.fromEnd) n->Absolute()->Bottom(e.top)->Right(e.left);
  if (e.absolute && !e.fromEnd) n->Absolute()->Top(e.top)->Left(e.left);
  if (e.span != 0) n->ColumnSpan(e.span);
  if (e.rtl) setDirection(*n, Direction::kRightToLeft);
  if (e.padStart != 0) paddingStart(*n, e.padStart);
  if (e.ellipsis) n->Ellipsis("...");
  if (e.clip) n->Clip();
  if (e.fill != 0) n->Background(RGBA(static_cast<uint8_t>(e.fill * 60), 90, 160, 255));
  if (e.ink != 0) n->TextColor(RGBA(static_cast<uint8_t>(e.ink * 80), 20, 20, 255));
  if (e.radius != 0) n->Radius({e.radius});
  if (e.shadow != 0) n->Shadow(0, e.shadow, e.shadow * 2, 0, RGBA(0, 0, 0, 120));
  if (e.opacity != 0) n->Opacity(e.opacity);
  if (e.shift != 0) n->Translate(e.shift, -e.shift);
  if (e.cached) n->Cache();
  if (e.blur != 0) n->Blur(e.blur);
  if (e.turn != 0) n->Rotate(e.turn);
  if (e.input == 1) n->Focusable();
  if (e.input == 2) n->IgnoreInput(true);
  if (e.input == 3) n->Invisible();
  if (e.input == 4) n->Disabled(true);
  if (e.labelled) n->Label("element");
  if (e.bold) n->Bold();
  if (e.gradient) n->Gradient(RGBA(200, 40, 40, 255), RGBA(40, 40, 200, 255), 45);
  if (e.dashed) n->BorderStyle(BorderStyle::kDashed);
  if (e.scrolls && !e.isText) n->flags |= kFlagScrollY;
  if (e.fontSize != 0) n->FontSize(e.fontSize);
  if (e.maxLines != 0) n->MaxLines(e.maxLines);
  if (e.noWrap) n->NoWrap();
  if (e.hidden) n->Hidden(true);
  if (!e.isText && !e.children.empty()) {
    t.children(n, [&] {
      for (const randomElement& c : e.children) buildRandom(t, c);
    });
  }
}

class randomTrees {
 public:
  explicit randomTrees(uint32_t seed) : rng_(seed) {}

  randomElement element(int depth) {
    randomElement e;
    e.key = pick(3) == 0 ? nextKey_++ : -1;
    e.isText = depth >= 3 || pick(3) == 0;
    if (e.isText) {
      e.text = texts()[pick(texts().size())];
    } else {
      for (int i = pick(5); i > 0; i--) e.children.push_back(element(depth + 1));
    }
    for (int i = pick(4); i > 0; i--) change(e);
    return e;
  }

  // One property of e given another value, or a child added or taken away.
  void change(randomElement& e) {
    static constexpr float kLengths[] = {0, 0, 4, 12, 30, 64, 110, -50, -100};
    static constexpr Align kAligns[] = {kAlignUnset, kAlignStart,   kAlignCenter,
                                        kAlignEnd,   kAlignStretch, kAlignSpaceBetween};
    auto length = [&] { return kLengths[pick(std::size(kLengths))]; };
    auto small = [&] { return static_cast<float>(pick(4) * 3); };
    switch (pick(32)) {
      case 0:
        e.flow = pick(4);
        break;
      case 1:
        e.columns = 1 + pick(3);
        break;
      case 2:
        e.gap = small();
        break;
      case 3:
        e.pad = small();
        break;
      case 4:
        e.margin = small();
        break;
      case 5:
        e.border = static_cast<float>(pick(3));
        break;
      case 6:
        e.width = length();
        break;
      case 7:
        e.height = length();
        break;
      case 8:
        e.grow = static_cast<float>(pick(3));
        e.shrink = static_cast<float>(pick(3));
        break;
      case 9:
        e.basis = std::max(0.0f, length());
        break;
      case 10:
        e.minWidth = std::max(0.0f, length());
        e.maxWidth = pick(2) == 0 ? 0 : e.minWidth + std::max(0.0f, length());
        break;
      case 11:
        e.aspect = pick(3) == 0 ? 1.5f : 0;
        break;
      case 12:
        e.absolute = pick(4) == 0;
        e.top = small();
        e.left = small();
        break;
      case 13:
        e.align = kAligns[pick(std::size(kAligns))];
        e.justify = kAligns[pick(std::size(kAligns))];
        break;
      case 14:
        e.fontSize = pick(2) == 0 ? 0 : static_cast<float>(10 + pick(3) * 4);
        break;
      case 15:
        e.maxLines = pick(3);
        e.noWrap = pick(4) == 0;
        break;
      case 16:
        e.hidden = pick(8) == 0;
        break;
      case 17:
        if (e.isText) e.text = texts()[pick(texts().size())];
        break;
      case 18:
        if (!e.isText && e.children.size() < 6) {
          auto at = e.children.begin() + static_cast<ptrdiff_t>(pick(e.children.size() + 1));
          e.children.insert(at, element(3));
        }
        break;
      case 19:
        if (!e.children.empty()) {
          e.children.erase(e.children.begin() + static_cast<ptrdiff_t>(pick(e.children.size())));
        }
        break;
      case 20:
        // Keyed siblings keep their identity when they change places.
        if (e.children.size() >= 2) {
          std::swap(e.children[pick(e.children.size())], e.children[pick(e.children.size())]);
        }
        break;
      case 21:
        e.minHeight = std::max(0.0f, length());
        e.maxHeight = pick(2) == 0 ? 0 : e.minHeight + std::max(0.0f, length());
        break;
      case 22:
        e.fromEnd = pick(2) == 0;
        e.span = pick(3);
        break;
      case 23:
        e.rtl = pick(3) == 0;
        break;
      case 24:
        e.padStart = small();
        break;
      case 25:
        e.fill = pick(4);
        e.clip = pick(3) == 0;
        e.scrolls = pick(4) == 0;
        break;
      case 26:
        e.ellipsis = pick(2) == 0;
        break;
      case 27:
        e.ink = pick(3);
        e.radius = small();
        break;
      case 28:
        e.shadow = static_cast<float>(pick(3));
        e.opacity = pick(3) == 0 ? 0.5f : 0;
        e.shift = pick(4) == 0 ? small() : 0;
        e.cached = pick(4) == 0;
        break;
      case 29:
        e.blur = pick(5) == 0 ? 2 : 0;
        e.turn = pick(5) == 0 ? 90 : 0;
        break;
      case 30:
        e.input = pick(6);
        e.labelled = pick(2) == 0;
        break;
      default:
        e.bold = pick(3) == 0;
        e.gradient = pick(4) == 0;
        e.dashed = pick(4) == 0;
    }
  }

  // Any element of the tree, the root included.
  randomElement& anyOf(randomElement& root) {
    std::vector<randomElement*> all;
    std::function<void(randomElement&)> walk = [&](randomElement& e) {
      all.push_back(&e);
      for (randomElement& c : e.children) walk(c);
    };
    walk(root);
    return *all[pick(all.size())];
  }

  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  int pick(int n) { return static_cast<int>(pick(static_cast<size_t>(n))); }

 private:
  static const std::vector<std::string>& texts() {
    static const std::vector<std::string> kTexts = {
        "",
        "a",
        "short words",
        "a sentence long enough to wrap at most widths it meets",
        "unbreakablewordthatoverflowsnarrowboxes",
        "two\nlines"};
    return kTexts;
  }
  std::mt19937 rng_;
  int nextKey_ = 0;
};

// Two pictures alike to the pixel: each channel at most one step apart,
// since a glyph drawn under a transform samples the text atlas, where two
// engines that met different texts placed it apart. (Rotations are quarter
// turns: at other angles, an opacity group drawn through its layer, as a
// state that needed one keeps doing, and one drawn flat resample apart.)
bool samePicture(const raster::Image& a, const raster::Image& b) {
  return a.W() == b.W() && a.H() == b.H() &&
         std::ranges::equal(a.Pix(), b.Pix(),
                            [](uint8_t x, uint8_t y) { return std::abs(x - y) <= 1; });
}

// One frame of a random tree through layout, the commit and painting, as
// the frame loop runs them: what each left.
struct randomFrame {
  std::vector<std::array<float, 7>> boxes;
  std::vector<std::vector<float>> committed;
  raster::Image painted;
};

randomFrame frameOf(layoutHarness& t, const randomElement& root, float w, float h) {
  randomFrame f;
  t.begin(w, h);
  buildRandom(t, root);
  t.layout();
  f.boxes = boxesOf(*t.c.root);
  t.rt.commit(t.c.root, w, h);
  f.committed = committedOf(t.rt, *t.c.root);
  f.painted = t.paintFrame(w, h, 1);
  t.rt.prune();
  t.c.finish(/*exitsBuilt=*/false);
  return f;
}

// Random trees through random changes, frame after frame, some frames
// changing nothing: whatever the memo replays, takes back or lays out again
// and whatever the commit skips, every box, committed record, hit region
// and pixel is what an engine that never saw the earlier frames makes of
// the tree. Each tree gets an engine of its own, so that a seed alone
// shows what it finds.
TEST(LayoutMemo, RandomChangesAreLaidOutCommittedAndPaintedAsByAFreshEngine) {
  static constexpr float kWidths[] = {160, 240, 320, 480};
  static constexpr float kHeights[] = {120, 240, 400};
  uint64_t boxes = 0, computed = 0, skipped = 0;
  for (uint32_t seed = 1; seed <= 12; seed++) {
    layoutHarness memo;
    memo.likeTheFrameLoop();
    randomTrees gen(seed);
    randomElement root = gen.element(0);
    float width = 320, height = 240;
    for (int round = 0; round < 150; round++) {
      for (int i = gen.pick(4); i > 0; i--) gen.change(gen.anyOf(root));
      if (gen.pick(8) == 0) width = kWidths[gen.pick(std::size(kWidths))];
      if (gen.pick(8) == 0) height = kHeights[gen.pick(std::size(kHeights))];
      const uint64_t before = memo.rt.computed;
      randomFrame got = frameOf(memo, root, width, height);
      computed += memo.rt.computed - before;
      skipped += memo.rt.commitSkipped;
      layoutHarness fresh;
      fresh.likeTheFrameLoop();
      randomFrame want = frameOf(fresh, root, width, height);
      boxes += want.boxes.size();
      ASSERT_EQ(got.boxes.size(), want.boxes.size()) << "seed " << seed << ", round " << round;
      for (size_t i = 0; i < got.boxes.size(); i++) {
        ASSERT_EQ(got.boxes[i], want.boxes[i])
            << "seed " << seed << ", round " << round << ", element " << i << " in build order";
      }
      ASSERT_EQ(got.committed.size(), want.committed.size())
          << "seed " << seed << ", round " << round;
      for (size_t i = 0; i < got.committed.size(); i++) {
        ASSERT_EQ(got.committed[i], want.committed[i])
            << "seed " << seed << ", round " << round << ", committed record " << i;
      }
      ASSERT_TRUE(samePicture(got.painted, want.painted))
          << "seed " << seed << ", round " << round << ": the paint differs";
    }
  }
  // Most boxes were replayed and many subtrees' commits skipped: the
  // comparisons covered the memo, not only fresh layouts.
  EXPECT_LT(computed, boxes / 2);
  EXPECT_GT(skipped, boxes / 20);
}

// An element the memo found unchanged can still be laid out after all, at
// the same size, when a measurement is forgotten during the layout (a table
// fitting its columns does so): it, its ancestors and what the memo had
// replayed below them no longer count as replayed, which would let the
// commit skip them with the boxes of the last frame.
TEST_F(LayoutCacheTest, AnElementLaidOutAfterAllIsNotReplayed) {
  node* leaf = nullptr;
  auto build = [&] {
    children(box()->Padding({4}), [&] {
      children(box()->Row(), [&] {
        children(box()->Padding({2}), [&] { leaf = text("cell"); });
        text("beside");
      });
    });
  };
  frame(build);
  frame(build);
  begin(800, 600);
  build();
  beginLayout(rt, *c.root);
  forgetIntrinsics(*leaf);
  uint64_t before = rt.computed;
  layoutBox(*c.root, 800, 600);
  EXPECT_EQ(rt.computed - before, 5u);  // the leaf and its four ancestors
  int up = 0;
  for (const node* n = leaf; n != nullptr; n = n->parent, up++) {
    EXPECT_EQ(n->lay & kLayReplayed, 0) << up << " above the leaf";
  }
  EXPECT_NE(leaf->parent->next->lay & kLayReplayed, 0);  // "beside" is replayed
  rt.prune();
  c.finish(/*exitsBuilt=*/false);
}

TEST_F(LayoutCacheTest, ReplayedBoxesMatchComputedOnes) {
  node* probe = nullptr;
  auto build = [&] {
    node* row = box()->Row()->Padding({4});
    children(row, [&] {
      text("alpha beta");
      probe = box()->Grow(1)->Height(10);
    });
  };
  frame(build);
  float x = probe->x, y = probe->y, w = probe->w;
  frame(build);
  EXPECT_FLOAT_EQ(probe->x, x);
  EXPECT_FLOAT_EQ(probe->y, y);
  EXPECT_FLOAT_EQ(probe->w, w);
}

TEST_F(LayoutCacheTest, ColourIsNotALayoutInputButFontSizeIs) {
  auto build = [&](Color color, float size) {
    return [=, this] {
      node* col = box();
      children(col, [&] {
        text("one");
        text("two")->TextColor(color)->FontSize(size);
        text("three");
      });
    };
  };
  frame(build(RGBA(0, 0, 0, 255), 14));
  EXPECT_EQ(frame(build(RGBA(255, 0, 0, 255), 14)), 0u);
  // The changed text and its two ancestors; the siblings replay.
  EXPECT_EQ(frame(build(RGBA(255, 0, 0, 255), 20)), 3u);
}

TEST_F(LayoutCacheTest, ChangedTextStyleDirtiesTheDescendants) {
  auto build = [&](float size) {
    return [=, this] {
      children(box()->FontSize(size), [&] {
        text("a");
        text("b");
      });
    };
  };
  frame(build(14));
  EXPECT_EQ(frame(build(16)), 4u);  // root, the box and both texts
}

// A keyed group that only changed its place among its siblings (one came
// in before it, or the one before it went) is replayed at its new place:
// what is laid out is the parent, which places its children again, and the
// newcomer, and every box is where a fresh engine puts it.
TEST_F(LayoutCacheTest, AKeyedSubtreeThatOnlyMovedAmongItsSiblingsIsReplayed) {
  auto groups = [](layoutHarness& t, int from) {
    for (int g = from; g < 20; g++) {
      t.c.setNextKey(Key(g));
      t.children(t.box()->Column()->Gap(4)->Padding({8}), [&] {
        t.box()->Row()->Height(static_cast<float>(24 + g));
        t.text("row text that wraps at some width");
      });
    }
  };
  auto from = [&](int first) { return [&, first] { groups(*this, first); }; };
  frame(from(1));
  frame(from(1));
  EXPECT_EQ(frame(from(0)), 4u);  // the root and the new group's three boxes
  EXPECT_EQ(frame(from(0)), 0u);
  EXPECT_EQ(frame(from(1)), 1u);  // the root alone
  frame(from(0));
  begin(800, 600);
  groups(*this, 1);
  layout();
  const std::vector<std::array<float, 7>> moved = boxesOf(*c.root);
  rt.prune();
  c.finish(/*exitsBuilt=*/false);
  layoutHarness fresh;
  fresh.begin(800, 600);
  groups(fresh, 1);
  fresh.layout();
  EXPECT_EQ(moved, boxesOf(*fresh.c.root));
}

TEST_F(LayoutCacheTest, NewWidthLaysOutTheParentWhileChildrenReuse) {
  auto build = [&] { children(box()->Size(100, 40), [&] { text("fixed"); }); };
  frame(build, 800);
  EXPECT_EQ(frame(build, 700), 1u);  // only the root is offered a new size
}

// A text of 2,048 eight-byte words, "aaaaaaaa" and "bbbbbbbb" in Thue-Morse
// order (or the other way round): the two are alike to any fold that adds
// each word and multiplies by one odd constant, however it is chosen.
std::string thueMorseText(bool flipped) {
  std::string text;
  for (unsigned i = 0; i < 2048; i++) {
    bool odd = (std::popcount(i) % 2 != 0) != flipped;
    text += odd ? "bbbbbbbb" : "aaaaaaaa";
  }
  return text;
}

// Inputs of every shape lay the element out again when they change, the
// lists and strings (which the memo folds into one word each) included.
TEST_F(LayoutCacheTest, EachChangedInputIsLaidOutAgain) {
  struct change {
    const char* name;
    void (*set)(node* n, int version);
  };
  const change changes[] = {
      {"padding", [](node* n, int v) { n->Padding({4.0f + static_cast<float>(v)}); }},
      {"grid tracks",
       [](node* n, int v) {
         n->Grid()->ColumnTracks({Fixed(10), Fixed(10.0f + static_cast<float>(v))});
       }},
      {"ellipsis", [](node* n, int v) { n->Ellipsis(v == 0 ? "..." : "--."); }},
      // The sizes, insets and ellipsis few elements set live in the block a
      // label writes too: given up while the label stays, they still count.
      {"minimum width given up",
       [](node* n, int v) {
         n->Label("row");
         if (v == 0) n->MinWidth(40);
       }},
      {"inset given up",
       [](node* n, int v) {
         n->Label("row");
         if (v == 0) n->Top(3);  // an offset from where the flow puts it
       }},
      {"ellipsis given up",
       [](node* n, int v) {
         n->Label("row");
         if (v == 0) n->Ellipsis("...");
       }},
      // Texts of one length that differ past their first eight bytes.
      {"text",
       [](node* n, int v) {
         n->text = v == 0 ? "a text that ends in one" : "a text that ends in two";
       }},
      {"texts built to collide under a linear fold of their words",
       [](node* n, int v) { n->text = thueMorseText(v != 0); }},
      {"wrap",
       [](node* n, int v) {
         if (v != 0) n->Wrap();
       }},
  };
  for (const change& ch : changes) {
    SCOPED_TRACE(ch.name);
    auto build = [&](int version) { return [&, version] { ch.set(box()->Row(), version); }; };
    frame(build(0));
    EXPECT_EQ(frame(build(0)), 0u);
    // The changed box and the root that holds it.
    EXPECT_EQ(frame(build(1)), 2u);
  }
}

// The layout style reaches the memo only through the writes its setters
// and the toolkit note (layoutStyle::noteStyle): every one of them, changed
// alone, lays the element out again, and repeating a frame reuses it.
TEST_F(LayoutCacheTest, EachStyleWriterChangedAloneLaysTheElementOutAgain) {
  auto expectRelaidOut = [&](const char* name, const std::function<void(node*, int)>& set) {
    SCOPED_TRACE(name);
    auto build = [&](int version) { return [&, version] { set(box()->Row(), version); }; };
    frame(build(0));
    EXPECT_EQ(frame(build(0)), 0u);
    // The changed box and the root that holds it.
    EXPECT_EQ(frame(build(1)), 2u);
  };
  // Called in the changed frame only.
  const std::pair<const char*, node* (node::*)()> marks[] = {
      {"Column", &node::Column},
      {"Reverse", &node::Reverse},
      {"WrapReverse", &node::WrapReverse},
      {"Center", &node::Center},
      {"FillWidth", &node::FillWidth},
      {"FillHeight", &node::FillHeight},
      {"Fill", &node::Fill},
      {"Grid", &node::Grid},
      {"SingleLine", &node::SingleLine},
      {"NoWrap", &node::NoWrap},
      {"Balance", &node::Balance},
      {"Pretty", &node::Pretty},
      {"PreserveSpaces", &node::PreserveSpaces},
  };
  for (const auto& [name, mark] : marks) {
    expectRelaidOut(name, [mark](node* n, int v) {
      if (v != 0) (n->*mark)();
    });
  }
  // Called in both frames with another value.
  const std::pair<const char*, node* (node::*)(float)> amounts[] = {
      {"Gap", &node::Gap},
      {"GapX", &node::GapX},
      {"GapY", &node::GapY},
      {"PaddingX", &node::PaddingX},
      {"PaddingY", &node::PaddingY},
      {"MarginX", &node::MarginX},
      {"MarginY", &node::MarginY},
      {"Width", &node::Width},
      {"Height", &node::Height},
      {"WidthPercent", &node::WidthPercent},
      {"HeightPercent", &node::HeightPercent},
      {"MinWidth", &node::MinWidth},
      {"MinHeight", &node::MinHeight},
      {"MaxWidth", &node::MaxWidth},
      {"MaxHeight", &node::MaxHeight},
      {"MinWidthPercent", &node::MinWidthPercent},
      {"MinHeightPercent", &node::MinHeightPercent},
      {"MaxWidthPercent", &node::MaxWidthPercent},
      {"MaxHeightPercent", &node::MaxHeightPercent},
      {"Grow", &node::Grow},
      {"Shrink", &node::Shrink},
      {"Basis", &node::Basis},
      {"BasisPercent", &node::BasisPercent},
      {"AspectRatio", &node::AspectRatio},
      {"Top", &node::Top},
      {"Bottom", &node::Bottom},
      {"Left", &node::Left},
      {"Right", &node::Right},
      {"TopPercent", &node::TopPercent},
      {"BottomPercent", &node::BottomPercent},
      {"LeftPercent", &node::LeftPercent},
      {"RightPercent", &node::RightPercent},
  };
  for (const auto& [name, amount] : amounts) {
    expectRelaidOut(name,
                    [amount](node* n, int v) { (n->*amount)(20.0f + static_cast<float>(v)); });
  }
  const std::pair<const char*, node* (node::*)(Align)> aligns[] = {
      {"Justify", &node::Justify},           {"AlignItems", &node::AlignItems},
      {"AlignSelf", &node::AlignSelf},       {"AlignContent", &node::AlignContent},
      {"JustifyItems", &node::JustifyItems}, {"JustifySelf", &node::JustifySelf},
  };
  for (const auto& [name, align] : aligns) {
    expectRelaidOut(name,
                    [align](node* n, int v) { (n->*align)(v == 0 ? kAlignStart : kAlignEnd); });
  }
  const std::pair<const char*, node* (node::*)(int)> counts[] = {
      {"ColumnStart", &node::ColumnStart}, {"RowStart", &node::RowStart},
      {"ColumnSpan", &node::ColumnSpan},   {"RowSpan", &node::RowSpan},
      {"MaxLines", &node::MaxLines},
  };
  for (const auto& [name, count] : counts) {
    expectRelaidOut(name, [count](node* n, int v) { (n->*count)(2 + v); });
  }
  // The writers outside the setters: logical sides, borders and direction.
  const std::pair<const char*, void (*)(node&, float)> sides[] = {
      {"paddingStart", paddingStart},         {"paddingEnd", paddingEnd},
      {"marginStart", marginStart},           {"marginEnd", marginEnd},
      {"borderStartWidth", borderStartWidth}, {"borderEndWidth", borderEndWidth},
  };
  for (const auto& [name, side] : sides) {
    expectRelaidOut(name, [side](node* n, int v) { side(*n, 2.0f + static_cast<float>(v)); });
  }
  expectRelaidOut("insetStart",
                  [](node* n, int v) { insetStart(*n, 2.0f + static_cast<float>(v), false); });
  expectRelaidOut("Margin", [](node* n, int v) {
    n->Margin({1, 2, 3, 4.0f + static_cast<float>(v)});
  });
  expectRelaidOut("Size", [](node* n, int v) { n->Size(10, 10.0f + static_cast<float>(v)); });
  expectRelaidOut("BorderWidth", [](node* n, int v) {
    n->BorderWidth({1, 1, 1, 1.0f + static_cast<float>(v)});
  });
  expectRelaidOut("Border", [](node* n, int v) {
    n->Border(1.0f + static_cast<float>(v), RGBA(0, 0, 0, 255));
  });
  expectRelaidOut("setDirection", [](node* n, int v) {
    if (v != 0) setDirection(*n, Direction::kRightToLeft);
  });
}

TEST_F(LayoutCacheTest, InputsAreLaidOutEveryFrame) {
  int inputLayouts = 0;
  rt.hooks.layoutInput = [&](node&, float, float) { inputLayouts++; };
  auto build = [&] { c.newElement(Kind::kTextInput)->Size(100, 20); };
  frame(build);
  frame(build);
  EXPECT_EQ(inputLayouts, 2);
}

TEST_F(LayoutCacheTest, ElementsSharingAStateAreLaidOutAfresh) {
  auto build = [&] {
    c.setNextKey(Key(7));
    children(box()->Height(10), [&] { text("x"); });
    c.setNextKey(Key(7));
    children(box()->Height(10), [&] { text("y"); });
  };
  frame(build);
  // Both keyed boxes, their texts, and the root.
  EXPECT_EQ(frame(build), 5u);
}

TEST_F(LayoutCacheTest, TextGenerationChangeDirtiesTheWholeTree) {
  auto build = [&] { children(box(), [&] { text("a"); }); };
  frame(build);
  rt.layGen++;  // as if the fonts changed since the last layout
  EXPECT_EQ(frame(build), 3u);
}

TEST_F(LayoutCacheTest, SkippedFrameIsComparedAfresh) {
  bool show = true;
  auto build = [&] {
    node* b = box()->Height(10);
    b->Hidden(!show);
    children(b, [&] { text("a"); });
  };
  frame(build);
  show = false;
  frame(build);
  show = true;
  // The text was not compared while hidden: its record is stale.
  EXPECT_EQ(frame(build), 3u);
}

// A replay leaves an element's measurements in its record: reading them
// finds what the first frame measured, and the node's own copy stays
// untouched until a measuring adds to them.
TEST_F(LayoutCacheTest, AReplayLeavesTheMeasurementsInTheRecord) {
  node* probe = nullptr;
  auto build = [&] {
    children(box()->Row(), [&] {
      probe = text("alpha beta gamma");
      box()->Grow(1);
    });
  };
  frame(build);
  ASSERT_TRUE(probe->measuredSet);
  ASSERT_TRUE(probe->measuredBlock->leafOK);
  std::array<float, 2> leaf = probe->measuredBlock->leaf;
  EXPECT_EQ(frame(build), 0u);
  EXPECT_NE(probe->lay & kLayReplayed, 0);
  EXPECT_FALSE(probe->measuredSet);
  EXPECT_EQ(measuredOf(*probe).leaf, leaf);
  EXPECT_FALSE(probe->measuredSet);
  measuredToWrite(*probe).nmeasure = 0;
  ASSERT_TRUE(probe->measuredSet);
  EXPECT_EQ(probe->measuredBlock->leaf, leaf);
  EXPECT_EQ(measuredOf(*probe).leaf, leaf);
}

// Each one-byte commit input, and the caret the extra block holds, changed
// alone in a frame that is otherwise the last one, loses the element the
// memo's mark that its commit can be skipped; once the input is back as it
// was, the element gets it again.
TEST_F(LayoutCacheTest, EachCommitInputChangedAloneIsCommittedAgain) {
  struct input {
    const char* name;
    void (*set)(node&);
  };
  const input inputs[] = {
      {"cursor", [](node& n) { n.cursor = 2; }},
      {"ringSet", [](node& n) { n.ringSet = kRingOffsetSet; }},
      {"tip", [](node& n) { n.tip = true; }},
      {"ignoreInput", [](node& n) { n.ignoreInput = true; }},
      {"accessHidden", [](node& n) { n.accessHidden = true; }},
      {"accessDisabled", [](node& n) { n.accessDisabled = true; }},
      {"takesText", [](node& n) { n.takesText = true; }},
      {"inputMethodOff", [](node& n) { n.inputMethodOff = true; }},
      {"hideScrollbars", [](node& n) { n.hideScrollbars = true; }},
      {"checked", [](node& n) { n.checked = kChecked; }},
      {"opacitySet", [](node& n) { n.opacitySet = true; }},
      {"undimmed", [](node& n) { n.undimmed = true; }},
      // The caret an element draws itself lives in the extra block.
      {"caret",
       [](node& n) {
         n.moreExtra().caret = {1, 2, 3, 4};
       }},
  };
  for (const input& in : inputs) {
    SCOPED_TRACE(in.name);
    node* probe = nullptr;
    auto build = [&](bool changed) {
      return [&, changed] {
        children(box()->Padding({4}), [&] {
          probe = box()->Size(20, 10);
          if (changed) in.set(*probe);
        });
      };
    };
    frame(build(false));
    frame(build(false));
    EXPECT_NE(probe->lay & kLayCommit, 0);
    frame(build(true));
    EXPECT_EQ(probe->lay & kLayCommit, 0);
    frame(build(false));
    frame(build(false));
    EXPECT_NE(probe->lay & kLayCommit, 0);
  }
}

// The layout memo reads two runs of one-byte fields of the record as whole
// words: they must stay side by side, in this order.
TEST(NodeRecordTest, TheMemosOneByteRunsLieSideBySide) {
  node n;
  auto at = [&](const void* field) {
    return reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(&n.attach);
  };
  const std::array<const void*, 9> plainRun = {&n.attach,         &n.zOrder, &n.contentSet,
                                               &n.poseSet,        &n.lift,   &n.focusGroup,
                                               &n.maximizeButton, &n.ghosts, &n.ghostCopy};
  for (size_t i = 0; i < plainRun.size(); i++)
    EXPECT_EQ(at(plainRun[i]), at(&n.attach) + static_cast<ptrdiff_t>(i)) << i;
  const std::array<const void*, 12> commitRun = {
      &n.cursor,         &n.ringSet,        &n.tip,        &n.ignoreInput,
      &n.accessHidden,   &n.accessDisabled, &n.takesText,  &n.inputMethodOff,
      &n.hideScrollbars, &n.checked,        &n.opacitySet, &n.undimmed};
  for (size_t i = 0; i < commitRun.size(); i++)
    EXPECT_EQ(at(commitRun[i]), at(&n.cursor) + static_cast<ptrdiff_t>(i)) << i;
}

// What the memo compares after the walked lines (memoBegin to memoEnd) fits
// four cache lines of the record, all of which every element's comparison
// fetches.
TEST(NodeRecordTest, TheMemoComparesFourCacheLinesBesidesTheWalkedOnes) {
  node n;
  auto base = reinterpret_cast<const char*>(&n);
  size_t first = static_cast<size_t>(n.memoBegin() - base) / 64;
  size_t last = static_cast<size_t>(n.memoEnd() - 1 - base) / 64;
  EXPECT_GE(first, sizeof(nodeWalk) / 64);
  EXPECT_LE(last - first + 1, 4u);
}

}  // namespace
}  // namespace orvo::ui
