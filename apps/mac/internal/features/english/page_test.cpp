// The practice page in headless frames of a window on the test backend, with
// its model against the stand-in engine: the keyboard table, Escape, the
// shake and bump bookkeeping, the combo badge, progress, showing the page
// again, the entry screen's primary button and source row, the settings
// file, the answer slots (labels, struck letters, punctuation margin, hints
// without tokens, a long row's cost) and the confetti. The panels and cards
// of the entry screen are in page_panels_test.cpp.

#include "apps/mac/internal/features/english/page.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "apps/mac/internal/features/english/page_test_support.h"
#include "apps/mac/internal/features/english/texts.h"
#include "base/files.h"
#include "base/testing/allocation_count.h"
#include "orvo/ui/core/node.h"
#include "standin/zib/state.h"

namespace kuvo::features::english {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;
using namespace std::chrono_literals;
using testing::PageTest;

TEST_F(PageTest, TheKeyboardTable) {
  // Typing counts every character key; the slots keep letters and digits
  // only, so "!" and "," count without showing.
  struct Case {
    const char* name;
    Phase phase;
    platform::Key key;
    platform::Key physical;
    platform::Modifiers mods;
    bool consumed;
    int64_t keys;       // typed characters counted
    const char* typed;  // what the first slot holds afterwards
  };
  const platform::Modifiers none = platform::ModNone, shift = platform::ModShift;
  const Case cases[] = {
      {"shift 1", PhasePractice, platform::Key1, platform::Key1, shift, true, 1, ""},
      {"shift 2", PhasePractice, platform::Key2, platform::Key2, shift, true, 1, ""},
      {"shift a", PhasePractice, platform::KeyA, platform::KeyA, shift, true, 1, "a"},
      {"digit", PhasePractice, platform::Key7, platform::Key7, none, true, 1, "7"},
      {"comma", PhasePractice, platform::KeyComma, platform::KeyComma, none, true, 1, ""},
      {"physical key of a non-Latin layout", PhasePractice, platform::KeyNone, platform::KeyC, none,
       true, 1, "c"},
      {"control a", PhasePractice, platform::KeyA, platform::KeyA, platform::ModCtrl, false, 0, ""},
      {"option a", PhasePractice, platform::KeyA, platform::KeyA, platform::ModAlt, false, 0, ""},
      {"command and another key", PhasePractice, platform::KeyA, platform::KeyA, platform::ModSuper,
       false, 0, ""},
      {"tab", PhasePractice, platform::KeyTab, platform::KeyTab, none, false, 0, ""},
      {"a letter on the entry screen", PhaseEntry, platform::KeyA, platform::KeyA, none, false, 0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen({.Text = "coffee", .Kind = "word", .Zh = "咖啡", .Tokens = {}});
    p->m->Phase = c.phase;
    const int64_t keys = p->m->Keys;
    ui::InputEvent ev;
    ev.Kind = ui::InputKeyDown;
    ev.Key = c.key;
    ev.PhysicalKey = c.physical;
    ev.Mods = c.mods;
    EXPECT_EQ(p->input(ev), c.consumed);
    EXPECT_EQ(p->m->Keys - keys, c.keys);
    EXPECT_EQ(p->m->Slots.Inputs[0], c.typed);
  }

  // Command+Left on the first screen is consumed and stays there.
  startRound();
  // Key presses reach the table also under an input method: the column
  // composes nothing.
  ui::node* column = labelled(Current().FeatureTitle);
  ASSERT_NE(column, nullptr);
  EXPECT_TRUE(column->inputMethodOff);
  const int64_t turn = p->m->Turn();
  ui::InputEvent back{.Kind = ui::InputKeyDown, .Key = platform::KeyArrowLeft};
  back.Mods = platform::ModSuper;
  EXPECT_TRUE(p->input(back));
  EXPECT_EQ(p->m->Index, 0);
  EXPECT_EQ(p->m->Turn(), turn);

  // Command+; on the done screen is consumed and changes nothing; Enter after
  // a round of today's three starts free practice in the chosen level.
  p->m->Phase = PhaseDone;
  p->m->Result = english::Result{.Today = true};
  p->m->RoundMode = "today";
  p->m->Mode = "mixed";
  const bool hint = p->m->HintShown;
  ui::InputEvent toggleHint{.Kind = ui::InputKeyDown, .Key = platform::KeySemicolon};
  toggleHint.Mods = platform::ModSuper;
  EXPECT_TRUE(p->input(toggleHint));
  EXPECT_EQ(p->m->HintShown, hint);
  EXPECT_TRUE(p->input({.Kind = ui::InputKeyDown, .Key = platform::KeyEnter}));
  EXPECT_EQ(p->m->Phase, PhaseLoading);
  drain();
  EXPECT_EQ(p->m->Phase, PhasePractice);
  EXPECT_EQ(p->m->RoundMode, "mixed");
}

TEST_F(PageTest, EscapeClosesTheOpenPanelBeforeItLeavesTheRound) {
  startRound();
  p->settings = true;
  frame();
  press(platform::KeyEscape);
  EXPECT_FALSE(p->settings);
  EXPECT_EQ(p->m->Phase, PhasePractice);
  // While the settings panel is open, keys type nothing.
  p->settings = true;
  frame();
  press(platform::KeyC);
  EXPECT_EQ(p->m->Slots.Inputs[0], "");
  press(platform::KeyEscape);
  frame();
  press(platform::KeyEscape);
  EXPECT_EQ(p->m->Phase, PhaseEntry);

  // The blocks panel over the entry screen: the first Escape closes it and
  // asks for focus, the second does nothing.
  drain();
  p->blocks = true;
  frame();
  press(platform::KeyEscape);
  EXPECT_FALSE(p->blocks);
  EXPECT_EQ(p->m->Phase, PhaseEntry);
  press(platform::KeyEscape);
  EXPECT_EQ(p->m->Phase, PhaseEntry);
}

TEST_F(PageTest, TheFirstFrameAfterShowingAgainNeitherShakesNorBumps) {
  startRound();
  press(platform::KeyX);
  press(platform::KeyEnter);  // a failed check
  ASSERT_EQ(p->m->Wrongs, 1);
  EXPECT_TRUE(p->shake);
  clock.Advance(60ms);
  frame();
  EXPECT_EQ(shift(keyed(fmt::format("slots{}", p->m->Turn()))), -5);

  p->Hidden();
  p->Shown();
  drain();
  p->m->Wrongs += 1;  // counters changed while the page was away
  p->m->Combo += 2;
  frame();
  EXPECT_FALSE(p->shake);
  EXPECT_FALSE(p->bump);
  EXPECT_EQ(shift(keyed(fmt::format("slots{}", p->m->Turn()))), 0);
  // The next growth on the same screen is seen again.
  p->m->Combo += 1;
  frame();
  EXPECT_TRUE(p->bump);
}

TEST_F(PageTest, WithShakeOffAFailedCheckNeverMovesTheRow) {
  startRound();
  english::Settings s = p->m->Settings;
  s.Shake = false;
  p->m->SetSettings(s);
  press(platform::KeyX);
  press(platform::KeyEnter);
  ASSERT_TRUE(p->shake);
  for (int i = 0; i < 6; ++i) {
    clock.Advance(40ms);
    frame();
    EXPECT_EQ(shift(keyed(fmt::format("slots{}", p->m->Turn()))), 0);
  }
}

TEST_F(PageTest, TheComboBadgeAndItsTone) {
  struct Case {
    int64_t combo;
    bool shown;
    ui::Color tone;
    const char* label;
  };
  const Case cases[] = {{1, false, {}, ""},
                        {2, true, colors.Online, "GREAT"},
                        {10, true, colors.Accent, "UNSTOPPABLE"},
                        {35, true, colors.Amber, "LEGENDARY"}};
  startRound();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combo);
    p->m->Combo = c.combo;
    frame();
    ui::node* badge = keyed("combo");
    ASSERT_EQ(badge != nullptr, c.shown);
    if (!c.shown) continue;
    std::vector<const ui::node*> texts = children(badge);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text, fmt::format("×{}", c.combo));
    EXPECT_EQ(texts[0]->ts.color, c.tone);
    EXPECT_EQ(texts[1]->text, c.label);
    EXPECT_EQ(texts[1]->ts.color, c.tone);
  }
}

