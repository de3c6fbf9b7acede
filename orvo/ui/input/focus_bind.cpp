#include "orvo/ui/input/focus_bind.h"

#include <algorithm>

#include "base/error.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {
namespace {

// The index of the member that holds focus: the focused element or its
// nearest ancestor that is a member; -1 for none. The committed parent ids
// lead upwards, bounded so that a broken chain cannot loop.
int holder(const engine& rt, const focusField& f) {
  const state* at = stateById(rt, rt.focused);
  for (size_t steps = 0; at != nullptr && steps <= rt.states.size(); steps++) {
    for (size_t i = 0; i < f.members.size(); i++) {
      if (f.members[i].id == at->id) return static_cast<int>(i);
    }
    if (at->parent == 0) return -1;
    at = stateById(rt, at->parent);
  }
  return -1;
}

// Whether the focused element or one of its ancestors was a member in the
// last completed frame.
bool focusInCommitted(const engine& rt, const focusField& f) {
  const state* at = stateById(rt, rt.focused);
  for (size_t steps = 0; at != nullptr && steps <= rt.states.size(); steps++) {
    if (std::find(f.committed.begin(), f.committed.end(), at->id) != f.committed.end()) return true;
    if (at->parent == 0) return false;
    at = stateById(rt, at->parent);
  }
  return false;
}

void bringInStep(engine& rt, focusField& f) {
  if (f.fieldMoved()) {
    // The program changed the variable.
    f.pending = f.takeField();
    if (!f.pending && focusInCommitted(rt, f)) {
      rt.focused = 0;
      rt.consumed = true;
    }
  }
  if (f.pending) {
    int i = f.wantedMember();
    if (i < 0 || !usable(*f.members[static_cast<size_t>(i)].element)) return;
    uint64_t id = f.members[static_cast<size_t>(i)].id;
    if (rt.focused != id) {
      rt.focused = id;
      rt.consumed = true;
    }
    f.pending = false;
  }
  int held = holder(rt, f);
  if (held < 0 && !f.wantedIsZero() && f.wantedMember() < 0) {
    // The member of the wanted value has not been built yet.
    f.pending = true;
    return;
  }
  if (f.isLast(held)) return;
  f.write(held);
  rt.consumed = true;
}

}  // namespace

focusField* focusFieldFor(node* n, void* address, const void* tag,
                          std::unique_ptr<focusField> (*make)(void* address)) {
  if (address == nullptr)
    base::Fatal("ui: FocusBind needs a non-nil pointer to a comparable value");
  if (n == nullptr || !n->committed()) return nullptr;
  engine& rt = *n->c->rt;
  for (std::unique_ptr<focusField>& f : rt.focusFields) {
    if (f->address != address) continue;
    if (f->tag == tag) return f.get();
    if (!f->members.empty() || !f->committed.empty())
      base::Fatal("ui: FocusBind value must match the field type");
    // Not bound in the last frame: another variable now lives there.
    f = make(address);
    return f.get();
  }
  rt.focusFields.push_back(make(address));
  return rt.focusFields.back().get();
}

bool addFocusMember(focusField& f, node& n, int same) {
  n.flags |= kFlagFocusable;
  if (same >= 0) {
    if (f.members[static_cast<size_t>(same)].id != n.id)
      base::Fatal("ui: FocusBind value bound twice in one window");
    return false;
  }
  f.members.push_back({n.id, &n});
  return true;
}

void resetFocusMembers(engine& rt) {
  for (std::unique_ptr<focusField>& f : rt.focusFields) {
    f->members.clear();
    f->clearValues();
  }
}

void applyFocusBindings(engine& rt) {
  for (std::unique_ptr<focusField>& f : rt.focusFields) {
    if (rt.closed) return;
    if (!f->members.empty()) bringInStep(rt, *f);
  }
}

void commitFocusMembers(engine& rt) {
  for (std::unique_ptr<focusField>& f : rt.focusFields) {
    f->committed.clear();
    for (const focusField::member& m : f->members) f->committed.push_back(m.id);
  }
}

}  // namespace orvo::ui
