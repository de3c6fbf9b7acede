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

uint64_t hashBytesSeeded(uint64_t seed, std::string_view bytes) {
  uint64_t h = seed ^ (bytes.size() * kIdG);
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, 8);
    h = mix(h ^ word) + kIdC;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  return mix(h ^ tail ^ (static_cast<uint64_t>(bytes.size() - i) << 59));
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
