// Input reaching a field's editor through the window: chords the focused
// editor wants are queued on it ahead of shortcuts, the rest go on to
// shortcut routing; a primary press selects in the field and a drag extends
// the selection until the release.

#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/context.h"
#include "orvo/ui/editor.h"
#include "orvo/ui/frame_test_support.h"
#include "orvo/ui/node.h"
#include "orvo/ui/runtime.h"
#include "orvo/ui/shortcut.h"
#include "orvo/ui/state.h"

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
        if (shortcut(*field, platform::ModSuper, platform::KeyC)) ++shortcutSeen;
        if (shortcut(*field, platform::ModSuper, platform::KeyK)) ++shortcutSeen;
      },
      host);
  rt->clock = &clock;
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
  clock.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(press(platform::ModSuper, platform::KeyC));
  EXPECT_TRUE(press(platform::ModNone, platform::KeyArrowLeft));
  EXPECT_EQ(rt->blinkStart, clock.Now());
  // Cmd+K is no editing chord: it goes on to the field's shortcut.
  press(platform::ModSuper, platform::KeyK);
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
  send(platform::EventPointerDown, 37);
  EXPECT_EQ(rt->blinkStart, clock.Now());
  EXPECT_TRUE(ed.dragging);
  send(platform::EventPointerMove, 81);
  EXPECT_EQ(ed.editorSelection.caret, 9);
  send(platform::EventPointerUp, 101);
  EXPECT_FALSE(ed.dragging);
  EXPECT_EQ(ed.selectedText(), "two thr");
  // A secondary press leaves the selection alone.
  send(platform::EventPointerDown, 5, 1);
  send(platform::EventPointerUp, 5, 1);
  EXPECT_EQ(ed.selectedText(), "two thr");
}

}  // namespace
}  // namespace orvo::ui
