// The practice page: the feature entry, the page's life, the per-frame
// dispatch, the keyboard, Escape and the practice screen around the answer
// row (top bar with progress and combo badge, prompt, status line, toolbar).

#include "apps/mac/internal/features/english/page.h"

#include <fmt/format.h>

#include <chrono>

#include "apps/mac/internal/features/english/texts.h"
#include "base/utf8.h"
#include "orvo/ui/motion/keyed.h"
#include "orvo/ui/motion/motion.h"
#include "orvo/ui/motion/pose.h"

namespace kuvo::features::english {

namespace ui = orvo::ui;
namespace platform = orvo::platform;
using namespace std::chrono_literals;

// Registers the English-practice feature and runs its page: drawing, keyboard and the screen
// around the answer row. The entry's New builds a page, which owns the model. Shown prepares sound
// and loads the entry data, and Hidden mutes it again. View compares the model's counters with the
// previous frame, requests focus if asked, handles Escape and then picks one screen from the panel
// flags and the model's phase. Keys go through input() into model operations, whose results are
// read back when the next frame is drawn, so the screen follows the model without being told of
// changes.
const features::Feature& Entry() {
  // The initializer runs once, on the first call, and the object is never deleted, so the returned
  // reference stays valid until the process ends.
  static const features::Feature* entry = [] {
    initTexts();
    auto* f = new features::Feature;
    f->Name = "english";
    f->Title = [] { return std::string("English"); };
    // The text is looked up through Current() on each call instead of being stored in the entry.
    f->Detail = [] { return Current().FeatureDetail; };
    f->Icon = IconBook();
    f->New = [](features::Context fc) -> std::shared_ptr<features::Page> {
      return std::make_shared<page>(std::move(fc));
    };
    f->Top = true;
    f->RightPane = true;
    return f;
  }();
  return *entry;
}

page::page(features::Context fc) : page(std::move(fc), Model::Options{}, defaultSettingsFile()) {}

// The model is built from fc before fc.Run is moved away. That order comes from the class, where m
// is declared ahead of run_; swapping the declarations would hand the model a context whose Run is
// already emptied.
page::page(features::Context fc, Model::Options options, const std::string& settingsFile)
    : m(std::make_unique<Model>(fc, std::move(options))), run_(std::move(fc.Run)) {
  m->UseSettings(settingsFile);
}

void page::Shown() {
  focus = true;
  m->Sound.SetMute(false);
  // Decoded ahead, so that the first key press does not wait for it.
  if (run_) {
    // The pack setting is captured by value on the UI thread, so the background task does not read
    // m->Settings itself.
    run_([model = m.get(), pack = m->Settings.KeySound] { (void)model->Sound.Load(pack); });
  }
  m->Shown();
  // Read after m->Shown(), so that a phase changed by that call is the one tested. A round in
  // progress or just finished is kept when its data is loaded; the entry, empty, failed and
  // too-new phases load the entry again.
  const Phase p = m->Phase;
  if (!m->Loaded() || p == PhaseEntry || p == PhaseEmpty || p == PhaseFailed || p == PhaseTooNew) {
    m->LoadEntry();
  }
}

void page::Hidden() {
  // With -1 the next bookkeeping() finds no matching turn, so wrongs and combo steps counted
  // before the page was hidden start no effect when it returns.
  seenTurn = -1;
  shake = false;
  bump = false;
  m->Hidden();
  m->Sound.SetMute(true);
}

void page::bookkeeping() {
  const int64_t t = m->Turn();
  // A new turn or a move to another slot raises reveal. Nothing in this function lowers it again.
  if (t != turn || m->Slots.Active != active) {
    turn = t;
    active = m->Slots.Active;
    reveal = true;
  }
  // Counters are compared within one turn. For example, seenWrongs 1 and Wrongs 2 start the shake,
  // while the first frame of another turn just takes over the new numbers.
  if (seenTurn == t) {
    if (seenWrongs < m->Wrongs) shake = true;
    if (seenCombo < m->Combo) bump = true;
  } else {
    shake = false;
  }
  // Stored last, because the comparisons above need the values of the previous frame.
  seenTurn = t;
  seenWrongs = m->Wrongs;
  seenCombo = m->Combo;
}

void page::View(ui::Context& ctx, features::Colors colors) {
  const features::Colors& c = colors;
  // Runs before anything is drawn, so an effect flag raised here already shows in this frame.
  bookkeeping();
  ui::Element column = ui::Column(ctx);
  column.Fill()
      .Background(c.Ground)
      .Focusable()
      .FocusRing(false)
      .InputMethod(false)
      .Label(Current().FeatureTitle)
      .HandleInput([this](const ui::InputEvent& ev) { return input(ev); });
  // A one-time request. If the flag stayed set, the column would ask for the focus in every frame,
  // even while a text field in a panel is being used.
  if (focus) {
    column.Focus();
    focus = false;
  }
  // input() declines Escape, which leaves it to this shortcut. It is handled ahead of the choice
  // of screen below, so the frame already shows the state after closing.
  if (column.Shortcut(platform::ModNone, platform::KeyEscape)) escape();
  column.Children([&] {
    const Phase p = m->Phase;
    // The build panel wins over the settings, and both win over any phase. The blocks flag is
    // ignored during a round and on the done screen.
    if (buildOpen) {
      buildPanel(ctx, c);
    } else if (settings) {
      settingsPanel(ctx, c);
    } else if (blocks && p != PhasePractice && p != PhaseDone) {
      blocksPanel(ctx, c);
    } else if (p == PhaseLoading) {
      ui::Column(ctx).Fill().Center().Children([&] { note(ctx, Current().Loading, c); });
    } else if (p == PhasePractice) {
      practice(ctx, c);
    } else if (p == PhaseDone) {
      done(ctx, c);
    } else if (m->EntryReady()) {
      entry(ctx, c);
    } else {
      ui::Column(ctx).Fill().Center().Children([&] { note(ctx, Current().Loading, c); });
    }
  });
}

namespace {

// The character a punctuation key types, unshifted.
std::optional<char32_t> punctuationOf(platform::Key k) {
  switch (k) {
    case platform::KeyQuote:
      return U'\'';
    case platform::KeyComma:
      return U',';
    case platform::KeyPeriod:
      return U'.';
    case platform::KeyMinus:
      return U'-';
    case platform::KeySlash:
      return U'/';
    case platform::KeySemicolon:
      return U';';
    case platform::KeyLeftBracket:
      return U'[';
    case platform::KeyRightBracket:
      return U']';
    case platform::KeyBackslash:
      return U'\\';
    case platform::KeyEqual:
      return U'=';
    case platform::KeyBackquote:
      return U'`';
    default:
      // No value makes input() return false, so the key stays available to others.
      return std::nullopt;
  }
}

// Both range tests need the key codes to be contiguous and in order, as does the offset arithmetic
// in input().
bool isDigitKey(platform::Key k) { return k >= platform::Key0 && k <= platform::Key9; }
bool isLetterKey(platform::Key k) { return k >= platform::KeyA && k <= platform::KeyZ; }

}  // namespace

bool page::input(const ui::InputEvent& ev) {
  // With either panel open, typed keys must not reach the round behind it.
  if (settings || buildOpen) return false;
  if (ev.Kind != ui::InputKeyDown) return false;
  // Falls back to the physical key when the event names no logical one.
  const platform::Key k = ev.Key != platform::KeyNone ? ev.Key : ev.PhysicalKey;
  const Phase p = m->Phase;
  // These four combinations are consumed in every phase, even when they change nothing, such as
  // going back from the first question. Other Command combinations are declined.
  if ((ev.Mods & platform::ModSuper) != 0) {
    switch (k) {
      case platform::KeyArrowLeft:
        if (p == PhasePractice && m->Index > 0) m->Back();
        return true;
      case platform::KeyArrowRight:
        m->Skip();
        return true;
      case platform::KeySemicolon:
        if (p == PhasePractice) m->ToggleHint();
        return true;
      case platform::KeyQuote:
        m->Read();
        return true;
      default:
        return false;
    }
  }
  // Control and Option combinations are not typed text, so they are declined before any character
  // is formed.
  if ((ev.Mods & (platform::ModCtrl | platform::ModAlt)) != 0) return false;
  if (p == PhaseDone) {
    if (k == platform::KeyEnter || k == platform::KeySpace) {
      m->Again();
      return true;
    }
    return false;
  }
  if (p != PhasePractice) return false;
  const bool shift = (ev.Mods & platform::ModShift) != 0;
  if (shift && isDigitKey(k)) {
    m->Type(U'!');
    return true;
  }
  switch (k) {
    case platform::KeyBackspace:
      m->Delete();
      return true;
    case platform::KeySpace:
      m->Space();
      return true;
    case platform::KeyEnter:
      m->Submit();
      return true;
    default:
      break;
  }
  if (isLetterKey(k)) {
    // The offset from KeyA gives the letter: KeyC lies 2 further, and U'a' + 2 is U'c'. Shift is
    // not considered, so letters reach the model in lower case.
    m->Type(static_cast<char32_t>(U'a' + (k - platform::KeyA)));
    return true;
  }
  if (isDigitKey(k)) {
    m->Type(static_cast<char32_t>(U'0' + (k - platform::Key0)));
    return true;
  }
  if (std::optional<char32_t> r = punctuationOf(k)) {
    m->Type(*r);
    return true;
  }
  return false;
}

// One press closes one layer: an open panel first, then the round or the done screen. On the entry
// screen with no panel open it does nothing.
void page::escape() {
  if (buildOpen) {
    buildOpen = false;
    // The panel may have held the keyboard, so the column asks for it back in the next View.
    focus = true;
  } else if (settings) {
    settings = false;
  } else if (blocks) {
    m->Voice.Stop();
    blocks = false;
    focus = true;
  } else if (m->Phase == PhasePractice) {
    m->Close();
  } else if (m->Phase == PhaseDone) {
    m->Home();
  }
}

void page::openSettings() {
  keepCircleName();
  // When the gear in top() is clicked, View has already chosen the practice screen, so the panel
  // appears from the next frame on.
  settings = true;
}

void page::practice(ui::Context& ctx, const features::Colors& c) {
  const Question* q = m->Question();
  if (q == nullptr) return;
  top(ctx, c);
  prompt(ctx, *q, c);
  ui::Box(ctx).Grow(1).FillWidth().Children([&] {
    ui::Scroll(ctx).Fill().Children([&] { slots(ctx, *q, c); });
    // Drawn after the answer row so that the pieces lie over it. Position equal to Count marks the
    // last question, such as 2 of 2.
    if (m->Settings.Particles) sparks(ctx, m->Rights, m->RightAt, q->Position == q->Count, c);
  });
  memoryCard(ctx, *q, c);
  // One line at most: a failed save hides the voice message.
  if (!m->SaveError.empty()) {
    ui::Text(ctx, m->saveError()).FontSize(12).TextColor(c.Danger).Padding({4, 16});
  } else if (m->Voice.Failed()) {
    ui::Text(ctx, Current().VoiceFailed).FontSize(12).TextColor(c.Ink2).Padding({4, 16});
  }
  toolbar(ctx, c);
}

void page::top(ui::Context& ctx, const features::Colors& c) {
  const Texts& t = Current();
  ui::Row(ctx)
      .FillWidth()
      .Height(52)
      .Padding({0, 10})
      .Gap(10)
      .AlignItems(ui::kAlignCenter)
      .Children([&] {
        if (iconButton(ctx, "close", IconClose(), t.PracticeExit, c).Clicked()) {
          m->Close();
          // The click may have moved the focus to the button, so the column takes it back.
          focus = true;
        }
        const int64_t at = m->SentenceNumber(), n = m->SentenceCount();
        ui::Column(ctx).Grow(1).Gap(5).Label(t.PracticeSentenceOf(at, n)).Children([&] {
          ui::Text(ctx, t.PracticeSentenceAt(at, n))
              .FontSize(13.5f)
              .FontWeight(500)
              .TextColor(c.InkStrong);
          ui::Box(ctx).FillWidth().Height(3).Radius({1.5f}).Background(c.Line).Children([&] {
            ui::Box(ctx)
                .WidthPercent(m->Progress() * 100)
                .FillHeight()
                .Radius({1.5f})
                .Background(c.Accent);
          });
        });
        // The badge starts at a combo of 2, so a single right answer shows none.
        if (m->Settings.Combo && m->Combo >= 2) combo(ctx, c);
        if (iconButton(ctx, "gear", IconGear(), t.PracticeSettingsTitle, c).Clicked()) {
          openSettings();
        }
      });
}

int ComboTone(int64_t n) {
  if (n < 10) return 0;
  if (n < 35) return 1;
  return 2;
}

void page::combo(ui::Context& ctx, const features::Colors& c) {
  const int64_t n = m->Combo;
  const int tone = ComboTone(n);
  const ui::Color ink = tone == 0 ? c.Online : tone == 1 ? c.Accent : c.Amber;
  const std::string label = comboLabel(n);
  ctx.Key("combo");
  ui::Element col = ui::Column(ctx);
  col.AlignItems(ui::kAlignEnd).Label(Current().ComboSpoken(n, label));
  // Without a step seen since the page was shown, the badge is drawn at rest. Otherwise it shrinks
  // from 1.2 to 1.0 over 260 ms, with the count as the run number, so going from 4 to 5 gives a
  // new run.
  if (bump) {
    const float scale = col.Keyframes(
        ui::Key("bump"),
        {{.At = 0ms, .Value = 1.2f}, {.At = 260ms, .Value = 1.0f, .Ease = ui::EaseOut}},
        {{.Run = static_cast<uint64_t>(n)}});
    // The keyframes already supply the easing; the 1 ms duration lets the pose follow their value
    // almost directly.
    col.AnimatePose({.Scale = scale}, {.Duration = 1ms});
  }
  col.Children([&] {
    ui::Text(ctx, fmt::format("×{}", n)).FontSize(16).FontWeight(600).TextColor(ink);
    ui::Text(ctx, label).FontSize(10).FontWeight(600).TextColor(ink);
  });
}

void page::prompt(ui::Context& ctx, const Question& q, const features::Colors& c) {
  const bool sentence = q.SentenceStep();
  // Counts characters, not bytes. A Chinese character usually takes three bytes in UTF-8, so a
  // 12-character prompt would measure 36 and get too small a size.
  const int64_t r = runeCount(q.Step.Zh);
  float size = 0;
  if (sentence) {
    // Longer sentences step down: 34 characters give 18, 35 give 16 and 71 give 14.5. Word and
    // phrase steps have their own limit below, where 14 characters still get 24.
    size = r <= 34 ? 18 : r <= 70 ? 16 : 14.5f;
  } else {
    size = r <= 14 ? 24 : 20;
  }
  const ui::Align align = sentence ? ui::kAlignStart : ui::kAlignCenter;
  ui::Column(ctx)
      .FillWidth()
      .Padding({4, 20, 12, 20})
      .Gap(6)
      .AlignItems(align)
      .BorderWidth({0, 0, 1, 0})
      .BorderColor(c.Line)
      .Children([&] {
        ui::Text(ctx, q.Tag()).FontSize(11.5f).FontWeight(500).TextColor(c.Ink2);
        ui::Text(ctx, q.Step.Zh)
            .FontSize(size)
            .FontWeight(sentence ? 500 : 600)
            .TextColor(c.InkStrong)
            .TextAlign(align)
            .LineHeight(1.35f)
            .Balance()
            .MaxLines(6)
            .Ellipsis("…");
      });
}

void page::toolbar(ui::Context& ctx, const features::Colors& c) {
  const Texts& t = Current();
  ui::Column(ctx)
      .FillWidth()
      .Background(c.Nav)
      .BorderWidth({1, 0, 0, 0})
      .BorderColor(c.Line)
      .Children([&] {
        ui::Row(ctx).FillWidth().Height(44).Children([&] {
          const std::string& read = m->Voice.Reading() ? t.ToolReading : t.SettingsRead;
          if (tool(ctx, "read", IconSpeaker(), read, "⌘'", c).Clicked()) {
            m->Read();
            focus = true;
          }
          const std::string& hint = m->HintShown ? t.ToolHide : t.ToolShow;
          if (tool(ctx, "hint", IconEye(), hint, "⌘;", c).Clicked()) {
            // top() ran earlier in this frame, and its close button may already have ended the
            // round.
            if (m->Phase == PhasePractice) m->ToggleHint();
            focus = true;
          }
          if (tool(ctx, "skip", IconRight(), t.ShortcutNext, "⌘→", c).Clicked()) {
            m->Skip();
            focus = true;
          }
        });
      });
}

ui::Element iconButton(ui::Context& ctx, std::string_view key, const ui::SVG& icon,
                       std::string_view label, const features::Colors& c) {
  // The key is set before the button is created, since it names the element that follows.
  ctx.Key(key);
  ui::Element b = ui::ButtonBase(ctx);
  b.Size(30, 30).Radius({6}).Tooltip(label).Label(label);
  if (b.Hovered()) b.Background(c.Card2);
  b.Children([&] {
    ui::Row(ctx).Fill().Center().Children(
        [&] { ui::Icon(ctx, &icon).FontSize(16).TextColor(c.Ink); });
  });
  return b;
}

// The shortcut is just text for the tooltip. The combination itself is handled in input(), so a
// change to one needs the same change in the other.
ui::Element tool(ui::Context& ctx, std::string_view key, const ui::SVG& icon,
                 std::string_view label, std::string_view shortcut, const features::Colors& c) {
  ctx.Key(key);
  ui::Element b = ui::ButtonBase(ctx);
  b.Grow(1).FillHeight().Tooltip(fmt::format("{}  {}", label, shortcut)).Label(label);
  if (b.Hovered()) b.Background(c.Card2);
  b.Children([&] {
    ui::Row(ctx).Fill().Gap(6).Center().Children([&] {
      ui::Icon(ctx, &icon).FontSize(15).TextColor(c.Ink);
      ui::Text(ctx, label).FontSize(13).FontWeight(500).TextColor(c.Ink);
    });
  });
  return b;
}

void note(ui::Context& ctx, std::string_view text, const features::Colors& c) {
  ui::Text(ctx, text).FontSize(13.5f).TextColor(c.Ink2);
}

}  // namespace kuvo::features::english
