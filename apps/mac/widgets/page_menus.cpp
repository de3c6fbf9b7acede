// Page menus over the toolkit's headless context menu: the gesture, the
// flash of a choice and the fades are kept in the element's menuState; the
// toolkit keeps the open levels, the highlight and the keyboard.

#include "apps/mac/widgets/page_menus.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "apps/mac/widgets/dialogs.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/input/input_event.h"
#include "orvo/ui/motion/motion.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using std::chrono::milliseconds;

// How far the pointer must travel between press and release for the
// release to choose: closer, it was a plain secondary click.
constexpr float kDragSlop = 4;
// A choice: the flash starts, then it is reported, then the menu is gone.
constexpr milliseconds kFlashAfter{45};
constexpr milliseconds kReportAfter{90};
constexpr milliseconds kClosedAfter{220};
constexpr milliseconds kFadeIn{110};
constexpr milliseconds kFadeOut{130};
constexpr milliseconds kFadeStep{16};

const ui::Key& menuStateKey() {
  static const ui::Key* key = new ui::Key("kuvo.menuState");
  return *key;
}

// 0 at or before the start, easing out (cubic) to 1 at d.
float menuFade(base::Duration t, base::Duration d) {
  if (t <= base::Duration::zero()) return 0;
  if (t >= d) return 1;
  return ui::EaseOut(std::chrono::duration<float>(t) / std::chrono::duration<float>(d));
}

float popupOpacity(const menuState& st, base::TimePoint now, bool reduceMotion) {
  if (reduceMotion) return 1;
  if (st.chosen >= 0 && st.acted) return 1 - menuFade(now - st.chosenAt - kReportAfter, kFadeOut);
  return menuFade(now - st.openedAt, kFadeIn);
}

}  // namespace

kuvoMenuItem kuvoMenu::Item(std::string label) {
  kuvoMenuItem item;
  item.menu = this;
  item.label = std::move(label);
  return item;
}

void kuvoMenu::Separator() { ui::Box(*c).Height(1).Margin({5, 9}).Background(p.line).Shrink(0); }

kuvoMenuItem& kuvoMenuItem::Disabled(bool off) {
  disabled = off;
  return *this;
}

bool kuvoMenuItem::Chosen() {
  kuvoMenu& m = *menu;
  menuState& st = *m.st;
  const ui::Context& ctx = *m.c;
  int i = m.index++;
  if (disabled) {
    ui::Row(ctx).Padding({3, 9}).Label(label).Children(
        [&] { ui::Text(ctx, label).FontSize(13).TextColor(m.p.ink3).SingleLine(); });
    return false;
  }
  ui::Element row = m.parts.Item().KeepOpen().Label(label).Padding({3, 9}).Radius({5}).Center();
  row.Children([&] { ui::Text(ctx, label).FontSize(13).TextColor(m.p.ink).SingleLine(); });

  bool over = ((st.held || m.release) && row.Bounds().Contains(m.at.X, m.at.Y)) || row.Hovered();
  if (over) m.over = true;
  bool highlighted = row.Highlighted();
  if (highlighted) m.hi = i;

  bool reduceMotion = ctx.Preferences().ReduceMotion;
  bool picked = st.chosen < 0 && (row.Clicked() || (over && m.release));
  if (picked) {
    st.chosen = i;
    st.chosenAt = m.now;
    if (reduceMotion) st.acted = true;
  }

  base::Duration since = m.now - st.chosenAt;
  if (st.chosen < 0) {
    if (highlighted && (over || st.keys)) row.Background(m.p.hover);
  } else if (st.chosen == i && (reduceMotion || since >= kFlashAfter)) {
    row.Background(m.p.pressed);
  }

  if (st.chosen != i) return false;
  if (picked && reduceMotion) return true;
  if (st.acted) return false;
  if (since >= kReportAfter) {
    st.acted = true;
    ctx.After(base::Duration::zero());
    return true;
  }
  ctx.After((since < kFlashAfter ? kFlashAfter : kReportAfter) - since);
  return false;
}

ui::Element menuOn(const ui::Context& ctx, ui::Element element,
                   base::FunctionRef<void(kuvoMenu&)> items) {
  auto* kept = ui::Local<std::shared_ptr<menuState>>(element, menuStateKey(),
                                                     [] { return std::make_shared<menuState>(); });
  if (kept == nullptr) return element;
  const std::shared_ptr<menuState>& st = *kept;
  ui::MenuParts parts = ui::ContextMenuBase(ctx, element, &st->open);
  // A closed menu, as nearly every row's is, needs neither the time nor the
  // pointer: asking for the pointer would have the row follow every move.
  if (!st->open) {
    st->wasOpen = false;
    return element;
  }

  base::TimePoint now = ctx.Now();
  auto [localX, localY, inside] = element.PointerPosition();
  ui::Rect box = element.Bounds();
  ui::Point pointer{box.X + localX, box.Y + localY};
  if (st->open && !st->wasOpen) {
    st->openedAt = now;
    st->chosen = -1;
    st->lastHi = -1;
    st->acted = false;
    st->keys = false;
    st->held = true;
    st->up = false;
    st->from = pointer;
    st->pointer = {localX, localY};
  }
  st->wasOpen = true;

  bool release = st->held && st->up &&
                 std::hypot(st->upAt.X - st->from.X, st->upAt.Y - st->from.Y) > kDragSlop;
  if (st->up) st->held = st->up = false;
  bool moved = localX != st->pointer.X || localY != st->pointer.Y;
  if (moved) st->keys = false;
  st->pointer = {localX, localY};

  bool reduceMotion = ctx.Preferences().ReduceMotion;
  kuvoMenu menu;
  menu.c = &ctx;
  menu.parts = parts;
  menu.st = st.get();
  menu.p = colors(ctx);
  menu.now = now;
  menu.at = release ? st->upAt : pointer;
  menu.release = release;
  float opacity = popupOpacity(*st, now, reduceMotion);
  parts.Popup([&](ui::Element panel) {
    panel.MinWidth(150)
        .Padding({5})
        .Radius({8})
        .Background(menu.p.card)
        .Border(1, menu.p.line)
        .Shadow(0, 8, 24, 0, shadowColor(menu.p, 0.16))
        .Opacity(opacity)
        .Bind(st->panel);
    if (st->held) {
      panel.ObserveInput([st, ctx](const ui::InputEvent& ev) {
        if (ev.Kind != ui::InputPointerUp) return;
        if (ev.Button != 1) {
          st->held = false;
          return;
        }
        ui::Rect at = st->panel.Bounds(ctx);
        st->up = true;
        st->upAt = {at.X + ev.X, at.Y + ev.Y};
      });
    }
    items(menu);
  });
  if (opacity < 1) ctx.After(kFadeStep);

  if (menu.hi != st->lastHi) {
    bool keys = !moved && menu.hi >= 0 && !menu.over;
    // The rows were drawn before the highlight's cause was known.
    if (keys != st->keys) ctx.After(base::Duration::zero());
    st->keys = keys;
    st->lastHi = menu.hi;
  }
  if (st->chosen >= 0 && st->acted && (reduceMotion || now - st->chosenAt >= kClosedAfter)) {
    st->open = st->wasOpen = false;
    ctx.After(base::Duration::zero());
  }
  return element;
}

}  // namespace kuvo::mac
