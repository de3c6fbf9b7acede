/*
 * Applies queued input to an editor's text and keeps its undo history, composition and shared
 * document in step. Events pass through process to insert, deleteRange or the key and command
 * handlers; insert and deleteRange call record first, then replace, which notes the change in the
 * newest undo step and hands the text to edit. Undo and redo call edit directly, so they record
 * nothing new. Positions are counted in runes, while the length limit counts UTF-16 units.
 */
#include "orvo/ui/text/editor.h"

#include <algorithm>

#include "base/utf8.h"

namespace orvo::ui {
namespace {

int runeCount(std::string_view text) { return static_cast<int>(base::RuneCount(text)); }

// text with every "\r\n" made one "\n".
std::string joinCarriageReturns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops the '\r' only when '\n' follows, so in a single-line editor a pasted "\r\n" becomes
    // one space, not two.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

std::string asText(std::string_view raw) {
  return base::ValidUTF8(raw) ? std::string(raw) : base::ToValidUTF8(raw, "\uFFFD");
}

// Rebuilds the text as it stood before this step. A leading app change already holds that whole
// text; otherwise the changes are reverted newest first, since each position counts in the text
// its predecessors left.
std::string undoStep::before(std::string_view current) const {
  if (!changes.empty() && changes.front().app) return changes.front().removed;
  std::string text(current);
  for (auto c = changes.rbegin(); c != changes.rend(); ++c) {
    size_t at = base::ByteOffsetOfRune(text, static_cast<size_t>(c->at));
    size_t after = at + base::ByteOffsetOfRune(std::string_view(text).substr(at),
                                               static_cast<size_t>(runeCount(c->inserted)));
    text.replace(at, after - at, c->removed);
  }
  return text;
}

std::pair<int, int> editor::selection() const {
  const ui::editorSelection& sel = editorSelection;
  // A visual selection may be several ranges; this gives the span from the first one's start to
  // the last one's end, gaps included.
  if (sel.visualSelection) {
    if (sel.selected.empty()) return {sel.caret, sel.caret};
    return {sel.selected.front().start, sel.selected.back().end};
  }
  return {std::min(sel.caret, sel.anchor), std::max(sel.caret, sel.anchor)};
}

void editor::process(const Services& services, std::optional<std::pair<float, float>> pointer) {
  std::vector<editEvent> events;
  // Taking the queue away first lets a handler queue more events without disturbing this loop.
  events.swap(queue);
  for (const editEvent& ev : events) {
    // The event names its own range, which becomes the selection so that the text below replaces
    // it.
    if (ev.replace) {
      editorSelection.caret = std::clamp(ev.to, 0, buf.n);
      editorSelection.anchor = std::clamp(ev.from, 0, buf.n);
      editorSelection.visualSelection = false;
    }
    switch (ev.kind) {
      case editEvent::keyKind:
        // The pending composition enters the buffer first, so the key acts on text that includes
        // it.
        commitCompose();
        key(services, ev.mods, static_cast<platform::Key>(ev.key));
        break;
      case editEvent::textKind:
        // The arriving text stands in for the composition; committing it as well would insert
        // both.
        compose.clear();
        insert(ev.text);
        break;
      case editEvent::markedKind: {
        if (readOnly) break;
        compose = asText(ev.text);
        composeCaret = std::clamp(ev.caret, 0, runeCount(compose));
        auto [start, end] = selection();
        // Composed text lives outside the buffer until committed, so the selection it displaces is
        // removed now.
        if (!compose.empty() && start != end) deleteRange(start, end);
        break;
      }
      case editEvent::commandKind:
        commitCompose();
        command(services, ev.text);
        break;
      default:
        break;
    }
  }
  events.clear();
  // Events queued while these ran start a new queue; otherwise the storage
  // serves the next frame.
  if (queue.empty()) queue.swap(events);
  if (dragging && pointer) drag(pointer->first, pointer->second);
}

void editor::insert(std::string_view raw) {
  if (readOnly) return;
  std::string text = joinCarriageReturns(raw);
  auto [start, end] = selection();
  std::vector<runeRange> picked = selectedRanges();
  // With nothing selected and no room left, returning before record avoids an empty undo step and
  // keeps the redo history.
  if (start == end && fit(start, start, text).empty()) return;
  record(/*typing=*/start == end && runeCount(text) == 1);
  if (!picked.empty()) {
    // Deletes from the last range back to the second, so earlier positions stay valid: with 2-4
    // and 8-10 picked, 8-10 goes first and 2-4 still points at the right runes. The first range
    // then takes the text.
    for (size_t i = picked.size(); i-- > 1;) replace(picked[i].start, picked[i].end, "");
    replace(picked.front().start, picked.front().end, text);
  } else {
    replace(editorSelection.caret, editorSelection.caret, text);
  }
  hasDesired = false;
}

void editor::deleteRange(int a, int b) {
  if (a == b || readOnly) return;
  record(/*typing=*/false);
  replace(std::min(a, b), std::max(a, b), "");
  hasDesired = false;
}

void editor::replace(int a, int b, std::string_view raw) {
  a = std::clamp(a, 0, buf.n);
  b = std::clamp(b, a, buf.n);
  std::string text = asText(raw);
  if (!multiline)
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  // fit returns a view into text itself, so it is copied before text is overwritten.
  text = std::string(fit(a, b, text));
  undoStep* open = undo.empty() ? nullptr : &undo.back();
  if (open) {
    // Must be read before edit below changes the buffer.
    std::string removed = buf.slice(a, b);
    change* last = open->changes.empty() ? nullptr : &open->changes.back();
    open->bytes += removed.size() + text.size();
    // Joins text that continues the last insertion: "a" at 5, then "b" at 6, become one change of
    // "ab" at 5.
    if (removed.empty() && last && !last->app && a == last->at + runeCount(last->inserted)) {
      last->inserted += text;
    } else {
      open->changes.push_back(change{a, std::move(removed), text, /*app=*/false});
    }
  }
  edit(a, b, text);
  ui::editorSelection& sel = editorSelection;
  sel.caret = sel.anchor = a + runeCount(text);
  sel.caretAffinity = sel.anchorAffinity = 0;
  sel.visualSelection = false;
  sel.selected.clear();
  if (open) {
    open->caretAfter = sel.caret;
    open->anchorAfter = sel.anchor;
    open->selectionAfter = sel;
    trimHistory();
  }
}

void editor::edit(int a, int b, std::string_view text) {
  dragging = false;
  replaced touched = buf.replace(a, b, text);
  if (area) area->edited(*this, touched.first, touched.removed, touched.count);
}

std::string_view editor::fit(int a, int b, std::string_view text) const {
  if (maxLength < 1) return text;
  // The replaced range frees its own units: with a limit of 10, 8 units held and 3 replaced, 5 may
  // come in. A limit below 1 means none.
  int room = maxLength - (buf.units - (buf.utf16At(b) - buf.utf16At(a)));
  return text.substr(0, base::ByteOffsetOfUTF16(text, static_cast<size_t>(std::max(room, 0))));
}

void editor::commitCompose() {
  if (!compose.empty()) {
    // Emptied before replace runs; a moved-from string has no guaranteed content, hence the
    // explicit clear.
    std::string text = std::move(compose);
    compose.clear();
    replace(editorSelection.caret, editorSelection.caret, text);
  }
  composeCaret = 0;
  composeSelected = {};
  compositionActive = false;
}

void editor::setText(std::string_view raw) {
  // As typed text is (asText); the bound string keeps raw until an edit.
  const std::string text = asText(raw);
  compositionActive = false;
  // As after an edit: the word or line a drag started from may be gone.
  dragging = false;
  if (!undo.empty()) {
    undoStep& last = undo.back();
    // Folds the newest step and this new text into one change, so a single undo returns to the
    // text before that step. The old text must be worked out before buf.set discards what it is
    // rebuilt from.
    std::string before = last.before(buf.string());
    last.changes.clear();
    last.bytes = before.size() + text.size();
    last.changes.push_back(change{0, std::move(before), text, /*app=*/true});
  }
  redo.clear();
  buf.set(text);
  // Keeps the raw bytes only where making them valid text altered them.
  if (text == raw) {
    loadedRaw.clear();
  } else {
    loadedRaw.assign(raw.data(), raw.size());
  }
  loadedVersion = buf.version;
  ui::editorSelection& sel = editorSelection;
  sel.visualSelection = false;
  sel.caret = std::min(sel.caret, buf.n);
  sel.anchor = std::min(sel.anchor, buf.n);
  if (!undo.empty()) {
    undo.back().caretAfter = sel.caret;
    undo.back().anchorAfter = sel.anchor;
    undo.back().selectionAfter = sel;
    trimHistory();
  }
}

void editor::trimHistory() {
  size_t held = 0;
  for (const undoStep& step : undo) held += step.bytes;
  // Drops the oldest steps until the rest fit, but keeps the newest however large. With a limit of
  // 100 and steps of 60, 50 and 40, the first goes and 90 remain.
  size_t dropped = 0;
  while (held > undoBytes && dropped + 1 < undo.size()) held -= undo[dropped++].bytes;
  undo.erase(undo.begin(), undo.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void editor::record(bool typing) {
  base::TimePoint at = now();
  // Typing joins the newest step only if that step was typing too and the last edit is recent.
  // lastEdit moves on each call, so steady typing keeps extending one step.
  bool extend = typing && coalesce && at - lastEdit < kCoalesceWindow && !undo.empty();
  if (!extend) {
    undoStep step;
    step.caret = editorSelection.caret;
    step.anchor = editorSelection.anchor;
    step.selectionBefore = editorSelection;
    undo.push_back(std::move(step));
    if (undo.size() > static_cast<size_t>(kUndoLimit)) undo.erase(undo.begin());
    redo.clear();
    coalesce = typing;
  }
  lastEdit = at;
}

void editor::takeBack(bool redoing) {
  std::vector<undoStep>& from = redoing ? redo : undo;
  std::vector<undoStep>& to = redoing ? undo : redo;
  if (from.empty()) return;
  undoStep step = std::move(from.back());
  from.pop_back();
  if (redoing) {
    // Redo replays changes oldest first and undo reverts them newest first, because each position
    // assumes the changes before it are in place.
    for (const change& c : step.changes) edit(c.at, c.at + runeCount(c.removed), c.inserted);
    editorSelection = step.selectionAfter;
  } else {
    for (auto c = step.changes.rbegin(); c != step.changes.rend(); ++c) {
      edit(c->at, c->at + runeCount(c->inserted), c->removed);
    }
    editorSelection = step.selectionBefore;
  }
  to.push_back(std::move(step));
  // The next typed character must open its own step rather than extend the one now on top.
  coalesce = false;
  revealCaret();
}

// Runs fn under the options held in shown, then puts the current ones back; whatever fn assigns to
// these five is discarded.
void editor::withShown(const std::function<void()>& fn) {
  editorOptions current{readOnly, password, maxLength, onPaste, onTextKey};
  readOnly = shown.readOnly;
  password = shown.password;
  maxLength = shown.maxLength;
  onPaste = shown.onPaste;
  onTextKey = shown.onTextKey;
  fn();
  readOnly = current.readOnly;
  password = current.password;
  maxLength = current.maxLength;
  onPaste = std::move(current.onPaste);
  onTextKey = std::move(current.onTextKey);
}

void editor::loadBuffer(const TextSnapshot& snapshot) {
  // History, queued events and composition all refer to the old text, so they go before the
  // snapshot is loaded.
  undo.clear();
  redo.clear();
  queue.clear();
  compose.clear();
  composeCaret = 0;
  composeSelected = {};
  compositionActive = false;
  dragging = false;
  buf.setSnapshot(snapshot);
  // Remembered as the common base: syncBuffer reloads when the document differs from it, and
  // publishBuffer offers edits against it.
  published = snapshot;
  ui::editorSelection& sel = editorSelection;
  sel.caret = std::min(sel.caret, buf.n);
  sel.anchor = std::min(sel.anchor, buf.n);
  sel.visualSelection = false;
  sel.selected.clear();
  coalesce = false;
  revealCaret();
}

void editor::syncBuffer() {
  if (!document) return;
  TextSnapshot current = document->Snapshot();
  if (!current.Same(published)) loadBuffer(current);
}

void editor::publishBuffer() {
  if (!document || !buf.indexed) return;
  CompareRestoreResult got = document->compareRestore(published, buf.root);
  // The document refused the edit, so its current text replaces the local one, and the undo
  // history goes with it.
  if (!got.ok) {
    loadBuffer(got.current);
    return;
  }
  published = got.current;
}

}  // namespace orvo::ui
