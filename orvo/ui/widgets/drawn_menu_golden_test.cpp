// An open drawn menu below its button: rows with the check column (a check
// mark), the icon column (a colour icon, a template icon tinted with the
// row, a disabled template icon in TextMuted and an empty cell), labels,
// shortcut texts, a separator and a submenu chevron, with the highlighted
// item in the accent colours and an open submenu whose parent row shows
// SurfaceHover and whose checked radio item shows its dot. Laid out with
// anchored placement on the text system's test engine, drawn by the
// software renderer and compared with a committed picture.
// KUVO_UPDATE_GOLDENS=1 rewrites the picture after a deliberate change.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/png/png.h"
#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/image.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/widgets/drawn_menu.h"
#include "orvo/ui/widgets/menu.h"
#include "orvo/ui/widgets/menu_engine.h"

namespace orvo::ui {
namespace {

// A picture as a menu icon: w x h pixels of colour, with a transparent
// diagonal half when cut is set.
class pictureIcon : public MenuIcon {
 public:
  pictureIcon(std::array<uint8_t, 4> colour, bool cut, bool templ) {
    std::vector<uint8_t> pix;
    for (int y = 0; y < 16; y++) {
      for (int x = 0; x < 16; x++) {
        bool clear = cut && x + y > 18;
        for (uint8_t v : colour) pix.push_back(clear ? 0 : v);
      }
    }
    std::string bytes = *png::Encode(16, 16, pix);
    p_.PNG.assign(bytes.begin(), bytes.end());
    p_.Template = templ;
  }
  platform::MenuIcon PlatformMenuIcon() const override { return p_; }

 private:
  platform::MenuIcon p_;
};

node* findNode(node* n, const std::function<bool(const node&)>& want) {
  if (n == nullptr) return nullptr;
  if (want(*n)) return n;
  for (node* ch = n->first; ch != nullptr; ch = ch->next) {
    if (node* f = findNode(ch, want)) return f;
  }
  return nullptr;
}

node* rowLabelled(node* root, const std::string& label) {
  return findNode(root, [&](const node& n) {
    return n.extra().label == label && (n.role == RoleMenuItem || n.role == RoleMenuItemCheckbox ||
                                        n.role == RoleMenuItemRadio);
  });
}

class DrawnMenuGolden : public ::testing::Test {
 protected:
  DrawnMenuGolden() {
    Theme t = LightTheme();
    t.Radius = 4;
    h.rt.setPassTheme(t);
  }
  // One frame of a button at (10, 10) whose drawn menu build describes.
  raster::Image draw(float w, float ht, float scale, const std::function<void(Menu*)>& build) {
    return h.drawFrame(w, ht, scale, [&] {
      // The window's text colour, which the overlay's panels inherit.
      h.c.root->Background(Color{255, 255, 255, 255})
          ->Padding({10})
          ->TextColor(h.rt.passTheme.Text);
      h.children(h.c.root, [&] {
        node* b = h.box()->Size(90, 24)->Background(Color{226, 232, 240, 255});
        button = b->id;
        setPopoverMenuButton(*b, build);
      });
      if (h.c.overlay != nullptr) h.c.add(h.c.root, h.c.overlay);
    });
  }
  // Opens the drawn menu of the button below it.
  void open() {
    auto d = std::make_shared<drawnMenu>();
    d->id = button;
    d->menu.below = true;
    d->menu.levels.emplace_back();
    menusOf(h.rt).drawn = d;
  }
  std::vector<menuLevel>& levels() { return menusOf(h.rt).drawn->menu.levels; }

  layoutHarness h;
  uint64_t button = 0;
};

TEST_F(DrawnMenuGolden, OpenMenuWithCheckIconShortcutAndSubmenuColumns) {
  pictureIcon colour({234, 88, 12, 255}, /*cut=*/true, /*templ=*/false);
  pictureIcon mono({0, 0, 0, 255}, /*cut=*/true, /*templ=*/true);
  auto build = [&](Menu* m) {
    m->Item("Sidebar").Checked(true).Icon(&colour).Shortcut(platform::ModSuper | platform::ModCtrl,
                                                            platform::KeyS);
    m->Item("Zoom In").Icon(&mono).Shortcut(platform::ModSuper, platform::KeyEqual);
    m->Item("Locked").Icon(&mono).Disabled(true);
    m->Separator();
    m->Submenu("Sort By", [](Menu* sub) {
      sub->Item("Name").Radio(true);
      sub->Item("Date").Radio(false);
    });
    m->Item("Plain");
  };
  draw(420, 220, 2, build);
  open();
  draw(420, 220, 2, build);
  node* zoom = rowLabelled(h.c.root, "Zoom In");
  node* sort = rowLabelled(h.c.root, "Sort By");
  ASSERT_NE(zoom, nullptr);
  ASSERT_NE(sort, nullptr);
  uint64_t sortId = sort->id;
  // The pointer on "Sort By" opened its submenu; the keyboard went on into it.
  levels()[0].hi = sortId;
  menuLevel sub;
  sub.sub = sortId;
  levels().push_back(sub);
  draw(420, 220, 2, build);
  node* name = rowLabelled(h.c.root, "Name");
  ASSERT_NE(name, nullptr);
  levels()[1].hi = name->id;
  raster::Image img = draw(420, 220, 2, build);
  ASSERT_EQ(levels().size(), 2u);
  EXPECT_EQ(raster::golden::Match("orvo/ui", "drawn_menu", img), "");
}

// The dot of a checked radio item is a quarter of the check column wide.
TEST_F(DrawnMenuGolden, RadioDotIsAQuarterOfItsColumn) {
  auto build = [](Menu* m) { m->Item("One").Radio(true); };
  constexpr float kScale = 4;
  draw(200, 120, kScale, build);
  open();
  raster::Image img = draw(200, 120, kScale, build);
  node* one = rowLabelled(h.c.root, "One");
  ASSERT_NE(one, nullptr);
  node* column = one->first;
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->w, 16);
  int y = static_cast<int>((column->y + column->h / 2) * kScale);
  int x0 = static_cast<int>(column->x * kScale),
      x1 = static_cast<int>((column->x + column->w) * kScale);
  int inked = 0;
  for (int x = x0; x < x1; x++) {
    const uint8_t* px = img.At(x, y);
    if (px[0] + px[1] + px[2] < 3 * 128) inked++;
  }
  // 4 points at 4 pixels a point, give or take the edge pixels' coverage.
  EXPECT_GE(inked, 14);
  EXPECT_LE(inked, 17);
}

}  // namespace
}  // namespace orvo::ui
