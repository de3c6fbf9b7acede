// The practice page in headless frames of a window on the test backend, with
// its model against the stand-in engine: the keyboard table, Escape, the
// shake and bump bookkeeping, the combo badge, progress, showing the page
// again, the entry screen's primary button and source row, the settings
// file, the answer slots (labels, struck letters, punctuation margin, hints
// without tokens) and the confetti.

#include "apps/mac/internal/features/english/page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apps/mac/internal/features/english/test_folder.h"
#include "apps/mac/internal/features/english/texts.h"
#include "apps/mac/internal/zibapi/client/paired_engine_test_support.h"
#include "base/files.h"
#include "orvo/i18n/catalog.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/testbackend/test_window.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/ui/window/window_test_support.h"
#include "standin/zib/state.h"
#include "standin/zib/state_edit.h"

namespace kuvo::features::english {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;
using namespace std::chrono_literals;

// Every role its own colour, so that a test can tell which one was used.
features::Colors testColors() {
  auto c = [](uint8_t r) { return ui::Color{r, 10, 20, 255}; };
  return {.Ground = c(1),
          .Card = c(2),
          .Line = c(3),
          .ButtonLine = c(4),
          .Ink = c(5),
          .InkStrong = c(6),
          .Ink2 = c(7),
          .Ink3 = c(8),
          .Accent = c(9),
          .OnAccent = c(10),
          .Danger = c(11),
          .Card2 = c(12),
          .Nav = c(13),
          .Online = c(14),
          .Amber = c(15)};
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
    fc = features::Context{
        .Get =
            [this](const base::Context& ctx, std::string_view path) {
              return paired.client->Plugin(ctx, "GET", "english", path, "");
            },
        .Post =
            [this](const base::Context& ctx, std::string_view path, std::string_view body) {
              return paired.client->Plugin(ctx, "POST", "english", path, body);
            },
        .Run = [this](std::function<void()> fn) { queue(runs, std::move(fn)); },
        .Update = [this](std::function<void()> fn) { queue(updates, std::move(fn)); }};
    Model::Options options{
        .clock = &clock,
        .sounds = {.play = [](const orvo::audio::Sound&, double) {}},
        .play = [](const base::Context&, const std::string&) { return base::Error{}; }};
    p = std::make_unique<page>(fc, options, settingsFile());
    english::Settings s = p->m->Settings;
    s.AutoRead = false;
    p->m->SetSettings(s);

    sys = orvo::text::detail::newSystem(
        [] { return std::make_unique<orvo::text::testengine::Engine>(); });
    auto made = backend.NewWindow({.Width = 420, .Height = 900, .Surface = true}, events);
    ASSERT_TRUE(made.has_value());
    platformWindow = *made;
    auto* surface = static_cast<platform::testbackend::TestSurface*>(platformWindow->Surface());
    surface->size = {.Width = 420, .Height = 900, .Scale = 1};
    window = std::make_unique<ui::testing::TestWindow>(*surface);
    host = ui::attachHost(
        window->conn,
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          root = c.root;
          p->View(ctx, colors);
        },
        clock);
    host->rt->text = sys.get();
  }

  void TearDown() override {
    drain();
    host.reset();
    window.reset();
    p.reset();
    orvo::i18n::SetLocaleFunc(nullptr);
  }

  std::string settingsFile() const { return folder.Path() + "/english.json"; }

  void queue(std::deque<std::function<void()>>& q, std::function<void()> fn) {
    std::lock_guard lock(queueMu);
    q.push_back(std::move(fn));
  }

  void drain() {
    for (;;) {
      std::function<void()> next;
      {
        std::lock_guard lock(queueMu);
        if (!runs.empty()) {
          next = std::move(runs.front());
          runs.pop_front();
        } else if (!updates.empty()) {
          next = std::move(updates.front());
          updates.pop_front();
        }
      }
      if (!next) return;
      next();
    }
  }

  ui::engine& rt() { return *host->rt; }
  void frame() {
    rt().changed();
    rt().runFrame();
  }
  void press(platform::Key k, platform::Modifiers mods = platform::ModNone) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = mods;
    ev.Key = ev.PhysicalKey = k;
    rt().routeEvent(ev);
    ev.Kind = platform::EventKeyUp;
    rt().routeEvent(ev);
    frame();
  }
  void click(const ui::node* n) {
    ASSERT_NE(n, nullptr);
    for (auto kind :
         {platform::EventPointerMove, platform::EventPointerDown, platform::EventPointerUp}) {
      platform::SurfaceEvent ev;
      ev.Kind = kind;
      ev.X = n->x + n->w / 2;
      ev.Y = n->y + n->h / 2;
      ev.Clicks = 1;
      rt().routeEvent(ev);
    }
    frame();
  }

  // The first element of this frame that matches, depth first.
  ui::node* find(const std::function<bool(const ui::node&)>& match, ui::node* from = nullptr) {
    std::function<ui::node*(ui::node*)> walk = [&](ui::node* n) -> ui::node* {
      for (; n != nullptr; n = n->next) {
        if (match(*n)) return n;
        if (ui::node* inner = walk(n->first)) return inner;
      }
      return nullptr;
    };
    ui::node* start = from != nullptr ? from : root;
    return start == nullptr ? nullptr : walk(start->first);
  }
  ui::node* keyed(const std::string& key, ui::node* from = nullptr) {
    return find([&](const ui::node& n) { return n.key == ui::Key(key); }, from);
  }
  ui::node* labelled(const std::string& label) {
    return find([&](const ui::node& n) { return n.label == label; });
  }
  ui::node* withText(const std::string& text, ui::node* from = nullptr) {
    return find([&](const ui::node& n) { return n.kind == ui::Kind::kText && n.text == text; },
                from);
  }
  static std::vector<const ui::node*> children(const ui::node* n) {
    std::vector<const ui::node*> out;
    for (const ui::node* c = n->first; c != nullptr; c = c->next) out.push_back(c);
    return out;
  }
  static float shift(const ui::node* n) { return n->transform.m.Set ? n->transform.m.X : 0; }

  // A round of the stand-in's items in word mode, on its first screen.
  void startRound() {
    p->m->Start("word");
    drain();
    ASSERT_EQ(p->m->Phase, PhasePractice);
    frame();
  }
  // A practice screen for the step alone.
  void screen(Step step) {
    Question q;
    q.Item.ID = "x";
    q.Item.Text = step.Text;
    q.Step = std::move(step);
    q.Position = q.Count = 1;
    Model& m = *p->m;
    m.Questions = {q};
    m.Items = {q.Item};
    m.Index = 0;
    m.Slots = NewSlots(m.Questions[0].Step.Text);
    m.Settled = false;
    m.Phase = PhasePractice;
  }
  // The typed-text elements of slot i, as (text, colour, struck) triples.
  struct piece {
    std::string text;
    ui::Color color;
    bool struck = false;
    bool operator==(const piece&) const = default;
  };

  base::FakeClock clock;
  zibapi::testing::PairedEngine paired = zibapi::testing::StartPairedEngine();
  std::mutex queueMu;
  std::deque<std::function<void()>> runs, updates;
  testing::Folder folder;
  features::Context fc;
  std::unique_ptr<page> p;
  features::Colors colors = testColors();

  platform::testbackend::TestBackend backend;
  platform::testbackend::QuietWindowHandler events;
  std::shared_ptr<platform::Window> platformWindow;
  std::unique_ptr<orvo::text::System> sys;
  std::unique_ptr<ui::testing::TestWindow> window;
  std::shared_ptr<ui::windowHost> host;
  ui::node* root = nullptr;
};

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
      if (n.bg == colors.Accent && !n.label.empty()) primaries.push_back(n.label);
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
    return n.label == Current().SettingsParticles && n.widget == "Switch";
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
    EXPECT_EQ(slot->label, c.label);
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
          typed.push_back({n.text, n.ts.color, n.ts.strike});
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

