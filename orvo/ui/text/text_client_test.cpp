// The input method's view of a text field: through the adapter the window
// publishes, as a platform would call it between frames, on a window with
// the test text engine (at 20 points a letter is 10 points wide and a line
// 20 high).

#include "orvo/ui/text/text_client.h"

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
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_view_test_support.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

class TextClients : public testing::TextViewTest<testing::RecordingHost> {
 protected:
  // The reference lasts only as long as the state and its editor, so it must not be used after a
  // frame that drops the field.
  editor& ed(uint64_t id) { return *rt->states.at(id)->editor; }
  // Focuses the field and runs a frame; the published client.
  platform::TextInputClient& focus(uint64_t id) {
    rt->focused = id;
    frame();
    // A fatal assertion cannot be used in a function that returns a value, so a missing client is
    // only reported here.
    EXPECT_NE(rt->ime.Client, nullptr);
    return *rt->ime.Client;
  }
  // One field bound to s; its id.
  uint64_t field(std::string* s, std::function<void(Element)> more = nullptr) {
    // The view runs again in each later frame, after field has returned, so it keeps its own
    // copies of s and more. The string s points to must outlive those frames.
    view = [this, s, more](Context& ctx) {
      Element f = TextInput(ctx, s).FontSize(20).Width(200);
      if (more) more(f);
      fieldID = f.ID();
    };
    frame();
    return fieldID;
  }

  uint64_t fieldID = 0;
};

TEST_F(TextClients, TheInputMethodSeesTheCompositionAtTheCaret) {
  std::string s = "ab";
  uint64_t id = field(&s);
  platform::TextInputClient& c = focus(id);
  // Caret and anchor are set together so that nothing is selected; SetMarkedText would remove a
  // selection.
  ed(id).editorSelection.caret = ed(id).editorSelection.anchor = 1;
  c.SetMarkedText(nullptr, "X", {1, 1});
  auto [text, got] = c.TextForRange({0, 3});
  EXPECT_EQ(text, "aXb");
  EXPECT_EQ(got, (platform::TextRange{0, 3}));
  EXPECT_EQ(c.Selection().Range, (platform::TextRange{2, 2}))
      << "the composition's selection shifted by 1";
  EXPECT_EQ(c.MarkedRange(), (platform::TextRange{1, 2}));
  // Offset 2 is past the composition, so this is offset 1 of the buffer.
  EXPECT_EQ(c.TextForRange({2, 3}).first, "b");
  EXPECT_EQ(c.TextForRange({-4, 1}).first, "a") << "offsets below 0 count as 0";
  // Focus moving away commits the composition.
  rt->focused = 0;
  frame();
  // The commit changes the editor; the bound string has the text because the frame's build wrote
  // it.
  EXPECT_EQ(s, "aXb");
  EXPECT_TRUE(ed(id).compose.empty());
}

TEST_F(TextClients, OffsetsCountUTF16Units) {
  struct testCase {
    const char* name;
    std::string text;
    int caret;  // runes
    platform::TextRange selection;
  };
  for (const testCase& t : {
           testCase{"an astral character before the caret", "\U0001F600", 1, {2, 2}},
           testCase{"an accented letter", "\u00e9x", 1, {1, 1}},
           testCase{"two astral characters, caret between", "\U0001F600\U0001F601", 1, {2, 2}},
       }) {
    SCOPED_TRACE(t.name);
    std::string s = t.text;
    // Each case has its own string. No frame runs between the end of one case and the new view set
    // here, so the old view is not built with a string that is gone.
    uint64_t id = field(&s);
    platform::TextInputClient& c = focus(id);
    ed(id).editorSelection.caret = ed(id).editorSelection.anchor = t.caret;
    // The caret is given in runes and the answer in units, so one astral rune before it gives 2
    // and the accented letter gives 1.
    EXPECT_EQ(c.Selection().Range, t.selection);
    rt->focused = 0;
    frame();
  }
}

