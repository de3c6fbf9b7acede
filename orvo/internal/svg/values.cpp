/*
 * Turns SVG attribute text into numbers, lengths, dash lists, alignment settings and transforms.
 * The readers keep nothing between calls and answer bad input with an empty optional, the caller's
 * default or a default-constructed result. parseDashes builds on parseLength and parseOpacity on
 * parseNumber, while the results of parseAspect and parseViewBox are what viewBoxTransform
 * combines.
 */
#include "orvo/internal/svg/values.h"

#include <algorithm>
#include <cmath>

#include "orvo/internal/svg/text.h"
#include "orvo/internal/vec/scanner.h"

namespace orvo::svg {

std::optional<double> parseNumber(std::string_view text) {
  vec::scanner s{base::TrimASCIISpace(text)};
  double v = 0;
  if (!s.number(&v) || !s.atEnd()) return std::nullopt;
  return v;
}

double parseOpacity(std::string_view text, double def) {
  bool percent = text.ends_with('%');
  if (percent) text.remove_suffix(1);
  std::optional<double> n = parseNumber(text);
  if (!n) return def;
  double v = percent ? *n / 100 : *n;
  return std::clamp(v, 0.0, 1.0);
}

std::optional<double> parseLength(std::string_view text, double reference) {
  vec::scanner s{base::TrimASCIISpace(text)};
  double v = 0;
  if (!s.number(&v)) return std::nullopt;
  // The text after the number is not trimmed again, so "10 px" leaves " px", which matches no unit
  // and is rejected.
  std::string unit = base::ToLowerASCII(s.text.substr(s.pos));
  struct factor {
    std::string_view unit;
    double perUnit;
  };
  // Font-relative units use fixed sizes, whatever font applies: "2em" gives 32 and "1ex" gives 8.
  static constexpr factor kUnits[] = {
      {"", 1},   {"px", 1},  {"q", 96 / 101.6}, {"pt", 4.0 / 3}, {"mm", 96 / 25.4}, {"pc", 16},
      {"ex", 8}, {"in", 96}, {"cm", 96 / 2.54}, {"em", 16},      {"rem", 16},
  };
  if (unit == "%") return v * reference / 100;
  for (const factor& f : kUnits) {
    if (unit == f.unit) return v * f.perUnit;
  }
  return std::nullopt;
}

std::vector<double> parseDashes(std::string_view text, double reference) {
  if (text == "none") return {};
  std::vector<double> out;
  double sum = 0;
  for (std::string_view item : fields(text, Commas::kSeparate)) {
    std::optional<double> v = parseLength(item, reference);
    // The negated comparison also turns away NaN. One bad item discards the whole list.
    if (!v || !(*v >= 0)) return {};
    out.push_back(*v);
    sum += *v;
  }
  if (!(sum > 0) || !std::isfinite(sum)) return {};
  if (out.size() % 2 == 1) {
    size_t n = out.size();
    // An odd list is repeated once, so 5 3 2 becomes 5 3 2 5 3 2; n is fixed beforehand because
    // push_back grows the vector.
    for (size_t i = 0; i < n; ++i) out.push_back(out[i]);
  }
  return out;
}

aspect parseAspect(std::string_view text) {
  std::vector<std::string_view> words = fields(text, Commas::kKeep);
  if (!words.empty() && words.front() == "defer") words.erase(words.begin());
  if (words.empty()) return {};
  if (words[0] == "none") return {true, 0.5, 0.5, false};
  std::string_view w = words[0];
  auto align = [](std::string_view s) -> std::optional<double> {
    if (s == "Min") return 0.0;
    if (s == "Mid") return 0.5;
    if (s == "Max") return 1.0;
    return std::nullopt;
  };
  if (w.size() != 8 || w[0] != 'x' || w[4] != 'Y') return {};
  std::optional<double> ax = align(w.substr(1, 3));
  std::optional<double> ay = align(w.substr(5, 3));
  if (!ax || !ay) return {};
  return {false, *ax, *ay, words.size() > 1 && words[1] == "slice"};
}

std::optional<vec::box> parseViewBox(std::string_view text) {
  std::vector<double> v = vec::numbers(text);
  if (v.size() != 4 || !(v[2] > 0) || !(v[3] > 0)) return std::nullopt;
  return vec::box{v[0], v[1], v[2], v[3]};
}

vec::matrix viewBoxTransform(const aspect& par, const vec::box& view, double width, double height) {
  if (view.w <= 0 || view.h <= 0) return {};
  double sx = width / view.w, sy = height / view.h;
  if (par.none) return {sx, 0, 0, sy, -view.x * sx, -view.y * sy};
  // Fitting 24x24 into 48x24 gives sx 2 and sy 1. Meet picks 1 and leaves 24 of width, of which ax
  // 0.5 puts 12 on the left; slice picks 2 and overflows the height.
  double s = par.slice ? std::max(sx, sy) : std::min(sx, sy);
  return {s,
          0,
          0,
          s,
          par.ax * (width - view.w * s) - view.x * s,
          par.ay * (height - view.h * s) - view.y * s};
}

}  // namespace orvo::svg
