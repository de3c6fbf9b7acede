// Scrolling end to end: a window with a scrolling column of 40 rows under
// three sticky section headers, a mandatory carousel and two overlapping
// cards stacked by z-index. A wheel glide, a ScrollTo and an animated
// ScrollIntoView run frame by frame on the fake clock to their rest; the
// rest frame is drawn by the software renderer with glyphs of the text
// system's test engine and compared with a committed picture.
// KUVO_UPDATE_GOLDENS=1 rewrites the picture after a deliberate change.

#include <gtest/gtest.h>

#include <string>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/scroll/scroll_test_support.h"

namespace orvo::ui {
namespace {

constexpr Color kHeaderInk{31, 41, 55, 255};
constexpr Color kPaper{255, 255, 255, 255};

class ScrollGolden : public ::testing::Test {
 protected:
  void build() {
    node* root = s.rt.c.root;
    root->Background(Color{236, 239, 243, 255})->Padding({8})->Row()->Gap(8);
    s.children(root, [&] {
      column = s.box()->Width(180)->Height(240)->Background(kPaper)->Radius({8});
      column->flags |= kFlagScrollY;
      column->KeepScrollbars(true);
      Element::of(column).TrackScroll(&columnState);
      headers.clear();
      rows.clear();
      s.children(column, [&] {
        for (int sct = 0; sct < 3; sct++) {
          node* section = s.box();
          s.children(section, [&] {
            node* header =
                s.box()->Height(24)->Padding({4, 8, 4, 8})->Background(kHeaderInk)->Top(0);
            header->sticky = true;
            s.children(header,
                       [&] { s.h.text("Section " + std::to_string(sct + 1))->TextColor(kPaper); });
            headers.push_back(header);
            int count = sct == 0 ? 14 : 13;
            for (int r = 0; r < count; r++) {
              int i = static_cast<int>(rows.size());
              Color fill = i % 2 == 0 ? Color{224, 231, 255, 255} : Color{209, 250, 229, 255};
              node* row = s.box()->Height(28)->Padding({6, 8, 6, 8})->Background(fill);
              s.children(row,
                         [&] { s.h.text("Row " + std::to_string(i + 1))->TextColor(kHeaderInk); });
              rows.push_back(row);
            }
          });
        }
      });
      if (revealRow >= 0) {
        Animation a;
        a.Duration = std::chrono::milliseconds(200);
        Element::of(rows[static_cast<size_t>(revealRow)])
            .ScrollIntoView({{.Block = ScrollCenter, .Animation = a}});
        revealRow = -1;
      }

      node* side = s.box()->Width(180)->Gap(8);
      s.children(side, [&] {
        carousel = s.box()->Width(180)->Height(100)->Row()->Radius({8});
        carousel->flags |= kFlagScrollX;
        Element::of(carousel).ScrollSnap(SnapMandatory).TrackScroll(&carouselState);
        s.children(carousel, [&] {
          const Color pages[] = {
              {244, 114, 182, 255}, {251, 191, 36, 255}, {52, 211, 153, 255}, {96, 165, 250, 255}};
          for (int p = 0; p < 4; p++) {
            node* page = s.box()->Width(180)->Height(100)->Shrink(0)->Background(pages[p]);
            page->Padding({8});
            Element::of(page).SnapAlign(kAlignStart);
            s.children(page,
                       [&] { s.h.text("Page " + std::to_string(p + 1))->TextColor(kHeaderInk); });
          }
        });
        node* deck = s.box()->Width(180)->Height(124);
        s.children(deck, [&] {
          node* low = s.box()->Absolute()->Top(10)->Left(10)->Size(110, 70);
          low->Background(Color{79, 70, 229, 255})->Radius({6});
          Element::of(low).ZIndex(2);
          node* high = s.box()->Absolute()->Top(44)->Left(60)->Size(110, 70);
          high->Background(Color{234, 88, 12, 255})->Radius({6});
          Element::of(high).ZIndex(1);
          cards = {low, high};
        });
      });
    });
  }

  scrollHarness s;
  ScrollState columnState, carouselState;
  node* column = nullptr;
  node* carousel = nullptr;
  std::vector<node*> headers, rows, cards;
  int revealRow = -1;
};

TEST_F(ScrollGolden, GlidesComeToRestUnderStickyHeaders) {
  s.w = 392;
  s.ht = 256;
  s.rt.steps.transformAt = transformAt;
  s.rt.paintLook.Scrollbar = Color{100, 116, 139, 160};
  auto view = [&] { build(); };
  s.frame(view);

  wheelScroll(s.rt, *column->st, 0, 120);
  int frames = s.settle(view);
  EXPECT_GT(frames, 5) << "the wheel glides over several frames";
  EXPECT_FLOAT_EQ(columnState.Y, 120);

  carouselState.ScrollTo(360, 0, Animation{});
  s.settle(view);
  EXPECT_FLOAT_EQ(carouselState.X, 360);
  EXPECT_FALSE(carouselState.Scrolling());
  EXPECT_EQ(carousel->st->snap->rest[0], carousel->first->next->next->id) << "rests on page 3";

  revealRow = 30;
  s.frame(view);
  s.settle(view);
  // Row 31 centred: 3 headers above it in the content, 24 high, rows of 28.
  float rowY = 3 * 24 + 30 * 28;
  EXPECT_FLOAT_EQ(columnState.Y, rowY + 14 - 120);

  // The third section's header sticks at the column's top, over its rows.
  const node* stuck = headers[2];
  EXPECT_FLOAT_EQ(stuck->y, column->y);
  float px = column->x + 20, py = column->y + 5;
  // The last region that holds the point, within its element's visible
  // (clipped) box, is the one hit.
  auto holds = [&](float x, float y, float w, float h) {
    return px >= x && px < x + w && py >= y && py < y + h;
  };
  const state* found = nullptr;
  for (auto it = s.rt.hits.rbegin(); it != s.rt.hits.rend(); ++it) {
    const state& st = *it->st;
    if (holds(it->r.X, it->r.Y, it->r.W, it->r.H) && holds(st.vx, st.vy, st.vw, st.vh)) {
      found = it->st;
      break;
    }
  }
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->id == stuck->id || found->parent == stuck->id) << "the header, not a row";

  s.h.sys->BeginFrame();
  paint(s.rt, s.rt.c.root, s.w, s.ht, 2);
  raster::Image img =
      raster::NewImage(static_cast<int>(s.rt.scene.Width), static_cast<int>(s.rt.scene.Height));
  raster::Render(&img, s.rt.scene);
  s.h.sys->EndFrame();
  EXPECT_EQ(raster::golden::Match("orvo/ui", "scroll_rest", img), "");
}

}  // namespace
}  // namespace orvo::ui