TEST_F(PageTest, ProgressStartsEmptyAndARoundWithoutQuestionsShowsNone) {
  EXPECT_EQ(p->m->Progress(), 0);
  startRound();
  ui::node* track = find([&](const ui::node& n) {
    return n.bg == colors.Line && n.height.v == 3 && n.first != nullptr;
  });
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->first->width.v, 0);
  EXPECT_EQ(track->first->bg, colors.Accent);
}

TEST_F(PageTest, ShowingThePageAsksForTheEntryAgainOnlyWhereItShould) {
  auto entryAsked = [&] {
    for (const standin::zib::Call& call : paired.engine->Received()) {
      if (call.path() == "/api/plugins/english/api/packs") return true;
    }
    return false;
  };
  p->Shown();
  drain();
  EXPECT_TRUE(entryAsked());
  struct Case {
    Phase phase;
    bool asks;
  };
  for (const Case& c : {Case{PhaseFailed, true}, Case{PhaseEmpty, true}, Case{PhaseDone, false},
                        Case{PhaseLoading, false}}) {
    SCOPED_TRACE(c.phase);
    p->Hidden();
    p->m->Phase = c.phase;
    paired.engine->ClearReceived();
    p->Shown();
    drain();
    EXPECT_EQ(entryAsked(), c.asks);
  }
}

