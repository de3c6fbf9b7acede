/*
 * Makes, loads and plays the feedback sounds of typing practice. Each play call checks mute first,
 * has the synthesised sounds, combo notes and chime prepared once, then picks a sound and hands it
 * to a play function that can be replaced. Recorded key packs come in separately: Load reads one
 * at a time from a JSON table and a WAV file and keeps it, or its failure, until another id is
 * asked for. The synth functions share one sampling helper, and the default random choice and
 * noise share one locked generator.
 */
#include "apps/mac/internal/features/english/sounds.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <cmath>
#include <numbers>
#include <random>

#include "apps/mac/internal/features/english/texts.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/quote.h"
#include "base/utf8.h"

namespace kuvo::features::english {

namespace {

constexpr int kSynthRate = 44100;

struct packName {
  std::string_view id;
  // A pointer to a member, so KeyPacks looks the name up in whichever language is current when it
  // is called.
  std::string Texts::*name;
};

// The order here is the order of the settings list. The id is also the member name in the JSON
// table and part of the WAV name: holy-pandas reads sounds/keys/keys-holy-pandas.wav. The first
// four have no recording, and Load and Key test for them by name, so a new synthesised id must be
// added there too.
constexpr packName kKeyPacks[] = {
    {"off", &Texts::SoundOff},
    {"click", &Texts::SoundClick},
    {"typewriter", &Texts::SoundTypewriter},
    {"bubble", &Texts::SoundBubble},
    {"cherrymx-blue-abs", &Texts::KeysCherryBlueABS},
    {"cherrymx-blue-pbt", &Texts::KeysCherryBluePBT},
    {"cherrymx-black-abs", &Texts::KeysCherryBlackABS},
    {"cherrymx-black-pbt", &Texts::KeysCherryBlackPBT},
    {"cherrymx-brown-abs", &Texts::KeysCherryBrownABS},
    {"cherrymx-brown-pbt", &Texts::KeysCherryBrownPBT},
    {"cherrymx-red-abs", &Texts::KeysCherryRedABS},
    {"cherrymx-red-pbt", &Texts::KeysCherryRedPBT},
    {"mxblue-travel", &Texts::KeysCherryBlueFull},
    {"mxblack-travel", &Texts::KeysCherryBlackFull},
    {"mxbrown-travel", &Texts::KeysCherryBrownFull},
    {"cream-travel", &Texts::KeysCreamFull},
    {"nk-cream", &Texts::KeysNKCream},
    {"holy-pandas", &Texts::KeysHolyPandas},
    {"topre-purple-hybrid-pbt", &Texts::KeysToprePurple},
    {"eg-crystal-purple", &Texts::KeysEGCrystalPurple},
    {"eg-oreo", &Texts::KeysEGOreo},
    {"turquoise", &Texts::KeysTurquoise},
};

constexpr std::array<std::string_view, std::size(kKeyPacks)> kKeyPackIDs = [] {
  std::array<std::string_view, std::size(kKeyPacks)> ids{};
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = kKeyPacks[i].id;
  return ids;
}();

std::mutex& processRandomMu() {
  static std::mutex* mu = new std::mutex;
  return *mu;
}

// The engine isn't thread-safe by itself: hold processRandomMu for every draw.
std::mt19937_64& processRandom() {
  static std::mt19937_64* engine = new std::mt19937_64(std::random_device{}());
  return *engine;
}

// n must be above 0, since n - 1 is the inclusive upper bound; clip returns before it would ask
// for a choice among none.
size_t processIndex(size_t n) {
  std::lock_guard lock(processRandomMu());
  return std::uniform_int_distribution<size_t>(0, n - 1)(processRandom());
}

// Dropping 11 of 64 bits leaves 53, which a double holds exactly.
uint64_t processNoise() {
  std::lock_guard lock(processRandomMu());
  return processRandom()() >> 11;
}

// A one-channel sound of floor(seconds × rate) samples, sample i being the
// wave times the envelope at t = i ÷ rate.
template <class F>
orvo::audio::Sound tone(double seconds, F f) {
  const auto n = static_cast<size_t>(std::floor(seconds * kSynthRate));
  std::vector<float> samples(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSynthRate;
    auto [w, e] = f(t);
    samples[i] = static_cast<float>(w * e);
  }
  return orvo::audio::NewSound(std::move(samples), 1, kSynthRate);
}

// The typewriter's two-pole low-pass at 1 kHz.
struct lowPass {
  double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  // Every coefficient is divided by a0 here, so step needn't do it. b0 + b1 + b2 equals 1 + a1 +
  // a2, which gives a constant input a gain of 1.
  lowPass() {
    const double w = 2 * std::numbers::pi * 1000.0 / kSynthRate;
    const double alpha = std::sin(w) / (2 * std::pow(10.0, 0.05));
    const double a0 = 1 + alpha;
    b0 = (1 - std::cos(w)) / 2 / a0;
    b2 = b0;
    b1 = 2 * b0;
    a1 = -2 * std::cos(w) / a0;
    a2 = (1 - alpha) / a0;
  }

