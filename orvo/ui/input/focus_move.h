#pragma once

// Keyboard focus moves of a window's engine. Tab moves to the next (or
// previous) Tab stop of the committed focus order, inside the open modal
// when there is one, wrapping at the ends. A focus group is one stop: Tab
// enters it at the member focused last (unless the group chooses and has a
// checked member, which then wins), else at its checked member, else at its
// first member that Tab may reach; Tab from inside a group leaves it. Inside
// a group the arrow keys of its orientation, Home and End move between the
// members, mirrored in a right-to-left group.
//
// An element may forward its focus to another element of its build
// (focusTo): focusing it and asking whether it is focused act on that one.
// Every focus change that the user's input or Focus makes restarts the caret
// blink, so that a caret shows solid as soon as it arrives.
//
// Thread contract: main (UI) thread only, like the engine.

#include <cstdint>

#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

class engine;
struct node;

// The element that takes n's focus: the end of its forwarding, n itself when
// it forwards to nothing or to an element of another build.
node& focusTarget(node& n);
// The caret blink's phase starts now.
void restartBlink(engine& rt);
// Focus moves to the element id (0: none), and the caret blink starts again.
void focusOn(engine& rt, uint64_t id);

void moveFocus(engine& rt, bool backwards);
// An arrow, Home or End key without modifiers while a group member has
// focus; true when it moved focus within the group (the key is then taken).
bool groupKey(engine& rt, platform::Modifiers mods, platform::Key key);
// After each commit: which focus-order element belongs to which group, and
// the focused member as its group's last one; groups that are gone are
// forgotten.
void noteGroups(engine& rt);
// The member through which Tab enters group; 0 for none.
uint64_t groupEntry(const engine& rt, uint64_t group);

}  // namespace orvo::ui
