// The toolkit's whole road with real glyphs: a paragraph of Latin, Hebrew
// and Chinese text with an underline, at a fixed width, built as elements,
// laid out, committed, painted and drawn by the software renderer, with the
// text shaped and rasterised by the Core Text engine over the machine's
// fonts (DejaVu Sans, with the CJK font reached through the fallback
// cascade). Tolerance: FreeType's anti-aliasing changes between releases, so
// a channel may differ by up to 48 on at most 1% of the pixels; a moved
// glyph, line or underline differs by far more. KUVO_UPDATE_GOLDENS=1
// rewrites the picture.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/text/coretext/core_text.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"

namespace orvo::ui {
namespace {

TEST(PaintCoreText, MixedParagraphWithUnderline) {
  base::Result<std::unique_ptr<text::engine>> made = text::coretext::newEngine();
  ASSERT_TRUE(made.has_value()) << made.error().Message();
  std::unique_ptr<text::engine> engine = std::move(*made);
  layoutHarness h(text::detail::newSystem([&] { return std::move(engine); }));
  node* paragraph = nullptr;
  raster::Image img = h.drawFrame(280, 92, 2, [&] {
    h.c.root->Background(Color{255, 255, 255, 255})->Padding({10});
    node* card =
        h.box()->Width(260)->Padding({8})->Radius({8})->Border(1, Color{203, 213, 225, 255});
    h.children(card, [&] {
      paragraph = h.text("Kuvo draws שלום עולם beside 你好世界 and wraps the whole paragraph.");
      paragraph->Font("DejaVu Sans")->FontSize(15)->Underline()->TextColor(Color{17, 24, 39, 255});
    });
  });
  // The width is fixed: the paragraph wraps onto several lines.
  ASSERT_NE(paragraph->tl, nullptr);
  EXPECT_GE(paragraph->tl->Lines.size(), 3u);
  EXPECT_EQ(raster::golden::Match("orvo/ui", "core_text_paragraph", img, {48, 0.01}), "");
}

}  // namespace
}  // namespace orvo::ui
