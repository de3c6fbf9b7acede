// The editor's edits, undo history, keys and commands, driven through its
// queue the way input routing drives it, with time from a fake clock and the
// clipboard of a recording host.

#include "orvo/ui/text/editor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/utf8.h"
#include "orvo/internal/rope/rope.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

using namespace std::chrono_literals;

// An editor with a fake clock and a window whose host holds the clipboard.
struct editorBench {
  editorBench() {
    // The build function is empty: the window is here to supply Services backed by host.
    window = newRuntime([](context&) {}, &host);
    window->text = nullptr;
    // The lambda keeps a pointer to this bench, so a bench must stay where it was built.
    ed.now = [this] { return clock.Now(); };
  }

  Services services() const { return window->publicContext.Services(); }
  // Queues the whole string as one event and handles it at once, so a 300-byte string makes one
  // insertion and the text can be checked right after.
  void typeText(std::string_view text) {
    editEvent ev;
    ev.kind = editEvent::textKind;
    ev.text = std::string(text);
    ed.queue.push_back(std::move(ev));
    ed.process(services());
  }
  // Goes straight to the queue without asking wants(), so a test can send keys that routing would
  // pass on, such as plain Up in a single-line field.
  void press(uint8_t mods, platform::Key key) {
    editEvent ev;
    ev.kind = editEvent::keyKind;
    ev.mods = mods;
    ev.key = key;
    ed.queue.push_back(std::move(ev));
    ed.process(services());
  }
  void run(std::string_view name) {
    editEvent ev;
    ev.kind = editEvent::commandKind;
    ev.text = std::string(name);
    ed.queue.push_back(std::move(ev));
    ed.process(services());
  }
  // Writes the rune offsets straight into the selection, with no event and no clamping, so both
  // must lie within the text.
  void select(int anchor, int caret) {
    ed.editorSelection.anchor = anchor;
    ed.editorSelection.caret = caret;
  }

  // Members are destroyed in reverse order, so clock and host come first: ed reads the clock and
  // window uses the host.
  base::FakeClock clock;
  testing::RecordingHost host;
  std::unique_ptr<engine> window;
  editor ed;
};

constexpr uint8_t kShift = platform::ModShift;
constexpr uint8_t kCtrl = platform::ModCtrl;
constexpr uint8_t kAlt = platform::ModAlt;
constexpr uint8_t kCommand = platform::ModSuper;

TEST(Editor, TypingCoalescesWhileKeysComeWithinASecond) {
  struct testCase {
    base::Duration pauseBeforeC;
    std::string afterOneUndo;
  };
  // Half a second keeps all three letters in one step, so undo empties the text. A pause of
  // exactly 1s already begins a new step, which leaves "ab".
  for (const testCase& c : {testCase{500ms, ""}, testCase{1s, "ab"}}) {
    editorBench b;
    b.typeText("a");
    b.clock.Advance(500ms);
    b.typeText("b");
    b.clock.Advance(c.pauseBeforeC);
    b.typeText("c");
    EXPECT_EQ(b.ed.String(), "abc");
    b.run("undo");
    EXPECT_EQ(b.ed.String(), c.afterOneUndo);
  }
}

TEST(Editor, CaretMoveSplitsTyping) {
  editorBench b;
  b.typeText("a");
  // The clock stands still in this test, so it is the caret's move, not a pause, that parts the
  // two letters into separate steps.
  b.press(0, platform::KeyArrowLeft);
  b.typeText("b");
  EXPECT_EQ(b.ed.String(), "ba");
  EXPECT_EQ(b.ed.undo.size(), 2u);
  b.run("undo");
  EXPECT_EQ(b.ed.String(), "a");
}

