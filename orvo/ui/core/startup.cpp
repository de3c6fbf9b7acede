/*
 * Provides process-wide values that are computed on first use and then kept in function-local
 * statics, along with the pure key and direction mappings. startToolkit only calls the getters and
 * drops their results, which forces those statics to be set early.
 */
#include "orvo/ui/core/startup.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/random.h"
#include "orvo/ui/core/key.h"

namespace orvo::ui {

void startToolkit() {
  (void)keySeed();
  (void)directionOverride();
  (void)maskSeed();
  (void)iconSeed();
}

DirectionOverride parseDirectionOverride(const char* value) {
  // Checked first because a string_view must not be built from a null pointer.
  if (value == nullptr) return DirectionOverride::kNone;
  std::string_view v = value;
  if (v == "ltr") return DirectionOverride::kLeftToRight;
  if (v == "rtl") return DirectionOverride::kRightToLeft;
  return DirectionOverride::kNone;
}

DirectionOverride directionOverride() {
  // Later changes to the environment variable have no effect.
  static const DirectionOverride value = parseDirectionOverride(std::getenv("ORVO_DIRECTION"));
  return value;
}

platform::Key controlRemap(platform::Key key) {
  static constexpr std::array<std::pair<platform::Key, platform::Key>, 6> kRemap = {{
      {platform::KeyB, platform::KeyArrowLeft},
      {platform::KeyF, platform::KeyArrowRight},
      {platform::KeyP, platform::KeyArrowUp},
      {platform::KeyN, platform::KeyArrowDown},
      {platform::KeyH, platform::KeyBackspace},
      {platform::KeyD, platform::KeyDelete},
  }};
  for (const auto& [from, to] : kRemap) {
    if (from == key) return to;
  }
  return platform::KeyNone;
}

uint64_t randomSeed() {
  // Draws again on the rare all-zero result, so callers never get 0.
  for (;;) {
    base::Result<std::string> bytes = base::RandomBytes(sizeof(uint64_t));
    if (!bytes)
      base::Fatal("ui: no random source for the toolkit's seeds: " + bytes.error().Message());
    uint64_t seed = 0;
    std::memcpy(&seed, bytes->data(), sizeof seed);
    if (seed != 0) return seed;
  }
}

uint64_t maskSeed() {
  // Drawn separately from the icon seed.
  static const uint64_t seed = randomSeed();
  return seed;
}

uint64_t iconSeed() {
  static const uint64_t seed = randomSeed();
  return seed;
}

}  // namespace orvo::ui
