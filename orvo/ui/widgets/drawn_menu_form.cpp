// The drawn form of a Menu builder: the same items as a native menu, drawn
// in the window on the drawn-menu engine with fixed looks, and the choice
// reported in the same pass.

#include <algorithm>
#include <memory>
#include <string>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/shortcut_text.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/pictures/decode.h"
#include "orvo/ui/shapes/path.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/widgets/controls.h"
#include "orvo/ui/widgets/drawn_menu.h"
#include "orvo/ui/widgets/menu.h"
#include "orvo/ui/widgets/menu_engine.h"
#include "orvo/ui/widgets/widgets.h"

namespace orvo::ui {
namespace {

// Size in points of an icon cell. Rows without a picture reserve the same square, so labels stay
// aligned.
constexpr float kMenuIconSize = 16;
constexpr float kMenuMarkStroke = 1.5f;

// Returns null both for id 0, which stands for no element, and for an id without a state, so
// callers can pass a remembered id unchecked.
state* drawnStateOf(engine& rt, uint64_t id) {
  if (id == 0) return nullptr;
  auto found = rt.states.find(id);
  return found == rt.states.end() ? nullptr : found->second.get();
}

// Decides whether the menu is worth opening. Hidden items and separators don't count, and an empty
// list gives false.
bool drawnShowsSomething(const platform::Menu& menu) {
  return std::any_of(menu.Items.begin(), menu.Items.end(), [](const auto& item) {
    return item->Visible && item->Type != platform::MenuItemType::kSeparator;
  });
}

// The unit from which gaps, paddings and column widths are multiplied. A theme with zero or
// negative spacing gets 4, so the columns can't collapse.
float menuSpace(const Theme& t) { return t.Spacing > 0 ? t.Spacing : 4; }

void stylePanel(node& panel, const Theme& t, int level, bool below) {
  float s = menuSpace(t);
  panel.moreExtra().widget = "PopoverMenu";
  panel.MinWidth(45 * s)->Padding({s})->Radius({t.Radius + 2})->Background(t.Background);
  panel.Border(1, t.Border)->Shadow(0, 6, 20, 0, Color{0, 0, 0, 0x2E});
  if (level == 0 && below) panel.margin[0] = s;
  // Cancels the panel's padding of s and its border of 1, so a submenu's first row lines up with
  // its parent row: with s = 4 the margin is -5.
  if (level > 0) panel.margin[0] = -(s + 1);
  panel.noteStyle(panel.margin);
}

// Passed by reference through all levels of one build. `clicked` points into the collected menu,
// so it is valid just as long as that menu is held.
struct drawnBuild {
  menuParts* parts = nullptr;
  drawnMenu* menu = nullptr;
  const platform::MenuItem* clicked = nullptr;
};

node* drawnItem(drawnBuild& d, const platform::MenuItem& item, bool marks, bool icons);

void drawnContent(drawnBuild& d, const platform::Menu& menu, node& panel) {
  menuParts& p = *d.parts;
  context& c = *p.c;
  const Theme& t = c.rt->passTheme;
  stylePanel(panel, t, p.level, p.s->below);
  float s = menuSpace(t);
  // The columns are settled for the whole panel before any row is built. One checkbox or icon
  // makes the other rows reserve the same space.
  bool marks = false, icons = false;
  for (const auto& item : menu.Items) {
    marks = marks || item->Type == platform::MenuItemType::kCheckbox ||
            item->Type == platform::MenuItemType::kRadio;
    icons = icons || item->Icon != nullptr;
  }
  for (const auto& held : menu.Items) {
    const platform::MenuItem& item = *held;
    if (!item.Visible) continue;
    if (item.Type == platform::MenuItemType::kSeparator) {
      c.newElement(Kind::kBox)
          ->Height(1)
          ->Margin({s, 2 * s, s, 2 * s})
          ->Background(t.Border)
          ->Shrink(0);
      continue;
    }
    node* row = drawnItem(d, item, marks, icons);
    if (item.Type == platform::MenuItemType::kSubmenu && item.Submenu != nullptr) {
      std::shared_ptr<const platform::Menu> sub = item.Submenu;
      // The callback shares ownership of the submenu but has a plain pointer to the drawnBuild on
      // drawMenu's stack, so it must run before drawMenu returns.
      drawnBuild* at = &d;
      partsSubmenu(p, row, [at, sub](node* inner) { drawnContent(*at, *sub, *inner); });
    } else if (row->st != nullptr && row->st->clicks > 0 && !row->IsDisabled() &&
               d.clicked == nullptr) {
      // The first clicked row in build order wins. Rows that open a submenu take the branch above
      // and are not recorded as a choice.
      d.clicked = &item;
    }
  }
}

node* drawnItem(drawnBuild& d, const platform::MenuItem& item, bool marks, bool icons) {
  menuParts& p = *d.parts;
  context& c = *p.c;
  const Theme& t = c.rt->passTheme;
  float s = menuSpace(t);
  // A submenu item without a menu behind it counts as a plain row and gets no chevron.
  bool opens = item.Type == platform::MenuItemType::kSubmenu && item.Submenu != nullptr;
  menuItemKind kind = menuItemKind::kPlain;
  if (opens) {
    kind = menuItemKind::kSubmenu;
  } else if (item.Type == platform::MenuItemType::kCheckbox) {
    kind = menuItemKind::kCheck;
  } else if (item.Type == platform::MenuItemType::kRadio) {
    kind = menuItemKind::kRadio;
  }
  bool radio = kind == menuItemKind::kRadio;
  node* row = partsItem(p, kind, item.Checked);
  row->AlignItems(kAlignCenter)
      ->Gap(2 * s)
      ->Padding({1.5f * s, 2 * s})
      ->Radius({t.Radius})
      ->Shrink(0);
  row->Label(item.Label);
  std::string keys = shortcutText(item.Accelerator);
  row->more().description = keys;
  if (!item.Enabled) row->Disabled(true);
  bool enabled = !row->IsDisabled();

  bool highlighted = false, deeper = false;
  // The level is checked before the cast, since a negative value would become a huge index into
  // `levels`.
  if (p.level >= 0) {
    size_t level = static_cast<size_t>(p.level);
    highlighted = p.s->levels[level].hi == row->id;
    // True when the row's submenu is open and has a highlight of its own, meaning the user has
    // moved on into it. The parent row then takes the quieter SurfaceHover instead of the accent.
    deeper =
        row->rare().expanded && p.s->levels.size() > level + 1 && p.s->levels[level + 1].hi != 0;
  }
  // `mark` colours the check mark, dot and template icon; `secondary` colours the shortcut and
  // chevron. A disabled row changes just `mark`, because `secondary` starts out muted.
  Color mark = t.Text, secondary = t.TextMuted;
  if (enabled && highlighted && opens && deeper) {
    row->Background(t.SurfaceHover);
  } else if (enabled && highlighted) {
    row->Background(t.Accent)->TextColor(t.AccentText);
    mark = secondary = t.AccentText;
  } else if (!enabled) {
    row->TextColor(t.TextMuted);
    mark = t.TextMuted;
  }
  bool rtl = (row->dir & kDirRTL) != 0;

  c.Children(row, [&] {
    if (marks) {
      // Unchecked rows get the empty box too. At a spacing of 4 it is 16 points wide.
      node* box = c.newElement(Kind::kBox)->Size(4 * s, 4 * s)->Shrink(0);
      if (item.Checked) {
        box->Draw([radio, mark](Painter& pt, Rect r) {
          if (radio) {
            // An eighth of the width as radius makes the dot a quarter of the column: 16 points
            // wide gives radius 2 and a dot of 4.
            float radius = r.W / 8;
            Path dot;
            dot.Circle(r.X + r.W / 2, r.Y + r.H / 2, radius);
            pt.FillPath(dot, mark);
          } else {
            std::array<Point, 3> at = checkPath(r);
            Path check;
            check.MoveTo(at[0].X, at[0].Y).LineTo(at[1].X, at[1].Y).LineTo(at[2].X, at[2].Y);
            pt.StrokePath(check, kMenuMarkStroke, mark);
          }
        });
      }
    }
    if (icons) {
      Bitmap picture;
      if (item.Icon != nullptr) picture = d.menu->icon(*item.Icon, mark);
      // A missing icon and one that can't be decoded both give an empty size and end in the spacer
      // below.
      auto [w, h] = picture.Size();
      if (w > 0 && h > 0) {
        node* image = c.newElement(Kind::kImage)->Size(kMenuIconSize, kMenuIconSize)->Shrink(0);
        image->more().image = picture;
        // A disabled template icon is already tinted with the muted colour, so fading is left to
        // icons that keep their own colours.
        if (!enabled && !item.Icon->Template) image->Opacity(0.4f);
      } else {
        c.newElement(Kind::kBox)->Size(kMenuIconSize, kMenuIconSize)->Shrink(0);
      }
    }
    // With a basis of 0 and growth, the label takes the width left over and pushes the shortcut
    // and chevron to the row's end.
    buildText(c, item.Label)->MaxLines(1)->Grow(1)->BasisPercent(0);
    if (!keys.empty()) {
      node* shortcutLabel = buildText(c, keys)->SingleLine()->TextColor(secondary);
      marginStart(*shortcutLabel, 4 * s);
    }
    if (opens) {
      c.newElement(Kind::kBox)
          ->Size(4 * s, 4 * s)
          ->Shrink(0)
          ->Draw([rtl, secondary](Painter& pt, Rect r) {
            pt.StrokePath(disclosurePath(rtl, r.X, r.Y, r.W, r.H, 0), kMenuMarkStroke, secondary);
          });
    }
  });
  return row;
}

// Builds the open drawn menu of n, in every pass.
void drawMenu(engine& rt, node& n, const std::function<void(Menu*)>& build) {
  menuState& m = menusOf(rt);
  // A local share keeps the record alive to the end of this function, even when `m.drawn` is reset
  // on the way.
  std::shared_ptr<drawnMenu> d = m.drawn;
  if (d == nullptr || d->id != n.id || n.st == nullptr || rt.closing || n.c->inert) return;
  // These stamps tell dropStaleDrawnMenu that the menu's element was built in this pass.
  d->built = rt.frame;
  d->pass = rt.pass;
  if (n.IsDisabled()) {
    m.drawn.reset();
    return;
  }
  // The first run of the builder just collects items. What was chosen is known after the rows are
  // built, hence the second run at the end.
  menuRun run;
  run.collect = true;
  auto menu = std::make_shared<platform::Menu>();
  menu->RightToLeft = n.st->rtl;
  state* text = drawnStateOf(rt, d->text);
  Menu builder(&run, menu, &rt, text);
  if (build) build(&builder);
  if (!drawnShowsSomething(*menu)) {
    m.drawn.reset();
    return;
  }

  bool open = true;
  int index = addParts(rt, &n, &open, &d->menu);
  drawnBuild drawing;
  drawing.parts = partsAt(rt, index);
  drawing.parts->drawn = d;
  drawing.menu = d.get();
  partsPopup(*drawing.parts, [&](node* panel) { drawnContent(drawing, *menu, *panel); });
  if (!open) {
    // The record is dropped only if it is still this one, so a menu that has taken its place stays
    // open.
    if (m.drawn == d) m.drawn.reset();
  } else if (d->menu.below) {
    n.more().expanded = true;
  }

  const platform::MenuItem* clicked = drawing.clicked;
  if (clicked == nullptr) return;
  // IDs count from 1, so ID 1 is commands[0]. An ID of 0 would wrap to a huge index and fail the
  // bound check.
  size_t at = static_cast<size_t>(clicked->ID - 1);
  // An item with a command acts directly on the remembered text element, or on n when there is
  // none. It returns here, so the builder isn't run again.
  if (at < run.commands.size() && !run.commands[at].empty()) {
    menuCommand(rt, d->text != 0 ? d->text : n.id, run.commands[at]);
    rt.requestFrame();
    return;
  }
  // Runs the builder once more with the choice filled in, so the application's own query for that
  // item answers true within this pass.
  menuRun replay;
  replay.choice = clicked->ID;
  replay.label = clicked->Label;
  Menu again(&replay, nullptr, &rt, drawnStateOf(rt, d->text));
  if (build) build(&again);
  if (replay.chosen) rt.consumed = true;
}

}  // namespace

// [SECTION] The setters and the claim

void setPopoverMenu(node& n, const std::function<void(Menu*)>& build) {
  // Set before the null check, so an element without a context still carries the mark.
  n.more().hasContextMenu = true;
  if (n.c == nullptr) return;
  buildMenu(*n.c->rt, n, /*button=*/false, build, /*drawn=*/true);
  drawMenu(*n.c->rt, n, build);
}

void setPopoverMenuButton(node& n, const std::function<void(Menu*)>& build) {
  n.more().opensMenu = true;
  n.flags |= kFlagPressTarget | kFlagFocusable;
  // Only an automatic or plain button role is replaced; another role set by the application stays.
  if (n.role == RoleAuto || n.role == RoleButton) n.role = RoleMenuButton;
  if (n.c == nullptr) return;
  buildMenu(*n.c->rt, n, /*button=*/true, build, /*drawn=*/true);
  drawMenu(*n.c->rt, n, build);
}

void claimDrawnMenu(engine& rt, node& n) {
  menuState& m = menusOf(rt);
  // Asking again for a button's menu that is already open below it closes it. In other cases a
  // fresh record replaces the open one.
  if (m.below && m.drawn != nullptr && m.drawn->id == n.id && m.drawn->menu.below) {
    m.drawn.reset();
    return;
  }
  auto d = std::make_shared<drawnMenu>();
  d->id = n.id;
  d->text = m.text;
  openAt(rt, n, d->menu);
  m.drawn = std::move(d);
}

void dropStaleDrawnMenu(engine& rt) {
  menuState& m = menusOf(rt);
  // Must run after the pass has built its elements. Before that, the stamps are still those of the
  // previous pass and an open menu would be dropped.
  if (m.drawn != nullptr && (m.drawn->built != rt.frame || m.drawn->pass != rt.pass))
    m.drawn.reset();
}

// [SECTION] Item icons

Bitmap drawnMenu::icon(const platform::MenuIcon& p, Color tint) {
  // Stays 0 for a colour icon, so one cache entry serves all tints. A template's tint is packed as
  // RGBA: 1, 2, 3, 4 becomes 0x01020304.
  uint32_t packed = 0;
  if (p.Template) {
    packed = (uint32_t{tint.R} << 24) | (uint32_t{tint.G} << 16) | (uint32_t{tint.B} << 8) | tint.A;
  }
  std::pair<std::string, uint32_t> key{std::string(p.PNG.begin(), p.PNG.end()), packed};
  // Keeps a template with an all-zero tint apart from a colour icon with the same bytes, as both
  // have a packed value of 0.
  if (p.Template) key.first.push_back('\1');
  auto found = icons.find(key);
  if (found != icons.end()) return found->second;
  Bitmap made = menuIconBitmap(p, tint);
  // An empty bitmap from a failed decode is stored as well, so a broken icon isn't decoded again
  // in later passes.
  icons.emplace(std::move(key), made);
  return made;
}

Bitmap menuIconBitmap(const platform::MenuIcon& p, Color tint) {
  std::string bytes(p.PNG.begin(), p.PNG.end());
  if (!p.Template) {
    base::Result<Bitmap> plain = DecodeBitmap(std::move(bytes));
    return plain ? *plain : Bitmap();
  }
  base::Result<scene::Picture> decoded = DecodePicture(bytes);
  if (!decoded) return Bitmap();
  auto tinted = std::make_shared<scene::Picture>(std::move(*decoded));
  for (int y = 0; y < tinted->H; y++) {
    uint8_t* row =
        tinted->Pix.data() + static_cast<size_t>(y) * static_cast<size_t>(tinted->Stride);
    for (int x = 0; x < tinted->W; x++) {
      uint8_t* px = row + static_cast<size_t>(x) * 4;
      // Only the picture's alpha survives; its colour is replaced. Alpha 128 gives 32896, then 128
      // after the division, and with a tint alpha of 128 the result is 128 * 128 / 255 = 64.
      uint32_t alpha16 = uint32_t{px[3]} * 257;
      px[0] = tint.R;
      px[1] = tint.G;
      px[2] = tint.B;
      px[3] = static_cast<uint8_t>((alpha16 / 256) * tint.A / 255);
    }
  }
  return NewBitmap(std::move(tinted));
}

}  // namespace orvo::ui
