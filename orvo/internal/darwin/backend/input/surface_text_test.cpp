// The surface view as the input method's text client: snapshot mode (the
// surface keeps the composition and reports kinds 13 and 14) and client mode.

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "standin/appkit/input.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

using testing::SurfaceFixture;
namespace ak = standin::appkit;

// Kept equal to what the view answers for "no range", so it serves both as the default replacement
// argument and as the expected markedRange when nothing is composed.
constexpr nsRange kNone{kNotFound, 0};

class TextInputTest : public ::testing::Test, public SurfaceFixture {
 protected:
  // The content takes every composition unless a test says otherwise.
  TextInputTest() {
    // Accepting a composition is what lets the view keep it; the refusal test swaps this answer
    // for its opposite.
    handler.answer = [](const platform::SurfaceEvent& e) {
      return e.Kind == platform::EventComposition;
    };
  }
  // An installed input method may hold references to a test's locals, so it has to be gone before
  // the next test delivers a key.
  ~TextInputTest() override { ak::SetInputMethod({}); }
  // Start and end count runes of the text, not bytes or UTF-16 units. The caret has no width and
  // is 16 high, which the rectangle test builds on.
  void snapshot(std::string text, int start, int end) {
    platform::TextInputState in;
    in.Active = true;
    in.Text = std::move(text);
    in.Start = start;
    in.End = end;
    in.Caret = {10, 20, 0, 16};
    s->SetTextInput(in);
  }
  nsRange range(std::string_view selector) { return sendTyped<nsRange()>(s->view.get(), selector); }
  // The selection is relative to the marked text, not to the whole text. Without a replacement
  // range the marked text takes the place of the snapshot's selection.
  void mark(std::string_view text, nsRange selection, nsRange replacement = kNone) {
    sendTyped<void(Id, nsRange, nsRange)>(
        s->view.get(), "setMarkedText:selectedRange:replacementRange:", nsString(text), selection,
        replacement);
  }
  void insert(std::string_view text, nsRange replacement = kNone) {
    sendTyped<void(Id, nsRange)>(s->view.get(), "insertText:replacementRange:", nsString(text),
                                 replacement);
  }
  // The count runs from the start of the test and is never reset, so a second discard shows as 2,
  // not as another 1.
  int contextCalls(std::string_view selector) {
    Id context = send(s->view.get(), "inputContext");
    return int(standin::darwin::ObjectAt(context).CallsTo(selector).size());
  }
};

TEST_F(TextInputTest, RangesCountUtf16UnitsOfTheComposedText) {
  // The "é" takes two bytes but one UTF-16 unit, so the runes 1 to 3 give location 1 and length 2.
  snapshot("héllo", 1, 3);
  EXPECT_EQ(range("selectedRange"), (nsRange{1, 2}));
  EXPECT_EQ(range("markedRange"), kNone);
  EXPECT_FALSE(sendBool(s->view.get(), "hasMarkedText"));
  // The two characters replace "él" at 1. The caret at 2 within them therefore lands at 1 + 2 = 3
  // of the composed text.
  mark("日本", {2, 0});
  EXPECT_EQ(range("markedRange"), (nsRange{1, 2}));
  EXPECT_EQ(range("selectedRange"), (nsRange{3, 0}));
  EXPECT_TRUE(sendBool(s->view.get(), "hasMarkedText"));
  // A proposed range may run past the end: 99 units are cut to the 5 that "h日本lo" has, and the cut
  // range is reported back.
  nsRange actual{};
  Id sub = sendTyped<Id(nsRange, nsRange*)>(
      s->view.get(), "attributedSubstringForProposedRange:actualRange:", nsRange{0, 99}, &actual);
  EXPECT_EQ(goString(send(sub, "string")), "h日本lo");
  EXPECT_EQ(actual, (nsRange{0, 5}));
}

TEST_F(TextInputTest, SurrogatePairsCountTwoUnitsAndBoundariesInsideMoveOn) {
  // The emoji is one rune but two units, so rune 2 sits at unit 1 + 2 = 3.
  snapshot("a😀b", 2, 2);
  EXPECT_EQ(range("selectedRange"), (nsRange{3, 0}));
  // Unit 2 lies between the halves of the emoji. As an end it moves on to rune 2, so the whole
  // emoji is covered; as a start, in the next line, it moves on as well and the range becomes
  // empty. A length of 2^40 is cut to the text's 3 runes.
  EXPECT_EQ(s->textRange({1, 1}), (platform::TextRange{1, 2}));
  EXPECT_EQ(s->textRange({2, 1}), (platform::TextRange{2, 2}));
  EXPECT_EQ(s->textRange({0, Word(1) << 40}), (platform::TextRange{0, 3}));
}

