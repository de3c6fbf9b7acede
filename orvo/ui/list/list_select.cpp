// Selection and keyboard navigation of a list: clicks and modified clicks,
// the arrow, page, Home and End keys, select-all, Enter and type-ahead. In
// single mode the cursor is *Selected; in multi mode the set of row keys is
// the Selection and the cursor is the state's lead. Header rows are never
// selected, never a key's target and never counted.

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {

namespace {

// Whether label begins with prefix under Unicode simple case folding.
bool foldedPrefix(const std::string& label, const std::string& prefix) {
  // The two offsets advance separately because characters that fold alike can differ in byte
  // length: the Kelvin sign takes three bytes, yet folds to the one-byte k. An empty prefix
  // matches every label.
  int32_t i = 0, j = 0;
  auto li = static_cast<int32_t>(label.size());
  auto pj = static_cast<int32_t>(prefix.size());
  while (j < pj) {
    if (i >= li) return false;
    UChar32 a = 0, b = 0;
    U8_NEXT(label.data(), i, li, a);
    U8_NEXT(prefix.data(), j, pj, b);
    if (u_foldCase(a, U_FOLD_CASE_DEFAULT) != u_foldCase(b, U_FOLD_CASE_DEFAULT)) return false;
  }
  return true;
}

}  // namespace

// A bound Selection makes the list multi even when Selected is bound as well; the cursor is then
// still *Selected.
bool listFrame::multi() const { return s->Selection != nullptr; }

bool listFrame::header(int i) const { return s->Header && s->Header(i); }

void listFrame::report() {
  engine& rt = *c->rt;
  if (owner->st != nullptr) raiseChange(*owner->st);
  rt.consumed = true;
}

void listFrame::lead(int i, bool resetPivot) {
  // An unmoved cursor raises no notice, but its row is still scrolled into view below.
  if (s->cursor() != i) {
    s->setCursor(i);
    // With Selected bound, moving the cursor changes the application's own variable, so it counts
    // as a change. In multi mode without it, only the lead moves, and the input is merely marked
    // consumed.
    if (!multi() || s->Selected != nullptr) {
      report();
    } else {
      c->rt->consumed = true;
    }
  }
  if (resetPivot) {
    s->pivot = i;
    s->span = 0;
  }
  s->ScrollIntoView(i);
}

void listFrame::choose(int i) {
  if (multi()) {
    Selector& sel = *s->Selection;
    ui::Key key = s->entry(i);
    // Choosing the row that is already the whole selection must not raise a change notice.
    if (!(sel.size() == 1 && sel.has(key))) {
      sel.clear();
      sel.set(key, true);
      report();
    }
  }
  lead(i, /*resetPivot=*/true);
}

void listFrame::toggle(int i) {
  if (!multi()) return;
  ui::Key key = s->entry(i);
  s->Selection->set(key, !s->Selection->has(key));
  report();
  // The pivot moves even when the row was switched off, so the next Shift range starts here.
  lead(i, /*resetPivot=*/true);
}

void listFrame::extendBy(int i) {
  int pivot = s->pivot;
  // The pivot may be unset, past the end of a shortened list, or now on a header. A plain choice
  // then selects i and makes it the new pivot.
  if (!multi() || pivot < 0 || pivot >= n || header(pivot)) {
    choose(i);
    return;
  }
  Selector& sel = *s->Selection;
  int lo = std::min(i, pivot), hi = std::max(i, pivot);
  // The previous range runs from pivot to pivot + span, clamped because the list may have shrunk
  // since. With pivot 2 and span 3, extending to row 3 replaces 2..5 by 2..3: rows 4 and 5 are
  // dropped, while rows selected outside the old range stay.
  int was0 = std::clamp(std::min(pivot, pivot + s->span), 0, n - 1);
  int was1 = std::clamp(std::max(pivot, pivot + s->span), 0, n - 1);
  bool changed = false;
  for (int r = was0; r <= was1; r++) {
    // Rows that remain in the new range are not removed first, as that would make changed true for
    // an unchanged selection.
    if ((r < lo || r > hi) && !header(r)) changed |= sel.set(s->entry(r), false);
  }
  for (int r = lo; r <= hi; r++) {
    if (!header(r)) changed |= sel.set(s->entry(r), true);
  }
  if (changed) report();
  // Negative when i lies above the pivot: pivot 8 extended to 6 gives -2. The lead call must not
  // reset the pivot, or this span would be lost.
  s->span = i - pivot;
  lead(i, /*resetPivot=*/false);
}

void listFrame::click(int i, platform::Modifiers mods) {
  // Shift is tested first, so Shift with Super extends. In single mode both modifiers are ignored.
  if (multi() && (mods & platform::ModShift) != 0) {
    extendBy(i);
  } else if (multi() && (mods & platform::ModSuper) != 0) {
    toggle(i);
  } else {
    choose(i);
  }
}

void listFrame::chooseAll() {
  if (!multi()) return;
  bool changed = false;
  for (int r = 0; r < n; r++) {
    if (!header(r)) changed |= s->Selection->set(s->entry(r), true);
  }
  if (changed) report();
}

int listFrame::step(int from, int direction) const {
  // The starting row itself is not tested, so from may lie just outside the list: -1 going down
  // finds the first selectable row, n going up the last.
  for (int r = from + direction; r >= 0 && r < n; r += direction) {
    if (!header(r)) return r;
  }
  return -1;
}

int listFrame::page(int direction) {
  int at = s->cursor();
  double view = e->st != nullptr ? e->st->h : 0;
  if (at < 0 || at >= n || !s->laidOut || view <= 0) return step(-1, 1);
  // Paging first moves to the edge of the visible rows, and only from that edge, or from a cursor
  // out of view, by a viewport height. With rows 10 to 24 visible, Page Down goes from 15 to 24
  // and next time a viewport further.
  bool visible = at >= s->first && at <= s->last;
  int target = 0;
  if (direction > 0) {
    target = visible && at != s->last ? s->last
                                      : s->heights.rowAt(s->heights.top(at, s->gap) + view, s->gap);
  } else {
    target = visible && at != s->first
                 ? s->first
                 : s->heights.rowAt(std::max(0.0, s->heights.top(at, s->gap) - view), s->gap);
  }
  target = std::clamp(target, 0, n - 1);
  if (!header(target)) return target;
  // A header is passed in the direction of travel; if no selectable row follows, the search turns
  // back.
  int on = step(target, direction);
  return on >= 0 ? on : step(target, -direction);
}

int listFrame::typed(const std::string& text) const {
  if (text.empty() || n <= 0 || !s->Label) return -1;
  // One letter, or the same one repeated, steps through the rows starting with it, so the search
  // begins after the cursor. Other text begins at the cursor, so a longer prefix can stay on the
  // row it already matches.
  bool repeated = std::all_of(text.begin(), text.end(), [&](char ch) { return ch == text[0]; });
  std::string prefix = repeated ? text.substr(0, 1) : text;
  int at = s->cursor();
  int from = repeated ? at + 1 : std::max(at, 0);
  for (int k = 0; k < n; k++) {
    // The wrap visits each row once and keeps r in range even when the application's cursor is
    // not.
    int r = ((from + k) % n + n) % n;
    if (header(r)) continue;
    if (foldedPrefix(s->Label(r), prefix)) return r;
  }
  return -1;
}

void listFrame::navigate() {
  if (!s->hasCursor()) return;
  node& o = *owner;
  if (s->Label && o.st != nullptr) o.st->listKeys = true;
  if (n <= 0) return;
  using platform::ModNone;
  using platform::ModShift;
  const platform::Key keys[] = {platform::KeyArrowDown, platform::KeyArrowUp,  platform::KeyHome,
                                platform::KeyEnd,       platform::KeyPageDown, platform::KeyPageUp};
  platform::Key action = platform::KeyNone;
  bool extend = false;
  for (platform::Key k : keys) {
    // If several chords match in one frame, the later key in the array wins, and Shift wins over
    // the plain form of the same key.
    if (shortcut(o, ModNone, k)) {
      action = k;
      extend = false;
    }
    if (multi() && shortcut(o, ModShift, k)) {
      action = k;
      extend = true;
    }
  }
  bool all = multi() && shortcut(o, platform::ModSuper, platform::KeyA);
  int at = s->cursor();
  bool valid = at >= 0 && at < n;
  bool enter = shortcut(o, ModNone, platform::KeyEnter);
  bool rename = s->editables && shortcut(o, ModNone, platform::KeyF2);
  // With editable rows, Enter asks for an edit instead of submitting. The row is stored by its
  // entry key, not only by position.
  if ((enter || rename) && valid && s->editables && !header(at)) {
    s->editKey = s->entry(at);
    s->editAsked = true;
    s->ScrollIntoView(at);
  } else if (enter && valid && o.st != nullptr) {
    raiseSubmit(*o.st);
  }
  int target = -1;
  switch (action) {
    case platform::KeyEnd:
      target = step(n, -1);
      break;
    case platform::KeyHome:
      target = step(-1, 1);
      break;
    case platform::KeyArrowDown:
      target = step(valid ? at : -1, 1);
      break;
    case platform::KeyArrowUp:
      target = valid ? step(at, -1) : step(-1, 1);
      break;
    case platform::KeyPageDown:
      target = page(1);
      break;
    case platform::KeyPageUp:
      target = page(-1);
      break;
    default:
      break;
  }
  if (action != platform::KeyNone) {
    if (target >= 0) {
      if (extend) {
        extendBy(target);
      } else {
        choose(target);
      }
    } else if (at >= 0 && at < n) {
      s->ScrollIntoView(at);
    }
  }
  if (cellMode()) cellKeys(action != platform::KeyNone && !extend, all);
  if (all) chooseAll();
  if (o.st != nullptr && o.st->typing && s->Label) {
    // Type-ahead comes after the movement keys, so it searches from the cursor they left; without
    // a match the selection stays.
    if (int match = typed(o.st->typed); match >= 0) choose(match);
  }
}

void listFrame::clickAt(int row, platform::Modifiers mods, float x, float y) {
  click(row, mods);
  if (cellMode() && c->rt->cellClick) c->rt->cellClick(*this, row, x, y);
}

bool listFrame::chosenAt(int row, float x, float y) const {
  bool chosen =
      multi() ? s->Selection->has(s->entry(row)) : s->Selected != nullptr && *s->Selected == row;
  if (!chosen) return false;
  if (!cellMode() || !c->rt->cellInBlock) return true;
  return c->rt->cellInBlock(const_cast<listFrame&>(*this), row, x, y);
}

void listFrame::pickForMenu() {
  menuPick p = s->pick;
  if (!p.set) return;
  // Cleared before the checks, so a pick is tried once at most, whatever they decide.
  s->pick = menuPick{};
  // Only a pick of the directly preceding frame counts: one made in frame 7 is applied in frame 8
  // or dropped.
  if (p.frame + 1 != c->rt->frame) return;
  const listRowID* found = s->builtRow(p.id);
  if (found == nullptr) return;
  int row = found->row;
  if (s->Key) {
    // Keyed rows may have moved since the press, so the row is found again by key, starting from
    // its old position.
    auto [at, ok] = s->find(found->key, row, n);
    if (!ok) return;
    row = at;
  }
  if (row < 0 || row >= n || header(row)) return;
  // A press on something already chosen leaves a selection of several rows intact for the menu.
  if (!chosenAt(row, p.x, p.y)) clickAt(row, platform::ModNone, p.x, p.y);
}

void chooseRowAt(engine& rt, const std::vector<uint64_t>& ids, float x, float y) {
  for (uint64_t id : ids) {
    auto found = rt.states.find(id);
    if (found == rt.states.end()) continue;
    const state& st = *found->second;
    if ((st.flags & kFlagListChoice) == 0 || (st.flags & kFlagDisabled) != 0) continue;
    auto parent = rt.states.find(st.parent);
    ListState* s = parent != rt.states.end() ? listOf(*parent->second) : nullptr;
    if (s == nullptr) continue;
    // The search ends at the first enabled choice row with a list, even when that list takes no
    // pick; rows further along ids are not tried.
    if (s->Selection == nullptr || s->MenuKeepsSelection) return;
    s->pick = menuPick{.set = true, .id = id, .x = x, .y = y, .frame = rt.frame};
    if (!rt.inFrame) rt.requestFrame();
    return;
  }
}

void ListState::ExtendTo(int row) {
  // Works on the frame of the last build, so nothing happens before the list has been shown.
  if (Selection == nullptr || !frame.shown || frame.c == nullptr) return;
  if (row < 0 || row >= frame.n || frame.header(row)) return;
  frame.extendBy(row);
}

}  // namespace orvo::ui
