// The text area and the caret moves that need geometry, on the test engine:
// at 20 points a letter (Latin or Hebrew) is 10 points wide, a space 5, and a
// line 20 high, so positions and line counts are worked out by hand.

#include "orvo/ui/text/text_area.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/testing/memory_cap.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/textbuf/text_buffer.h"

namespace orvo::ui {
namespace {

using namespace std::chrono_literals;

constexpr uint8_t kShift = platform::ModShift;
constexpr uint8_t kCommand = platform::ModSuper;

// An editor over text with a text area (multi-line) or a single layout.
struct fieldBench {
  explicit fieldBench(std::string_view text, float width = 200, bool multiline = true)
      : sys(text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); })) {
    params.Style.Size = 20;
    params.Width = width;
    ed->multiline = multiline;
    ed->buf.set(text);
    if (multiline) {
      ed->area = std::make_unique<area>(*sys);
    } else {
      relayout();
    }
  }

  // The area laid out in a box height high, scrolled to scrollY when that
  // changed; or the single layout made again.
  double relayout(float height = 200, float padTop = 0) {
    if (!ed->area) {
      text::Params p = params;
      p.Text = ed->buf.string();
      ed->layout = sys->Layout(p);
      return ed->layout->Height;
    }
    return ed->area->layout(*ed, params, height, padTop, 0, scrollY);
  }
  void key(uint8_t mods, platform::Key k) { ed->key(Services{}, mods, k); }
  void select(int anchor, int caret) {
    ed->editorSelection.anchor = anchor;
    ed->editorSelection.caret = caret;
  }
  area& a() { return *ed->area; }

  std::unique_ptr<text::System> sys;
  text::Params params;
  std::shared_ptr<editor> ed = std::make_shared<editor>();
  double scrollY = 0;
};

std::string paragraphs(int count, std::string_view each) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i > 0) s += '\n';
    s += each;
  }
  return s;
}

TEST(TextLines, EmptyAreaAndFallbacks) {
  fieldBench b("");
  b.relayout();
  TextLines lines;
  lines.Track(b.ed);
  EXPECT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines.Top(0), 0);
  EXPECT_EQ(lines.Height(), 20);
  EXPECT_EQ(lines.Rows(0), std::vector<int>{0});

  TextLines none;
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(none.At(50), 0);
  EXPECT_EQ(none.Rows(3), std::vector<int>{0});

  // Without a text area: 18 points a line before any layout, then the
  // single layout's line.
  auto plain = std::make_shared<editor>();
  plain->buf.set("a\nb\nc");
  TextLines fixed;
  fixed.Track(plain);
  EXPECT_EQ(fixed.Top(2), 36);
  EXPECT_EQ(fixed.At(40), 2);
  fieldBench single("abc", 200, /*multiline=*/false);
  fixed.Track(single.ed);
  EXPECT_EQ(fixed.Top(3), 60);
}

TEST(TextLines, RowsOfWrappedParagraphs) {
  // "aaaa bbbb cccc" at 80 points: "aaaa " and "bbbb " and "cccc".
  fieldBench b("x\naaaa bbbb cccc", 80);
  b.relayout();
  TextLines lines;
  lines.Track(b.ed);
  EXPECT_EQ(lines.Rows(1), (std::vector<int>{0, 5, 10}));
  EXPECT_EQ(lines.Top(1), 20);
  EXPECT_EQ(lines.Height(), 80);
  EXPECT_EQ(lines.At(70), 1);
  // Tops are clamped to the paragraphs.
  EXPECT_EQ(lines.Top(9), 80);
}

TEST(TextArea, AnchorFollowsEdits) {
  struct testCase {
    const char* name;
    int from, to;
    const char* text;
    int anchor;
    double anchorOff;
  };
  // Ten one-line paragraphs "p0".."p9"; the viewport top is 5 points into
  // paragraph 4.
  for (const testCase& c : {
           testCase{"insert a paragraph before", 0, 0, "new\n", 5, 5},
           testCase{"remove a paragraph before", 0, 3, "", 3, 5},
           testCase{"type in the anchor", 12, 12, "x", 4, 5},
           testCase{"remove the anchor", 8, 15, "", 2, 0},
           testCase{"edit after", 27, 27, "\n", 4, 5},
       }) {
    SCOPED_TRACE(c.name);
    fieldBench b("p0\np1\np2\np3\np4\np5\np6\np7\np8\np9");
    b.relayout(40);
    b.scrollY = 85;
    b.relayout(40);
    ASSERT_EQ(b.a().anchor, 4);
    b.ed->edit(c.from, c.to, c.text);
    EXPECT_EQ(b.a().anchor, c.anchor);
    EXPECT_EQ(b.a().anchorOff, c.anchorOff);
    EXPECT_TRUE(b.a().reveal);
  }
}

