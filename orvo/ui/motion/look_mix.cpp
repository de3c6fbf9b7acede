/*
 * Mixes the looks and transforms of two elements and moves an element between surroundings without
 * changing how it appears. Mixing goes from mixLook to mixTransform, which takes the 2D path
 * through decompose when neither side has depth or perspective, and otherwise runs decompose3,
 * mix3 and recompose3 in that order. A matrix that cannot be taken apart is not mixed but switched
 * at the midpoint. For the move, worldAround gathers the ancestors' transforms, and under folds
 * the difference between two such results into the element's own transform.
 */
#include "orvo/ui/motion/look_mix.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout.h"

namespace orvo::ui {

namespace {

constexpr double kPi = std::numbers::pi;

// Does not clamp t, so a progress outside 0..1 extrapolates and the caller has to limit the
// result.
float lerpLook(float a, float b, float t) { return a + t * (b - a); }

// Taken apart with the 2D parts only; no perspective and no 3D matrix on
// either side.
Transform mixAffine(const scene::Affine& a, const scene::Affine& b, double t) {
  affineParts da = decompose(a);
  affineParts db = decompose(b);
  affineParts r{};
  for (size_t i = 0; i < r.size(); i++) r[i] = da[i] + t * (db[i] - da[i]);
  // Both angles come from atan2, so they differ by at most a full turn and one correction brings
  // the difference within half a turn. From 170° to -170° it is -340°, corrected to +20°. The
  // plainly mixed r[2] is not used.
  double turn = db[2] - da[2];
  if (turn > kPi) {
    turn -= 2 * kPi;
  } else if (turn < -kPi) {
    turn += 2 * kPi;
  }
  double angle = da[2] + t * turn;
  double s = std::sin(angle);
  double c = std::cos(angle);
  scene::Affine m;
  // The x axis is the rotated unit vector times r[3]. The y axis is its perpendicular plus r[5]
  // times the x direction, all times r[4], which is why decompose divides the skew by the y scale.
  m.A = static_cast<float>(r[3] * c);
  m.B = static_cast<float>(r[3] * s);
  m.C = static_cast<float>(r[4] * (r[5] * c - s));
  m.D = static_cast<float>(r[4] * (r[5] * s + c));
  m.X = static_cast<float>(r[0]);
  m.Y = static_cast<float>(r[1]);
  // An exact identity goes back as a default Transform with Set left false, as mixTransform does
  // for two identities.
  if (m.A == 1 && m.B == 0 && m.C == 0 && m.D == 1 && m.X == 0 && m.Y == 0) return {};
  m.Set = true;
  return Transform{m, nullptr};
}

}  // namespace

matchLook lookOf(const node& n) {
  matchLook l;
  l.radius = n.radius;
  // The opacity field counts only when opacitySet is true; otherwise the element is fully opaque.
  l.opacity = n.opacitySet ? n.opacity : 1;
  l.text = resolvedTextField(n, kTextColor, &textStyle::color);
  l.turn = n.rare().transform;
  return l;
}

matchLook mixLook(bool oklab, const matchLook& a, const matchLook& b, float t) {
  matchLook r;
  r.opacity = std::clamp(lerpLook(a.opacity, b.opacity, t), 0.0f, 1.0f);
  // mixTransform returns an end as it is for t outside 0..1, so the transform does not overshoot
  // with a spring, unlike radii and opacity, which extrapolate up to their limits.
  r.turn = mixTransform(a.turn, b.turn, t);
  for (size_t i = 0; i < r.radius.size(); i++) {
    r.radius[i] = std::max(lerpLook(a.radius[i], b.radius[i], t), 0.0f);
  }
  r.text = a.text == b.text ? b.text
                            : mixPremultiplied(oklab, std::clamp(t, 0.0f, 1.0f), a.text, b.text);
  return r;
}

Transform mixTransform(const Transform& a, const Transform& b, float t) {
  if (a.IsIdentity() && b.IsIdentity()) return b;
  // Returning the inputs themselves keeps the ends exact and shares their 3D matrix, with no
  // rounding from taking them apart.
  if (t >= 1) return b;
  if (t <= 0) return a;
  // G and H hold the perspective of a 2D transform, which the six affine parts have no room for.
  if (a.d3 == nullptr && b.d3 == nullptr && a.m.G == 0 && a.m.H == 0 && b.m.G == 0 && b.m.H == 0) {
    return mixAffine(a.m, b.m, t);
  }
  auto [da, okA] = decompose3(a.mat4());
  auto [db, okB] = decompose3(b.mat4());
  // The result holds a 3D matrix even if it happens to be flat.
  if (okA && okB) return Transform{{}, std::make_shared<const Mat4>(recompose3(mix3(da, db, t)))};
  return t < 0.5f ? a : b;
}

affineParts decompose(const scene::Affine& m) {
  // An affine that is not Set stands for the identity whatever its entries hold, hence scales of
  // 1.
  if (!m.Set) return {0, 0, 0, 1, 1, 0};
  double a = m.A, b = m.B, c = m.C, d = m.D;
  double h = std::hypot(a, b);
  // A zero first column has no direction, so the angle is taken as 0 and the whole length of the
  // second column becomes the y scale: (3, 4) gives 5.
  if (h == 0) return {m.X, m.Y, 0, 0, std::hypot(c, d), 0};
  double u = a / h, v = b / h;
  // r is the part of the second column along the first; what remains, (l, k), is perpendicular to
  // it and has the y scale g as its length.
  double r = u * c + v * d;
  double l = c - u * r, k = d - v * r;
  double g = std::hypot(l, k);
  double angle = 0, sx = 0;
  // A negative sign here means the matrix mirrors. Since g cannot be negative, the x scale takes
  // the sign and the direction is reversed with it: Scaling(-2, 3) gives angle 0 and scales -2 and
  // 3, not a half turn.
  if (u * k - v * l >= 0) {
    angle = std::atan2(v, u);
    sx = h;
  } else {
    angle = std::atan2(-v, -u);
    sx = -h;
  }
  return {m.X, m.Y, angle, sx, g, g == 0 ? r : r / g};
}

std::pair<std::array<double, 9>, bool> inverse3(const std::array<double, 9>& m) {
  auto [a, b, c, d, e, f, g, h, l] = m;
  double det = a * (e * l - h * f) - b * (d * l - g * f) + c * (d * h - g * e);
  // The limit is absolute, so very small scales count as singular too: 1e-5 on all three axes
  // gives a determinant of 1e-15.
  if (std::abs(det) < 1e-12) return {{}, false};
  std::array<double, 9> r = {e * l - h * f, h * c - l * b, b * f - e * c,
                             g * f - d * l, l * a - g * c, d * c - f * a,
                             d * h - g * e, b * g - h * a, a * e - d * b};
  for (double& x : r) x /= det;
  return {r, true};
}

std::pair<matrixParts, bool> decompose3(const Mat4& in) {
  if (in[15] == 0) return {{}, false};
  std::array<double, 16> m{};
  // Dividing a homogeneous matrix by its last entry does not change where it sends points, and it
  // makes m[15] exactly 1 for the steps below.
  for (size_t i = 0; i < m.size(); i++) m[i] = static_cast<double>(in[i]) / in[15];
  // The inverse serves twice: it solves for the perspective, and its failure stops singular
  // matrices before the divisions by column lengths.
  auto [inv, ok] = inverse3({m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]});
  if (!ok) return {{}, false};
  matrixParts out{};
  double tr[3] = {m[3], m[7], m[11]};
  for (int i = 0; i < 3; i++) out[kPartsTranslation + i] = tr[i];
  out[kPartsPerspective + 3] = 1;
  if (m[12] != 0 || m[13] != 0 || m[14] != 0) {
    double p[3];
    // The bottom row is p times the linear part, so p is that row times the inverse. The fourth
    // entry is then what p applied to the translation leaves of m[15].
    for (int i = 0; i < 3; i++) p[i] = m[12] * inv[i] + m[13] * inv[3 + i] + m[14] * inv[6 + i];
    for (int i = 0; i < 3; i++) out[kPartsPerspective + i] = p[i];
    out[kPartsPerspective + 3] = m[15] - (p[0] * tr[0] + p[1] * tr[1] + p[2] * tr[2]);
  }
  using vec3 = std::array<double, 3>;
  auto dot = [](const vec3& x, const vec3& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  auto col = [&](int j) { return vec3{m[j], m[4 + j], m[8 + j]}; };
  vec3 c0 = col(0), c1 = col(1), c2 = col(2);
  // Gram-Schmidt over the columns: c0 is normalised first, then c1 loses its part along c0, then
  // c2 its parts along both. The order matters, because each step relies on the earlier axes being
  // unit length. The removed parts, divided by the scale of their column, are the skews.
  double sx = std::sqrt(dot(c0, c0));
  for (double& x : c0) x /= sx;
  double xy = dot(c0, c1);
  for (int i = 0; i < 3; i++) c1[i] -= xy * c0[i];
  double sy = std::sqrt(dot(c1, c1));
  for (double& x : c1) x /= sy;
  xy /= sy;
  double xz = dot(c0, c2);
  for (int i = 0; i < 3; i++) c2[i] -= xz * c0[i];
  double yz = dot(c1, c2);
  for (int i = 0; i < 3; i++) c2[i] -= yz * c1[i];
  double sz = std::sqrt(dot(c2, c2));
  for (double& x : c2) x /= sz;
  xz /= sz;
  yz /= sz;
  vec3 cross = {c1[1] * c2[2] - c1[2] * c2[1], c1[2] * c2[0] - c1[0] * c2[2],
                c1[0] * c2[1] - c1[1] * c2[0]};
  // The axes are left-handed, which no quaternion can express. Negating all axes and all scales
  // makes them a proper rotation and leaves their products unchanged.
  if (dot(c0, cross) < 0) {
    sx = -sx;
    sy = -sy;
    sz = -sz;
    for (vec3* c : {&c0, &c1, &c2}) {
      for (double& x : *c) x = -x;
    }
  }
  // R[i][j]: row i of column j.
  auto R = [&](int i, int j) { return (j == 0 ? c0 : j == 1 ? c1 : c2)[i]; };
  double T = R(0, 0) + R(1, 1) + R(2, 2);
  double x = 0, y = 0, z = 0, w = 0;
  // Each branch computes first a component that is at least one half and divides by it, so the
  // divisor never comes near zero. A half turn about x has the diagonal 1, -1, -1: T is -1, and x
  // = 0.5 * sqrt(4) = 1.
  if (T > 0) {
    w = 0.5 * std::sqrt(1 + T);
    x = (R(2, 1) - R(1, 2)) / (4 * w);
    y = (R(0, 2) - R(2, 0)) / (4 * w);
    z = (R(1, 0) - R(0, 1)) / (4 * w);
  } else if (R(0, 0) >= R(1, 1) && R(0, 0) >= R(2, 2)) {
    x = 0.5 * std::sqrt(std::max(1 + R(0, 0) - R(1, 1) - R(2, 2), 0.0));
    y = (R(0, 1) + R(1, 0)) / (4 * x);
    z = (R(2, 0) + R(0, 2)) / (4 * x);
    w = (R(2, 1) - R(1, 2)) / (4 * x);
  } else if (R(1, 1) >= R(2, 2)) {
    y = 0.5 * std::sqrt(std::max(1 - R(0, 0) + R(1, 1) - R(2, 2), 0.0));
    x = (R(0, 1) + R(1, 0)) / (4 * y);
    z = (R(1, 2) + R(2, 1)) / (4 * y);
    w = (R(0, 2) - R(2, 0)) / (4 * y);
  } else {
    z = 0.5 * std::sqrt(std::max(1 - R(0, 0) - R(1, 1) + R(2, 2), 0.0));
    x = (R(2, 0) + R(0, 2)) / (4 * z);
    y = (R(1, 2) + R(2, 1)) / (4 * z);
    w = (R(1, 0) - R(0, 1)) / (4 * z);
  }
  double q[4] = {x, y, z, w};
  for (int i = 0; i < 4; i++) out[kPartsRotation + i] = q[i];
  double k[3] = {xy, xz, yz};
  for (int i = 0; i < 3; i++) out[kPartsSkew + i] = k[i];
  double s[3] = {sx, sy, sz};
  for (int i = 0; i < 3; i++) out[kPartsScale + i] = s[i];
  return {out, true};
}

matrixParts mix3(const matrixParts& a, const matrixParts& b, double t) {
  matrixParts r{};
  // Mixes all parts linearly; the four rotation entries are overwritten at the end.
  for (size_t i = 0; i < r.size(); i++) r[i] = a[i] + t * (b[i] - a[i]);
  double qa[4], qb[4];
  double d = 0;
  for (int i = 0; i < 4; i++) {
    qa[i] = a[kPartsRotation + i];
    qb[i] = b[kPartsRotation + i];
    d += qa[i] * qb[i];
  }
  // q and -q are the same rotation, so flipping one side when the dot product is negative picks
  // the shorter arc.
  if (d < 0) {
    for (double& v : qb) v = -v;
    d = -d;
  }
  double wa = 1 - t, wb = t;
  // For nearly equal rotations sin(theta) is close to zero, so the linear weights are kept. They
  // give a quaternion slightly shorter than 1, which the normalisation below corrects.
  if (d < 0.9995) {
    double theta = kPi / 2 - std::asin(std::min(d, 1.0));
    wa = std::sin((1 - t) * theta) / std::sin(theta);
    wb = std::sin(t * theta) / std::sin(theta);
  }
  double q[4];
  double len = 0;
  for (int i = 0; i < 4; i++) {
    q[i] = wa * qa[i] + wb * qb[i];
    len += q[i] * q[i];
  }
  len = std::sqrt(len);
  for (int i = 0; i < 4; i++) r[kPartsRotation + i] = q[i] / len;
  return r;
}

Mat4 recompose3(const matrixParts& d) {
  double x = d[kPartsRotation], y = d[kPartsRotation + 1], z = d[kPartsRotation + 2],
         w = d[kPartsRotation + 3];
  // This form holds for a unit quaternion, which both decompose3 and mix3 deliver.
  double R[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                    {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                    {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  double K[3][3] = {{1, d[kPartsSkew], d[kPartsSkew + 1]}, {0, 1, d[kPartsSkew + 2]}, {0, 0, 1}};
  double M[4][4] = {};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      double sum = 0;
      for (int k = 0; k < 3; k++) sum += R[i][k] * K[k][j];
      M[i][j] = sum * d[kPartsScale + j];
    }
    M[i][3] = d[kPartsTranslation + i];
  }
  M[3][3] = 1;
  Mat4 out{};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 4; j++) out[4 * i + j] = static_cast<float>(M[i][j]);
  }
  // M ends in the row 0, 0, 0, 1, so multiplying by the perspective from the left changes just the
  // bottom row.
  for (int j = 0; j < 4; j++) {
    double sum = 0;
    for (int i = 0; i < 4; i++) sum += d[kPartsPerspective + i] * M[i][j];
    out[12 + j] = static_cast<float>(sum);
  }
  return out;
}

