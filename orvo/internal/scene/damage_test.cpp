/*
 * Checks the differ that compares a scene with a remembered one and reports which pixel rectangles
 * to draw again, or that the whole frame must be. Small builders make ops and frames, the
 * fixture's diff remembers one scene and compares a second, and grown gives the rectangle expected
 * for a plain fill. A false ok means a full redraw, so tests about that read the flag and not the
 * rectangles. Later tests cover the backdrop step that runs on a finished damage list, and hold
 * the diff of an edited scene against a whole diff of the same content.
 */
#include "orvo/internal/scene/damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/image.h"

namespace orvo::scene {
namespace {

constexpr float kReach = 2;

Op fill(Rect r, Color c = {10, 20, 30, 255}) {
  Op op;
  op.Kind = OpKind::kFill;
  op.Rect = r;
  op.Color = c;
  return op;
}

Op push(Rect r) {
  Op op;
  op.Kind = OpKind::kPushClip;
  op.Rect = r;
  return op;
}

Op pop() {
  Op op;
  op.Kind = OpKind::kPopClip;
  return op;
}

// Frames default to the 1000 x 1000 that grown cuts to, so a test that passes another size has to
// spell out its expected rectangles, as OpBounds does with 400 x 300.
Scene frame(std::vector<Op> ops, int64_t w = 1000, int64_t h = 1000) {
  Scene s;
  s.Width = w;
  s.Height = h;
  s.Ops = std::move(ops);
  return s;
}

// The bounds of an untransformed rect grown by the reach, as pixels of a
// 1000 x 1000 frame.
IRect grown(Rect r, float reach = kReach) {
  // Rounding goes outward so that a partly covered pixel counts: {0.5, 0.5, 10, 10} with reach 2
  // spans -1.5 to 12.5, becomes -2 to 13, and the cut to the frame leaves 0 to 13.
  IRect b{{static_cast<int>(std::floor(r.X - reach)), static_cast<int>(std::floor(r.Y - reach))},
          {static_cast<int>(std::ceil(r.X + r.W + reach)),
           static_cast<int>(std::ceil(r.Y + r.H + reach))}};
  return b.Intersect({{0, 0}, {1000, 1000}});
}

// Copies the rectangles into a vector, so they can be compared and kept after the differ is used
// again. An empty result alone is ambiguous: it means either no damage or a full redraw, and only
// ok tells them apart.
std::vector<IRect> damageOf(Differ& d, const Scene& s, bool* ok = nullptr) {
  auto [damage, good] = d.Diff(s);
  if (ok) *ok = good;
  return {damage.begin(), damage.end()};
}

class DamageTest : public testing::Test {
 protected:
  DamageTest() { differ.Reach = kReach; }

  // Remembers `before` and diffs `after` against it.
  std::vector<IRect> diff(const Scene& before, const Scene& after, bool* ok = nullptr) {
    // This pair replaces whatever an earlier call remembered, so one test can call diff repeatedly
    // with unrelated scenes. It also leaves `before` remembered, which lets a test go on with
    // damageOf alone.
    differ.Diff(before);
    differ.Remember(before);
    return damageOf(differ, after, ok);
  }