// The tree after any sequence of edits and layouts agrees with one rebuilt
// from the paragraphs' records, and `laid` counts the layouts held.
void expectConsistent(fieldBench& b) {
  heights fresh;
  fresh.reset(b.ed->buf.paras);
  fresh.est = b.a().hs.est;
  int count = static_cast<int>(b.ed->buf.paras.size());
  ASSERT_EQ(b.a().hs.count(), count);
  for (int i = 0; i <= count; ++i) ASSERT_DOUBLE_EQ(b.a().hs.top(i), fresh.top(i)) << i;
  int held = 0;
  for (const paragraph& q : b.ed->buf.paras) held += q.layout != nullptr;
  EXPECT_EQ(b.a().laid, held);
}

TEST(TextArea, HeightsStayConsistentThroughEdits) {
  fieldBench b(paragraphs(40, "aaaa bbbb cccc"), 80);
  b.relayout();
  expectConsistent(b);
  struct step {
    int from, to;
    const char* text;
  };
  for (const step& s : {step{3, 3, "z"}, step{14, 15, ""}, step{0, 40, "q\nr\ns"},
                        step{5, 5, "wide wide wide wide wide"}, step{100, 300, ""}}) {
    b.ed->edit(s.from, s.to, s.text);
    b.relayout();
    expectConsistent(b);
  }
  b.ed->setText("one\ntwo");
  b.relayout();
  expectConsistent(b);
}

TEST(TextArea, ScrollingUpOverEstimatesDoesNotJump) {
  // Alternating one-line and three-line paragraphs: the estimate is wrong
  // for every paragraph until it is measured.
  std::string text;
  for (int i = 0; i < 300; ++i) text += i % 2 == 0 ? "a\n" : "aaaa bbbb cccc\n";
  fieldBench b(text, 80);
  b.relayout();
  b.scrollY = 1e9;
  b.relayout();
  int measuredAbove = 0;
  for (int step = 0; step < 30; ++step) {
    b.scrollY -= 150;
    // As layout would: same parameters, so only the estimate is taken again.
    b.a().sync(*b.ed, b.params);
    int wantAnchor = b.a().hs.at(b.scrollY);
    double wantOff = b.scrollY - b.a().hs.top(wantAnchor);
    double topBefore = b.a().hs.top(wantAnchor);
    b.relayout(200, /*padTop=*/60);
    // The paragraph that was under the viewport top is where it was on
    // screen, however its top moved.
    ASSERT_NEAR(b.a().scroll, b.a().hs.top(wantAnchor) + wantOff, 1e-6) << step;
    ASSERT_EQ(b.scrollY, b.a().scroll);
    if (b.a().hs.top(wantAnchor) != topBefore) measuredAbove++;
  }
  EXPECT_GT(measuredAbove, 0);
}

TEST(TextArea, RevealPutsTheCaretBottomAtTheViewportBottom) {
  // Twenty short paragraphs, then a tall one whose last line holds the caret.
  std::string text = paragraphs(20, "a") + "\n" + paragraphs(1, std::string(60, 'b'));
  fieldBench b(text, 100);
  b.relayout(100);
  b.ed->move(b.ed->buf.n, false);
  b.relayout(100);
  areaCaret c = b.a().caretAt(*b.ed, b.ed->buf.n, 0);
  EXPECT_DOUBLE_EQ(c.y + c.h, b.a().scroll + 100);
  EXPECT_EQ(b.scrollY, b.a().scroll);
  // Back to the start: the caret's top is the viewport's top.
  b.ed->move(0, false);
  b.relayout(100);
  EXPECT_EQ(b.a().scroll, 0);
}