  double step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older values move first: setting x1 before x2 would lose the previous input.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The uint8_t casts stop a byte of 0x80 or more from sign-extending where char is signed. The
// caller makes sure that at + 1 lies inside b.
uint16_t le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               (static_cast<uint8_t>(b[at + 1]) << 8));
}

uint32_t le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(le16(b, at)) | (static_cast<uint32_t>(le16(b, at + 2)) << 16);
}

// True when the whole key is one letter of any script: "k" passes, "back" fails because its first
// character is 1 byte of 4, and "1" fails on its category.
bool singleLetter(std::string_view key) {
  base::DecodedRune r = base::DecodeRune(key);
  return r.width > 0 && static_cast<size_t>(r.width) == key.size() &&
         (U_GET_GC_MASK(static_cast<UChar32>(r.rune)) & U_GC_L_MASK) != 0;
}

std::optional<orvo::audio::Sound> decodeAsset(const assetReader& files, std::string_view name) {
  base::Result<std::string> bytes = files(name);
  if (!bytes) return std::nullopt;
  base::Result<orvo::audio::Sound> sound = orvo::audio::DecodeSound(
      std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  if (!sound) return std::nullopt;
  return *sound;
}

}  // namespace

std::span<const std::string_view> keySoundIDs() { return kKeyPackIDs; }

std::vector<Pick> KeyPacks() {
  const Texts& t = Current();
  std::vector<Pick> out;
  for (const packName& p : kKeyPacks) out.push_back({std::string(p.id), t.*(p.name)});
  return out;
}

std::vector<Pick> WrongSounds() {
  const Texts& t = Current();
  return {{"duang", t.SoundDuang}, {"buzzer", t.SoundBuzzer}, {"off", t.SoundOff}};
}

// Notes go round in sixes: 7 gives 7 - 6 × 1 = 1, and 12 gives 12 - 6 × 1 = 6. Zero and negative n
// give 1, so the result is always a valid index into notes_.
int64_t ComboNote(int64_t n) {
  if (n < 2) return 1;
  return n - 6 * ((n - 1) / 6);
}

orvo::audio::Sound synthClick() {
  return tone(0.08, [](double t) {
    // The bracket scales t, so the pitch is the slope of the whole phase: it falls from 800 Hz to
    // 400 Hz at 0.05 s, then holds at 600 Hz. The phase doesn't jump there, being 30 cycles on
    // both sides.
    const double w = std::sin(2 * std::numbers::pi * t * (800 - 200 * std::min(1.0, t / 0.05)));
    const double e = 0.15 * std::pow(1.0 / 15, std::min(1.0, t / 0.08));
    return std::pair{w, e};
  });
}

orvo::audio::Sound synthTypewriter(const std::function<uint64_t()>& noise) {
  // The filter carries its state from sample to sample, so it relies on tone calling the function
  // once per sample, in order.
  lowPass filter;
  return tone(0.1, [&](double t) {
    const double x = 2 * (static_cast<double>(noise()) / 9007199254740992.0) - 1;
    const double w = filter.step(x);
    const double e = 0.15 * std::pow(1.0 / 15, std::min(1.0, t / 0.05));
    return std::pair{w, e};
  });
}

orvo::audio::Sound synthBubble() {
  return tone(0.1, [](double t) {
    // The phase is the integral of 400 × 3^(t ÷ 0.1), a pitch rising from 400 Hz to 1200 Hz over
    // the 0.1 s.
    const double w =
        std::sin(2 * std::numbers::pi * (40 / std::log(3.0)) * (std::pow(3.0, t / 0.1) - 1));
    const double e = 0.1 * std::pow(0.1, t / 0.1);
    return std::pair{w, e};
  });
}

orvo::audio::Sound synthBuzzer() {
  return tone(0.3, [](double t) {
    // The phase, in cycles, of a pitch falling evenly from 100 Hz to 50 Hz at 0.3 s; its fraction,
    // stretched to -1 to 1, is a sawtooth.
    const double m = std::fmod(100 * t - (250.0 / 3) * t * t, 1.0);
    const double e = 0.2 * std::pow(0.05, t / 0.3);
    return std::pair{2 * m - 1, e};
  });
}