TEST(Editor, HistoryKeepsTwoHundredStepsAndNewEditClearsRedo) {
  editorBench b;
  for (int i = 0; i < 201; ++i) {
    // Two seconds is beyond the typing window, so each letter gets a step of its own and 201 steps
    // meet the limit of 200.
    b.clock.Advance(2s);
    b.typeText(std::string(1, static_cast<char>('a' + i % 26)));
  }
  EXPECT_EQ(b.ed.undo.size(), 200u);
  // Five more undos than there are steps: the extra ones must change nothing.
  for (int i = 0; i < 205; ++i) b.run("undo");
  // The first edit's step was dropped: its letter stays.
  EXPECT_EQ(b.ed.String(), "a");
  EXPECT_EQ(b.ed.redo.size(), 200u);
  b.run("redo");
  EXPECT_EQ(b.ed.String(), "ab");
  // 199 undone steps are left at this point, and the new edit drops them all.
  b.typeText("z");
  EXPECT_TRUE(b.ed.redo.empty());
}

// Each step holds the text it removed and inserted, so that a few large
// pastes under the step limit kept all their copies. Here the steps may hold
// 1,000 bytes: the oldest go first, and the newest stays even alone over.
TEST(Editor, HistoryDropsTheOldestStepsPastItsBytesAndKeepsTheNewest) {
  struct testCase {
    std::string name;
    std::vector<size_t> pastes;
    size_t stepsKept;
  };
  const std::vector<testCase> cases = {
      {"all within", {300, 300, 300}, 3},
      {"the oldest past the bytes", {400, 400, 400}, 2},
      {"only the newest, over alone", {100, 200, 5000}, 1},
      {"the large one, once another comes", {5000, 10}, 1},
      {"two small after a large one", {5000, 10, 10}, 2},
  };
  for (const testCase& c : cases) {
    editorBench b;
    b.ed.undoBytes = 1000;
    // texts[i] is the text after i pastes, with the empty text first, so undoing k steps must lead
    // to the entry k before the last.
    std::vector<std::string> texts = {""};
    for (size_t i = 0; i < c.pastes.size(); ++i) {
      b.clock.Advance(2s);
      b.typeText(std::string(c.pastes[i], static_cast<char>('a' + i)));
      texts.push_back(b.ed.String());
    }
    // For 400, 400, 400 the total of 1200 is over 1000, so the first goes and 800 bytes stay. For
    // 5000, 10 the large step is no longer the newest, so it goes and 10 bytes stay.
    EXPECT_EQ(b.ed.undo.size(), c.stepsKept) << c.name;
    for (size_t i = 0; i < c.stepsKept; ++i) b.run("undo");
    EXPECT_EQ(b.ed.String(), texts[texts.size() - 1 - c.stepsKept]) << c.name;
    b.run("undo");
    EXPECT_EQ(b.ed.String(), texts[texts.size() - 1 - c.stepsKept]) << c.name << ": no more steps";
    for (size_t i = 0; i < c.stepsKept; ++i) b.run("redo");
    EXPECT_EQ(b.ed.String(), texts.back()) << c.name;
  }
}

// A step that replaces text holds what it removed too, and the
// application's text holds the whole texts before and after; both count.
TEST(Editor, HistoryBytesCountTheRemovedAndTheApplicationsText) {
  editorBench b;
  b.ed.undoBytes = 1000;
  b.typeText(std::string(300, 'a'));
  b.clock.Advance(2s);
  b.select(0, 300);
  // This step holds the 300 bytes it removed and the 300 it inserted, which brings the history to
  // 900. The 150 bytes typed next make 1050, so the first step goes.
  b.typeText(std::string(300, 'c'));
  b.clock.Advance(2s);
  b.typeText(std::string(150, 'd'));
  EXPECT_EQ(b.ed.undo.size(), 2u) << "300, then 300 + 300, then 150 bytes";
  // The application's text joins the last step, which turns from 150 bytes into 300 removed and
  // 150 inserted. 600 + 450 is 1050, so the older step goes.
  b.ed.setText(std::string(150, 'e'));
  EXPECT_EQ(b.ed.undo.size(), 1u) << "the last step now holds 300 + 150 bytes";
  // The d's and the application's text share a step, so undo leads back to the text before both.
  b.run("undo");
  EXPECT_EQ(b.ed.String(), std::string(300, 'c'));
  b.run("undo");
  EXPECT_EQ(b.ed.String(), std::string(300, 'c')) << "no more steps";
  b.run("redo");
  EXPECT_EQ(b.ed.String(), std::string(150, 'e'));
}

