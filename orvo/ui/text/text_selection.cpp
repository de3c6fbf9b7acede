// Selectable static text: scopes and the engine's selection across their
// texts, the mirror into the texts' editors, hit testing, the pointer,
// keys, edit commands and context presses inside a scope, drag
// auto-scrolling, copying, and the highlight stage.
//
// [SECTION] Positions and ordering
// [SECTION] Scopes and editors
// [SECTION] Collecting and mirroring
// [SECTION] Hit testing
// [SECTION] Pointer
// [SECTION] Keys, commands and context presses
// [SECTION] Copying and reporting
// [SECTION] Hooks and painting

#include "orvo/ui/text/text_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "orvo/internal/text/layout.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/pointer.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/scroll/scrolling.h"
#include "orvo/ui/style/paint_stages.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/textbuf/editor_words.h"

namespace orvo::ui {
namespace {

// [SECTION] Positions and ordering

using platform::Modifiers;

// Selections and presses are kept as ids that may outlast their element, so each use looks the
// state up again and must expect null.
state* selState(engine& rt, uint64_t id) {
  if (id == 0) return nullptr;
  auto found = rt.states.find(id);
  return found == rt.states.end() ? nullptr : found->second.get();
}

// The place in rt.selTexts.ids, which is document order; -1 for a text that was not collected. The
// answers are only as fresh as the last collectSelectable.
int selIndexOf(const engine& rt, uint64_t id) {
  auto found = rt.selTexts.index.find(id);
  return found == rt.selTexts.index.end() ? -1 : found->second;
}

bool selDisabled(const state& st) { return (st.flags & kFlagDisabled) != 0; }

int selLength(const state& st) { return st.editor != nullptr ? st.editor->buf.n : 0; }

// The earlier and the later end of the selection and their texts' indexes.
struct selBounds {
  // False when there is no selection or one of its ends is not collected; the other fields mean
  // nothing then.
  bool ok = false;
  int first = 0, last = 0;
  textPoint start, end;
  bool nonEmpty() const { return ok && !(start == end); }
};

selBounds boundsOf(engine& rt) {
  const crossSelection& sel = rt.textSel;
  selBounds b;
  if (sel.scope == 0) return b;
  int a = selIndexOf(rt, sel.anchor.id), c = selIndexOf(rt, sel.caret.id);
  if (a < 0 || c < 0) return b;
  b.ok = true;
  // A selection may be dragged backwards. With the anchor in text 3 and the caret in text 1, first
  // is 1, last is 3 and start is the caret.
  bool anchorFirst = a < c || (a == c && sel.anchor.offset <= sel.caret.offset);
  b.first = anchorFirst ? a : c;
  b.last = anchorFirst ? c : a;
  b.start = anchorFirst ? sel.anchor : sel.caret;
  b.end = anchorFirst ? sel.caret : sel.anchor;
  return b;
}

// Whether p comes before q in document order (both collected).
bool selBefore(const engine& rt, textPoint p, textPoint q) {
  int a = selIndexOf(rt, p.id), b = selIndexOf(rt, q.id);
  return a < b || (a == b && p.offset < q.offset);
}

bool selIncludes(engine& rt, uint64_t scope, uint64_t text) {
  if (rt.textSel.scope != scope || scope == 0) return false;
  selBounds b = boundsOf(rt);
  int at = selIndexOf(rt, text);
  // A plain test of the index range, which can also hold texts of a nested scope. Callers
  // therefore pass the text's own scope, and the check at the top rejects the others.
  return b.ok && at >= b.first && at <= b.last;
}

void clearSelection(engine& rt) { rt.textSel = crossSelection{}; }

// The selected part [from, to) of the text at index i of the selection.
std::pair<int, int> partOf(const selBounds& b, int i, const state& st) {
  // Offsets are checked against the present length, as the text may have shrunk. A selection from
  // offset 4 of one text to offset 3 of the next but one, each 10 long, gives 4 to 10, 0 to 10 and
  // 0 to 3.
  int n = selLength(st);
  int from = i == b.first ? std::clamp(b.start.offset, 0, n) : 0;
  int to = i == b.last && b.end.offset <= n ? b.end.offset : n;
  return {from, std::max(from, to)};
}

// The texts of scope in document order.
std::vector<state*> scopeTexts(engine& rt, uint64_t scope) {
  std::vector<state*> out;
  for (uint64_t id : rt.selTexts.ids) {
    state* st = selState(rt, id);
    if (st != nullptr && st->textScope == scope && st->editor != nullptr) out.push_back(st);
  }
  return out;
}

// [SECTION] Scopes and editors

bool stopsTextScope(const node& n) {
  // Elements with a press, focus or input of their own end a scope, so that a drag over them is
  // not taken for selecting text.
  return (n.flags & (kFlagUnselectable | kFlagPressTarget | kFlagFocusable | kFlagTextField)) !=
             0 ||
         n.kind == Kind::kTextInput || static_cast<bool>(n.rare().inputFn);
}

// The selectable container that a text among n's children belongs to, given
// the one that n belongs to: the nearest selectable box above, unless
// something that stops a scope comes first. The walk carries it down the
// tree, so that no text walks up to find it.
uint64_t textScopeBelow(const node& n, uint64_t scope) {
  // Tested before the stops, so a selectable box that is also focusable still opens its own scope,
  // and a nested one replaces the outer scope for its children.
  if (n.kind == Kind::kBox && (n.flags & kFlagSelectableText) != 0) return n.id;
  return scope == 0 || stopsTextScope(n) ? 0 : scope;
}

// Readies n's read-only editor and loads n's text when it changed; text
// that grew at its end keeps its selection.
void loadSelectable(engine& rt, node& n, state& st) {
  if (st.editor == nullptr) {
    st.editor = std::make_shared<editor>();
    st.editor->readOnly = true;
    st.editor->multiline = true;
    // The clock pointer is captured by value, so the editor's function does not reach back into
    // the engine.
    base::Clock* clock = rt.clock;
    st.editor->now = [clock] { return clock->Now(); };
  }
  editor& ed = *st.editor;
  // sourced tells a loaded editor from a new one, so the first call loads the text even if it
  // happens to equal source.
  if (ed.sourced && n.text == ed.source) return;
  // When "Hello" becomes "Hello world", only " world" is inserted at the end, and offsets into the
  // old part stay valid. With any other change they would point into different text, so a
  // selection that includes this text is dropped.
  bool appended = ed.sourced && n.text.starts_with(ed.source);
  if (!appended && selIncludes(rt, st.textScope, st.id)) clearSelection(rt);
  // Copied before the edit, which may move the caret, and put back after it.
  ui::editorSelection kept = ed.editorSelection;
  if (appended) {
    ed.edit(ed.buf.n, ed.buf.n, std::string_view(n.text).substr(ed.source.size()));
  } else {
    ed.setText(n.text);
  }
  ed.source = n.text;
  ed.sourced = true;
  ed.editorSelection = ui::editorSelection{};
  if (appended) ed.editorSelection = kept;
}

// above: the scope n's parent passes on (textScopeBelow).
void prepareSelectableText(engine& rt, node& n, uint64_t above) {
  state& st = *n.st;
  if (n.parent != nullptr && n.parent->kind == Kind::kText) {
    st.textScope = 0;
    return;
  }
  // The stops apply to the text itself too: a focusable text does not join the scope around it.
  uint64_t scope = stopsTextScope(n) ? 0 : above;
  // Done while st.textScope still names the old scope, because selIncludes needs it to find the
  // selection the text is leaving. The editor's mirrored part goes as well, or it would stay
  // highlighted.
  if (st.textScope != 0 && st.textScope != scope) {
    if (selIncludes(rt, st.textScope, st.id)) clearSelection(rt);
    if (st.editor != nullptr) st.editor->editorSelection = ui::editorSelection{};
  }
  st.textScope = scope;
  if (scope != 0) n.flags |= kFlagSelectableText;
  // A text can also be selectable by its own flag with no scope; it is then loaded here and its
  // editor keeps the selection alone.
  if ((n.flags & kFlagSelectableText) == 0) return;
  loadSelectable(rt, n, st);
  editor& ed = *st.editor;
  if (rt.focused == st.id || !ed.queue.empty()) {
    ed.process(rt.publicContext.Services());
  }
}

void prepareSelectableTree(engine& rt, node& n, uint64_t above) {
  if (n.kind == Kind::kText && n.st != nullptr) prepareSelectableText(rt, n, above);
  uint64_t below = textScopeBelow(n, above);
  for (node* c = n.first; c != nullptr; c = c->next) prepareSelectableTree(rt, *c, below);
}

// [SECTION] Collecting and mirroring

void collectSelectableTree(engine& rt, node& n) {
  // Returns before the children, so a hidden or input-ignoring subtree gives no texts at all. A
  // selection with an end in it is dropped by syncTextSelection.
  if (n.st == nullptr || n.hidden || n.ghostCopy || (n.flags & kFlagInvisible) != 0 ||
      n.st->ignoreInput || n.st->invisible)
    return;
  bool inlineChild = n.parent != nullptr && n.parent->kind == Kind::kText;
  if (n.kind == Kind::kText && !inlineChild && (n.flags & kFlagSelectableText) != 0 &&
      !selDisabled(*n.st) && n.st->editor != nullptr) {
    // Appended before the children are visited, which makes the list document order; comparing
    // positions and finding neighbours depend on it. Each collected id had an editor at this
    // moment.
    rt.selTexts.ids.push_back(n.id);
  }
  for (node* c = n.first; c != nullptr; c = c->next) collectSelectableTree(rt, *c);
}

// [SECTION] Hit testing

std::optional<textPoint> textHit(engine& rt, state& st, float x, float y) {
  (void)rt;
  editor& ed = *st.editor;
  scene::Vec2 at = st.local(x, y);
  // A point above the text means its start and one below means its end, so dragging past a text
  // selects all of it on that side. Each path returns a position.
  if (ed.layout == nullptr || at.Y < ed.originY) return textPoint{st.id, 0};
  if (at.Y >= ed.originY + ed.layout->Height) return textPoint{st.id, ed.buf.n};
  int offset = static_cast<int>(ed.hitPosition(at.X, at.Y).Index);
  return textPoint{st.id, std::clamp(offset, 0, ed.buf.n)};
}

std::optional<textPoint> textSelectionAt(engine& rt, uint64_t scope, float x, float y) {
  std::vector<uint64_t> chain;
  hitChain(rt, x, y, chain);
  // Searched from the end of the chain, the same direction in which pressTextSelection walks up to
  // the scope.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    state* st = selState(rt, *it);
    if (st != nullptr && st->textScope == scope && st->editor != nullptr && !selDisabled(*st))
      return textHit(rt, *st, x, y);
  }
  // No text of the scope lies under the point, so the text with the nearest visible line is taken.
  // This keeps a drag alive in margins and gaps between texts.
  state* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (state* st : scopeTexts(rt, scope)) {
    editor& ed = *st->editor;
    if (st->vw <= 0 || st->vh <= 0 || ed.layout == nullptr) continue;
    scene::Rect seen{st->vx, st->vy, st->vw, st->vh};
    for (const text::Line& line : ed.layout->Lines) {
      scene::Rect r{st->x + ed.originX + line.X, st->y + ed.originY + line.Y, line.Width,
                    line.Height};
      // Clipped to the part of the text that is on screen, so lines scrolled out of view do not
      // attract the pointer.
      scene::Rect w = st->world.Bounds(r).Intersect(seen);
      if (w.W <= 0 || w.H <= 0) continue;
      // Zero inside the line, else the gap to the nearer edge: for a line from 10 to 60 and x 75
      // the three values are -65, 0 and 15, so dx is 15.
      float dx = std::max({w.X - x, 0.0f, x - (w.X + w.W)});
      float dy = std::max({w.Y - y, 0.0f, y - (w.Y + w.H)});
      float d = std::sqrt(dx * dx + dy * dy);
      // Strictly less, so of two lines equally near the one earlier in the document wins.
      if (d < bestDistance) {
        bestDistance = d;
        best = st;
      }
    }
  }
  if (best == nullptr) return std::nullopt;
  return textHit(rt, *best, x, y);
}

// The word (unit 2) or visual line (unit 3) around p.
std::pair<textPoint, textPoint> selUnitAround(engine& rt, textPoint p, int unit) {
  state* st = selState(rt, p.id);
  // A position alone is its own unit: for single clicks, or when the text is gone, both ends are
  // p.
  if (st == nullptr || st->editor == nullptr || unit < 2) return {p, p};
  editor& ed = *st->editor;
  auto [s, e] = unit == 2 ? wordAt(ed.buf, p.offset) : ed.lineEdges(p.offset);
  return {textPoint{p.id, s}, textPoint{p.id, e}};
}

// The scroller the dragged text scrolls with: its nearest vertically
// scrolling ancestor.
state* selScroller(engine& rt, state* st) {
  for (state* up = st != nullptr ? selState(rt, st->parent) : nullptr; up != nullptr;
       up = selState(rt, up->parent)) {
    if ((up->flags & kFlagScrollY) != 0) return up;
  }
  return nullptr;
}

// [SECTION] Keys, commands and context presses

// Whether the focus is where scope's selection is shown.
bool selFocusInScope(engine& rt, uint64_t scope) {
  state* f = selState(rt, rt.focused);
  if (f == nullptr || selDisabled(*f)) return false;
  return f->textScope == scope || f->id == scope;
}

void selStartAtCaret(engine& rt, state& st) {
  crossSelection& sel = rt.textSel;
  bool owns = sel.scope == st.textScope && selIndexOf(rt, sel.caret.id) >= 0;
  // A selection that already lives in this scope is extended as it stands. Otherwise a new empty
  // one starts at the editor's caret, and the key then moves its caret end.
  if (owns) return;
  int caret = st.editor != nullptr ? st.editor->editorSelection.caret : 0;
  sel = crossSelection{};
  sel.scope = st.textScope;
  sel.anchor = sel.caret = {st.id, caret};
}

// Shift+Up or Down: the caret goes a line up or down, crossing into the
// neighbouring text at the remembered x.
void selVerticalMove(engine& rt, state& st, bool down) {
  crossSelection& sel = rt.textSel;
  state* at = selState(rt, sel.caret.id);
  if (at == nullptr || at->editor == nullptr || at->editor->layout == nullptr) return;
  editor& ed = *at->editor;
  const text::Layout& l = *ed.layout;
  text::CaretBox box = l.Caret(sel.caret.offset);
  if (!sel.hasDesired) {
    // Stored with the text's own position added, so the same x can be used in a neighbouring text
    // that starts elsewhere. It lasts over a run of vertical moves, so a short line on the way
    // does not pull the caret left for good.
    sel.desiredX = box.X + at->x + ed.originX;
    sel.hasDesired = true;
  }
  // Aims at the middle of the next line: for a caret box at 20 with height 20, down gives 50 and
  // up gives 10.
  float y = down ? box.Y + 3 * box.Height / 2 : box.Y - box.Height / 2;
  state* target = at;
  if (y < 0 || y >= l.Height) {
    std::vector<state*> texts = scopeTexts(rt, st.textScope);
    auto here = std::find(texts.begin(), texts.end(), at);
    state* next = nullptr;
    if (here != texts.end()) {
      if (down && here + 1 != texts.end()) next = *(here + 1);
      if (!down && here != texts.begin()) next = *(here - 1);
    }
    if (next == nullptr || next->editor->layout == nullptr) {
      // With no neighbour to go to, the caret runs to the very end or start of this text.
      sel.caret.offset = down ? ed.buf.n : 0;
      return;
    }
    target = next;
    // Enters the neighbour at its top line going down, or just inside its bottom line going up.
    y = down ? 0 : next->editor->layout->Height - 1;
  }
  editor& to = *target->editor;
  float x = sel.desiredX - target->x - to.originX;
  int offset = static_cast<int>(to.layout->PositionAt(x, y).Index);
  sel.caret = {target->id, std::clamp(offset, 0, to.buf.n)};
}

// Any other key: the caret's editor moves a copy of the caret, crossing
// into the neighbouring text at the ends.
void selStepMove(engine& rt, state& st, Modifiers mods, platform::Key key) {
  crossSelection& sel = rt.textSel;
  state* at = selState(rt, sel.caret.id);
  if (at == nullptr || at->editor == nullptr) return;
  editor& ed = *at->editor;
  bool command = (mods & platform::ModSuper) != 0;
  std::vector<state*> texts = scopeTexts(rt, st.textScope);
  auto here = std::find(texts.begin(), texts.end(), at);
  // Crossing applies to the plain arrows at the edge of a text; with the command modifier the
  // editor handles the key and the caret stays in its text.
  if (!command && here != texts.end()) {
    if (key == platform::KeyArrowLeft && sel.caret.offset == 0 && here != texts.begin()) {
      state* prev = *(here - 1);
      sel.caret = {prev->id, selLength(*prev)};
      return;
    }
    if (key == platform::KeyArrowRight && sel.caret.offset >= ed.buf.n && here + 1 != texts.end()) {
      sel.caret = {(*(here + 1))->id, 0};
      return;
    }
  }
  // The editor is borrowed to work out the move: it gets a collapsed caret at the selection's
  // caret, handles the key, and only the resulting caret is read. Its own selection must be put
  // back, since it mirrors this text's part for painting.
  ui::editorSelection kept = ed.editorSelection;
  ed.editorSelection = ui::editorSelection{};
  ed.editorSelection.caret = ed.editorSelection.anchor = std::clamp(sel.caret.offset, 0, ed.buf.n);
  ed.key(rt.publicContext.Services(), mods, key);
  sel.caret.offset = ed.editorSelection.caret;
  ed.editorSelection = kept;
}

}  // namespace

