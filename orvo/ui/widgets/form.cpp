/*
 * Connects labels, messages, selection style and layout requests to the nodes of a view while it
 * is being built. A label click passes from labelledBy, which finds the real target, to labels,
 * which uses focusIn to choose what gets focus and queues a click for toggles. Description and
 * error text share one string on the control, so the order of calls decides the order of the text.
 * Split and column settings live in the element's state instead, and are skipped for a node
 * without one.
 */
#include "orvo/ui/widgets/form.h"

#include <string>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/layout/layout_extras.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {

namespace {

// The first usable focusable element under e, depth first; a checked one
// ends the walk (checked set once found).
node* focusWalk(node& e, node*& first) {
  // An element that is not usable is passed over, but its children are still searched. The
  // variable first is shared by the whole recursion: with A unchecked and B checked after it,
  // first becomes A and B is returned.
  for (node* c = e.first; c != nullptr; c = c->next) {
    if ((c->flags & kFlagFocusable) != 0 && usable(*c)) {
      if (c->checked == kChecked) return c;
      if (first == nullptr) first = c;
    }
    if (node* found = focusWalk(*c, first)) return found;
  }
  return nullptr;
}

}  // namespace

void labelledBy(node* control, node* label) {
  if (control == nullptr || label == nullptr || control == label) return;
  // One step of forwarding is followed, so the name and the click behaviour both land on the
  // element that really takes focus.
  node* to = control->extra().focusTo;
  node& target = to != nullptr ? *to : *control;
  target.more().nameFrom = label;
  target.more().labelledBy = true;
  labels(*label, target);
}

void labels(node& label, node& control) {
  // Set before the early return, so the label is a press target also in passes without a click;
  // otherwise no click could reach it.
  label.flags |= kFlagPressTarget;
  if (!clicked(label) || !usable(control)) return;
  engine& rt = *control.c->rt;
  if (node* f = focusIn(control)) focusOn(rt, f->id);
  // Focus may go to a descendant, but the queued click goes to the control itself.
  if ((control.flags & kFlagToggle) != 0) rt.clickLater.push_back(control.id);
  rt.consumed = true;
}

node* focusIn(node& e) {
  // No usable test is made for e itself; labels has already made it before calling here.
  if ((e.flags & (kFlagFocusable | kFlagTextField)) != 0) return &e;
  node* first = nullptr;
  node* checked = focusWalk(e, first);
  return checked != nullptr ? checked : first;
}

void inputBorder(const Theme& theme, node& box, node& control) {
  // The first match wins, so an invalid field keeps the danger colour while focused. With no match
  // the border stays as it was.
  if (control.rare().invalid) {
    box.borderC = theme.Danger;
  } else if (askFocused(control)) {
    box.borderC = theme.Accent;
  } else if (askHovered(box)) {
    box.borderC = theme.Border.Mix(theme.Text, 0.25f);
  }
}

void addDescription(node& control, std::string_view text) {
  if (text.empty()) return;
  if (control.rare().description.empty()) {
    control.more().description = text;
  } else {
    control.more().description += "\n";
    control.more().description += text;
  }
}

void addError(node& control, std::string_view text) {
  if (text.empty()) return;
  control.more().invalid = true;
  // The new text goes in front, so of two errors the later one is read first: "E1" then "E2" gives
  // "E2", a line break, "E1".
  std::string joined(text);
  if (!control.rare().description.empty()) joined += "\n" + control.rare().description;
  control.more().description = std::move(joined);
}

void setSelected(node& n, bool on) {
  // Off is stored as 1, not 0. Without a context only the check is set, since no theme can be
  // reached.
  n.checked = on ? kChecked : 1;
  if (!on || n.c == nullptr) return;
  // The subtree's own theme wins over the pass's, also after its children
  // were built.
  const Theme* t = &n.c->rt->passTheme;
  // Starts at n itself, so its own theme counts, and the nearest one wins.
  for (const node* p = &n; p != nullptr; p = p->parent) {
    if (p->extra().themed != nullptr) {
      t = p->extra().themed.get();
      break;
    }
  }
  n.bg = themeAccent(*n.c, *t);
  if (n.fill == kFillLinear || n.fill == kFillConic || n.fill == kFillRadial) n.fill = kFillSolid;
  n.ts.color = t->AccentText;
  n.ts.set |= kTextColor;
}

void setSplitReset(node& n, float position) {
  if (n.extra().widget != "Split" || n.st == nullptr) return;
  splitResetSettings* s =
      coreLocal<splitResetSettings>(*n.st, Key("splitReset"), [] { return splitResetSettings{}; });
  s->now = position;
  // Tells a position of 0 from one never given.
  s->nowSet = true;
}

std::optional<float> splitResetPosition(const node& n) {
  if (n.extra().widget != "Split" || n.st == nullptr) return std::nullopt;
  splitResetSettings* s =
      coreLocal<splitResetSettings>(*n.st, Key("splitReset"), [] { return splitResetSettings{}; });
  if (!s->nowSet) return std::nullopt;
  return s->now;
}

node* buildSplit(context& c) {
  node* n = buildRow(c);
  n->moreExtra().widget = "Split";
  return n;
}

void fitColumn(node& n, TableLayout* layout, std::string column,
               const std::vector<Element>& cells) {
  if (n.st == nullptr) return;
  // There is one request per element state, so a second call for the same n replaces the first,
  // cells included.
  tableFit* fit = coreLocal<tableFit>(*n.st, Key("colFit"), [] { return tableFit{}; });
  *fit = tableFit{.id = std::move(column), .layout = layout};
  for (const Element& e : cells) {
    if (node* cell = nodeFor(&n, e)) fit->cells.push_back(cell);
  }
  n.more().colFit = fit;
}

void setToolbar(node& n, std::vector<toolbarItem>* overflow) { n.more().overflow = overflow; }

}  // namespace orvo::ui
