#pragma once

// The layout pass: once per frame, after the build passes, layoutTree gives
// every element of the tree a border-box size and a position. layoutBox lays
// one element out at a size (memoised, layout_cache.cpp) and dispatches by
// kind: text through the text system, containers through flex (flex.cpp) or
// grid (grid.cpp). The sizing rules every model shares are here: clamping by
// minimum and maximum bounds, margins, relative offsets, intrinsic
// (min-content and max-content) widths, shrink-to-fit widths and natural
// heights. Finally place turns parent-relative positions into window
// positions, applying scroll offsets.
//
// Units: float points; positive infinity (Auto, startup.h) is an unlimited
// size and, as a margin, an automatic margin; a base that is not finite (or
// negative) makes percentages unset. Nothing here fails: degenerate input
// gives empty boxes.
//
// Thread contract: main (UI) thread only, inside the frame. Every function
// takes elements of the current pass, whose state (`st`) and context (`c`)
// are set.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/startup.h"
#include "orvo/ui/layout/forward.h"

namespace orvo::text {
struct Params;
struct Layout;
class System;
}  // namespace orvo::text

namespace orvo::ui {

class engine;

// --- The pass (layout.cpp) ---

// Lays out the whole tree at the window size w x h and places it.
void layoutTree(node& root, float w, float h);
// Lays e out at border-box size w x h (memoised).
void layoutBox(node& e, float w, float h);
// Runs e's container layout in an available inner size; final also sizes and
// positions the children. Returns the content size without padding and border.
std::pair<float, float> boxLayout(node& e, bool final, float w, float h);
// Placement of a subtree whose parent origin is (x, y).
void place(node& e, float x, float y);
// Fit-to-content measurement of the root; nothing without a fitter.
void measureFit(engine& rt, node& root);

// --- Box sizing (layout_sizing.cpp) ---

float clampW(const node& e, float w, float base);
float clampH(const node& e, float h, float base);
// The sum of the two margins of an axis, automatic ones counted as 0.
float marginX(const node& e);
float marginY(const node& e);
bool isAutoMargin(float m);
// pad + border of an axis.
float padBorderX(const node& e);
float padBorderY(const node& e);
// A length against a base; nullopt when unset or a percent of an indefinite base.
std::optional<float> resolveLength(const length& l, float base);
// The inset offsets of an in-flow element.
std::pair<float, float> relative(const node& e, float w, float h);
// Border-box intrinsic width (max: max-content, else min-content).
float intrinsic(node& e, bool max);
// The cached intrinsic content-box width plus padding and border, before clamping.
float contentWidth(node& e, bool max);
// The automatic minimum width of a flex item.
float autoMinWidth(node& e);
// The width an element takes when its parent does not stretch it.
float fitWidth(node& e, float available, float base);
float heightAt(node& e, float width, float base);
float naturalHeight(node& e, float width, float base);
float contentHeight(node& e, float innerW);
// (max-content, min-content) of a leaf.
std::pair<float, float> leafWidths(node& e);
// The effective text style: each property from the nearest element setting it.
textStyle resolvedText(const node& e);
// One field of resolvedText(e) without the rest, for an icon's size or
// colour: that of the nearest element from e up whose style sets it (bit, as
// in textStyle::set), else the default.
// Only the properties every record carries (textBase) are read this way.
template <class T>
T resolvedTextField(const node& e, uint32_t bit, T textBase::*field) {
  for (const node* n = &e; n != nullptr; n = n->parent) {
    if ((n->ts.set & bit) != 0) return n->ts.*field;
  }
  static const textBase kUnset{};
  return kUnset.*field;
}
bool scrolls(const node& e);
bool isRTL(const node& e);
bool isAbsolute(const node& e);

// Free space handed out along an axis by a distributing alignment: where the
// first item starts and the extra space between items.
struct spread {
  float start = 0;
  float spacing = 0;
};
spread distribute(Align a, float free, size_t count);
// Whether a size is limited (not the unlimited Auto).
inline bool isLimited(float v) { return v < Auto; }

// --- Flex (flex.cpp) ---

std::pair<float, float> flexLayout(node& e, bool final, float w, float h);
// The width a column child is measured at.
float crossOf(node& child, Align containerAlign, bool wraps, float w);
bool stretches(const node& child, Align containerAlign, int axis);
bool byBaseline(const node& child, Align containerAlign, const node& container);
// The distance from e's top to its first baseline, when it has one.
std::optional<float> boxBaseline(node& e);

// --- Grid (grid.cpp) ---

std::pair<float, float> gridLayout(node& e, bool final, float w, float h);
float gridIntrinsic(node& e, bool max);

// --- Text sizing (text_sizing.cpp) ---

text::System& textSystem(engine& rt);
text::Params textParams(node& e, float width);
// (max-content, min-content) of a text leaf.
std::pair<float, float> textWidths(node& e);
// e's text laid out at width (0: unlimited), from its two-slot cache.
std::shared_ptr<const text::Layout> textLayout(node& e, float width);

// --- The memo (layout_cache.cpp) ---

void beginLayout(engine& rt, node& root);
bool sameLayout(node& e, uint64_t parentId, int index, bool dirty);
void keepNoLayout(node& e);
// Stores (after computing) or replays one box.
void keepBox(node& e, uint64_t seq, float w, float h);
void reuseBox(node& e);
// Tells the selection where a selectable text e, just laid out or replayed,
// lies: its layout and its origin inside border and padding.
void tellSelectionLaidOut(node& e);
// Takes back what the memo replayed below a reused element (kLayReady) when
// it is laid out after all.
void takeBackReplay(node& e);
// The element's measurements of this pass: those its record kept while the
// memo left them there (kLayMeasured), so that reading them writes nothing;
// valid until the element is measured again or its node reset.
const measuredCache& measuredOf(const node& e);
// The measurements to add to, taken over from the record first when the
// memo left them there. Valid until the node is reset.
measuredCache& measuredToWrite(node& e);

}  // namespace orvo::ui
