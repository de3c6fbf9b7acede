// audio_demo plays a WAV file through the audio player and returns once it
// has been heard.
//
//   audio_demo [--speed 1.5] [--pan -1] in.wav
//
// The pitch is kept whatever the speed. On this machine the sound goes to the
// stand-in audio queue; set STANDIN_AUDIO_WAV to a path to record it there.

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "base/files.h"
#include "orvo/audio/mixer.h"
#include "tools/audio_demo/demo.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "audio_demo: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  kuvo::audio_demo::Options options;
  std::string path;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if ((arg == "--speed" || arg == "--pan") && i + 1 < argc) {
      double value = std::strtod(argv[++i], nullptr);
      (arg == "--speed" ? options.speed : options.pan) = value;
    } else if (path.empty() && !arg.starts_with("--")) {
      path = arg;
    } else {
      return fail("usage: audio_demo [--speed X] [--pan P] in.wav");
    }
  }
  if (path.empty()) return fail("usage: audio_demo [--speed X] [--pan P] in.wav");
  base::Result<std::string> bytes = base::ReadFile(path);
  if (!bytes) return fail(bytes.error().Message());
  std::promise<void> ended;
  base::Result<orvo::audio::Player> player = kuvo::audio_demo::Start(
      std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()), options,
      orvo::audio::ProcessMixer(), [&ended] { ended.set_value(); });
  if (!player) return fail(player.error().Message());
  ended.get_future().wait();
  // What is still queued in the device (40 ms) is heard before leaving.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
