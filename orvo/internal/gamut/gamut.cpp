#include "orvo/internal/gamut/gamut.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvo::gamut {
namespace {

// Half the just-noticeable difference in Oklab is the tolerance of the binary
// search; the JND itself decides whether plain clipping is good enough.
constexpr double kJND = 0.02;
constexpr double kEpsilon = 0.0001;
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

double Decode(double x) {
  double m = std::fabs(x);
  if (m <= 0.04045) return x / 12.92;
  return std::copysign(std::pow((m + 0.055) / 1.055, 2.4), x);
}

double Encode(double x) {
  double m = std::fabs(x);
  if (m <= 0.0031308) return 12.92 * x;
  return std::copysign(1.055 * std::pow(m, 1 / 2.4) - 0.055, x);
}

Triple Oklab(double r, double g, double b) {
  double l = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b;
  double m = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b;
  double s = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b;
  l = std::cbrt(l);
  m = std::cbrt(m);
  s = std::cbrt(s);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Triple LinearSRGB(double l, double a, double b) {
  double lp = l + 0.3963377774 * a + 0.2158037573 * b;
  double mp = l - 0.1055613458 * a - 0.0638541728 * b;
  double sp = l - 0.0894841775 * a - 1.2914855480 * b;
  double l3 = lp * lp * lp;
  double m3 = mp * mp * mp;
  double s3 = sp * sp * sp;
  return {4.0767416621 * l3 - 3.3077115913 * m3 + 0.2309699292 * s3,
          -1.2684380046 * l3 + 2.6097574011 * m3 - 0.3413193965 * s3,
          -0.0041960863 * l3 - 0.7034186147 * m3 + 1.7076147010 * s3};
}

Triple Oklch(double l, double a, double b) {
  double h = std::atan2(b, a) * 180 / std::numbers::pi;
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
  if (!(l > 0)) return {0, 0, 0};
  c = std::isnan(c) ? 0 : std::clamp(c, 0.0, 1.0);
  if (!std::isfinite(h)) h = 0;

  Triple rgb = toSpace(space, FromOklch(l, c, h));
  if (within(rgb)) return clamped(rgb);

  Clipped last = clip(space, FromOklch(l, c, h));
  if (last.deltaE < kJND) return last.rgb;

  double lo = 0;
  double hi = c;
  bool loInGamut = true;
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
