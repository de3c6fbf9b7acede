/*
 * Paces how much of a growing text is shown and how newly shown stretches fade in. Each step
 * compares the text with the stored copy, picks a target offset, turns elapsed time into a byte
 * count and snaps the result to the chosen unit. A step that shows more records a mark with the
 * old offset and the time. The fader later drops expired marks and returns a function from offset
 * to opacity, so it relies on the marks being in ascending order.
 */
#include "orvo/ui/markdown/reveal.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "orvo/internal/text/unicode/boundaries.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/style/theme.h"

namespace orvo::markdown {
namespace {

constexpr base::Duration kDefaultCatchUp = std::chrono::milliseconds(250);
constexpr base::Duration kDefaultFade = std::chrono::milliseconds(300);
// Stands in for the real interval on the first step and after a gap longer than kLongPause, so
// that a pause does not release a burst of text.
constexpr base::Duration kNominalFrame = std::chrono::milliseconds(16);
constexpr base::Duration kLongPause = std::chrono::milliseconds(100);
constexpr double kMinRate = 240;  // bytes per second

int revealLen(std::string_view s) { return static_cast<int>(s.size()); }

bool isSpaceOrNewline(char c) { return c == ' ' || c == '\n'; }

bool closesSentence(char c) {
  return c == '"' || c == '\'' || c == ')' || c == ']' || c == '*' || c == '_';
}

// A newline or a full-width stop ends a sentence at once. Other stops need a space or newline
// after them and any closing quotes, brackets or emphasis, so 3.14 does not end one. In **Done.**
// Next the stop is at 6, the asterisks at 7 and 8 and the space at 9, giving 10. A stop right at
// the limit gives -1, since what follows is not yet known.
int sentenceEnd(std::string_view s, int p, int limit) {
  int q = p;
  while (q < limit) {
    const base::DecodedRune d =
        base::DecodeRune(s.substr(static_cast<size_t>(q), static_cast<size_t>(limit - q)));
    q += d.width;
    if (d.rune == U'\n' || d.rune == U'\u3002' || d.rune == U'\uFF01' || d.rune == U'\uFF1F')
      return q;
    if (d.rune != U'!' && d.rune != U'.' && d.rune != U'?' && d.rune != U'\u2026') continue;
    while (q < limit && closesSentence(s[static_cast<size_t>(q)])) q++;
    if (q < limit && isSpaceOrNewline(s[static_cast<size_t>(q)])) return q + 1;
  }
  return -1;
}

}  // namespace

// The result is the offset just after the unit, always greater than p, or -1 when no unit is
// complete before the limit.
int unitEnd(std::string_view s, int p, int limit, RevealUnit unit) {
  limit = std::min(limit, revealLen(s));
  if (p < 0 || p >= limit) return -1;
  std::string_view window = s.substr(0, static_cast<size_t>(limit));
  switch (unit) {
    case RevealUnit::Sentence:
      return sentenceEnd(s, p, limit);
    case RevealUnit::Line: {
      const size_t nl = window.find('\n', static_cast<size_t>(p));
      return nl == std::string_view::npos ? -1 : static_cast<int>(nl) + 1;
    }
    case RevealUnit::Paragraph: {
      const size_t blank = window.find("\n\n", static_cast<size_t>(p));
      return blank == std::string_view::npos ? -1 : static_cast<int>(blank) + 2;
    }
    case RevealUnit::Word:
    case RevealUnit::Character:
    case RevealUnit::Off:
      return -1;
  }
  return -1;
}

// Moves p forward to a place where the text may be cut, never beyond the limit. For words, p = 2
// in "hello world" runs to 5 and then takes the space, giving 6. The last loop skips continuation
// bytes so that a character is not split.
int snap(std::string_view s, int p, int limit, RevealUnit unit) {
  const int n = revealLen(s);
  limit = std::clamp(limit, 0, n);
  p = std::clamp(p, 0, n);
  int q = p;
  switch (unit) {
    case RevealUnit::Word: {
      while (q > 0 && q < n &&
             !base::RuneStart(static_cast<unsigned char>(s[static_cast<size_t>(q)])))
        q--;
      while (q < n) {
        const base::DecodedRune d = base::DecodeRune(s.substr(static_cast<size_t>(q)));
        if (d.rune == U' ' || d.rune == U'\n') break;
        if (text::StandsAlone(d.rune)) {
          // A character that stands alone is taken only if the scan has not yet passed p;
          // otherwise the cut falls before it.
          if (q <= p) q += d.width;
          break;
        }
        q += d.width;
      }
      q = std::min(q, limit);
      while (q < limit && isSpaceOrNewline(s[static_cast<size_t>(q)])) q++;
      break;
    }
    case RevealUnit::Sentence:
    case RevealUnit::Line:
    case RevealUnit::Paragraph: {
      const int e = unitEnd(s, p, limit, unit);
      q = e < 0 ? limit : e;
      break;
    }
    case RevealUnit::Character:
    case RevealUnit::Off:
      break;
  }
  while (q < limit && !base::RuneStart(static_cast<unsigned char>(s[static_cast<size_t>(q)]))) q++;
  return q;
}

std::pair<int, bool> revealState::step(const ui::Context& ctx, std::string_view s, bool streaming,
                                       const Reveal* settings, bool same) {
  return stepAt(ctx.Now(), s, streaming, settings, same);
}

std::pair<int, bool> revealState::stepAt(base::TimePoint now, std::string_view s, bool streaming,
                                         const Reveal* settings, bool same) {
  const Reveal r = settings != nullptr ? *settings : Reveal{};
  // One pass over the text tells the same text or an append from any other
  // change: a long answer is compared once per frame, not three times, and
  // not at all when the caller vouches for it being the last one.
  same = same && s.size() == src.size();
  if (!same && s.size() >= src.size()) compared += src.size();
  extended = same || s.starts_with(src);
  // True when text already on screen was altered or cut off; a change beyond the shown part does
  // not count.
  const bool prefixChanged =
      !extended &&
      (revealLen(s) < shown || s.substr(0, static_cast<size_t>(shown)) !=
                                   std::string_view(src).substr(0, static_cast<size_t>(shown)));
  if (!extended && revealLen(s) >= shown) compared += static_cast<uint64_t>(shown);
  // Must be worked out before src is overwritten, as it asks whether the previous text was still
  // partly hidden. It lets a reveal finish after streaming stops.
  const bool inProgress = revealing && shown < revealLen(src) && !prefixChanged;
  if (extended) {
    src.append(s.substr(src.size()));
  } else {
    src.assign(s);
  }

  // These cases show the whole text at once, without a mark. A text first seen complete is
  // therefore not animated.
  if ((!streaming && !inProgress) || r.Unit == RevealUnit::Off || prefixChanged) {
    shown = revealLen(s);
    last = now;
    revealing = streaming;
    return {shown, false};
  }
  revealing = true;
  int target = revealLen(s);
  // While streaming, the larger units stop at the last complete one: for "One. Two. Thr" the
  // target moves to 5, then 10. Once streaming ends the target is the full length, so the tail
  // appears too.
  if (streaming && r.Unit != RevealUnit::Word && r.Unit != RevealUnit::Character) {
    target = shown;
    for (int e = unitEnd(s, target, revealLen(s), r.Unit); e >= 0;
         e = unitEnd(s, target, revealLen(s), r.Unit)) {
      target = e;
    }
  }
  if (shown >= target) {
    last = now;
    return {shown, false};
  }
  base::Duration interval = now - last;
  if (last == base::TimePoint{} || interval > kLongPause) interval = kNominalFrame;
  last = now;
  const base::Duration catchUp = r.CatchUp > base::Duration::zero() ? r.CatchUp : kDefaultCatchUp;
  // The rate follows the backlog: 1000 hidden bytes over 250 ms give 4000 per second, or 64 in a
  // 16 ms frame. It is recomputed at each step and does not drop below kMinRate.
  const double rate =
      std::max(static_cast<double>(target - shown) / std::chrono::duration<double>(catchUp).count(),
               kMinRate);
  const double x = std::chrono::duration<double>(interval).count() * rate + carry;
  // Kept for the early return too. At 240 bytes per second a 4 ms frame earns 0.96, so the first
  // shows nothing and the second, at 1.92, shows one byte and carries 0.92.
  carry = x;
  const double whole = std::floor(x);
  if (whole < 1) return {shown, true};
  carry = x - whole;
  const int advance = static_cast<int>(std::min(whole, static_cast<double>(target - shown)));
  const int end = snap(s, shown + advance, target, r.Unit);
  if (end > shown) {
    // The mark takes the old offset, where the new stretch begins, so it has to be stored before
    // shown moves.
    marks.push_back(revealMark{shown, now});
    shown = end;
  }
  return {shown, shown < revealLen(s)};
}

fadeFn revealState::fader(const ui::Context& ctx, const Reveal* settings) {
  return fadeAt(ctx.Now(), ctx.Preferences().ReduceMotion, settings);
}

fadeFn revealState::fadeAt(base::TimePoint now, bool reduceMotion, const Reveal* settings) {
  const Reveal r = settings != nullptr ? *settings : Reveal{};
  // Zero selects the default duration, while a negative value turns fading off.
  const base::Duration fade = r.Fade == base::Duration::zero() ? kDefaultFade : r.Fade;
  const bool off = r.Fade < base::Duration::zero();
  size_t expired = 0;
  while (expired < marks.size() && (off || now - marks[expired].t >= fade)) expired++;
  marks.erase(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(expired));
  // A null function means that nothing is fading.
  if (marks.empty() || off || reduceMotion) {
    marks.clear();
    return nullptr;
  }
  const float seconds = std::chrono::duration<float>(fade).count();
  // The function owns a copy of the marks, so later steps do not affect it.
  return [live = marks, now, seconds](int offset) -> float {
    if (offset < live.front().at) return 1.0f;
    // Finds the last mark at or before the offset; the check above ensures there is one.
    auto it = std::upper_bound(live.begin(), live.end(), offset,
                               [](int o, const revealMark& m) { return o < m.at; });
    const revealMark& m = *std::prev(it);
    const float p =
        std::clamp(std::chrono::duration<float>(now - m.t).count() / seconds, 0.0f, 1.0f);
    // Fast at first, then slowing, and rounded down to sixteenths: a quarter of the way through
    // gives 0.578, returned as 9/16.
    const float eased = 1 - (1 - p) * (1 - p) * (1 - p);
    return std::min(std::floor(16 * eased) / 16, 1.0f);
  };
}

}  // namespace orvo::markdown
