/*
 * Produces a voice's blocks from a Source, either stretched or passed through. readStretched is
 * the entry point: it settles what the previous block left behind, handles a change of mode, then
 * calls stretch or hands frames on. stretch uses drop and fill to slide a window of source frames
 * in buf, and best to choose the segment to fade into. All positions are absolute source frames:
 * buf holds n frames from base on, and rd is the next frame the source will deliver. Each block
 * also sets tag0 and tagStep, from which pushTag works out the source position of an output frame.
 */
#include "orvo/audio/stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace orvo::audio {
namespace {

constexpr int64_t kOwnFrames = 256;

}  // namespace

// The capacity covers the widest window a block needs: delta on either side of the nominal
// position plus two hops. At 48000 Hz that is hop 750, delta 500 and 2 * 1250 + 1 = 2501 frames.
Stretcher::Stretcher(int rate, int channels)
    : ch(channels),
      hs(std::max(rate / 64, 16)),
      delta(std::max(rate / 96, 8)),
      dec(std::max(rate / 16000, 1)),
      win(hs),
      cap(std::max<int64_t>(2 * (hs + delta) + 1, 256)),
      buf(cap * channels),
      mono(hs + 2 * delta + 1),
      tm(hs),
      tail(static_cast<size_t>(hs) * channels),
      out(static_cast<size_t>(hs) * channels),
      own(kOwnFrames * channels) {
  for (int i = 0; i < hs; i++) {
    // The squared sine makes win[i] and win[hs - 1 - i] add up to 1, a smooth rise from almost 0
    // to almost 1.
    double s = std::sin((i + 0.5) * (std::numbers::pi / 2) / hs);
    win[i] = static_cast<float>(s * s);
  }
}

void Stretcher::adopt(int64_t idx, std::span<const float> unread) {
  int64_t p = idx + 3;
  base = rd = p;
  n = 0;
  end = -1;
  held = 0;
  on = first = true;
  done = false;
  ana = next = static_cast<double>(p);
  tags = {static_cast<double>(idx - 1), static_cast<double>(idx), static_cast<double>(idx + 1),
          static_cast<double>(idx + 2)};
  int64_t frames = std::min<int64_t>(static_cast<int64_t>(unread.size()) / ch, cap);
  std::copy_n(unread.begin(), frames * ch, buf.begin());
  n = frames;
  rd += frames;
}

// Only the bookkeeping moves: rd is set to f without seeking, so the source itself has to be
// positioned at f as well.
void Stretcher::reset(int64_t f, bool pitch) {
  base = rd = f;
  n = 0;
  end = -1;
  held = 0;
  on = pitch;
  first = true;
  done = false;
  ana = next = static_cast<double>(f);
  for (int i = 0; i < 4; i++) tags[i] = static_cast<double>(f - 4 + i);
}

void Stretcher::drop(int64_t g) {
  if (g <= base) return;
  if (n > g - base) {
    std::memmove(buf.data(), at(g), static_cast<size_t>((n - (g - base)) * ch) * sizeof(float));
    n -= g - base;
  } else {
    // g may lie beyond everything read so far; base then runs ahead of rd, and fill reads up to
    // it.
    n = 0;
  }
  base = g;
}

bool Stretcher::fill(Source& src, int64_t u) {
  while (end == -1 && rd < u) {
    SourceRead got;
    if (rd < base) {
      int64_t k = std::min(base - rd, cap);
      // These frames lie before the window and are skipped. buf serves as scratch space, since n
      // is 0 whenever rd is behind base.
      got = src.read(std::span(buf.data(), static_cast<size_t>(k * ch)));
    } else {
      int64_t k = std::min(cap - n, u - rd);
      got = src.read(std::span(buf.data() + n * ch, static_cast<size_t>(k * ch)));
      n += got.frames;
    }
    rd += got.frames;
    if (got.ended) {
      end = rd;
    } else if (got.frames == 0) {
      // The source had nothing for now but has not ended. What was read stays buffered, so a later
      // call resumes here.
      return false;
    }
  }
  // Silence past the end keeps segment and tail reads inside filled memory. From here on n counts
  // padding too.
  if (end != -1 && base + n < u) {
    int64_t upTo = std::min(u - base, cap);
    std::fill(buf.begin() + n * ch, buf.begin() + upTo * ch, 0.0f);
    n = upTo;
  }
  return true;
}

