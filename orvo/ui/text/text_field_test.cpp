// Text fields through the public interface, on a window with the real
// layout and paint and the test text engine: at 20 points a letter is 10
// points wide and a line 20 high. A field's content box is its width less
// 10 points of padding and 1 of border on each side.

#include "orvo/ui/text/text_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_area.h"
#include "orvo/ui/text/text_view_test_support.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

class TextFields : public testing::TextViewTest<testing::RecordingHost> {
 protected:
  editor& ed(uint64_t id) { return *rt->states.at(id)->editor; }
  void focus(uint64_t id) {
    rt->focused = id;
    rt->blinkStart = clock.Now();
  }
  void queue(uint64_t id, editEvent ev) { ed(id).queue.push_back(std::move(ev)); }
  void type(uint64_t id, std::string_view text) {
    editEvent ev;
    ev.kind = editEvent::textKind;
    ev.text = std::string(text);
    queue(id, std::move(ev));
  }
  void key(uint64_t id, platform::Key k) {
    editEvent ev;
    ev.kind = editEvent::keyKind;
    ev.key = k;
    queue(id, std::move(ev));
  }
};

TEST_F(TextFields, BoundStringAndEdits) {
  std::string s = "hello";
  uint64_t id = 0;
  int changes = 0;
  view = [&](Context& ctx) {
    Element f = TextInput(ctx, &s).FontSize(20).Width(122);
    if (f.Changed()) ++changes;
    id = f.ID();
  };
  frame();
  EXPECT_EQ(ed(id).String(), "hello");
  EXPECT_EQ(ed(id).editorSelection.caret, 5);
  // The caller's assignment between frames reloads and drops a composition.
  ed(id).compose = "x";
  s = "bye";
  frame();
  EXPECT_EQ(ed(id).String(), "bye");
  EXPECT_TRUE(ed(id).compose.empty());
  // Typing in the focused field reaches the string with a change notice.
  focus(id);
  type(id, "!");
  frame();
  EXPECT_EQ(s, "bye!");
  EXPECT_EQ(changes, 1);
}

// A window that closes at once after typing (a quit before the next frame)
// still leaves the typed text in the bound strings, as that frame would
// have.
TEST_F(TextFields, TextTypedSinceTheLastFrameReachesTheStringWhenTheEngineCloses) {
  std::string line = "draft", area = "note";
  uint64_t lineID = 0, areaID = 0;
  view = [&](Context& ctx) {
    lineID = TextInput(ctx, &line).FontSize(20).Width(300).ID();
    areaID = TextArea(ctx, &area).FontSize(20).Width(300).ID();
  };
  frame();
  focus(lineID);
  frame();
  platform::SurfaceEvent typed;
  typed.Kind = platform::EventInsertText;
  typed.Text = " typed";
  rt->routeEvent(typed);
  focus(areaID);
  type(areaID, "s!");
  key(areaID, platform::KeyBackspace);
  key(areaID, platform::KeyEnter);
  rt->close();
  EXPECT_EQ(line, "draft typed") << "the input method's edit";
  EXPECT_EQ(area, "notes\n") << "the queued edits";
}

TEST_F(TextFields, QueuedEditsAreJudgedByThePreviousBuild) {
  std::string s = "abc";
  uint64_t id = 0;
  bool readOnly = true;
  int maxLength = 0;
  view = [&](Context& ctx) {
    id = TextInput(ctx, &s).ReadOnly(readOnly).MaxLength(maxLength).ID();
  };
  frame();
  focus(id);
  // Shown read-only, now editable: refused.
  readOnly = false;
  type(id, "x");
  frame();
  EXPECT_EQ(s, "abc");
  // Shown editable, now read-only: taken.
  readOnly = true;
  type(id, "y");
  frame();
  EXPECT_EQ(s, "abcy");
  // A limit of 5 on four letters: of "xyz" only "x" fits.
  readOnly = false;
  s = "abcd";
  maxLength = 5;
  frame();
  type(id, "xyz");
  frame();
  EXPECT_EQ(s, "abcdx");
}

TEST_F(TextFields, OptionsAndSelection) {
  std::string line = "abcd", area = "one\ntwo";
  uint64_t lineID = 0, areaID = 0;
  std::pair<int, int> selection, anchorCaret;
  bool setSelection = false;
  view = [&](Context& ctx) {
    Element f = TextInput(ctx, &line).Password().CaretWidth(-2).Placeholder("Secret");
    if (setSelection) f.SetTextSelection(10, -3);
    selection = f.TextSelection();
    anchorCaret = f.TextAnchorCaret();
    lineID = f.ID();
    areaID = TextArea(ctx, &area).Password().Lines(1, 3).ID();
  };
  frame();
  setSelection = true;
  frame();
  EXPECT_EQ(anchorCaret, std::pair(4, 0));
  EXPECT_EQ(selection, std::pair(0, 4));
  EXPECT_TRUE(ed(lineID).password);
  EXPECT_EQ(ed(lineID).caretWidth, 0);
  EXPECT_EQ(ed(lineID).placeholder, "Secret");
  EXPECT_FALSE(ed(areaID).password) << "ignored on a TextArea";
  EXPECT_EQ(ed(areaID).lines, std::pair(1, 3));
  EXPECT_EQ(ed(lineID).lines, std::pair(0, 0)) << "ignored on a TextInput";
}

