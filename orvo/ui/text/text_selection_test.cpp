// Selection across the texts of a selectable container, through window
// events, on the real layout with the test text engine: at 20 points a
// letter is 10 points wide and a line 20 high, and the texts of a column
// stack one line apart.

#include "orvo/ui/text/text_selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/scroll/scrolling.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_view_test_support.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

class dataHost : public testing::RecordingHost {
 public:
  void writeClipboardData(const transfer::Data& data) override { written.push_back(data); }
  std::vector<transfer::Data> written;
};

class TextSelection : public testing::TextViewTest<dataHost> {
 protected:
  void send(platform::SurfaceEventKind kind, float x, float y, int clicks = 1, int button = 0,
            platform::Modifiers mods = platform::ModNone) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Button = button;
    ev.Clicks = clicks;
    ev.Mods = mods;
    rt->routeEvent(ev);
  }
  void drag(float x0, float y0, float x1, float y1) {
    send(platform::EventPointerMove, x0, y0);
    send(platform::EventPointerDown, x0, y0);
    send(platform::EventPointerMove, x1, y1);
    send(platform::EventPointerUp, x1, y1);
    frame();
  }
  void key(platform::Modifiers mods, platform::Key k) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = mods;
    ev.Key = k;
    ev.PhysicalKey = k;
    rt->routeEvent(ev);
  }
  // A selectable column of 20-point texts, one line each.
  Element transcript(const Context& ctx, const std::vector<std::string>& lines) {
    Element col = Column(ctx).Selectable().FontSize(20);
    col.Children([&] {
      ids.clear();
      for (const std::string& line : lines) ids.push_back(Text(ctx, line).ID());
    });
    scopeID = col.ID();
    return col;
  }
  std::vector<SelectedText> selected() { return selectedTexts(*rt, scopeID); }
  state& st(uint64_t id) { return *rt->states.at(id); }

  std::vector<uint64_t> ids;
  uint64_t scopeID = 0;
};

TEST_F(TextSelection, DragAcrossParagraphsCopiesThePartsJoinedByLineFeeds) {
  view = [&](Context& ctx) { transcript(ctx, {"alpha beta", "gamma delta", "epsilon zeta"}); };
  frame();
  float top = st(ids[0]).y;
  ASSERT_EQ(st(ids[2]).y, top + 40);
  drag(31, top + 10, 41, top + 50);
  std::vector<SelectedText> parts = selected();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], (SelectedText{ids[0], "alpha beta", 3, 10}));
  EXPECT_EQ(parts[1], (SelectedText{ids[1], "gamma delta", 0, 11}));
  EXPECT_EQ(parts[2], (SelectedText{ids[2], "epsilon zeta", 0, 4}));
  // The press focused the text it hit; the editors mirror the selection.
  EXPECT_EQ(rt->focused, ids[0]);
  EXPECT_FALSE(rt->focusVisible);
  EXPECT_EQ(st(ids[1]).editor->selection(), (std::pair{0, 11}));
  key(platform::ModSuper, platform::KeyC);
  EXPECT_EQ(host.clipboard, "ha beta\ngamma delta\nepsi");
  // One highlight per selected line, drawn only while the focus is in the
  // container.
  size_t shown = rt->scene.Ops.size();
  rt->focused = 0;
  frame();
  EXPECT_EQ(shown - rt->scene.Ops.size(), 3u);
  EXPECT_EQ(selected().size(), 3u);
  rt->focused = ids[0];
  // Select all takes every text of the container.
  key(platform::ModSuper, platform::KeyA);
  frame();
  parts = selected();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].Start, 0);
  EXPECT_EQ(parts[2].End, 12);
}

TEST_F(TextSelection, DoublePressDragsByWords) {
  // "one two three four": two at 4..7, three at 8..13, four at 14..18.
  view = [&](Context& ctx) { transcript(ctx, {"one two three four"}); };
  frame();
  float y = st(ids[0]).y + 10;
  struct step {
    float x;
    int start, end;
  };
  // Backwards from the end of the pressed word; forwards from its start,
  // never less than the whole pressed word.
  const step steps[] = {{45, 4, 13}, {165, 8, 18}, {105, 8, 13}, {5, 0, 13}};
  for (const step& s : steps) {
    send(platform::EventPointerMove, 95, y);
    send(platform::EventPointerDown, 95, y, 1);
    send(platform::EventPointerUp, 95, y, 1);
    send(platform::EventPointerDown, 95, y, 2);
    send(platform::EventPointerMove, s.x, y);
    send(platform::EventPointerUp, s.x, y, 2);
    frame();
    std::vector<SelectedText> parts = selected();
    ASSERT_EQ(parts.size(), 1u) << s.x;
    EXPECT_EQ(parts[0].Start, s.start) << s.x;
    EXPECT_EQ(parts[0].End, s.end) << s.x;
  }
}

