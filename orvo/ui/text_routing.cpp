/*
 * Routes text, composition and edit commands from the platform to whatever has the focus, and
 * tells the platform where text input happens. An event goes to the focused element's editor,
 * which queues it for a later frame, or to an element with an input handler and no editor, which
 * gets it at once. A command that neither takes is turned into the key press that stands for it,
 * so shortcuts can still claim it. commandEnabled follows the same choices to answer whether a
 * command would do anything, and updateTextInput reports caret and input state only when they
 * change.
 */
#include "orvo/ui/text_routing.h"

#include <algorithm>
#include <array>
#include <string>

#include "orvo/internal/text/layout.h"
#include "orvo/ui/editor.h"
#include "orvo/ui/focus_move.h"
#include "orvo/ui/input_event.h"
#include "orvo/ui/keys.h"
#include "orvo/ui/node.h"
#include "orvo/ui/observers.h"
#include "orvo/ui/pointer.h"
#include "orvo/ui/runtime.h"
#include "orvo/ui/state.h"
#include "orvo/ui/text_area.h"

namespace orvo::ui {
namespace {

struct editChord {
  std::string_view name;
  platform::Modifiers mods;
  platform::Key key;
};

// Only these names have a key press. For others, such as "delete" or "pasteAndMatchStyle",
// chordFor returns null and commandKey queues nothing.
constexpr std::array<editChord, 6> kEditChords{{
    {"copy", platform::ModSuper, platform::KeyC},
    {"cut", platform::ModSuper, platform::KeyX},
    {"paste", platform::ModSuper, platform::KeyV},
    {"selectAll", platform::ModSuper, platform::KeyA},
    {"undo", platform::ModSuper, platform::KeyZ},
    {"redo", platform::ModSuper | platform::ModShift, platform::KeyZ},
}};

const editChord* chordFor(std::string_view name) {
  for (const editChord& c : kEditChords) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Returns null when nothing with a state has the focus. The window's own focus is not considered
// here; callers that depend on it test rt.windowFocused.
state* focusedState(engine& rt) {
  auto found = rt.states.find(rt.focused);
  return found == rt.states.end() ? nullptr : found->second.get();
}

bool isTextField(const state& st) { return (st.flags & kFlagTextField) != 0; }
bool isSelectable(const state& st) { return (st.flags & kFlagSelectableText) != 0; }

bool sameTextInput(const platform::TextInputState& a, const platform::TextInputState& b) {
  return a.Active == b.Active && a.Caret.X == b.Caret.X && a.Caret.Y == b.Caret.Y &&
         a.Caret.W == b.Caret.W && a.Caret.H == b.Caret.H && a.Text == b.Text &&
         a.Start == b.Start && a.End == b.End && a.Client == b.Client &&
         a.NoInputMethod == b.NoInputMethod;
}

// Where a field draws its caret, in window points before the content zoom;
// the element's left edge before its first layout.
platform::RectF fieldCaret(state& st) {
  editor& ed = *st.editor;
  // While text is being composed, the caret stands inside the composed text, which begins at the
  // editor's caret.
  int inside = ed.compose.empty() ? 0 : ed.composeCaret;
  int caret = ed.editorSelection.caret;
  if (ed.area != nullptr && ed.area->known) {
    areaCaret c = ed.area->caretAt(ed, caret, inside);
    return {st.x + ed.originX + c.x, st.y + ed.originY + c.y - ed.area->scroll, 1, c.h};
  }
  // An area that has no known layout yet must not come here; it falls through to the element's own
  // box.
  if (ed.area == nullptr && ed.layout != nullptr) {
    text::CaretBox c = ed.layout->CaretAt({caret + inside, ed.editorSelection.caretAffinity});
    return {st.x + ed.originX + c.X - ed.scrollX, st.y + ed.originY + c.Y, 1, c.Height};
  }
  return {st.x, st.y, 1, st.h};
}

}  // namespace

// Queues the key press for a command and returns true. It returns false, queueing nothing, when
// the name has no chord or when ed wants that chord itself; the caller then handles the command as
// an edit. A null ed skips the second test.
bool commandKey(engine& rt, std::string_view name, bool repeat, const editor* ed) {
  const editChord* c = chordFor(name);
  if (c == nullptr || (ed != nullptr && ed->wants(c->mods, c->key, repeat))) return false;
  rt.keys.push_back({c->mods, c->key, repeat, /*retried=*/false});
  rt.requestFrame();
  return true;
}

bool commandShortcut(engine& rt, std::string_view name) {
  const editChord* c = chordFor(name);
  return c != nullptr && claimedBy(rt, c->mods, c->key, /*withWindow=*/true);
}

bool editCommandOn(const state& st, std::string_view name) {
  const editor* ed = st.editor.get();
  if (ed == nullptr) return false;
  // Disabling blocks text fields only, so a disabled selectable text can still be copied from.
  if ((st.flags & kFlagDisabled) != 0 && isTextField(st)) return false;
  if (ed->readOnly && name != "copy" && name != "selectAll") return false;
  if (ed->password && (name == "cut" || name == "copy")) return false;
  // Queued events have yet to change the selection, text and history, so the tests below would
  // judge an outdated state. The command counts as enabled meanwhile.
  if (!ed->queue.empty()) return true;
  auto [start, end] = ed->selection();
  if (name == "cut" || name == "copy" || name == "delete") return start != end;
  if (name == "undo") return !ed->undo.empty();
  if (name == "redo") return !ed->redo.empty();
  if (name == "paste" || name == "pasteAndMatchStyle") return true;
  if (name == "selectAll") return ed->buf.n > 0;
  return false;
}

bool commandEnabled(engine& rt, std::string_view name) {
  state* st = focusedState(rt);
  // Whether a raw input handler takes a command is known only by delivering it, so every command
  // is offered as enabled.
  if (rt.windowFocused && st != nullptr && st->input && st->editor == nullptr) return true;
  if (st != nullptr && st->editor != nullptr && (isTextField(*st) || isSelectable(*st))) {
    const editChord* c = chordFor(name);
    // textEventIn turns such a command into a key press, so it is enabled only if a shortcut
    // claims that key.
    if (c != nullptr && st->editor->readOnly && !st->editor->wants(c->mods, c->key, false))
      return commandShortcut(rt, name);
    return editCommandOn(*st, name);
  }
  return commandShortcut(rt, name);
}

// For an enabled query the result is the answer, and nothing is observed or queued. For other
// events it tells whether an editor or a handler took the event.
bool textEventIn(engine& rt, const platform::SurfaceEvent& ev) {
  if (ev.Kind == platform::EventCommandEnabled) return commandEnabled(rt, ev.Text);
  bool command = ev.Kind == platform::EventCommand;
  InputEvent in;
  in.Kind = ev.Kind == platform::EventInsertText    ? InputText
            : ev.Kind == platform::EventComposition ? InputComposition
                                                    : InputCommand;
  in.Text = ev.Text;
  in.Caret = ev.Caret;
  in.Repeat = ev.Repeat;
  in.Time = rt.now();
  // Observers see the event before it is routed, even if nothing takes it. The focus is looked up
  // afterwards, so routing uses the focus as they leave it.
  observeFocus(rt, in);

  state* st = focusedState(rt);
  bool raw = st != nullptr && st->input && rt.windowFocused;
  if (!raw || st->editor != nullptr) {
    // Selectable text takes commands such as copy, but typed or composed text reaches only real
    // fields.
    if (st != nullptr && st->editor != nullptr &&
        (isTextField(*st) || (command && isSelectable(*st)))) {
      editor& ed = *st->editor;
      if (ed.readOnly && command && commandKey(rt, ev.Text, ev.Repeat, &ed)) return true;
      editEvent queued;
      queued.kind = command                ? editEvent::commandKind
                    : in.Kind == InputText ? editEvent::textKind
                                           : editEvent::markedKind;
      queued.text = ev.Text;
      queued.caret = ev.Caret;
      queued.repeat = ev.Repeat;
      // Without a published client the range names runes of the field's
      // own text; the editor clamps it.
      if (!command && ev.Replace) {
        queued.replace = true;
        // The range may arrive reversed: From 7 and To 3 are queued as 3 to 7.
        queued.from = std::min(ev.From, ev.To);
        queued.to = std::max(ev.From, ev.To);
      }
      ed.queue.push_back(std::move(queued));
      restartBlink(rt);
      rt.requestFrame();
      return true;
    }
    if (command) (void)commandKey(rt, ev.Text, ev.Repeat, nullptr);
    return false;
  }
  bool took = deliver(rt, *st, in);
  // A handler that does not know this command gets a second chance with a plain paste.
  if (!took && command && ev.Text == "pasteAndMatchStyle") {
    in.Text = "paste";
    took = deliver(rt, *st, in);
  }
  if (took) {
    restartBlink(rt);
  } else if (command) {
    (void)commandKey(rt, ev.Text, ev.Repeat, nullptr);
  }
  return took;
}

void updateTextInput(engine& rt) {
  // Stays inactive unless one of the cases below applies, so losing the focus or disabling the
  // field switches text input off.
  platform::TextInputState next;
  state* st = rt.windowFocused ? focusedState(rt) : nullptr;
  if (st != nullptr && (st->flags & kFlagDisabled) == 0) {
    if (st->editor != nullptr && isTextField(*st) && !st->editor->readOnly) {
      next.Active = true;
      next.NoInputMethod = st->noIME;
      next.Caret = fieldCaret(*st);
    } else if (st->input && st->editor == nullptr && st->takesText) {
      next.Active = true;
      next.NoInputMethod = st->noIME;
      // A raw handler's caret is relative to its element, so the element's position is added.
      next.Caret = {st->x + st->caret.X, st->y + st->caret.Y, st->caret.W, st->caret.H};
    }
  }
  // A zoom of 0 counts as unset. At zoom 2, a caret at (100, 40) with height 20 is reported at
  // (200, 80) with height 40.
  if (next.Active && rt.contentZoom != 0 && rt.contentZoom != 1) {
    next.Caret = {next.Caret.X * rt.contentZoom, next.Caret.Y * rt.contentZoom,
                  next.Caret.W * rt.contentZoom, next.Caret.H * rt.contentZoom};
  }
  // rt.ime holds the last state reported, so an unchanged state does not reach the host again.
  if (sameTextInput(next, rt.ime)) return;
  rt.ime = next;
  if (rt.host != nullptr) rt.host->setTextInput(next);
}

}  // namespace orvo::ui
