#pragma once

// Forward declarations of the audio package, for headers that only pass these
// types around.

namespace orvo::audio {

class Decoder;     // a stream of interleaved float frames, decoded from a file
class MemReader;   // a seekable reader over bytes in memory
class Mixer;       // the active voices and one mixing pass per output buffer
class Output;      // the task that feeds a mixer's passes to the output device
class Player;      // a handle on one voice playing a Sound
class ReadSeeker;  // a byte stream that can also seek
class Sound;       // a clip decoded into memory, shared freely
class Source;      // where a voice's frames come from
class Stretcher;   // the pitch-keeping time stretch of one voice
struct Voice;      // the mixer's state behind a player

}  // namespace orvo::audio
