// Shaping on this machine agrees with HarfBuzz's own command-line shaper on
// the same font files: glyph ids and advances, in visual order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/coretext/core_text_test_support.h"

namespace orvo::text::coretext {
namespace {

// Shapes the same text twice, once by hb-shape over a pipe and once by the engine with the same
// font file registered, then compares the two glyph lists index by index. Both lists have to come
// in visual order, since no sorting happens before the comparison, and the engine's advances are
// scaled back to font units first.
constexpr const char* kHbShape = "/usr/bin/hb-shape";

struct hbGlyph {
  uint32_t id = 0;
  double advance = 0;  // font units
};

// hb-shape's "[gid@x,y+adv|...]" for the text in the font file.
std::vector<hbGlyph> hbShape(const std::string& font, const std::string& text) {
  std::string command =
      std::string(kHbShape) + " --no-glyph-names --no-clusters '" + font + "' '" + text + "'";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  std::vector<hbGlyph> glyphs;
  size_t open = out.find('[');
  size_t close = out.rfind(']');
  // Output without brackets, such as that of a failed run, gives an empty list, which the test's
  // size assertion then reports.
  if (open == std::string::npos || close == std::string::npos) return glyphs;
  std::stringstream items(out.substr(open + 1, close - open - 1));
  std::string item;
  while (std::getline(items, item, '|')) {
    hbGlyph g;
    // stoul stops at the first character that is not a digit, so "36+1229" gives id 36, and the
    // next line takes 1229 from behind the plus sign.
    g.id = static_cast<uint32_t>(std::stoul(item));
    g.advance = std::stod(item.substr(item.find('+') + 1));
    glyphs.push_back(g);
  }
  return glyphs;
}

TEST(CoreTextShaping, AgreesWithHbShape) {
  if (!std::filesystem::exists(kHbShape)) GTEST_SKIP() << "hb-shape is not installed";
  struct Sample {
    const char* font;
    const char* text;
  };
  const Sample samples[] = {
      {kDejaVuSans, "Hello, AV office Wave"},
      {kDejaVuSans, "שָׁלוֹם עולם"},
      {kKacstOne, "مرحبا بالعالم"},
  };
  for (const Sample& sample : samples) {
    // The samples all register under the same family name, so a fresh engine per sample keeps a
    // single font behind that name.
    std::unique_ptr<coreText> e = newTestEngine();
    ASSERT_TRUE(e->registerFont(readFile(sample.font), "Pinned"));
    Style s;
    s.Family = "Pinned";
    s.Size = 20;
    std::u32string text = runesOf(sample.text);
    std::vector<Glyph> ours = glyphsOf(e->shape(text, s, {}, 0, false, false));
    std::vector<hbGlyph> theirs = hbShape(sample.font, sample.text);
    ASSERT_EQ(ours.size(), theirs.size()) << sample.text;
    double upem = e->api().CTFontGetUnitsPerEm(ours[0].Font->native);
    for (size_t i = 0; i < ours.size(); i++) {
      EXPECT_EQ(ours[i].ID, theirs[i].id) << sample.text << " glyph " << i;
      // At size 20 with 2048 units per em, an advance of 1229 units is about 12.002, and
      // multiplying by 2048 / 20 restores 1229.
      EXPECT_NEAR(ours[i].Advance * upem / 20, theirs[i].advance, 0.05)
          << sample.text << " glyph " << i;
    }
  }
}

}  // namespace
}  // namespace orvo::text::coretext
