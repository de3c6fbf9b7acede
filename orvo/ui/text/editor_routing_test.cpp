// Input reaching a field's editor through the window: chords the focused
// editor wants are queued on it ahead of shortcuts, the rest go on to
// shortcut routing; a primary press selects in the field and a drag extends
// the selection until the release, and on every frame while the text scrolls
// under a still pointer; an OnTextKey function sees chords before the field.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_key.h"

namespace orvo::ui {
namespace {

TEST(EditorRouting, WantedChordsQueueOnTheEditorAheadOfShortcuts) {
  frametest::recordingHost host;
  base::FakeClock clock;
  uint64_t fieldID = 0;
  node* field = nullptr;
  int shortcutSeen = 0;
  std::unique_ptr<engine> rt = frametest::testRuntime(
      [&](context& c) {
        field = c.newElement(Kind::kBox)->Height(20)->Focusable();
        fieldID = field->id;
        // Cmd+C is claimed by a shortcut as well as wanted by the editor, so a count of 1 at the
        // end shows that the editor took it first and only Cmd+K got through.
        if (shortcut(*field, platform::ModSuper, platform::KeyC)) ++shortcutSeen;
        if (shortcut(*field, platform::ModSuper, platform::KeyK)) ++shortcutSeen;
      },
      host);
  rt->clock = &clock;
  // This frame must run before focus is set: the build function yields the field's id, and the
  // state looked up below has to exist.
  rt->runFrame();
  rt->focused = fieldID;
  state& st = *rt->states.at(fieldID);
  st.editor = std::make_shared<editor>();
  st.editor->setText("text");
  auto press = [&](platform::Modifiers mods, platform::Key k) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = mods;
    ev.Key = k;
    ev.PhysicalKey = k;
    return rt->routeEvent(ev);
  };
  // Moving the clock first sets the present apart from the time the blink began, so the check on
  // blinkStart shows that the key restarted it.
  clock.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(press(platform::ModSuper, platform::KeyC));
  EXPECT_TRUE(press(platform::ModNone, platform::KeyArrowLeft));
  EXPECT_EQ(rt->blinkStart, clock.Now());
  // Cmd+K is no editing chord: it goes on to the field's shortcut.
  press(platform::ModSuper, platform::KeyK);
  // The shortcuts are asked about in the build function, so the count can change only when another
  // frame runs. The build function makes just a box and does not drain the editor's queue, which
  // still holds both events afterwards.
  rt->runFrame();
  ASSERT_EQ(st.editor->queue.size(), 2u);
  EXPECT_EQ(st.editor->queue[0].key, platform::KeyC);
  EXPECT_EQ(st.editor->queue[0].mods, platform::ModSuper);
  EXPECT_EQ(st.editor->queue[1].key, platform::KeyArrowLeft);
  EXPECT_EQ(shortcutSeen, 1);
}

TEST(EditorRouting, PressAndDragSelectInTheField) {
  frametest::recordingHost host;
  base::FakeClock clock;
  uint64_t fieldID = 0;
  std::unique_ptr<engine> rt = frametest::testRuntime(
      [&](context& c) { fieldID = c.newElement(Kind::kBox)->Height(20)->Focusable()->id; }, host);
  rt->clock = &clock;
  rt->runFrame();
  state& st = *rt->states.at(fieldID);
  // "one two three" at 20 points: "two" from x 35, "three" from x 70, ten
  // points a letter.
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  st.editor = std::make_shared<editor>();
  editor& ed = *st.editor;
  ed.multiline = true;
  ed.setText("one two three");
  ed.area = std::make_unique<area>(*sys);
  text::Params params;
  params.Style.Size = 20;
  params.Width = 400;
  double scrollY = 0;
  // A press needs laid-out text to turn a point into a rune, so the layout is made by hand before
  // any event is sent.
  ed.area->layout(ed, params, 20, 0, 0, scrollY);
  auto send = [&](platform::SurfaceEventKind kind, float x, int button = 0) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = 10;
    ev.Button = button;
    ev.Clicks = 1;
    rt->routeEvent(ev);
  };
  clock.Advance(std::chrono::seconds(3));
  // x 37 is nearest the boundary at 35, before "two", so the selection starts at rune 4.
  send(platform::EventPointerDown, 37);
  EXPECT_EQ(rt->blinkStart, clock.Now());
  EXPECT_TRUE(ed.dragging);
  // "three" starts at rune 8 and x 70, so x 81 is nearest the boundary at 80, after its first
  // letter: caret 9.
  send(platform::EventPointerMove, 81);
  EXPECT_EQ(ed.editorSelection.caret, 9);
  // The release moves the selection too: x 101 is nearest the boundary at 100, rune 11, so runes 4
  // to 11 end up selected, not 4 to 9.
  send(platform::EventPointerUp, 101);
  EXPECT_FALSE(ed.dragging);
  EXPECT_EQ(ed.selectedText(), "two thr");
  // A secondary press leaves the selection alone.
  send(platform::EventPointerDown, 5, 1);
  send(platform::EventPointerUp, 5, 1);
  EXPECT_EQ(ed.selectedText(), "two thr");
}

