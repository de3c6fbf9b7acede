// The builder's output drawn by the model of the shader program, compared
// with the software renderer on its golden corpus, and the shader's own
// edge cases on the model.

#include "orvo/internal/gpu/shader_model.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "orvo/internal/gpu/builder.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/test_support.h"

namespace orvo::gpu {
namespace {

using raster::testing::CorpusScene;

// The options the Metal renderer sets.
void hostOptions(Builder& b) {
  b.Classes = true;
  b.Opaque = true;
  b.ClipSkip = true;
  b.SplitCorners();
}

// The corpus without its effect scenes: an effect's Metal code is the
// application's, not the renderer's.
std::vector<CorpusScene> modelledScenes() {
  std::vector<CorpusScene> out;
  for (const CorpusScene& c : raster::testing::Corpus()) {
    if (c.name != "effects" && c.name != "backdrop_blur") out.push_back(c);
  }
  return out;
}

// The largest difference of any channel, and where.
struct Difference {
  int most = 0;
  int x = 0;
  int y = 0;
  int channel = 0;
};

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w) {
  Difference d;
  for (size_t k = 0; k < a.size() && k < b.size(); k++) {
    int v = std::abs(static_cast<int>(a[k]) - static_cast<int>(b[k]));
    if (v > d.most) {
      d = {v, static_cast<int>(k / 4) % w, static_cast<int>(k / 4) / w, static_cast<int>(k % 4)};
    }
  }
  return d;
}

class Corpus : public ::testing::TestWithParam<CorpusScene> {};

// The one place where the shader program's rules knowingly part from the
// software renderer's: the edges of images. Image quads are not grown in the
// vertex stage, so the partial pixels outside a fractional image edge are not
// drawn; and a transformed image is multiplied by the coverage of its quad as
// well as by that of its (rounded) rectangle, so its antialiased edge counts
// twice. Pixels within 1.5 pixels of an image op's frame outline may differ.
bool nearImageEdge(const scene::Scene& s, float x, float y) {
  for (const scene::Op& op : s.Ops) {
    if (op.Kind != scene::OpKind::kImage) continue;
    const scene::Rect& r = op.Rect;
    const scene::Vec2 corners[4] = {
        op.Transform.Point(r.X, r.Y), op.Transform.Point(r.X + r.W, r.Y),
        op.Transform.Point(r.X + r.W, r.Y + r.H), op.Transform.Point(r.X, r.Y + r.H)};
    for (int k = 0; k < 4; k++) {
      scene::Vec2 a = corners[k];
      scene::Vec2 b = corners[(k + 1) % 4];
      float dx = b.X - a.X;
      float dy = b.Y - a.Y;
      float t = std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
      if (std::hypot(x - (a.X + t * dx), y - (a.Y + t * dy)) <= 1.5f) return true;
    }
  }
  return false;
}

TEST_P(Corpus, TheModelDrawsLikeTheSoftwareRenderer) {
  const CorpusScene& c = GetParam();
  scene::Scene s = c.build();
  Builder b;
  hostOptions(b);
  model::Frame gpu = model::Draw(b, s);
  raster::Image cpu = raster::testing::Draw(s);
  std::vector<uint8_t> want = cpu.RGBA();
  ASSERT_EQ(gpu.rgba.size(), want.size());
  int most = 0;
  int atImageEdges = 0;
  std::string unexplained;
  for (size_t k = 0; k < want.size(); k += 4) {
    int x = static_cast<int>(k / 4) % gpu.w;
    int y = static_cast<int>(k / 4) / gpu.w;
    int d = 0;
    for (size_t ch = 0; ch < 4; ch++) {
      d = std::max(d,
                   std::abs(static_cast<int>(gpu.rgba[k + ch]) - static_cast<int>(want[k + ch])));
    }
    if (d <= 2) continue;
    if (nearImageEdge(s, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) {
      atImageEdges++;
      continue;
    }
    most = std::max(most, d);
    if (unexplained.size() < 400) {
      unexplained += fmt::format(" ({}, {}) by {}", x, y, d);
    }
  }
  EXPECT_LE(most, 2) << c.name << ":" << unexplained;
  // Scenes without fractional or transformed image edges match everywhere.
  if (c.name != "images" && c.name != "pixel_art" && c.name != "blurred_images") {
    EXPECT_EQ(atImageEdges, 0) << c.name;
  }
}

TEST_P(Corpus, SplittingCullingJoiningAndClipSkippingChangeNoPixel) {
  const CorpusScene& c = GetParam();
  scene::Scene s = c.build();
  Builder fast;
  hostOptions(fast);
  model::Frame a = model::Draw(fast, s);
  Builder plain;
  plain.Classes = true;
  plain.NoCull = plain.NoJoin = true;
  plain.NoShadowSplit = plain.NoRingSplit = plain.NoCornerSplit = true;
  model::Frame b = model::Draw(plain, s);
  Difference d = compare(a.rgba, b.rgba, a.w);
  EXPECT_EQ(d.most, 0) << c.name << ": channel " << d.channel << " at " << d.x << ", " << d.y;
}

INSTANTIATE_TEST_SUITE_P(Model, Corpus, ::testing::ValuesIn(modelledScenes()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvo::gpu
