/*
 * Checks the renderer against stored images, the PNG round trip and the manifest parser. The
 * golden test takes the path the svgrender tool takes, from manifest line through parsed document
 * to rendered picture, but compares the result with the stored PNG instead of writing it. It
 * compares decoded premultiplied pixels, not file bytes, so it relies on the lossless conversion
 * that the round-trip test checks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/files.h"
#include "base/testing/source_dir.h"
#include "orvo/internal/svg/doc.h"
#include "tools/svgrender/png_file.h"
#include "tools/svgrender/render_case.h"

namespace kuvo::svgrender {
namespace {

// Goldens are regenerated with: svgrender --manifest tools/svgrender/testdata/cases.txt
std::string testdata() { return base::testing::SourcePath("tools/svgrender/testdata/"); }

TEST(Golden, EveryCaseMatchesItsPNGExactly) {
  base::Result<std::string> manifest = ReadFile(testdata() + "cases.txt");
  ASSERT_TRUE(manifest) << manifest.error().Message();
  base::Result<std::vector<RenderCase>> cases = ParseManifest(*manifest);
  ASSERT_TRUE(cases) << cases.error().Message();
  // Without a lower bound, an emptied manifest would let the loop below pass without comparing
  // anything.
  EXPECT_GE(cases->size(), 30u);
  for (const RenderCase& c : *cases) {
    SCOPED_TRACE(c.name);
    base::Result<std::string> svg = ReadFile(testdata() + c.svg);
    ASSERT_TRUE(svg) << svg.error().Message();
    base::Result<orvo::svg::Doc> doc = orvo::svg::Parse(*svg);
    ASSERT_TRUE(doc) << doc.error().Message();
    Picture got = Render(*doc, c);
    base::Result<Picture> want = ReadPNG(testdata() + c.name + ".png");
    ASSERT_TRUE(want) << want.error().Message();
    // The sizes must agree before the loop below, which indexes the golden's bytes by the length
    // of the rendered ones.
    ASSERT_EQ(got.width, want->width);
    ASSERT_EQ(got.height, want->height);
    size_t differing = 0;
    // Each comparison adds 0 or 1, so this counts bytes: one pixel wrong in all four channels adds
    // 4.
    for (size_t i = 0; i < got.pix.size(); ++i) differing += got.pix[i] != want->pix[i];
    // EXPECT rather than ASSERT, so that the actual image is still written and the remaining cases
    // still run.
    EXPECT_EQ(differing, 0u) << "bytes differ from the golden";
    if (differing != 0) {
      const char* build = std::getenv("KUVO_BUILD_DIR");
      std::string out = std::string(build ? build : "/tmp") + "/" + c.name + ".actual.png";
      if (WritePNG(out, got)) ADD_FAILURE() << "actual image written to " << out;
    }
  }
}

TEST(PNG, PremultipliedBytesSurviveTheRoundTrip) {
  Picture p;
  p.width = 256;
  p.height = 256;
  // Row a holds alpha a, with red clipped to it because a premultiplied channel cannot exceed its
  // alpha: a = 100 and c = 200 give red 100 and green 50.
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      uint8_t v = static_cast<uint8_t>(c <= a ? c : a);
      p.pix.insert(p.pix.end(), {v, static_cast<uint8_t>(v / 2), 0, static_cast<uint8_t>(a)});
    }
  }
  // A folder of its own: two runs of the tests at once must not share the file.
  base::Result<std::string> dir = base::MkdirTemp("", "svgrender-png-*");
  ASSERT_TRUE(dir) << dir.error().Message();
  std::string path = *dir + "/roundtrip.png";
  ASSERT_TRUE(WritePNG(path, p));
  base::Result<Picture> back = ReadPNG(path);
  (void)base::RemoveAll(*dir);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pix, p.pix);
}

TEST(Manifest, Lines) {
  base::Result<std::vector<RenderCase>> cases =
      ParseManifest("# comment\n\nicon icon.svg 24 16 ff000080 30 20x10 1\n");
  ASSERT_TRUE(cases);
  ASSERT_EQ(cases->size(), 1u);
  const RenderCase& c = (*cases)[0];
  EXPECT_EQ(c.svg, "icon.svg");
  EXPECT_EQ(c.width, 24);
  EXPECT_EQ(c.color.A, 0x80);
  EXPECT_EQ(c.angle, 30);
  EXPECT_EQ(c.boxWidth, 20);
  EXPECT_EQ(c.stretch, orvo::svg::Stretch::kYes);
  // The first line has seven fields, the stretch flag being absent. The second has all eight, and
  // its colour has an accepted length of six but is not hexadecimal.
  EXPECT_FALSE(ParseManifest("icon icon.svg 24 16 ff000080 30 20x10"));
  EXPECT_FALSE(ParseManifest("icon icon.svg 24 16 nothex 0 - 0"));
}

}  // namespace
}  // namespace kuvo::svgrender