// [SECTION] Scopes and editors (frame loop)

void prepareSelectable(engine& rt, node* root) {
  if (root != nullptr) prepareSelectableTree(rt, *root, 0);
}

// [SECTION] Collecting and mirroring (frame loop)

void collectSelectable(engine& rt, node* root) {
  // While nothing on screen changes the texts come in the same order frame
  // after frame, and their index is built again only when they do not.
  selectableTexts& sel = rt.selTexts;
  // The last frame's list moves into before, and ids reuses the other vector's storage.
  sel.before.swap(sel.ids);
  sel.ids.clear();
  if (root != nullptr) collectSelectableTree(rt, *root);
  if (sel.ids == sel.before) return;
  sel.index.clear();
  for (size_t i = 0; i < sel.ids.size(); i++) sel.index[sel.ids[i]] = static_cast<int>(i);
}

void syncTextSelection(engine& rt) {
  // Every scoped text is cleared first, so one that has left the selection loses its highlight.
  // Texts without a scope keep theirs, as their editor is the only place where it is held.
  for (uint64_t id : rt.selTexts.ids) {
    state* st = selState(rt, id);
    if (st != nullptr && st->textScope != 0) st->editor->editorSelection = ui::editorSelection{};
  }
  crossSelection& sel = rt.textSel;
  if (sel.scope == 0) return;
  // One missing end drops the whole selection, since the range between the ends can no longer be
  // ordered.
  if (selIndexOf(rt, sel.anchor.id) < 0 || selIndexOf(rt, sel.caret.id) < 0) {
    clearSelection(rt);
    return;
  }
  // The texts may have scrolled or moved under a resting pointer, so the caret end is found again
  // at the pointer's last position.
  if (sel.dragging && rt.pressed != nullptr) moveTextSelection(rt, rt.pointerX, rt.pointerY);
  selBounds b = boundsOf(rt);
  for (int i = b.first; i <= b.last; i++) {
    state* st = selState(rt, rt.selTexts.ids[static_cast<size_t>(i)]);
    // Texts of a nested scope can lie between the two ends; they stay unselected.
    if (st == nullptr || st->textScope != sel.scope) continue;
    auto [from, to] = partOf(b, i, *st);
    // Written forwards whatever way the user dragged; the real direction is kept in rt.textSel
    // alone.
    st->editor->editorSelection.anchor = from;
    st->editor->editorSelection.caret = to;
  }
}