TEST_F(TextFields, APlaceholderOnAWrapperGoesToTheFieldItForwardsTo) {
  std::string s;
  uint64_t fieldAt = 0;
  view = [&](Context& ctx) {
    Element wrapper = Box(ctx);
    Element f = TextInput(ctx, &s);
    wrapper.node()->moreExtra().focusTo = f.node();
    wrapper.Placeholder("Find");
    fieldAt = f.ID();
  };
  frame();
  EXPECT_EQ(ed(fieldAt).placeholder, "Find");
}

TEST_F(TextFields, PasswordBulletsCoverTheCompositionWithoutSpans) {
  std::string s = "ab";
  uint64_t id = 0;
  view = [&](Context& ctx) {
    id = TextInput(ctx, &s).Password().TextRanges({{0, 2, {}, 700}}).ID();
  };
  frame();
  focus(id);
  ed(id).compose = "c";
  frame();
  ASSERT_NE(ed(id).layout, nullptr);
  EXPECT_EQ(ed(id).layout->Params.Text, "\u2022\u2022\u2022");
  EXPECT_TRUE(ed(id).layout->Params.Spans.empty());
}

TEST_F(TextFields, SingleLinePlacement) {
  struct testCase {
    const char* name;
    std::string text;
    bool focused;
    bool rtl;
    Align align;
    float originX, scrollX;
  };
  // The content box is 100 points wide and starts 11 points in.
  for (const testCase& c : {
           testCase{"a focused overlong text keeps the caret 1 point inside", "abcdefghijklmnop",
                    true, false, kAlignStart, 11, 61},
           testCase{"an unfocused overlong text shows its start", "abcdefghijklmnop", false, false,
                    kAlignStart, 11, 0},
           testCase{"an unfocused right-to-left field shows the end", "abcdefghijklmnop", false,
                    true, kAlignStart, 11, 61},
           testCase{"end alignment of a short text", "abc", false, false, kAlignEnd, 81, 0},
           testCase{"centre alignment of a short text", "abc", false, false, kAlignCenter, 46, 0},
       }) {
    SCOPED_TRACE(c.name);
    std::string s = c.text;
    uint64_t id = 0;
    view = [&](Context& ctx) {
      Element f = TextInput(ctx, &s).FontSize(20).Width(122).TextAlign(c.align);
      if (c.rtl) f.Direction(Direction::kRightToLeft);
      id = f.ID();
    };
    frame();
    if (c.focused) focus(id);
    frame();
    EXPECT_EQ(ed(id).originX, c.originX);
    EXPECT_EQ(ed(id).scrollX, c.scrollX);
    if (c.focused) {
      key(id, platform::KeyHome);
      frame();
      EXPECT_EQ(ed(id).scrollX, 0) << "Home scrolls back";
    }
    rt->focused = 0;
  }
}

TEST_F(TextFields, TextAreaHeights) {
  struct testCase {
    const char* name;
    std::string text;
    int least, most;
    float lines;
  };
  // Ten words of four letters wrap two to a 100-point line.
  std::string words = "aaaa";
  for (int i = 1; i < 20; ++i) words += " aaaa";
  for (const testCase& c : {
           testCase{"two paragraphs, no limits: at least three lines", "one\ntwo", 0, 0, 3},
           testCase{"five paragraphs, no limits", "a\nb\nc\nd\ne", 0, 0, 5},
           testCase{"ten wrapped lines up to four", words, 2, 4, 4},
           testCase{"one line at least two", "a", 2, 4, 2},
       }) {
    SCOPED_TRACE(c.name);
    std::string s = c.text;
    uint64_t id = 0;
    view = [&](Context& ctx) {
      id = TextArea(ctx, &s).FontSize(20).Width(122).MinHeight(0).Lines(c.least, c.most).ID();
    };
    frame();
    frame();
    // Padding 6 and border 1 above and below.
    EXPECT_EQ(rt->states.at(id)->h, c.lines * 20 + 14);
  }
}

