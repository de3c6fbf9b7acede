// A mixed Latin, Hebrew and Chinese paragraph with an underline, laid out at
// a fixed width by the text system over the Core Text engine, its glyphs
// rasterised into the mask atlas and drawn by the software renderer, and
// compared with the committed image. Tolerance: fonts are rasterised by the
// machine's FreeType, so a channel may differ by up to 48 on at most 1% of
// the pixels (anti-aliasing changes between FreeType releases); anything
// more is a real change. KUVO_UPDATE_GOLDENS=1 rewrites the image.

#include <gtest/gtest.h>

#include <cmath>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/text/coretext/core_text_test_support.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text::coretext {
namespace {

constexpr int kWidth = 260;
constexpr float kMargin = 10;

// The paragraph drawn black on white with its underline.
raster::Image drawParagraph(System& system) {
  Params p;
  p.Text = "Kuvo draws שלום עולם beside 你好世界 and wraps the whole paragraph.";
  p.Style.Family = "DejaVu Sans";
  p.Style.Size = 16;
  p.Width = kWidth - 2 * kMargin;
  std::shared_ptr<const Layout> l = system.Layout(p);
  int height = static_cast<int>(std::ceil(l->Height + 2 * kMargin));
  scene::Scene s;
  s.Width = kWidth;
  s.Height = height;
  s.Clear = scene::Color{255, 255, 255, 255};
  system.BeginFrame();
  scene::Op& glyphs = s.Ops.emplace_back();
  glyphs.Kind = scene::OpKind::kGlyphs;
  for (const Line& line : l->Lines) {
    for (const Glyph& g : line.Glyphs) {
      float pen = kMargin + line.X + g.X;
      GlyphImage img = system.Glyph(g.Font, g.ID, 1, pen, 0, false);
      if (!img.OK) continue;
      s.Glyphs.push_back(scene::Glyph{.X = std::floor(pen) + img.Left,
                                      .Y = system.Baseline(kMargin + g.Y) + img.Top,
                                      .W = static_cast<float>(img.W),
                                      .H = static_cast<float>(img.H),
                                      .U = img.X,
                                      .V = img.Y,
                                      .UW = img.W,
                                      .VH = img.H,
                                      .Color = scene::Color{0, 0, 0, 255}});
    }
  }
  glyphs.End = static_cast<int32_t>(s.Glyphs.size());
  engine& e = detail::dataOf(system).engine();
  for (const Line& line : l->Lines) {
    decoRange r{.l = l.get(),
                .line = &line,
                .i = 0,
                .j = static_cast<int>(line.Glyphs.size()),
                .font = line.Glyphs.empty() ? nullptr : line.Glyphs[0].Font,
                .x = kMargin + line.X,
                .y = kMargin,
                .scale = 1};
    for (const Stroke& st : e.decorate(r)) {
      scene::Op& fill = s.Ops.emplace_back();
      fill.Rect = scene::Rect{st.X0, st.Top, st.X1 - st.X0, st.Bottom - st.Top};
      fill.Color = scene::Color{0, 0, 0, 255};
    }
  }
  s.MaskAtlas = system.MaskAtlas;
  s.ColorAtlas = system.ColorAtlas;
  raster::Image img = raster::NewImage(kWidth, height);
  raster::Render(&img, s);
  system.EndFrame();
  return img;
}

TEST(CoreTextGolden, MixedParagraphWithUnderline) {
  std::unique_ptr<engine> core = newTestEngine();
  ASSERT_NE(core, nullptr);
  std::unique_ptr<System> system = detail::newSystem([&] { return std::move(core); });
  raster::Image img = drawParagraph(*system);
  // Black on white: the grey level is any colour channel.
  std::vector<uint8_t> rgba = img.RGBA();
  std::vector<uint8_t> grey(rgba.size() / 4);
  for (size_t i = 0; i < grey.size(); i++) grey[i] = rgba[4 * i];
  EXPECT_EQ(raster::golden::MatchPixels("orvo/internal/text/coretext", "mixed_paragraph", img.W(),
                                        img.H(), 1, grey, {.maxDifference = 48, .maxShare = 0.01}),
            "");
}

}  // namespace
}  // namespace orvo::text::coretext