TEST_F(PageTest, ClockTexts) {
  EXPECT_EQ(english::clock(59), "59 seconds");
  EXPECT_EQ(english::clock(1), "1 second");
  EXPECT_EQ(english::clock(60), "1:00");
  EXPECT_EQ(english::clock(75), "1:15");
  EXPECT_EQ(english::clock(3600), "60:00");
  EXPECT_EQ(statLine(std::nullopt), Current().PracticePrompt);
  EXPECT_EQ(statLine(Today{.Typed = 3, .Seconds = 125, .Streak = 0}),
            "3 sentences today · 2 minutes");
  EXPECT_EQ(statLine(Today{.Typed = 1, .Seconds = 59, .Streak = 4}),
            "1 sentence today · 0 minutes · 4 days in a row");
}

TEST_F(PageTest, TheEntryScreensPrimaryButton) {
  const Texts& t = Current();
  struct Case {
    const char* name;
    bool three;
    bool items;
    bool done;
    bool session;
    const char* primary;  // label of the one primary button; empty: none
  };
  const Case cases[] = {
      {"no three", false, false, false, false, "Start practice"},
      {"three to do", true, true, false, false, "Start"},
      {"three done", true, true, true, false, "Start practice"},
      {"three without items", true, false, false, false, ""},
      {"a saved round", false, false, false, true, "Resume (Word by word)"},
  };
  p->Shown();
  drain();
  clock.Advance(2s);
  drain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model& m = *p->m;
    m.Phase = PhaseEntry;
    m.Three.reset();
    if (c.three) {
      m.Three = TodayThree{.date = "d", .done = c.done, .items = {}};
      if (c.items) m.Three->items = {Item{.ID = "a", .Text = "Hello.", .Zh = "你好。"}};
    }
    m.Session.reset();
    if (c.session) m.Session = english::Session{.mode = "word", .ids = {"a"}, .index = 0};
    frame();
    ASSERT_NE(labelled(c.session ? t.EntryStartOver : t.EntryStart), nullptr);
    std::vector<std::string> primaries;
    find([&](const ui::node& n) {
      if (n.bg == colors.Accent && !n.extra().label.empty()) primaries.push_back(n.extra().label);
      return false;
    });
    EXPECT_EQ(primaries,
              c.primary[0] == 0 ? std::vector<std::string>{} : std::vector<std::string>{c.primary});
  }
}

TEST_F(PageTest, TheSourceRow) {
  const Texts& t = Current();
  p->Shown();
  drain();
  clock.Advance(2s);
  drain();
  frame();
  ASSERT_NE(labelled(t.EntrySource), nullptr);
  EXPECT_NE(withText("All sentences", labelled(t.EntrySource)), nullptr);

  p->m->AllTitle.clear();
  frame();
  EXPECT_NE(withText(t.SourceChats, labelled(t.EntrySource)), nullptr);

  p->m->Packs.clear();
  frame();
  EXPECT_EQ(labelled(t.EntrySource), nullptr);
  EXPECT_NE(labelled(t.EntryStart), nullptr);
}

