// Column fit and toolbar overflow: two steps the layout pass runs just
// before it measures or lays out the element that asks for them.

#include "orvo/ui/layout/layout_extras.h"

#include <algorithm>
#include <memory>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/list/list_state.h"

namespace orvo::ui {

namespace {

// Hides a toolbar item until the next layout of its toolbar.
void collapse(node& item) {
  item.hidden = true;
  item.more().collapsed = true;
  forgetIntrinsics(item);
}

// The text an element shows: its visible text descendants, space-joined.
void shownText(const node& e, std::string& out) {
  if (e.hidden || (e.flags & kFlagInvisible) != 0) return;
  if (e.kind == Kind::kText && !e.text.empty()) {
    if (!out.empty()) out += ' ';
    out += e.text;
  }
  for (const node* c = e.first; c != nullptr; c = c->next) shownText(*c, out);
}

bool disabledWithin(const node& e) {
  for (const node* p = &e; p != nullptr; p = p->parent) {
    if ((p->flags & kFlagDisabled) != 0) return true;
  }
  return false;
}

}  // namespace

// The two loops differ in reach: reuse is switched off on e and all its ancestors, while intrinsic
// memos are cleared from the parent upward, so e's own intrOK is left to the caller.
void forgetIntrinsics(node& e) {
  // Replaying a memo would bring the old sizes back, at any depth.
  for (node* p = &e; p != nullptr; p = p->parent) p->lay &= static_cast<uint8_t>(~kLayReuse);
  // Stopping early relies on an invalid ancestor having only invalid ones above it. Code that
  // clears intrOK on an element directly must therefore call this function for it as well.
  for (node* p = e.parent; p != nullptr && p->intrOK != 0; p = p->parent) {
    p->intrOK = 0;
    if ((p->lay & kLayRecord) != 0 && p->st != nullptr) {
      p->st->lay.intrOK = 0;
      p->st->lay.measuredOK = false;
    }
  }
}

void tableFit::apply() {
  if (done) return;
  done = true;
  if (drag != nullptr) drag->fit.clear();
  float widest = 0;
  for (node* cell : cells) {
    // A width fixed earlier would be measured instead of the content, and a valid memo would
    // return the old result, so both are dropped first.
    cell->width = length{};
    cell->noteStyle(cell->width);
    cell->intrOK = 0;
    widest = std::max(widest, intrinsic(*cell, /*max=*/true));
  }
  for (node* cell : cells) {
    cell->Width(widest)->Grow(0)->Shrink(0);
    forgetIntrinsics(*cell);
  }
  if (layout == nullptr) return;
  // Others may hold the current map, so the width goes into a copy that then replaces the pointer.
  // With no cells the recorded width is 0.
  auto widths = layout->Widths != nullptr
                    ? std::make_shared<std::unordered_map<std::string, float>>(*layout->Widths)
                    : std::make_shared<std::unordered_map<std::string, float>>();
  (*widths)[id] = widest;
  layout->Widths = std::move(widths);
}

void layoutToolbar(node& e, float width) {
  bool restored = false;
  for (node* c = e.first; c != nullptr; c = c->next) {
    if (!c->rare().collapsed) continue;
    c->hidden = false;
    c->more().collapsed = false;
    restored = true;
  }
  if (restored) {
    // forgetIntrinsics begins with the parent's memo, so the toolbar's own is cleared here.
    e.intrOK = 0;
    forgetIntrinsics(e);
  }
  std::vector<node*> items;
  for (node* c = e.first; c != nullptr; c = c->next) {
    if (!isAbsolute(*c) && !c->hidden) items.push_back(c);
  }
  if (items.empty()) return;
  node* button = items.back();
  items.pop_back();
  if (e.rare().overflow != nullptr) e.rare().overflow->clear();
  float gap = e.gapX;
  float needed = 0;
  for (size_t i = 0; i < items.size(); i++) {
    needed += intrinsic(*items[i], /*max=*/true) + marginX(*items[i]) + (i > 0 ? gap : 0);
  }
  // The overflow button is not counted yet, and half a point of slack absorbs rounding: items
  // needing 136 still fit in 135.5.
  if (needed <= width + 0.5f) {
    collapse(*button);
    return;
  }
  float limit = width - (intrinsic(*button, /*max=*/true) + marginX(*button)) - gap + 0.5f;
  float run = 0;
  size_t keep = 0;
  for (; keep < items.size(); keep++) {
    float next = run + (keep > 0 ? gap : 0) + intrinsic(*items[keep], true) + marginX(*items[keep]);
    // The first item that does not fit ends the run, even if a later one is narrower, so the order
    // is kept. With width 100, gap 8, a 24 button and items of 40, the limit is 68.5: one item
    // stays, since two need 88.
    if (next > limit) break;
    run = next;
  }
  bool lastMany = false;
  for (size_t i = keep; i < items.size(); i++) {
    if (e.rare().overflow != nullptr) {
      size_t before = e.rare().overflow->size();
      appendToolbarItems(*e.rare().overflow, *items[i]);
      size_t added = e.rare().overflow->size() - before;
      // An item that adds several entries starts a group, and so does the entry right after such
      // an item.
      if (added > 0 && (added > 1 || lastMany)) (*e.rare().overflow)[before].startsGroup = true;
      lastMany = added > 1;
    }
    // Collapsing has to follow the append, because shownText skips hidden elements and would leave
    // the label empty.
    collapse(*items[i]);
  }
}

void appendToolbarItems(std::vector<toolbarItem>& entries, const node& e) {
  if ((e.flags & kFlagPressTarget) == 0 && !e.rare().opensMenu) {
    for (const node* c = e.first; c != nullptr; c = c->next) appendToolbarItems(entries, *c);
    return;
  }
  toolbarItem item{.id = e.id,
                   .label = e.extra().label,
                   .toggle = (e.flags & kFlagToggle) != 0,
                   .checked = e.checked == kChecked,
                   .menu = e.rare().opensMenu,
                   .disabled = disabledWithin(e)};
  if (item.label.empty()) shownText(e, item.label);
  entries.push_back(std::move(item));
}

}  // namespace orvo::ui
