#pragma once

// The streaming reveal: while the view's text streams in, it shows the
// source at a steady pace rather than in bursts. It keeps how many source
// bytes are shown, advances that count every frame at a rate that catches up
// with the received text within CatchUp, snaps the shown end to a word,
// character, sentence, line or paragraph, and lets each newly shown stretch
// fade in over Fade.
//
//   auto [shown, more] = st.reveal.step(ctx, text, streaming, o.Reveal);
//   fadeFn fade = st.reveal.fader(ctx, o.Reveal);  // empty: nothing fades
//
// The pace is computed from elapsed frame time, so it does not depend on the
// frame rate; a first frame or a pause over 100 ms counts as 16 ms. Main (UI)
// thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"

namespace orvo::ui {
class Context;
}

namespace orvo::markdown {

enum class RevealUnit : uint8_t {
  Word = 0,
  Character = 1,
  Sentence = 2,
  Line = 3,
  Paragraph = 4,
  Off = 5
};

struct Reveal {
  RevealUnit Unit = RevealUnit::Word;
  base::Duration CatchUp{0};  // <= 0: 250 ms
  base::Duration Fade{0};     // 0: 300 ms; negative: no fading
};

// The opacity, 0 to 1, of the source byte at an offset.
using fadeFn = std::function<float(int)>;

struct revealMark {
  int at = 0;  // the shown count before an advance
  base::TimePoint t;
};

struct revealState {
  bool revealing = false;
  std::string src;  // the source of the last frame
  int shown = 0;
  double carry = 0;
  base::TimePoint last;  // zero before the first step
  std::vector<revealMark> marks;
  // The text of the last step began with the text of the step before.
  bool extended = false;
  // Bytes of text compared with an earlier frame's since the state was made,
  // here and by the view, for tests that check that an unchanged text is
  // not read again.
  uint64_t compared = 0;

  // Advances the reveal for this frame: the number of bytes to show and
  // whether another frame is wanted. settings may be null (all defaults).
  // same says the caller knows s to be the text of the last step, which is
  // then not compared.
  std::pair<int, bool> step(const ui::Context& ctx, std::string_view s, bool streaming,
                            const Reveal* settings, bool same = false);
  std::pair<int, bool> stepAt(base::TimePoint now, std::string_view s, bool streaming,
                              const Reveal* settings, bool same = false);
  // The fade of this frame; empty when nothing fades.
  fadeFn fader(const ui::Context& ctx, const Reveal* settings);
  fadeFn fadeAt(base::TimePoint now, bool reduceMotion, const Reveal* settings);
};

// Where the shown end lands when p is reached, never past limit nor inside a
// rune.
int snap(std::string_view s, int p, int limit, RevealUnit unit);
// The end of the first sentence, line or paragraph that ends between p and
// limit; -1 when none does (or for the other units).
int unitEnd(std::string_view s, int p, int limit, RevealUnit unit);

}  // namespace orvo::markdown
