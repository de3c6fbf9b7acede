/*
 * Turns the sources of the active voices into 48,000 Hz stereo and sums them into one buffer. For
 * each voice a pass calls play, which pulls input through next into a four-frame history,
 * interpolates it with sample and weights it with the matrix from gains. Marks taken before and
 * after play tie output frame numbers to input positions, and heardAt reads them back. The Voice
 * methods take no lock and rely on the caller holding the mixer's.
 */
#include "orvo/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/go.h"

namespace orvo::audio {
namespace {

constexpr int64_t kInFrames = 256;

}  // namespace

Voice::Voice(Mixer& m, std::unique_ptr<Source> source, double sampleRate, bool isMono,
             int64_t frames)
    : mixer(m), src(std::move(source)), rate(sampleRate), mono(isMono), length(frames) {
  marks.reserve(8);
  reset(0);
}

void Voice::reset(int64_t f) {
  hist = {};
  // idx is the number of the frame in history slot 1. Starting three frames back with phase 3
  // makes play read f, f+1 and f+2 before its first output, while idx + phase already equals f.
  idx = f - 3;
  phase = 3;
  end = -1;
  inPos = inLen = 0;
  marks.clear();
  if (st) st->reset(f, pitch);
  if (f == 0) readSinceZero = false;
}

bool Voice::next() {
  int ch = mono ? 1 : 2;
  auto shiftSilent = [&] {
    hist = {hist[1], hist[2], hist[3], std::array<float, 2>{}};
    idx++;
    if (st) st->pushEndTag();
  };
  if (inPos >= inLen) {
    // Silence is shifted in after the end so that the last real frames still travel from slot 3 to
    // slot 1 and are heard.
    if (end >= 0) {
      shiftSilent();
      return true;
    }
    readSinceZero = true;
    int64_t frames = 0;
    bool ended = false;
    if (st) {
      Block b = st->readStretched(*src, pitch, speed);
      block = b.frames;
      frames = b.count;
      ended = b.ended;
    } else {
      if (in.empty()) in.resize(static_cast<size_t>(kInFrames * ch));
      SourceRead got = src->read(in);
      block = in.data();
      frames = got.frames;
      ended = got.ended;
    }
    inPos = 0;
    inLen = frames * ch;
    if (frames == 0) {
      // The history and phase stay untouched, so the next pass retries the same frame.
      if (!ended) return false;
      // Slot 3 holds frame idx + 2, so the end is one past it. With 5 frames, slots 1 to 3 hold 2,
      // 3 and 4, idx is 2 and end becomes 5.
      end = idx + 3;
      shiftSilent();
      return true;
    }
  }
  float left = block[inPos];
  float right = mono ? left : block[inPos + 1];
  if (st) st->pushTag(inPos / ch);
  inPos += ch;
  hist = {hist[1], hist[2], hist[3], std::array<float, 2>{left, right}};
  idx++;
  return true;
}

std::array<float, 2> Voice::sample() const {
  float t = static_cast<float>(phase);
  std::array<float, 2> s{};
  for (int c = 0; c < 2; c++) {
    float p0 = hist[0][c], p1 = hist[1][c], p2 = hist[2][c], p3 = hist[3][c];
    // At t = 0 this is exactly p1 and at t = 1 it is p2, so input already at the output rate
    // passes unchanged.
    s[c] = p1 + t / 2 * (p2 - p0) + t * t / 2 * (2 * p0 - 5 * p1 + 4 * p2 - p3) +
           t * t * t / 2 * (3 * (p1 - p2) + p3 - p0);
  }
  return s;
}

std::array<float, 4> Voice::gains() const {
  // The matrix order is left to left, left to right, right to left, right to right. A paused voice
  // gets zeros, which play ramps down to.
  double g = playing ? volume * mixer.masterGain : 0.0;
  if (mono) {
    // A centred pan gives an angle of pi/4, where root two times the cosine is 1: mono plays at g
    // on both sides.
    double theta = (1 + pan) * std::numbers::pi / 4;
    return {static_cast<float>(std::numbers::sqrt2 * g * std::cos(theta)), 0.0f, 0.0f,
            static_cast<float>(std::numbers::sqrt2 * g * std::sin(theta))};
  }
  // Panning left keeps the left channel and folds the right one into it; at -1 the left output is
  // the sum of both.
  if (pan <= 0) {
    double theta = (1 + pan) * std::numbers::pi / 2;
    return {static_cast<float>(g), 0.0f, static_cast<float>(g * std::cos(theta)),
            static_cast<float>(g * std::sin(theta))};
  }
  double theta = pan * std::numbers::pi / 2;
  return {static_cast<float>(g * std::cos(theta)), static_cast<float>(g * std::sin(theta)), 0.0f,
          static_cast<float>(g)};
}

Voice::Share Voice::play(std::span<float> out, int64_t n) {
  std::array<float, 4> matrix = gains();
  if (snap) {
    snap = fadeIn = false;
    gain = target = matrix;
    rampLeft = 0;
  } else {
    bool faded = fadeIn;
    if (fadeIn) {
      fadeIn = false;
      gain = {};
    }
    // A fade-in needs a new ramp even when the target is unchanged, because the gain was just set
    // to zero.
    if (matrix != target || faded) {
      target = matrix;
      for (int k = 0; k < 4; k++) step[k] = (target[k] - gain[k]) / kRampFrames;
      rampLeft = kRampFrames;
    }
  }
  double stepIn = rate / kOutputRate;
  // With the stretcher on, the speed is already applied there; multiplying again would apply it
  // twice.
  if (!st || !st->isOn()) stepIn *= speed;
  for (int64_t i = 0; i < n; i++) {
    while (phase >= 1) {
      if (!next()) return {i, false};
      phase -= 1;
    }
    if (end >= 0 && idx >= end) {
      // A voice that reaches the end while fading out after a pause does not count as ended.
      atEnd = atEnd || playing;
      playing = false;
      return {i, true};
    }
    if (rampLeft > 0) {
      for (int k = 0; k < 4; k++) gain[k] += step[k];
      // Assigning the target removes the rounding error of 240 additions.
      if (--rampLeft == 0) gain = target;
    } else if (!playing) {
      return {i, true};
    }
    std::array<float, 2> s = sample();
    out[2 * i] += s[0] * gain[0] + s[1] * gain[2];
    out[2 * i + 1] += s[0] * gain[1] + s[1] * gain[3];
    phase += stepIn;
  }
  return {n, false};
}

double Voice::inputPosition() const {
  if (st) return st->heard(phase);
  return static_cast<double>(idx) + phase;
}

double Voice::position(double x) const {
  if (length == 0) return 0;
  x = std::max(x, 0.0);
  double len = static_cast<double>(length);
  if (loop) {
    double loopTo = loopEnd > 0 ? static_cast<double>(loopEnd) : len;
    double from = static_cast<double>(loopStart);
    // With a loop from 100 to 200, position 250 folds to 100 + 150 mod 100 = 150.
    if (loopTo > from && x >= loopTo) x = from + std::fmod(x - from, loopTo - from);
    return x;
  }
  return std::min(x, len);
}

double Voice::heardAt() const {
  int64_t heard = mixer.total - mixer.filled;
  for (size_t i = 0; i < marks.size(); i++) {
    if (marks[i].out <= heard) continue;
    if (i == 0) return marks[0].pos;
    const Mark& a = marks[i - 1];
    const Mark& b = marks[i];
    return a.pos + (b.pos - a.pos) * static_cast<double>(heard - a.out) /
                       static_cast<double>(b.out - a.out);
  }
  return inputPosition();
}

void Voice::recordMark(int64_t out, double pos) {
  if (!marks.empty() && marks.back().out == out && marks.back().pos == pos) return;
  int64_t heard = mixer.total - mixer.filled;
  size_t dropFront = 0;
  while (dropFront + 1 < marks.size() && marks[dropFront + 1].out <= heard) dropFront++;
  marks.erase(marks.begin(), marks.begin() + static_cast<ptrdiff_t>(dropFront));
  marks.push_back({out, pos});
}

void Voice::makeStretcher() {
  int ch = mono ? 1 : 2;
  st = std::make_unique<Stretcher>(static_cast<int>(rate), ch);
  std::span<const float> unread;
  if (inPos < inLen) unread = std::span(block + inPos, static_cast<size_t>(inLen - inPos));
  st->adopt(idx, unread);
  // The stretcher has taken over the unread samples, so they are marked as used and the next read
  // goes through it.
  inPos = inLen;
}

bool Mixer::mixLocked(std::span<float> buffer) {
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  int64_t frames = static_cast<int64_t>(buffer.size()) / 2;
  std::erase_if(activeList, [&](const std::shared_ptr<Voice>& v) {
    bool drop = v->closed;
    if (!drop) {
      v->recordMark(total, v->inputPosition());
      Voice::Share share = v->play(buffer, frames);
      v->recordMark(total + share.frames, v->inputPosition());
      drop = share.drop;
    }
    if (!drop) return false;
    // A closed voice leaves without starting its end listeners.
    if (v->closed) v->atEnd = false;
    if (v->atEnd) {
      v->atEnd = false;
      for (const EndListener& l : v->onEnd) base::Go(l.fn);
    }
    v->active = false;
    return true;
  });
  total += frames;
  filled = std::min(held, filled + frames);
  for (float& s : buffer) s = std::clamp(s, -1.0f, 1.0f);
  return !activeList.empty();
}

bool Mixer::mixFor(std::span<float> buffer) {
  std::lock_guard lock(mu);
  return mixLocked(buffer);
}

void Mixer::setHeld(int64_t frames) {
  std::lock_guard lock(mu);
  held = frames;
  filled = 0;
}

bool Mixer::hasActive() {
  std::lock_guard lock(mu);
  return !activeList.empty();
}

}  // namespace orvo::audio
