#pragma once

// Helpers of the text package's tests: a System over the deterministic test
// engine, and short ways to read what a layout holds.

#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"

namespace orvo::text {

// A System of its own over a test engine, which stays reachable.
struct TestSystem {
  explicit TestSystem(testengine::Options options = {});

  testengine::Engine* engine = nullptr;  // owned by system
  std::unique_ptr<System> system;

  detail::SystemData& data() { return detail::dataOf(*system); }
  std::shared_ptr<const Layout> layout(const Params& p) { return system->Layout(p); }
};

// The plain 20-point style most layout tests use.
inline Style size20() { return Style{.Size = 20}; }
// Caret positions at an index: downstream (after a line break, the next
// line's start) and upstream (the end of the line before).
inline CaretPosition down(int64_t i) { return {.Index = i}; }
inline CaretPosition up(int64_t i) { return {.Index = i, .Affinity = CaretPosition::Upstream}; }

// The text of a line's runes [Start, End).
std::u32string lineText(const Layout& l, const Line& line);
// The glyph IDs of a line as text (the test engine's IDs are runes).
std::u32string glyphText(const Line& line);
// The pixels of an image in the mask atlas, row by row.
std::vector<uint8_t> pixelsOf(const System& s, const GlyphImage& image);

// Compares a one-byte-a-pixel image with the grey PNG testdata/<name>.png,
// byte for byte: "" when equal, else what differs (the actual image is then
// written beside the test binary). With KUVO_UPDATE_GOLDENS=1 it writes the
// golden instead.
std::string matchGreyGolden(const std::string& name, int w, int h, const std::vector<uint8_t>& pix);
// The same with a tolerance, for images of glyphs rasterised by the
// machine's FreeType: a pixel may differ by up to maxDifference, and at most
// maxShare of the pixels may differ at all.
struct goldenTolerance {
  int maxDifference = 0;
  double maxShare = 0;
};
std::string matchGreyGoldenWithin(const std::string& name, int w, int h,
                                  const std::vector<uint8_t>& pix, goldenTolerance tolerance);

// Start and End of every line.
std::vector<std::pair<int64_t, int64_t>> lineRanges(const Layout& l);

}  // namespace orvo::text
