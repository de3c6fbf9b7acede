/*
 * Scans one name and its parenthesized numbers at a time, turns them into a matrix and multiplies
 * it onto the right of the running product. Any failure returns at once with a fresh identity, so
 * a partial product never escapes.
 */
#include "orvo/internal/vec/transform_list.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <span>

#include "orvo/internal/vec/scanner.h"

namespace orvo::vec {

namespace {

bool isNameByte(char c) {
  // char may be signed, so the cast is needed for the 0x80 test. Bytes of non-ASCII letters count
  // as part of the name, and the lookup then rejects it whole.
  unsigned char u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || u >= 0x80;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

std::optional<matrix> named(std::string_view name, std::span<const double> v) {
  size_t n = v.size();
  if (name == "matrix" && n == 6) return matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
  if (name == "translate" && (n == 1 || n == 2)) return matrix::translate(v[0], n == 2 ? v[1] : 0);
  if (name == "scale" && (n == 1 || n == 2)) return matrix::scale(v[0], n == 2 ? v[1] : v[0]);
  if (name == "rotate" && (n == 1 || n == 3)) {
    double a = radians(v[0]);
    matrix r{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
    if (n == 1) return r;
    // Moves the centre to the origin, rotates, then moves it back: rotate(90 10 0) leaves (10, 0)
    // where it is.
    return matrix::translate(v[1], v[2]).mul(r).mul(matrix::translate(-v[1], -v[2]));
  }
  if (name == "skewX" && n == 1) return matrix{1, 0, std::tan(radians(v[0])), 1, 0, 0};
  if (name == "skewY" && n == 1) return matrix{1, std::tan(radians(v[0])), 0, 1, 0, 0};
  return std::nullopt;
}

}  // namespace

matrix parseTransform(std::string_view text) {
  matrix result;
  scanner s{text};
  for (;;) {
    s.skipSep();
    if (s.atEnd()) return result;
    size_t nameStart = s.pos;
    while (!s.atEnd() && isNameByte(s.text[s.pos])) ++s.pos;
    std::string_view name = text.substr(nameStart, s.pos - nameStart);
    s.skipSpace();
    if (s.atEnd() || s.text[s.pos] != '(') return matrix{};
    ++s.pos;
    double values[6];
    size_t count = 0;
    for (;;) {
      s.skipSep();
      if (!s.atEnd() && s.text[s.pos] == ')') {
        ++s.pos;
        break;
      }
      // The count is tested first, so a seventh number is never written past the end of values.
      if (count == 6 || !s.number(&values[count])) return matrix{};
      ++count;
    }
    std::optional<matrix> m = named(name, std::span<const double>(values, count));
    if (!m) return matrix{};
    result = result.mul(*m);
  }
}

}  // namespace orvo::vec
