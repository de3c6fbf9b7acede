/*
 * Carries a list from frame to frame so that the view and the selection stay on the same content
 * while rows come and go. sync takes the new row count, follows the anchor, cursor and pivot by
 * key, and compares the scroll offset with the one the last layout wrote. plan turns the anchor or
 * the pending request into a range of rows to build, relying on what sync settled. After layout,
 * remember records what was shown and clears the request. The scroll methods only store a request,
 * and a later one replaces an earlier one.
 */
#include "orvo/ui/list/list_state.h"

#include <algorithm>
#include <cmath>

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {

namespace {

// How far a key is searched for each way, and how many rows are planned each
// way: bounds that keep a list of any length as cheap as its viewport.
constexpr int kFindReach = 1000;
constexpr int kPlanReach = 4096;

}  // namespace

void ListState::ScrollTo(int row, Align align) {
  req = listRequest{.set = true, .row = row, .align = align};
  scrolled = true;
}

void ListState::ScrollIntoView(int row) {
  req = listRequest{.set = true, .near = true, .row = row};
  scrolled = true;
}

void ListState::ScrollToEnd() {
  req = listRequest{.set = true, .end = true};
  scrolled = true;
}

std::pair<int, int> ListState::Visible() {
  read = true;
  if (!laidOut) return {0, -1};
  return {first, last};
}

bool ListState::AtEnd() {
  read = true;
  return atEnd;
}

int ListState::cursor() const {
  if (Selected != nullptr) return *Selected;
  if (Selection != nullptr) return lead;
  return -1;
}

void ListState::setCursor(int row) {
  if (Selected != nullptr) {
    *Selected = row;
  } else if (Selection != nullptr) {
    lead = row;
  }
}

ui::Key ListState::entry(int row) const { return Key ? Key(row) : ui::Key(row); }

std::pair<int, bool> ListState::find(const ui::Key& key, int guess, int n) const {
  if (!Key) return {-1, false};
  // Searches both sides at growing distance, so the nearest match wins, and the lower index on a
  // tie. A key more than kFindReach rows away counts as gone.
  for (int i = 0; i <= kFindReach; i++) {
    bool below = guess - i >= 0 && guess - i < n;
    bool above = i > 0 && guess + i >= 0 && guess + i < n;
    if (below && Key(guess - i) == key) return {guess - i, true};
    if (above && Key(guess + i) == key) return {guess + i, true};
    if (guess - i < 0 && guess + i >= n) break;
  }
  return {-1, false};
}

void ListState::sync(node& e, int n) {
  if (!started) {
    started = true;
    following = FollowEnd;
    selRow = lead = pivot = -1;
    header.row = -1;
  }
  engine& rt = *e.c->rt;
  float spacing = rt.passTheme.Spacing;
  heights.def = 8.0 * (spacing > 0 ? spacing : 4);

  if (Key && n >= 1) {
    if (anchorKey.isSet()) {
      auto [row, found] = find(anchorKey, anchor, n);
      if (found && row != anchor) {
        // Room is made before the shift, and the final size is set only further down, so that
        // known heights move with their rows. If the anchor's key went from row 10 to 13, the
        // heights shift by 3.
        heights.resize(std::max(n, heights.n));
        heights.shift(row - anchor);
        anchor = row;
        header = listHeader{};
      }
    }
    int at = cursor();
    // The key is followed only while the cursor is where the last layout left it. If the
    // application has set another row since, that index stands.
    bool followsKey = hasCursor() && at == selRow && selKey.isSet();
    if (followsKey && Selected != nullptr && Selection != nullptr) {
      followsKey = Selection->has(selKey);
    }
    if (followsKey) {
      auto [row, found] = find(selKey, at, n);
      // A row that is gone clears the cursor, without a change notice.
      setCursor(found ? row : -1);
      selRow = found ? row : -1;
    }
    if (pivotKey.isSet() && pivot == pivotRow) {
      auto [row, found] = find(pivotKey, pivot, n);
      pivot = pivotRow = found ? row : -1;
    }
  }
  if (n != heights.n) {
    heights.resize(n);
    header = listHeader{};
  }
  anchor = n > 0 ? std::clamp(anchor, 0, n - 1) : 0;

  state* st = e.st;
  if (st == nullptr) return;
  bool bound = st->list != nullptr && st->list->s == this;
  // An offset other than the one the last layout wrote means that something else scrolled the
  // element.
  if (bound && st->born != rt.frame && laidOut && st->scrollY != wroteY) {
    double offset = st->scrollY;
    // During a follow glide a larger offset is simply adopted, so the list goes on following.
    if (!req.set && following && followLag.value > 0.5 && offset > wroteY) {
      wroteY = offset;
      return;
    }
    if (!req.set) {
      double most = std::max(0.0, st->contentH - st->h);
      double clamped = std::clamp(offset, 0.0, most);
      if (most > 0 && clamped >= most - 0.5) {
        req = listRequest{.set = true, .end = true};
      } else if (std::abs(clamped - wroteY) <= 2.0 * st->h) {
        inset += clamped - wroteY;
      } else {
        req = listRequest{.set = true, .offset = true, .y = clamped};
      }
      // Scrolling away from the end stops following, and coming back to within half a point of it
      // resumes it.
      following = FollowEnd && most > 0 && clamped >= most - 0.5;
    }
  } else {
    if (st->moveFrame == rt.frame && st->scrollY != st->startY && !req.set) {
      req = listRequest{.set = true, .offset = true, .y = std::max(0.0, st->scrollY)};
    }
    // The link is shared and made once. Its holder nulls the pointer when this ListState is
    // destroyed, so an element that outlives it finds no list.
    if (!link.p) link.p = std::make_shared<listLink>(listLink{this});
    st->list = link.p;
  }
  wroteY = st->scrollY;
}

std::pair<int, double> ListState::anchorAt(double y) {
  int row = heights.rowAt(std::max(0.0, y + border - padTop), gap);
  // The position is negative when the row starts above y. Without gap, padding or border, rows of
  // 20 and y = 50 give row 2 at -10.
  return {row, padTop + heights.top(row, gap) - y};
}

ListState::planned ListState::plan(node& e, int n) {
  if (n <= 0) return {};
  double view = e.st != nullptr ? e.st->h : 0;
  if (view <= 0) view = e.c->h;
  int at = anchor;
  // y is the top of row at, measured from the top of the viewport; a positive inset puts it above
  // that edge.
  double y = padTop - inset;
  double floor = 0;
  auto atEndOf = [&] {
    at = n - 1;
    y = view - heights.height(n - 1);
  };
  if (!req.set) {
    if (following) atEndOf();
    // A follow glide moves the rows down by its lag: the rows it brings in
    // at the top are built here rather than late in the layout, where they
    // would miss the layout memo and be laid out afresh on every frame of
    // a streamed answer.
    if (following && FollowAnimation != nullptr) y += std::max(0.0, followLag.value);
  } else if (req.end) {
    atEndOf();
  } else if (req.offset) {
    std::tie(at, y) = anchorAt(req.y);
    if (req.hint) {
      at = std::clamp(req.row, 0, n - 1);
      y = padTop + heights.top(at, gap) - req.y;
    }
  } else {
    // The alignment may put the row anywhere in the viewport, so a whole
    // viewport above it is built.
    at = std::clamp(req.row, 0, n - 1);
    y = 0;
    floor = -view;
  }
  int bottom = at;
  double below = y + heights.height(at) + gap;
  for (int i = 0; i < kPlanReach && bottom < n - 1 && below < view; i++) {
    bottom++;
    below += heights.height(bottom) + gap;
  }
  int top = at;
  double above = y;
  for (int i = 0; i < kPlanReach && top > 0 && above > floor; i++) {
    top--;
    above -= heights.height(top) + gap;
  }
  // Two spare rows are added on each side, and the end is exclusive. With rows of 20, no gap or
  // padding, a view of 100 and row 10 at the top, rows 10 to 14 fill the view and the range is 8
  // to 17.
  return {at, std::max(0, top - 2), std::min(n, bottom + 1 + 2)};
}

void ListState::remember(node& e, int firstRow, int lastRow, bool end, double offset,
                         std::span<const listRow> built) {
  // Must come before the fields are overwritten: it compares the answer Visible or AtEnd gave with
  // the new one, and asks for another frame if they differ.
  if (read && (firstRow != first || lastRow != last || end != atEnd)) e.c->rt->animating = true;
  laidOut = true;
  wroteY = offset;
  req = listRequest{};
  read = false;
  first = firstRow;
  last = lastRow;
  atEnd = end;
  following = end && FollowEnd;
  anchor = std::max(0, firstRow);
  anchorKey = ui::Key();
  int n = heights.n;
  if (n > 0) {
    // With KeepOffset the key stays unset, so sync does not move the anchor when rows are inserted
    // above it.
    if (Key && !KeepOffset) anchorKey = Key(anchor);
  } else {
    inset = 0;
  }
  // Reset first, so that a cursor or pivot outside the rows leaves no old key to follow.
  selKey = ui::Key();
  pivotKey = ui::Key();
  if (hasCursor()) {
    selRow = cursor();
    if (Key && selRow >= 0 && selRow < n) selKey = Key(selRow);
  }
  if (Key && Selection != nullptr && pivot >= 0 && pivot < n) {
    pivotRow = pivot;
    pivotKey = Key(pivot);
  }
  // Written over the entries of the last frame, so that a key's text goes
  // into the storage its entry already has.
  rows.resize(built.size());
  for (size_t i = 0; i < built.size(); i++) {
    rows[i].first = built[i].e->id;
    rows[i].second.row = built[i].i;
    rows[i].second.key = built[i].key;
  }
}

const listRowID* ListState::builtRow(uint64_t id) const {
  for (const auto& [built, row] : rows) {
    // The pointer leads into rows, which the next remember rewrites, so it must not be kept across
    // layouts.
    if (built == id) return &row;
  }
  return nullptr;
}

ListState* listOf(const state& st) { return st.list != nullptr ? st.list->s : nullptr; }

void installLists(layoutHooks& hooks) {
  hooks.relayoutList = [](node& list, node& child, double y) {
    return relayoutList(list, child, y);
  };
  hooks.listScrolled = [](state& st, bool clear) {
    ListState* s = listOf(st);
    if (s == nullptr) return false;
    bool was = s->scrolled;
    // Clearing uses the flag up, so one request is reported once to a caller that clears; without
    // clear it stays set for later calls.
    if (clear) s->scrolled = false;
    return was;
  };
}

}  // namespace orvo::ui
