#pragma once

// The built-in RIFF WAVE decoder: integer PCM of 8, 16, 24 or 32 bits and IEEE
// float of 32 or 64 bits, any channel count and rate. Registered as "wav" with
// the magic "RIFF????WAVE".
//
// Thread contract: a decoder is used by one thread at a time; the reader it
// was opened on must outlive it.

#include <memory>

#include "orvo/audio/sound.h"

namespace orvo::audio {

// Reads the chunks up to the first sample byte. Structural problems give
// "audio: invalid WAV", other encodings "audio: WAV of an encoding other than
// PCM or float"; reader errors pass through.
base::Result<std::unique_ptr<Decoder>> OpenWav(ReadSeeker& r);

}  // namespace orvo::audio