void scrollTextSelection(engine& rt) {
  crossSelection& sel = rt.textSel;
  if (!sel.dragging || rt.pressed == nullptr) return;
  state* scroller = selScroller(rt, rt.pressed);
  if (scroller == nullptr) return;
  // Measured in the scroller's own coordinates, so 0 is its top edge and h its bottom edge.
  float y = scroller->local(rt.pointerX, rt.pointerY).Y;
  float h = scroller->h;
  constexpr float band = 32;
  float step = 0;
  if (y < band) {
    // Speed grows towards the edge and is capped beyond it: y 12 gives -(32 - 12) / 2 = -10, and y
    // -40 gives -32 / 2 = -16.
    step = -std::min(band, band - y) / 2;
  } else if (h - y < band) {
    step = std::min(band, band - (h - y)) / 2;
  }
  // Another frame is asked for while scrollBy answers true, so scrolling goes on with the pointer
  // at rest.
  if (step != 0 && scrollBy(rt, *scroller, 0, step)) rt.animating = true;
}

// [SECTION] Pointer

bool pressTextSelection(engine& rt, state& st, Modifiers mods, int clicks, float x, float y) {
  if (selDisabled(st)) return false;
  uint64_t scope = st.textScope;
  // A press on the selectable container itself rather than on a text: it has no scope above and no
  // editor, and its own id names the scope.
  if (scope == 0 && (st.flags & kFlagSelectableText) != 0 && st.editor == nullptr) scope = st.id;
  if (scope == 0) return false;
  std::vector<uint64_t> chain;
  hitChain(rt, x, y, chain);
  // An unselectable element between the pressed point and the scope refuses the press, which would
  // otherwise fall to the nearest text.
  for (auto it = chain.rbegin(); it != chain.rend() && *it != scope; ++it) {
    state* up = selState(rt, *it);
    if (up != nullptr && (up->flags & kFlagUnselectable) != 0) return false;
  }
  std::optional<textPoint> hit = textSelectionAt(rt, scope, x, y);
  if (!hit) return false;
  state* text = selState(rt, hit->id);
  if (text == nullptr) return false;

  crossSelection& sel = rt.textSel;
  // Shift extends only a selection of this same scope whose anchor is still collected; otherwise
  // the press starts afresh.
  bool extend =
      (mods & platform::ModShift) != 0 && sel.scope == scope && selIndexOf(rt, sel.anchor.id) >= 0;
  if (!extend) {
    sel = crossSelection{};
    sel.scope = scope;
    sel.anchor = *hit;
  }
  sel.caret = *hit;
  // Clicks beyond the third keep selecting lines.
  sel.unit = std::clamp(clicks, 1, 3);
  sel.dragging = true;
  sel.hasDesired = false;
  if (sel.unit > 1) {
    auto [s, e] = selUnitAround(rt, *hit, sel.unit);
    sel.anchor = s;
    sel.caret = e;
  }
  // The unit first pressed, which moveTextSelection keeps selected while the drag goes either way.
  sel.start = {sel.anchor, sel.caret};

  // The hit text holds the press from here on, and takes the focus.
  st.pressed = false;
  st.pressPending = false;
  // The press moves from the element that was hit to the text, where scrollTextSelection starts
  // its search for a scroller.
  rt.pressed = text;
  rt.pressButton = 0;
  rt.pressClicks = clicks;
  text->pressed = true;
  text->pressButton = 0;
  text->pressMods = mods;
  scene::Vec2 local = text->local(x, y);
  text->pressX = local.X;
  text->pressY = local.Y;
  text->pressPointer = rt.pointerType;
  text->pressPressure = rt.pressure;
  text->drag.reset(x, y, rt.now());
  // The editor's own dragging is off, because the engine's selection follows the pointer here.
  text->editor->dragging = false;
  focusOn(rt, text->id);
  rt.focusVisible = false;
  rt.requestFrame();
  return true;
}

