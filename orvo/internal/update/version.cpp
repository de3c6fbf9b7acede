/*
 * Ranks two version strings by cutting each into a main and a pre-release part and comparing these
 * field by field. The main parts decide first; the pre-release parts count only when the main
 * parts rank equal. The pieces are views into the caller's strings, so splitting copies no text.
 */
#include "orvo/internal/update/version.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace orvo::update {
namespace {

std::optional<int64_t> decimalField(std::string_view field) {
  std::string_view digits = field;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parsed with the sign in place so that the most negative value fits.
  std::string text = negative ? "-" : "";
  // A plus sign is left out because from_chars does not accept one.
  text.append(digits);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits that overflow int64 give no number, so the caller ranks the field as text.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits at the first '.' and advances; the last field leaves text empty and
// sets `done`.
std::string_view nextField(std::string_view& text, bool& done) {
  size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    std::string_view field = text;
    text = {};
    done = true;
    return field;
  }
  std::string_view field = text.substr(0, dot);
  text.remove_prefix(dot + 1);
  return field;
}

int compareFields(std::string_view a, std::string_view b) {
  bool a_done = false;
  bool b_done = false;
  while (!a_done || !b_done) {
    std::string_view fa = a_done ? std::string_view() : nextField(a, a_done);
    // A side that has run out yields empty fields: 1.2 against 1.2.0 compares "" with "0" in the
    // third round and ranks lower.
    std::string_view fb = b_done ? std::string_view() : nextField(b, b_done);
    if (fa == fb) continue;
    if (fa.empty()) return -1;
    if (fb.empty()) return 1;
    std::optional<int64_t> na = decimalField(fa);
    std::optional<int64_t> nb = decimalField(fb);
    if (!na && !nb) return fa < fb ? -1 : 1;
    if (!na) return 1;
    if (!nb) return -1;
    // Fields such as 01 and 1 differ as text but are equal as numbers, so the loop goes on to the
    // next field.
    if (*na != *nb) return *na < *nb ? -1 : 1;
  }
  return 0;
}

struct Parts {
  std::string_view main;
  std::string_view pre;
};

Parts split(std::string_view v) {
  if (v.starts_with('v')) v.remove_prefix(1);
  // The build part goes first, so that the dash in 1.0+a-b does not start a pre-release.
  if (size_t plus = v.find('+'); plus != std::string_view::npos) v = v.substr(0, plus);
  size_t dash = v.find('-');
  if (dash == std::string_view::npos) return {v, {}};
  return {v.substr(0, dash), v.substr(dash + 1)};
}

}  // namespace

int Compare(std::string_view a, std::string_view b) {
  Parts pa = split(a);
  Parts pb = split(b);
  if (int main = compareFields(pa.main, pb.main); main != 0) return main;
  if (pa.pre == pb.pre) return 0;
  // An empty pre-release means a release and ranks highest, the reverse of how compareFields
  // treats an empty field, so it is settled before that call.
  if (pa.pre.empty()) return 1;
  if (pb.pre.empty()) return -1;
  return compareFields(pa.pre, pb.pre);
}

}  // namespace orvo::update
