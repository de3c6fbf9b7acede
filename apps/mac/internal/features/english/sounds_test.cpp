/*
 * Checks the sounds without playing them aloud: a log takes the place of the player and records
 * which sample buffer was played and how loud. A buffer's address tells sounds apart, so the tests
 * compare logged addresses with those of the sounds the object reports as loaded. Packs and notes
 * come from the files built into the program, except where one test's reader returns a damaged
 * pack. The synthesised waves are checked against formulas written out again here.
 */
#include "apps/mac/internal/features/english/sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

namespace kuvo::features::english {
namespace {

// What a Sounds played, by the samples it shares.
struct playLog {
  std::mutex mu;
  // The addresses aren't owned: they can be compared only while the Sounds or pack holding the
  // samples lives.
  std::vector<std::pair<const std::vector<float>*, double>> played;

  // The function keeps a pointer to this log, so the log must outlive the Sounds; the tests
  // declare it first.
  Sounds::playFunc func() {
    return [this](const orvo::audio::Sound& s, double volume) {
      std::lock_guard lock(mu);
      played.emplace_back(s.SharedSamples().get(), volume);
    };
  }
  size_t size() {
    std::lock_guard lock(mu);
    return played.size();
  }
};

const std::vector<float>* samplesOf(const orvo::audio::Sound& s) { return s.SharedSamples().get(); }

TEST(SoundsTest, ComboNotes) {
  const std::pair<int64_t, int64_t> cases[] = {{0, 1}, {1, 1},  {2, 2}, {6, 6},
                                               {7, 1}, {12, 6}, {13, 1}};
  for (auto [n, note] : cases) EXPECT_EQ(ComboNote(n), note) << n;
  playLog log;
  Sounds s({.play = log.func()});
  s.Combo(7);
  s.Combo(12);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log.played[0], std::pair(samplesOf(s.note(1)), 0.5));
  EXPECT_EQ(log.played[1].first, samplesOf(s.note(6)));
  // Without this, two notes sharing one buffer would pass the checks above.
  EXPECT_NE(samplesOf(s.note(1)), samplesOf(s.note(6)));
}

TEST(SoundsTest, EveryBuiltInPackReadsWithItsLayout) {
  struct Case {
    const char* id;
    size_t clips;
    size_t keys;
  };
  // Fewer clips than keys means that keys share clips: mxblue-travel serves 29 keys with 5.
  const Case cases[] = {{"cherrymx-blue-abs", 37, 37},
                        {"cherrymx-blue-pbt", 36, 37},
                        {"cherrymx-black-abs", 37, 37},
                        {"cherrymx-black-pbt", 37, 37},
                        {"cherrymx-brown-abs", 37, 37},
                        {"cherrymx-brown-pbt", 36, 37},
                        {"cherrymx-red-abs", 37, 37},
                        {"cherrymx-red-pbt", 37, 37},
                        {"mxblue-travel", 5, 29},
                        {"mxblack-travel", 8, 29},
                        {"mxbrown-travel", 8, 29},
                        {"cream-travel", 8, 29},
                        {"nk-cream", 31, 31},
                        {"holy-pandas", 8, 29},
                        {"topre-purple-hybrid-pbt", 37, 37},
                        {"eg-crystal-purple", 37, 37},
                        {"eg-oreo", 37, 37},
                        {"turquoise", 8, 29}};
  for (const Case& c : cases) {
    base::Result<keyPack> pack = readPack(c.id, embeddedAsset);
    // Must stop the test on failure, because the next lines read through pack.
    ASSERT_TRUE(pack) << c.id << ": " << pack.error().Message();
    EXPECT_EQ(pack->clips.size(), c.clips) << c.id;
    EXPECT_EQ(pack->keys.size(), c.keys) << c.id;
    EXPECT_EQ(pack->keys.at("back"), 0) << c.id;
  }
  EXPECT_EQ(readPack("nonesuch", embeddedAsset).error().Message(),
            R"(english: no key pack "nonesuch")");
}

TEST(SoundsTest, KeyClips) {
  playLog log;
  size_t pickedAmong = 0;
  Sounds s({.play = log.func(), .random = [&](size_t n) {
              pickedAmong = n;
              return size_t{0};
            }});
  // Holding the pack keeps its buffers allocated after turquoise replaces it, so no later clip can
  // take a logged address.
  std::shared_ptr<const keyPack> pbt = s.Load("cherrymx-blue-pbt");
  ASSERT_TRUE(pbt);
  // An empty random is enough here: clip returns a mapped key's clip before it would call it.
  EXPECT_EQ(pbt->clip("k", {}), pbt->clip("l", {}));
  EXPECT_NE(pbt->clip("j", {}), pbt->clip("k", {}));
  s.Key("k", "cherrymx-blue-pbt");
  s.Key("l", "cherrymx-blue-pbt");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log.played[0].first, log.played[1].first);