TEST(Editor, SingleLinePasteJoinsLinesWithSpaces) {
  struct testCase {
    std::string clipboard;
    std::string want;
  };
  // A carriage return with its line feed counts as one break and gives one space, not two.
  for (const testCase& c : {testCase{"one\ntwo", "one two"}, testCase{"one\r\ntwo", "one two"}}) {
    editorBench b;
    b.host.clipboard = c.clipboard;
    b.run("paste");
    EXPECT_EQ(b.ed.String(), c.want);
  }
}

TEST(Editor, PastedInvalidBytesStayRunesOfTheirOwn) {
  // A continuation byte, then before it the lead bytes it would complete.
  editorBench b;
  b.host.clipboard = "\xAC";
  b.run("paste");
  b.press(0, platform::KeyArrowLeft);
  // E2 82 AC together encode the euro sign. Each paste becomes valid text on its own, the
  // incomplete pair a single U+FFFD, so the bytes cannot join across the two pastes.
  b.host.clipboard = "\xE2\x82";
  b.run("paste");
  b.typeText("y");
  std::string text = b.ed.String();
  EXPECT_EQ(text, "\uFFFDy\uFFFD");
  // The buffer's rune count must agree with a fresh decode of its text, since the caret is a rune
  // offset and would otherwise point at the wrong place.
  EXPECT_EQ(b.ed.buf.n, static_cast<int>(base::RuneCount(text)));
  EXPECT_EQ(b.ed.editorSelection.caret, 2);
  b.run("undo");
  b.run("undo");
  EXPECT_EQ(b.ed.String(), "\uFFFD");
}

// The application's string (a draft read back from a damaged file) with a
// stray lead byte and stray continuation bytes around a letter: deleting the
// letter joined them into one rune, so undo put it back at the wrong place.
TEST(Editor, InvalidBytesOfTheApplicationsTextStayRunesOfTheirOwn) {
  editorBench b;
  // E3 81 98 would be one Japanese letter if the hyphen between them went. On the way in the lone
  // E3 becomes one U+FFFD, and the adjacent 81 98 become one together.
  b.ed.setText(
      "a\xE3-\x81\x98"
      "b");
  EXPECT_EQ(b.ed.String(), "a\uFFFD-\uFFFDb");
  b.select(2, 3);
  b.press(0, platform::KeyBackspace);
  EXPECT_EQ(b.ed.String(), "a\uFFFD\uFFFDb");
  // Four runes remain: a, two U+FFFD and b. Joined bytes would have left three.
  EXPECT_EQ(b.ed.buf.n, 4);
  b.run("undo");
  EXPECT_EQ(b.ed.String(), "a\uFFFD-\uFFFDb");
}

TEST(Editor, MaxLengthKeepsWholeRunesThatFit) {
  editorBench b;
  b.ed.maxLength = 5;
  b.ed.setText("abcd");
  b.select(4, 4);
  // One of the five places is free, yet the emoji is refused, so the limit is not counted in
  // runes. No part of the emoji goes in.
  b.typeText("😀");
  EXPECT_EQ(b.ed.String(), "abcd");
  EXPECT_TRUE(b.ed.undo.empty()) << "a full field opens no undo step";
  b.select(0, 3);
  b.host.clipboard = "1234567";
  // Replacing three of the four letters leaves one place in use, so four of the seven digits fit.
  b.run("paste");
  EXPECT_EQ(b.ed.String(), "1234d");
}

TEST(Editor, ApplicationTextThenUndoGivesBackTheUsersText) {
  editorBench b;
  b.typeText("mine");
  b.clock.Advance(2s);
  b.typeText("!");
  // This joins the step of the "!", so undo passes over "mine!" and lands on "mine".
  b.ed.setText("from the app");
  b.run("undo");
  EXPECT_EQ(b.ed.String(), "mine");
  b.run("redo");
  EXPECT_EQ(b.ed.String(), "from the app");
}

