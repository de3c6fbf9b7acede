#pragma once

// What the audio demo does, apart from its command line: decode a WAV file and
// start it on a mixer at a speed with the pitch kept and at a pan, calling
// back when it has played to its end.
//
// Thread contract: as the player's; onEnd runs on a background task.

#include <cstdint>
#include <functional>
#include <span>

#include "base/error.h"
#include "orvo/audio/player.h"

namespace orvo::audio {
class Mixer;
}

namespace kuvo::audio_demo {

struct Options {
  double speed = 1.5;
  double pan = -1;
};

// The playing player; decoding errors are returned as they come.
base::Result<orvo::audio::Player> Start(std::span<const uint8_t> wav, const Options& options,
                                        orvo::audio::Mixer& mixer, std::function<void()> onEnd);

}  // namespace kuvo::audio_demo