void moveTextSelection(engine& rt, float x, float y, bool release) {
  crossSelection& sel = rt.textSel;
  if (sel.scope == 0) return;
  // Without a hit the selection stays as it was, but a release below still ends the drag.
  if (std::optional<textPoint> hit = textSelectionAt(rt, sel.scope, x, y)) {
    if (sel.unit == 1) {
      sel.caret = *hit;
    } else {
      auto [s, e] = selUnitAround(rt, *hit, sel.unit);
      // With the word 10 to 15 pressed, dragging onto a word at 20 to 25 selects 10 to 25.
      // Dragging back onto one at 2 to 6 swaps the anchor to 15 and puts the caret at 2, so the
      // first word stays covered.
      if (!selBefore(rt, *hit, sel.start[0])) {
        sel.anchor = sel.start[0];
        sel.caret = selBefore(rt, e, sel.start[1]) ? sel.start[1] : e;
      } else {
        sel.anchor = sel.start[1];
        sel.caret = s;
      }
    }
  }
  if (release) sel.dragging = false;
}

// [SECTION] Keys, commands and context presses

bool textSelectionKey(engine& rt, state& st, Modifiers mods, platform::Key key) {
  if (st.textScope == 0) return false;
  // A disabled text takes the key without acting on it; false is kept for texts outside a scope,
  // whose own editor handles it.
  if (selDisabled(st)) return true;
  bool command = (mods & platform::ModSuper) != 0;
  bool shift = (mods & platform::ModShift) != 0;
  if (command && !shift && key == platform::KeyA) return textSelectionCommand(rt, st, "selectAll");
  if (command && !shift && key == platform::KeyC) return textSelectionCommand(rt, st, "copy");
  // Needed before the moves below, which start from sel.caret and do nothing if its text cannot be
  // found.
  selStartAtCaret(rt, st);
  crossSelection& sel = rt.textSel;
  bool up = key == platform::KeyArrowUp, down = key == platform::KeyArrowDown;
  bool ctrl = (mods & platform::ModCtrl) != 0;
  if (shift && ((command && (up || down)) ||
                (ctrl && (key == platform::KeyHome || key == platform::KeyEnd)))) {
    // Jumps to the start or end of the whole scope rather than of this text; the anchor stays.
    std::vector<state*> texts = scopeTexts(rt, st.textScope);
    if (!texts.empty()) {
      bool toStart = up || key == platform::KeyHome;
      state* end = toStart ? texts.front() : texts.back();
      sel.caret = {end->id, toStart ? 0 : selLength(*end)};
    }
    sel.hasDesired = false;
  } else if (shift && (up || down)) {
    selVerticalMove(rt, st, down);
  } else {
    // Any move that is not vertical forgets the remembered x, so the next Up or Down measures it
    // again.
    sel.hasDesired = false;
    selStepMove(rt, st, mods, key);
  }
  rt.requestFrame();
  return true;
}