TEST_F(TextFields, CaretWidthInDevicePixels) {
  struct testCase {
    float width;
    int carets;
  };
  for (const testCase& c : {testCase{0, 0}, testCase{0.2f, 1}, testCase{1, 1}}) {
    SCOPED_TRACE(c.width);
    std::string s = "ab";
    uint64_t id = 0;
    view = [&](Context& ctx) { id = TextInput(ctx, &s).FontSize(20).CaretWidth(c.width).ID(); };
    frame();
    focus(id);
    frame();
    // The caret: a fill one line (40 device pixels at scale 2) high and
    // max(1, round(width x 2)) pixels wide.
    int carets = 0;
    for (const scene::Op& op : rt->scene.Ops) {
      if (op.Kind != scene::OpKind::kFill || op.Rect.H != 40) continue;
      EXPECT_EQ(op.Rect.W, std::max(1.0f, std::round(c.width * 2)));
      ++carets;
    }
    EXPECT_EQ(carets, c.carets);
    rt->focused = 0;
  }
}

// The caret shows and blinks only while the window has the keyboard: a
// window in the background asks for no blink frames, and getting the
// keyboard back shows the caret and starts its blink afresh.
TEST_F(TextFields, CaretRestsWhileTheWindowIsInTheBackground) {
  for (bool multiline : {false, true}) {
    SCOPED_TRACE(multiline ? "area" : "field");
    rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventFocus});
    std::string s = "ab";
    uint64_t id = 0;
    view = [&](Context& ctx) {
      id = multiline ? TextArea(ctx, &s).FontSize(20).ID() : TextInput(ctx, &s).FontSize(20).ID();
    };
    frame();
    focus(id);
    // The caret: a fill one line (40 device pixels at scale 2) high.
    auto carets = [&] {
      return std::ranges::count_if(rt->scene.Ops, [](const scene::Op& op) {
        return op.Kind == scene::OpKind::kFill && op.Rect.H == 40;
      });
    };
    // Runs the frames the window's wake-ups ask for, as the host would.
    auto wakeUps = [&] {
      int frames = 0;
      while (!host.afterTimers.empty() && host.afterTimers.back() != base::TimePoint{} &&
             frames < 200) {
        clock.Advance(host.afterTimers.back() - clock.Now());
        host.afterTimers.clear();
        rt->runFrame();
        frames++;
      }
      return frames;
    };
    frame();
    EXPECT_EQ(carets(), 1);
    ASSERT_FALSE(host.afterTimers.empty());
    EXPECT_EQ(host.afterTimers.back(), clock.Now() + kBlinkHalf) << "blinking while in front";

    int asked = host.frameRequests;
    rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventBlur});
    EXPECT_GT(host.frameRequests, asked) << "the caret goes at once";
    frame();
    EXPECT_EQ(carets(), 0);
    EXPECT_EQ(wakeUps(), 0);

    // Back in front when the old phase would have the caret hidden.
    clock.Advance(kBlinkHalf * 3 / 2);
    rt->routeEvent(platform::SurfaceEvent{.Kind = platform::EventFocus});
    frame();
    EXPECT_EQ(carets(), 1);
    ASSERT_FALSE(host.afterTimers.empty());
    EXPECT_EQ(host.afterTimers.back(), clock.Now() + kBlinkHalf) << "the blink starts again";
    rt->focused = 0;
  }
}

TEST_F(TextFields, BorderShowsInvalidThenFocusThenHover) {
  std::string s = "abc";
  uint64_t id = 0;
  node* field = nullptr;
  bool invalid = false;
  view = [&](Context& ctx) {
    Element f = TextInput(ctx, &s);
    if (invalid) f.Error("Required");
    id = f.ID();
    field = f.node();
  };
  const Theme& t = rt->passTheme;
  // The last frame's record, read before the next frame builds anew.
  auto border = [&] {
    frame();
    return field->borderC;
  };
  EXPECT_EQ(border(), t.Border);
  focus(id);
  EXPECT_EQ(border(), t.Accent);
  invalid = true;
  EXPECT_EQ(border(), t.Danger);
}

TEST_F(TextFields, ColourOnlyRangesKeepTheShape) {
  std::string s = "abcdef";
  uint64_t id = 0;
  std::vector<TextRange> given;
  view = [&](Context& ctx) {
    Element f = TextInput(ctx, &s);
    if (given.size() == 1) f.TextRanges({given[0]});
    id = f.ID();
  };
  frame();
  const text::Layout* plain = ed(id).layout.get();
  given = {{0, 3, RGBA(255, 0, 0, 255), 0}};
  frame();
  EXPECT_EQ(ed(id).layout.get(), plain);
  given = {{0, 3, {}, 700}};
  frame();
  EXPECT_NE(ed(id).layout.get(), plain);
}

}  // namespace
}  // namespace orvo::ui
