// The answer row of the practice screen: one slot per answer word with its
// typed letters, caret, hint, pronunciation, meaning and punctuation; the
// shake of the row after a failed check, and the confetti burst after a
// settled screen.

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "apps/mac/internal/features/english/page.h"
#include "apps/mac/internal/features/english/texts.h"
#include "base/utf8.h"
#include "orvo/ui/motion/keyed.h"
#include "orvo/ui/motion/motion.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/scroll/scroll.h"

namespace kuvo::features::english {

namespace ui = orvo::ui;
using namespace std::chrono_literals;

namespace {

// How long a burst lasts, in seconds.
constexpr double kSparkSeconds = 1.1;

// SplitMix64 over the seed: cheap, deterministic and good enough to scatter
// a few pieces; nothing about it needs to be secret.
struct sparkRandom {
  uint64_t s;
  // Steps the state by a fixed amount and mixes a copy of it, so equal seeds give equal sequences.
  // The arithmetic relies on unsigned wrap-around.
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps 53 bits, as many as a double holds exactly, and scales them by 2^-53, so the result lies
  // in [0, 1) and never reaches 1.
  double fraction() { return static_cast<double>(next() & ((1ull << 53) - 1)) * 0x1p-53; }
  // Uniform in [0, n).
  uint64_t below(uint64_t n) {
    // Takes the high half of a 128-bit product: with n = 3 and a draw of 2^63 the quotient is 1.5,
    // which gives 1. A 64-bit product would overflow.
    return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
  }
};

// The seed of the pair (rights, 7).
uint64_t sparkSeed(int64_t rights) {
  sparkRandom r{static_cast<uint64_t>(rights)};
  return r.next() ^ (7 * 0xD1B54A32D192ED03ull);
}

}  // namespace

// One character at size 26 gives 14.3 - 6 = 8.3, and at size 20 it gives 5. No characters would
// give -6, which is raised to 0.
float punctMargin(int64_t chars, float wordSize) {
  return std::max(0.0f, static_cast<float>(chars) * wordSize * 0.55f - 6);
}

void page::slots(ui::Context& ctx, const Question& q, const features::Colors& c) {
  const bool sentence = q.SentenceStep();
  const std::vector<std::string> shown = q.Shown();
  const std::span<const Token> tokens = q.Tokens();
  // Decided once for the row, so that the slots either all have a pronunciation line or all lack
  // one and their words stay level.
  const bool ipa = m->Settings.ShowIPA && q.HasIPA();
  ctx.Key(fmt::format("slots{}", m->Turn()));
  ui::Element row = ui::Row(ctx);
  row.FillWidth()
      .Wrap()
      .GapX(sentence ? 10 : 16)
      .GapY(6)
      .Padding({22, 18, 24, 18})
      .AlignItems(ui::kAlignStart)
      .Label(Current().SlotsLabel(static_cast<int64_t>(m->Slots.Answer.size())));
  if (!sentence) row.Justify(ui::kAlignCenter);
  if (m->Settings.Shake && shake) {
    // The offsets start and end at 0, so the row comes to rest where it stood. The count of wrong
    // checks serves as the run number of the animation.
    const float dx = row.Keyframes(ui::Key("shake"),
                                   {{.At = 0ms, .Value = 0},
                                    {.At = 60ms, .Value = -5},
                                    {.At = 120ms, .Value = 5},
                                    {.At = 180ms, .Value = -3},
                                    {.At = 240ms, .Value = 2},
                                    {.At = 320ms, .Value = 0}},
                                   {{.Run = static_cast<uint64_t>(m->Wrongs)}});
    row.Translate(dx, 0);
  }
  row.Children([&] {
    for (size_t i = 0; i < m->Slots.Answer.size(); ++i) {
      // The shown words and the tokens may be fewer than the answer words; such a slot shows the
      // plain answer word and gets a null token, which slot() accepts.
      const std::string& display = i < shown.size() ? shown[i] : m->Slots.Answer[i];
      const Token* token = i < tokens.size() ? &tokens[i] : nullptr;
      slot(ctx, q, static_cast<int64_t>(i), display, token, ipa, c);
    }
  });
}

// Builds one column from top to bottom: pronunciation, hint, word with caret and punctuation,
// underline, and a last line for the answer or meaning. i must be a valid index into Slots.Answer,
// which is read unchecked; Inputs may be shorter, and token may be null.
void page::slot(ui::Context& ctx, const Question& q, int64_t i, const std::string& shown,
                const Token* token, bool ipaLine, const features::Colors& c) {
  const Texts& t = Current();
  const english::Slots& s = m->Slots;
  const auto at = static_cast<size_t>(i);
  const std::string& answer = s.Answer[at];
  const std::string& typed = at < s.Inputs.size() ? s.Inputs[at] : std::string();
  const bool wrong = s.Wrong.contains(i);
  const bool settled = m->Settled;
  const bool isActive = i == s.Active && !settled;
  // Fails is kept for the row, not per slot, so from the third failure on every wrong slot shows
  // its answer.
  const bool revealed = wrong && s.Fails >= 3;
  const bool sentence = q.SentenceStep();
  const float size = sentence ? 20 : 26;

  // Labels count slots from 1. Until a slot is wrong or settled, its label is given the length of
  // the answer and not the word.
  std::string label;
  if (revealed) {
    label = t.SlotWrongAnswer(i + 1, typed, shown);
  } else if (wrong) {
    label = t.SlotWrong(i + 1, typed);
  } else if (settled) {
    label = t.SlotTyped(i + 1, shown);
  } else {
    label = t.SlotEmpty(i + 1, runeCount(answer));
  }
  ctx.Key(fmt::format("slot{}", i));
  ui::Element col = ui::Column(ctx);
  col.AlignItems(ui::kAlignCenter).Gap(2).Label(label);
  const std::string punct = token ? token->Punct : std::string();
  // The punctuation is placed absolutely below and adds no width to the column, so this margin
  // makes the room for it.
  if (!punct.empty()) col.Margin({0, punctMargin(runeCount(punct), size), 0, 0});
  // A one-time request: it is cleared once used, so later frames don't pull the view back after
  // the user scrolls away.
  if (isActive && reveal) {
    col.ScrollIntoView({{.Block = ui::ScrollCenter,
                         .Inline = ui::ScrollNearest,
                         .Animation = ui::Animation{.Spring = {.Duration = 500ms}}}});
    reveal = false;
  }
  col.Children([&] {
    if (ipaLine) {
      const std::string ipa = token ? token->IPA : std::string();
      ui::Element line = ui::Text(ctx, "/" + ipa + "/").FontSize(10.5f).TextColor(c.Ink3);
      // Hidden rather than left out, so the line keeps its height and the word doesn't jump when
      // the hint appears or a token has no pronunciation.
      if (!m->HintShown || ipa.empty()) line.Invisible();
    }
    ui::Element hint = ui::Text(ctx, shown).FontSize(12.5f).FontWeight(600).TextColor(c.Ink2);
    if (!m->HintShown) hint.Invisible();

    ui::Box(ctx).Children([&] {
      // This unseen copy of the word gives the box its size. The typed letters lie over it in an
      // absolute row, so typing doesn't move the neighbouring slots.
      ui::Text(ctx, shown).FontSize(size).FontWeight(600).Invisible();
      if (!punct.empty()) {
        ui::Row(ctx).Absolute().Top(0).Left(0).Children([&] {
          // Pushes the punctuation to the place just after the full word, however little has been
          // typed.
          ui::Text(ctx, shown).FontSize(size).FontWeight(600).Invisible();
          ui::Text(ctx, punct).FontSize(size).FontWeight(600).TextColor(c.Ink2);
        });
      }
      ui::Row(ctx).Absolute().Top(0).Left(0).AlignItems(ui::kAlignStart).Children([&] {
        auto word = [&](std::string_view text, ui::Color ink) {
          if (!text.empty()) ui::Text(ctx, text).FontSize(size).FontWeight(600).TextColor(ink);
        };
        if (settled) {
          word(shown, c.Online);
        } else if (!wrong) {
          word(typed, c.InkStrong);
        } else if (!revealed) {
          word(typed, c.Danger);
        } else {
          // Compares by position and by code point, so an accented letter counts as one. For the
          // answer "the", typed "teh" keeps its t and has e and h struck through; letters past the
          // end of the answer are struck through too.
          std::vector<char32_t> expected;
          for (const base::RuneAt& r : base::Runes(answer)) expected.push_back(r.rune);
          size_t n = 0;
          for (const base::RuneAt& r : base::Runes(typed)) {
            const bool same = n < expected.size() && expected[n] == r.rune;
            ui::Element ch = ui::Text(ctx, base::EncodeRune(r.rune))
                                 .FontSize(size)
                                 .FontWeight(600)
                                 .TextColor(same ? c.Ink2 : c.Danger);
            if (!same) ch.Strikethrough();
            ++n;
          }
        }
        // Comes last in the same row as the typed letters, so the caret stands right after them.
        if (isActive) ui::Box(ctx).Width(2).Height(size).Background(c.Accent);
      });
    });

    ui::Color under = c.Ink3;
    if (wrong) {
      under = c.Danger;
    } else if (settled) {
      under = c.Online;
    } else if (isActive) {
      under = c.Accent;
    }
    ui::Box(ctx).FillWidth().Height(isActive ? 2.5f : 1.5f).Background(under);

    if (revealed) {
      ui::Text(ctx, shown).FontSize(12).FontWeight(600).TextColor(c.Online);
    } else {
      const bool meaning =
          isActive && !sentence && m->Settings.ShowMeaning && token && !token->Zh.empty();
      // A single space stands in for a missing meaning, so the line keeps its height as the active
      // slot moves.
      ui::Text(ctx, meaning ? token->Zh : std::string(" "))
          .FontSize(12)
          .FontWeight(400)
          .TextColor(c.Ink2);
    }
  });
  if (col.Clicked()) {
    m->Select(i);
    focus = true;
  }
}

// Computes each piece afresh from rights and t, with nothing stored between frames. Returns false
// when there is no burst to draw, before it starts or after it ends, and the caller uses that to
// stop asking for frames.
bool eachSpark(int64_t rights, double t, bool last, float x, float y, float w, float h,
               const features::Colors& c, const std::function<void(const spark&)>& fn) {
  if (rights == 0 || t < 0 || t > kSparkSeconds) return false;
  // Seeding again on every call gives each piece the same direction, speed, size and colour in all
  // frames of a burst; just t moves it.
  sparkRandom rnd{sparkSeed(rights)};
  const double ox = x + w / 2.0, oy = y + 0.35 * h;
  const int pieces = last ? 22 : 10;
  const ui::Color palette[3] = {c.Online, c.Accent, c.Amber};
  // The spread is quick at first and levels off while the fall keeps gaining. At t = 0.5 spread is
  // about 0.80, fall 17.5 and fade about 0.55, so a piece of speed 0.85 is some 68 from the origin
  // before the fall is added.
  const double spread = 1 - std::exp(-3.2 * t);
  const double fall = 70 * t * t;
  const double fade = 1 - t / kSparkSeconds;
  for (int i = 0; i < pieces; ++i) {
    // Each piece uses five draws in a fixed order, these four and the colour. Adding or moving a
    // draw changes the look of the burst.
    const double f1 = rnd.fraction(), f2 = rnd.fraction(), f3 = rnd.fraction(), f4 = rnd.fraction();
    ui::Color color = palette[rnd.below(3)];
    // y grows downwards, so angles from -pi to 0 point up; the second term tilts them by up to 0.3
    // either way.
    const double angle = -std::numbers::pi * f1 + 0.6 * (f2 - 0.5);
    const double speed = 0.55 + 0.6 * f3;
    const double size = 5 + 4 * f4;
    const double distance = spread * speed * 100;
    // The check on t at the top keeps fade within 0 to 1, so the product fits the byte.
    color.A = static_cast<uint8_t>(static_cast<double>(color.A) * fade);
    // x and y are the top left corner: half the width is size / 2 and half the height is size / 4.
    fn({.x = static_cast<float>(ox + std::cos(angle) * distance - size / 2),
        .y = static_cast<float>(oy + std::sin(angle) * distance + fall - size / 4),
        .w = static_cast<float>(size),
        .h = static_cast<float>(size / 2),
        .color = color});
  }
  return true;
}

std::vector<spark> sparkPieces(int64_t rights, double t, bool last, float x, float y, float w,
                               float h, const features::Colors& c) {
  std::vector<spark> out;
  eachSpark(rights, t, last, x, y, w, h, c, [&](const spark& s) { out.push_back(s); });
  return out;
}

// Lays the burst over its parent without taking input, so clicks still reach the slots. The draw
// function holds copies of its values, as it may run after this call has returned.
void sparks(ui::Context& ctx, int64_t rights, base::TimePoint rightAt, bool last,
            const features::Colors& c) {
  ctx.Key("sparks");
  ui::Box(ctx)
      .Absolute()
      .Top(0)
      .Right(0)
      .Bottom(0)
      .Left(0)
      .IgnoreInput(true)
      .AccessHidden(true)
      .Draw([rights, rightAt, last, c](ui::Painter& p, ui::Rect r) {
        if (rights == 0) return;
        const double t = std::chrono::duration<double>(p.Now() - rightAt).count();
        const bool drawn = eachSpark(rights, t, last, r.X, r.Y, r.W, r.H, c, [&p](const spark& s) {
          p.Fill(ui::Rect{s.x, s.y, s.w, s.h}, s.color, 1.5f);
        });
        // Asks for another frame just while pieces were drawn, so the animation ends by itself
        // after kSparkSeconds.
        if (drawn) p.AnimationFrame();
      });
}

}  // namespace kuvo::features::english
