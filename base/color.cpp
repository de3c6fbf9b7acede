/*
 * Turns hex digits and functional colour arguments into values, and straight 8-bit colours into
 * premultiplied floats. Functional text is first split into fields, and each field is then read
 * through the caller's Number function. One bad digit, field or count refuses the whole input, so
 * no partial colour gets out. The split fields are views into the caller's text and must not
 * outlive it.
 */
#include "base/color.h"

#include <algorithm>

#include "base/ascii.h"

namespace base {

// Only products and quotients: no contraction can change these bits, so the
// display list's images do not depend on how base is compiled.
std::array<float, 4> StraightRGBA8::Premul(float opacity) const {
  // With R 255, A 51 and opacity 0.5, a is 0.1 and so is red. The opacity is not clamped here.
  float a = opacity * static_cast<float>(A) / 255;
  return {static_cast<float>(R) / 255 * a, static_cast<float>(G) / 255 * a,
          static_cast<float>(B) / 255 * a, a};
}

std::optional<StraightRGBA8> ParseHexRGBA(std::string_view digits) {
  size_t n = digits.size();
  // This check also bounds the writes to d, which has room for eight digits.
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  int d[8] = {};
  for (size_t i = 0; i < n; ++i) {
    d[i] = HexValue(digits[i]);
    if (d[i] < 0) return std::nullopt;
  }
  // A short digit is doubled: A is 10, and 10 * 17 is 170, or 0xAA, so F reaches the full 255.
  auto single = [&](size_t i) { return static_cast<uint8_t>(d[i] * 17); };
  auto pair = [&](size_t i) { return static_cast<uint8_t>(d[i] * 16 + d[i + 1]); };
  if (n <= 4)
    return StraightRGBA8{single(0), single(1), single(2), n == 4 ? single(3) : uint8_t{255}};
  return StraightRGBA8{pair(0), pair(2), pair(4), n == 8 ? pair(6) : uint8_t{255}};
}

std::vector<std::string_view> SplitColorArgs(std::string_view inner, const ColorArgSyntax& syntax) {
  auto space = [&](char c) { return syntax.AnySpace ? IsSpace(c) : c == ' '; };
  // With "/" only before the alpha, every "/" is a field of its own, as if
  // surrounded by spaces, and the count decides below.
  bool slashField = syntax.SlashBeforeAlphaOnly;
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < inner.size()) {
    char c = inner[i];
    // Runs of separators are skipped one by one, so "1,,2" gives two fields and never an empty
    // one.
    if (space(c) || c == ',' || (c == '/' && !slashField)) {
      ++i;
      continue;
    }
    if (c == '/') {
      out.push_back(inner.substr(i++, 1));
      continue;
    }
    size_t from = i;
    while (i < inner.size() && !space(inner[i]) && inner[i] != ',' && inner[i] != '/') ++i;
    out.push_back(inner.substr(from, i - from));
  }
  if (!slashField) return out;
  auto slashes = std::count(out.begin(), out.end(), "/");
  if (slashes == 0) return out;
  // "1 2 3 / 50%" arrives as five fields with the slash at index 3, which is dropped. "1 2 3 /"
  // has four and is refused.
  if (slashes == 1 && out.size() == 5 && out[3] == "/") return {out[0], out[1], out[2], out[4]};
  return {};
}

std::optional<ColorArg> ParseColorArg(std::string_view text, const ColorArgSyntax& syntax) {
  ColorArg arg;
  arg.Percent = text.ends_with('%');
  // Only one "%" is taken off, so "3%%" hands "3%" to Number, and a lone "%" hands it an empty
  // text.
  if (arg.Percent) text.remove_suffix(1);
  std::optional<double> n = syntax.Number(text);
  if (!n) return std::nullopt;
  arg.Number = *n;
  return arg;
}

std::optional<std::vector<ColorArg>> ParseRGBArgs(std::string_view inner,
                                                  const ColorArgSyntax& syntax) {
  std::vector<std::string_view> fields = SplitColorArgs(inner, syntax);
  // The empty list for a misplaced slash is refused here as well.
  if (fields.size() != 3 && fields.size() != 4) return std::nullopt;
  std::vector<ColorArg> args;
  for (std::string_view field : fields) {
    std::optional<ColorArg> arg = ParseColorArg(field, syntax);
    if (!arg) return std::nullopt;
    args.push_back(*arg);
  }
  return args;
}

}  // namespace base
