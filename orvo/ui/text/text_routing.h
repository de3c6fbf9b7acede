#pragma once

// Typed text, input-method composition and edit commands (menus, the
// system's text commands) arriving as surface events: each goes to the
// focused field's editor queue, or to the focused element's raw handler; a
// command nobody takes becomes its chord for shortcut routing. Menus ask
// through the same rules whether a command can run now.
//
// Thread contract: UI thread only, from the event entry.

#include <string_view>

#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

class engine;
struct editor;
struct state;

// Routes a surface event of kind text, composition, command or command
// enabling; the answer is the event's result (taken, accepted, enabled).
bool textEventIn(engine& rt, const platform::SurfaceEvent& ev);

// Whether the named edit command can run now in the focused element.
bool commandEnabled(engine& rt, std::string_view name);
// Whether the command's chord would reach a shortcut now.
bool commandShortcut(engine& rt, std::string_view name);
// For a command of the edit-chord table that ed (when given) does not want:
// queues the chord for shortcut routing and asks for a frame.
bool commandKey(engine& rt, std::string_view name, bool repeat, const editor* ed);
// Whether a command is enabled in a text element with an editor.
bool editCommandOn(const state& st, std::string_view name);
// While set, a field's client answers from the editor as it is, leaving
// queued events to the next build pass: the toolkit's own question for the
// caret must not apply what the user queued (text_client.cpp).
void askingForCaret(bool on);
// Tells the host what the focused element takes as text input (active, the
// caret for the input method's candidate window), when that changed; after
// every event and every frame. A focused, enabled, editable field or an
// element with a raw handler and a caret of its own is active while the
// window has focus.
void updateTextInput(engine& rt);

}  // namespace orvo::ui
