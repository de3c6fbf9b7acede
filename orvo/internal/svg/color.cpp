/*
 * Reads SVG colour and paint text into values whose channels run from 0 to 1. Paint text enters
 * through parsePaint, which settles "none", currentColor and url(...) itself and hands the rest to
 * parseColor; that picks the hex, rgb, hsl or named form from the look of the text. No state is
 * kept between calls. A failure at any step travels up as an absent value, except in urlID, which
 * answers with an empty string.
 */
#include "base/color.h"

#include <algorithm>
#include <cmath>

#include "orvo/internal/svg/text.h"
#include "orvo/internal/svg/values.h"

namespace orvo::svg {

namespace {

// Clamps to 0..1; a value that is not a number becomes 0.
double clampUnit(double v) {
  // Written as a negation because every comparison with NaN is false: v <= 0 would let it through.
  if (!(v > 0)) return 0;
  return v > 1 ? 1 : v;
}

// SVG's colour arguments: commas and white space, "/" only before the alpha.
constexpr base::ColorArgSyntax kSyntax{
    .SlashBeforeAlphaOnly = true, .AnySpace = true, .Number = &parseNumber};

}  // namespace

std::optional<rgba> parseHex(std::string_view digits) {
  std::optional<base::StraightRGBA8> c = base::ParseHexRGBA(digits);
  if (!c) return std::nullopt;
  return rgba{c->R / 255.0, c->G / 255.0, c->B / 255.0, c->A / 255.0};
}

std::optional<rgba> parseRGB(std::string_view inner) {
  std::optional<std::vector<base::ColorArg>> args = base::ParseRGBArgs(inner, kSyntax);
  if (!args) return std::nullopt;
  // Alpha starts at 1, so three arguments give an opaque colour. The loop fills one slot per
  // argument and relies on getting at most four.
  double c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < args->size(); ++i) {
    const base::ColorArg& arg = (*args)[i];
    // "50%" becomes 0.5 in any slot. A plain 128 in a colour slot becomes 128/255, about 0.502,
    // while a plain alpha such as 0.5 is taken as it is.
    c[i] = arg.Percent ? arg.Number / 100 : i < 3 ? arg.Number / 255 : arg.Number;
  }
  return rgba{clampUnit(c[0]), clampUnit(c[1]), clampUnit(c[2]), clampUnit(c[3])};
}

std::optional<rgba> parseHSL(std::string_view inner) {
  std::vector<std::string_view> args = base::SplitColorArgs(inner, kSyntax);
  if (args.size() != 3 && args.size() != 4) return std::nullopt;
  std::string_view hueText = args[0];
  double factor = 1;
  struct unit {
    std::string_view suffix;
    double factor;
  };
  // "grad" has to be tried before "rad", since "100grad" also ends with "rad" and would leave
  // "100g" behind. Here 100grad becomes 100 * 0.9 = 90 degrees; a hue without a suffix is in
  // degrees already.
  for (const unit& u :
       {unit{"deg", 1}, unit{"grad", 0.9}, unit{"rad", 57.29577951308232}, unit{"turn", 360}}) {
    if (hueText.ends_with(u.suffix)) {
      hueText.remove_suffix(u.suffix.size());
      factor = u.factor;
      break;
    }
  }
  std::optional<double> hueNumber = parseNumber(hueText);
  if (!hueNumber) return std::nullopt;
  // fmod keeps the sign of its first argument, so -30 stays -30 and is lifted to 330 below. An
  // infinite product gives NaN, which the next line refuses.
  double hue = std::fmod(*hueNumber * factor, 360);
  if (!std::isfinite(hue)) return std::nullopt;
  if (hue < 0) hue += 360;
  double sl[2];
  for (int i = 0; i < 2; ++i) {
    std::string_view t = args[1 + i];
    if (!t.ends_with('%')) return std::nullopt;
    std::optional<double> n = parseNumber(t.substr(0, t.size() - 1));
    if (!n) return std::nullopt;
    sl[i] = clampUnit(*n / 100);
  }
  double alpha = 1;
  if (args.size() == 4) {
    std::optional<base::ColorArg> arg = base::ParseColorArg(args[3], kSyntax);
    if (!arg) return std::nullopt;
    alpha = clampUnit(arg->Percent ? arg->Number / 100 : arg->Number);
  }
  double s = sl[0], l = sl[1];
  // With hue 120, s 1 and l 0.5, a is 0.5. channel(0) has k = 4 and gives 0, channel(8) has k = 0
  // and gives 1, channel(4) has k = 8 and gives 0: pure green.
  double a = s * std::min(l, 1 - l);
  auto channel = [&](double n) {
    double k = std::fmod(n + hue / 30, 12);
    return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
  };
  return rgba{channel(0), channel(8), channel(4), alpha};
}