TEST(TextArea, SelectionPaintsOnTheParagraphsItCovers) {
  fieldBench b("p0\nabcd\nefgh\nijkl");
  b.relayout();
  b.select(5, 13);  // the middle of paragraph 1 to the very start of paragraph 3
  EXPECT_TRUE(b.a().selectionRects(*b.ed, 0).empty());
  std::vector<text::Rect> one = b.a().selectionRects(*b.ed, 1);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one.front().X, 20);
  std::vector<text::Rect> two = b.a().selectionRects(*b.ed, 2);
  ASSERT_FALSE(two.empty());
  // The highlight runs past the paragraph's text to the end of its line.
  EXPECT_GT(two.back().X + two.back().W, 40);
  EXPECT_TRUE(b.a().selectionRects(*b.ed, 3).empty());
}

TEST(TextArea, PaintFillsSelectionAndBlinkingCaret) {
  fieldBench b("p0\nabcd\nefgh\nijkl");
  b.relayout();
  b.select(5, 13);
  struct testCase {
    base::Duration sinceBlink;
    bool caret;
    std::optional<base::Duration> next;
  };
  for (const testCase& c : {testCase{0ms, true, 530ms}, testCase{600ms, false, 460ms},
                            testCase{31s, true, std::nullopt}}) {
    layoutHarness h;
    h.begin();
    scene::Scene s;
    Painter p{&h.rt, s, 1};
    p.clip = {0, 0, 800, 600};
    areaLook look;
    look.focused = true;
    look.selection = RGBA(0, 0, 255, 255);
    look.caret = RGBA(255, 0, 0, 255);
    look.sinceBlink = c.sinceBlink;
    EXPECT_EQ(b.a().paint(*b.ed, p, 0, 0, textStyle{}, look), c.next);
    int selected[4] = {};
    int carets = 0;
    for (const scene::Op& op : s.Ops) {
      if (op.Kind != scene::OpKind::kFill) continue;
      int row = static_cast<int>(op.Rect.Y / 20);
      ASSERT_GE(row, 0);
      ASSERT_LT(row, 4);
      // The caret is one pixel wide at the start of paragraph 3.
      if (op.Rect.W == 1) {
        carets++;
        EXPECT_EQ(row, 3);
        EXPECT_EQ(op.Rect.X, 0);
        continue;
      }
      selected[row]++;
    }
    EXPECT_EQ(carets, c.caret ? 1 : 0) << c.sinceBlink.count();
    EXPECT_EQ(selected[0], 0);
    EXPECT_GT(selected[1], 0);
    EXPECT_GT(selected[2], 0);
    EXPECT_EQ(selected[3], 0);
  }
}

TEST(TextArea, BlinkStopsRequestingFramesAfterThirtySeconds) {
  struct testCase {
    base::Duration t;
    bool on;
    std::optional<base::Duration> next;
  };
  for (const testCase& c : {
           testCase{0ms, true, 530ms},
           testCase{529ms, true, 1ms},
           testCase{530ms, false, 530ms},
           testCase{1200ms, true, 390ms},
           testCase{29999ms, true, 211ms},
           testCase{30s, true, std::nullopt},
           // The phase stays what it was at the stop.
           testCase{30210ms, true, std::nullopt},
           testCase{95s, true, std::nullopt},
       }) {
    blinkPhase p = blinkAt(c.t);
    EXPECT_EQ(p.on, c.on) << c.t.count();
    EXPECT_EQ(p.next, c.next) << c.t.count();
  }
}

TEST(TextArea, MemoryBoundEvictsFarLayoutsButKeepsHeights) {
  fieldBench b(paragraphs(2000, "aaaa bbbb cccc"), 80);
  for (int step = 0; step < 55; ++step) {
    b.scrollY += 2000;
    b.relayout(2000);
    ASSERT_LE(b.a().laid, b.a().last - b.a().first + 1 + kAreaSlack + 2 * kAreaKeep);
  }
  expectConsistent(b);
  // Evicted paragraphs keep their measured heights.
  EXPECT_EQ(b.ed->buf.paras[0].layout, nullptr);
  EXPECT_EQ(b.ed->buf.paras[0].h, 60);
}