TEST_F(TextSelection, LinksAndUnselectableBadgesKeepTheirPresses) {
  bool linkClicked = false;
  uint64_t linkID = 0, badgeID = 0;
  view = [&](Context& ctx) {
    Element col = Column(ctx).Selectable().FontSize(20);
    scopeID = col.ID();
    col.Children([&] {
      ids = {Text(ctx, "plain words").ID()};
      Element link = Link(ctx, "link", "");
      linkID = link.ID();
      if (link.Clicked()) linkClicked = true;
      Element badge = Box(ctx).Unselectable();
      badge.Children([&] { Text(ctx, "badge"); });
      badgeID = badge.ID();
    });
  };
  frame();
  float textY = st(ids[0]).y + 10;
  drag(21, textY, 61, textY);
  std::vector<SelectedText> before = selected();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].Start, 2);

  const state& badge = st(badgeID);
  drag(badge.x + 5, badge.y + 10, badge.x + 25, badge.y + 10);
  EXPECT_EQ(selected(), before);

  const state& link = st(linkID);
  send(platform::EventPointerMove, link.x + 5, link.y + 10);
  send(platform::EventPointerDown, link.x + 5, link.y + 10);
  send(platform::EventPointerUp, link.x + 5, link.y + 10);
  frame();
  frame();
  EXPECT_TRUE(linkClicked);
  EXPECT_EQ(selected(), before);
  EXPECT_EQ(st(linkID).textScope, 0u);
}

TEST_F(TextSelection, AppendedTextKeepsTheSelectionAndReplacedTextClearsIt) {
  std::string streamed = "stream";
  view = [&](Context& ctx) { transcript(ctx, {"first line", streamed}); };
  frame();
  float top = st(ids[0]).y;
  drag(31, top + 10, 31, top + 30);
  std::vector<SelectedText> before = selected();
  ASSERT_EQ(before.size(), 2u);
  streamed += "ing on";
  frame();
  std::vector<SelectedText> after = selected();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].Text, "streaming on");
  EXPECT_EQ(after[1].End, 3);
  EXPECT_EQ(after[0], before[0]);
  streamed = "another reply";
  frame();
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(rt->textSel.scope, 0u);
}

TEST_F(TextSelection, CopyDataWritesOnlyThePayload) {
  std::vector<SelectedText> given, queried;
  view = [&](Context& ctx) {
    Element col =
        transcript(ctx, {"alpha", "beta"}).CopyData([&](const std::vector<SelectedText>& parts) {
          given = parts;
          return transfer::New({transfer::NewItem({transfer::Bytes("text/html", "<b>x</b>")})});
        });
    queried = col.SelectedTexts();
  };
  frame();
  float top = st(ids[0]).y;
  drag(11, top + 10, 21, top + 30);
  key(platform::ModSuper, platform::KeyC);
  ASSERT_EQ(host.written.size(), 1u);
  EXPECT_EQ(host.written[0].Read("text/html").value(), "<b>x</b>");
  EXPECT_EQ(host.clipboard, "copied");
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[0], (SelectedText{ids[0], "alpha", 1, 5}));
  EXPECT_EQ(given[1], (SelectedText{ids[1], "beta", 0, 2}));
  frame();
  EXPECT_EQ(queried, given);
}

TEST_F(TextSelection, DragNearAScrollerEdgeScrollsIt) {
  uint64_t scrollerID = 0;
  view = [&](Context& ctx) {
    Box(ctx).Height(50);
    Element scroller = Scroll(ctx).Height(100);
    scrollerID = scroller.ID();
    scroller.Children([&] {
      std::vector<std::string> lines(20, "line of text");
      transcript(ctx, lines);
    });
  };
  frame();
  state& scroller = st(scrollerID);
  ASSERT_EQ(scroller.y, 50);
  ASSERT_TRUE(scrollBy(*rt, scroller, 0, 200));
  frame();
  // The press lands on a text in the middle of the view.
  send(platform::EventPointerMove, 31, 100);
  send(platform::EventPointerDown, 31, 100);
  struct step {
    float y;
    double moved;
  };
  // 10 points above the top, then 20 points inside it.
  for (const step& s : {step{40, -16}, step{70, -6}}) {
    send(platform::EventPointerMove, 31, s.y);
    double was = scroller.scrollY;
    frame();
    EXPECT_EQ(scroller.scrollY - was, s.moved) << s.y;
  }
  send(platform::EventPointerUp, 31, 70);
  frame();
  double was = scroller.scrollY;
  frame();
  EXPECT_EQ(scroller.scrollY, was);
}

