#pragma once

// The practice's feedback sounds: a key sound for every key (synthesised
// click, typewriter or bubble, or a clip of a recorded key pack), a sound for a
// wrong answer, a rising note for every answer in a row and a chime when a
// sentence is done. Every sound is fire-and-forget through the framework's
// audio player; none of its failures reaches the user (a pack or note that
// cannot be read plays nothing).
//
//   Sounds s;
//   s.Load(settings.KeySound);  // ahead of the first key
//   s.Key("a", settings.KeySound);
//
// Thread contract: every operation may be called from any thread. Loading
// runs once; the chosen pack is guarded by its own lock; mute is atomic.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/audio/player.h"
#include "orvo/audio/sound.h"

namespace kuvo::features::english {

// One choice of a settings list; Name in the current language.
struct Pick {
  std::string ID;
  std::string Name;
};

std::vector<Pick> KeyPacks();
std::vector<Pick> WrongSounds();
// The ids of KeyPacks, in order.
std::span<const std::string_view> keySoundIDs();

// The combo note, 1 to 6, that rewards n answers in a row.
int64_t ComboNote(int64_t n);

// Reads a file carried inside the application by its name
// ("sounds/keys/english-keys.json" ...).
using assetReader = std::function<base::Result<std::string>(std::string_view name)>;
// The files built into the program.
base::Result<std::string> embeddedAsset(std::string_view name);

// A uniform choice among n (n > 0).
using randomIndex = std::function<size_t(size_t n)>;

struct keyPack {
  std::vector<orvo::audio::Sound> clips;
  std::map<std::string, int64_t, std::less<>> keys;

  // The key's clip, else a random single-letter key's clip, else none.
  const orvo::audio::Sound* clip(std::string_view key, const randomIndex& random) const;
};

[[nodiscard]] base::Result<keyPack> readPack(std::string_view id, const assetReader& files);

// The five synthesised sounds; `noise` gives the typewriter's uniform 53-bit
// integers.
orvo::audio::Sound synthClick();
orvo::audio::Sound synthTypewriter(const std::function<uint64_t()>& noise);
orvo::audio::Sound synthBubble();
orvo::audio::Sound synthBuzzer();
orvo::audio::Sound synthBonk();

class Sounds {
 public:
  // Plays a sound at a volume; the default makes a new player and plays it.
  using playFunc = std::function<void(const orvo::audio::Sound& sound, double volume)>;

  struct Options {
    assetReader files;   // default: embeddedAsset
    playFunc play;       // default: the framework's audio player
    randomIndex random;  // default: the process-wide generator
    std::function<uint64_t()> noise;
  };

  Sounds();
  explicit Sounds(Options options);

  void Key(std::string_view key, std::string_view id);
  void Wrong(std::string_view id);
  void Combo(int64_t n);
  void Success();
  // The pack for a key-sound id; a pack that failed stays none until
  // another id is asked for.
  std::shared_ptr<const keyPack> Load(std::string_view id);

  void SetMute(bool on) { mute_.store(on); }
  bool Muted() const { return mute_.load(); }

  // The loaded sounds, for tests.
  const orvo::audio::Sound& note(int64_t n);
  const orvo::audio::Sound& chime();
  const orvo::audio::Sound& synthesised(std::string_view name);

 private:
  void load();
  void play(const orvo::audio::Sound* sound, double volume);

  Options opts_;
  std::once_flag once_;
  orvo::audio::Sound click_, typewriter_, bubble_, bonk_, buzzer_;
  std::mutex packMu_;
  std::string packID_;
  std::shared_ptr<const keyPack> pack_;
  std::array<std::optional<orvo::audio::Sound>, 7> notes_;
  std::optional<orvo::audio::Sound> chime_;
  std::atomic<bool> mute_{false};
};

// The characters typed by the toolkit's punctuation keys, by key name.
std::optional<char32_t> punctuationKey(std::string_view key);

}  // namespace kuvo::features::english
