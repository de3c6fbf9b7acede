/*
 * Runs queued bindings and actions at the moment the constructor that queued them has returned.
 * bindInput and queueAction stamp each entry with the current depth; endBuild lowers that depth
 * and lets finalizeInputs drain what became ready, inputs before actions. The queries clicks,
 * changed and submitted drain first too, so they answer with the bindings' results. Waiting
 * entries are kept as indices into the queues, so resetInputs has to clear queues, waiting lists
 * and cursors together.
 */
#include "orvo/ui/widgets/value_input.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

// An entry queued at depth 2 is ready once the depth is 1. One queued at depth 0 is ready at once,
// because the depth never falls below 0.
bool ready(const engine& rt, int32_t queuedAt, bool force) {
  return force || queuedAt == 0 || rt.building < queuedAt;
}

void applyInput(node& n) {
  if (n.extra().valueInput == nullptr || n.st == nullptr) return;
  state& st = *n.st;
  if (st.pendingSubmit) {
    // Cleared before raising: outside a frame raiseSubmit sets this same flag again, and clearing
    // it afterwards would lose the notice.
    st.pendingSubmit = false;
    // A held submit is dropped when the node is disabled, while a held change below is raised
    // regardless.
    if (usable(n)) raiseSubmit(st);
  }
  if (st.pendingChange) {
    st.pendingChange = false;
    raiseChange(st);
  }
  n.extra().valueInput(n);
}

void runAction(const inputAction& a) {
  if (a.n == nullptr || !a.fn || !usable(*a.n)) return;
  a.fn();
}

// Steps 2 and 3 of finalizing for one list: the waiting items that became
// ready, in order, then the items not examined yet.
template <class T, class Apply>
void drain(engine& rt, std::vector<T>& items, size_t& at, std::vector<size_t>& waiting, bool force,
           Apply apply) {
  std::vector<size_t> still;
  for (size_t i = 0; i < waiting.size(); i++) {
    size_t index = waiting[i];
    if (ready(rt, items[index].building, force)) {
      // Copied because apply may append to items and reallocate it, which would leave a reference
      // dangling.
      T item = items[index];
      apply(item);
    } else {
      still.push_back(index);
    }
  }
  waiting = std::move(still);
  // Applying may append more; the length is read again each time.
  while (at < items.size()) {
    // The cursor moves on before apply runs, so each index is examined here once and afterwards
    // lives only in waiting.
    size_t index = at++;
    if (ready(rt, items[index].building, force)) {
      T item = items[index];
      apply(item);
    } else {
      waiting.push_back(index);
    }
  }
}

template <class Flag, class Delivered, class Pending>
void raise(state& st, Flag flag, Delivered delivered, Pending pending) {
  engine* rt = st.rt;
  if (rt == nullptr || rt->inFrame) {
    st.*flag = true;
    st.*delivered = false;
    // Keeps st in the notices list once, however many changes and submits are raised on it.
    if (rt != nullptr && !st.noticeQueued) {
      rt->notices.push_back(&st);
      st.noticeQueued = true;
    }
    return;
  }
  // Between frames the notice is only held; applyInput raises it when the node's input is next
  // applied.
  st.*pending = true;
}

}  // namespace

void endBuild(engine& rt) {
  rt.building = std::max(rt.building - 1, 0);
  bool pending = rt.inputAt < rt.inputs.size() || !rt.waitingInputs.empty() ||
                 rt.afterInputAt < rt.afterInputs.size() || !rt.waitingActions.empty();
  if (pending) finalizeInputs(rt, /*force=*/false);
}

void finalizeInputs(engine& rt, bool force) {
  // A binding or action may itself call a query that lands here. The nested call returns, and the
  // running drain picks up whatever was appended to its list.
  if (rt.applyingInputs) return;
  rt.applyingInputs = true;
  struct clearOnExit {
    engine& rt;
    ~clearOnExit() { rt.applyingInputs = false; }
  } guard{rt};
  drain(rt, rt.inputs, rt.inputAt, rt.waitingInputs, force,
        [](valueInput& in) { applyInput(*in.n); });
  drain(rt, rt.afterInputs, rt.afterInputAt, rt.waitingActions, force,
        [](inputAction& a) { runAction(a); });
  if (!rt.notices.empty()) rt.consumed = true;
}

void resetInputs(engine& rt) {
  rt.inputs.clear();
  rt.afterInputs.clear();
  rt.waitingInputs.clear();
  rt.waitingActions.clear();
  rt.inputAt = 0;
  rt.afterInputAt = 0;
}

void bindInput(node& n, bindFn fn) {
  // A later function replaces the stored one without queueing a second entry, so the binding runs
  // once per queued input.
  bool first = n.extra().valueInput == nullptr;
  n.moreExtra().valueInput = fn;
  if (!first || n.c == nullptr || n.c->rt == nullptr) return;
  engine& rt = *n.c->rt;
  rt.inputs.push_back({&n, rt.building});
}

void queueAction(node& n, std::function<void()> fn) {
  if (n.c == nullptr || n.c->rt == nullptr) return;
  engine& rt = *n.c->rt;
  rt.afterInputs.push_back({&n, std::move(fn), rt.building});
}

void raiseChange(state& st) {
  raise(st, &state::changed, &state::changeDelivered, &state::pendingChange);
}

void raiseSubmit(state& st) {
  raise(st, &state::submitted, &state::submitDelivered, &state::pendingSubmit);
}

void setChanged(node& n) {
  if (!n.committed()) return;
  raiseChange(*n.st);
}

bool usable(const node& n) {
  if (!n.committed() || n.IsDisabled()) return false;
  return (n.st->flags & kFlagDisabled) == 0;
}

void toggleInput(node& n) {
  if (n.st == nullptr) return;
  state& st = *n.st;
  bool** bound = std::any_cast<bool*>(&st.valueBinding);
  // The pointer form of any_cast gives null when the binding holds another type or nothing. A
  // typed null is stored then, and no value is inverted.
  if (bound == nullptr) {
    st.valueBinding = static_cast<bool*>(nullptr);
    return;
  }
  // The click count is only tested for being positive, so two clicks in one frame still invert the
  // bool once.
  if (*bound == nullptr || st.clicks <= 0 || !usable(n)) return;
  **bound = !**bound;
  raiseChange(st);
}

bool clicked(node& n) { return clicks(n) > 0; }

int clicks(node& n) {
  if (n.c == nullptr || n.c->rt == nullptr) return 0;
  engine& rt = *n.c->rt;
  finalizeInputs(rt, /*force=*/false);
  // Set before the early returns, so a node that has no state yet is marked as well.
  n.flags |= kFlagPressTarget;
  if (n.st == nullptr || n.IsDisabled() || (n.st->flags & kFlagDisabled) != 0) return 0;
  if (n.st->clicks <= 0) return 0;
  rt.consumed = true;
  return n.st->clicks;
}

bool changed(node& n) {
  if (n.c == nullptr || n.c->rt == nullptr || n.st == nullptr) return false;
  engine& rt = *n.c->rt;
  finalizeInputs(rt, /*force=*/false);
  if (!n.st->changed) return false;
  // The notice itself stays set, so asking again in the same pass gives the same answer.
  n.st->changeDelivered = true;
  rt.consumed = true;
  return true;
}

bool submitted(node& n) {
  if (n.c == nullptr || n.c->rt == nullptr || n.st == nullptr) return false;
  finalizeInputs(*n.c->rt, /*force=*/false);
  if (!n.st->submitted) return false;
  n.st->submitDelivered = true;
  return true;
}

}  // namespace orvo::ui
