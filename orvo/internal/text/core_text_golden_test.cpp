// A mixed Latin, Hebrew and Chinese paragraph with an underline, laid out at
// a fixed width by the text system over the Core Text engine, its glyphs
// rasterised into the mask atlas and drawn by the software renderer, and
// compared with the committed image. Tolerance: fonts are rasterised by the
// machine's FreeType, so a channel may differ by up to 48 on at most 1% of
// the pixels (anti-aliasing changes between FreeType releases); anything
// more is a real change. KUVO_UPDATE_GOLDENS=1 rewrites the image.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/text/core_text_engine.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text {
namespace {

constexpr int kWidth = 260;
constexpr float kMargin = 10;
constexpr int kMaxChannelDifference = 48;
constexpr double kMaxDifferingShare = 0.01;

// With KUVO_SOURCE_DIR set to /src the path is
// /src/orvo/internal/text/testdata/mixed_paragraph.png. An unset or empty variable gives
// testdata/mixed_paragraph.png, relative to the working directory.
std::string goldenPath() {
  const char* root = std::getenv("KUVO_SOURCE_DIR");
  std::string dir = root != nullptr && *root != 0
                        ? std::string(root) + "/orvo/internal/text/testdata"
                        : std::string("testdata");
  return dir + "/mixed_paragraph.png";
}

bool writePNG(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), w * 4, nullptr) != 0;
}

bool readPNG(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  // The format has to be chosen before PNG_IMAGE_SIZE is used, because the size depends on it:
  // RGBA takes four bytes a pixel whatever the file holds. The width and height are passed back
  // only once the pixels have been read.
  image.format = PNG_FORMAT_RGBA;
  rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return false;
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return true;
}

// The paragraph drawn black on white with its underline.
raster::Image drawParagraph(System& system) {
  Params p;
  p.Text = "Kuvo draws שלום עולם beside 你好世界 and wraps the whole paragraph.";
  p.Style.Family = "DejaVu Sans";
  p.Style.Size = 16;
  p.Width = kWidth - 2 * kMargin;
  std::shared_ptr<const Layout> l = system.Layout(p);
  // Rounded up so that a fractional layout height keeps its last row: 57.3 plus two margins of 10
  // is 77.3, giving 78 rows.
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
      // Glyph gets the full pen position while the quad starts from its floor. With line.X 0 and
      // g.X 7.6 the pen is 17.6, and the quad's left edge is 17 + img.Left.
      GlyphImage img = system.Glyph(g.Font, g.ID, 1, pen, 0, false);
      // A glyph without an image adds no quad. The others keep their places, since each pen is
      // worked out from the glyph's own X and not from a running sum.
      if (!img.OK) continue;
      s.Glyphs.push_back(scene::Glyph{.X = std::floor(pen) + img.Left,
                                      .Y = system.Baseline(kMargin + g.Y) + img.Top,
                                      .W = static_cast<float>(img.W), .H = static_cast<float>(img.H), .U = img.X, .V = img.Y,
                                      .UW = img.W, .VH = img.H,
                                      .Color = scene::Color{0, 0, 0, 255}});
    }
  }
  // Set before the loop below appends to s.Ops, because an append may move the elements and leave
  // this reference dangling.
  glyphs.End = static_cast<int32_t>(s.Glyphs.size());
  engine& e = detail::dataOf(system).engine();
  for (const Line& line : l->Lines) {
    // The range spans the whole line, from 0 to its glyph count. An empty line passes a null font
    // rather than reading Glyphs[0].
    decoRange r{.l = l.get(), .line = &line, .i = 0, .j = static_cast<int>(line.Glyphs.size()),
                .font = line.Glyphs.empty() ? nullptr : line.Glyphs[0].Font,
                .x = kMargin + line.X, .y = kMargin, .scale = 1};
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
  std::unique_ptr<System> system = detail::newSystem();
  raster::Image img = drawParagraph(*system);
  std::vector<uint8_t> actual = img.RGBA();
  std::string golden = goldenPath();
  const char* update = std::getenv("KUVO_UPDATE_GOLDENS");
  // Only the exact value 1 rewrites the image. That run returns here and compares nothing.
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(writePNG(golden, img.W(), img.H(), actual));
    return;
  }
  int w = 0;
  int h = 0;
  std::vector<uint8_t> want;
  ASSERT_TRUE(readPNG(golden, w, h, want)) << "no golden " << golden;
  std::string out = (std::filesystem::temp_directory_path() / "mixed_paragraph.actual.png").string();
  ASSERT_EQ(w, img.W());
  if (h != img.H()) writePNG(out, img.W(), img.H(), actual);
  // Both sizes must match before the pixel loop, which reads want at offsets taken from actual.
  ASSERT_EQ(h, img.H()) << "actual written to " << out;
  size_t differing = 0;
  int worst = 0;
  for (size_t i = 0; i < actual.size(); i += 4) {
    int d = 0;
    // A pixel counts once, by its worst channel: (0,0,0,255) against (10,30,0,255) gives d = 30
    // and one differing pixel.
    for (size_t c = 0; c < 4; c++) d = std::max(d, std::abs(actual[i + c] - want[i + c]));
    if (d > 0) differing++;
    worst = std::max(worst, d);
  }
  // The share is of pixels, not bytes. An image of 260 by 78 has 20280 pixels, so 202 differing
  // ones pass and 203 fail.
  double share = static_cast<double>(differing) / static_cast<double>(actual.size() / 4);
  if (worst > kMaxChannelDifference || share > kMaxDifferingShare) writePNG(out, w, h, actual);
  EXPECT_LE(worst, kMaxChannelDifference) << "actual written to " << out;
  EXPECT_LE(share, kMaxDifferingShare) << "actual written to " << out;
}

}  // namespace
}  // namespace orvo::text