TEST(Editor, TypingOverTwoRangesLeavesTheLetterAtTheFirst) {
  editorBench b;
  b.ed.setText("abcdefg");
  b.ed.editorSelection.visualSelection = true;
  // The ranges are half-open rune offsets. Removing "b" and "ef" leaves "acdg"; the letter goes in
  // at 1, where the first range began, and the caret ends after it at 2. A single undo brings back
  // both ranges.
  b.ed.editorSelection.selected = {{1, 2}, {4, 6}};
  b.typeText("x");
  EXPECT_EQ(b.ed.String(), "axcdg");
  EXPECT_EQ(b.ed.editorSelection.caret, 2);
  b.run("undo");
  EXPECT_EQ(b.ed.String(), "abcdefg");
}

TEST(Editor, MarkedTextIsCommittedByTheNextKey) {
  editorBench b;
  b.ed.setText("hello");
  b.select(0, 5);
  editEvent marked;
  marked.kind = editEvent::markedKind;
  marked.text = "にほ";
  // 9 lies beyond the end of the two-rune text, so the caret must be clamped: composeCaret becomes
  // 2.
  marked.caret = 9;
  b.ed.queue.push_back(marked);
  b.ed.process(b.services());
  // The marked text displaces the selection at once but is held in compose, outside the buffer, so
  // String() stays empty until it is committed.
  EXPECT_EQ(b.ed.String(), "");
  EXPECT_EQ(b.ed.compose, "にほ");
  EXPECT_EQ(b.ed.composeCaret, 2);
  // The key commits first, which puts the caret at 2, and then acts on the result, moving it to 1.
  b.press(0, platform::KeyArrowLeft);
  EXPECT_EQ(b.ed.String(), "にほ");
  EXPECT_TRUE(b.ed.compose.empty());
  EXPECT_EQ(b.ed.editorSelection.caret, 1);
}

TEST(Editor, WantsTable) {
  struct testCase {
    bool readOnly, multiline;
    uint8_t mods;
    platform::Key key;
    bool want;
  };
  // Many rows differ from another in one thing only. Plain Up is wanted in a multi-line field but
  // not in a single-line one, a read-only field wants Cmd+C but not Cmd+V, and Ctrl+K is an
  // editing chord while Ctrl+Q is not.
  const testCase cases[] = {
      {false, false, 0, platform::KeyEnter, true},
      {false, false, kShift, platform::KeyEnter, true},
      {false, false, kAlt, platform::KeyEnter, false},
      {true, false, 0, platform::KeyEnter, false},
      {false, true, 0, platform::KeyTab, false},
      {false, true, 0, platform::KeyEscape, false},
      {false, false, 0, platform::KeyF5, false},
      {false, false, kCommand, platform::KeyBackspace, true},
      {true, false, 0, platform::KeyBackspace, false},
      {true, false, 0, platform::KeyArrowLeft, false},
      {true, false, kShift | kAlt, platform::KeyArrowLeft, true},
      {false, false, 0, platform::KeyArrowUp, false},
      {false, false, kAlt, platform::KeyArrowUp, true},
      {false, true, 0, platform::KeyArrowUp, true},
      {true, true, kShift, platform::KeyArrowDown, true},
      {true, true, 0, platform::KeyArrowDown, false},
      {false, false, 0, platform::KeyPageDown, false},
      {false, true, 0, platform::KeyPageDown, true},
      {true, true, kShift, platform::KeyPageDown, false},
      {false, false, kCommand | kShift, platform::KeyZ, true},
      {true, false, kCommand, platform::KeyA, true},
      {true, false, kCommand, platform::KeyC, true},
      {true, false, kCommand | kShift, platform::KeyC, false},
      {true, false, kCommand, platform::KeyV, false},
      {false, false, 0, platform::KeyQ, true},
      {false, false, kAlt | kShift, platform::KeyQ, true},
      {false, false, kCommand, platform::KeyQ, false},
      {false, false, kCtrl, platform::KeyK, true},
      {false, false, kCtrl | kShift, platform::KeyA, true},
      {false, false, kCtrl, platform::KeyQ, false},
      {true, false, 0, platform::KeyQ, false},
  };
  for (const testCase& c : cases) {
    editor ed;
    ed.readOnly = c.readOnly;
    ed.multiline = c.multiline;
    EXPECT_EQ(ed.wants(c.mods, c.key, /*repeat=*/false), c.want)
        << "read-only " << c.readOnly << " multi-line " << c.multiline << " mods " << int(c.mods)
        << " key " << int(c.key);
  }
}