orvo::audio::Sound synthBonk() {
  const auto glide = [](double t) {
    return (0.2 / std::log(1.5)) * 150 * (1 - std::pow(2.0 / 3, std::min(t, 0.2) / 0.2));
  };
  return tone(0.3, [&](double t) {
    // The pitch glides from 150 Hz to 100 Hz in 0.2 s and then stays. Starting the steady part
    // from glide(0.2) keeps the phase continuous where the two meet.
    const double p = t <= 0.2 ? glide(t) : glide(0.2) + 100 * (t - 0.2);
    const double m = std::fmod(p, 1.0);
    // A triangle plus a sine: the sum can reach 2, so the envelope's 0.2 allows peaks up to 0.4.
    const double w = 4 * std::abs(m - 0.5) - 1 + std::sin(1350.884841043611 * t);
    const double e = 0.2 * std::pow(0.05, 4 * std::min(t, 0.25));
    return std::pair{w, e};
  });
}

// The result points into clips, so it is good only while the pack lives. A mapped key never calls
// random, which may then be empty.
const orvo::audio::Sound* keyPack::clip(std::string_view key, const randomIndex& random) const {
  if (auto it = keys.find(key);
      it != keys.end() && it->second >= 0 && static_cast<size_t>(it->second) < clips.size()) {
    return &clips[static_cast<size_t>(it->second)];
  }
  std::vector<size_t> letters;
  for (const auto& [name, index] : keys) {
    if (singleLetter(name) && index >= 0 && static_cast<size_t>(index) < clips.size()) {
      letters.push_back(static_cast<size_t>(index));
    }
  }
  if (letters.empty()) return nullptr;
  return &clips[letters[random(letters.size())]];
}

base::Result<keyPack> readPack(std::string_view id, const assetReader& files) {
  base::Result<std::string> table = files("sounds/keys/english-keys.json");
  if (!table) return base::Fail(table.error());
  base::Result<base::Json> doc = base::ParseJSON(*table);
  if (!doc) return base::Fail(doc.error());
  const base::Json* entry = doc->is_object() ? base::Member(*doc, id) : nullptr;
  if (entry == nullptr) return base::Fail(base::Errorf("english: no key pack {}", base::Quote(id)));
  std::vector<std::vector<int64_t>> spans;
  std::map<std::string, int64_t> keys;
  if (auto r = base::Read(*entry, "clips", spans); !r) return base::Fail(r.error());
  if (auto r = base::Read(*entry, "keys", keys); !r) return base::Fail(r.error());

  base::Result<std::string> file = files(fmt::format("sounds/keys/keys-{}.wav", id));
  if (!file) return base::Fail(file.error());
  const std::string& b = *file;
  // The size test comes first because the others read up to byte 35.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || le16(b, 22) != 1 || le32(b, 24) != 44100 ||
      le16(b, 34) != 16) {
    return base::Fail(
        base::Errorf("english: key pack {} isn't 16-bit mono at 44.1 kHz", base::Quote(id)));
  }
  const int64_t data = static_cast<int64_t>(b.size()) - 44;
  keyPack pack;
  for (const std::vector<int64_t>& span : spans) {
    // A span with missing numbers gets -1 or 0, which keeps the reads in bounds until the size
    // test refuses it.
    const int64_t start = span.size() > 0 ? span[0] : -1;
    const int64_t length = span.size() > 1 ? span[1] : 0;
    // Spans count samples and data counts bytes: in 200 bytes, start 90 and length 10 just fit, as
    // 100 × 2 = 200.
    if (span.size() != 2 || start < 0 || length < 1 || (start + length) * 2 > data) {
      return base::Fail(
          base::Errorf("english: key pack {} has a clip past its end", base::Quote(id)));
    }
    std::vector<float> samples(static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i) {
      // Going through int16_t makes the top bit the sign, so 0xFFFF is -1; dividing by 32768 gives
      // -1 up to just under 1.
      const auto v = static_cast<int16_t>(le16(b, static_cast<size_t>(44 + 2 * (start + i))));
      samples[static_cast<size_t>(i)] = static_cast<float>(v) / 32768.0f;
    }
    pack.clips.push_back(orvo::audio::NewSound(std::move(samples), 1, 44100));
  }
  // Runs after the clips are filled, as it checks against their count. One bad index fails the
  // whole pack.
  for (const auto& [key, index] : keys) {
    if (index < 0 || static_cast<size_t>(index) >= pack.clips.size()) {
      return base::Fail(base::Errorf("english: key pack {} plays a clip it hasn't for {}",
                                     base::Quote(id), base::Quote(key)));
    }
    pack.keys.emplace(key, index);
  }
  return pack;
}

