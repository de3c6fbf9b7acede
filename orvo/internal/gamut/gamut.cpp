/*
 * Converts colours between coded and linear values, Oklab, Oklch, linear sRGB and linear Display
 * P3, and fits an Oklch colour into a target gamut. Map holds lightness and hue and searches for a
 * lower chroma at which clamping moves the colour by less than a just noticeable step. Its result
 * is linear RGB in the target space, so a caller that needs coded values must still apply Encode.
 * Nothing here keeps state between calls.
 */
#include "orvo/internal/gamut/gamut.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orvo/internal/gamut/pixel.h"

namespace orvo::gamut {
namespace {

// Half the just-noticeable difference in Oklab is the tolerance of the binary
// search; the JND itself decides whether plain clipping is good enough.
constexpr double kJND = 0.02;
// Used twice: as the chroma interval at which the search ends, and as how close below kJND a
// clipping distance must come to be accepted at once.
constexpr double kEpsilon = 0.0001;
// Absorbs rounding at the gamut edge. The first row of kSRGBToP3 sums to 1.0000001, so white would
// otherwise count as outside P3.
constexpr double kSlack = 0.00001;

using Matrix = std::array<Triple, 3>;

constexpr Matrix kSRGBToP3 = {{
    {0.8224621, 0.177538, 0},
    {0.0331941, 0.9668058, 0},
    {0.0170827, 0.0723974, 0.9105199},
}};
constexpr Matrix kP3ToSRGB = {{
    {1.2249401, -0.2249404, 0},
    {-0.0420569, 1.0420571, 0},
    {-0.0196376, -0.0786361, 1.0982735},
}};

Triple apply(const Matrix& m, double r, double g, double b) {
  return {m[0][0] * r + m[0][1] * g + m[0][2] * b, m[1][0] * r + m[1][1] * g + m[1][2] * b,
          m[2][0] * r + m[2][1] * g + m[2][2] * b};
}

Triple toSpace(Space space, const Triple& lab) {
  Triple rgb = LinearSRGB(lab[0], lab[1], lab[2]);
  switch (space) {
    case Space::kSRGB:
      return rgb;
    case Space::kDisplayP3:
      return LinearSRGBToP3(rgb[0], rgb[1], rgb[2]);
  }
  return rgb;
}

Triple fromSpace(Space space, const Triple& rgb) {
  switch (space) {
    case Space::kSRGB:
      return Oklab(rgb[0], rgb[1], rgb[2]);
    case Space::kDisplayP3: {
      Triple srgb = LinearP3ToSRGB(rgb[0], rgb[1], rgb[2]);
      return Oklab(srgb[0], srgb[1], srgb[2]);
    }
  }
  return Oklab(rgb[0], rgb[1], rgb[2]);
}

bool within(const Triple& rgb) {
  return std::ranges::all_of(rgb, [](double v) { return v >= -kSlack && v <= 1 + kSlack; });
}

Triple clamped(const Triple& rgb) {
  return {std::clamp(rgb[0], 0.0, 1.0), std::clamp(rgb[1], 0.0, 1.0), std::clamp(rgb[2], 0.0, 1.0)};
}

struct Clipped {
  Triple rgb;
  double deltaE;
};

// Clamps the colour in the target space and measures how far that moved it in Oklab.
Clipped clip(Space space, const Triple& lab) {
  Triple rgb = clamped(toSpace(space, lab));
  Triple back = fromSpace(space, rgb);
  double dl = lab[0] - back[0];
  double da = lab[1] - back[1];
  double db = lab[2] - back[2];
  return {rgb, std::sqrt(dl * dl + da * da + db * db)};
}

}  // namespace

// The curve sees only the magnitude and the sign is put back, so negative out-of-gamut values
// mirror positive ones.
double Decode(double x) { return std::copysign(formula::DecodeCurve(std::fabs(x)), x); }

double Encode(double x) { return std::copysign(formula::EncodeCurve(std::fabs(x)), x); }

Triple Oklab(double r, double g, double b) { return formula::Oklab(r, g, b); }

Triple LinearSRGB(double l, double a, double b) { return formula::LinearSRGB(l, a, b); }

Triple Oklch(double l, double a, double b) {
  double h = std::atan2(b, a) * 180 / std::numbers::pi;
  // atan2 answers -180 to 180 degrees, so -90 becomes 270.
  if (h < 0) h += 360;
  return {l, std::hypot(a, b), h};
}

Triple FromOklch(double l, double c, double h) {
  double radians = h * std::numbers::pi / 180;
  return {l, c * std::cos(radians), c * std::sin(radians)};
}

Triple LinearSRGBToP3(double r, double g, double b) { return apply(kSRGBToP3, r, g, b); }

Triple LinearP3ToSRGB(double r, double g, double b) { return apply(kP3ToSRGB, r, g, b); }

Triple Map(Space space, double l, double c, double h) {
  if (l >= 1) return {1, 1, 1};
  // Written as a negation so that a NaN lightness also gives black.
  if (!(l > 0)) return {0, 0, 0};
  // NaN is handled first because clamp would pass it through.
  c = std::isnan(c) ? 0 : std::clamp(c, 0.0, 1.0);
  if (!std::isfinite(h)) h = 0;

  Triple rgb = toSpace(space, FromOklch(l, c, h));
  if (within(rgb)) return clamped(rgb);

  Clipped last = clip(space, FromOklch(l, c, h));
  if (last.deltaE < kJND) return last.rgb;

  double lo = 0;
  double hi = c;
  // While true, lo is a chroma that fits. Once a clipped colour is accepted as lo, larger chromas
  // are taken to be outside and the gamut test is skipped.
  bool loInGamut = true;
  // Chroma is at most 1 and the interval halves each round, so 14 rounds are enough.
  while (hi - lo > kEpsilon) {
    double mid = (lo + hi) / 2;
    Triple lab = FromOklch(l, mid, h);
    if (loInGamut && within(toSpace(space, lab))) {
      lo = mid;
      continue;
    }
    last = clip(space, lab);
    if (last.deltaE >= kJND) {
      hi = mid;
      continue;
    }
    if (kJND - last.deltaE < kEpsilon) return last.rgb;
    loInGamut = false;
    lo = mid;
  }
  return last.rgb;
}

}  // namespace orvo::gamut
