#include "orvo/ui/core/key.h"

#include <cstring>

#include "base/quote.h"
#include "orvo/ui/core/startup.h"

namespace orvo::ui {

uint64_t keySeed() {
  static const uint64_t seed = randomSeed();
  return seed;
}

uint64_t hashBytes(std::string_view bytes) { return hashBytesSeeded(keySeed(), bytes); }

namespace {

uint64_t load64(const char* p) {
  uint64_t word = 0;
  std::memcpy(&word, p, 8);
  return word;
}

uint64_t load32(const char* p) {
  uint32_t word = 0;
  std::memcpy(&word, p, 4);
  return word;
}

// One step of a chain: a bijection of the chain's value for a given word,
// and no linear one, so that a text built to collide needs the seed.
uint64_t chain(uint64_t h, uint64_t word) { return mix(h ^ word) + kIdC; }

}  // namespace

uint64_t hashBytesSeeded(uint64_t seed, std::string_view bytes) {
  const char* p = bytes.data();
  const size_t n = bytes.size();
  uint64_t h = seed ^ (n * kIdG);
  size_t i = 0;
  if (n >= 32) {
    // Four chains from different starts take the words in turn, so that a
    // long text is a quarter as deep a chain of dependent steps; they are
    // then taken into the one chain in order, which keeps each lane's place.
    uint64_t a = h, b = h + kIdG, c = h ^ kIdK, d = h - kIdC;
    for (; i + 32 <= n; i += 32) {
      a = chain(a, load64(p + i));
      b = chain(b, load64(p + i + 8));
      c = chain(c, load64(p + i + 16));
      d = chain(d, load64(p + i + 24));
    }
    h = chain(chain(chain(a, b), c), d);
  }
  for (; i + 8 <= n; i += 8) h = chain(h, load64(p + i));
  // The last 0 to 7 bytes by fixed-size loads, which together cover each
  // byte at least once: for a given count the word tells them apart.
  const size_t rest = n - i;
  uint64_t tail = 0;
  if (rest >= 4) {
    tail = load32(p + i) | load32(p + n - 4) << 32;
  } else if (rest > 0) {
    tail = static_cast<uint64_t>(static_cast<uint8_t>(p[i])) |
           static_cast<uint64_t>(static_cast<uint8_t>(p[i + rest / 2])) << 8 |
           static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16;
  }
  return mix(h ^ tail ^ (static_cast<uint64_t>(rest) << 59));
}

Key Key::Printed(std::string_view typeName, std::string_view printed) {
  Key key;
  key.tag = Tag::kPrinted;
  key.text = fmt::format("{}:{}", typeName, printed);
  return key;
}

uint64_t Key::hash() const {
  switch (tag) {
    case Tag::kNone:
      return 0;
    case Tag::kInt:
      return bits * kIdG + 1;
    case Tag::kInt64:
      return bits * kIdG + 2;
    case Tag::kUint64:
      return bits * kIdG + 3;
    case Tag::kString:
      return hashBytes(text);
    case Tag::kValue:
      // The type term keeps equal-looking values of different types apart.
      return bits ^ (hashBytes(type) * kIdG);
    case Tag::kPrinted:
      return hashBytes(text);
  }
  return 0;
}

std::string Key::source() const {
  switch (tag) {
    case Tag::kNone:
      return "<nil>";
    case Tag::kInt:
      return std::to_string(static_cast<int64_t>(bits));
    case Tag::kInt64:
      return fmt::format("{}({})", "int64", static_cast<int64_t>(bits));
    case Tag::kUint64:
      return fmt::format("0x{:x}", bits);
    case Tag::kString:
      return base::Quote(text);
    case Tag::kValue:
    case Tag::kPrinted:
      return text;
  }
  return "";
}

uint64_t keyedId(uint64_t parent, const Key& key) {
  return mix((parent * kIdG) ^ ((key.hash() ^ kIdK) + kIdC));
}

}  // namespace orvo::ui