// An item of today's three with one slot of two drinks.
Item blocksItem(std::string id) {
  Item item{.ID = std::move(id), .Text = "I would like a coffee.", .Zh = "我想要一杯咖啡。"};
  item.Blocks = english::Blocks{
      .Axes = {{.Label = "Drink", .Options = {"coffee", "tea"}}},
      .Base = {0},
      .Rows = {{.Pick = {0}, .En = "I would like a coffee.", .Zh = "我想要一杯咖啡。"},
               {.Pick = {1}, .En = "I'd like a tea.", .Zh = "我想要一杯茶。", .Why = "Tea."}}};
  return item;
}

TEST_F(PageTest, TheBlocksPanelsArrowsAndTitle) {
  struct Case {
    int items;
    int64_t at;
    bool prev, next;
    const char* title;
  };
  const Case cases[] = {{1, 0, false, false, "Sentence blocks"},
                        {3, 0, false, true, "Sentence Blocks · Sentence 1/3"},
                        {3, 1, true, true, "Sentence Blocks · Sentence 2/3"},
                        {3, 2, true, false, "Sentence Blocks · Sentence 3/3"},
                        {3, 7, true, false, "Sentence Blocks · Sentence 3/3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", c.items, c.at));
    p->m->Three = TodayThree{.date = "d"};
    for (int i = 0; i < c.items; ++i)
      p->m->Three->items.push_back(blocksItem(fmt::format("i{}", i)));
    p->blocks = true;
    p->blocksAt = c.at;
    frame();
    EXPECT_EQ(keyed("blocks-prev") != nullptr, c.prev);
    EXPECT_EQ(keyed("blocks-next") != nullptr, c.next);
    EXPECT_NE(withText(c.title), nullptr);
  }
  // Without usable blocks the panel closes itself.
  p->m->Three->items = {Item{.ID = "plain", .Text = "Hi."}};
  frame();
  EXPECT_FALSE(p->blocks);
}

