/*
 * Builds an open menu as a chain of overlay panels and settles pointer, click and key input on
 * each one. buildContextMenuBase starts a pass: it takes a parts record with addParts and brings
 * the application's open flag and the persistent menuShown record into step. partsPopup then
 * builds the levels root first; content callbacks register items, groups and submenus on the level
 * in p.level, and finishLevel applies input once that content is complete. Input handlers edit
 * only menuShown and the closed flag, so a change shows in panels still to be built or in the next
 * pass. partsPopup writes the open flag back and moves focus after the last panel.
 */
#include "orvo/ui/widgets/drawn_menu.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "orvo/ui/access/role.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/scroll/scrolling.h"
#include "orvo/ui/widgets/controls.h"
#include "orvo/ui/widgets/menu_engine.h"
#include "orvo/ui/widgets/menu_parts.h"

namespace orvo::ui {
namespace {

// Attachment anchors: the start edge's top and bottom, the end edge's top.
constexpr Anchor kMenuTopStart = 9;
constexpr Anchor kMenuBottomStart = 11;
constexpr Anchor kMenuTopEnd = 12;

bool menuItemOn(const node& n) { return !n.IsDisabled(); }

// What names an item for type-ahead: its accessible label, else the text
// of its text descendants.
void gatherText(const node& n, std::string& out) {
  // Pieces are joined in tree order with no separator, so text nodes "Save" and "As" give
  // "SaveAs".
  if (n.kind == Kind::kText) out += n.text;
  for (const node* ch = n.first; ch != nullptr; ch = ch->next) gatherText(*ch, out);
}
std::string itemName(const node& n) {
  if (!n.extra().label.empty()) return n.extra().label;
  std::string out;
  gatherText(n, out);
  return out;
}

// Highlights item in level: deeper levels close and it scrolls into view.
void highlightItem(menuParts& p, int level, const node& item) {
  menuShown& s = *p.s;
  // Cutting to level + 1 entries is what closes the deeper levels. The level must already be open,
  // since on a shorter list resize would add blank levels instead.
  s.levels.resize(static_cast<size_t>(level) + 1);
  s.levels[static_cast<size_t>(level)].hi = item.id;
  // When levelKeys calls this, finishLevel has already read reveal for the pass, so the scroll
  // happens when the level is next built.
  s.levels[static_cast<size_t>(level)].reveal = true;
  p.c->rt->consumed = true;
}

// Opens the submenu of item (highlighted in level) with nothing or its first
// stop highlighted.
void openSubmenu(menuParts& p, int level, const node& item, bool first) {
  menuShown& s = *p.s;
  s.levels.resize(static_cast<size_t>(level) + 1);
  s.levels[static_cast<size_t>(level)].hi = item.id;
  menuLevel sub;
  sub.sub = item.id;
  sub.first = first;
  // The push can move the levels in memory, so callers must index s.levels again afterwards. A
  // level added while its parent is being settled is still built in the same pass, because
  // partsPopup rereads the level count on each turn.
  s.levels.push_back(sub);
  p.c->rt->consumed = true;
}

// The navigation of one level: enabled items with their group, and the
// stops (a run of one group's enabled items is one stop).
struct menuNav {
  std::vector<int> items;   // indices into the level's items
  std::vector<int> group;   // parallel: group number or -1
  std::vector<int> stopOf;  // parallel: the stop holding the entry
  struct stop {
    int at = 0;              // the navigation entry the stop lands on
    int start = 0, end = 0;  // its run of navigation entries [start, end)
  };
  std::vector<stop> stops;
};

// Disabled items are left out, so they neither take a stop nor split a group's run. Items A, B, C,
// D with B and C in group 0 and C checked give stops [0,1), [1,3) and [3,4), landing on entries 0,
// 2 and 3; stopOf is 0, 1, 1, 2.
menuNav navigationOf(const menuBuilt& b, const std::vector<int>& groupOf) {
  menuNav nav;
  for (size_t i = 0; i < b.items.size(); i++) {
    if (!menuItemOn(*b.items[i])) continue;
    nav.items.push_back(static_cast<int>(i));
    nav.group.push_back(groupOf[i]);
  }
  nav.stopOf.assign(nav.items.size(), -1);
  for (size_t i = 0; i < nav.items.size();) {
    size_t end = i + 1;
    if (nav.group[i] >= 0) {
      while (end < nav.items.size() && nav.group[end] == nav.group[i]) end++;
    }
    menuNav::stop st{static_cast<int>(i), static_cast<int>(i), static_cast<int>(end)};
    // The stop lands on the first checked entry of its run, or stays on the run's first entry when
    // none is checked.
    for (size_t j = i; j < end; j++) {
      if (b.items[static_cast<size_t>(nav.items[j])]->checked == kChecked) {
        st.at = static_cast<int>(j);
        break;
      }
    }
    for (size_t j = i; j < end; j++) nav.stopOf[j] = static_cast<int>(nav.stops.size());
    nav.stops.push_back(st);
    i = end;
  }
  return nav;
}

// The level's keys: arrows, Home, End, Enter, Space and Tab are the panel's
// shortcuts; Escape is an overlay shortcut, so the deepest level gets it.
void levelKeys(menuParts& p, int level, const menuNav& nav) {
  menuBuilt& b = p.built[static_cast<size_t>(level)];
  node& panel = *b.panel;
  engine& rt = *p.c->rt;
  bool rtl = (panel.dir & kDirRTL) != 0;
  // Forward follows the reading direction, towards the end edge where submenus are attached.
  platform::Key forward = rtl ? platform::KeyArrowLeft : platform::KeyArrowRight;
  platform::Key backward = rtl ? platform::KeyArrowRight : platform::KeyArrowLeft;
  struct chord {
    platform::Modifiers mods;
    platform::Key key;
  };
  const chord chords[] = {
      {platform::ModNone, platform::KeyArrowDown},
      {platform::ModNone, platform::KeyArrowUp},
      {platform::ModNone, platform::KeyHome},
      {platform::ModNone, platform::KeyEnd},
      {platform::ModNone, forward},
      {platform::ModNone, backward},
      {platform::ModNone, platform::KeyEnter},
      {platform::ModNone, platform::KeySpace},
      {platform::ModNone, platform::KeyTab},
      {platform::ModShift, platform::KeyTab},
  };
  // Every chord is registered in every pass; the delivered ones act in order.
  std::vector<chord> delivered;
  // Registration is a loop of its own because the loop that acts on the chords can return early,
  // which would leave the later ones unregistered.
  for (const chord& k : chords) {
    if (shortcut(panel, k.mods, k.key)) delivered.push_back(k);
  }
  bool escape = panel.OverlayShortcut(platform::ModNone, platform::KeyEscape);

  // Answers -1 when nothing is highlighted or the highlighted id is not among the enabled items.
  // It is asked anew for each chord, as an earlier chord may have moved the highlight.
  auto entryOf = [&]() -> int {
    uint64_t hi = p.s->levels[static_cast<size_t>(level)].hi;
    for (size_t i = 0; i < nav.items.size(); i++) {
      if (b.items[static_cast<size_t>(nav.items[i])]->id == hi) return static_cast<int>(i);
    }
    return -1;
  };
  auto itemAt = [&](int entry) -> node& {
    return *b.items[static_cast<size_t>(nav.items[static_cast<size_t>(entry)])];
  };
  auto toStop = [&](int stop) {
    highlightItem(p, level, itemAt(nav.stops[static_cast<size_t>(stop)].at));
  };

  for (const chord& k : delivered) {
    // An earlier chord of this pass may have closed the menu or removed this level, and indexing
    // levels would then run past the end.
    if (p.closed || static_cast<size_t>(level) >= p.s->levels.size()) return;
    int i = entryOf();
    int d = i >= 0 ? nav.stopOf[static_cast<size_t>(i)] : -1;
    int n = static_cast<int>(nav.stops.size());
    bool grouped = i >= 0 && nav.group[static_cast<size_t>(i)] >= 0;
    // Tab closes the whole menu from any level, with or without Shift; the only Shift chord in the
    // table is Shift+Tab.
    if (k.mods == platform::ModShift || k.key == platform::KeyTab) {
      p.closed = true;
    } else if (k.key == platform::KeyArrowDown) {
      // Wraps past the end: with 3 stops, stop 2 goes to (2 + 1) % 3 = 0. With no highlight, Down
      // starts at the first stop and Up at the last.
      if (n > 0) toStop(d < 0 ? 0 : (d + 1) % n);
    } else if (k.key == platform::KeyArrowUp) {
      // Adding n keeps the remainder from going negative: with 3 stops, stop 0 goes to (0 - 1 + 3)
      // % 3 = 2.
      if (n > 0) toStop(d < 0 ? n - 1 : (d - 1 + n) % n);
    } else if (k.key == platform::KeyHome) {
      if (n > 0) toStop(0);
    } else if (k.key == platform::KeyEnd) {
      if (n > 0) toStop(n - 1);
    } else if ((k.key == forward || k.key == backward) && grouped) {
      const menuNav::stop& run = nav.stops[static_cast<size_t>(d)];
      int len = run.end - run.start;
      // Stepping len - 1 forward is one step back modulo len. In the run [4,7), backward from
      // entry 4 gives 4 + (0 + 2) % 3 = 6.
      int step = k.key == forward ? 1 : len - 1;
      highlightItem(p, level, itemAt(run.start + (i - run.start + step) % len));
    } else if (k.key == forward) {
      if (i >= 0 && itemAt(i).extra().expandable) {
        openSubmenu(p, level, itemAt(i), /*first=*/true);
        // The new panel does not exist yet, so the level is only noted here; partsPopup moves the
        // focus once the panel is built.
        p.s->focus = level + 1;
      }
    } else if (k.key == backward) {
      if (level > 0) {
        // Removes this level and those below it. The parent still highlights the submenu item,
        // because openSubmenu set it when the level opened.
        p.s->levels.resize(static_cast<size_t>(level));
        p.s->focus = level - 1;
        rt.consumed = true;
      }
    } else if (i >= 0) {  // Enter or Space
      if (itemAt(i).extra().expandable) {
        openSubmenu(p, level, itemAt(i), /*first=*/true);
        p.s->focus = level + 1;
      } else {
        // The click is queued by id and the menu stays open here; whether a click closes it is
        // decided in finishLevel, from chosen and keepOpen.
        rt.clickLater.push_back(itemAt(i).id);
        rt.consumed = true;
      }
    }
  }
  // Handled after the chords, so the level is checked again. Escape steps back one level at a
  // time, and closes the menu only from the root.
  if (escape && !p.closed && static_cast<size_t>(level) < p.s->levels.size()) {
    if (level > 0) {
      p.s->levels.resize(static_cast<size_t>(level));
      p.s->focus = level - 1;
    } else {
      p.closed = true;
    }
    rt.consumed = true;
  }

  // Type-ahead: the letters typed into the panel, matched against the
  // starts of the enabled items' names.
  state* ps = panel.st;
  if (p.closed || ps == nullptr || !ps->typing || ps->typed.empty() || nav.items.empty() ||
      static_cast<size_t>(level) >= p.s->levels.size())
    return;
  // Both sides are folded for ASCII letters only; other characters must match exactly.
  std::string typed = base::ToLowerASCII(ps->typed);
  int i = entryOf();
  int count = static_cast<int>(nav.items.size());
  // A single letter starts after the highlighted item, so repeating it walks through the matches;
  // a longer prefix starts at the highlight, which stays while it still fits. With Save, Search,
  // Send and Save highlighted, "s" goes to Search, "se" stays there and "sen" goes to Send.
  int start = i < 0 ? 0 : (typed.size() == 1 ? i + 1 : i);
  // Each enabled item is tried once, wrapping at the end. The search goes by items rather than
  // stops, so it can land on any enabled member of a group.
  for (int k = 0; k < count; k++) {
    node& item = itemAt((start + k) % count);
    if (base::ToLowerASCII(itemName(item)).starts_with(typed)) {
      highlightItem(p, level, item);
      return;
    }
  }
}

// Settles a level once its content is built: the pointer's effect on its
// items, the choice, set positions, the highlight rules, keys and, for the
// root, a press outside.
void finishLevel(menuParts& p, int level) {
  engine& rt = *p.c->rt;
  menuBuilt& b = p.built[static_cast<size_t>(level)];
  menuShown& s = *p.s;
  // Looked up on each use, because openSubmenu and the resizes below can move the levels and leave
  // a held reference dangling.
  auto lv = [&]() -> menuLevel& { return s.levels[static_cast<size_t>(level)]; };

  // The pointer: a hover takes effect only once the pointer has moved, so
  // an item resting under it when the menu opens stays as it is.
  for (node* item : b.items) {
    if (p.closed || !menuItemOn(*item)) continue;
    // The first hovered item uses up the movement for the whole pass, so levels built later ignore
    // it. If no item takes it, px and py keep their old values and the movement still counts in
    // later passes.
    if (p.moved && askHovered(*item)) {
      p.moved = false;
      s.px = rt.pointerX;
      s.py = rt.pointerY;
      if (!item->extra().expandable) {
        // Acts only when the highlight changes or a deeper level is open, so moving within one
        // item does not set consumed again and again.
        if (lv().hi != item->id || s.levels.size() > static_cast<size_t>(level) + 1) {
          s.levels.resize(static_cast<size_t>(level) + 1);
          lv().hi = item->id;
          rt.consumed = true;
        }
      } else if (!item->rare().expanded) {
        // Unlike the keyboard, a hover opens the submenu with nothing highlighted and leaves focus
        // on this level.
        openSubmenu(p, level, *item, /*first=*/false);
      }
      s.focus = level;
    }
    // The expanded flag was set when the item was built, so a click that arrives with a hover may
    // open the submenu twice; openSubmenu cuts the list first, so the result is one submenu level.
    // Clicking an item whose submenu is already open highlights it and leaves the submenu open.
    if (item->st != nullptr && item->st->clicks > 0) {
      if (!item->extra().expandable) {
        if (b.chosen == nullptr) b.chosen = item;
      } else if (!item->rare().expanded) {
        openSubmenu(p, level, *item, /*first=*/false);
      } else {
        lv().hi = item->id;
      }
      rt.consumed = true;
    }
  }
  if (b.chosen != nullptr && !b.chosen->extra().keepOpen) p.closed = true;

  // Positions in set: within its group, or among the ungrouped items.
  std::vector<int> groupOf(b.items.size(), -1);
  for (size_t g = 0; g < b.groups.size(); g++) {
    auto [start, end] = b.groups[g];
    for (int i = start; i < end; i++) {
      groupOf[static_cast<size_t>(i)] = static_cast<int>(g);
      b.items[static_cast<size_t>(i)]->more().setPos = i - start + 1;
      b.items[static_cast<size_t>(i)]->more().setSize = end - start;
    }
  }
  int loose = static_cast<int>(std::count(groupOf.begin(), groupOf.end(), -1));
  int pos = 0;
  for (size_t i = 0; i < b.items.size(); i++) {
    if (groupOf[i] >= 0) continue;
    b.items[i]->more().setPos = ++pos;
    b.items[i]->more().setSize = loose;
  }

  menuNav nav = navigationOf(b, groupOf);
  if (static_cast<size_t>(level) < s.levels.size()) {
    node* hi = nullptr;
    for (node* item : b.items) {
      if (item->id == lv().hi) hi = item;
    }
    // Moves the highlight when its item has become disabled or the level was opened with first or
    // last set. An id that matches no item is left alone, but then the panel has no active
    // descendant.
    if ((hi != nullptr && !menuItemOn(*hi)) || lv().first || lv().last) {
      node* to = nullptr;
      if (!nav.stops.empty()) {
        const menuNav::stop& st = lv().last ? nav.stops.back() : nav.stops.front();
        to = b.items[static_cast<size_t>(nav.items[static_cast<size_t>(st.at)])];
      }
      uint64_t drawn = lv().hi;
      // With no enabled item the highlight is cleared to 0.
      lv().hi = to != nullptr ? to->id : 0;
      lv().first = lv().last = false;
      // The items were built while the old id was current, so askHighlighted answered for that
      // one; consumed is set when that answer no longer holds.
      if (to == nullptr || to->id != drawn) rt.consumed = true;
      hi = to;
    }
    b.panel->more().activeDescendant = hi;
    if (lv().reveal && hi != nullptr) scrollIntoView(*hi, {});
    lv().reveal = false;
  }

  // Keys come after the highlight rules, since they step from the settled highlight.
  if (!p.closed) levelKeys(p, level, nav);
  // The opening frame is skipped so that the press that opened the menu cannot close it at once.
  if (level == 0 && !p.closed && rt.frame != s.opened && b.panel->PressedOutside()) p.closed = true;
  if (p.closed) rt.consumed = true;
}

// Builds one level's panel against anchor.
node* buildPanel(menuParts& p, int level, node* anchor, Anchor on, Anchor own,
                 const std::function<void(node*)>& content) {
  context& c = *p.c;
  // The key depends only on the trigger and the level, which gives the panel the same key in each
  // pass.
  c.setNextKey(ui::Key(menuPanelKey(p.trigger->id, level)));
  node* panel = c.newElement(Kind::kBox);
  panel->role = RoleMenu;
  panel->moreExtra().widget = "Menu";
  panel->flags |=
      kFlagPressTarget | kFlagFocusable | kFlagScrollY | kFlagTracksHover | kFlagNoFocusRing;
  if (panel->st != nullptr) panel->st->listKeys = true;
  panel->AttachTo(anchor, on, own);
  // Panels must be built root first without gaps, because other code finds a level by its index in
  // built.
  p.built.push_back(menuBuilt{});
  p.built.back().panel = panel;
  int saved = p.level;
  // Items, groups and submenus register on the level named here, so it is set only around the
  // content callback and put back before the level is settled.
  p.level = level;
  c.Children(panel, [&] {
    if (content) content(panel);
  });
  p.level = saved;
  // A submenu panel without a label takes the name of the item that opened it, which is its
  // anchor.
  if (level > 0 && panel->extra().label.empty()) panel->moreExtra().label = itemName(*anchor);
  finishLevel(p, level);
  return panel;
}

menuParts* partsOf(const MenuParts& parts) {
  node* trigger = parts.Trigger.node();
  if (trigger == nullptr || trigger->c == nullptr || trigger->c->rt == nullptr) return nullptr;
  menuParts* p = partsAt(*trigger->c->rt, parts.index);
  // Records are reused, so an index kept from an earlier pass may now belong to another trigger;
  // comparing the trigger rejects it.
  return p != nullptr && p->trigger == trigger ? p : nullptr;
}

// The public operations run with the build depth raised, like constructors.
template <class Fn>
auto building(menuParts& p, Fn&& fn) {
  engine& rt = *p.c->rt;
  rt.building++;
  auto out = fn();
  endBuild(rt);
  return out;
}

}  // namespace

uint64_t menuPanelKey(uint64_t trigger, int64_t level) {
  // Level -1 wraps around in unsigned arithmetic, which is well defined, and for one trigger
  // different levels always give different inputs to mix.
  return mix((trigger * 0x9e3779b97f4a7c15ull) ^
             (static_cast<uint64_t>(level) + 0x632be59bd9b4e01aull));
}

menuParts* partsAt(engine& rt, int index) {
  menuState& m = menusOf(rt);
  if (m.partsEpoch != rt.epoch || index < 0 || static_cast<size_t>(index) >= m.partsUsed)
    return nullptr;
  return m.parts[static_cast<size_t>(index)].get();
}

int addParts(engine& rt, node* trigger, bool* open, menuShown* s) {
  menuState& m = menusOf(rt);
  if (m.partsEpoch != rt.epoch) {
    m.partsUsed = 0;
    m.partsEpoch = rt.epoch;
  }
  // Records are held by pointer, so growing the list does not move them. That matters because
  // callers keep their addresses and p.s may point at the record's own member.
  if (m.partsUsed == m.parts.size()) m.parts.push_back(std::make_shared<menuParts>());
  menuParts& p = *m.parts[m.partsUsed++];
  p.trigger = trigger;
  p.c = trigger->c;
  p.open = open;
  // A reused record still holds the previous pass's values, so each field has to be reset here,
  // including any added later.
  p.own = menuShown{};
  p.s = s != nullptr ? s : &p.own;
  p.drawn.reset();
  p.level = -1;
  p.built.clear();
  p.grouping = p.moved = p.closed = false;
  return static_cast<int>(m.partsUsed) - 1;
}

void openAt(engine& rt, const node& trigger, menuShown& s) {
  menuState& m = menusOf(rt);
  menuLevel root;
  root.first = m.key;
  root.last = m.last;
  s.levels.assign(1, root);
  s.below = m.below;
  Rect box = trigger.Bounds();
  // Kept relative to the trigger, so the menu follows it if it moves. A request at (130, 75) on a
  // trigger at (100, 60) stores 30 and 15.
  s.dx = m.x - box.X;
  s.dy = m.y - box.Y;
  s.opened = rt.frame;
  s.focus = 0;
  // Taking the current pointer position as the baseline keeps an item that appears under a resting
  // pointer from being highlighted.
  s.px = rt.pointerX;
  s.py = rt.pointerY;
}

// [SECTION] ContextMenuBase

MenuParts buildContextMenuBase(const Context& ctx, const Element& trigger, bool* open) {
  MenuParts out;
  engine* rt = ctx.usable();
  if (rt == nullptr) return out;
  node* t = trigger.node();
  // An element that belongs to another engine's context is refused, and the caller gets empty
  // parts.
  if (t == nullptr || t->c != &rt->c) return out;
  t->more().hasContextMenu = true;
  // Without element state there is nowhere to keep the levels between passes; the record's own
  // menuShown is used and the open flag is turned off below.
  menuShown* kept = nullptr;
  if (t->st != nullptr) {
    kept = coreLocal<menuShown>(*t->st, ui::Key("ui.menuShown"), [] { return menuShown{}; });
  }
  out.Trigger = Element::of(t);
  out.index = addParts(*rt, t, open, kept);
  menuShown* s = partsAt(*rt, out.index)->s;

  menuState& m = menusOf(*rt);
  if (m.asked == t->id && !m.button) {
    // The request is taken even if the trigger is disabled or has no open flag, so it cannot fire
    // in a later pass.
    m.asked = 0;
    rt->consumed = true;
    if (!t->IsDisabled() && open != nullptr) {
      *open = true;
      openAt(*rt, *t, *s);
    }
  }
  if (open != nullptr && *open) {
    if (t->st == nullptr || rt->closing || t->IsDisabled()) {
      *open = false;
      s->levels.clear();
    } else if (s->levels.empty()) {
      // Opened by the application: below its trigger, nothing highlighted.
      *s = menuShown{};
      s->levels.emplace_back();
      s->below = true;
      s->opened = rt->frame;
      s->focus = 0;
      s->px = rt->pointerX;
      s->py = rt->pointerY;
    }
  } else {
    // The application's flag decides: once it is false the levels go, and the next opening starts
    // from a fresh root.
    s->levels.clear();
  }
  return out;
}

bool menuOpen(const MenuParts& parts) {
  menuParts* p = partsOf(parts);
  return p != nullptr && p->open != nullptr && *p->open;
}

Element menuPopup(const MenuParts& parts, const std::function<void(Element)>& build) {
  menuParts* p = partsOf(parts);
  if (p == nullptr) return Element();
  return building(*p, [&] {
    return Element::of(partsPopup(*p, [&](node* panel) {
      if (build) build(Element::of(panel));
    }));
  });
}

Element menuItem(const MenuParts& parts, menuItemKind kind, bool checked) {
  menuParts* p = partsOf(parts);
  if (p == nullptr) return Element();
  return building(*p, [&] { return Element::of(partsItem(*p, kind, checked)); });
}

void menuSubmenu(const MenuParts& parts, const Element& item,
                 const std::function<void(Element)>& build) {
  menuParts* p = partsOf(parts);
  if (p == nullptr) return;
  // The content runs later, from partsPopup and only if the submenu is open, so the callback is
  // captured by copy rather than by reference.
  partsSubmenu(*p, item.node(), [build](node* panel) {
    if (build) build(Element::of(panel));
  });
}

Element menuGroup(const MenuParts& parts, const std::function<void(Element)>& build) {
  menuParts* p = partsOf(parts);
  if (p == nullptr) return Element();
  return building(*p, [&] {
    context& c = *p->c;
    node* row = coreRow(c);
    row->role = RoleGroup;
    row->moreExtra().widget = "MenuGroup";
    // Only the outermost group records a range; items of a nested group fall into the outer one.
    // With 2 items built before it and 3 inside, the range is [2,5), and a group without items
    // records nothing.
    bool records = p->level >= 0 && !p->grouping;
    size_t start = records ? p->built[static_cast<size_t>(p->level)].items.size() : 0;
    if (records) p->grouping = true;
    c.Children(row, [&] {
      if (build) build(Element::of(row));
    });
    if (records) {
      p->grouping = false;
      menuBuilt& b = p->built[static_cast<size_t>(p->level)];
      if (b.items.size() > start)
        b.groups.emplace_back(static_cast<int>(start), static_cast<int>(b.items.size()));
    }
    return Element::of(row);
  });
}

// [SECTION] Building the levels

node* partsPopup(menuParts& p, const std::function<void(node*)>& build) {
  engine& rt = *p.c->rt;
  menuShown& s = *p.s;
  // The p.level test stops a popup from being built inside the content of its own menu.
  if (p.open == nullptr || !*p.open || s.levels.empty() || p.level >= 0 ||
      p.trigger->st == nullptr || rt.closing || p.c->inert)
    return nullptr;
  p.moved = rt.pointerX != s.px || rt.pointerY != s.py;
  context& c = *p.c;
  node* root = nullptr;
  coreOverlay(c, [&] {
    node* anchor = p.trigger;
    Anchor on = kMenuBottomStart;
    // A menu opened at a point hangs from an empty box, placed at dx and dy from the trigger's top
    // start corner and hidden from input and accessibility.
    if (!s.below) {
      c.setNextKey(ui::Key(menuPanelKey(p.trigger->id, -1)));
      anchor = c.newElement(Kind::kBox);
      anchor->Size(0, 0)->Margin({s.dy, 0, 0, s.dx})->AccessHidden(true)->IgnoreInput(true);
      anchor->AttachTo(p.trigger, kMenuTopStart, kMenuTopStart);
      on = kMenuTopStart;
    }
    root = buildPanel(p, 0, anchor, on, kMenuTopStart, build);
    // Settling a level may add or cut levels or close the menu, so both conditions are read again
    // on each turn.
    for (size_t n = 1; n < s.levels.size() && !p.closed; n++) {
      const menuBuilt& parent = p.built[n - 1];
      const std::pair<node*, std::function<void(node*)>>* found = nullptr;
      // There is no early exit, so if an item was given content twice, the later one is used.
      for (const auto& sub : parent.subs) {
        if (sub.first->id == s.levels[n].sub) found = &sub;
      }
      // If the item that opened the level is gone, disabled or has no content, this level and all
      // deeper ones are dropped.
      if (found == nullptr || found->first->IsDisabled()) {
        s.levels.resize(n);
        break;
      }
      // built grows during this call, which may leave parent dangling. found stays valid because
      // it points into the heap storage of subs, which moves along with its menuBuilt.
      buildPanel(p, static_cast<int>(n), found->first, kMenuTopEnd, kMenuTopStart, found->second);
    }
  });
  if (p.closed) {
    *p.open = false;
    // With the levels cleared, askHighlighted answers false for this menu's items for the rest of
    // the pass.
    s.levels.clear();
    s.focus = -1;
    rt.consumed = true;
  } else if (s.focus >= 0 && static_cast<size_t>(s.focus) < p.built.size()) {
    // Focus waits until all panels exist, since the target may be a submenu opened in this pass.
    // If that level was not built, the request stays for a later pass.
    node* panel = p.built[static_cast<size_t>(s.focus)].panel;
    if (panel->st != nullptr && rt.focused != panel->id) focusOn(rt, panel->id);
    s.focus = -1;
  }
  return root;
}

node* partsItem(menuParts& p, menuItemKind kind, bool checked) {
  context& c = *p.c;
  node* n = coreRow(c);
  n->flags |= kFlagTracksHover | kFlagPressTarget;
  n->role = kind == menuItemKind::kCheck   ? RoleMenuItemCheckbox
            : kind == menuItemKind::kRadio ? RoleMenuItemRadio
                                           : RoleMenuItem;
  if (kind == menuItemKind::kCheck || kind == menuItemKind::kRadio)
    n->checked = checked ? kChecked : 1;
  if (kind == menuItemKind::kSubmenu) n->moreExtra().expandable = true;
  // Outside a level the item is still created, but it is not recorded and so gets no menu keys,
  // hover or position.
  if (p.level < 0) return n;
  size_t level = static_cast<size_t>(p.level);
  p.built[level].items.push_back(n);
  const std::vector<menuLevel>& levels = p.s->levels;
  // Read from the levels as they stand now; a submenu opened or closed later in this pass changes
  // the flag only when the item is next built.
  if (kind == menuItemKind::kSubmenu)
    n->more().expanded = levels.size() > level + 1 && levels[level + 1].sub == n->id;
  return n;
}

void partsSubmenu(menuParts& p, node* item, std::function<void(node*)> build) {
  // Accepts only items made as kSubmenu, and must be called while the item's own level is being
  // built, because the content is filed under p.level.
  if (p.level < 0 || item == nullptr || !item->extra().expandable) return;
  p.built[static_cast<size_t>(p.level)].subs.emplace_back(item, std::move(build));
}

bool askHighlighted(node& n) {
  if (n.c == nullptr || n.c->rt == nullptr) return false;
  engine& rt = *n.c->rt;
  if (rt.menus == nullptr || rt.menus->partsEpoch != rt.epoch) return false;
  for (size_t i = 0; i < rt.menus->partsUsed; i++) {
    for (const menuLevel& lv : rt.menus->parts[i]->s->levels) {
      // The zero test matters because 0 means that a level has no highlight.
      if (lv.hi != 0 && lv.hi == n.id) return true;
    }
  }
  return false;
}

}  // namespace orvo::ui