// Through random edits, widths, viewports and scrolls, what the area keeps
// of each paragraph (its measured height, its layout) is what an area laid
// out afresh over the same text at the same width measures, and its heights
// agree with the paragraphs' records.
TEST(TextArea, KeptHeightsAndLayoutsAreThoseOfAFreshArea) {
  const char* const inserts[] = {
      "z", "wide wide wide wide wide", "\n", "q\nr\ns", "aaaa bbbb ", "", "\n\n"};
  for (uint32_t seed = 1; seed <= 6; seed++) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    fieldBench b(paragraphs(pick(1, 300), "aaaa bbbb cccc"), 80);
    b.relayout();
    for (int step = 0; step < 60; step++) {
      const std::string at = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const int size = static_cast<int>(b.ed->buf.string().size());
      const int what = pick(0, 4);
      if (what <= 1) {
        const int from = pick(0, size);
        const int to = what == 0 ? from : std::min(size, from + pick(0, 60));
        b.ed->edit(from, to, inserts[pick(0, 6)]);
      } else if (what == 2) {
        b.params.Width = static_cast<float>(pick(6, 30)) * 10;
      } else {
        b.scrollY = std::uniform_real_distribution<double>(0, b.a().hs.top(b.a().hs.count()))(rng);
      }
      b.relayout(static_cast<float>(pick(40, 400)));
      ASSERT_NO_FATAL_FAILURE(expectConsistent(b)) << at;

      fieldBench fresh(b.ed->buf.string(), b.params.Width);
      fresh.relayout(1e6f);
      const auto& kept = b.ed->buf.paras;
      const auto& made = fresh.ed->buf.paras;
      ASSERT_EQ(kept.size(), made.size()) << at;
      for (size_t i = 0; i < kept.size(); i++) {
        if (kept[i].h != 0) {
          ASSERT_EQ(kept[i].h, made[i].h) << at << " paragraph " << i;
        }
        if (kept[i].layout != nullptr) {
          ASSERT_EQ(kept[i].layout->Height, made[i].layout->Height) << at << " paragraph " << i;
          ASSERT_EQ(kept[i].layout->Lines.size(), made[i].layout->Lines.size())
              << at << " paragraph " << i;
        }
      }
    }
  }
}

TEST(TextArea, HitPositionAndLineEdges) {
  fieldBench b("ab\naaaa bbbb cccc", 80);
  b.relayout();
  struct testCase {
    float x;
    double y;
    int index;
  };
  for (const testCase& c : {testCase{15, 5, 1}, testCase{-5, 30, 3}, testCase{12, 45, 9},
                            testCase{500, 75, 17}, testCase{5, 900, 13}, testCase{5, -9, 0}}) {
    EXPECT_EQ(b.a().hitPosition(*b.ed, false, c.x, c.y).Index, c.index) << c.x << "," << c.y;
  }
  struct edges {
    int at, start, end;
  };
  // A position at a wrap belongs to the line it starts.
  for (const edges& c : {edges{1, 0, 2}, edges{4, 3, 8}, edges{8, 8, 13}, edges{17, 13, 17}}) {
    EXPECT_EQ(b.ed->lineEdges(c.at), (std::pair<int, int>{c.start, c.end})) << c.at;
  }
}

TEST(TextArea, PageAndArrowKeysMoveByLines) {
  fieldBench b(paragraphs(30, "ab"), 200);
  b.relayout(200);
  b.key(0, platform::KeyPageDown);
  EXPECT_EQ(b.ed->buf.para(b.ed->editorSelection.caret), 9);
  b.key(kShift, platform::KeyPageUp);
  EXPECT_EQ(b.ed->editorSelection.caret, 0);
  EXPECT_EQ(b.ed->editorSelection.anchor, 27);

  // Down keeps the column across a shorter line.
  fieldBench k("abcd\na\nabcd");
  k.relayout();
  k.select(3, 3);
  k.key(0, platform::KeyArrowDown);
  EXPECT_EQ(k.ed->editorSelection.caret, 6);
  k.key(0, platform::KeyArrowDown);
  EXPECT_EQ(k.ed->editorSelection.caret, 10);
  k.key(0, platform::KeyArrowDown);
  EXPECT_EQ(k.ed->editorSelection.caret, 11);
  k.key(0, platform::KeyArrowUp);
  k.key(0, platform::KeyArrowUp);
  k.key(0, platform::KeyArrowUp);
  k.key(0, platform::KeyArrowUp);
  EXPECT_EQ(k.ed->editorSelection.caret, 0);
}

