// What sound files hand the audio package: a WAV file decoded whole, and the
// same file opened as a stream that seeks and reads in pieces.

#include <cmath>
#include <span>
#include <vector>

#include "orvo/audio/sound.h"
#include "orvo/audio/stream.h"
#include "orvo/audio/wav.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {

std::string wavFile(std::string_view input) {
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  base::Result<orvo::audio::Sound> sound = orvo::audio::DecodeSound(bytes);
  if (sound) {
    if (sound->Channels() < 1 || sound->Channels() > 2)
      return "a sound of other than 1 or 2 channels";
    if (sound->Rate() < 1) return "a sound without a rate";
    if (sound->Samples().size() % static_cast<size_t>(sound->Channels()) != 0)
      return "a sound ends inside a frame";
  }

  orvo::audio::MemReader reader(bytes);
  base::Result<std::unique_ptr<orvo::audio::Decoder>> opened = orvo::audio::OpenWav(reader);
  if (!opened) return "";
  orvo::audio::Decoder& wav = **opened;
  const int channels = wav.Channels();
  if (channels < 1) return "a stream without channels";
  // Seek to the far end, back to the middle and the start, reading a little
  // after each: positions past the data and lengths the header does not tell
  // are the stream's own to refuse.
  const int64_t len = wav.Len();
  std::vector<float> buffer(static_cast<size_t>(std::min(channels, 64)) * 16);
  for (int64_t at : {int64_t{1} << 40, len, len / 2, int64_t{0}}) {
    if (at < 0 || wav.SetPosition(at)) continue;
    if (buffer.size() < static_cast<size_t>(channels)) break;
    std::span<float> dst(buffer.data(),
                         buffer.size() - buffer.size() % static_cast<size_t>(channels));
    orvo::audio::ReadResult got = wav.Read(dst);
    if (got.n > dst.size()) return "a read past its buffer";
  }
  return "";
}

}  // namespace kuvo::fuzz::detail
