#pragma once

// Pitch-preserving time stretch by waveform-similarity overlap-add. The
// stretcher emits blocks of a fixed hop; for each it searches near the nominal
// analysis position for the segment that best continues what was played last
// and crossfades into it over the whole block, so that the tempo follows the
// speed while the pitch stays. While pitch preservation is off it passes the
// source through unchanged and keeps its position bookkeeping.
//
// Every buffer is allocated when the stretcher is made. Thread contract: owned
// by one voice, used under the mixer lock.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "orvo/audio/source.h"

namespace orvo::audio {

struct Block {
  const float* frames = nullptr;  // interleaved, valid until the next call
  int64_t count = 0;
  bool ended = false;
};

class Stretcher {
 public:
  Stretcher(int rate, int channels);

  // Takes over a voice whose next source frame is idx + 3, with the unread
  // frames of its input block, when pitch preservation is first turned on.
  void adopt(int64_t idx, std::span<const float> unread);
  void reset(int64_t frame, bool pitch);

  // The voice's next input block.
  Block readStretched(Source& src, bool pitch, double speed);

  // Position tags of the voice's history: a frame taken at index i of the
  // current block, or a silent frame after the end.
  void pushTag(int64_t i);
  void pushEndTag();
  // The source position heard between history slots 1 and 2.
  double heard(double phase) const { return tags[1] + (tags[2] - tags[1]) * phase; }

  // Whether blocks are stretched (the voice's pitch flag as of the last block).
  bool isOn() const { return on; }
  int hop() const { return hs; }
  int64_t reach() const { return delta; }
  int step() const { return dec; }
  int64_t capacity() const { return cap; }
  // The source frame where the last block's segment began.
  int64_t segmentStart() const { return nat - hs; }

 private:
  void drop(int64_t g);
  bool fill(Source& src, int64_t u);
  Block stretch(Source& src, double s);
  int64_t best(int64_t lo, int64_t hi);
  float* at(int64_t frame) { return buf.data() + (frame - base) * ch; }

  int ch;
  int hs;
  int64_t delta;
  int dec;
  std::vector<float> win;
  int64_t cap;
  std::vector<float> buf;
  int64_t base = 0;
  int64_t n = 0;
  int64_t rd = 0;
  int64_t end = -1;
  int64_t held = 0;
  std::vector<float> mono;
  std::vector<float> tm;
  std::vector<float> tail;
  int64_t nat = 0;
  std::vector<float> out;
  std::vector<float> own;
  bool on = true;
  bool first = true;
  bool done = false;
  double ana = 0;
  std::array<double, 4> tags{};
  double tag0 = 0;
  double tagStep = 1;
  double next = 0;
};

}  // namespace orvo::audio