Sounds::Sounds() : Sounds(Options{}) {}

// Every empty option gets its default, so later calls need no check. A replacement may be called
// from several threads at once.
Sounds::Sounds(Options options) : opts_(std::move(options)) {
  if (!opts_.files) opts_.files = embeddedAsset;
  if (!opts_.play) {
    opts_.play = [](const orvo::audio::Sound& sound, double volume) {
      sound.NewPlayer().SetVolume(volume).Play();
    };
  }
  if (!opts_.random) opts_.random = processIndex;
  if (!opts_.noise) opts_.noise = processNoise;
}

void Sounds::load() {
  // Threads that arrive during the first run wait for it. Nothing here is written again
  // afterwards, so the play methods read these fields without a lock.
  std::call_once(once_, [this] {
    click_ = synthClick();
    // The noise is drawn once, so every typewriter key plays the same samples.
    typewriter_ = synthTypewriter(opts_.noise);
    bubble_ = synthBubble();
    buzzer_ = synthBuzzer();
    bonk_ = synthBonk();
    // Slot 0 stays empty so that ComboNote's result can be the index.
    for (int i = 1; i <= 6; ++i) {
      notes_[static_cast<size_t>(i)] =
          decodeAsset(opts_.files, fmt::format("sounds/sfx_combo_{}.wav", i));
    }
    chime_ = decodeAsset(opts_.files, "sounds/sfx_milestone_1.wav");
  });
}

void Sounds::play(const orvo::audio::Sound* sound, double volume) {
  if (sound != nullptr) opts_.play(*sound, volume);
}

std::shared_ptr<const keyPack> Sounds::Load(std::string_view id) {
  std::lock_guard lock(packMu_);
  if (id == packID_) return pack_;
  // Noted before the read, so a pack that fails isn't read again at every key.
  packID_ = std::string(id);
  pack_ = nullptr;
  if (id != "off" && id != "click" && id != "typewriter" && id != "bubble") {
    if (base::Result<keyPack> pack = readPack(id, opts_.files)) {
      pack_ = std::make_shared<const keyPack>(std::move(*pack));
    }
  }
  return pack_;
}

void Sounds::Key(std::string_view key, std::string_view id) {
  if (mute_.load()) return;
  // Comes after the mute test, so nothing is prepared while muted, but before the id test, so even
  // "off" prepares the sounds.
  load();
  if (id == "off") return;
  if (id == "click") return play(&click_, 1);
  if (id == "typewriter") return play(&typewriter_, 1);
  if (id == "bubble") return play(&bubble_, 1);
  std::shared_ptr<const keyPack> pack = Load(id);
  // The local pointer keeps the clip alive if another thread loads a different pack meanwhile.
  if (pack) play(pack->clip(key, opts_.random), 1);
}

void Sounds::Wrong(std::string_view id) {
  if (mute_.load()) return;
  load();
  if (id == "off") return;
  // Any id but "buzzer" and "off" gets the bonk; that is how "duang" finds its sound.
  play(id == "buzzer" ? &buzzer_ : &bonk_, 1);
}

void Sounds::Combo(int64_t n) {
  if (mute_.load()) return;
  load();
  const std::optional<orvo::audio::Sound>& note = notes_[static_cast<size_t>(ComboNote(n))];
  if (note) play(&*note, 0.5);
}

void Sounds::Success() {
  if (mute_.load()) return;
  load();
  if (chime_) play(&*chime_, 0.18);
}

const orvo::audio::Sound& Sounds::note(int64_t n) {
  load();
  static const orvo::audio::Sound* none = new orvo::audio::Sound();
  const std::optional<orvo::audio::Sound>& s = notes_[static_cast<size_t>(ComboNote(n))];
  return s ? *s : *none;
}

const orvo::audio::Sound& Sounds::chime() {
  load();
  static const orvo::audio::Sound* none = new orvo::audio::Sound();
  return chime_ ? *chime_ : *none;
}

const orvo::audio::Sound& Sounds::synthesised(std::string_view name) {
  load();
  if (name == "click") return click_;
  if (name == "typewriter") return typewriter_;
  if (name == "bubble") return bubble_;
  if (name == "buzzer") return buzzer_;
  return bonk_;
}

std::optional<char32_t> punctuationKey(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"-", "=", ",", ".",  "/", ";",
                                               "'", "[", "]", "\\", "`"};
  for (std::string_view k : kKeys) {
    if (k == key) return static_cast<char32_t>(k[0]);
  }
  return std::nullopt;
}

}  // namespace kuvo::features::english