TEST_F(PageTest, BlocksChoicesSurviveClosingAndEscapeReturnsFocus) {
  p->m->Three = TodayThree{.date = "d", .items = {blocksItem("a")}};
  p->blocks = true;
  frame();
  EXPECT_EQ(keyed("blocks-reset"), nullptr);
  EXPECT_NE(withText(Current().BlocksOriginal), nullptr);
  click(keyed("blocks-0-1"));
  frame();
  auto checkVariant = [&] {
    ASSERT_NE(keyed("blocks-0-1"), nullptr);
    EXPECT_EQ(keyed("blocks-0-1")->checked, ui::kChecked);
    EXPECT_NE(keyed("blocks-0-0")->checked, ui::kChecked);
    EXPECT_NE(keyed("blocks-reset"), nullptr);
    EXPECT_NE(withText("Tea."), nullptr);
    ui::node* words = find([](const ui::node& n) { return n.spans.size() == 7; });
    ASSERT_NE(words, nullptr);
    // "I'd", "like", "a", "tea." with single spaces between: I'd and tea. are new.
    EXPECT_TRUE(words->spans[0].Underline);
    EXPECT_FALSE(words->spans[2].Underline);
    EXPECT_TRUE(words->spans[6].Underline);
    EXPECT_EQ(words->spans[6].Color, colors.Accent);
  };
  checkVariant();
  press(platform::KeyEscape);
  EXPECT_FALSE(p->blocks);
  frame();
  EXPECT_EQ(rt().focused, root->first->id);
  p->blocks = true;
  frame();
  checkVariant();
  click(keyed("blocks-reset"));
  frame();
  EXPECT_EQ(keyed("blocks-0-0")->checked, ui::kChecked);
}

