#include "tools/audio_demo/demo.h"

#include "orvo/audio/sound.h"

namespace kuvo::audio_demo {

base::Result<orvo::audio::Player> Start(std::span<const uint8_t> wav, const Options& options,
                                        orvo::audio::Mixer& mixer, std::function<void()> onEnd) {
  base::Result<orvo::audio::Sound> sound = orvo::audio::DecodeSound(wav);
  if (!sound) return base::Fail(sound.error());
  orvo::audio::Player player = orvo::audio::NewPlayerOn(mixer, *sound);
  // The listener goes first, so that even the shortest sound cannot end
  // before it is there.
  player.OnEnd(std::move(onEnd));
  player.SetSpeed(options.speed).SetPreservesPitch(true).SetPan(options.pan).Play();
  return player;
}

}  // namespace kuvo::audio_demo