  Differ differ;
};

TEST_F(DamageTest, NothingRememberedMeansRedrawEverything) {
  Scene s = frame({fill({0, 0, 10, 10})});
  bool ok = true;
  EXPECT_TRUE(damageOf(differ, s, &ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_EQ(differ.Bounds().size(), 1u);  // bounds are computed anyway
  differ.Remember(s);
  damageOf(differ, s, &ok);
  EXPECT_TRUE(ok);
  differ.Invalidate();
  damageOf(differ, s, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(DamageTest, IdenticalScenesHaveNoDamage) {
  Scene a = frame({fill({0, 0, 10, 10}), push({0, 0, 500, 500}), fill({5, 5, 20, 20}), pop()});
  Scene b = a;
  bool ok = false;
  EXPECT_TRUE(diff(a, b, &ok).empty());
  EXPECT_TRUE(ok);
  EXPECT_EQ(differ.Match(3), 3);
}

TEST_F(DamageTest, PropertyUnchangedHasNoDamageAndOneColourChangeDamagesItsBounds) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-50, 950);
  std::uniform_real_distribution<float> size(0.5f, 120);
  for (int round = 0; round < 40; round++) {
    std::vector<Op> ops;
    std::vector<size_t> topLevel;
    int count = 20 + static_cast<int>(rng() % 60);
    for (int i = 0; i < count; i++) {
      if (rng() % 10 == 0) {
        // A clip group: ops inside it are cut to the clip.
        ops.push_back(push({pos(rng), pos(rng), size(rng), size(rng)}));
        ops.push_back(fill({pos(rng), pos(rng), size(rng), size(rng)}));
        ops.push_back(pop());
        continue;
      }
      // Only fills outside a clip group are candidates for the change: a fill inside one would be
      // cut to its clip, and grown knows nothing of clips.
      topLevel.push_back(ops.size());
      ops.push_back(fill({pos(rng), pos(rng), size(rng), size(rng)},
                         {static_cast<uint8_t>(rng()), 0, 0, 255}));
    }
    Scene before = frame(ops);
    Differ d;
    d.Reach = kReach;
    d.Diff(before);
    d.Remember(before);
    bool ok = false;
    EXPECT_TRUE(damageOf(d, before, &ok).empty());
    EXPECT_TRUE(ok);

    size_t changed = topLevel[rng() % topLevel.size()];
    Scene after = before;
    // The colour starts with green 0, so the flip makes it 85. Exclusive or with a nonzero mask
    // changes the byte whatever its value, so the op is certain to differ.
    after.Ops[changed].Color.G ^= 0x55;
    std::vector<IRect> damage = damageOf(d, after, &ok);
    EXPECT_TRUE(ok);
    IRect want = grown(after.Ops[changed].Rect);
    // Positions start at -50 and sizes at 0.5, so a fill can lie wholly outside the frame even
    // with its reach. Its change must then yield no rectangle at all rather than an empty one.
    if (want.Empty()) {
      EXPECT_TRUE(damage.empty()) << round;
    } else {
      EXPECT_EQ(damage, std::vector<IRect>{want}) << round;
    }
    EXPECT_EQ(d.Match(static_cast<int>(changed)), static_cast<int>(changed));
  }
}

TEST_F(DamageTest, MovedOpDamagesOldAndNewPlaces) {
  Scene a = frame({fill({0, 0, 10, 10}), fill({100, 100, 10, 10}), fill({0, 500, 10, 10})});
  Scene b = a;
  b.Ops[1].Rect = {300, 100, 10, 10};
  EXPECT_EQ(diff(a, b), (std::vector<IRect>{grown({100, 100, 10, 10}), grown({300, 100, 10, 10})}));
}

TEST_F(DamageTest, InsertedOpsDamageEverythingBetweenPrefixAndSuffix) {
  std::vector<Op> ops;
  for (int i = 0; i < 5; i++) ops.push_back(fill({i * 100.0f, 0, 10, 10}));
  Scene a = frame(ops);
  Scene b = a;
  b.Ops.insert(b.Ops.begin() + 2, fill({0, 600, 10, 10}));
  EXPECT_EQ(diff(a, b), std::vector<IRect>{grown({0, 600, 10, 10})});
  // Ops 0 and 1 match from the front, and new ops 3 to 5 match old 2 to 4 from the back. The
  // inserted op 2 has no partner, and neither does 6, which is past the six ops.
  EXPECT_EQ(differ.Match(1), 1);
  EXPECT_EQ(differ.Match(2), std::nullopt);
  EXPECT_EQ(differ.Match(3), 2);
  EXPECT_EQ(differ.Match(5), 4);
  EXPECT_EQ(differ.Match(6), std::nullopt);

  // One op replaced by two: the old one and both new ones are damaged.
  Scene c = a;
  c.Ops[2] = fill({200, 300, 10, 10});
  c.Ops.insert(c.Ops.begin() + 3, fill({200, 700, 10, 10}));
  std::vector<IRect> damage = diff(a, c);
  EXPECT_EQ(damage, (std::vector<IRect>{grown({200, 0, 10, 10}), grown({200, 300, 10, 10}),
                                        grown({200, 700, 10, 10})}));
}

TEST_F(DamageTest, NearbyRectanglesMergeAndManyCollapse) {
  // Without a reach the rectangles are the fills themselves, so the gaps are exact: 0 to 10 and 15
  // to 25 leave 5 pixels.
  differ.Reach = 0;
  // 5 pixels apart: one rectangle.
  Scene a = frame({fill({0, 0, 10, 10}), fill({15, 0, 10, 10})});
  Scene b = a;
  b.Ops[0].Color.R++;
  b.Ops[1].Color.R++;
  EXPECT_EQ(diff(a, b), std::vector<IRect>{IRect::FromXYWH(0, 0, 25, 10)});
  // 8 pixels apart: two.
  a.Ops[1].Rect.X = 18;
  b.Ops[1].Rect.X = 18;
  EXPECT_EQ(diff(a, b).size(), 2u);

  std::vector<Op> ops;
  // Steps of 100 and 50 keep the fills too far apart to merge by nearness. Nine of them collapse
  // to one union, which ends at 800 + 10 and 400 + 10, while the eight left after pop_back stay
  // separate.
  for (int i = 0; i < 9; i++) ops.push_back(fill({i * 100.0f, i * 50.0f, 10, 10}));
  Scene nine = frame(ops);
  Scene changed = nine;
  for (Op& op : changed.Ops) op.Color.B++;
  EXPECT_EQ(diff(nine, changed), std::vector<IRect>{IRect::FromXYWH(0, 0, 810, 410)});
  changed.Ops.pop_back();
  nine.Ops.pop_back();
  EXPECT_EQ(diff(nine, changed).size(), 8u);
}

TEST_F(DamageTest, FrameSizeClearAndTextParametersRedrawEverything) {
  Scene a = frame({fill({0, 0, 10, 10})});
  struct Change {
    const char* name;
    void (*apply)(Scene&);
  };
  const Change changes[] = {
      {"width", [](Scene& s) { s.Width++; }},
      {"height", [](Scene& s) { s.Height--; }},
      {"clear", [](Scene& s) { s.Clear.A = 1; }},
      {"contrast", [](Scene& s) { s.Text.Contrast = 0.5f; }},
      {"gamma", [](Scene& s) { s.Text.GammaRatios[3] = 1; }},
  };
  for (const Change& c : changes) {
    Scene b = a;
    c.apply(b);
    bool ok = true;
    diff(a, b, &ok);
    EXPECT_FALSE(ok) << c.name;
  }
}

TEST_F(DamageTest, OpBounds) {
  Scene s = frame({}, 400, 300);
  // Glyph 0 is 4 x 4 on the frame with an 8 x 6 texel box, so it counts as 10 to 18 by 10 to 16.
  // Together with glyph 1, ending at 35 and 17, and the reach, the run spans 8 to 37 by 8 to 19.
  s.Glyphs.push_back({{}, 10, 10, 4, 4, 0, 0, 8, 6});  // the texel box is larger
  s.Glyphs.push_back({{}, 30, 12, 5, 5});
  s.Glyphs.push_back({Translation(100, 0), 0, 0, 5, 5});
  Op shadow = fill({50, 50, 20, 20});
  shadow.Kind = OpKind::kShadow;
  shadow.Blur = 4;
  Op inner = shadow;
  // The copied blur of 4 doesn't widen an inner shadow: its Cast from 52 to 62 gains just the
  // reach, giving 50 to 64. The outer one gains 1.5 x 4 + 1 + 2 = 9 on each side.
  inner.Inset = true;
  inner.Cast = {52, 52, 10, 10};
  Op run;
  run.Kind = OpKind::kGlyphs;
  run.Start = 0;
  run.End = 2;
  Op rotatedRun = run;
  rotatedRun.End = 3;
  Op moved = fill({0, 0, 10, 10});
  moved.Transform = Translation(20, 20);
  Op badRun = run;
  badRun.End = 7;
  s.Ops = {fill({0.5f, 0.5f, 10, 10}),
           moved,
           shadow,
           inner,
           run,
           rotatedRun,
           badRun,
           push({100, 100, 50, 50}),
           fill({90, 90, 100, 100}),
           pop(),
           fill({390, 290, 50, 50}),
           pop()};
  differ.Diff(s);
  std::vector<IRect> bounds(differ.Bounds().begin(), differ.Bounds().end());
  const std::vector<IRect> want = {
      {{0, 0}, {13, 13}},    // cut by the frame
      {{15, 15}, {35, 35}},  // a transform adds 3 more pixels
      {{41, 41}, {79, 79}},  // widened by 1.5 x blur + 1
      {{50, 50}, {64, 64}},  // an inner shadow covers its Cast
      {{8, 8}, {37, 19}},    // glyph boxes take the larger of quad and texels
      {{8, 0}, {110, 19}},   // with the glyph's own transform (3 more pixels)
      {},                    // an invalid range has no bounds
      {{98, 98}, {152, 152}},
      {{98, 98}, {152, 152}},  // cut by the clip
      {},
      {{388, 288}, {400, 300}},  // cut by the frame
      {},                        // a stray pop changes nothing
  };
  EXPECT_EQ(bounds, want);
}

TEST_F(DamageTest, RewrittenAtlasSlotsDamageTheirGlyphs) {
  auto mask = NewAtlas(1, 64);
  std::vector<uint8_t> pix(16, 200);
  mask->Put(0, 0, 4, 4, pix, 4);
  mask->Put(10, 0, 4, 4, pix, 4);
  Scene a = frame({});
  a.MaskAtlas = mask;
  a.Glyphs.push_back({{}, 100, 100, 4, 4, 0, 0, 4, 4});
  // This glyph's texel box starts at the slot written at (10, 0) in the mask atlas, so it would be
  // damaged below if the differ looked there for colour glyphs.
  a.Glyphs.push_back({{}, 300, 300, 4, 4, 10, 0, 4, 4, {}, 0, /*Colored=*/true});
  Op run;
  run.Kind = OpKind::kGlyphs;
  run.Start = 0;
  run.End = 1;
  Op colorRun = run;
  colorRun.Start = 1;
  colorRun.End = 2;
  a.Ops = {run, colorRun};
  differ.Diff(a);
  differ.Remember(a);

  // The same op, but its slot holds new pixels.
  mask->Put(0, 0, 4, 4, pix, 4);
  // Put wrote the same bytes again, so it is the rewriting of the slot that counts and not a
  // difference in its pixels. The scene wasn't touched either: it shares the atlas by pointer.
  EXPECT_EQ(damageOf(differ, a), std::vector<IRect>{grown({100, 100, 4, 4})});
  differ.Remember(a);
  // A colour glyph only looks at the colour atlas (here: none on either side).
  mask->Put(10, 0, 4, 4, pix, 4);
  EXPECT_TRUE(damageOf(differ, a).empty());
  differ.Remember(a);
  // Elsewhere in the atlas: no damage.
  mask->Put(30, 30, 4, 4, pix, 4);
  EXPECT_TRUE(damageOf(differ, a).empty());
  differ.Remember(a);

  bool ok = true;
  mask->Grow();
  damageOf(differ, a, &ok);
  EXPECT_FALSE(ok);
  differ.Remember(a);
  Scene other = a;
  other.MaskAtlas = NewAtlas(1, 64);
  damageOf(differ, other, &ok);
  EXPECT_FALSE(ok);
  Scene none = a;
  none.MaskAtlas = nullptr;
  damageOf(differ, none, &ok);
  EXPECT_FALSE(ok);
  differ.Remember(none);
  damageOf(differ, none, &ok);
  EXPECT_TRUE(ok);
}

TEST_F(DamageTest, GlyphAndStopChangesDamageTheirOps) {
  Scene a = frame({});
  a.Glyphs.push_back({{}, 100, 100, 4, 4});
  a.Stops = {{{255, 0, 0, 255}, 0}, {{0, 0, 255, 255}, 1}};
  Op run;
  run.Kind = OpKind::kGlyphs;
  run.Start = 0;
  run.End = 1;
  Op gradient = fill({500, 500, 10, 10});
  gradient.Paint = PaintKind::kLinearStops;
  gradient.Stops = {0, 2};
  a.Ops = {run, gradient};

  Scene b = a;
  // The op itself is unchanged; the difference lies in the glyph it refers to, so comparing ops
  // alone would miss it. The same holds for the gradient stop below.
  b.Glyphs[0].Color.R = 9;
  EXPECT_EQ(diff(a, b), std::vector<IRect>{grown({100, 100, 4, 4})});
  Scene c = a;
  c.Stops[1].At = 0.5f;
  EXPECT_EQ(diff(a, c), std::vector<IRect>{grown({500, 500, 10, 10})});
  // The same glyphs and stops at other indices are not a change.
  Scene d = a;
  d.Glyphs.insert(d.Glyphs.begin(), Glyph{});
  // Ranges are half-open and shift with the inserted entry, from 0..1 to 1..2 here and from {0, 2}
  // to {1, 3} for the stops, so they still name the same content.
  d.Ops[0].Start = 1;
  d.Ops[0].End = 2;
  d.Stops.insert(d.Stops.begin(), Stop{});
  d.Ops[1].Stops = {1, 3};
  EXPECT_TRUE(diff(a, d).empty());
}

TEST_F(DamageTest, WideColoursCountOnlyWhenAsked) {
  Scene a = frame({fill({0, 0, 10, 10})});
  a.Ops[0].Wide = a.AddWide({{1.2f, 0, 0, 1}, {}, {}, WideColors::kColor});
  Scene b = a;
  b.Wide[0].Color[0] = 1.3f;
  EXPECT_TRUE(diff(a, b).empty());
  differ.Wide = true;
  EXPECT_EQ(diff(a, b), std::vector<IRect>{grown({0, 0, 10, 10})});
  Scene c = a;
  c.Ops[0].Wide = 0;
  EXPECT_EQ(diff(a, c).size(), 1u);
  Scene d = a;
  d.Ops[0].Wide = 7;  // out of range
  EXPECT_EQ(diff(a, d).size(), 1u);
  EXPECT_TRUE(diff(a, a).empty());
}

TEST_F(DamageTest, ChangedImagesAndEffectsDamageTheirOps) {
  auto img = NewImageRGBA(2, 2, std::vector<uint8_t>(16));
  Op image = fill({0, 0, 10, 10});
  image.Kind = OpKind::kImage;
  image.Image = img;
  auto effect = std::make_shared<Effect>();
  Op fx = fill({200, 200, 10, 10});
  fx.Kind = OpKind::kEffect;
  fx.Start = 0;
  Scene a = frame({image, fx});
  a.Effects.emplace_back().Effect = effect;
  a.Effects[0].Uniforms = {1, 2};

  EXPECT_TRUE(diff(a, a).empty());
  // The remembered scene and this one hold the same image object, so comparing pointers would show
  // nothing; the call to Changed is what the differ has to notice.
  img->Changed();
  EXPECT_EQ(damageOf(differ, a), std::vector<IRect>{grown({0, 0, 10, 10})});

  Scene b = a;
  b.Effects[0].Uniforms[1] = 3;
  EXPECT_EQ(diff(a, b), std::vector<IRect>{grown({200, 200, 10, 10})});
  // The remembered uniforms are a copy: changing the scene afterwards is seen.
  differ.Diff(a);
  differ.Remember(a);
  a.Effects[0].Uniforms[0] = 5;
  EXPECT_EQ(damageOf(differ, a).size(), 1u);
  Scene c = a;
  c.Ops[1].Start = 4;  // no effect record
  EXPECT_EQ(diff(a, c).size(), 1u);
}

TEST_F(DamageTest, ClipEnclosingAReshapedOpChangesWithIt) {
  Op inner = fill({50, 50, 10, 10});
  inner.Transform = Rotation(30);
  Scene a = frame({push({0, 0, 200, 200}), inner, pop()});
  Scene b = a;
  // A rotation gives way to a plain shift here, and the damage then has to cover the whole
  // enclosing clip, 0 to 202 with its reach, instead of the op alone. Going from 30 to 31 degrees
  // below stays within rotations and has no such effect.
  b.Ops[1].Transform = Translation(1, 0);
  std::vector<IRect> damage = diff(a, b);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_TRUE(grown({0, 0, 200, 200}).In(damage[0]));

  // Without the reshaping flip only the op itself is damaged.
  Scene c = a;
  c.Ops[1].Transform = Rotation(31);
  damage = diff(a, c);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_FALSE(IRect::FromXYWH(0, 0, 200, 200).In(damage[0]));
}

TEST_F(DamageTest, BackdropEffectsGrowTheDamageTheyTouch) {
  auto glass = std::make_shared<Effect>();
  glass->Backdrop = true;
  Op fx = fill({100, 100, 50, 50});
  fx.Kind = OpKind::kEffect;
  fx.Start = 0;
  Scene s = frame({fill({90, 90, 5, 5}), fx, fill({600, 600, 5, 5})});
  s.Effects.emplace_back().Effect = glass;
  s.Effects[0].Blur = 4;
  differ.Diff(s);
  differ.Remember(s);

  Scene changed = s;
  changed.Ops[0].Color.R++;
  std::vector<IRect> damage = damageOf(differ, changed);
  ASSERT_EQ(damage, std::vector<IRect>{grown({90, 90, 5, 5})});
  differ.AddBackdrops(changed, &damage);
  // With blur 4 the averaging is 2 x 2 and the radius 6 texels, so the reach is 2 x (6 + 1) = 14
  // pixels and the area 86 to 164. The fill's damage, 88 to 97, touches it although the fill ends
  // before the effect starts at 100.
  IRect reads = BackdropOf(1000, 1000, {100, 100, 50, 50}, 4).Area;
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_TRUE(reads.In(damage[0]));
  EXPECT_TRUE(grown({90, 90, 5, 5}).In(damage[0]));

  // Damage away from the effect stays as it is.
  std::vector<IRect> far = {grown({600, 600, 5, 5})};
  differ.AddBackdrops(changed, &far);
  EXPECT_EQ(far, std::vector<IRect>{grown({600, 600, 5, 5})});
  // An effect that reads no backdrop adds nothing.
  glass->Backdrop = false;
  std::vector<IRect> plain = {grown({90, 90, 5, 5})};
  differ.AddBackdrops(changed, &plain);
  EXPECT_EQ(plain, std::vector<IRect>{grown({90, 90, 5, 5})});
}

TEST_F(DamageTest, OverlappingDamageMergesInAddBackdrops) {
  auto glass = std::make_shared<Effect>();
  glass->Backdrop = true;
  Op fx = fill({100, 100, 50, 50});
  fx.Kind = OpKind::kEffect;
  Scene s = frame({fx});
  s.Effects.emplace_back().Effect = glass;
  differ.Diff(s);
  // Two entries that overlap each other (but not the effect) become one.
  std::vector<IRect> damage = {IRect::FromXYWH(500, 500, 20, 20),
                               IRect::FromXYWH(510, 510, 20, 20)};
  differ.AddBackdrops(s, &damage);
  EXPECT_EQ(damage, std::vector<IRect>{IRect::FromXYWH(500, 500, 30, 30)});
}

// A display list of 300 fills with an image among them in which a repaint
// replaces two runs of twelve spokes (ops 40 to 52 and 200 to 212) with
// their next phase, as two spinners do.
constexpr size_t kEditedOps = 300;
constexpr size_t kSpokes = 12;
constexpr size_t kImageAt = 100;

std::vector<Op> spokes(int phase, size_t count, bool leaveClipOpen, float x) {
  std::vector<Op> run;
  for (size_t k = 0; k < count; k++) {
    // The factor stays below 12, so the red byte peaks at 220. One phase later spoke 0 goes from 0
    // to 20 and spoke 11 from 220 to 0, so no spoke keeps its colour.
    Op spoke = fill({x, 20, 2, 8}, Color{static_cast<uint8_t>(20 * ((phase + k) % 12)), 0, 0, 255});
    spoke.Transform = Rotation(static_cast<float>(30 * k));
    run.push_back(spoke);
  }
  // The push takes the place of the first spoke, which keeps the run's length. With no pop in the
  // run, the ops after it are cut to this clip as well.
  if (leaveClipOpen) run[0] = push({x - 20, 0, 40, 40});
  return run;
}

Scene spinnerPage(const std::shared_ptr<Image>& img) {
  std::vector<Op> ops;
  for (size_t i = 0; i < kEditedOps; i++) {
    auto col = static_cast<float>(i % 20) * 50;
    auto row = static_cast<float>(i / 20) * 60;
    ops.push_back(fill({col, row + 100, 40, 40}));
  }
  ops[kImageAt].Kind = OpKind::kImage;
  ops[kImageAt].Image = img;
  // The clip pushed at 10 encloses both runs and the image, so a run bounded on its own still
  // needs the clip that was open where it starts.
  ops[10] = push({0, 0, 1000, 1000});
  ops[290] = pop();
  auto place = [&](size_t at, std::vector<Op> run) {
    std::copy(run.begin(), run.end(), ops.begin() + static_cast<ptrdiff_t>(at));
  };
  place(40, spokes(0, kSpokes, /*leaveClipOpen=*/false, 100));
  place(200, spokes(0, kSpokes, /*leaveClipOpen=*/false, 700));
  Scene page;
  page.Reset(1000, 1000, Color{});  // gives it a Serial to be edited from
  page.Ops = std::move(ops);
  return page;
}

// The next phase of `last`, its second run `grow` ops longer.
Scene nextPhase(const Scene& last, int phase, size_t grow, bool leaveClipOpen) {
  Scene next = last;
  std::vector<Op> ops(last.Ops.begin(), last.Ops.begin() + 40);
  std::vector<OpEdit> edits;
  auto run = [&](size_t oldStart, size_t count, bool open, float x) {
    std::vector<Op> made = spokes(phase, count, open, x);
    // The new range is read from ops.size() before the insert, so the edit must be recorded first.
    // With grow 1 the edits are 40..52 to 40..52 and 200..212 to 200..213.
    edits.push_back({oldStart, oldStart + kSpokes, ops.size(), ops.size() + made.size()});
    ops.insert(ops.end(), made.begin(), made.end());
  };
  run(40, kSpokes, leaveClipOpen, 100);
  ops.insert(ops.end(), last.Ops.begin() + 52, last.Ops.begin() + 200);
  run(200, kSpokes + grow, /*open=*/false, 700);
  // Kept ops resume at old index 212. When the last phase had thirteen spokes, the thirteenth sits
  // there and is carried over as an ordinary kept op.
  ops.insert(ops.end(), last.Ops.begin() + 212, last.Ops.end());
  next.Ops = std::move(ops);
  next.Edited(edits);
  return next;
}

std::vector<IRect> sorted(std::span<const IRect> rects) {
  std::vector<IRect> out(rects.begin(), rects.end());
  std::ranges::sort(out, [](const IRect& a, const IRect& b) {
    return std::tie(a.Min.Y, a.Min.X, a.Max.Y, a.Max.X) <
           std::tie(b.Min.Y, b.Min.X, b.Max.Y, b.Max.X);
  });
  return out;
}

TEST_F(DamageTest, AnEditedSceneBoundsAndComparesOnlyItsRunsAndMatchesAWholeDiff) {
  struct editCase {
    const char* name;
    size_t grow;         // spokes the second run gains
    bool leaveClipOpen;  // the first run pushes a clip it does not pop
    bool imageChanged;   // the kept image's pixels change
    bool edited;         // only the runs are bounded
  };
  const editCase cases[] = {
      {"spokes recoloured", 0, false, false, true},
      {"a kept image redrawn", 0, false, true, true},
      {"a run grown by a spoke", 1, false, false, true},
      {"a run leaving a clip open", 0, true, false, false},
  };
  for (const editCase& c : cases) {
    auto img = NewImageRGBA(2, 2, std::vector<uint8_t>(16));
    // `whole` gets the same scenes with their edit information removed, and its result is the
    // standard for `differ`, which gets the edits.
    Differ whole;
    whole.Reach = kReach;
    differ = Differ();
    differ.Reach = kReach;
    Scene last = spinnerPage(img);
    differ.Diff(last);
    differ.Remember(last);
    // Two phases in a row: the second diffs against a remembered edited scene.
    for (int phase = 1; phase <= 2; phase++) {
      Scene next = nextPhase(last, phase, phase == 1 ? c.grow : 0, c.leaveClipOpen);
      Scene plain = next;
      plain.EditOf = 0;
      plain.Edits.clear();
      Scene plainLast = last;
      plainLast.EditOf = 0;
      whole.Invalidate();
      whole.Diff(plainLast);
      whole.Remember(plainLast);
      // The change comes after both differs have remembered the old image and before either
      // compares, so both can see it.
      if (c.imageChanged) img->Changed();
      auto wholeDamage = whole.Diff(plain);
      std::vector<IRect> want = sorted(wholeDamage.Damage);
      std::vector<IRect> wantBounds(whole.Bounds().begin(), whole.Bounds().end());

      auto got = differ.Diff(next);
      ASSERT_TRUE(got.Ok) << c.name;
      std::vector<IRect> bounds(differ.Bounds().begin(), differ.Bounds().end());
      EXPECT_EQ(bounds, wantBounds) << c.name << " phase " << phase;
      size_t runs = 2 * kSpokes + (phase == 1 ? c.grow : 0);
      if (c.edited) {
        EXPECT_EQ(differ.Bounded(), runs) << c.name;
        // Each spoke of a run of kept length against its old one, and the image.
        size_t pairs = (phase == 1 && c.grow != 0 ? kSpokes : 2 * kSpokes) + 1;
        // Two runs of twelve and the image make 25 pairs. While the second run grows, its spokes
        // have no one-to-one partners and 12 + 1 = 13 remain.
        EXPECT_EQ(differ.Compared(), pairs) << c.name;
      } else {
        // A clip left open reaches the ops after the run, so their bounds can't be carried over
        // and the whole list is bounded.
        EXPECT_EQ(differ.Bounded(), next.Ops.size()) << c.name;
      }
      if (c.grow == 0 || phase == 2) {
        EXPECT_EQ(sorted(got.Damage), want) << c.name << " phase " << phase;
      } else {
        // A run that changed length damages its old and new ops' bounds.
        for (const OpEdit& e : next.Edits) {
          for (size_t j = e.NewStart; j < e.NewEnd; j++) {
            EXPECT_TRUE(std::ranges::any_of(got.Damage, [&](const IRect& d) {
              return bounds[j].Empty() || bounds[j].In(d);
            })) << c.name;
          }
        }
      }
      EXPECT_EQ(differ.Match(0), 0) << c.name;
      // The last op keeps its partner across a change of length: with one spoke added, op 300
      // matches old op 299.
      EXPECT_EQ(differ.Match(static_cast<int>(next.Ops.size() - 1)),
                static_cast<int>(last.Ops.size() - 1))
          << c.name;
      differ.Remember(next);
      last = next;
    }
  }
}

TEST_F(DamageTest, ReleaseForgetsButKeepsSettings) {
  Scene s = frame({fill({0, 0, 10, 10})});
  differ.Wide = true;
  differ.Diff(s);
  differ.Remember(s);
  differ.Release();
  EXPECT_EQ(differ.Reach, kReach);
  EXPECT_TRUE(differ.Wide);
  EXPECT_TRUE(differ.Bounds().empty());
  bool ok = true;
  damageOf(differ, s, &ok);
  EXPECT_FALSE(ok);
  // Remember without a Diff still records bounds of the right scene.
  Differ fresh;
  fresh.Remember(s);
  Scene b = s;
  b.Ops[0].Color.R++;
  // A fresh differ keeps the default reach, which adds nothing here, hence the 0 passed to grown.
  EXPECT_EQ(damageOf(fresh, b), std::vector<IRect>{grown({0, 0, 10, 10}, 0)});
}

}  // namespace
}  // namespace orvo::scene
