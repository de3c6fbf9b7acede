// Requests of an assistive client (surface event 23). Each goes the way the
// same request goes from the keyboard or the pointer: a press is a click of
// the next frame, a step is an arrow key, a new value is Select All and
// typing, so that the element behaves as it does for its other users.

#include <algorithm>
#include <climits>
#include <string>

#include "base/std_log.h"
#include "orvo/ui/access/access.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/input_event.h"
#include "orvo/ui/input/keys.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/scroll/scrolling.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/textbuf/text_input.h"
#include "orvo/ui/widgets/menu_engine.h"

namespace orvo::ui {

using platform::AccessActionKind;

namespace {

bool editableField(const state& st) {
  return (st.flags & kFlagTextField) != 0 && st.editor != nullptr;
}

// An arrow key pressed and released on the focused element, as typed
// without modifiers; the modifiers the user holds stay as they are.
void stepKey(engine& rt, platform::Key key) {
  platform::Modifiers held = rt.mods;
  platform::SurfaceEvent down{.Kind = platform::EventKeyDown};
  down.Key = key;
  down.PhysicalKey = key;
  platform::SurfaceEvent up = down;
  up.Kind = platform::EventKeyUp;
  (void)keyEventIn(rt, down);
  (void)keyEventIn(rt, up);
  rt.mods = held;
}

// Scrolls every list on the way up so that the element's row, and the rows
// holding it, come into view; then the element itself.
void show(engine& rt, const state& st) {
  for (const state* at = &st; at != nullptr;) {
    auto parent = rt.states.find(at->parent);
    if (parent == rt.states.end()) break;
    const state& p = *parent->second;
    if (p.list != nullptr && p.list->s != nullptr) {
      ListState& s = *p.list->s;
      if (const listRowID* row = s.builtRow(at->id)) s.ScrollIntoView(row->row);
    }
    at = &p;
  }
  reveal(rt, st.id);
}

void setSelection(engine& rt, state& st, int from, int to) {
  if (editableField(st)) {
    editor& ed = *st.editor;
    int n = ed.buf.n;
    ed.editorSelection.anchor = std::clamp(from, 0, n);
    ed.editorSelection.caret = std::clamp(to, 0, n);
    ed.editorSelection.visualSelection = false;
    ed.editorSelection.selected.clear();
    if (ed.area) ed.area->reveal = true;
    return;
  }
  if (!st.input) return;
  InputEvent in;
  in.Kind = InputSelectRange;
  in.Start = from;
  in.End = to;
  in.Time = rt.now();
  (void)st.input(in);
}

}  // namespace

void accessFocus(engine& rt, state& st) {
  bool takes = (st.flags & (kFlagFocusable | kFlagTextField)) != 0;
  if (!takes || st.ignoreInput || st.invisible) return;
  if (rt.focused != st.id) focusOn(rt, st.id);
  rt.focusVisible = true;
  reveal(rt, st.id);
}

void accessAction(engine& rt, const platform::SurfaceEvent& ev) {
  auto found = rt.states.find(ev.ID);
  if (found == rt.states.end()) return;
  state& st = *found->second;
  if ((st.flags & kFlagDisabled) != 0 || st.accessHidden) return;
  AccessActionKind kind = ev.Action;
  if (!platform::AccessActionApplies(kind, st.accessDisabled)) return;

  bool accepted = true;
  switch (kind) {
    case AccessActionKind::Press:
      if (st.menuButton) {
        openMenuButton(rt, st, /*key=*/true);
      } else if ((st.flags & kFlagPressTarget) == 0) {
        accessFocus(rt, st);
      } else {
        addPlainClick(st);
      }
      break;
    case AccessActionKind::Focus:
      if (st.ignoreInput) {
        accepted = false;
      } else if (st.focusHighlights) {
        st.focusAsked = true;
      } else {
        accessFocus(rt, st);
      }
      break;
    case AccessActionKind::Increment:
    case AccessActionKind::Decrement: {
      if (st.ignoreInput) {
        accepted = false;
        break;
      }
      accessFocus(rt, st);
      // Keys go to the focused element: one that cannot take focus would
      // have its step typed into another.
      if (rt.focused != st.id) {
        accepted = false;
        break;
      }
      bool up = kind == AccessActionKind::Increment;
      bool vertical = st.role == RoleSpinButton || st.rtl;
      platform::Key key = vertical ? (up ? platform::KeyArrowUp : platform::KeyArrowDown)
                                   : (up ? platform::KeyArrowRight : platform::KeyArrowLeft);
      stepKey(rt, key);
      break;
    }
    case AccessActionKind::SetValue:
      if (editableField(st)) {
        if (st.editor->readOnly) {
          accepted = false;
          break;
        }
        accessFocus(rt, st);
        st.editor->queue.push_back({.kind = editEvent::commandKind, .text = "selectAll"});
        st.editor->queue.push_back({.kind = editEvent::textKind, .text = ev.Text});
      } else if (st.textClient != nullptr) {
        accessFocus(rt, st);
        auto [text, whole] = st.textClient->TextForRange({0, INT_MAX});
        st.textClient->ReplaceText(&whole, ev.Text);
      } else {
        accepted = false;
      }
      break;
    case AccessActionKind::ScrollIntoView:
      show(rt, st);
      break;
    case AccessActionKind::Expand:
      st.expandAsk = 1;
      break;
    case AccessActionKind::Collapse:
      st.expandAsk = -1;
      break;
    case AccessActionKind::SetSelection:
      setSelection(rt, st, ev.From, ev.To);
      break;
    case AccessActionKind::InsertText:
      if (editableField(st)) {
        if (st.editor->readOnly) {
          accepted = false;
          break;
        }
        accessFocus(rt, st);
        st.editor->queue.push_back({.kind = editEvent::textKind, .text = ev.Text});
      } else if (st.textClient != nullptr) {
        accessFocus(rt, st);
        platform::TextRange selected = st.textClient->Selection().Range;
        st.textClient->ReplaceText(&selected, ev.Text);
      } else {
        accepted = false;
      }
      break;
  }
  if (accepted && !rt.inFrame) rt.requestFrame();
}

}  // namespace orvo::ui
