#pragma once

// Package-private: the cursor the record binder (json_binder.h) reads JSON
// text with. It never builds a tree and never copies the text: views it
// returns point into the text given to it and live as long as that does
// (except key(), which may point into the reader).
//
// The reader checks the grammar as it goes, with the rules of base's
// CheckJSON, so a reply is walked once rather than checked and then walked.
// Text that breaks the grammar puts the reader in a failed state: from then on
// peek shows '\0' and more() is false, and finish() says the text was not one
// value. The reader does not say what is wrong; the caller asks CheckJSON for
// the exact error, which also judges what the reader never reached.
//
// Thread contract: one reader belongs to one thread.

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/function_ref.h"
#include "base/json_raw.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kuvo::zibapi::detail {

// A cursor over JSON text. Each call reads what the text holds next; the
// caller asks peek first to choose the call.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The first byte of the next value or delimiter, after white space; '\0' at
  // the end or once the reader failed.
  char peek() {
    skipSpace();
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  // Consumes a null if one is next; true when it did.
  bool skipNull() {
    if (peek() != 'n') return false;
    token();
    return true;
  }
  // token, number, stringLiteral and enter read the value that peek showed:
  // they skip no white space before it, which peek has done.

  // Consumes a literal (true, false, null) or number and returns its text.
  std::string_view token();
  // Consumes a number and returns its text; empty, and the reader failed,
  // when what is next is not one. `small` tells whether it is an integer of
  // at most 18 digits, which no int64_t overflows; if so `value` holds it,
  // read in the same pass.
  std::string_view number(bool& small, int64_t& value);
  // Consumes a string literal and returns it, quotes included. Plain is set
  // when it holds only ASCII without escapes, so its bytes between the quotes
  // are its value.
  std::string_view stringLiteral(bool& plain) {
    if (at_ < text_.size() && text_[at_] == '"') {
#if defined(__SSE2__)
      // Most values are short plain text: when the 16 bytes after the quote
      // hold the closing one before any other byte a scan stops at, the
      // literal ends there.
      if (text_.size() - at_ > 16) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + at_ + 1));
        const __m128i quotes = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
        // Signed bytes: from 0x80 up they are negative, so below a space too.
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(quotes, _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))),
                         _mm_cmplt_epi8(block, _mm_set1_epi8(0x20)));
        const auto stopMask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        const auto quoteMask = static_cast<unsigned>(_mm_movemask_epi8(quotes));
        if (stopMask != 0 && (stopMask & (0u - stopMask)) == (quoteMask & (0u - quoteMask))) {
          plain = true;
          const size_t end = at_ + 2 + static_cast<size_t>(std::countr_zero(stopMask));
          const std::string_view literal = slice(at_, end);
          at_ = end;
          return literal;
        }
      }