TEST(EditorRouting, DragFollowsScrollingUnderAStillPointer) {
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  editor ed;
  ed.multiline = true;
  // Twenty 20-point lines "line" in a 100-point box.
  std::string text = "line";
  for (int i = 1; i < 20; ++i) text += "\nline";
  ed.setText(text);
  ed.area = std::make_unique<area>(*sys);
  text::Params params;
  params.Style.Size = 20;
  params.Width = 400;
  double scrollY = 0;
  ed.area->layout(ed, params, 100, 0, 0, scrollY);
  ed.press(1, 0, 5, 10, false);
  ed.drag(45, 90);
  EXPECT_EQ(ed.editorSelection.caret, 4 * 5 + 4);
  // The view scrolls by 100 points; the pointer stays where it was.
  ed.area->reveal = false;
  scrollY = 100;
  ed.area->layout(ed, params, 100, 0, 0, scrollY);
  ed.process(Services{}, std::pair<float, float>{45, 90});
  EXPECT_EQ(ed.editorSelection.caret, 9 * 5 + 4);
  EXPECT_EQ(ed.editorSelection.anchor, 0);
  // Without the pointer (no longer pressed) the drag does not move.
  ed.area->setScroll(0);
  // Following the pointer at this scroll would bring the caret back to 24, so a caret still at 49
  // shows that the drag held still.
  ed.process(Services{});
  EXPECT_EQ(ed.editorSelection.caret, 9 * 5 + 4);
}

TEST(EditorRouting, OnTextKeySeesChordsBeforeTheField) {
  frametest::recordingHost host;
  base::FakeClock clock;
  uint64_t fieldID = 0;
  std::unique_ptr<engine> rt = frametest::testRuntime(
      [&](context& c) {
        node* field = c.newElement(Kind::kBox)->Height(20)->Focusable();
        fieldID = field->id;
        (void)shortcut(*field, platform::ModSuper, platform::KeyK);
      },
      host);
  rt->clock = &clock;
  rt->runFrame();
  rt->focused = fieldID;
  state& st = *rt->states.at(fieldID);
  st.editor = std::make_shared<editor>();
  std::string bound = "draft";
  st.editor->setText(bound);
  // The editor writes to this string through a plain pointer, so bound must outlive that use.
  // SetText in the function below reaches it this way.
  st.editor->value = &bound;
  std::vector<platform::Key> offered;
  st.editor->onTextKey = [&](const TextKey& k) {
    // Recorded before the function decides, so a chord it declines counts as offered too.
    offered.push_back(k.Key);
    if (k.Key != platform::KeyEnter) return false;
    EXPECT_EQ(k.Text(), "draft");
    k.SetText("");
    return true;
  };
  // offered tells whether the function saw the chord, consumed is what routeEvent returns, and
  // queued is how many events reached the editor's queue.
  struct testCase {
    const char* name;
    platform::Modifiers mods;
    platform::Key key;
    bool offered, consumed;
    size_t queued;
  };
  // The cases share one editor and only queue their events, with no call to process, so the text
  // is still "draft" when Enter comes. Cases placed after Enter find it empty.
  for (const testCase& c : {
           testCase{"a typed letter is the field's", platform::ModNone, platform::KeyA, false, true,
                    1},
           testCase{"Shift and Option still type", platform::ModShift | platform::ModAlt,
                    platform::Key5, false, true, 1},
           testCase{"a wanted chord the function declines reaches the field", platform::ModSuper,
                    platform::KeyA, true, true, 1},
           testCase{"a chord the function takes", platform::ModNone, platform::KeyEnter, true, true,
                    0},
           testCase{"a chord a shortcut claims", platform::ModSuper, platform::KeyK, false, false,
                    0},
           testCase{"an unclaimed chord the field does not want", platform::ModSuper,
                    platform::KeyJ, true, false, 0},
       }) {
    SCOPED_TRACE(c.name);
    offered.clear();
    st.editor->queue.clear();
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = c.mods;
    ev.Key = c.key;
    ev.PhysicalKey = c.key;
    EXPECT_EQ(rt->routeEvent(ev), c.consumed);
    EXPECT_EQ(offered.size(), c.offered ? 1u : 0u);
    EXPECT_EQ(st.editor->queue.size(), c.queued);
  }
  // The function emptied the field and the bound string.
  EXPECT_EQ(st.editor->String(), "");
  EXPECT_EQ(bound, "");
  EXPECT_FALSE(st.editor->keying);
}

TEST(EditorRoutingDeathTest, AStaleTextKeyStopsTheProgram) {
  auto ed = std::make_shared<editor>();
  ed->setText("abc");
  std::optional<TextKey> kept;
  ed->onTextKey = [&](const TextKey& k) {
    kept = k;
    return true;
  };
  // The calls below share this key. What goes stale is the copy taken inside a call, so validity
  // belongs to one run of the function, not to the chord.
  TextKey k(ed, nullptr, platform::KeyEnter, platform::ModNone);
  EXPECT_TRUE(ed->textKey(k));
  // EXPECT_DEATH runs its statement in a child process, so the test goes on after the stop.
  EXPECT_DEATH((void)kept->Text(), "a TextKey is valid only while its OnTextKey fn runs");
  // A later call's key does not revive the earlier one.
  EXPECT_TRUE(ed->textKey(k));
  TextKey older = *kept;
  ed->onTextKey = [&](const TextKey&) {
    // A function is running at this point, but older came from an earlier run and must still stop
    // the program. A check that merely asked whether some function is running would let it pass.
    older.SetText("x");
    return true;
  };
  EXPECT_DEATH((void)ed->textKey(k), "a TextKey is valid only while its OnTextKey fn runs");
}

}  // namespace
}  // namespace orvo::ui
