#include "orvo/internal/vec/scanner.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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

// Most numerals in drawings are short: at most 15 digits, so that their
// digits m are a whole number a double holds exactly, and a decimal exponent e
// of at most 22 either way, so that 10^|e| is exact too. Their value is then
// one correctly rounded multiply or divide, m * 10^e, the very double a full
// decimal conversion gives.
constexpr size_t kExactDigits = 15;
constexpr long kExactExponent = 22;

bool exactValue(uint64_t m, long e, double* value) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (e < -kExactExponent || e > kExactExponent) return false;
  double v = static_cast<double>(m);
  *value = e < 0 ? v / kPow10[-e] : v * kPow10[e];
  return true;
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
  // The digits as a whole number while they fit, and the power of ten that
  // scales it.
  uint64_t m = 0;
  long e = 0;
  for (; i < text.size() && base::IsDigit(text[i]); ++i, ++digits) {
    m = m * 10 + static_cast<uint64_t>(text[i] - '0');
    if (digits == kExactDigits) m = 0;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && base::IsDigit(text[i]); ++i, ++digits) {
      m = m * 10 + static_cast<uint64_t>(text[i] - '0');
      if (digits == kExactDigits) m = 0;
      --e;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool below = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) below = text[j++] == '-';
    if (j < text.size() && base::IsDigit(text[j])) {
      long x = 0;
      for (; j < text.size() && base::IsDigit(text[j]); ++j) {
        // Beyond this the exact reading is out of reach anyway.
        if (x <= 4 * kExactExponent) x = x * 10 + (text[j] - '0');
      }
      e += below ? -x : x;
      i = j;
    }
  }
  std::string_view numeral = text.substr(body, i - body);
  double parsed = 0;
  if (digits > kExactDigits || !exactValue(m, e, &parsed)) {
    auto [end, ec] = std::from_chars(numeral.data(), numeral.data() + numeral.size(), parsed);
    if (ec == std::errc::result_out_of_range) {
      if (leadingExponent(numeral) >= 0) return false;
      parsed = 0;
    } else if (ec != std::errc() || end != numeral.data() + numeral.size()) {
      return false;
    }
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