// A caller's string with invalid bytes (a draft read from a damaged file)
// is shown as text, with U+FFFD for each run of them, and the input method
// is handed that text; the caller's bytes stay until the user edits them.
TEST_F(TextClients, ACallersStringWithInvalidBytesIsShownAsText) {
  std::string s = "new\xff\xfe text";
  uint64_t id = field(&s);
  platform::TextInputClient& c = focus(id);
  auto [text, covered] = c.TextForRange({0, 100});
  EXPECT_EQ(text, "new\uFFFD text");
  // The two invalid bytes form one run and one U+FFFD, so the length is 3 + 1 + 5 = 9 units
  // although 100 were asked for.
  EXPECT_EQ(covered, (platform::TextRange{0, 9}));
  frame();
  EXPECT_EQ(s, "new\xff\xfe text");
  EXPECT_EQ(c.TextForRange({0, 100}).first, "new\uFFFD text") << "the string is not loaded again";
  c.SetMarkedText(nullptr, "ka", {2, 2});
  // The two composed letters add to the 9 units shown before.
  EXPECT_EQ(c.TextForRange({0, 100}).second, (platform::TextRange{0, 11}));
  rt->focused = 0;
  frame();
  // Committing the composition is an edit, so the whole text of the editor, U+FFFD included, now
  // replaces the caller's bytes.
  EXPECT_EQ(s, "new\uFFFD textka");
}

TEST_F(TextClients, PasswordFieldsGiveOutOnlyTheComposition) {
  std::string s = "secret";
  uint64_t id = field(&s, [](Element f) { f.Password(); });
  platform::TextInputClient& c = focus(id);
  EXPECT_EQ(c.TextForRange({0, 6}).first, "");
  EXPECT_EQ(c.Selection().Range, (platform::TextRange{0, 0}));
  // No index is given even for a point over the field, as offsets here count only the composition.
  EXPECT_FALSE(c.IndexForPoint(30, 15).has_value());
  c.SetMarkedText(nullptr, "ni", {2, 2});
  EXPECT_EQ(c.TextForRange({0, 10}).first, "ni");
  // Counted from the start of the composition: with the caret after "secret", a plain field would
  // answer {6, 8}.
  EXPECT_EQ(c.MarkedRange(), (platform::TextRange{0, 2}));
  EXPECT_EQ(c.Selection().Range, (platform::TextRange{2, 2}));
}

// An input method's composition with bytes that are no text (nothing but a
// broken platform sends them) is text with U+FFFD in their place, wherever
// it is shown or handed back.
TEST_F(TextClients, ACompositionOfInvalidBytesIsMadeText) {
  for (bool password : {false, true}) {
    SCOPED_TRACE(password ? "a password field" : "a plain field");
    std::string s;
    uint64_t id = field(&s, [&](Element f) {
      if (password) f.Password();
    });
    platform::TextInputClient& c = focus(id);
    // The two trailing bytes begin a three-byte sequence that never ends and become one U+FFFD.
    // The text is then 2 units long, so the selection {3, 3} is limited to {2, 2}.
    c.SetMarkedText(nullptr, "k\xe3\x81", {3, 3});
    EXPECT_EQ(c.TextForRange({0, 10}).first, "k\uFFFD");
    EXPECT_EQ(c.MarkedRange(), (platform::TextRange{0, 2}));
    EXPECT_EQ(c.Selection().Range, (platform::TextRange{2, 2}));
    rt->focused = 0;
    frame();
    EXPECT_EQ(s, "k\uFFFD");
  }
}

TEST_F(TextClients, CompositionsAreOneUndoStep) {
  std::string s = "hello world";
  uint64_t id = field(&s);
  platform::TextInputClient& c = focus(id);
  editor& e = ed(id);
  // Selects "world", with the caret at its end.
  e.editorSelection.anchor = 6;
  e.editorSelection.caret = 11;
  size_t steps = e.undo.size();
  c.SetMarkedText(nullptr, "n", {1, 1});
  // Only the first call removes the selection and records a step; this one just exchanges the
  // composition.
  c.SetMarkedText(nullptr, "ni", {2, 2});
  EXPECT_EQ(e.String(), "hello ") << "the selection gave way to the composition";
  c.UnmarkText();
  EXPECT_EQ(e.String(), "hello ni");
  // UnmarkText left compositionActive set, so this insertion goes into the step that the
  // composition opened.
  c.ReplaceText(nullptr, "!");
  EXPECT_EQ(e.undo.size(), steps + 1) << "unmark and the insertion after it share the step";
  frame();
  EXPECT_EQ(s, "hello ni!");
  // One step back undoes the insertion and the composition, and restores the selected word.
  e.takeBack(/*redoing=*/false);
  EXPECT_EQ(e.String(), "hello world");
}