TEST_F(PageTest, TheBuildPanelsStates) {
  const Texts& t = Current();
  struct Case {
    const char* name;
    std::function<void(Model&)> set;
    std::vector<std::string> keys;     // present
    std::vector<std::string> missing;  // absent
    std::string text;                  // shown
  };
  const Case cases[] = {
      {"unsupported",
       [](Model& m) { m.BuildSupported = false; },
       {"close-build"},
       {"build-text", "submit-build"},
       t.BuildUnsupported},
      {"empty",
       [](Model&) {},
       {"build-text", "build-scene", "build-count", "submit-build"},
       {"retry-build-submit"},
       t.BuildSceneHint},
      {"both filled",
       [](Model& m) {
         m.BuildText = "Hi.";
         m.BuildScene = "cafe";
       },
       {"submit-build"},
       {"build-count"},
       t.BuildOneField},
      {"saving",
       [](Model& m) { m.BuildSaving = true; },
       {"build-text"},
       {"submit-build"},
       t.BuildSubmitting},
      {"failed submit",
       [](Model& m) { m.BuildFailure = "ai-unavailable"; },
       {"retry-build-submit"},
       {},
       t.BuildErrorAI},
      {"failed job",
       [](Model& m) {
         m.BuildJobs = {{.ID = "j1", .Title = "Cafe", .State = "failed", .Error = "invalid"}};
       },
       {"build-j1", "retry"},
       {},
       t.BuildErrorInvalid},
      {"poll failed", [](Model& m) { m.BuildPollError = "packs"; }, {}, {}, t.BuildPacksFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model& m = *p->m;
    m.BuildSupported = true;
    m.BuildText.clear();
    m.BuildScene.clear();
    m.BuildSaving = false;
    m.BuildFailure.clear();
    m.BuildPollError.clear();
    m.BuildJobs.clear();
    c.set(m);
    p->buildOpen = true;
    frame();
    for (const std::string& k : c.keys) EXPECT_NE(keyed(k), nullptr) << k;
    for (const std::string& k : c.missing) EXPECT_EQ(keyed(k), nullptr) << k;
    EXPECT_NE(withText(c.text), nullptr);
  }
  press(platform::KeyEscape);
  EXPECT_FALSE(p->buildOpen);
  frame();
  EXPECT_EQ(rt().focused, root->first->id);
}

TEST_F(PageTest, TheNewCourseButtonFollowsTheEngine) {
  p->Shown();
  drain();
  clock.Advance(2s);
  drain();
  frame();
  ASSERT_NE(keyed("new-course"), nullptr);
  click(keyed("new-course"));
  EXPECT_TRUE(p->buildOpen);
  p->buildOpen = false;
  p->Hidden();
  paired.engine->Script({.method = "GET",
                         .path = "/api/plugins/english/api/packs/build",
                         .answer = standin::zib::Refusal(404, "not-found")});
  p->Shown();
  drain();
  frame();
  EXPECT_EQ(keyed("new-course"), nullptr);
}

TEST_F(PageTest, TheCompanionsCard) {
  paired.engine->Data().Edit([](standin::zib::StateEdit& edit) {
    edit.Member("circle", base::Json()) = {
        {"me", {{"key", "me"}, {"name", ""}, {"named", false}}},
        {"peers",
         {{{"key", "p1"}, {"name", "Ann"}, {"online", true}, {"today", 3}, {"streak", 2}},
          {{"key", "p2"}, {"name", " "}, {"online", false}, {"active", true}}}}};
  });
  p->Shown();
  drain();
  clock.Advance(2s);
  drain();
  p->m->Three.reset();
  frame();
  const Texts& t = Current();
  EXPECT_NE(withText(t.CircleNameHelp), nullptr);
  EXPECT_NE(withText(t.CirclePrivacy), nullptr);
  EXPECT_NE(withText("1 person online: Ann"), nullptr);

  struct Row {
    const char* key;
    bool dimmed;
    std::string initial, status;
    ui::Color tone, avatar;
  };
  const Row rows[] = {{"p1", false, "A", t.CircleOnline, colors.Online, colors.Online.Alpha(0.14f)},
                      {"p2", true, "?", t.CirclePracticing, colors.Accent, colors.Card2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    ui::node* row = keyed(r.key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->opacitySet, r.dimmed);
    if (r.dimmed) {
      EXPECT_FLOAT_EQ(row->opacity, 0.72f);
    }
    EXPECT_EQ(row->first->bg, r.avatar);
    EXPECT_NE(withText(r.initial, row), nullptr);
    ui::node* status = withText(r.status, row);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->ts.color, r.tone);
  }

  p->m->CircleName = "  Lin ";
  click(keyed("circle-save"));
  drain();
  frame();
  std::vector<base::Json> sent;
  for (const standin::zib::Call& call : paired.engine->Received()) {
    if (call.path() == "/api/circle/profile") sent.push_back(base::ParseJSON(call.body).value());
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], base::Json({{"name", "Lin"}, {"hidden", false}}));
  EXPECT_EQ(withText(t.CircleNameHelp), nullptr) << "the engine now has the name";

  // The settings section: the name form without the first-time notes, and a
  // flipped switch posts the new value.
  p->settings = true;
  frame();
  EXPECT_NE(withText(t.CircleMyName), nullptr);
  EXPECT_EQ(withText(t.CirclePrivacy), nullptr);
  ui::node* hide = keyed("circle-hidden");
  ASSERT_NE(hide, nullptr);
  click(children(hide).back());
  drain();
  std::vector<base::Json> flips;
  for (const standin::zib::Call& call : paired.engine->Received()) {
    if (call.path() == "/api/circle/profile") flips.push_back(base::ParseJSON(call.body).value());
  }
  ASSERT_EQ(flips.size(), 2u);
  EXPECT_EQ(flips[1], base::Json({{"hidden", true}}));
  frame();
  EXPECT_TRUE(p->m->Circle->Me->Hidden);
}