bool textSelectionCommand(engine& rt, state& st, std::string_view name) {
  if (st.textScope == 0) return false;
  if (selDisabled(st)) return true;
  crossSelection& sel = rt.textSel;
  if (name == "copy") {
    // An empty selection takes the command but leaves the clipboard as it is.
    if (sel.scope != st.textScope || !boundsOf(rt).nonEmpty()) return true;
    Services services = rt.publicContext.Services();
    state* scope = selState(rt, sel.scope);
    // A scope with its own copyData decides what is written, and the plain text below is not.
    if (scope != nullptr && scope->copyData) {
      services.WriteClipboardData(scope->copyData(selectedTexts(rt, sel.scope)));
      return true;
    }
    std::string out;
    bool first = true;
    for (const SelectedText& part : selectedTexts(rt, sel.scope)) {
      if (!first) out += '\n';
      first = false;
      // Offsets count runes, the string counts bytes: runes 1 to 2 of "añb" are bytes 1 to 3 in
      // UTF-8.
      size_t from = base::ByteOffsetOfRune(part.Text, static_cast<size_t>(part.Start));
      size_t to = base::ByteOffsetOfRune(part.Text, static_cast<size_t>(part.End));
      out.append(part.Text, from, to - from);
    }
    services.WriteClipboard(out);
    return true;
  }
  if (name == "selectAll") {
    std::vector<state*> texts = scopeTexts(rt, st.textScope);
    if (texts.empty()) return true;
    sel = crossSelection{};
    sel.scope = st.textScope;
    sel.anchor = {texts.front()->id, 0};
    sel.caret = {texts.back()->id, selLength(*texts.back())};
    rt.requestFrame();
  }
  // Other commands count as taken too, though they do nothing to static text.
  return true;
}