TEST_F(TextInputTest, CommitOverTheCompositionEndsItFirst) {
  snapshot("héllo", 1, 3);
  mark("日本", {2, 0});
  EXPECT_EQ(handler.surfaceEvents.back().Kind, platform::EventComposition);
  EXPECT_EQ(handler.surfaceEvents.back().Text, "日本");
  EXPECT_EQ(handler.surfaceEvents.back().Caret, 2);
  // Clears the events recorded so far, so that the two checked below come from the insert alone.
  takeKinds();
  // The replacement {1, 2} covers exactly the marked text. The content first sees an empty
  // composition, which ends the old one without replacing anything, and then the commit over 1 to
  // 1 + 2 = 3.
  insert("x", {1, 2});
  ASSERT_EQ(handler.surfaceEvents.size(), 2u);
  const platform::SurfaceEvent& end = handler.surfaceEvents[0];
  EXPECT_EQ(end.Kind, platform::EventComposition);
  EXPECT_TRUE(end.Text.empty());
  EXPECT_FALSE(end.Replace);
  const platform::SurfaceEvent& commit = handler.surfaceEvents[1];
  EXPECT_EQ(commit.Kind, platform::EventInsertText);
  EXPECT_EQ(commit.Text, "x");
  EXPECT_TRUE(commit.Replace);
  EXPECT_EQ(commit.From, 1);
  EXPECT_EQ(commit.To, 3);
  EXPECT_FALSE(sendBool(s->view.get(), "hasMarkedText"));
}

TEST_F(TextInputTest, CaretIsCountedInRunesAndCappedAtTheComposition) {
  snapshot("", 0, 0);
  // A caret at 5 lies beyond the two characters and is cut to 2.
  mark("日本", {5, 0});
  EXPECT_EQ(handler.surfaceEvents.back().Caret, 2);
  mark("a😀", {2, 0});  // inside the emoji: it counts as one rune
  EXPECT_EQ(handler.surfaceEvents.back().Caret, 2);
  mark("ab", {0, 0});
  EXPECT_EQ(handler.surfaceEvents.back().Caret, 0);
}

TEST_F(TextInputTest, ARefusalDuringAKeyPressIsDiscardedAfterIt) {
  // The key press has to reach the surface's view, which takes the window's first responder.
  send(w->win, "makeFirstResponder:", s->view.get());
  snapshot("", 0, 0);
  handler.answer = [](const platform::SurfaceEvent& e) {
    return e.Kind != platform::EventComposition;
  };
  // Starts at a value no count can have, so the check for 0 below also fails if the input method
  // is never called.
  int discardsDuring = -1;
  // Runs while the key press is being handled. The refused mark sets the flag on the surface, but
  // the input context must not be told yet, so the count is taken here and checked after delivery.
  ak::SetInputMethod([&](Id view, Id) {
    mark("n", {1, 0});
    surface* sv = surfaceOf(view);
    EXPECT_TRUE(sv->refused);
    discardsDuring = contextCalls("discardMarkedText");
  });
  standin::appkit::EventObject& e = event(ak::kKeyDown);
  e.keyCode = 45;
  e.characters = e.charactersIgnoringModifiers = "n";
  deliver(e);
  EXPECT_EQ(discardsDuring, 0);
  // The postponed discard happens once, when the key press is over, and the flag is cleared so
  // that the next key starts fresh.
  EXPECT_EQ(contextCalls("discardMarkedText"), 1);
  EXPECT_FALSE(s->refused);
  EXPECT_FALSE(sendBool(s->view.get(), "hasMarkedText"));
  // Outside a key press a refusal is discarded at once.
  mark("m", {1, 0});
  EXPECT_EQ(contextCalls("discardMarkedText"), 2);
}

TEST_F(TextInputTest, FocusChangesDiscardCompositionsAsNeeded) {
  snapshot("abc", 0, 0);
  platform::TextInputState off;
  s->SetTextInput(off);  // no composition: the input context is left alone
  EXPECT_EQ(contextCalls("discardMarkedText"), 0);
  snapshot("abc", 0, 0);
  mark("x", {1, 0});
  s->SetTextInput(off);
  EXPECT_EQ(contextCalls("discardMarkedText"), 1);
  // The caret may have moved with the new state, so the input method is told to ask for its
  // position again; how often is left open.
  EXPECT_GE(contextCalls("invalidateCharacterCoordinates"), 1);
}

