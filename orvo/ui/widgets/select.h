#pragma once

// The unstyled drop-down select: a trigger that shows the chosen value and,
// while open, a popup list of options the caller builds. The trigger keeps
// keyboard focus while the list is open; options are not focusable, the
// highlighted one is the trigger's active descendant, and keys move the
// highlight. The choice is written to the caller's variable only after the
// build pass (by a click on an option or Enter/Space on the trigger), and
// the trigger then reports a change.
//
//   auto sel = selectBase(c, &mode, /*open=*/nullptr);
//   c.Children(sel->Trigger, [&] { buildText(c, mode); });
//   sel->Popup([&](node* panel) {
//     for (const std::string& m : modes) sel->Item(m);
//   });
//
// The record lives for one build pass; the actions it queues keep it alive
// until they have run. What must last longer (open, highlight, the values
// of the last popup build) is kept in the trigger's element-local values.
//
// Thread contract: main (UI) thread only, inside a build pass.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {

class context;

namespace detail {

// The element-local values of a select that do not depend on its value
// type, bound to the trigger's state.
struct selectLocals {
  bool* open = nullptr;
  int* highlight = nullptr;
  std::vector<bool>* off = nullptr;
  std::array<float, 2>* pointer = nullptr;
  bool* shows = nullptr;
  bool* opened = nullptr;
};

// The trigger: a button base with the pop-up button role and the widget
// name "Select"; binds the locals (open is the caller's when given).
node* selectTrigger(context& c, bool* open, selectLocals& locals);
// Starts an open period: opened, no highlight, nothing shown, the window's
// pointer remembered.
void startOpenPeriod(const node& trigger, const selectLocals& locals);
// Asks for another build pass.
void consumePass(const node& n);
// Opens or closes the list by a path other than the popover's own closing.
void setSelectOpen(node& trigger, const selectLocals& locals, bool open);
// The keys of the trigger delivered in this pass, registered as chords
// without modifiers: the vertical arrows always, Home, End, Enter and
// Space while the list is open. An open list without options answers none.
struct selectKeys {
  bool down = false, up = false, home = false, end = false, choose = false;
};
selectKeys triggerKeys(node& trigger, bool open, bool options);
// Index moves over the options' disabled flags; -1 when none qualifies.
int nextEnabled(const std::vector<bool>& off, int from);
int previousEnabled(const std::vector<bool>& off, int from);
int firstEnabled(const std::vector<bool>& off);
int lastEnabled(const std::vector<bool>& off);
bool enabledAt(const std::vector<bool>& off, int i);
// The modal popover below the trigger holding the options; none while
// closed. build runs inside the panel.
node* selectPopover(context& c, node& trigger, const selectLocals& locals,
                    const std::function<void(node*)>& build);
// One option row: option role, clickable and reading hover, not focusable,
// highlighting on an assistive focus request.
node* selectOption(context& c);
// Whether the option is hovered with the window's pointer moved away from
// the remembered position (which then follows it).
bool hoverMoved(node& option, const selectLocals& locals);
// Whether an assistive focus request reached the option; clears it.
bool takeFocusRequest(node& option);
void revealOption(node& option);

}  // namespace detail

template <class T>
struct selectParts : std::enable_shared_from_this<selectParts<T>> {
  node* Trigger = nullptr;
  context* c = nullptr;
  T* selected = nullptr;
  detail::selectLocals l;
  std::vector<T>* values = nullptr;
  std::optional<T>* later = nullptr;
  T* shown = nullptr;
  std::vector<T> next;
  std::vector<node*> items;

  // Builds one option with value v; only inside Popup's builder.
  node* Item(const T& v);
  // Builds the open list (the panel's content by build); none while closed.
  node* Popup(const std::function<void(node*)>& build);
  // Highlights the option holding v, now or at the next popup build.
  void Highlight(const T& v);
  void SetOpen(bool open) { detail::setSelectOpen(*Trigger, l, open); }
  bool Open() const { return *l.open; }

 private:
  void highlight(int i) {
    if (*l.highlight == i) return;
    *l.highlight = i;
    detail::consumePass(*Trigger);
  }
  int find(const T& v) const {
    auto it = std::find(values->begin(), values->end(), v);
    return it == values->end() ? -1 : static_cast<int>(it - values->begin());
  }
  void choose(const T& v);
  void triggerAction();

  template <class U>
  friend std::shared_ptr<selectParts<U>> selectBase(context& c, U* selected, bool* open);
};