bool textSelectionMenu(engine& rt, state& st, float x, float y) {
  if (st.editor == nullptr) return false;
  std::optional<textPoint> hit = textHit(rt, st, x, y);
  crossSelection& sel = rt.textSel;
  bool keeps = false;
  if (rt.windowFocused && !selDisabled(st)) {
    if (st.textScope != 0) {
      selBounds b = boundsOf(rt);
      int at = selIndexOf(rt, st.id);
      // Both ends count as inside, so a context press on the selection's edge keeps it. hit has a
      // value on each path of textHit.
      keeps = sel.scope == st.textScope && selFocusInScope(rt, st.textScope) && b.nonEmpty() &&
              at >= 0 && !selBefore(rt, *hit, b.start) && !selBefore(rt, b.end, *hit);
    } else {
      auto [from, to] = st.editor->selection();
      keeps = rt.focused == st.id && from != to && hit->offset >= from && hit->offset <= to;
    }
  }
  if (!keeps) {
    if (st.textScope != 0) {
      // A press outside the selection replaces it with an empty one at the point, so the menu's
      // commands refer to where the user pressed.
      sel = crossSelection{};
      sel.scope = st.textScope;
      sel.anchor = sel.caret = *hit;
    } else {
      st.editor->editorSelection = ui::editorSelection{};
      st.editor->editorSelection.caret = st.editor->editorSelection.anchor = hit->offset;
    }
  }
  focusOn(rt, st.id);
  rt.focusVisible = false;
  rt.requestFrame();
  return true;
}