TEST_F(PageTest, ChoosingASourceStoresItsIDAndSavesOnce) {
  const Texts& t = Current();
  p->Shown();
  drain();
  clock.Advance(2s);
  drain();
  frame();
  ASSERT_TRUE(base::Remove(settingsFile()).has_value());
  // The stored choice again: no change, nothing written.
  click(labelled(t.EntrySource));
  press(platform::KeyEnter);
  EXPECT_EQ(p->m->Settings.Source, "");
  EXPECT_FALSE(base::PathExists(settingsFile()));
  // The next option: its pack's id, saved.
  click(labelled(t.EntrySource));
  press(platform::KeyArrowDown);
  press(platform::KeyEnter);
  EXPECT_EQ(p->m->Settings.Source, "cafe");
  EXPECT_EQ(LoadSettings(settingsFile()).Source, "cafe");
  EXPECT_NE(withText("At the café · 3 sentences", labelled(t.EntrySource)), nullptr);
}

TEST_F(PageTest, ASettingsChangeWritesTheFileInItsFrameOnly) {
  startRound();
  p->settings = true;
  frame();
  ASSERT_TRUE(base::Remove(settingsFile()).has_value());
  frame();
  EXPECT_FALSE(base::PathExists(settingsFile()));  // nothing changed, nothing written
  ui::node* confetti = find([&](const ui::node& n) {
    return n.extra().label == Current().SettingsParticles && n.extra().widget == "Switch";
  });
  ASSERT_NE(confetti, nullptr);
  click(confetti);
  EXPECT_FALSE(p->m->Settings.Particles);
  ASSERT_TRUE(base::PathExists(settingsFile()));
  EXPECT_FALSE(LoadSettings(settingsFile()).Particles);
  ASSERT_TRUE(base::Remove(settingsFile()).has_value());
  frame();
  // Escape closes the panel even with a switch of it focused, and writes nothing.
  press(platform::KeyEscape);
  EXPECT_FALSE(p->settings);
  EXPECT_EQ(p->m->Phase, PhasePractice);
  p->settings = true;
  frame();
  click(keyed("ok"));
  EXPECT_FALSE(p->settings);
  EXPECT_FALSE(base::PathExists(settingsFile()));
}

TEST_F(PageTest, SlotLabelsStruckLettersAndTheAnswerBelow) {
  const Texts& t = Current();
  struct Case {
    const char* name;
    std::set<int64_t> wrong;
    int64_t fails;
    bool settled;
    std::string label;
  };
  const Case cases[] = {
      {"empty", {}, 0, false, t.SlotEmpty(1, 3)},
      {"wrong", {0}, 1, false, t.SlotWrong(1, "cxtss")},
      {"wrong three times", {0}, 3, false, t.SlotWrongAnswer(1, "cxtss", "cat")},
      {"settled", {}, 0, true, t.SlotTyped(1, "cat")},
      {"wrong three times wins over settled", {0}, 3, true, t.SlotWrongAnswer(1, "cxtss", "cat")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen({.Text = "cat", .Kind = "word", .Zh = "猫", .Tokens = {}});
    Model& m = *p->m;
    m.Slots.Inputs[0] = "cxtss";
    m.Slots.Wrong = c.wrong;
    m.Slots.Fails = c.fails;
    m.Settled = c.settled;
    frame();
    ui::node* slot = keyed("slot0");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->extra().label, c.label);
  }

  // After three failures the typed letters stand one by one, the wrong and
  // the extra ones struck through, with the answer below.
  p->m->Settled = false;
  frame();
  ui::node* slot = keyed("slot0");
  std::vector<piece> typed;
  find(
      [&](const ui::node& n) {
        if (n.kind == ui::Kind::kText && n.text.size() == 1 && n.parent != nullptr &&
            n.parent->parent != nullptr && n.parent->parent->parent == slot) {
          typed.push_back({n.text, n.ts.color, n.rare().decor.strike});
        }
        return false;
      },
      slot);
  const std::vector<piece> want = {{"c", colors.Ink2, false},
                                   {"x", colors.Danger, true},
                                   {"t", colors.Ink2, false},
                                   {"s", colors.Danger, true},
                                   {"s", colors.Danger, true}};
  EXPECT_EQ(typed, want);
  const ui::node* below = children(slot).back();
  EXPECT_EQ(below->text, "cat");
  EXPECT_EQ(below->ts.color, colors.Online);
}