TEST(Editor, SingleLineUpAndDownGoToTheEnds) {
  struct testCase {
    uint8_t mods;
    platform::Key key;
    int caret, anchor;
  };
  // Shift leaves the anchor at 2; without it the anchor follows the caret to the end reached.
  for (const testCase& c :
       {testCase{0, platform::KeyArrowUp, 0, 0}, testCase{0, platform::KeyArrowDown, 5, 5},
        testCase{kShift, platform::KeyArrowUp, 0, 2},
        testCase{kShift, platform::KeyArrowDown, 5, 2}}) {
    editorBench b;
    b.ed.setText("hello");
    b.select(2, 2);
    b.press(c.mods, c.key);
    EXPECT_EQ(b.ed.editorSelection.caret, c.caret);
    EXPECT_EQ(b.ed.editorSelection.anchor, c.anchor);
  }
}

TEST(Editor, KeyDeletions) {
  struct testCase {
    const char* name;
    std::string text;
    int caret;
    uint8_t mods;
    platform::Key key;
    std::string want;
  };
  // Carets are rune offsets. At 7 in "foo barbaz" only "bar" goes; at 9 in "foo bar  " the spaces
  // and the word before them both go. The joined emoji is three runes, 1 to 4, which one Backspace
  // removes whole.
  const testCase cases[] = {
      {"Alt+Backspace mid-word", "foo barbaz", 7, kAlt, platform::KeyBackspace, "foo baz"},
      {"Alt+Backspace after spaces", "foo bar  ", 9, kAlt, platform::KeyBackspace, "foo "},
      {"Alt+Delete", "foo bar", 3, kAlt, platform::KeyDelete, "foo"},
      {"Backspace over a joined emoji", "a👨\u200D👩", 4, 0, platform::KeyBackspace, "a"},
      {"Ctrl+H is Backspace", "ab", 2, kCtrl, platform::KeyH, "a"},
      {"Ctrl+D is Delete", "ab", 0, kCtrl, platform::KeyD, "b"},
      {"Ctrl+K to the paragraph end", "ab\ncd", 1, kCtrl, platform::KeyK, "a\ncd"},
      {"Ctrl+K at the paragraph end joins", "ab\ncd", 2, kCtrl, platform::KeyK, "abcd"},
      {"Ctrl+K at the text end", "ab", 2, kCtrl, platform::KeyK, "ab"},
  };
  for (const testCase& c : cases) {
    editorBench b;
    b.ed.multiline = true;
    b.ed.setText(c.text);
    b.select(c.caret, c.caret);
    b.press(c.mods, c.key);
    EXPECT_EQ(b.ed.String(), c.want) << c.name;
  }
}

TEST(Editor, CtrlShiftAExtendsToTheParagraphStart) {
  editorBench b;
  b.ed.multiline = true;
  b.ed.setText("one\ntwo three");
  b.select(9, 9);
  // Rune 9 is inside "three", and the second paragraph begins at 4, just after the feed at 3. The
  // caret moves there while the anchor stays.
  b.press(kCtrl | kShift, platform::KeyA);
  EXPECT_EQ(b.ed.editorSelection.caret, 4);
  EXPECT_EQ(b.ed.editorSelection.anchor, 9);
}