// [SECTION] Copying and reporting

std::vector<SelectedText> selectedTexts(engine& rt, uint64_t scope) {
  std::vector<SelectedText> out;
  selBounds b = boundsOf(rt);
  if (scope == 0 || rt.textSel.scope != scope || !b.nonEmpty()) return out;
  for (int i = b.first; i <= b.last; i++) {
    state* st = selState(rt, rt.selTexts.ids[static_cast<size_t>(i)]);
    if (st == nullptr || st->textScope != scope || st->editor == nullptr) continue;
    auto [from, to] = partOf(b, i, *st);
    // The whole text goes out with the selected part as rune offsets. An empty text between the
    // ends is listed too and becomes an empty line when copied.
    out.push_back(SelectedText{st->id, st->editor->String(), from, to});
  }
  return out;
}

std::vector<SelectedText> askSelectedTexts(node& n) {
  if (n.c == nullptr || n.c->rt == nullptr || n.st == nullptr) return {};
  // The node's id serves as the scope, so the answer is empty unless n is the container that the
  // selection belongs to.
  return selectedTexts(*n.c->rt, n.id);
}

// [SECTION] Hooks and painting

namespace {

void readySelectable(node& e) {
  if (e.st == nullptr || e.c == nullptr || e.c->rt == nullptr) return;
  if ((e.flags & kFlagSelectableText) == 0) return;
  if (e.parent != nullptr && e.parent->kind == Kind::kText) return;
  // Returns early when the text is the one already loaded, so a repeated call costs little more
  // than a comparison.
  loadSelectable(*e.c->rt, e, *e.st);
}

void selectableLaidOut(node& e, float originX, float originY) {
  if (e.st == nullptr || e.st->editor == nullptr) return;
  editor& ed = *e.st->editor;
  // Hit testing, vertical moves and lineEdges work on this layout and origin; until they are set,
  // textHit answers offset 0.
  ed.layout = e.tl;
  ed.originX = originX;
  ed.originY = originY;
  ed.viewHeight = e.h;
}

void paintTextSelection(Painter& p, const text::Layout& l, float x, float y,
                        const textStyle& style) {
  node* e = p.inlineText;
  if (e == nullptr || e->st == nullptr || e->st->editor == nullptr || p.rt == nullptr) return;
  engine& rt = *p.rt;
  state& st = *e->st;
  if ((e->flags & kFlagSelectableText) == 0 || e->IsDisabled()) return;
  // Set before the returns that depend on focus, so the read is recorded even when nothing is
  // painted.
  rt.focusRead = true;
  if (!rt.windowFocused) return;
  // In a scope the highlight shows while the focus is on any of its enabled texts or on the
  // container; a text alone needs the focus itself.
  bool shown = st.textScope != 0
                   ? st.textScope == rt.textSel.scope && selFocusInScope(rt, st.textScope)
                   : rt.focused == st.id;
  if (!shown) return;
  editor& ed = *st.editor;
  // A style colour with alpha 0 counts as unset and gives way to the theme's.
  Color colour = style.selection.A > 0 ? style.selection : rt.passTheme.Selection;
  if (ed.editorSelection.visualSelection) {
    for (const runeRange& r : ed.editorSelection.selected) {
      for (const text::Rect& s : l.Selection(r.start, r.end))
        p.Fill({x + s.X, y + s.Y, s.W, s.H}, colour, 0);
    }
    return;
  }
  auto [from, to] = ed.selection();
  if (from == to) return;
  for (const text::Rect& s : l.Selection(from, to)) p.Fill({x + s.X, y + s.Y, s.W, s.H}, colour, 0);
}

}  // namespace

// The first two hooks belong to the passed table, but the selection stage goes into the shared
// stages().
void installSelectableText(layoutHooks& hooks) {
  hooks.prepareSelectable = readySelectable;
  hooks.selectableLaidOut = selectableLaidOut;
  stages().selection = paintTextSelection;
}

}  // namespace orvo::ui
