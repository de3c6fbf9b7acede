// Key presses reaching a focused field's editor through the window's key
// order: chords the editor wants are queued on it ahead of shortcuts; the
// rest go on to shortcut routing.

#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"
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

}  // namespace
}  // namespace orvo::ui
