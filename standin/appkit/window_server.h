#pragma once

// The stand-in's window server: one front-to-back list of the process's
// ordered-in windows on all Spaces, which NSWindow's
// windowNumbersWithOptions: answers (skipping miniaturised ones). A window of
// a higher level always stands in front of one of a lower level; within a
// level the window ordered in last, or ordered relative to another, takes
// its place as AppKit's orderWindow:relativeTo: says. AppKit's child windows
// (addChildWindow:ordered:) come along whenever their parent is ordered in:
// directly above it (or below, for place -1), in the order they were added.
//
// With an X display the X windows are restacked to match after every change
// (XRestackWindows; the frontmost is raised when it changed). Xvfb runs no
// window manager, so a button press on a window's X window is turned here
// into what AppKit's window server does on a click: the application becomes
// active unless the window is a non-activating panel, and the window comes to
// the front of its level and becomes key when it can.
//
// Thread contract: main thread.

#include <cstdint>

namespace standin::appkit {

class WindowObject;

// The window was ordered in: place 1 puts it in front of the window numbered
// relativeTo (0 or a window not ordered in: the front of its level), -1
// behind it (the back of its level).
void ServerOrderIn(WindowObject& w, std::int64_t place, std::int64_t relativeTo);
// The window was ordered out: it leaves the list.
void ServerOrderOut(WindowObject& w);
// The window closed or is going away: it leaves the list and every
// child-window link.
void ServerForget(WindowObject& w);
// An X button press on the window, before the window hears of it.
void ServerPressed(WindowObject& w);

}  // namespace standin::appkit
