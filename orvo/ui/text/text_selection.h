#pragma once

// Selectable static text. Selectable on a text gives that text a selection
// of its own, kept by a read-only editor like a read-only field's. On a
// container it makes the container a text scope: every text inside it
// shares one selection kept by the engine, which may start in one text and
// end in another, in document order, and is copied as one text (parts of
// consecutive texts joined by a line feed, or the container's CopyData
// payload). Texts inside clickable, focusable or input elements stay out of
// an enclosing scope, so links and buttons keep their presses.
//
// The frame loop prepares scopes in every build pass, collects the texts
// after commit and mirrors the selection into their editors for painting;
// pointer, key, command and context-menu input reach the selection through
// the calls below.
//
// Thread contract: main (UI) thread only; the selection is engine state.

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/textbuf/selected_text.h"

namespace orvo::ui {

class engine;
struct layoutHooks;
struct node;
struct state;

// A position in a selectable text: the text element's id and a rune offset.
struct textPoint {
  uint64_t id = 0;
  int offset = 0;
  bool operator==(const textPoint&) const = default;
};

// The engine's selection across the texts of one scope.
struct crossSelection {
  uint64_t scope = 0;  // the scope element owning the selection, 0 for none
  textPoint anchor, caret;
  // The word or line around the first press, while dragging by units.
  std::array<textPoint, 2> start;
  int unit = 1;  // 1 characters, 2 words, 3 lines
  bool dragging = false;
  float desiredX = 0;  // the x that vertical keyboard moves keep
  bool hasDesired = false;
};

// The selectable texts of the last frame, in document order.
struct selectableTexts {
  std::vector<uint64_t> ids;
  std::unordered_map<uint64_t, int> index;
  // The ids of the collection before, which index still answers for until
  // the collection is done.
  std::vector<uint64_t> before;
  void clear() {
    ids.clear();
    index.clear();
    before.clear();
  }
};

// Every build pass: gives each text its scope and readies its read-only
// editor, over the whole tree.
void prepareSelectable(engine& rt, node* root);
// After commit: the texts that take part in selection, and the selection
// mirrored into their editors.
void collectSelectable(engine& rt, node* root);
void syncTextSelection(engine& rt);
// At the start of a frame: scrolls the nearest vertical scroller of the
// dragged text while the pointer is held near or past its edge.
void scrollTextSelection(engine& rt);

// A primary press on st; true when it became a selection press (st then no
// longer holds the press: the hit text does, and has the focus).
bool pressTextSelection(engine& rt, state& st, platform::Modifiers mods, int clicks, float x,
                        float y);
// Extends a drag to the window point; release ends the drag.
void moveTextSelection(engine& rt, float x, float y, bool release = false);
// A key the read-only editor of the focused text wants; true when handled.
bool textSelectionKey(engine& rt, state& st, platform::Modifiers mods, platform::Key key);
// An edit command on the focused text; true when handled.
bool textSelectionCommand(engine& rt, state& st, std::string_view name);
// A secondary press on a text at the window point; true when handled.
bool textSelectionMenu(engine& rt, state& st, float x, float y);
// The texts of scope's non-empty selection, in order; empty otherwise.
std::vector<SelectedText> selectedTexts(engine& rt, uint64_t scope);

// Installs the layout hooks and the highlight stage of selectable text.
void installSelectableText(layoutHooks& hooks);

}  // namespace orvo::ui
