// The public face of lists: List with or without its row builder, the
// setters that complete a List made without one (ItemKey, Selection, Rows),
// and the focus and chord methods of ListState, which reach the list's owner
// element only in a pass that showed the state.

#include <any>
#include <utility>

#include "base/error.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/list/list_state.h"

namespace orvo::ui {

namespace {

// The pending List of e in this pass, or none.
listSpec* waitingList(node& e) { return e.extra().widget == "List" ? e.extra().spec : nullptr; }

}  // namespace

node* buildPublicList(context& c, ListState* s, int n, std::initializer_list<rowBuilder> row) {
  if (row.size() > 1) base::Fatal("ui: List accepts one row builder");
  // An empty builder counts as none, so the list waits for Rows rather
  // than calling it for every row.
  if (row.size() == 1 && *row.begin()) return coreList(c, s, n, *row.begin());
  node* e = newList(c, s);
  // The waiting list's count and state live in the element's state, made
  // afresh every pass, so a Rows call of an earlier pass never counts
  // against this one.
  e->st->valueBinding = listSpec{.state = s, .count = n};
  e->moreExtra().spec = std::any_cast<listSpec>(&e->st->valueBinding);
  return e;
}

void setItemKey(node& e, std::function<ui::Key(int)> key) {
  if (listSpec* spec = waitingList(e); spec != nullptr) spec->state->Key = std::move(key);
}

void setListSelection(node& e, Selector* selection) {
  if (listSpec* spec = waitingList(e); spec != nullptr) spec->state->Selection = selection;
}

void listRows(node& e, rowBuilder row) {
  listSpec* spec = waitingList(e);
  if (spec == nullptr || e.c == nullptr || !row) return;
  if (spec->built) base::Fatal("ui: List.Rows called twice in one pass");
  spec->built = true;
  // The rows are built now, inside a build bracket like a constructor's.
  engine& rt = *e.c->rt;
  rt.building++;
  buildList(*e.c, e, e, spec->state, spec->count, std::move(row), kListPlain);
  endBuild(rt);
}

node* shownOwner(const ListState& s, const Context& ctx) {
  engine* rt = ctx.usable();
  const listFrame& f = s.frame;
  if (rt == nullptr || !f.shown || f.c != &rt->c || f.frame != rt->frame || f.pass != rt->pass) {
    return nullptr;
  }
  return f.owner;
}

bool listFocus(ListState& s, const Context& ctx) {
  node* owner = shownOwner(s, ctx);
  if (owner == nullptr) return false;
  focusNode(*owner);
  return true;
}

bool listFocused(ListState& s, const Context& ctx) {
  node* owner = shownOwner(s, ctx);
  return owner != nullptr && askFocused(*owner);
}

bool listFocusWithin(ListState& s, const Context& ctx) {
  node* owner = shownOwner(s, ctx);
  return owner != nullptr && askFocusWithin(*owner);
}

bool listShortcut(ListState& s, const Context& ctx, platform::Modifiers mods, platform::Key key) {
  node* owner = shownOwner(s, ctx);
  return owner != nullptr && shortcut(*owner, mods, key);
}

bool ListRow::ListFocused() const {
  ui::node* n = owner.node();
  return n != nullptr && askFocusWithin(*n);
}

}  // namespace orvo::ui