TEST(Editor, OnPasteThatHandlesTheTextInsertsNothing) {
  editorBench b;
  std::string seen;
  int consumed = 0;
  b.ed.onPaste = [&](std::string_view text) {
    seen = std::string(text);
    // True tells the editor that the function took the text, so nothing is inserted and no undo
    // step is needed for it.
    return true;
  };
  b.ed.consumePass = [&] { ++consumed; };
  b.run("paste");
  EXPECT_EQ(seen, "copied");
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(b.ed.String(), "");
}

TEST(Editor, PasswordFieldNeitherCopiesNorCuts) {
  for (std::string_view name : {"copy", "cut"}) {
    editorBench b;
    b.ed.password = true;
    b.ed.setText("secret");
    b.select(0, 6);
    b.run(name);
    // The clipboard still holds the host's starting text. Cut must leave the field alone as well,
    // since removing text it did not copy would lose it.
    EXPECT_EQ(b.host.clipboard, "copied") << name;
    EXPECT_EQ(b.ed.String(), "secret") << name;
  }
}

TEST(Editor, CutCopiesThenRemoves) {
  editorBench b;
  b.ed.setText("keep cut");
  b.select(4, 8);
  b.press(kCommand, platform::KeyX);
  EXPECT_EQ(b.host.clipboard, " cut");
  EXPECT_EQ(b.ed.String(), "keep");
}

TEST(Editor, ReadOnlyRefusesEditsButCopies) {
  editorBench b;
  b.ed.setText("fixed");
  b.ed.readOnly = true;
  b.typeText("x");
  // Selecting stays possible in a read-only field, and the copy below takes what this selects.
  b.press(kCommand, platform::KeyA);
  b.run("cut");
  b.run("copy");
  EXPECT_EQ(b.ed.String(), "fixed");
  EXPECT_EQ(b.host.clipboard, "fixed");
}

TEST(Editor, QueuedEventsAreJudgedByTheShownOptions) {
  editorBench b;
  b.ed.shown.readOnly = true;
  b.ed.queue.push_back(editEvent{editEvent::textKind, 0, 0, "x"});
  // withShown puts the shown options in force during the call and the editor's own back
  // afterwards, so the letter is refused although ed.readOnly is false before and after.
  b.ed.withShown([&] { b.ed.process(b.services()); });
  EXPECT_EQ(b.ed.String(), "");
  EXPECT_FALSE(b.ed.readOnly);
}

TEST(Editor, DocumentBindingPublishesAndLetsOtherChangesWin) {
  editorBench b;
  auto doc = std::make_shared<TextBuffer>();
  doc->Set("shared");
  b.ed.document = doc;
  b.ed.syncBuffer();
  EXPECT_EQ(b.ed.String(), "shared");
  b.select(6, 6);
  b.typeText("!");
  b.ed.publishBuffer();
  EXPECT_EQ(doc->String(), "shared!");
  // published is the snapshot the editor last left in the document, so one that no longer matches
  // means that someone else has written.
  EXPECT_TRUE(b.ed.published.Same(doc->Snapshot()));
  // Another party writes between the editor's edit and its publish.
  b.typeText("?");
  // The document now differs from published, so the publish below must not overwrite it: the
  // editor loads ">shared!" and the unpublished "?" is lost.
  doc->Replace(0, 0, ">");
  b.ed.publishBuffer();
  EXPECT_EQ(doc->String(), ">shared!");
  EXPECT_EQ(b.ed.String(), ">shared!");
  // The steps were made against text that has been replaced, so they no longer apply and are
  // dropped.
  EXPECT_TRUE(b.ed.undo.empty());
  // A change seen before handling input reloads too, dropping the queue.
  doc->Set("fresh");
  b.ed.queue.push_back(editEvent{editEvent::textKind, 0, 0, "lost"});
  b.ed.syncBuffer();
  EXPECT_EQ(b.ed.String(), "fresh");
  EXPECT_TRUE(b.ed.queue.empty());
  // The caret belonged to the earlier, longer text and must now lie within the five runes of
  // "fresh".
  EXPECT_LE(b.ed.editorSelection.caret, 5);
}

}  // namespace
}  // namespace orvo::ui
