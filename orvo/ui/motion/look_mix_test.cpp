/*
 * Checks the mixing of transforms and looks against values worked out by hand, and the taking
 * apart of matrices by putting random ones back together. Whether d3 is null in a result tells
 * which path mixTransform took, and comparing d3 pointers tells whether an input came back as it
 * was. The last three tests build elements with the layout harness, because lookOf, worldAround
 * and under read parents, geometry and transforms from nodes.
 */
#include "orvo/ui/motion/look_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"

namespace orvo::ui {
namespace {

// The rotation angle of a 2D transform, in degrees.
double angleOf(const Transform& t) { return std::atan2(t.m.B, t.m.A) * 180 / std::numbers::pi; }

TEST(MixTransform, TwoDimensionalPaths) {
  // 170° and −170° differ by 20° the short way round: half way is 180°.
  Transform turned = mixTransform(Rotation(170), Rotation(-170), 0.5f);
  // A null d3 shows that the 2D path was taken.
  EXPECT_EQ(turned.d3, nullptr);
  EXPECT_NEAR(std::abs(angleOf(turned)), 180, 1e-3);
  EXPECT_NEAR(turned.m.A, -1, 1e-5);

  // The default Transform is not Set and must count as the identity here, with translation 0: 0 +
  // 0.3 * 10 = 3.
  Transform moved = mixTransform(Transform{}, Translation(10, 0), 0.3f);
  EXPECT_EQ(moved.d3, nullptr);
  ASSERT_TRUE(moved.m.Set);
  EXPECT_NEAR(moved.m.X, 3, 1e-5);
  EXPECT_EQ(moved.m.Y, 0);
  EXPECT_EQ(moved.m.A, 1);
  EXPECT_EQ(moved.m.D, 1);

  // The ends are the inputs themselves; two identities give the identity.
  EXPECT_EQ(mixTransform(Rotation(30), Scaling(2, 2), 0).m, Rotation(30).m);
  // A progress past the end gives the end itself, not an extrapolated transform.
  EXPECT_EQ(mixTransform(Rotation(30), Scaling(2, 2), 1.5f).m, Scaling(2, 2).m);
  EXPECT_TRUE(mixTransform(Transform{}, Transform{}, 0.5f).IsIdentity());
  // Scale and rotation interpolate as parts, not as matrix entries.
  Transform grown = mixTransform(Transform{}, Rotation(90).Then(Scaling(3, 3)), 0.5f);
  // Half way the angle is 45° and the scale (1 + 3) / 2 = 2. Mixing the matrix entries instead
  // would give A = 0.5 and B = 1.5, an angle of about 72° and a length of about 1.6.
  EXPECT_NEAR(angleOf(grown), 45, 1e-3);
  EXPECT_NEAR(std::hypot(grown.m.A, grown.m.B), 2, 1e-5);
}

TEST(MixTransform, PerspectiveOrThreeDimensionsTakeTheMatrixPath) {
  scene::Affine tilted = scene::Translation(5, 0);
  // One nonzero perspective entry is enough to rule out the 2D path, on whichever side it is.
  tilted.G = 0.001f;
  struct {
    const char* name;
    Transform a, b;
  } cases[] = {
      {"perspective on the left", Transform{tilted, nullptr}, Translation(10, 0)},
      {"perspective on the right", Translation(10, 0), Transform{tilted, nullptr}},
      {"3D matrix on one side", RotationY(40), Transform{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Transform r = mixTransform(c.a, c.b, 0.5f);
    // The result is held in d3 alone, and the 2D matrix stays unset.
    ASSERT_NE(r.d3, nullptr);
    EXPECT_FALSE(r.m.Set);
  }
  // Between two translations with the same perspective only the
  // translation moves.
  scene::Affine far = tilted;
  far.X = 15;
  // The fourth perspective part is 1 - 0.001 * X, so 0.995 and 0.985 mix to 0.99. With the mixed
  // translation of 10 the last entry is again 0.01 + 0.99 = 1, which is why the result matches a
  // plain matrix with X = 10.
  Transform r = mixTransform(Transform{tilted, nullptr}, Transform{far, nullptr}, 0.5f);
  ASSERT_NE(r.d3, nullptr);
  Mat4 want = Transform{[&] {
                          scene::Affine m = tilted;
                          m.X = 10;
                          return m;
                        }(),
                        nullptr}
                  .mat4();
  for (int i = 0; i < 16; i++) EXPECT_NEAR((*r.d3)[i], want[i], 1e-5) << i;
}

TEST(MixTransform, SingularSidesSwitchAtTheMidpoint) {
  Mat4 flat = Transform{}.mat4();
  // This fails because the linear part has determinant 0, while the second matrix fails earlier,
  // on its last entry being 0.
  flat[0] = 0;  // no extent along x
  Mat4 noW = Transform{}.mat4();
  noW[15] = 0;
  Transform other = RotationX(30);
  for (const Mat4& m : {flat, noW}) {
    Transform bad{{}, std::make_shared<const Mat4>(m)};
    // Equal pointers mean that the input itself was returned. Just below the midpoint that is the
    // first argument, and from 0.5 on the second, whichever of them is singular.
    EXPECT_EQ(mixTransform(bad, other, 0.49f).d3, bad.d3);
    EXPECT_EQ(mixTransform(bad, other, 0.5f).d3, other.d3);
    EXPECT_EQ(mixTransform(other, bad, 0.3f).d3, other.d3);
  }
}

// Parts of a pure rotation: the perspective is the neutral 0, 0, 0, 1, the scales are 1, and
// translation and skew stay 0.
matrixParts rotationParts(double qx, double qy, double qz, double qw) {
  matrixParts p{};
  p[kPartsPerspective + 3] = 1;
  p[kPartsRotation] = qx;
  p[kPartsRotation + 1] = qy;
  p[kPartsRotation + 2] = qz;
  p[kPartsRotation + 3] = qw;
  for (int i = 0; i < 3; i++) p[kPartsScale + i] = 1;
  return p;
}

TEST(Mix3, QuaternionsTakeTheShortWayAndNearlyEqualOnesMixLinearly) {
  const double h = std::sqrt(0.5);
  // The last case has a dot product of 0.99995, above the 0.9995 at which mix3 keeps linear
  // weights. Its expected value is therefore the plain average (0.005, 0.999975) brought to unit
  // length.
  struct {
    const char* name;
    matrixParts a, b;
    double t;
    std::array<double, 4> want;  // up to sign
  } cases[] = {
      // 90° about z against −(−90°... ) written on the other hemisphere:
      // q and −q are the same rotation, so the half way is the identity
      // side, not a turn through 180°.
      {"opposite hemispheres",
       rotationParts(0, 0, h, h),
       rotationParts(0, 0, h, -h),
       0.5,
       {0, 0, 1, 0}},
      {"same hemisphere",
       rotationParts(0, 0, 0, 1),
       rotationParts(0, 0, h, h),
       0.5,
       {0, 0, std::sin(std::numbers::pi / 8), std::cos(std::numbers::pi / 8)}},
      {"nearly parallel",
       rotationParts(0, 0, 0, 1),
       rotationParts(0, 0, 0.01, 0.99995),
       0.5,
       {0, 0, 0.005 / std::sqrt(0.005 * 0.005 + 0.999975 * 0.999975),
        0.999975 / std::sqrt(0.005 * 0.005 + 0.999975 * 0.999975)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    matrixParts r = mix3(c.a, c.b, c.t);
    double len = 0, dot = 0;
    for (int i = 0; i < 4; i++) {
      len += r[kPartsRotation + i] * r[kPartsRotation + i];
      dot += r[kPartsRotation + i] * c.want[i];
    }
    EXPECT_NEAR(len, 1, 1e-9);
    // The absolute value accepts q and -q alike, since both describe the same rotation.
    EXPECT_NEAR(std::abs(dot), 1, 1e-9);
  }
  // On opposite hemispheres the mix must stay close to both ends: a quarter
  // of the way it is a turn of 45° about z (or its negation).
  matrixParts q = mix3(rotationParts(0, 0, 0, 1), rotationParts(0, 0, -h, -h), 0.5);
  // The dot product of the two ends is negative, so the second is flipped to a turn of 90° about
  // z. Half way is a turn of 45°, whose w is cos(22.5°), about 0.924. Without the flip the mix
  // would take the long way and w would be much smaller.
  EXPECT_NEAR(std::abs(q[kPartsRotation + 3]), std::cos(std::numbers::pi / 8), 1e-9);
}

TEST(Decompose, DegenerateAffines) {
  // The second column (3, 4) has length 5, which must become the y scale, with angle and x scale
  // 0.
  scene::Affine zeroColumn{0, 0, 3, 4, 7, 8, 0, 0, true};
  struct {
    const char* name;
    scene::Affine m;
    affineParts want;
  } cases[] = {
      {"unset", scene::Affine{}, {0, 0, 0, 1, 1, 0}},
      {"zero first column", zeroColumn, {7, 8, 0, 0, 5, 0}},
      {"mirrored", scene::Scaling(-2, 3), {0, 0, 0, -2, 3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    affineParts d = decompose(c.m);
    for (int i = 0; i < 6; i++) EXPECT_NEAR(d[i], c.want[i], 1e-9) << i;
  }
}

TEST(Decompose3, RecomposeGivesBackTheMatrixOverItsLastEntry) {
  // The fixed seed makes each run test the same matrices.
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> value(-3, 3);
  int tried = 0;
  for (int round = 0; round < 500; round++) {
    Mat4 m;
    for (float& v : m) v = value(gen);
    if (round % 3 == 0) m[12] = m[13] = m[14] = 0;  // affine ones as well
    // Dividing by a last entry close to zero would blow up the other entries and their rounding
    // errors, so such rounds are skipped.
    if (std::abs(m[15]) < 0.2f) continue;
    auto [lin, invertible] = inverse3({m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]});
    if (!invertible) continue;
    auto [parts, ok] = decompose3(m);
    ASSERT_TRUE(ok);
    Mat4 back = recompose3(parts);
    for (int i = 0; i < 16; i++) {
      // decompose3 divides by the last entry, and recompose3 does not multiply it back in.
      double want = static_cast<double>(m[i]) / m[15];
      // The tolerance grows with the entry because the result is stored as float, whose error is
      // relative.
      ASSERT_NEAR(back[i], want, 1e-4 * (1 + std::abs(want)))
          << "round " << round << " entry " << i;
    }
    tried++;
  }
  // Guards against the skips above leaving the test with little to check. A last entry below 0.2
  // in size turns up in about one round in fifteen.
  EXPECT_GT(tried, 300);
}

TEST(Inverse3, SingularAndRegular) {
  // The second row is twice the first, so the determinant is 0.
  auto [none, ok] = inverse3({1, 2, 3, 2, 4, 6, 0, 0, 1});
  EXPECT_FALSE(ok);
  EXPECT_EQ(none, (std::array<double, 9>{}));
  auto [inv, ok2] = inverse3({2, 0, 0, 0, 4, 0, 1, 0, 1});
  ASSERT_TRUE(ok2);
  // The determinant is 8, and the entry below the diagonal is (0 * 0 - 1 * 4) / 8 = -0.5.
  std::array<double, 9> want = {0.5, 0, 0, 0, 0.25, 0, -0.5, 0, 1};
  for (int i = 0; i < 9; i++) EXPECT_NEAR(inv[i], want[i], 1e-12) << i;
}

TEST(MixLook, RadiiOpacityAndText) {
  Color blue{0, 0, 255, 255};
  matchLook a{{0, 0, 0, 0}, 0.2f, blue, {}};
  matchLook b{{8, 8, 8, 8}, 1, blue, Rotation(90)};
  matchLook r = mixLook(/*oklab=*/true, a, b, 0.5f);
  EXPECT_EQ(r.radius, (std::array<float, 4>{4, 4, 4, 4}));
  EXPECT_FLOAT_EQ(r.opacity, 0.6f);
  EXPECT_EQ(r.text, blue);
  EXPECT_NEAR(angleOf(r.turn), 45, 1e-3);

  // Overshooting progress (a spring) keeps opacity and radii in range.
  matchLook over = mixLook(false, b, a, 1.5f);
  // Unclamped, the opacity would be 1 + 1.5 * (0.2 - 1) = -0.2 and the radii 8 - 12 = -4.
  EXPECT_EQ(over.opacity, 0);
  EXPECT_EQ(over.radius[0], 0);
  Color red{255, 0, 0, 255};
  matchLook c = b;
  c.text = red;
  EXPECT_EQ(mixLook(false, b, c, 0.25f).text, mixPremultiplied(false, 0.25f, blue, red));
}

TEST(LookOf, ReadsTheElementAndItsInheritedTextColour) {
  layoutHarness h;
  h.begin();
  node* parent = h.box();
  // The colour is set on the parent alone, together with the bit that marks it as set, so the
  // child's look has to find it through its parent.
  parent->ts.color = Color{10, 20, 30, 255};
  parent->ts.set |= kTextColor;
  node* child = nullptr;
  h.children(parent, [&] { child = h.text("x"); });
  child->radius = {1, 2, 3, 4};
  child->more().transform = Rotation(10);
  matchLook l = lookOf(*child);
  EXPECT_EQ(l.radius, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(l.opacity, 1);
  EXPECT_EQ(l.text, (Color{10, 20, 30, 255}));
  EXPECT_EQ(l.turn.m, Rotation(10).m);
  child->opacity = 0.4f;
  // Without this flag the value 0.4 would be ignored and the opacity read as 1.
  child->opacitySet = true;
  EXPECT_EQ(lookOf(*child).opacity, 0.4f);
}

TEST(WorldAround, StopsAtTheOverlayRoot) {
  layoutHarness h;
  h.begin();
  node* outer = h.box();
  outer->more().transform = Scaling(2, 2);
  node* inOverlay = nullptr;
  h.children(outer, [&] {});
  h.c.overlayRoot()->more().transform = Translation(5, 6);
  h.children(h.c.overlayRoot(), [&] { inOverlay = h.box(); });
  h.layout();
  node* overlay = h.c.overlay;
  // The scaling on outer must not show up here, because the walk ends once the overlay root has
  // been included.
  EXPECT_EQ(worldAround(*inOverlay), transformAt(*overlay, overlay->x, overlay->y));
  // The root's transform is a pure translation, which is the same about any pivot, so it comes out
  // unchanged.
  EXPECT_EQ(worldAround(*inOverlay), scene::Translation(5, 6));

  node* inner = nullptr;
  // This element is outside the overlay, so the walk goes on through all its ancestors, and the
  // scaling of outer does count.
  h.children(outer, [&] { inner = h.box(); });
  h.layout();
  EXPECT_EQ(worldAround(*inner), transformAt(*outer, outer->x, outer->y));
}

TEST(Under, DrawsAsIfUnderTheWantedSurroundings) {
  layoutHarness h;
  h.begin();
  node* n = h.box();
  // The geometry is set by hand instead of by a layout pass. With no origin set, the pivot is the
  // centre of the box, (10 + 20, 20 + 15) = (30, 35).
  n->x = 10;
  n->y = 20;
  n->w = 40;
  n->h = 30;
  scene::Affine have = scene::Scaling(2, 2);
  scene::Affine want = scene::Translation(7, 0);
  // Equal or singular surroundings leave the element alone.
  for (const scene::Affine& bad : {want, scene::Scaling(0, 1)}) {
    n->more().transform = Rotation(15);
    under(*n, want, bad);
    EXPECT_EQ(n->rare().transform.m, Rotation(15).m);
  }
  n->more().transform = Rotation(15);
  // Has to be taken before the call, since under rewrites the transform that it reads.
  scene::Affine before = want.Mul(transformAt(*n, n->x, n->y));
  under(*n, want, have);
  scene::Affine after = have.Mul(transformAt(*n, n->x, n->y));
  // Every point of the box lands where want would have put it.
  for (auto [px, py] : {std::pair{10.0f, 20.0f}, {50.0f, 50.0f}, {30.0f, 35.0f}}) {
    EXPECT_NEAR(after.Point(px, py).X, before.Point(px, py).X, 1e-3);
    EXPECT_NEAR(after.Point(px, py).Y, before.Point(px, py).Y, 1e-3);
  }
}

}  // namespace
}  // namespace orvo::ui
