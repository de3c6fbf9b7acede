#include "orvo/internal/vec/scanner.h"

#include <charconv>
#include <cmath>
#include <string>

#include "base/ascii.h"

namespace orvo::vec {

namespace {

// The decimal exponent of the leading significant digit of a numeral
// (digits, optional fraction, optional exponent), used to tell an underflow,
// which reads as zero, from an overflow, which fails.
long leadingExponent(std::string_view s) {
  size_t i = 0;
  long intDigits = 0;
  bool seenNonZero = false;
  long fractionZeros = 0;
  while (i < s.size() && base::IsDigit(s[i])) {
    if (s[i] != '0') seenNonZero = true;
    if (seenNonZero) ++intDigits;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && base::IsDigit(s[i])) {
      if (s[i] != '0') seenNonZero = true;
      if (!seenNonZero && intDigits == 0) ++fractionZeros;
      ++i;
    }
  }
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    for (; i < s.size() && base::IsDigit(s[i]); ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return intDigits > 0 ? exponent + intDigits : exponent - fractionZeros;
}

}  // namespace

void scanner::skipSpace() {
  while (pos < text.size() && base::IsMarkupSpace(text[pos])) ++pos;
}

void scanner::skipSep() {
  skipSpace();
  if (pos < text.size() && text[pos] == ',') ++pos;
  skipSpace();
}

bool scanner::number(double* value) {
  size_t i = pos;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t body = i;
  size_t digits = 0;
  while (i < text.size() && base::IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && base::IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && base::IsDigit(text[j])) {
      while (j < text.size() && base::IsDigit(text[j])) ++j;
      i = j;
    }
  }
  std::string_view numeral = text.substr(body, i - body);
  double parsed = 0;
  auto [end, ec] = std::from_chars(numeral.data(), numeral.data() + numeral.size(), parsed);
  if (ec == std::errc::result_out_of_range) {
    if (leadingExponent(numeral) >= 0) return false;
    parsed = 0;
  } else if (ec != std::errc() || end != numeral.data() + numeral.size()) {
    return false;
  }
  if (!std::isfinite(parsed)) return false;
  *value = negative ? -parsed : parsed;
  pos = i;
  return true;
}

std::vector<double> numbers(std::string_view text) {
  std::vector<double> out;
  scanner s{text};
  for (;;) {
    s.skipSep();
    double v = 0;
    if (!s.number(&v)) return out;
    out.push_back(v);
  }
}

}  // namespace orvo::vec
