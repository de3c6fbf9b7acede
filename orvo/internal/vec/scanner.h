#pragma once

// The number scanner shared by every numeric attribute: SVG's number grammar
// (optional sign, digits with an optional fraction, an exponent only when a
// digit follows it) and its separators (white space, at most one comma, white
// space). Reading stops at the first character that does not fit, so "1.5.5"
// is the two numbers 1.5 and 0.5 and "10-5" is 10 and -5.

#include <cstddef>
#include <string_view>
#include <vector>

namespace orvo::vec {

struct scanner {
  std::string_view text;
  size_t pos = 0;

  bool atEnd() const { return pos >= text.size(); }
  // Skips white space, at most one comma, then white space.
  void skipSep();
  void skipSpace();
  // Reads one number into *value. On failure (no number here, or a value
  // that overflows to infinity) returns false and leaves pos alone.
  bool number(double* value);
};

// Numbers separated by separators, up to the first thing that is not one;
// what follows is ignored.
std::vector<double> numbers(std::string_view text);

}  // namespace orvo::vec
