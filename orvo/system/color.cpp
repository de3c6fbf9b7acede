/*
 * Turns short colour texts into platform::Color values, and window backgrounds into a light and a
 * dark one. parseColor trims and lowers the text and picks a reader by its prefix; rgb forms go
 * through rgbColor, which has the arguments split with kSyntax and scales each one in component.
 * parseBackground looks for the pair form first and gives each half, or the whole text, back to
 * parseColor.
 */
#include "orvo/system/color.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/color.h"
#include "base/quote.h"

namespace orvo {
namespace {

// The system's number reader: a leading plus sign is taken too.
std::optional<double> number(std::string_view field) {
  // from_chars takes a minus sign but no plus. "+1" becomes "1", while "+-5" keeps its plus and is
  // refused below.
  if (field.starts_with('+') && field.size() > 1 && field[1] != '-') field.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be a number: "12px" stops at the "p" and is refused.
  if (field.empty() || ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// Window backgrounds separate arguments with commas, spaces or "/" anywhere.
constexpr base::ColorArgSyntax kSyntax{.Number = &number};

// One component: "50%" is half of 255; an alpha is a fraction of 255.
uint8_t component(base::ColorArg arg, bool alpha) {
  // An alpha of 50% and one of 0.5 both give 127.5, which rounds to 128.
  double value = arg.Percent ? arg.Number / 100 * 255 : alpha ? 255 * arg.Number : arg.Number;
  // clamp would let a NaN through, and converting that to an integer is undefined.
  if (std::isnan(value)) value = 0;
  value = std::clamp(value, 0.0, 255.0);
  return static_cast<uint8_t>(std::round(value));
}

std::optional<platform::Color> rgbColor(std::string_view text) {
  size_t open = text.find('(');
  size_t close = text.rfind(')');
  // With close before open, as in "rgb)1,2,3(", the unsigned length below would wrap round.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  std::optional<std::vector<base::ColorArg>> args =
      base::ParseRGBArgs(text.substr(open + 1, close - open - 1), kSyntax);
  if (!args) return std::nullopt;
  // Three arguments leave the alpha at 255, opaque. The loop writes one slot per argument, so
  // ParseRGBArgs must never give more than four.
  uint8_t channels[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < args->size(); ++i) channels[i] = component((*args)[i], /*alpha=*/i == 3);
  return platform::Color{.R = channels[0], .G = channels[1], .B = channels[2], .A = channels[3]};
}

}  // namespace

base::Result<platform::Color> parseColor(std::string_view text) {
  std::string lowered = base::ToLowerASCII(base::TrimASCIISpace(text));
  std::optional<platform::Color> color;
  if (lowered == "transparent") {
    color = platform::Color{};
  } else if (lowered.starts_with('#')) {
    color = base::ParseHexRGBA(std::string_view(lowered).substr(1));
  } else if (lowered.starts_with("rgb")) {
    color = rgbColor(lowered);
  }
  if (!color) return base::Fail(base::Errorf("orvo: invalid color {}", base::Quote(lowered)));
  return *color;
}

base::Result<Background> parseBackground(std::string_view text) {
  std::string lowered = base::ToLowerASCII(base::TrimASCIISpace(text));
  constexpr std::string_view kPair = "light-dark(";
  if (lowered.size() <= 10 || !lowered.starts_with(kPair)) {
    base::Result<platform::Color> color = parseColor(text);
    if (!color) return base::Fail(color.error());
    return Background{.Light = *color, .Dark = *color};
  }
  auto invalid = [&] {
    return base::Fail(base::Errorf("orvo: invalid color {}", base::Quote(text)));
  };
  // "light-dark()" is just one character longer than the prefix, so there is nothing between the
  // parentheses to split.
  if (!lowered.ends_with(')') || lowered.size() == kPair.size() + 1) return invalid();
  std::string_view inner = std::string_view(lowered).substr(kPair.size());
  inner.remove_suffix(1);
  // Commas inside a component's own parentheses, as in rgb(0, 0, 0), do not
  // split the pair: the first top-level comma with a colour on each side does.
  int depth = 0;
  // In "rgba(0,0,0,0.5),transparent" the first three commas are at depth 1 and are passed over;
  // the fourth splits the pair. Spaces round a half are left for parseColor to trim.
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '(') ++depth;
    if (inner[i] == ')') --depth;
    if (inner[i] != ',' || depth != 0) continue;
    base::Result<platform::Color> light = parseColor(inner.substr(0, i));
    base::Result<platform::Color> dark = parseColor(inner.substr(i + 1));
    if (light && dark) return Background{.Light = *light, .Dark = *dark};
  }
  return invalid();
}

}  // namespace orvo
