#pragma once

// UTF-8 text helpers. Strings are UTF-8 bytes that may hold invalid sequences;
// every function here accepts any bytes and treats each byte that does not
// start a valid, shortest-form encoding of a scalar value as one rune U+FFFD of
// width 1 (overlong forms, surrogates and values above U+10FFFF included), the
// way a Go range loop or utf8.DecodeRuneInString sees the text. Counting in
// UTF-16 treats such a byte as one unit.
//
//   for (const base::RuneAt& at : base::Runes(text)) use(at.offset, at.rune);
//
// Offsets that fall inside a rune's encoding are rounded down to the start of
// that rune; offsets past the end are clamped to the end.
// Thread contract: pure functions, safe anywhere.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kRuneError = U'\uFFFD';
inline constexpr char32_t kMaxRune = U'\U0010FFFF';
inline constexpr int kUTFMax = 4;

struct DecodedRune {
  char32_t rune = kRuneError;
  // Bytes consumed: 1-4, or 0 only for empty input.
  int width = 0;
};

// The first rune of s. Empty s gives {kRuneError, 0}; an invalid byte gives
// {kRuneError, 1}.
DecodedRune DecodeRune(std::string_view s);
// The last rune of s, with the same rules.
DecodedRune DecodeLastRune(std::string_view s);

// True for scalar values: 0..U+10FFFF without the surrogates.
bool ValidRune(char32_t r);
// Bytes needed to encode r, or -1 when r is not a valid rune.
int RuneLen(char32_t r);
// Appends r as UTF-8; an invalid rune appends U+FFFD.
void AppendRune(std::string& out, char32_t r);
std::string EncodeRune(char32_t r);
// True when b may start a rune (it is not a continuation byte).
inline bool RuneStart(unsigned char b) { return (b & 0xC0) != 0x80; }

bool ValidUTF8(std::string_view s);
// s with each run of invalid bytes replaced by one copy of replacement.
std::string ToValidUTF8(std::string_view s, std::string_view replacement);
// s with each invalid byte as its own U+FFFD: as many runes as s counts.
std::string ToValidUTF8EachByte(std::string_view s);

// Number of runes in s.
size_t RuneCount(std::string_view s);
// Byte offset where the rune with this index starts (s.size() when past the end).
size_t ByteOffsetOfRune(std::string_view s, size_t rune_index);
// Index of the rune holding byte_offset (the rune count at or past the end).
size_t RuneOffsetOfByte(std::string_view s, size_t byte_offset);

// Number of UTF-16 code units of s: two for each rune above U+FFFF.
size_t UTF16Count(std::string_view s);
// Byte offset of the rune holding UTF-16 unit `unit` (an offset between the
// two halves of a surrogate pair rounds down to the rune's start).
size_t ByteOffsetOfUTF16(std::string_view s, size_t unit);
// UTF-16 offset of the rune holding byte_offset.
size_t UTF16OffsetOfByte(std::string_view s, size_t byte_offset);
// UTF-16 units of one rune: 2 above U+FFFF, else 1.
inline int UTF16Len(char32_t r) { return r > 0xFFFF && r <= kMaxRune ? 2 : 1; }

// One step of a rune iteration.
struct RuneAt {
  size_t offset = 0;  // byte offset of the rune in the string
  char32_t rune = 0;
  int width = 0;  // bytes of the encoding, 1 for an invalid byte
};

// Iterates the runes of a string as a Go range loop does. The string must
// outlive the iteration.
class Runes {
 public:
  explicit Runes(std::string_view s) : s_(s) {}

  class Iterator {
   public:
    using value_type = RuneAt;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(std::string_view s, size_t offset) : s_(s) { load(offset); }
    const RuneAt& operator*() const { return at_; }
    const RuneAt* operator->() const { return &at_; }
    Iterator& operator++() {
      load(at_.offset + static_cast<size_t>(at_.width));
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_.offset == other.at_.offset; }

   private:
    void load(size_t offset) {
      DecodedRune d = DecodeRune(s_.substr(offset < s_.size() ? offset : s_.size()));
      at_ = RuneAt{offset, d.rune, d.width};
    }
    std::string_view s_;
    RuneAt at_;
  };

  Iterator begin() const { return Iterator(s_, 0); }
  Iterator end() const { return Iterator(s_, s_.size()); }

 private:
  std::string_view s_;
};

}  // namespace base
