// A small view end to end: built, laid out, committed, painted and drawn by
// the software renderer, then compared with a committed picture. Glyphs come
// from the text system's deterministic test engine, so the frame is the same
// on every machine and is compared exactly. KUVO_UPDATE_GOLDENS=1 rewrites
// the picture after a deliberate change.

#include <gtest/gtest.h>

#include <string>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout_test_support.h"

namespace orvo::ui {
namespace {

constexpr Color kInk{31, 41, 55, 255};
constexpr Color kWhite{255, 255, 255, 255};

// A scrolling panel of 30 rounded rows, each with a label and a count badge,
// scrolled part way down with its scroll bar kept in view, and a popover
// anchored under the badge of the fifth row.
void panelView(layoutHarness& h) {
  h.c.root->Background(Color{236, 239, 243, 255})->Padding({12});
  node* popoverTarget = nullptr;
  node* panel = h.box()
                    ->Width(236)
                    ->Height(200)
                    ->Column()
                    ->Gap(4)
                    ->Padding({6})
                    ->Radius({10})
                    ->Border(1, Color{200, 205, 214, 255})
                    ->Background(kWhite);
  panel->flags |= kFlagScrollY;
  panel->KeepScrollbars(true);
  panel->st->scrollY = 52;
  h.children(panel, [&] {
    for (int i = 0; i < 30; i++) {
      Color fill = i % 2 == 0 ? Color{224, 231, 255, 255} : Color{209, 250, 229, 255};
      node* row = h.box()->Row()->Padding({4, 8, 4, 8})->Radius({6})->Background(fill);
      h.children(row, [&] {
        h.text("Row " + std::to_string(i + 1))->TextColor(kInk);
        h.box()->Grow(1);
        node* badge =
            h.box()->Padding({1, 6, 1, 6})->Radius({8})->Background(Color{79, 70, 229, 255});
        h.children(badge,
                   [&] { h.text(std::to_string((i * 7) % 23))->FontSize(10)->TextColor(kWhite); });
        if (i == 4) popoverTarget = badge;
      });
    }
  });
  node* popover = h.box()
                      ->Padding({6, 8, 6, 8})
                      ->Radius({6})
                      ->Background(kWhite)
                      ->Border(1, Color{148, 163, 184, 255})
                      ->Shadow(0, 2, 6, 0, Color{0, 0, 0, 60});
  popover->AttachTo(popoverTarget, /*first=*/8,
                    /*second=*/2);  // its top-right at the badge's bottom-right
  h.children(popover, [&] { h.text("Details")->TextColor(kInk); });
}

TEST(PaintGolden, ScrollingPanelWithBadgesAndAPopover) {
  layoutHarness h;
  h.rt.paintLook.Scrollbar = Color{100, 116, 139, 160};
  raster::Image img = h.drawFrame(260, 224, 2, [&] { panelView(h); });
  EXPECT_EQ(raster::golden::Match("orvo/ui", "scrolling_panel", img), "");
}

}  // namespace
}  // namespace orvo::ui