// Builds the trigger over *selected; open may be null (then the trigger
// keeps its own open state).
template <class T>
std::shared_ptr<selectParts<T>> selectBase(context& c, T* selected, bool* open) {
  auto p = std::make_shared<selectParts<T>>();
  p->c = &c;
  p->selected = selected;
  node* t = detail::selectTrigger(c, open, p->l);
  p->Trigger = t;
  if (t->st != nullptr) {
    state& st = *t->st;
    p->values = coreLocal<std::vector<T>>(st, Key("values"), [] { return std::vector<T>(); });
    p->later = coreLocal<std::optional<T>>(st, Key("later"), [] { return std::optional<T>(); });
    p->shown = coreLocal<T>(st, Key("shown"), [] { return T(); });
  } else {
    // A trigger without state (an inert build) still answers; nothing lasts.
    static thread_local std::vector<T> values;
    static thread_local std::optional<T> later;
    static thread_local T shown;
    values.clear();
    later.reset();
    p->values = &values;
    p->later = &later;
    p->shown = &shown;
  }
  if (selected != nullptr) t->more().valueText = fmt::format("{}", *selected);
  queueAction(*t, [p] { p->triggerAction(); });
  return p;
}

template <class T>
void selectParts<T>::choose(const T& v) {
  if (selected != nullptr && !(*selected == v)) {
    *selected = v;
    setChanged(*Trigger);
  }
  detail::setSelectOpen(*Trigger, l, /*open=*/false);
  detail::consumePass(*Trigger);
}

template <class T>
void selectParts<T>::triggerAction() {
  node& t = *Trigger;
  if (t.st != nullptr && t.st->clicks > 0) {
    detail::setSelectOpen(t, l, !*l.open);
  }
  bool options = !values->empty();
  detail::selectKeys k = detail::triggerKeys(t, *l.open, options);
  if (!*l.open) {
    if (k.down || k.up) detail::setSelectOpen(t, l, /*open=*/true);
    return;
  }
  if (!options) return;
  const std::vector<bool>& off = *l.off;
  int at = *l.highlight;
  int to = -1;
  if (k.down) to = detail::nextEnabled(off, std::max(at + 1, 0));
  if (k.up) to = detail::previousEnabled(off, std::max(at - 1, 0));
  if (k.home) to = detail::firstEnabled(off);
  if (k.end) to = detail::lastEnabled(off);
  if (to >= 0) {
    *l.highlight = to;
    detail::consumePass(t);
  } else if (k.down || k.up || k.home || k.end) {
    detail::consumePass(t);
  }
  if (k.choose && at >= 0 && at < static_cast<int>(values->size()) && detail::enabledAt(off, at)) {
    choose((*values)[static_cast<size_t>(at)]);
  }
}

template <class T>
node* selectParts<T>::Popup(const std::function<void(node*)>& build) {
  return detail::selectPopover(*c, *Trigger, l, [&](node* panel) {
    next.clear();
    items.clear();
    if (build) build(panel);
    *values = next;
    l.off->assign(items.size(), false);
    for (size_t i = 0; i < items.size(); i++) (*l.off)[i] = items[i]->IsDisabled();
    int resolved = *l.highlight;
    // Options that went while the list was open may have taken the
    // highlighted one: the highlight then starts over as at opening.
    if (resolved >= static_cast<int>(items.size())) resolved = -1;
    if (later->has_value()) {
      int found = find(**later);
      if (found >= 0 && detail::enabledAt(*l.off, found)) resolved = found;
      later->reset();
    }
    if (resolved < 0 && selected != nullptr) resolved = find(*selected);
    if (resolved >= 0 && !detail::enabledAt(*l.off, resolved))
      resolved = detail::firstEnabled(*l.off);
    highlight(resolved);
    auto size = static_cast<int>(items.size());
    for (int i = 0; i < size; i++) {
      items[static_cast<size_t>(i)]->more().setPos = i + 1;
      items[static_cast<size_t>(i)]->more().setSize = size;
    }
    if (resolved >= 0 && resolved < size)
      Trigger->more().activeDescendant = items[static_cast<size_t>(resolved)];
  });
}

template <class T>
node* selectParts<T>::Item(const T& v) {
  auto k = static_cast<int>(next.size());
  next.push_back(v);
  node* item = detail::selectOption(*c);
  items.push_back(item);
  bool enabled = detail::enabledAt(*l.off, k);
  if (*l.highlight < 0 && enabled && selected != nullptr && *selected == v) *l.highlight = k;
  if (detail::takeFocusRequest(*item) && enabled && *l.highlight != k) highlight(k);
  if (enabled && detail::hoverMoved(*item, l)) highlight(k);
  bool lit = *l.highlight == k;
  if (lit && (!*l.shows || !(*shown == v))) {
    *shown = v;
    *l.shows = true;
    detail::revealOption(*item);
  }
  item->checked = lit ? kChecked : 1;
  queueAction(*item, [self = this->shared_from_this(), item, v] {
    if (item->st == nullptr || item->st->clicks <= 0) return;
    self->choose(v);
  });
  return item;
}

template <class T>
void selectParts<T>::Highlight(const T& v) {
  if (*l.open && !*l.opened) detail::startOpenPeriod(*Trigger, l);
  int i = find(v);
  if (i < 0) {
    *later = v;
    return;
  }
  if (*l.highlight == i || !detail::enabledAt(*l.off, i)) return;
  highlight(i);
}

}  // namespace orvo::ui
