// A keyed list of a million rows inside a scrolling column, on the fake
// clock: a ScrollTo, a wheel glide that settles frame by frame, and a
// reveal of a row past the list's bottom, which scrolls the list first and
// then the column. Every frame builds only the rows near the viewport. The
// rest frame, with a pinned section header, a selected range and the
// cursor's focus ring, is drawn by the software renderer and compared with a
// committed picture. KUVO_UPDATE_GOLDENS=1 rewrites the picture after a
// deliberate change.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/list/list_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/scroll/scroll_test_support.h"
#include "orvo/ui/style/theme.h"

namespace orvo::ui {
namespace {

constexpr Color kInk{31, 41, 55, 255};
constexpr Color kPaper{255, 255, 255, 255};
constexpr int kRows = 1000000;
constexpr float kRowH = 24;

class ListGolden : public ::testing::Test {
 protected:
  ListGolden() {
    installLists(s.rt.hooks);
    s.w = 260;
    s.ht = 260;
    s.rt.steps.transformAt = transformAt;
    Theme t = LightTheme();
    t.Radius = 6;
    t.InactiveAccent = t.Accent;  // the harness's window is never active
    s.rt.setPassTheme(t);
    list.Key = [](int i) { return Key(i * 7 + 1); };
    list.Header = [](int i) { return i % 40 == 0; };
    list.Label = [](int i) { return "Row " + std::to_string(i); };
    list.Selection = &chosen;
  }

  void build() {
    node* root = s.rt.c.root;
    root->Background(Color{236, 239, 243, 255})->Padding({8})->TextColor(kInk);
    s.children(root, [&] {
      column = s.box()->Width(244)->Height(244)->Background(kPaper);
      column->flags |= kFlagScrollY;
      s.children(column, [&] {
        node* title = s.box()->Height(60)->Shrink(0)->Padding({8})->Background(kInk);
        s.children(title, [&] { s.h.text("Tasks")->TextColor(kPaper); });
        lst = coreList(s.rt.c, &list, kRows, [&](const ListRow& r) {
          node* row = s.box()->Height(kRowH)->Padding({4, 8, 4, 8});
          bool header = r.Index % 40 == 0;
          if (header) row->Background(Color{203, 213, 225, 255});
          s.children(row, [&] {
            // Selected rows give their text the theme's AccentText.
            s.h.text((header ? "Section " : "Row ") + std::to_string(r.Index));
          });
          if (r.Index == revealRow) {
            Element::of(row).ScrollIntoView({});
            revealRow = -1;
          }
        });
        lst->Height(200)->Shrink(0)->Padding({0, 4, 0, 4});
        s.box()->Height(60)->Shrink(0)->Background(Color{226, 232, 240, 255});
      });
    });
  }
  // One frame, checking that it built only the rows near the viewport: the
  // visible rows, two more each way, and the focused, drag-origin and
  // header rows at most; a frame with a row request builds a viewport above
  // its row too.
  void frame() {
    bool request = list.req.set && !list.req.offset && !list.req.end;
    s.frame([this] { build(); });
    auto [first, last] = list.Visible();
    int rowsBuilt = 0;
    for (node* c = lst->first; c != nullptr; c = c->next) rowsBuilt += c->listRow ? 1 : 0;
    int visible = last - first + 1;
    EXPECT_LE(rowsBuilt, (request ? 2 * visible : visible) + 4 + 3);
  }
  // Frames 16 ms apart while the last asked for another; how many ran.
  int settle() {
    int frames = 0;
    do {
      s.clock.Advance(std::chrono::milliseconds(16));
      frame();
      frames++;
    } while (s.rt.animating && frames < 400);
    return frames;
  }
  const node* rowElement(int i) const {
    for (const node* c = lst->first; c != nullptr; c = c->next) {
      if (c->listRow && c->rowIndex == i) return c;
    }
    return nullptr;
  }

  scrollHarness s;
  ListState list;
  keySet chosen;
  node* column = nullptr;
  node* lst = nullptr;
  int revealRow = -1;
};

TEST_F(ListGolden, AMillionRowsGlideAndRevealInsideAColumn) {
  frame();
  list.ScrollTo(500000, kAlignStart);
  frame();
  settle();
  ASSERT_EQ(list.Visible().first, 500000);
  for (int i = 500003; i <= 500005; i++) chosen.keys.insert(Key(i * 7 + 1).bits);
  list.lead = list.pivot = 500007;
  s.rt.focused = lst->id;
  s.rt.focusVisible = true;

  wheelScroll(s.rt, *lst->st, 0, 60);
  int frames = settle();
  EXPECT_GT(frames, 5) << "the wheel glides over several frames";
  EXPECT_DOUBLE_EQ(lst->st->scrollY - 500000 * kRowH, 60);
  EXPECT_EQ(list.Visible().first, 500002);
  ASSERT_NE(rowElement(500003), nullptr);
  EXPECT_FLOAT_EQ(rowElement(500003)->y, lst->y + 12);
  ASSERT_NE(rowElement(500000), nullptr);
  EXPECT_FLOAT_EQ(rowElement(500000)->y, lst->y) << "the section header is pinned";

  // Row 500011 lies below the list's bottom edge, and the list's bottom
  // below the column's: the list scrolls it in, then the column shows it.
  revealRow = 500011;
  frame();
  settle();
  const node* revealed = rowElement(500011);
  ASSERT_NE(revealed, nullptr);
  EXPECT_FLOAT_EQ(revealed->y + kRowH, lst->y + 200) << "at the list's bottom edge";
  EXPECT_DOUBLE_EQ(column->st->scrollY, 16) << "the column shows the list's bottom";
  EXPECT_EQ(list.Visible().second, 500011);

  s.h.sys->BeginFrame();
  paint(s.rt, s.rt.c.root, s.w, s.ht, 2);
  raster::Image img =
      raster::NewImage(static_cast<int>(s.rt.scene.Width), static_cast<int>(s.rt.scene.Height));
  raster::Render(&img, s.rt.scene);
  s.h.sys->EndFrame();
  EXPECT_EQ(raster::golden::Match("orvo/ui", "list_rest", img), "");
}

}  // namespace
}  // namespace orvo::ui