TEST_F(TextClients, ReplacingARangeAndTheLengthLimit) {
  std::string s = "\U0001F600bc";
  uint64_t id = field(&s, [](Element f) { f.MaxLength(5); });
  platform::TextInputClient& c = focus(id);
  platform::TextRange emoji{0, 2};
  // The range covers both units of the emoji, which is a single rune in the editor.
  c.ReplaceText(&emoji, "a");
  EXPECT_EQ(ed(id).String(), "abc");
  // The caret stands after the "a" just put in. With three of the five units taken, only "xy"
  // fits.
  c.ReplaceText(nullptr, "xyz");
  EXPECT_EQ(ed(id).String(), "axybc") << "five units at most, at the caret";
  frame();
  EXPECT_EQ(s, "axybc");
  // The application's assignment after the input method's edit wins.
  platform::TextRange all{0, 5};
  c.ReplaceText(&all, "q");
  EXPECT_EQ(ed(id).String(), "q");
  // The edit above kept "axybc" as the string's last known value. The build finds another value
  // there and loads it, instead of writing "q" over it.
  s = "mine";
  frame();
  EXPECT_EQ(ed(id).String(), "mine");
  EXPECT_EQ(s, "mine");
}

TEST_F(TextClients, BoundsCoverOneCharacterAtTheCaret) {
  std::string s = "abcd";
  uint64_t id = field(&s);
  platform::TextInputClient& c = focus(id);
  state& st = *rt->states.at(id);
  // Two letters are asked for, but only the first is covered: one letter of 10 points, starting 10
  // points into the text.
  std::optional<platform::TextInputClient::Bounds> two = c.BoundsForRange({1, 3});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->Covered, (platform::TextRange{1, 2}));
  EXPECT_DOUBLE_EQ(two->Rect.W, 10);
  EXPECT_DOUBLE_EQ(two->Rect.X, st.x + ed(id).originX + 10);
  // An empty range at the end of the text has no character to cover, so the answer is the caret's
  // own box.
  std::optional<platform::TextInputClient::Bounds> caret = c.BoundsForRange({4, 4});
  ASSERT_TRUE(caret);
  EXPECT_DOUBLE_EQ(caret->Rect.W, 1);
  EXPECT_DOUBLE_EQ(caret->Rect.H, 20);
  // At 10 points a letter, 21 points into the text is nearest to the boundary after the second
  // one.
  EXPECT_EQ(c.IndexForPoint(st.x + ed(id).originX + 21, st.y + 15), 2);
  // The published caret is the client's.
  EXPECT_DOUBLE_EQ(rt->ime.Caret.X, caret->Rect.X);
}

TEST_F(TextClients, AKeyQueuedBeforeAQuestionIsAppliedFirst) {
  std::string s = "abc";
  uint64_t id = field(&s);
  platform::TextInputClient& c = focus(id);
  editEvent left;
  left.kind = editEvent::keyKind;
  left.key = platform::KeyArrowLeft;
  // The event goes straight into the queue, as if the key had come after the last frame, and no
  // frame runs before the question.
  ed(id).queue.push_back(left);
  // The caret was at 3 after "abc"; the question itself applies the key and finds it at 2.
  EXPECT_EQ(c.Selection().Range, (platform::TextRange{2, 2}));
  EXPECT_TRUE(ed(id).queue.empty());
}