scene::Affine worldAround(const node& n) {
  scene::Affine w;
  const node* overlay = n.c != nullptr ? n.c->overlay : nullptr;
  for (const node* cur = n.parent; cur != nullptr; cur = cur->parent) {
    // Going outwards, each ancestor is multiplied on the left and so applies after those inside
    // it. The transform of n itself is not included.
    w = transformAt(*cur, cur->x, cur->y).Mul(w);
    if (cur == overlay) break;
  }
  return w;
}

void under(node& n, const scene::Affine& want, const scene::Affine& have) {
  if (want == have) return;
  std::optional<scene::Affine> inv = have.Inverse();
  if (!inv) return;
  float ox = n.rare().originSet ? n.rare().originX : 0.5f;
  float oy = n.rare().originSet ? n.rare().originY : 0.5f;
  float px = n.x + ox * n.w;
  float py = n.y + oy * n.h;
  // An element's transform acts about its pivot. Wrapping the correction in these translations
  // cancels that, so have, pivot and correction together come to want. The position and size of n
  // must therefore be current.
  scene::Affine c =
      scene::Translation(-px, -py).Mul(*inv).Mul(want).Mul(scene::Translation(px, py));
  // The correction comes after the element's own transform, on the side of the surroundings.
  n.more().transform = n.more().transform.Then(Transform{c, nullptr});
}

}  // namespace orvo::ui