TEST_F(PageTest, TheMemoryCard) {
  Item item{.ID = "m", .Text = "the cat saw the dog", .Zh = "猫看见了狗"};
  item.Memory = english::Memory{.Blocks = {"the cat", "saw the dog"},
                                .Zh = {{"猫", 0}, {"看见了狗", 1}},
                                .Notes = {{0, "tip a"}, {1, "tip b"}}};
  Model& m = *p->m;
  m.Items = {item};
  m.Questions = {{.Item = item, .Step = {.Text = "the", .Kind = "word"}, .Position = 1, .Count = 2},
                 {.Item = item,
                  .Step = {.Text = "the cat saw the dog", .Kind = "sentence"},
                  .Position = 2,
                  .Count = 2}};
  m.Phase = PhasePractice;
  struct Case {
    const char* name;
    int64_t index;
    bool hint;
    std::string count;
    std::vector<std::string> chips;
    std::vector<std::string> tips;
  };
  const Case cases[] = {
      {"first screen",
       0,
       true,
       "2 blocks · 0 typed",
       {"block 1, not typed yet, typing", "block 2, not typed yet"},
       {"Type “猫” to see this tip", "Type “看见了狗” to see this tip"}},
      {"answer hidden",
       0,
       false,
       "2 blocks",
       {"block 1, not typed yet, typing", "block 2, not typed yet"},
       {Current().MemoryHidden}},
      {"sentence screen",
       1,
       true,
       "2 blocks · All typed",
       {"block 1, the cat", "block 2, saw the dog"},
       {"tip a", "tip b"}},
      {"sentence screen, answer hidden",
       1,
       false,
       "2 blocks",
       {"block 1, not typed yet", "block 2, not typed yet"},
       {Current().MemoryHidden}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.Index = c.index;
    m.Slots = NewSlots(m.Questions[static_cast<size_t>(c.index)].Step.Text);
    m.HintShown = c.hint;
    frame();
    ui::node* card = keyed("memory");
    ASSERT_NE(card, nullptr);
    EXPECT_NE(withText(c.count, card), nullptr);
    for (const std::string& chip : c.chips) {
      EXPECT_NE(find([&](const ui::node& n) { return n.label == chip; }, card), nullptr) << chip;
    }
    for (const std::string& tip : c.tips) EXPECT_NE(withText(tip, card), nullptr) << tip;
  }
  m.Questions[0].Item.Memory->Notes.clear();
  m.Index = 0;
  frame();
  EXPECT_EQ(keyed("memory"), nullptr) << "an aid that does not validate shows no card";
}

}  // namespace
}  // namespace kuvo::features::english