TEST_F(PageTest, PunctuationMarginAndWordsWithoutTokens) {
  EXPECT_NEAR(punctMargin(1, 26), 8.3f, 1e-4);
  EXPECT_NEAR(punctMargin(1, 20), 5.0f, 1e-4);
  EXPECT_EQ(punctMargin(0, 26), 0);

  struct Case {
    const char* name;
    std::vector<Token> tokens;
    float margin;       // of the first slot
    bool pronounced;    // a "/.../" line
    const char* below;  // the line under the active slot
  };
  const Case cases[] = {
      {"tokens that match",
       {{.Text = "Hello", .IPA = "həˈləʊ", .Zh = "你好", .Punct = ","}, {.Text = "Sam"}},
       8.3f,
       true,
       "你好"},
      {"tokens that do not match the words",
       {{.Text = "Hello", .IPA = "həˈləʊ", .Zh = "你好", .Punct = ","}},
       0,
       false,
       " "},
      {"no tokens", {}, 0, false, " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen({.Text = "Hello Sam", .Kind = "phrase", .Zh = "你好 Sam", .Tokens = c.tokens});
    frame();
    ui::node* slot = keyed("slot0");
    ASSERT_NE(slot, nullptr);
    EXPECT_NEAR(slot->margin[1], c.margin, 1e-4);
    EXPECT_EQ(withText("/həˈləʊ/", slot) != nullptr, c.pronounced);
    EXPECT_EQ(withText(",", slot) != nullptr, c.margin > 0);
    EXPECT_EQ(children(slot).back()->text, c.below);
  }
}

// A long answer's row costs a frame in proportion to its words. Each slot
// read the whole text again for its token and, for the pronunciation line,
// once more for every word's token, so that a frame went over the text as
// often as the cube of its words when no token but the last has a
// pronunciation (120 words: two million allocations and seconds a frame).
// The words are long, so that each read of the text allocates its words.
TEST_F(PageTest, ALongAnswersRowReadsItsTextOncePerFrame) {
  auto allocationsOfAFrame = [&](int words) {
    Step step{.Kind = "phrase"};
    for (int i = 0; i < words; ++i) {
      step.Text += (i > 0 ? " " : "") + fmt::format("Incomprehensibility{}", i);
      step.Tokens.push_back(
          {.Text = fmt::format("Incomprehensibility{}", i), .IPA = i + 1 == words ? "ɪn" : ""});
    }
    screen(step);
    frame();
    const int64_t before = base::testing::Allocations();
    frame();
    const int64_t made = base::testing::Allocations() - before;
    const std::string last = fmt::format("slot{}", words - 1);
    EXPECT_NE(withText("/ɪn/", keyed(last)), nullptr) << words;
    EXPECT_NE(withText(fmt::format("Incomprehensibility{}", words - 1), keyed(last)), nullptr);
    return made;
  };
  const int64_t half = allocationsOfAFrame(60);
  const int64_t whole = allocationsOfAFrame(120);
  EXPECT_LT(whole, 3 * half) << "twice the words, " << half << " then " << whole << " allocations";
}

TEST_F(PageTest, ConfettiFadesToNothingAndStopsAskingForFrames) {
  const auto pieces = [&](int64_t rights, double t, bool last) {
    return sparkPieces(rights, t, last, 0, 0, 400, 300, colors);
  };
  EXPECT_TRUE(pieces(0, 0.5, false).empty());
  EXPECT_EQ(pieces(3, 0.2, false).size(), 10u);
  EXPECT_EQ(pieces(3, 0.2, true).size(), 22u);
  std::vector<spark> end = pieces(3, 1.1, true);
  ASSERT_EQ(end.size(), 22u);
  for (const spark& s : end) EXPECT_EQ(s.color.A, 0);
  EXPECT_TRUE(pieces(3, 1.1001, true).empty());
  EXPECT_TRUE(pieces(3, -0.01, true).empty());
  // The same right answer redraws the same burst; the next one another.
  EXPECT_EQ(pieces(3, 0.4, false)[0].x, pieces(3, 0.4, false)[0].x);
  EXPECT_NE(pieces(3, 0.4, false)[0].x, pieces(4, 0.4, false)[0].x);

  startRound();
  p->m->Rights = 1;
  p->m->RightAt = clock.Now();
  clock.Advance(500ms);
  frame();
  EXPECT_TRUE(rt().repainting);
  clock.Advance(700ms);
  frame();
  EXPECT_FALSE(rt().repainting);
}

}  // namespace
}  // namespace kuvo::features::english
