#pragma once

// Colour and shadow fades of elements registered with Transition: when the
// view gives such an element a new background, border colour or shadow
// list, painting shows a mix from the values shown at the moment of the
// change to the new ones, on the element's transition timing. They run in
// the paint pass, right before the element draws anything, and only for an
// element registered in this frame as this very node; a change in the first
// painted frame, or after a frame in which the element was not painted,
// shows at once.
//
// Thread contract: main (UI) thread only, during painting.

#include <vector>

namespace orvo::ui {

class engine;
struct node;
struct shadow;
struct transition;

// Replaces the node's background and border colour with the ones to show.
void animateColors(engine& rt, node& n, transition& r);
// Replaces the node's shadows with the ones to show while they fade.
void animateShadows(engine& rt, node& n, transition& r);
// Appends to dst the shadows at fraction t from `from` to `to`; a shadow
// missing on one side is a transparent, unblurred one at offset 0.
std::vector<shadow>& mixShadows(std::vector<shadow>& dst, const std::vector<shadow>& from,
                                const std::vector<shadow>& to, float t, bool oklab);
// Fills the paint stage that runs both for registered elements.
void installColorTransitions();

}  // namespace orvo::ui