  // A key the pack does not map plays a single letter's clip.
  std::shared_ptr<const keyPack> turquoise = s.Load("turquoise");
  s.Key("`", "turquoise");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(pickedAmong, 26u);
  // Letters are gathered in the map's sorted order, so choosing index 0 again must give the clip
  // just played.
  const orvo::audio::Sound* letter = turquoise->clip("`", [](size_t) { return size_t{0}; });
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(log.played[2].first, samplesOf(*letter));

  s.Key("a", "off");
  EXPECT_EQ(log.size(), 3u);
  s.Key("a", "click");
  EXPECT_EQ(log.played[3].first, samplesOf(s.synthesised("click")));
}

TEST(SoundsTest, DamagedPackStaysSilentUntilAnotherIsChosen) {
  int reads = 0;
  // Only the one WAV is damaged; the key table and the notes still come through. Copies of this
  // reader count in the same variable.
  assetReader files = [&](std::string_view name) -> base::Result<std::string> {
    if (name == "sounds/keys/keys-eg-oreo.wav") {
      ++reads;
      // These 21 bytes start like a WAV but fall short of the 44-byte header, so readPack refuses
      // them on size.
      return std::string("RIFF but nothing else");
    }
    return embeddedAsset(name);
  };
  playLog log;
  Sounds s({.files = files, .play = log.func()});
  s.Key("a", "eg-oreo");
  s.Key("b", "eg-oreo");
  EXPECT_EQ(log.size(), 0u);
  // The second key found the failed id remembered and read nothing.
  EXPECT_EQ(reads, 1);
  s.Key("a", "eg-crystal-purple");
  EXPECT_EQ(log.size(), 1u);
  // Choosing another pack replaced the remembered failure, so this key tries the file again.
  s.Key("a", "eg-oreo");
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(readPack("eg-oreo", files).error().Message(),
            R"(english: key pack "eg-oreo" isn't 16-bit mono at 44.1 kHz)");
}

TEST(SoundsTest, WrongSoundsAndChime) {
  playLog log;
  Sounds s({.play = log.func()});
  s.Wrong("duang");
  s.Wrong("something else");
  s.Wrong("buzzer");
  s.Wrong("off");
  s.Success();
  // Five calls but four entries: "off" plays nothing, and the unknown id plays the same sound as
  // "duang".
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log.played[0], std::pair(samplesOf(s.synthesised("duang")), 1.0));
  EXPECT_EQ(log.played[1].first, samplesOf(s.synthesised("duang")));
  EXPECT_EQ(log.played[2].first, samplesOf(s.synthesised("buzzer")));
  EXPECT_EQ(log.played[3], std::pair(samplesOf(s.chime()), 0.18));
  // The chime keeps the rate of its file instead of the 44100 of the synthesised sounds.
  EXPECT_EQ(s.chime().Rate(), 22050);
}

TEST(SoundsTest, MuteHoldsBackSoundsFromEveryThread) {
  playLog log;
  Sounds s({.play = log.func()});
  s.SetMute(true);
  std::thread background([&] {
    s.Success();
    s.Key("a", "click");
    s.Wrong("duang");
    s.Combo(3);
  });
  // Joining first makes sure that all four calls are over before the log is counted.
  background.join();
  EXPECT_EQ(log.size(), 0u);
  s.SetMute(false);
  // Nothing was loaded while muted, so this call also runs the first load.
  s.Success();
  EXPECT_EQ(log.size(), 1u);
}