int64_t Stretcher::best(int64_t lo, int64_t hi) {
  // The exact continuation needs no search. At speed 1 it always falls in range, which makes the
  // output a plain copy.
  if (nat >= lo && nat <= hi) return nat;
  int64_t span = hi - lo;
  int64_t len = span + hs;
  const float* region = at(lo);
  for (int64_t k = 0; k < len; k++) {
    mono[k] = ch == 2 ? region[2 * k] + region[2 * k + 1] : region[k];
  }
  for (int k = 0; k < hs; k++) tm[k] = ch == 2 ? tail[2 * k] + tail[2 * k + 1] : tail[k];
  auto score = [&](int64_t o, int every) {
    double num = 0;
    double energy = 0;
    for (int k = 0; k < hs; k += every) {
      double m = mono[o + k];
      num += m * tm[k];
      energy += m * m;
    }
    // The tail's own energy is the same for each candidate, so leaving it out does not change the
    // ranking.
    return energy == 0 ? 0.0 : num / std::sqrt(energy);
  };
  int64_t winner = 0;
  double top = score(0, dec);
  for (int64_t o = dec; o <= span; o += dec) {
    double s = score(o, dec);
    // The strict comparison keeps the earliest of equal candidates, so silence yields lo.
    if (s > top) {
      top = s;
      winner = o;
    }
  }
  if (dec == 1) return lo + winner;
  // The coarse pass skipped the offsets between its steps. With dec 3 and a winner of 30, the fine
  // pass scores 28 to 32 using all samples.
  int64_t from = std::max<int64_t>(winner - dec + 1, 0);
  int64_t to = std::min<int64_t>(span, winner + dec - 1);
  int64_t fine = from;
  top = score(from, 1);
  for (int64_t o = from + 1; o <= to; o++) {
    double s = score(o, 1);
    if (s > top) {
      top = s;
      fine = o;
    }
  }
  return lo + fine;
}

Block Stretcher::stretch(Source& src, double s) {
  int64_t b = static_cast<int64_t>(std::round(ana));
  int64_t lo = b;
  int64_t hi = b;
  // The first block has no tail to match, so it starts exactly at the nominal position.
  if (!first) {
    lo = std::max(b - delta, base);
    hi = std::max(b + delta, lo);
  }
  drop(lo);
  // One hop for the segment at the latest candidate and one more for the tail saved after it.
  if (!fill(src, hi + 2 * hs)) return {};
  if (end != -1 && b >= end) {
    done = true;
    next = static_cast<double>(end);
    // Nothing has been played since the restart, so there is no tail to fade out.
    if (first) return {nullptr, 0, true};
    for (int i = 0; i < hs; i++) {
      for (int c = 0; c < ch; c++) out[i * ch + c] = (1.0f - win[i]) * tail[i * ch + c];
    }
    tag0 = static_cast<double>(end);
    tagStep = 0;
    return {out.data(), hs, false};
  }
  int64_t c = first ? lo : best(lo, hi);
  const float* seg = at(c);
  if (first || c == nat) {
    // Here the segment equals the tail or there is no tail; copying avoids rounding and keeps the
    // samples exact.
    std::copy_n(seg, hs * ch, out.begin());
  } else {
    for (int i = 0; i < hs; i++) {
      for (int k = 0; k < ch; k++) {
        float t = tail[i * ch + k];
        out[i * ch + k] = t + win[i] * (seg[i * ch + k] - t);
      }
    }
  }
  std::copy_n(seg + hs * ch, hs * ch, tail.begin());
  nat = c + hs;
  first = false;
  double old = ana;
  tag0 = old;
  tagStep = s;
  ana = next = old + s * hs;
  if (end != -1 && ana > static_cast<double>(end)) {
    // Tags must not run past the end. With hop 250, old 16000, end 16125 and speed 2, the step
    // becomes 125 / 250 = 0.5.
    tagStep = std::max(static_cast<double>(end) - old, 0.0) / hs;
    next = static_cast<double>(end);
  }
  return {out.data(), hs, false};
}

Block Stretcher::readStretched(Source& src, bool pitch, double speed) {
  if (held > 0) {
    // A passed-through block pointed into buf, so its frames could not be dropped before this next
    // call.
    drop(base + held);
    held = 0;
  }
  if (done) return {nullptr, 0, true};
  if (on != pitch) {
    if (pitch) {
      first = true;
      ana = static_cast<double>(base);
    } else if (!first && nat > base) {
      // The tail was about to continue at nat, so passing through resumes there without a jump.
      drop(nat);
    }
    // Removes the silence fill added, which must not be played as source frames.
    if (end != -1) n = std::max<int64_t>(std::min(n, end - base), 0);
    on = pitch;
  }
  if (on) return stretch(src, speed);
  tagStep = 1;
  if (n > 0) {
    tag0 = static_cast<double>(base);
    held = n;
    next = static_cast<double>(base + n);
    return {buf.data(), n, false};
  }
  SourceRead got = src.read(own);
  tag0 = static_cast<double>(rd);
  rd += got.frames;
  base += got.frames;
  next += static_cast<double>(got.frames);
  return {own.data(), got.frames, got.ended};
}

void Stretcher::pushTag(int64_t i) {
  tags = {tags[1], tags[2], tags[3], tag0 + tagStep * static_cast<double>(i)};
}

void Stretcher::pushEndTag() { tags = {tags[1], tags[2], tags[3], next}; }

}  // namespace orvo::audio
