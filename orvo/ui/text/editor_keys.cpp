// The editor's keys and edit commands, and the caret placements they end
// in. The moves that need the text's geometry (visual order, lines, pointer
// selection) are in editor_caret.cpp.

#include <algorithm>
#include <cmath>

#include "orvo/internal/text/layout.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/textbuf/editor_words.h"

namespace orvo::ui {
namespace {

// The test is a range check, so it holds only while the platform numbers F1 to F12 consecutively.
bool isFunctionKey(platform::Key key) { return key >= platform::KeyF1 && key <= platform::KeyF12; }

// The Ctrl chords that editable fields claim: the Emacs keys.
bool isEmacsLetter(platform::Key key) {
  // These are the letters of emacsTranslation plus A, E and K, which emacsKey handles. A letter
  // handled there but absent here is not claimed by wants.
  switch (key) {
    case platform::KeyB:
    case platform::KeyF:
    case platform::KeyP:
    case platform::KeyN:
    case platform::KeyH:
    case platform::KeyD:
    case platform::KeyA:
    case platform::KeyE:
    case platform::KeyK:
      return true;
    default:
      return false;
  }
}

// The key a Ctrl chord stands for, or KeyNone.
platform::Key emacsTranslation(platform::Key key) {
  switch (key) {
    case platform::KeyB:
      return platform::KeyArrowLeft;
    case platform::KeyF:
      return platform::KeyArrowRight;
    case platform::KeyP:
      return platform::KeyArrowUp;
    case platform::KeyN:
      return platform::KeyArrowDown;
    case platform::KeyH:
      return platform::KeyBackspace;
    case platform::KeyD:
      return platform::KeyDelete;
    default:
      return platform::KeyNone;
  }
}

}  // namespace

// Answers from the modifiers, the key, readOnly and multiline alone and changes nothing. Shift is
// stripped into its own flag, so every test of m below holds with or without Shift.
bool editor::wants(uint8_t mods, platform::Key key, bool /*repeat*/) const {
  bool shift = (mods & platform::ModShift) != 0;
  uint8_t m = mods & ~platform::ModShift;
  switch (key) {
    case platform::KeyEnter:
      return !readOnly && m == 0;
    case platform::KeyEscape:
    case platform::KeyTab:
    case platform::KeyBack:
    case platform::KeyForward:
      return false;
    case platform::KeyBackspace:
    case platform::KeyDelete:
      return !readOnly;
    case platform::KeyHome:
    case platform::KeyEnd:
    case platform::KeyArrowLeft:
    case platform::KeyArrowRight:
      // Read-only text takes these keys only with Shift, to extend a selection; unshifted ones are
      // declined.
      return !readOnly || shift;
    case platform::KeyPageUp:
    case platform::KeyPageDown:
      return !readOnly && (multiline || m != 0);
    case platform::KeyArrowUp:
    case platform::KeyArrowDown:
      // A single-line field declines plain Up and Down but claims them with a modifier, when key
      // runs the caret to an end of the text.
      return readOnly ? shift : multiline || m != 0;
    default:
      break;
  }
  if (isFunctionKey(key)) return false;
  bool editLetter = key == platform::KeyA || key == platform::KeyC || key == platform::KeyV ||
                    key == platform::KeyX || key == platform::KeyY || key == platform::KeyZ;
  // Because m has no Shift bit, Super+Shift+Z passes here too and becomes redo in key. Read-only
  // text keeps just select all and copy, and those only unshifted.
  if (editLetter && m == platform::ModSuper) {
    if (!readOnly) return true;
    return !shift && (key == platform::KeyA || key == platform::KeyC);
  }
  if (readOnly) return false;
  // Claimed even where key does nothing with them: a plain letter falls through both of its
  // switches.
  if (m == 0 || m == platform::ModAlt) return true;
  return m == platform::ModCtrl && isEmacsLetter(key);
}

void editor::key(const Services& services, uint8_t mods, platform::Key key) {
  bool shift = (mods & platform::ModShift) != 0;
  uint8_t m = mods & ~platform::ModShift;
  if (m == platform::ModCtrl) {
    // Clearing m makes the chord act as the bare key, so Ctrl+H deletes one grapheme. Shift stays
    // in its own flag, so Ctrl+Shift+F still extends the selection. A chord that neither helper
    // knows goes on with Ctrl set, as Ctrl+Home needs.
    if (platform::Key stands = emacsTranslation(key); stands != platform::KeyNone) {
      key = stands;
      m = 0;
    } else if (emacsKey(key, shift)) {
      return;
    }
  }
  ui::editorSelection& sel = editorSelection;
  auto [start, end] = selection();
  bool selected = start != end;
  switch (key) {
    case platform::KeyEnter:
      if (multiline) {
        insert("\n");
        return;
      }
      // Only a field submits; selectable text has nothing to submit.
      if (submit) submit(mods);
      return;
    case platform::KeyBackspace:
      if (readOnly) return;
      if (selected) {
        insert("");
      } else if (m == platform::ModSuper) {
        deleteRange(lineEdges(sel.caret).first, sel.caret);
      } else if (m == platform::ModAlt) {
        deleteRange(prevWord(buf, sel.caret), sel.caret);
      } else if (sel.caret > 0) {
        // Recording as typing lets a run of Backspaces join one undo step, and it must come before
        // replace, which adds its change to that step. The caret test above keeps a Backspace at
        // the start from opening an empty step.
        record(/*typing=*/true);
        replace(graphemes.prev(buf, sel.caret), sel.caret, "");
      }
      // Forgets the column kept for vertical moves, so the next one starts from the caret's new x.
      hasDesired = false;
      return;
    case platform::KeyDelete:
      if (readOnly) return;
      if (selected) {
        insert("");
      } else if (m == platform::ModAlt) {
        deleteRange(sel.caret, nextWord(buf, sel.caret));
      } else {
        deleteRange(sel.caret, graphemes.next(buf, sel.caret));
      }
      return;
    case platform::KeyHome:
    case platform::KeyEnd: {
      bool toStart = key == platform::KeyHome;
      // Home and End stop at the visual line's edges in a multi-line field; with Ctrl, or in a
      // single line, they go to the ends of the text.
      if (multiline && m != platform::ModCtrl) {
        auto [lineStart, lineEnd] = lineEdges(sel.caret);
        move(toStart ? lineStart : lineEnd, shift);
        return;
      }
      move(toStart ? 0 : buf.n, shift);
      return;
    }
    case platform::KeyArrowLeft:
    case platform::KeyArrowRight: {
      int direction = key == platform::KeyArrowLeft ? -1 : 1;
      // Line and word moves go by reading order: Left goes towards the end
      // of a right-to-left paragraph.
      int reading = (m == platform::ModSuper || m == platform::ModAlt) && caretParagraphRTL()
                        ? -direction
                        : direction;
      if (m == platform::ModSuper) {
        auto [lineStart, lineEnd] = lineEdges(sel.caret);
        move(reading < 0 ? lineStart : lineEnd, shift);
      } else if (m == platform::ModAlt) {
        move(reading < 0 ? prevWord(buf, sel.caret) : nextWord(buf, sel.caret), shift);
      } else if (selected && !shift) {
        collapseVisual(direction);
      } else {
        visualNext(direction, shift);
      }
      hasDesired = false;
      return;
    }
    case platform::KeyArrowUp:
    case platform::KeyArrowDown:
    case platform::KeyPageUp:
    case platform::KeyPageDown: {
      bool up = key == platform::KeyArrowUp || key == platform::KeyPageUp;
      bool page = key == platform::KeyPageUp || key == platform::KeyPageDown;
      if (page) {
        // The line height comes from the area, else the single layout's first line, else the
        // fallback, so that the division below has a positive divisor.
        float line = area && area->line > 0 ? area->line : 0;
        if (line <= 0 && layout && !layout->Lines.empty()) line = layout->Lines.front().Height;
        if (line <= 0) line = kFallbackLine;
        // A page is one line less than fits, keeping a line of context: a height of 200 with lines
        // of 20 moves 9. A view of one line or less gives 0 or -1, raised to 1 so that the caret
        // still moves.
        int lines = std::max(1, static_cast<int>(std::floor(viewHeight / line)) - 1);
        vertical(up ? -lines : lines, shift);
        return;
      }
      if (multiline && m != platform::ModSuper) {
        vertical(up ? -1 : 1, shift);
        return;
      }
      // A single line has nothing above or below it: the move runs to the end.
      move(up ? 0 : buf.n, shift);
      return;
    }
    default:
      break;
  }
  // The remaining shortcuts go through command, which applies the read-only and password rules for
  // them.
  if (m != platform::ModSuper) return;
  switch (key) {
    case platform::KeyA:
      command(services, "selectAll");
      return;
    case platform::KeyC:
      command(services, "copy");
      return;
    case platform::KeyX:
      command(services, "cut");
      return;
    case platform::KeyV:
      command(services, "paste");
      return;
    case platform::KeyZ:
      command(services, shift ? "redo" : "undo");
      return;
    case platform::KeyY:
      command(services, "redo");
      return;
    default:
      return;
  }
}

// Returns false, with nothing changed, for a key it does not handle. A and E go to the paragraph's
// edges, which can lie beyond the visual line's edges that Home and End use.
bool editor::emacsKey(platform::Key key, bool extend) {
  int p = buf.para(editorSelection.caret);
  switch (key) {
    case platform::KeyA:
      move(buf.start(p), extend);
      break;
    case platform::KeyE:
      move(buf.end(p), extend);
      break;
    case platform::KeyK: {
      ui::editorSelection& sel = editorSelection;
      // Collapses the selection onto the caret first: the deletion runs from the caret, whatever
      // was selected.
      sel.anchor = sel.caret;
      sel.anchorAffinity = sel.caretAffinity;
      sel.visualSelection = false;
      int end = buf.end(p);
      // At the paragraph's end the line feed goes, joining the next one.
      deleteRange(sel.caret, sel.caret < end ? end : std::min(sel.caret + 1, buf.n));
      break;
    }
    default:
      return false;
  }
  hasDesired = false;
  return true;
}

void editor::command(const Services& services, std::string_view name) {
  if (readOnly && name != "copy" && name != "selectAll") return;
  auto [start, end] = selection();
  if (name == "copy" || name == "cut") {
    // Password fields never give their text away, and cutting one removes
    // nothing either.
    if (start == end || password) return;
    // The copy must come before the insert below, which removes the selected text.
    services.WriteClipboard(selectedText());
    if (name == "cut") insert("");
    return;
  }
  if (name == "paste" || name == "pasteAndMatchStyle") {
    std::string text = services.ReadClipboard();
    // The function is offered the text even when the clipboard is empty, and the pass is consumed
    // whether or not it handles the paste.
    if (onPaste) {
      if (consumePass) consumePass();
      if (onPaste(text)) return;
    }
    // Inserting an empty string would delete the selection, so an empty clipboard leaves it alone.
    if (!text.empty()) insert(text);
    return;
  }
  if (name == "delete") {
    if (start != end) insert("");
    return;
  }
  if (name == "selectAll") {
    // The caret ends up at the end of the text, but unlike move this does not ask a text area to
    // reveal it.
    editorSelection.anchor = 0;
    editorSelection.caret = buf.n;
    editorSelection.anchorAffinity = editorSelection.caretAffinity = 0;
    editorSelection.visualSelection = false;
    editorSelection.selected.clear();
    return;
  }
  if (name == "undo" || name == "redo") takeBack(/*redoing=*/name == "redo");
}

// Places the caret by text position alone, where movePosition keeps the affinity and computes
// visual ranges. Extending from a visual selection therefore turns it into the plain span between
// anchor and caret.
void editor::move(int p, bool extend) {
  ui::editorSelection& sel = editorSelection;
  p = std::clamp(p, 0, buf.n);
  sel.caret = p;
  sel.caretAffinity = 0;
  sel.visualSelection = false;
  sel.selected.clear();
  if (!extend) {
    sel.anchor = p;
    sel.anchorAffinity = 0;
  }
  // Typing after a caret move starts a new undo step.
  coalesce = false;
  revealCaret();
}

std::vector<runeRange> editor::selectedRanges() const {
  const ui::editorSelection& sel = editorSelection;
  // The stored ranges count only while visualSelection is set; some paths clear the flag and leave
  // them in place.
  if (sel.visualSelection) return sel.selected;
  if (sel.caret == sel.anchor) return {};
  return {runeRange{std::min(sel.caret, sel.anchor), std::max(sel.caret, sel.anchor)}};
}

std::string editor::selectedText() const {
  std::string out;
  // Ranges are joined in stored order with nothing between them, so a discontinuous highlight
  // copies as one run of text.
  for (const runeRange& r : selectedRanges()) out += buf.slice(r.start, r.end);
  return out;
}

}  // namespace orvo::ui