TEST_F(TextClients, TheAdapterAnswersNeutrallyWhenItsElementMovedOn) {
  struct testCase {
    const char* name;
    std::function<void(engine&, uint64_t)> change;
  };
  for (const testCase& t : {
           testCase{"focus elsewhere", [](engine&rt, uint64_t) { rt.focused = 0; }},
           testCase{"the window unfocused", [](engine&rt, uint64_t) { rt.windowFocused = false; }},
           testCase{"disabled",
                    [](engine&rt, uint64_t id) { rt.states.at(id)->flags |= kFlagDisabled; }},
           testCase{"another client",
                    [](engine&rt, uint64_t id) {
                      rt.states.at(id)->textAdapter = std::make_shared<textInputAdapter>(
                          &rt, id, std::weak_ptr<TextInputClient>());
                    }},
       }) {
    SCOPED_TRACE(t.name);
    std::string s = "abc";
    uint64_t id = field(&s);
    // An earlier case may have left the window unfocused, in which case no client would be
    // published.
    rt->windowFocused = true;
    platform::TextInputClient& c = focus(id);
    t.change(*rt, id);
    EXPECT_EQ(c.TextForRange({0, 3}).first, "");
    EXPECT_EQ(c.Selection().Range, (platform::TextRange{0, 0}));
    EXPECT_FALSE(c.MarkedRange().has_value());
    EXPECT_FALSE(c.BoundsForRange({0, 1}).has_value());
    EXPECT_FALSE(c.IndexForPoint(5, 5).has_value());
    // Edits are dropped as well: neither call may reach the editor, whose text is compared below.
    c.ReplaceText(nullptr, "x");
    c.SetMarkedText(nullptr, "y", {0, 0});
    EXPECT_EQ(ed(id).String(), "abc");
    // All the changes are taken back whichever case ran, so that the next one starts from an
    // enabled field in a focused window.
    rt->states.at(id)->flags &= ~kFlagDisabled;
    rt->states.at(id)->textAdapter.reset();
    rt->windowFocused = true;
    rt->focused = 0;
    frame();
  }
}

TEST_F(TextClients, FocusOnAButtonReleasesTheAdapter) {
  std::string s = "ab";
  uint64_t fieldAt = 0, buttonAt = 0;
  bool takesText = false;
  view = [&](Context& ctx) {
    fieldAt = TextInput(ctx, &s).FontSize(20).Width(200).ID();
    buttonAt = Button(ctx, "go").ID();
    // Read while the view is built, so the value tells of the focus as it was in the last frame.
    takesText = ctx.FocusTakesText();
  };
  frame();
  platform::TextInputClient* first = &focus(fieldAt);
  first->SetMarkedText(nullptr, "X", {1, 1});
  EXPECT_TRUE(takesText);
  rt->focused = buttonAt;
  platform::SurfaceEvent ev;
  // The event carries no text. Routing it is enough to make the text-input state follow the new
  // focus without a frame.
  ev.Kind = platform::EventModifiers;
  rt->routeEvent(ev);
  EXPECT_FALSE(rt->ime.Active);
  EXPECT_EQ(rt->ime.Client, nullptr);
  EXPECT_EQ(ed(fieldAt).String(), "abX") << "the released adapter ended the composition";
  frame();
  EXPECT_FALSE(takesText);
  // The editor had the text at once, but the bound string gets it only from the build.
  EXPECT_EQ(s, "abX");
  rt->focused = fieldAt;
  rt->routeEvent(ev);
  EXPECT_TRUE(rt->ime.Active);
  EXPECT_NE(rt->ime.Client, nullptr);
  // A released adapter stays released, so the field needs another one when the focus comes back.
  EXPECT_EQ(rt->states.at(fieldAt)->textAdapter.get(), rt->ime.Client) << "a new adapter";
}

TEST_F(TextClients, SurfaceEventsReachTheClient) {
  std::string s = "\U0001F600b";
  uint64_t id = field(&s);
  focus(id);
  platform::SurfaceEvent ev;
  ev.Kind = platform::EventComposition;
  ev.Text = "\U0001F601\U0001F602";
  // The event counts its caret in runes, while the client takes UTF-16 units.
  ev.Caret = 1;
  EXPECT_TRUE(rt->routeEvent(ev));
  EXPECT_EQ(ed(id).composeSelected, (platform::TextRange{2, 2})) << "one astral rune is two units";
  // A replaced range is in the client's units, passed on as sent.
  ev.Kind = platform::EventInsertText;
  ev.Text = "a";
  ev.Replace = true;
  ev.From = 0;
  // The range from 0 to 2 covers both units of the first emoji, leaving "b" behind the inserted
  // "a".
  ev.To = 2;
  // The composition is thrown away without a commit, so its two runes do not end up in the text
  // compared below.
  ed(id).compose.clear();
  ed(id).compositionActive = false;
  EXPECT_TRUE(rt->routeEvent(ev));
  EXPECT_EQ(ed(id).String(), "ab");
}

}  // namespace
}  // namespace orvo::ui