std::optional<rgba> parseColor(std::string_view text) {
  text = base::TrimASCIISpace(text);
  size_t icc = text.find("icc-color(");
  // "#cd853f icc-color(...)" keeps only "#cd853f". Text that begins with icc-color( has no colour
  // in front to keep and is left whole.
  if (icc != std::string_view::npos && icc > 0) text = base::TrimASCIISpace(text.substr(0, icc));
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') return parseHex(text.substr(1));
  std::string low = base::ToLowerASCII(text);
  size_t paren = low.find('(');
  if (paren != std::string::npos && paren > 0 && low.back() == ')') {
    std::string_view name = std::string_view(low).substr(0, paren);
    // The bracket found and the closing one are both left out: "rgb(1,2,3)" has 10 characters and
    // paren 3, so 5 remain, "1,2,3". The view points into low, which must outlive the call it is
    // passed to.
    std::string_view inner = std::string_view(low).substr(paren + 1, low.size() - paren - 2);
    if (name == "rgb" || name == "rgba") return parseRGB(inner);
    if (name == "hsl" || name == "hsla") return parseHSL(inner);
    return std::nullopt;
  }
  if (low == "transparent") return rgba{0, 0, 0, 0};
  return namedColor(low);
}

std::optional<paintSpec> parsePaint(std::string_view text) {
  if (text == "none") return paintSpec{};
  if (base::EqualFoldASCII(text, "currentColor"))
    return paintSpec{PaintKind::kCurrent, {}, {}, PaintKind::kNone};
  if (text.starts_with("url(")) {
    std::string id = urlID(text);
    if (id.empty()) return std::nullopt;
    paintSpec p{PaintKind::kRef, {}, std::move(id), PaintKind::kNone};
    size_t close = text.find(')');
    std::string_view rest = close == std::string_view::npos
                                ? std::string_view()
                                : base::TrimASCIISpace(text.substr(close + 1));
    if (rest.empty()) return p;
    std::optional<paintSpec> fallback = parsePaint(rest);
    // A second reference as the fallback makes the whole paint invalid. "url(#a) red" gives a
    // reference to a, with kColor as the fallback kind and red in color.
    if (!fallback || fallback->kind == PaintKind::kRef) return std::nullopt;
    p.fallback = fallback->kind;
    p.color = fallback->color;
    return p;
  }
  std::optional<rgba> c = parseColor(text);
  if (!c) return std::nullopt;
  return paintSpec{PaintKind::kColor, *c, {}, PaintKind::kNone};
}

std::string urlID(std::string_view text) {
  text = base::TrimASCIISpace(text);
  if (!text.starts_with("url(")) return {};
  text.remove_prefix(4);
  size_t close = text.find(')');
  // What follows the first bracket is the fallback, which parsePaint reads. For url("#a") red the
  // text shrinks to "#a" in quotes, then to #a, and the result is a.
  if (close != std::string_view::npos) text = text.substr(0, close);
  text = base::TrimASCIISpace(text);
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  if (!text.starts_with('#')) return {};
  return std::string(text.substr(1));
}

}  // namespace orvo::svg