TEST(TextArea, VisualMovesInRightToLeftText) {
  // A right-to-left paragraph: Command+Left goes to its logical end, which
  // is the visual left; Left then crosses nothing further.
  fieldBench b("abc\n\u05d0\u05d1\u05d2 \u05d3\u05d4\u05d5");
  b.relayout();
  b.select(6, 6);
  b.key(kCommand, platform::KeyArrowLeft);
  EXPECT_EQ(b.ed->editorSelection.caret, 11);
  b.key(kCommand, platform::KeyArrowRight);
  EXPECT_EQ(b.ed->editorSelection.caret, 4);
  // Right at the visual right edge of a right-to-left paragraph goes back
  // to the previous paragraph's end.
  b.key(0, platform::KeyArrowRight);
  EXPECT_EQ(b.ed->editorSelection.caret, 3);

  struct collapse {
    int anchor, caret;
    platform::Key key;
    int at;
  };
  for (const collapse& c : {
           collapse{2, 0, platform::KeyArrowLeft, 0},  // made right to left
           collapse{2, 0, platform::KeyArrowRight, 2},
           collapse{5, 8, platform::KeyArrowLeft, 8},  // right-to-left text
           collapse{5, 8, platform::KeyArrowRight, 5},
       }) {
    b.select(c.anchor, c.caret);
    b.key(0, c.key);
    EXPECT_EQ(b.ed->editorSelection.caret, c.at) << c.anchor << "," << c.caret;
    EXPECT_EQ(b.ed->editorSelection.anchor, c.at);
  }
}

TEST(TextArea, RightWalksAMixedLineLeftToRight) {
  fieldBench b("ab \u05d0\u05d1\u05d2 cd", 400);
  b.relayout();
  b.select(0, 0);
  float x = b.a().caretAt(*b.ed, 0, 0).x;
  // Nine runes: nine steps reach the right end, each further right.
  for (int steps = 0; steps < 9; ++steps) {
    b.key(0, platform::KeyArrowRight);
    float next = b.a().caretAt(*b.ed, b.ed->editorSelection.caret, 0).x;
    EXPECT_GT(next, x) << steps;
    x = next;
  }
  EXPECT_EQ(b.ed->editorSelection.caret, 9);
  b.key(0, platform::KeyArrowRight);
  EXPECT_EQ(b.ed->editorSelection.caret, 9);
  // An extended selection over the mixed run is one visual stretch: its
  // logical ranges together cover what lies between the two carets.
  b.select(0, 0);
  for (int i = 0; i < 5; ++i) b.key(kShift, platform::KeyArrowRight);
  EXPECT_TRUE(b.ed->editorSelection.visualSelection);
  EXPECT_FALSE(b.ed->selectedRanges().empty());
  EXPECT_EQ(b.ed->selectedRanges().front().start, 0);
}

TEST(TextArea, PointerSelection) {
  // "one two three": one 0-30, two 35-65, three 70-120.
  struct testCase {
    const char* name;
    bool multiline;
    int clicks;
    float pressX, dragX;
    int anchor, caret;
  };
  for (const testCase& c : {
           testCase{"click and drag", true, 1, 37, 101, 4, 11},
           testCase{"double click dragged backwards", true, 2, 90, 5, 13, 0},
           testCase{"double click dragged forwards", true, 2, 40, 95, 4, 13},
           testCase{"triple click in a single line", false, 3, 40, 5, 0, 13},
       }) {
    SCOPED_TRACE(c.name);
    fieldBench b("one two three", 400, c.multiline);
    b.relayout();
    b.ed->press(c.clicks, 0, c.pressX, 10, false);
    EXPECT_TRUE(b.ed->dragging);
    b.ed->drag(c.dragX, 10);
    EXPECT_EQ(b.ed->editorSelection.anchor, c.anchor);
    EXPECT_EQ(b.ed->editorSelection.caret, c.caret);
  }
  // A secondary button, or a field never laid out, selects nothing.
  fieldBench b("one two three");
  b.ed->press(1, 0, 40, 10, false);
  EXPECT_FALSE(b.ed->dragging);
  b.relayout();
  b.ed->press(1, 1, 40, 10, false);
  EXPECT_FALSE(b.ed->dragging);
}