#endif
      const size_t end = stringEnd(at_, plain);
      if (end != std::string_view::npos) {
        const std::string_view literal = slice(at_, end);
        at_ = end;
        return literal;
      }
    }
    return failedLiteral(plain);
  }
  // Consumes one whole value and returns its exact text.
  std::string_view skipValue();
  // The number of elements of the array that peek showed, read ahead without
  // moving the cursor, so that a list can be made at its final size. The text
  // ahead is not checked yet: for text that is not JSON the count may be
  // wrong, but never more than its bytes could hold.
  size_t countElements() const;
  // The exact texts of the elements of the array that peek showed, each
  // without the white space around it, found as countElements finds them
  // and not read; the reader moves past the array. What is checked is only
  // what lies between the elements (white space and single commas), that
  // the array closes with a bracket and the nesting limit: a caller reads
  // each element with a reader of its own. Empty, and the reader failed,
  // when those do not hold.
  std::vector<std::string_view> elementTexts();
  // elementTexts taken up inside an array at `from`, where an element starts
  // after white space, if any: the array's first (a bracket there closes it
  // empty), or one after the elements before it and their comma. The texts
  // from there; the reader's depth is the one it had at the array's '['.
  // After each comma between elements, `known` is asked about the comma's
  // place and the next element's start: when it says true the rest of the
  // array is known to the caller, and the scan stops there, the start in
  // *stoppedAt and the reader failed or not as it stands. Otherwise
  // *stoppedAt is npos and the reader moves past the array as elementTexts
  // does.
  std::vector<std::string_view> elementTextsFrom(size_t from, bool first,
                                                 base::FunctionRef<bool(size_t, size_t)> known,
                                                 size_t* stoppedAt);
  // Consumes the '{' or '[' that peek showed.
  void enter() {
    if (at_ >= text_.size() || (text_[at_] != '{' && text_[at_] != '[')) {
      fail();
      return;
    }
    if (open(text_[at_])) fresh_ = true;
  }
  // Before each member or element: true when one follows (its comma consumed),
  // false at the closing bracket (consumed) or on failure.
  bool more() {
    skipSpace();
    if (at_ < text_.size()) {
      const char c = text_[at_];
      // Most often a comma after a member or element.
      if (c == ',' && !fresh_ && depth_ > 0) {
        ++at_;
        return true;
      }
      // Then the first member or element.
      if (fresh_ && c != ',' && c != '}' && c != ']') {
        fresh_ = false;
        return true;
      }
    }
    return closeOrFirst();
  }
  // Consumes a member's name and colon; returns the name, decoded. The view is
  // valid until the next call.
  std::string_view key();
  // The text after the opening quote of the member's name that is next, or
  // empty when no quote is next, so that a caller can match a name in place
  // instead of reading it with key(): a name of printable ASCII without
  // quotes or backslashes is written exactly so when its bytes are followed
  // there by a quote. Valid as long as the text.
  std::string_view nameAhead() {
    skipSpace();
    if (at_ < text_.size() && text_[at_] == '"') return text_.substr(at_ + 1);
    return {};
  }
  // Consumes the name nameAhead showed, `size` bytes between its quotes, and
  // the colon after it.
  void skipName(size_t size) {
    at_ += size + 2;
    skipSpace();
    if (at_ < text_.size() && text_[at_] == ':') {
      ++at_;
      return;
    }
    fail();
  }
  // Where the cursor stands in the text: at the byte peek showed, or just
  // past what was consumed.
  size_t offset() const { return at_; }
  // True when the text was exactly one valid value, read to its end with only
  // white space after it.
  bool finish();
  // True once the reader met text that is not JSON.
  bool failed() const { return failed_; }

 private:
  void skipSpace() {
    // Most values and names follow their delimiter without space.
    while (at_ < text_.size() && text_[at_] <= ' ' && base::IsJSONSpace(text_[at_])) ++at_;
  }
  std::string_view slice(size_t from, size_t to) const { return {text_.data() + from, to - from}; }
  // Marks the text as not JSON and moves to its end, so every later call
  // reads nothing.
  void fail();
  // The element texts of an array scanned from `scan` (outside any string,
  // at the array's own level, where an element starts after white space);
  // first, known and stoppedAt as for elementTextsFrom, or null.
  std::vector<std::string_view> elementsFrom(size_t scan, bool first,
                                             const base::FunctionRef<bool(size_t, size_t)>* known,
                                             size_t* stoppedAt);
  // The end of the string literal whose quote is at `from`, or npos when it
  // is not a valid literal. Plain as for stringLiteral.
  size_t stringEnd(size_t from, bool& plain) const;
  // The end of the number or literal starting at `from`, or npos.
  size_t scalarEnd(size_t from) const;
  // The end of the number starting at `from`, or npos.
  size_t numberEnd(size_t from) const;
  // more() at a closing bracket, before the first member or element, or at a
  // fault.
  bool closeOrFirst();
  // What stringLiteral reads when no valid literal is next.
  std::string_view failedLiteral(bool& plain);
  // Opens a container at the current byte; false past the nesting limit.
  bool open(char bracket) {
    // As CheckJSON counts: a container, even an empty one, opened inside the
    // limit's number of others is too deep.
    if (depth_ >= kMaxDepth) {
      fail();
      return false;
    }
    const uint64_t bit = uint64_t{1} << (depth_ % 64);
    if (bracket == '{') {
      objects_[depth_ / 64] |= bit;
    } else {
      objects_[depth_ / 64] &= ~bit;
    }
    ++depth_;
    ++at_;
    return true;
  }
  // Whether the innermost open container is an object.
  bool inObject() const { return (objects_[(depth_ - 1) / 64] >> ((depth_ - 1) % 64) & 1) != 0; }

  static constexpr size_t kMaxDepth = base::detail::kMaxJSONDepth;

  std::string_view text_;
  size_t at_ = 0;
  bool failed_ = false;
  // After enter(): the next member or element is the first, so no comma
  // comes before it.
  bool fresh_ = false;
  // The containers entered and not yet closed: depth_ of them, a bit per
  // level set for an object and clear for an array.
  size_t depth_ = 0;
  std::array<uint64_t, (kMaxDepth + 63) / 64> objects_{};
  std::string keyScratch_;  // an escaped or non-ASCII name, decoded
};

// For tests: while `baseline` is true, countElements reads its blocks with
// the instructions every x86-64 processor has, even where wider ones exist.
void UseBaselineBlockScanForTesting(bool baseline);

}  // namespace kuvo::zibapi::detail