TEST_F(TextSelection, ShiftDownMovesIntoTheNextTextAtTheRememberedX) {
  view = [&](Context& ctx) { transcript(ctx, {"abcdefgh", "ijklmnop", "qr"}); };
  frame();
  float top = st(ids[0]).y;
  drag(31, top + 10, 31, top + 10);
  key(platform::ModShift, platform::KeyArrowDown);
  frame();
  std::vector<SelectedText> parts = selected();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], (SelectedText{ids[0], "abcdefgh", 3, 8}));
  EXPECT_EQ(parts[1], (SelectedText{ids[1], "ijklmnop", 0, 3}));
  // The third text is shorter: the caret stops at its end, and the
  // remembered x brings it back to 3 in a longer one.
  key(platform::ModShift, platform::KeyArrowDown);
  key(platform::ModShift, platform::KeyArrowUp);
  frame();
  parts = selected();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1].End, 3);
  // Shift+Right at the end of a text crosses into the next.
  key(platform::ModShift, platform::KeyArrowRight);
  frame();
  EXPECT_EQ(selected()[1].End, 4);
  // Command+Shift+Down reaches the end of the last text, Up the start of
  // the first; the anchor stays.
  key(platform::ModShift | platform::ModSuper, platform::KeyArrowDown);
  frame();
  parts = selected();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[2], (SelectedText{ids[2], "qr", 0, 2}));
  key(platform::ModShift | platform::ModSuper, platform::KeyArrowUp);
  frame();
  parts = selected();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0], (SelectedText{ids[0], "abcdefgh", 0, 3}));
}

TEST_F(TextSelection, ContextPressKeepsTheSelectionOnlyInsideIt) {
  view = [&](Context& ctx) { transcript(ctx, {"abcdefgh", "ijklmnop"}); };
  frame();
  float top = st(ids[0]).y;
  drag(21, top + 10, 61, top + 10);
  std::vector<SelectedText> before = selected();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(textSelectionMenu(*rt, st(ids[0]), 41, top + 10));
  EXPECT_EQ(selected(), before);
  EXPECT_TRUE(textSelectionMenu(*rt, st(ids[1]), 51, top + 30));
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(rt->textSel.anchor, (textPoint{ids[1], 5}));
  EXPECT_EQ(rt->textSel.caret, (textPoint{ids[1], 5}));
  EXPECT_EQ(rt->focused, ids[1]);
}

TEST_F(TextSelection, PressBetweenTextsTakesTheNearestLineAndShiftExtends) {
  view = [&](Context& ctx) {
    Element col = transcript(ctx, {"abcdef", "ghijkl"});
    col.Gap(30);
  };
  frame();
  float top = st(ids[0]).y;
  ASSERT_EQ(st(ids[1]).y, top + 50);
  // 5 points above the second text is nearer to it than to the first; a
  // point above a text's first line is its start.
  drag(21, top + 45, 21, top + 45);
  EXPECT_EQ(rt->textSel.anchor, (textPoint{ids[1], 0}));
  EXPECT_EQ(rt->focused, ids[1]);
  // Shift extends from the anchor.
  send(platform::EventPointerMove, 41, top + 10);
  send(platform::EventPointerDown, 41, top + 10, 1, 0, platform::ModShift);
  send(platform::EventPointerUp, 41, top + 10, 1, 0, platform::ModShift);
  frame();
  EXPECT_EQ(rt->textSel.anchor, (textPoint{ids[1], 0}));
  std::vector<SelectedText> parts = selected();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], (SelectedText{ids[0], "abcdef", 4, 6}));
  EXPECT_EQ(parts[1], (SelectedText{ids[1], "ghijkl", 0, 0}));
  // Below a text's last line is its end.
  drag(21, top + 25, 21, top + 25);
  EXPECT_EQ(rt->textSel.anchor, (textPoint{ids[0], 6}));
}

