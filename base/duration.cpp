#include "base/duration.h"

#include <cstdint>

namespace base {

namespace {

// Writes the last `precision` decimal digits of v as a fraction in front of
// `end` (dropping trailing zeros, and the dot when nothing remains) and returns
// the new start and v without those digits.
char* writeFraction(char* end, uint64_t& v, int precision) {
  bool print = false;
  for (int i = 0; i < precision; ++i) {
    auto digit = static_cast<char>(v % 10);
    print = print || digit != 0;
    if (print) *--end = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) *--end = '.';
  return end;
}

char* writeInteger(char* end, uint64_t v) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  return end;
}

}  // namespace

std::string FormatDuration(Duration d) {
  constexpr uint64_t kMicrosecond = 1000;
  constexpr uint64_t kMillisecond = 1000 * kMicrosecond;
  constexpr uint64_t kSecond = 1000 * kMillisecond;

  char buffer[32];
  char* end = buffer + sizeof buffer;
  char* w = end;
  const int64_t count = d.count();
  const bool negative = count < 0;
  // Unsigned negation keeps the most negative value exact.
  uint64_t u = negative ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);

  if (u < kSecond) {
    *--w = 's';
    int precision = 0;
    if (u == 0) return "0s";
    if (u < kMicrosecond) {
      *--w = 'n';
    } else if (u < kMillisecond) {
      precision = 3;
      *--w = '\xB5';
      *--w = '\xC2';
    } else {
      precision = 6;
      *--w = 'm';
    }
    w = writeFraction(w, u, precision);
    w = writeInteger(w, u);
  } else {
    *--w = 's';
    w = writeFraction(w, u, 9);
    w = writeInteger(w, u % 60);
    u /= 60;
    if (u > 0) {
      *--w = 'm';
      w = writeInteger(w, u % 60);
      u /= 60;
      if (u > 0) {
        *--w = 'h';
        w = writeInteger(w, u);
      }
    }
  }
  if (negative) *--w = '-';
  return std::string(w, end);
}

}  // namespace base