TEST(TextArea, TextSetFromOutsideEndsADrag) {
  // A double click on "three" (8-13), then the text shrinks under the
  // still pressed pointer: the drag's word is gone with it.
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared document" : "own string");
    fieldBench b("one two three", 400);
    auto doc = std::make_shared<TextBuffer>();
    if (shared) {
      doc->Set("one two three");
      b.ed->document = doc;
      b.ed->loadBuffer(doc->Snapshot());
    }
    b.relayout();
    b.ed->press(2, 0, 90, 10, false);
    if (shared) {
      doc->Set("one");
      b.ed->syncBuffer();
    } else {
      b.ed->setText("one");
    }
    b.relayout();
    b.ed->process(Services{}, std::pair{100.0f, 10.0f});
    EXPECT_FALSE(b.ed->dragging);
    EXPECT_LE(b.ed->editorSelection.anchor, 3);
    EXPECT_LE(b.ed->editorSelection.caret, 3);
  }
}

TEST(TextArea, CompositionShiftsLayoutOffsets) {
  fieldBench b("ab\ncd");
  b.select(4, 4);
  b.ed->compose = "xyz";
  b.relayout();
  // Paragraph 1 is laid out as "cxyzd".
  EXPECT_EQ(b.ed->buf.paras[1].layout->Runes.size(), 5u);
  struct testCase {
    int globalOff, localOff;
  };
  for (const testCase& c : {testCase{3, 0}, testCase{4, 1}, testCase{5, 5}}) {
    EXPECT_EQ(b.a().local(*b.ed, 1, c.globalOff), c.localOff);
    EXPECT_EQ(b.a().global(*b.ed, 1, c.localOff), c.globalOff);
  }
  // Inside the composition maps to the caret.
  EXPECT_EQ(b.a().global(*b.ed, 1, 3), 4);
  // With the composition counted, a hit after it reaches past the text.
  EXPECT_EQ(b.a().hitPosition(*b.ed, true, 500, 30).Index, 8);
  EXPECT_EQ(b.a().hitPosition(*b.ed, false, 500, 30).Index, 5);
}

TEST(TextArea, WrappedHeight) {
  fieldBench b("aaaa bbbb cccc\nx", 80);
  EXPECT_EQ(b.a().wrappedHeight(*b.ed, b.params, 0), 80);
  b.params.Width = 400;
  EXPECT_EQ(b.a().wrappedHeight(*b.ed, b.params, 0), 40);
  // The composition counts: "x" grows to two lines with it.
  b.params.Width = 80;
  b.select(16, 16);
  b.ed->compose = "yyyyyyyyyy";
  EXPECT_EQ(b.a().wrappedHeight(*b.ed, b.params, 0), 100);

  // Bound to a shared document, paragraphs are shaped only until the
  // field's maximum lines are filled, and the answer is kept per version.
  auto doc = std::make_shared<TextBuffer>();
  doc->Set(paragraphs(50, "aaaa bbbb cccc"));
  fieldBench shared("", 80);
  shared.ed->document = doc;
  shared.ed->loadBuffer(doc->Snapshot());
  EXPECT_EQ(shared.a().wrappedHeight(*shared.ed, shared.params, 4), 120);
  EXPECT_EQ(shared.a().wrappedHeight(*shared.ed, shared.params, 0), 3000);
  shared.ed->edit(0, 14, "a");
  EXPECT_EQ(shared.a().wrappedHeight(*shared.ed, shared.params, 0), 2960);
}

// In a child whose address space is capped at 1 GiB, a field's own string
// holding a paste of 20 MB is sized from the paragraphs its eight lines
// show, where shaping the whole text asked for gigabytes. The sanitizers
// reserve more address space than the cap.
TEST(TextArea, WrappedHeightOfAHugeStringShapesOnlyTheLinesShown) {
  if (base::testing::kSanitized)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
  fieldBench b(paragraphs(400'000, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iii"), 500);
  auto check = [&] {
    if (b.a().wrappedHeight(*b.ed, b.params, 8) != 160) return 11;
    b.ed->edit(0, 0, "x");
    if (b.a().wrappedHeight(*b.ed, b.params, 8) != 160) return 12;
    return 0;
  };
  EXPECT_EQ(base::testing::WithinMemory(size_t{1} << 30, check), 0)
      << base::testing::kOutOfMemory << ": out of memory";
}

}  // namespace
}  // namespace orvo::ui