TEST_F(TextSelection, ExitGhostsAndDisabledTextsAreLeftOut) {
  view = [&](Context& ctx) {
    Element col = Column(ctx).Selectable().FontSize(20);
    scopeID = col.ID();
    col.Children([&] {
      ids = {Text(ctx, "kept").ID(), Text(ctx, "leaving").ID(), Text(ctx, "off").ID(),
             Text(ctx, "last").ID()};
    });
    if (node* n = col.node(); n != nullptr) {
      n->first->next->ghostCopy = true;
      n->first->next->next->flags |= kFlagDisabled;
    }
  };
  frame();
  float top = st(ids[0]).y;
  drag(11, top + 10, 21, top + 70);
  std::vector<SelectedText> parts = selected();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].ID, ids[0]);
  EXPECT_EQ(parts[1], (SelectedText{ids[3], "last", 0, 2}));
}

// The texts' index is kept while their order stays and made again when it
// changes: keyed texts that swap places, one that goes, one that comes.
TEST_F(TextSelection, TheIndexOfTheTextsFollowsTheirOrder) {
  std::vector<std::string> lines = {"alpha", "beta", "gamma"};
  view = [&](Context& ctx) {
    Element col = Column(ctx).Selectable().FontSize(20);
    scopeID = col.ID();
    col.Children([&] {
      ids.clear();
      for (const std::string& line : lines) ids.push_back(Text(ctx.Key(line), line).ID());
    });
  };
  auto indexed = [&] {
    ASSERT_EQ(rt->selTexts.ids, ids);
    ASSERT_EQ(rt->selTexts.index.size(), ids.size());
    for (size_t i = 0; i < ids.size(); i++) EXPECT_EQ(rt->selTexts.index.at(ids[i]), i);
  };
  for (std::vector<std::string> next : {std::vector<std::string>{"alpha", "beta", "gamma"},
                                        {"gamma", "alpha", "beta"},
                                        {"gamma", "beta"},
                                        {"delta", "gamma", "beta"},
                                        {"delta", "gamma", "beta"}}) {
    lines = next;
    frame();
    SCOPED_TRACE(lines.front());
    indexed();
  }
  // A selection dragged over all of them comes in the order on screen.
  float top = st(ids[0]).y;
  drag(1, top + 10, 51, top + 50);
  std::vector<SelectedText> parts = selected();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], (SelectedText{ids[0], "delta", 0, 5}));
  EXPECT_EQ(parts[2].ID, ids[2]);
}

// A steady frame replays the texts' boxes within the layout memo; each
// selectable text's editor follows the layout it shows all the same, there,
// when a narrower container lays it out again, and when that is replayed.
TEST_F(TextSelection, ReplayedTextsKeepTheirEditorsOnTheirLayout) {
  float width = 400;
  view = [&](Context& ctx) {
    Column(ctx).Width(width).Padding({5}).Children([&] {
      transcript(ctx, {"alpha beta", "gamma delta"});
    });
  };
  auto followed = [&](float height) {
    for (uint64_t id : ids) {
      const editor& ed = *st(id).editor;
      EXPECT_EQ(ed.layout, st(id).lay.tl);
      EXPECT_EQ(ed.viewHeight, height);
    }
  };
  frame();
  frame();
  uint64_t before = rt->laySeq;
  frame();
  EXPECT_EQ(rt->laySeq - before, 1u);  // the root: the memo replayed the rest
  followed(20);
  // At 50 points a line holds five letters: "alpha" and "beta" stand on
  // lines of their own.
  width = 60;
  frame();
  followed(40);
  frame();
  before = rt->laySeq;
  frame();
  EXPECT_EQ(rt->laySeq - before, 1u);
  followed(40);
  const state& first = st(ids[0]);
  drag(first.x + 1, first.y + 30, first.x + 41, first.y + 30);
  std::vector<SelectedText> parts = selected();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0], (SelectedText{ids[0], "alpha beta", 6, 10}));
}

TEST_F(TextSelection, TextSelectableOnItsOwnUsesItsEditor) {
  view = [&](Context& ctx) { ids = {Text(ctx, "alone here").FontSize(20).Selectable().ID()}; };
  frame();
  state& text = st(ids[0]);
  ASSERT_NE(text.editor, nullptr);
  EXPECT_TRUE(text.editor->readOnly);
  EXPECT_EQ(text.textScope, 0u);
  drag(text.x + 1, text.y + 10, text.x + 51, text.y + 10);
  EXPECT_EQ(text.editor->selectedText(), "alone");
  ASSERT_FALSE(host.cursors.empty());
  EXPECT_EQ(host.cursors.back(), platform::CursorText);
  EXPECT_EQ(rt->textSel.scope, 0u);
  key(platform::ModSuper, platform::KeyC);
  frame();
  EXPECT_EQ(host.clipboard, "alone");
}

}  // namespace
}  // namespace orvo::ui
