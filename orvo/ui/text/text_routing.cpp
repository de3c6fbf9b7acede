/*
 * Sends typed text, compositions and edit commands to the focused element in a fixed order of
 * takers: its text adapter, its editor's queue, its raw input handler, and last the key queue,
 * which takes only commands that have a chord. The enabling query consults the same state without
 * changing it, so a menu item and its command are decided alike. After events and frames
 * updateTextInput works out what takes text and stores it in rt.ime, with rt.imeAdapter owning the
 * published client. replacedRange reads that stored state, so the range of an incoming event is
 * judged by what the host was last told.
 */
#include "orvo/ui/text/text_routing.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/std_log.h"
#include "base/utf8.h"
#include "orvo/internal/text/layout.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/input_event.h"
#include "orvo/ui/input/keys.h"
#include "orvo/ui/input/observers.h"
#include "orvo/ui/input/pointer.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_area.h"
#include "orvo/ui/text/text_client.h"

namespace orvo::ui {
namespace {

struct editChord {
  std::string_view name;
  platform::Modifiers mods;
  platform::Key key;
};

// Commands without a row, such as pasteAndMatchStyle and delete, have no chord: chordFor gives
// null, commandKey refuses them and commandShortcut answers false.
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

// Null when no state is held for the focused id, so callers check before use.
state* focusedState(engine& rt) {
  auto found = rt.states.find(rt.focused);
  return found == rt.states.end() ? nullptr : found->second.get();
}

bool isTextField(const state& st) { return (st.flags & kFlagTextField) != 0; }
bool isSelectable(const state& st) { return (st.flags & kFlagSelectableText) != 0; }

// updateTextInput stays silent when this is true, so a new field of the state must be compared
// here or its changes will not reach the host.
bool sameTextInput(const platform::TextInputState& a, const platform::TextInputState& b) {
  return a.Active == b.Active && a.Caret.X == b.Caret.X && a.Caret.Y == b.Caret.Y &&
         a.Caret.W == b.Caret.W && a.Caret.H == b.Caret.H && a.Text == b.Text &&
         a.Start == b.Start && a.End == b.End && a.Client == b.Client &&
         a.NoInputMethod == b.NoInputMethod;
}

bool disabledElement(const state& st) { return (st.flags & kFlagDisabled) != 0; }

// Whether text and compositions go to the element's client: it has one,
// the window is focused, and it is enabled and not a read-only editor.
bool takesClientText(const engine& rt, const state& st) {
  return st.textClient != nullptr && rt.windowFocused && !disabledElement(st) &&
         (st.editor == nullptr || !st.editor->readOnly);
}

textInputAdapter& adapterOf(state& st) {
  // Made on first use and then reused, so the host sees one stable client pointer. updateTextInput
  // drops it after releasing it, and the next call here makes a new one.
  if (st.textAdapter == nullptr)
    st.textAdapter = std::make_shared<textInputAdapter>(st.rt, st.id, st.textClient);
  return *st.textAdapter;
}

// The replaced range of a text or composition event: as sent while a
// client is published (its units are the client's), else clamped to the
// published text, which the toolkit leaves empty.
std::pair<int, int> replacedRange(const engine& rt, const platform::SurfaceEvent& ev) {
  int from = std::min(ev.From, ev.To);
  int to = std::max(ev.From, ev.To);
  if (rt.ime.Client != nullptr || !rt.ime.Active) return {from, to};
  int runes = static_cast<int>(base::RuneCount(rt.ime.Text));
  // With an empty published text runes is 0, so a range of 3 to 5 becomes 0 to 0.
  return {std::clamp(from, 0, runes), std::clamp(to, 0, runes)};
}

}  // namespace

bool commandKey(engine& rt, std::string_view name, bool repeat, const editor* ed) {
  const editChord* c = chordFor(name);
  // False when the editor wants the chord itself, which tells the caller to go on and hand the
  // command to that editor.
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
  if ((st.flags & kFlagDisabled) != 0 && isTextField(st)) return false;
  if (ed->readOnly && name != "copy" && name != "selectAll") return false;
  if (ed->password && (name == "cut" || name == "copy")) return false;
  // Queued events may still change the text or the selection before this command runs, so the
  // present state cannot decide. The read-only and password rules above hold regardless.
  if (!ed->queue.empty()) return true;
  const engine* rt = st.rt;
  bool scoped = st.textScope != 0 && rt != nullptr;
  bool selected = false;
  // Inside a scope the selection may span several texts, so the engine's ends are compared; an
  // editor holds just its own part of it.
  if (scoped && rt->textSel.scope == st.textScope) {
    selected = rt->textSel.anchor != rt->textSel.caret;
  } else {
    const ui::editorSelection& sel = ed->editorSelection;
    // A visual selection can be several ranges, so it counts as empty only by its outer ends, the
    // first start against the last end.
    selected = sel.visualSelection && !sel.selected.empty()
                   ? sel.selected.front().start != sel.selected.back().end
                   : sel.caret != sel.anchor;
  }
  if (name == "cut" || name == "copy" || name == "delete") return selected;
  if (name == "undo") return !ed->undo.empty();
  if (name == "redo") return !ed->redo.empty();
  if (name == "paste" || name == "pasteAndMatchStyle") return true;
  if (name != "selectAll") return false;
  if (!scoped) return ed->buf.n > 0;
  // A scope of several texts has something to select across, even empty ones.
  int texts = 0;
  for (uint64_t id : rt->selTexts.ids) {
    auto found = rt->states.find(id);
    if (found == rt->states.end() || found->second->textScope != st.textScope) continue;
    const editor* other = found->second->editor.get();
    if (other != nullptr && other->buf.n > 0) return true;
    texts++;
  }
  // Two empty texts give 2 and can be selected across; a single empty one gives 1 and has nothing
  // to select.
  return texts > 1;
}

bool commandEnabled(engine& rt, std::string_view name) {
  state* st = focusedState(rt);
  // A raw handler decides when the command is delivered, so it cannot be asked ahead and the
  // answer is yes.
  if (rt.windowFocused && st != nullptr && st->input && st->editor == nullptr) return true;
  if (st != nullptr && st->editor != nullptr && (isTextField(*st) || isSelectable(*st))) {
    const editChord* c = chordFor(name);
    // Follows the route textEventIn takes: a chord the read-only editor does not want goes to the
    // shortcuts, so they decide whether it is enabled.
    if (c != nullptr && st->editor->readOnly && !st->editor->wants(c->mods, c->key, false))
      return commandShortcut(rt, name);
    return editCommandOn(*st, name);
  }
  return commandShortcut(rt, name);
}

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
  // Observers hear of the event before it is routed, whoever takes it afterwards; the enabling
  // query above returns before reaching them.
  observeFocus(rt, in);

