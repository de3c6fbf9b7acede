/*
 * Parses, mixes and composites colours, with 8-bit sRGB as the plain path and a fixed-point
 * extension for results outside it. Mixes that meet an extension, and Oklab mixes, read their ends
 * through extended(), interpolate in double and finish in fromWide, which decides whether the
 * result keeps an extension. fromWide sets alpha to 255, so Mix and mixPremultiplied write the
 * real alpha afterwards. No state is kept between calls.
 */
#include "orvo/ui/style/color.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/color.h"
#include "base/quote.h"
#include "orvo/internal/gamut/gamut.h"

namespace orvo::ui {
namespace {

constexpr double kWideUnit = 8192;
// Components this close outside 0..1 still count as sRGB, so rounding noise
// of a mix never grows an extension.
constexpr double kGamutSlack = 1.0 / 512;

// Rounds a non-negative value half up to a byte (values never exceed 255.5).
uint8_t roundByte(float v) { return static_cast<uint8_t>(v + 0.5f); }

int16_t toWideUnits(double v) {
  // The clamp comes before the narrowing cast because int16_t holds just under 4.0 in these units.
  return static_cast<int16_t>(std::clamp<long>(std::lround(v * kWideUnit), -32767, 32767));
}

// Straight-alpha linear interpolation of alpha, shared by both mixes with an
// extension and the plain mix.
uint8_t mixChannel(uint8_t c, uint8_t o, float t) {
  return roundByte(static_cast<float>(c) * (1 - t) + static_cast<float>(o) * t);
}

}  // namespace

Color Color::Alpha(float f) const {
  float a = static_cast<float>(A) / 255 * f;
  Color out = *this;
  // Settling both ends here keeps negative or oversized products away from the byte cast: alpha
  // 200 with f 2 gives about 1.57 and takes the 255 branch.
  if (a <= 0) {
    out.A = 0;
  } else if (a >= 1) {
    out.A = 255;
  } else {
    out.A = roundByte(a * 255);
  }
  return out;
}

Color Color::Mix(Color other, float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  if (!hasWide() && !other.hasWide()) {
    return RGBA(mixChannel(R, other.R, t), mixChannel(G, other.G, t), mixChannel(B, other.B, t),
                mixChannel(A, other.A, t));
  }
  Color out = mixWide(t, *this, other);
  out.A = mixChannel(A, other.A, t);
  return out;
}

Color Color::MixOklab(Color other, float t) const {
  return mixPremultiplied(/*oklab=*/true, std::clamp(t, 0.0f, 1.0f), *this, other);
}

Color Color::Over(Color background) const {
  // The mix runs from this colour towards the background, so t is the share this colour leaves
  // uncovered. The alpha that Mix computes is then replaced.
  Color out = Mix(background, 1 - static_cast<float>(A) / 255);
  out.A = background.A;
  return out;
}

Color Color::SRGB() const {
  Color out = *this;
  out.wide = {};
  return out;
}

std::array<double, 3> Color::extended() const {
  if (hasWide()) return {wide.R / kWideUnit, wide.G / kWideUnit, wide.B / kWideUnit};
  return {R / 255.0, G / 255.0, B / 255.0};
}

uint8_t Color::gray() const {
  // The weights apply to the encoded bytes, without a step to linear light. Alpha is ignored, and
  // a colour with an extension is judged by its fallback bytes.
  double level = 0.2126 * R + 0.7152 * G + 0.0722 * B;
  return static_cast<uint8_t>(std::min(level + 0.5, 255.0));
}

base::Result<Color> parseHex(std::string_view text) {
  auto invalid = [&] {
    return base::Fail(base::Error::New("ui: invalid color " + base::Quote(text)));
  };
  std::string_view digits = base::TrimASCIISpace(text);
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  std::optional<base::StraightRGBA8> color = base::ParseHexRGBA(digits);
  if (!color) return invalid();
  return RGBA(color->R, color->G, color->B, color->A);
}

Color Hex(std::string_view text) {
  base::Result<Color> color = parseHex(text);
  if (!color) base::Fatal(color.error().Message());
  // Reached only with a value, as a failed parse has already stopped the program.
  return *color;
}

Color fromWide(double r, double g, double b) {
  // Tested first because a NaN fails the comparisons in inside and would go on to gamut mapping
  // and lround, which have no useful result for it.
  if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return RGBA(0, 0, 0, 255);
  auto inside = [](double v) { return v >= -kGamutSlack && v <= 1 + kGamutSlack; };
  auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
  if (inside(r) && inside(g) && inside(b)) return RGBA(byte(r), byte(g), byte(b), 255);
  gamut::Triple lab = gamut::Oklab(gamut::Decode(r), gamut::Decode(g), gamut::Decode(b));
  gamut::Triple lch = gamut::Oklch(lab[0], lab[1], lab[2]);
  gamut::Triple mapped = gamut::Map(gamut::Space::kSRGB, lch[0], lch[1], lch[2]);
  Color out = RGBA(byte(gamut::Encode(mapped[0])), byte(gamut::Encode(mapped[1])),
                   byte(gamut::Encode(mapped[2])), 255);
  // The bytes come from the mapped colour but the extension from the unmapped input, so later
  // mixes start from the real components. At least one component lies beyond the slack here and
  // rounds to a non-zero unit (-1/512 is already -16), so hasWide() holds.
  out.wide = {toWideUnits(r), toWideUnits(g), toWideUnits(b)};
  return out;
}

Color mixWide(float t, Color a, Color b) {
  std::array<double, 3> from = a.extended();
  std::array<double, 3> to = b.extended();
  double s = t;
  return fromWide(from[0] + (to[0] - from[0]) * s, from[1] + (to[1] - from[1]) * s,
                  from[2] + (to[2] - from[2]) * s);
}

Color mixLab(float t, Color a, Color b) {
  std::array<double, 3> from = a.extended();
  std::array<double, 3> to = b.extended();
  // Oklab is computed from linear light, so both ends are decoded first and the result is encoded
  // again before fromWide.
  gamut::Triple labA =
      gamut::Oklab(gamut::Decode(from[0]), gamut::Decode(from[1]), gamut::Decode(from[2]));
  gamut::Triple labB =
      gamut::Oklab(gamut::Decode(to[0]), gamut::Decode(to[1]), gamut::Decode(to[2]));
  double s = t;
  gamut::Triple rgb =
      gamut::LinearSRGB(labA[0] + (labB[0] - labA[0]) * s, labA[1] + (labB[1] - labA[1]) * s,
                        labA[2] + (labB[2] - labA[2]) * s);
  return fromWide(gamut::Encode(rgb[0]), gamut::Encode(rgb[1]), gamut::Encode(rgb[2]));
}

Color mixPremultiplied(bool oklab, float t, Color a, Color b) {
  float alphaA = static_cast<float>(a.A) / 255;
  float alphaB = static_cast<float>(b.A) / 255;
  float alpha = alphaA + t * (alphaB - alphaA);
  // Returns before the divisions by alpha below, which would be 0 / 0 for two transparent ends.
  if (alpha <= 0) return Color{};
  Color out;
  if (oklab || a.hasWide() || b.hasWide()) {
    // Weighting by alpha keeps a transparent end from tinting the other.
    float share = alphaB * t / alpha;
    // For alpha 255 to alpha 51 at t 0.5, alpha is 0.6 and share is 0.2 * 0.5 / 0.6, so the colour
    // moves only a sixth of the way.
    out = oklab ? mixLab(share, a, b) : mixWide(share, a, b);
  } else {
    auto channel = [&](uint8_t ca, uint8_t cb) {
      float from = alphaA * static_cast<float>(ca);
      float to = alphaB * static_cast<float>(cb);
      // Dividing by alpha turns the premultiplied mix back into a straight component; the clamp
      // keeps rounding and float error within a byte.
      float v = (from + t * (to - from)) / alpha + 0.5f;
      return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
    };
    out = RGBA(channel(a.R, b.R), channel(a.G, b.G), channel(a.B, b.B), 0);
  }
  // Written after both branches, since neither of them leaves the mixed alpha in out.
  out.A = alpha >= 1 ? 255 : static_cast<uint8_t>(255 * alpha + 0.5f);
  return out;
}

}  // namespace orvo::ui
