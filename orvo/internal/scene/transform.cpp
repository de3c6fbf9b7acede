/*
 * Implements 2D transforms with an optional projective row, including composition, inversion and
 * bounds. An unset transform stands for identity, and the operations return it when their result
 * is exactly identity, so later calls can take their early exits. Affine cases are computed
 * directly; projective products and inverses go through 3x3 double matrices and are then rescaled
 * to a bottom-right term of 1. Inverse reports failure with an empty optional.
 */
#include "orvo/internal/scene/transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvo::scene {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// The smallest weight Point divides by; Bounds treats a corner at or below it as beyond the
// horizon.
constexpr float kMinWeight = 1e-6f;
constexpr float kHorizonExtent = 1e6f;
constexpr double kMaxFloat = 3.4028235e38;
constexpr double kTinyCorner = 1e-12;

bool isIdentity(float a, float b, float c, float d, float x, float y) {
  return a == 1 && b == 0 && c == 0 && d == 1 && x == 0 && y == 0;
}

// Linear part identity and no projective row (the translation may be anything).
bool isPureTranslation(const Affine& t) {
  return t.A == 1 && t.B == 0 && t.C == 0 && t.D == 1 && t.G == 0 && t.H == 0;
}

Matrix toMatrix(const Affine& t) {
  // An unset transform counts as identity whatever its terms hold.
  if (!t.Set) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  return {{{t.A, t.C, t.X}, {t.B, t.D, t.Y}, {t.G, t.H, 1}}};
}

// Brings a 3x3 matrix to a bottom-right term of 1 and into 32-bit floats.
std::optional<Affine> normalise(Matrix m) {
  double w = m[2][2];
  // A corner term near zero cannot be scaled to 1. Scaling the whole matrix is otherwise harmless,
  // since a common factor cancels in the projective divide.
  if (!std::isfinite(w) || std::fabs(w) < kTinyCorner) return std::nullopt;
  for (auto& row : m) {
    for (double& v : row) v /= w;
  }
  const std::array<double, 8> terms = {m[0][0], m[1][0], m[0][1], m[1][1],
                                       m[0][2], m[1][2], m[2][0], m[2][1]};
  for (double v : terms) {
    // Checked while still in double, because converting a value outside float's range is
    // undefined.
    if (!std::isfinite(v) || std::fabs(v) > kMaxFloat) return std::nullopt;
  }
  Affine r{static_cast<float>(terms[0]),
           static_cast<float>(terms[1]),
           static_cast<float>(terms[2]),
           static_cast<float>(terms[3]),
           static_cast<float>(terms[4]),
           static_cast<float>(terms[5]),
           static_cast<float>(terms[6]),
           static_cast<float>(terms[7]),
           /*Set=*/true};
  if (r.G == 0 && r.H == 0 && isIdentity(r.A, r.B, r.C, r.D, r.X, r.Y)) return Affine{};
  return r;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
  return r;
}

}  // namespace

std::optional<Vec2> Affine::Translation() const {
  // Unset also gives nullopt, although it moves nothing, so an empty result does not imply a
  // reshaping transform.
  if (!Set || !isPureTranslation(*this)) return std::nullopt;
  return Vec2{X, Y};
}

float Affine::W(float x, float y) const {
  if (!Set) return 1;
  // Unlike the weight used in Point, this one is not clamped and can be zero or negative.
  return 1 + G * x + H * y;
}

Vec2 Affine::Point(float x, float y) const {
  if (!Set) return {x, y};
  float px = A * x + C * y + X;
  float py = B * x + D * y + Y;
  if (G == 0 && H == 0) return {px, py};
  // The clamp keeps the division finite for points at or behind the horizon, whose results are
  // then not true projections.
  float w = std::max(1 + G * x + H * y, kMinWeight);
  return {px / w, py / w};
}

Vec2 Affine::VectorAt(Vec2 point, Vec2 vector) const {
  if (!Set) return vector;
  // A vector is a difference of points, so the translation drops out.
  if (G == 0 && H == 0) return {A * vector.X + C * vector.Y, B * vector.X + D * vector.Y};
  // Under projection the same vector maps differently from place to place, so both of its ends are
  // mapped and subtracted.
  Vec2 from = Point(point.X, point.Y);
  Vec2 to = Point(point.X + vector.X, point.Y + vector.Y);
  return {to.X - from.X, to.Y - from.Y};
}

Affine Affine::Pixels(float scale) const {
  if (!Set) return {};
  Affine r = *this;
  // Offsets grow with the scale while the projective terms shrink, which preserves the weight: G =
  // 0.01 at x = 100 equals 0.005 at x = 200 for scale 2. The linear part has no unit and stays.
  // The scale must not be zero.
  r.X *= scale;
  r.Y *= scale;
  r.G /= scale;
  r.H /= scale;
  return r;
}

Affine Affine::Mul(const Affine& b) const {
  // The product applies b first, then this transform. Scaling by 2 times a translation of 3 moves
  // by 6; the other order moves by 3.
  const Affine& a = *this;
  if (!a.Set) return b;
  if (!b.Set) return a;
  // Opposite offsets such as 5 and -5 come back unset, because Translation returns the unset form
  // for zero.
  if (isPureTranslation(a) && isPureTranslation(b)) return scene::Translation(a.X + b.X, a.Y + b.Y);
  if (a.G == 0 && a.H == 0 && b.G == 0 && b.H == 0) {
    Affine r{a.A * b.A + a.C * b.B,
             a.B * b.A + a.D * b.B,
             a.A * b.C + a.C * b.D,
             a.B * b.C + a.D * b.D,
             a.A * b.X + a.C * b.Y + a.X,
             a.B * b.X + a.D * b.Y + a.Y,
             0,
             0,
             /*Set=*/true};
    if (isIdentity(r.A, r.B, r.C, r.D, r.X, r.Y)) return {};
    return r;
  }
  // A product that normalise rejects becomes the unset transform.
  return normalise(multiply(toMatrix(a), toMatrix(b))).value_or(Affine{});
}