  state* st = focusedState(rt);
  // Commands skip the client and go on to the editor's queue or the raw handler.
  if (!command && st != nullptr && takesClientText(rt, *st)) {
    textInputAdapter& adapter = adapterOf(*st);
    platform::TextRange range{std::min(ev.From, ev.To), std::max(ev.From, ev.To)};
    const platform::TextRange* over = ev.Replace ? &range : nullptr;
    if (in.Kind == InputText) {
      adapter.ReplaceText(over, ev.Text);
    } else {
      std::string_view marked(ev.Text);
      int runes = std::clamp(ev.Caret, 0, static_cast<int>(base::RuneCount(marked)));
      // The event counts the caret in runes, the client in UTF-16 units. For an "a" followed by
      // one character outside the basic plane, caret 2 becomes 1 + 2 = 3 units.
      int units = static_cast<int>(base::UTF16Count(
          marked.substr(0, base::ByteOffsetOfRune(marked, static_cast<size_t>(runes)))));
      adapter.SetMarkedText(over, ev.Text, {units, units});
    }
    return true;
  }
  bool raw = st != nullptr && st->input && rt.windowFocused;
  // An editor comes before a raw handler when an element has both.
  if (!raw || st->editor != nullptr) {
    if (st != nullptr && st->editor != nullptr &&
        (isTextField(*st) || (command && isSelectable(*st)))) {
      editor& ed = *st->editor;
      if (ed.readOnly && command && commandKey(rt, ev.Text, ev.Repeat, &ed)) return true;
      // Answers false for a text outside a scope, whose command then goes into its own editor's
      // queue below.
      if (command && isSelectable(*st) && textSelectionCommand(rt, *st, ev.Text)) {
        rt.requestFrame();
        return true;
      }
      editEvent queued;
      queued.kind = command                ? editEvent::commandKind
                    : in.Kind == InputText ? editEvent::textKind
                                           : editEvent::markedKind;
      queued.text = ev.Text;
      queued.caret = ev.Caret;
      queued.repeat = ev.Repeat;
      if (!command && ev.Replace) {
        auto [from, to] = replacedRange(rt, ev);
        queued.replace = true;
        queued.from = from;
        queued.to = to;
      }
      ed.queue.push_back(std::move(queued));
      restartBlink(rt);
      rt.requestFrame();
      return true;
    }
    // The chord is queued, yet the event is still reported as not taken.
    if (command) (void)commandKey(rt, ev.Text, ev.Repeat, nullptr);
    return false;
  }
  bool took = deliver(rt, *st, in);
  // A handler that refuses the special paste is offered a plain one. Only in.Text changes, so the
  // fallback below still looks up the original name, which has no chord.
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
  // Left as it is when nothing takes text, which is how the host learns that input has ended.
  platform::TextInputState next;
  std::shared_ptr<textInputAdapter> adapter;
  state* st = rt.windowFocused ? focusedState(rt) : nullptr;
  float zoom = rt.contentZoom != 0 && rt.contentZoom != 1 ? rt.contentZoom : 1;
  auto zoomed = [zoom](platform::RectF r) {
    return platform::RectF{r.X * zoom, r.Y * zoom, r.W * zoom, r.H * zoom};
  };
  if (st != nullptr && takesClientText(rt, *st)) {
    adapterOf(*st);
    adapter = st->textAdapter;
    next.Active = true;
    next.Client = adapter.get();
    next.NoInputMethod = st->noIME;
    // Set around both questions, since each may otherwise apply queued events outside the build
    // pass.
    askingForCaret(true);
    platform::TextSelection sel = adapter->Selection();
    std::optional<platform::TextInputClient::Bounds> b =
        adapter->BoundsForRange({sel.Range.Start, sel.Range.Start});
    askingForCaret(false);
    if (b) {
      next.Caret = b->Rect;
    } else {
      // Without bounds from the client, a strip one unit wide along the element's left edge stands
      // in for the caret.
      scene::Rect edge = st->world.Bounds({st->x, st->y, 1, st->h});
      next.Caret = zoomed({edge.X, edge.Y, edge.W, edge.H});
    }
  } else if (st != nullptr && !disabledElement(*st) && st->input && st->editor == nullptr &&
             st->takesText) {
    next.Active = true;
    next.NoInputMethod = st->noIME;
    scene::Rect c =
        st->world.Bounds({st->x + st->caret.X, st->y + st->caret.Y, st->caret.W, st->caret.H});
    next.Caret = zoomed({c.X, c.Y, c.W, c.H});
  }
  if (sameTextInput(next, rt.ime)) return;
  if (rt.ime.Client != next.Client && rt.imeAdapter != nullptr) {
    // A second owner, so the adapter outlives the reset of the element's pointer below.
    std::shared_ptr<textInputAdapter> old = rt.imeAdapter;
    old->release();
    // A released adapter is done; the element gets a new one when it is
    // published again.
    auto found = rt.states.find(old->element());
    // The element may hold a newer adapter by now; only the released one is dropped.
    if (found != rt.states.end() && found->second->textAdapter == old)
      found->second->textAdapter.reset();
  }
  rt.ime = next;
  // rt.ime holds a bare client pointer, and this shared pointer keeps its adapter alive for as
  // long as it is published.
  rt.imeAdapter = std::move(adapter);
  if (rt.host != nullptr) rt.host->setTextInput(next);
}

}  // namespace orvo::ui
