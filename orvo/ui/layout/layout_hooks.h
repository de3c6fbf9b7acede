#pragma once

// What the layout pass calls in its neighbours: text editing lays out inputs
// and selectable text, interaction knows the intrinsic size of pictures,
// absolute and anchored placement lays out attached elements, motion and
// scrolling run layout transitions, scroll-into-view, sticky shifts, caller
// scroll states and snapping. Each
// owner installs its function in the engine's `layoutHooks`; an empty hook
// is skipped, and layout then treats the element as plain (an input or a
// picture without a known size measures 0).
//
// Thread contract: main (UI) thread only; hooks are called inside the frame.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "orvo/ui/scroll/scroll.h"

namespace orvo::ui {

struct node;
struct state;

// A scroll-into-view request of this pass, keyed by element id.
struct revealAsk {
  uint64_t id = 0;
  ScrollIntoViewOptions o;
};

struct layoutHooks {
  // Text editing: lays out an input's text in its inner size; an input's
  // content height at an inner width; an input's baseline from its top;
  // readies a selectable text's editor; hands a selectable text's layout and
  // text origin to its editor.
  std::function<void(node& e, float innerW, float innerH)> layoutInput;
  std::function<float(node& e, float innerW)> inputHeight;
  std::function<std::optional<float>(node& e)> inputBaseline;
  std::function<void(node& e)> prepareSelectable;
  std::function<void(node& e, float originX, float originY)> selectableLaidOut;
  // Interaction: an image's or icon's intrinsic (w, h); (0, 0) without one.
  std::function<std::pair<float, float>(const node& e)> intrinsicSize;
  // Absolute and anchored placement: lays out e's absolute and attached
  // children; re-aims the overlay's anchored popups.
  std::function<void(node& e)> layoutAbsolute;
  std::function<void(node& overlay)> reattach;
  // Motion and scrolling.
  std::function<void(node& root, float w, float h)> animateLayout;
  std::function<void(node& root, std::vector<revealAsk>& requests)> revealAll;
  std::function<std::pair<float, float>(node& e, float x, float y)> stickyShift;
  std::function<void(node& e)> adoptScroll;
  std::function<void(node& e)> scrollSnap;
  // Virtualised lists: after a reveal, pins child's row at the vertical
  // offset y, lays the list out again and answers the child's new position
  // (nothing when e is no list); whether the list was scrolled by the
  // program, clearing that mark when asked. Empty until lists exist.
  std::function<std::optional<float>(node& list, node& child, double y)> relayoutList;
  std::function<bool(state& st, bool clear)> listScrolled;
  // Shared-element flights: start, step and end the flights and put the
  // travelling elements in place, after placement. Installed with the
  // engine's first matcher.
  std::function<void()> moveMatches;
};

}  // namespace orvo::ui