std::optional<Affine> Affine::Inverse() const {
  if (!Set) return Affine{};
  if (G == 0 && H == 0) {
    double det = static_cast<double>(A) * D - static_cast<double>(C) * B;
    // Only an exact zero is refused here, so very small scales still invert; results too large for
    // a float are caught below.
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    double a = D / det;
    double b = -B / det;
    double c = -C / det;
    double d = A / det;
    // The inverse offset is the old one sent through the inverted linear part and negated: scale 2
    // with offset 6 gives 0.5 and -3.
    double x = -(a * X + c * Y);
    double y = -(b * X + d * Y);
    Affine r{static_cast<float>(a),
             static_cast<float>(b),
             static_cast<float>(c),
             static_cast<float>(d),
             static_cast<float>(x),
             static_cast<float>(y),
             0,
             0,
             /*Set=*/true};
    for (float v : {r.A, r.B, r.C, r.D, r.X, r.Y}) {
      if (!std::isfinite(v)) return std::nullopt;
    }
    if (isIdentity(r.A, r.B, r.C, r.D, r.X, r.Y)) return Affine{};
    return r;
  }
  Matrix m = toMatrix(*this);
  // Cofactors of m, transposed: the adjugate.
  Matrix adj{};
  adj[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  adj[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  adj[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  adj[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  adj[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  adj[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  adj[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  adj[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  adj[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  // The first row of m times the first column of the adjugate is the determinant.
  double det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
  if (!std::isfinite(det) || std::fabs(det) < kTinyCorner) return std::nullopt;
  // The adjugate is not divided by the determinant, since normalise divides out any common factor.
  return normalise(adj);
}

scene::Rect Affine::Bounds(const scene::Rect& rect) const {
  if (!Set) return rect;
  float x0 = rect.X;
  float y0 = rect.Y;
  float x1 = rect.X + rect.W;
  float y1 = rect.Y + rect.H;
  // Without rotation, skew or projection two values per axis suffice. A negative scale swaps them:
  // A = -1 maps 0 to 10 onto 0 to -10, hence the min and max.
  if (B == 0 && C == 0 && G == 0 && H == 0) {
    float ax = A * x0 + X;
    float bx = A * x1 + X;
    float ay = D * y0 + Y;
    float by = D * y1 + Y;
    float minX = std::min(ax, bx);
    float minY = std::min(ay, by);
    return {minX, minY, std::max(ax, bx) - minX, std::max(ay, by) - minY};
  }
  const std::array<Vec2, 4> corners = {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x0, y1}, Vec2{x1, y1}};
  if (G != 0 || H != 0) {
    for (const Vec2& p : corners) {
      // The weight is linear across the rect, so testing the corners covers its inside. A corner
      // at or past the horizon has no usable image, so a huge box centred on the origin is
      // returned instead.
      if (1 + G * p.X + H * p.Y <= kMinWeight) {
        return {-kHorizonExtent, -kHorizonExtent, 2 * kHorizonExtent, 2 * kHorizonExtent};
      }
    }
  }
  Vec2 first = Point(corners[0].X, corners[0].Y);
  float minX = first.X;
  float maxX = first.X;
  float minY = first.Y;
  float maxY = first.Y;
  for (int i = 1; i < 4; i++) {
    Vec2 p = Point(corners[i].X, corners[i].Y);
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

// True for scale, rotation, skew or projection, but not for a plain move.
bool Affine::Reshapes() const { return Set && !isPureTranslation(*this); }

Affine Translation(float x, float y) {
  if (x == 0 && y == 0) return {};
  return {1, 0, 0, 1, x, y, 0, 0, /*Set=*/true};
}

Affine Scaling(float sx, float sy) {
  if (sx == 1 && sy == 1) return {};
  return {sx, 0, 0, sy, 0, 0, 0, 0, /*Set=*/true};
}

Affine Rotation(double degrees) {
  // Reduces the angle to -180 to 180, so 270 becomes -90. A half turn can come out with either
  // sign: 180 stays 180, while 540 gives -180.
  double r = std::remainder(degrees, 360.0);
  if (r == 0) return {};
  // Quarter and half turns use exact terms, as sine and cosine of a rounded pi would leave tiny
  // residues. After a half turn B and C are then exactly 0, which lets Bounds take its
  // axis-aligned path.
  if (r == 90) return {0, 1, -1, 0, 0, 0, 0, 0, /*Set=*/true};
  if (r == -90) return {0, -1, 1, 0, 0, 0, 0, 0, /*Set=*/true};
  if (r == 180 || r == -180) return {-1, 0, 0, -1, 0, 0, 0, 0, /*Set=*/true};
  double radians = r * std::numbers::pi / 180;
  float s = static_cast<float>(std::sin(radians));
  float c = static_cast<float>(std::cos(radians));
  if (isIdentity(c, s, -s, c, 0, 0)) return {};
  return {c, s, -s, c, 0, 0, 0, 0, /*Set=*/true};
}

}  // namespace orvo::scene
