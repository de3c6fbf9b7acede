// Text, composition and edit commands from the window: the focused field's
// client takes text and compositions and its editor queues commands, a raw
// handler sees them, and a command nobody takes becomes its chord for
// shortcuts in the next frame.

#include "orvo/ui/text/text_routing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_client.h"

namespace orvo::ui {
namespace {

// A window with a text field, a raw-input element and window shortcuts
// Cmd+V and Cmd+X.
struct routingBench {
  routingBench() {
    rt = frametest::testRuntime(
        [this](context& c) {
          node* field = c.newElement(Kind::kBox)->Height(20)->Focusable();
          field->flags |= kFlagTextField;
          field->moreExtra().textClient = client;
          fieldID = field->id;
          node* raw = c.newElement(Kind::kBox)->Height(20)->Focusable();
          rawID = raw->id;
          if (windowShortcut(*c.rt, platform::ModSuper, platform::KeyV)) ++pastes;
          if (windowShortcut(*c.rt, platform::ModSuper, platform::KeyX)) ++cuts;
        },
        host);
    rt->clock = &clock;
    rt->runFrame();
    rt->states.at(fieldID)->editor = std::make_shared<editor>();
    field().setText("text");
    client = std::make_shared<widgetTextInput>(&field(), rt.get(), fieldID);
    rt->runFrame();
    rt->states.at(rawID)->input = [this](const InputEvent& in) {
      seen.push_back(in.Text);
      return in.Text == "paste";
    };
  }
  ~routingBench() { rt.reset(); }

  editor& field() { return *rt->states.at(fieldID)->editor; }
  bool send(platform::SurfaceEventKind kind, std::string text) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.Text = std::move(text);
    return rt->routeEvent(ev);
  }

  base::FakeClock clock;
  frametest::recordingHost host;
  std::unique_ptr<engine> rt;
  std::shared_ptr<TextInputClient> client;
  uint64_t fieldID = 0, rawID = 0;
  int pastes = 0, cuts = 0;
  std::vector<std::string> seen;
};

TEST(TextRouting, EventsReachTheFocusedField) {
  routingBench b;
  b.rt->focused = b.fieldID;
  EXPECT_TRUE(b.send(platform::EventInsertText, "a"));
  EXPECT_TRUE(b.send(platform::EventComposition, "ni"));
  EXPECT_TRUE(b.send(platform::EventCommand, "paste"));
  EXPECT_EQ(b.field().String(), "atext") << "text goes in through the client at once";
  EXPECT_EQ(b.field().compose, "ni");
  ASSERT_EQ(b.field().queue.size(), 1u) << "commands wait for the next build";
  EXPECT_EQ(b.field().queue[0].kind, editEvent::commandKind);
  EXPECT_EQ(b.field().queue[0].text, "paste");
  b.rt->runFrame();
  EXPECT_EQ(b.pastes, 0) << "the field took it";
}

TEST(TextRouting, CommandsNobodyTakesBecomeChords) {
  routingBench b;
  // Nothing focused: "paste" is Cmd+V for the shortcut in the next frame.
  EXPECT_FALSE(b.send(platform::EventCommand, "paste"));
  b.rt->runFrame();
  EXPECT_EQ(b.pastes, 1);
  // A read-only field does not want Cmd+X: "cut" becomes the chord, and
  // whether it is enabled is whether a shortcut takes it.
  b.rt->focused = b.fieldID;
  b.field().readOnly = true;
  EXPECT_TRUE(b.send(platform::EventCommandEnabled, "cut"));
  EXPECT_TRUE(b.send(platform::EventCommand, "cut"));
  EXPECT_TRUE(b.field().queue.empty());
  b.rt->runFrame();
  EXPECT_EQ(b.cuts, 1);
  // Copy is the read-only field's own: enabled by its selection.
  EXPECT_FALSE(b.send(platform::EventCommandEnabled, "copy"));
  b.field().editorSelection.caret = 4;
  EXPECT_TRUE(b.send(platform::EventCommandEnabled, "copy"));
}

TEST(TextRouting, RawHandlersGetPasteForARefusedPasteAndMatchStyle) {
  routingBench b;
  b.rt->focused = b.rawID;
  EXPECT_TRUE(b.send(platform::EventCommand, "pasteAndMatchStyle"));
  EXPECT_EQ(b.seen, (std::vector<std::string>{"pasteAndMatchStyle", "paste"}));
  EXPECT_TRUE(b.send(platform::EventCommandEnabled, "undo")) << "a raw handler takes any command";
  // Text the handler refuses is not taken.
  EXPECT_FALSE(b.send(platform::EventInsertText, "x"));
}

TEST(TextRouting, TheHostHearsWhatTakesText) {
  routingBench b;
  std::vector<platform::TextInputState>& told = b.host.textInputs;
  told.clear();
  b.rt->focused = b.fieldID;
  b.rt->runFrame();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told.back().Active);
  EXPECT_EQ(told.back().Client, b.rt->states.at(b.fieldID)->textAdapter.get());
  EXPECT_NE(told.back().Client, nullptr);
  // Before a layout of its text the caret is the element's left edge.
  state& field = *b.rt->states.at(b.fieldID);
  EXPECT_EQ(told.back().Caret.X, field.x);
  EXPECT_EQ(told.back().Caret.H, field.h);
  // An unchanged state is not told again.
  b.rt->runFrame();
  EXPECT_EQ(told.size(), 1u);
  struct testCase {
    const char* name;
    bool windowFocused;
    bool readOnly;
    bool raw;
    bool active;
  };
  for (const testCase& c : {
           testCase{"an unfocused window", false, false, false, false},
           testCase{"a read-only field", true, true, false, false},
           testCase{"an element without a caret of its own", true, false, true, false},
           testCase{"the field again", true, false, false, true},
       }) {
    SCOPED_TRACE(c.name);
    b.rt->windowFocused = c.windowFocused;
    b.field().readOnly = c.readOnly;
    b.rt->focused = c.raw ? b.rawID : b.fieldID;
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventModifiers;
    b.rt->routeEvent(ev);
    EXPECT_EQ(b.rt->ime.Active, c.active);
    EXPECT_EQ(told.back().Active, c.active);
  }
}

}  // namespace
}  // namespace orvo::ui