TEST(SoundsTest, SynthesisFollowsItsFormulas) {
  const double pi = std::numbers::pi;
  struct Case {
    const char* name;
    orvo::audio::Sound sound;
    size_t samples;
    double (*at)(double t);
  };
  const Case cases[] = {
      {"click", synthClick(), 3528,
       [](double t) {
         return std::sin(2 * std::numbers::pi * t * (800 - 200 * std::min(1.0, t / 0.05))) * 0.15 *
                std::pow(1.0 / 15, std::min(1.0, t / 0.08));
       }},
      {"bubble", synthBubble(), 4410,
       [](double t) {
         return std::sin(2 * std::numbers::pi * (40 / std::log(3.0)) *
                         (std::pow(3.0, t / 0.1) - 1)) *
                0.1 * std::pow(0.1, t / 0.1);
       }},
      {"buzzer", synthBuzzer(), 13230,
       [](double t) {
         return (2 * std::fmod(100 * t - 83.333333333333333 * t * t, 1.0) - 1) * 0.2 *
                std::pow(0.05, t / 0.3);
       }},
      {"bonk", synthBonk(), 13230, [](double t) {
         auto a = [](double x) {
           return (0.2 / std::log(1.5)) * 150 * (1 - std::pow(2.0 / 3, std::min(x, 0.2) / 0.2));
         };
         const double p = t <= 0.2 ? a(t) : a(0.2) + 100 * (t - 0.2);
         const double m = std::fmod(p, 1.0);
         return (4 * std::abs(m - 0.5) - 1 + std::sin(1350.884841043611 * t)) * 0.2 *
                std::pow(0.05, 4 * std::min(t, 0.25));
       }}};
  for (const Case& c : cases) {
    ASSERT_EQ(c.sound.Samples().size(), c.samples) << c.name;
    EXPECT_EQ(c.sound.Rate(), 44100);
    // The last sample reaches the later branches of the piecewise waves: bonk's lies just under
    // 0.3 s, past the end of its glide at 0.2 s and of its fade at 0.25 s.
    for (size_t i : {size_t{0}, size_t{1}, size_t{777}, c.samples / 2, c.samples - 1}) {
      EXPECT_NEAR(c.sound.Samples()[i], c.at(static_cast<double>(i) / 44100), 1e-6)
          << c.name << " " << i;
    }
  }
  // The typewriter's noise passes the low-pass: a constant full-scale input
  // settles to the filter's unit gain at zero frequency.
  orvo::audio::Sound typewriter = synthTypewriter([] { return uint64_t{1} << 53; });
  // The input 2^53 maps to 2 × 1 - 1 = 1, exactly full scale.
  ASSERT_EQ(typewriter.Samples().size(), 4410u);
  const double w = 2 * pi * 1000 / 44100;
  const double b0 = (1 - std::cos(w)) / 2 / (1 + std::sin(w) / (2 * std::pow(10.0, 0.05)));
  // With no earlier inputs or outputs, the first filtered value is b0 alone, times the envelope's
  // 0.15.
  EXPECT_NEAR(typewriter.Samples()[0], 0.15 * b0, 1e-7);
  const double e = 0.15 * std::pow(1.0 / 15, 1.0);
  // Sample 4000 is at about 0.09 s, where the filter has settled and the envelope has held 0.01
  // since 0.05 s.
  EXPECT_NEAR(typewriter.Samples()[4000], e, 1e-4);
}

TEST(SoundsTest, PicksAndPunctuation) {
  // Four choices without a recording and 18 recorded packs; the first recorded one is at index 4.
  EXPECT_EQ(KeyPacks().size(), 22u);
  EXPECT_EQ(KeyPacks()[4].ID, "cherrymx-blue-abs");
  EXPECT_EQ(WrongSounds()[1].ID, "buzzer");
  EXPECT_EQ(punctuationKey("`"), U'`');
  EXPECT_EQ(punctuationKey("\\"), U'\\');
  EXPECT_EQ(punctuationKey("a"), std::nullopt);
}

}  // namespace
}  // namespace kuvo::features::english