TEST_F(TextInputTest, FirstRectIsAtLeastOnePointWideOnTheScreen) {
  snapshot("abc", 1, 1);
  // A value the view would not produce by itself: finding it unchanged below shows that snapshot
  // mode leaves the actual range alone.
  nsRange actual{7, 7};
  NSRect r = sendTyped<NSRect(nsRange, nsRange*)>(
      s->view.get(), "firstRectForCharacterRange:actualRange:", nsRange{1, 0}, &actual);
  // The titled window's frame (300 points of content under a 28-point title
  // bar) has its bottom at 900 - 100 - 328 = 472 on the screen; the caret's
  // bottom is 20 + 16 points below the content's top.
  EXPECT_EQ(r, (NSRect{{110, 472 + 300 - 20 - 16}, {1, 16}}));
  EXPECT_EQ(actual, (nsRange{7, 7}));
  // A snapshot carries one caret rectangle and no layout, so no point can be mapped to a
  // character.
  Word index =
      sendTyped<Word(NSPoint)>(s->view.get(), "characterIndexForPoint:", NSPoint{110, 700});
  EXPECT_EQ(index, kNotFound);
}

// A content that edits its own text: the surface forwards to it.
class FakeClient final : public platform::TextInputClient {
 public:
  // Answers with a range one long whatever was asked, so a test can tell the client's actual range
  // from the requested one.
  std::optional<Bounds> BoundsForRange(platform::TextRange r) override {
    asked = r;
    return Bounds{{5, 5, 0, 10}, {r.Start, r.Start + 1}};
  }
  std::optional<int> IndexForPoint(double, double) override { return 4; }
  std::optional<platform::TextRange> MarkedRange() override { return marked; }
  // A null range means that the caller named none; hadRange keeps that apart from an empty range.
  void ReplaceText(const platform::TextRange* r, const std::string& text) override {
    replaced = text;
    hadRange = r != nullptr;
  }
  // Runs from 2 to 5, which the view has to report as location 2 and length 3.
  platform::TextSelection Selection() override { return {{2, 5}, false}; }
  void SetMarkedText(const platform::TextRange*, const std::string& text,
                     platform::TextRange selection) override {
    marked = platform::TextRange{0, int(text.size())};
    markedSelection = selection;
  }
  std::pair<std::string, platform::TextRange> TextForRange(platform::TextRange r) override {
    return {"xy", {r.Start, r.Start + 2}};
  }
  void UnmarkText() override { marked.reset(); }

  std::optional<platform::TextRange> marked;
  platform::TextRange markedSelection;
  platform::TextRange asked;
  std::string replaced;
  bool hadRange = false;
};

TEST_F(TextInputTest, ClientModeForwardsEveryRequest) {
  FakeClient client;
  platform::TextInputState in;
  in.Active = true;
  // A client in the state switches the surface from its own snapshot to forwarding.
  in.Client = &client;
  s->SetTextInput(in);
  EXPECT_EQ(range("selectedRange"), (nsRange{2, 3}));
  // Location 1 and length 1 reach the client as start 1 and end 2.
  mark("ab", {1, 1});
  EXPECT_EQ(client.markedSelection, (platform::TextRange{1, 2}));
  EXPECT_TRUE(sendBool(s->view.get(), "hasMarkedText"));
  EXPECT_EQ(range("markedRange"), (nsRange{0, 2}));
  // A location of 2^40 does not fit an int, yet the client must still be handed a range instead of
  // none.
  insert("z", {Word(1) << 40, 5});
  EXPECT_EQ(client.replaced, "z");
  EXPECT_TRUE(client.hadRange);
  nsRange actual{};
  sendTyped<NSRect(nsRange, nsRange*)>(
      s->view.get(), "firstRectForCharacterRange:actualRange:", nsRange{3, Word(1) << 40}, &actual);
  EXPECT_EQ(client.asked, (platform::TextRange{3, 1 << 31}));
  EXPECT_EQ(actual, (nsRange{3, 1}));
  EXPECT_EQ(sendTyped<Word(NSPoint)>(s->view.get(), "characterIndexForPoint:", NSPoint{110, 700}),
            4u);
  // The client has already been called directly, so reporting the same edits as events would apply
  // them twice.
  EXPECT_TRUE(handler.surfaceEvents.empty());
  // Replacing the client discards whatever the input method holds.
  FakeClient other;
  in.Client = &other;
  // The total of 1 also shows that setting the first client discarded nothing.
  s->SetTextInput(in);
  EXPECT_EQ(contextCalls("discardMarkedText"), 1);
}

}  // namespace
}  // namespace orvo::darwin::backend
