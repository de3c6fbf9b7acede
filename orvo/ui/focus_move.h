#pragma once

// Tab movement of a window's engine: focus moves to the next (or previous)
// Tab stop of the committed focus order, inside the open modal when there is
// one, wrapping at the ends. A focus group is one stop (its checked member,
// else its first member that Tab may reach), and Tab from inside a group
// leaves it.
//
// Thread contract: main (UI) thread only, like the engine.

namespace orvo::ui {

class engine;

void moveFocus(engine& rt, bool backwards);

}  // namespace orvo::ui
