#pragma once

// SurfaceEvent is the one record in which a drawing surface reports
// everything that happens to it (frames, size changes, pointer and keyboard
// input, text input, focus, visibility, drags, accessibility requests, events
// of embedded web views) to `SurfaceEvent` of its window's WindowHandler. The
// framework also makes it itself: menu roles send edit commands to drawn
// windows, and the window layer turns data drags of files into file drags.
//
// This header fixes the event kinds and the numbering shared by backend and
// toolkit: keys, modifiers, pointers and cursors. Key codes are in keycode.h.
//
// Thread contract: plain values; events are sent and handled on the main
// thread, one at a time (a handler may send further events before returning).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/platform/forward.h"

namespace orvo::platform {

// The kinds of SurfaceEvent. The answer of `SurfaceEvent` of the handler
// means what the comment says; kinds without one are answered false.
enum SurfaceEventKind : uint8_t {
  EventFrame = 0,             // Paced. True: the toolkit deferred the frame.
  EventResize = 1,            // the size or backing scale changed
  EventPointerMove = 2,       // X, Y, Button, Clicks, Mods, Pointer, Pressure
  EventPointerDown = 3,       // as EventPointerMove
  EventPointerUp = 4,         // as EventPointerMove
  EventPointerLeave = 5,      // the pointer left the surface
  EventScroll = 6,            // X, Y, DX, DY, Precise, Momentum, Mods
  EventMagnify = 7,           // X, Y, Scale, Mods
  EventKeyDown = 8,           // Key, PhysicalKey, Code, Mods, Repeat. True: consumed.
  EventKeyUp = 9,             // Key, PhysicalKey, Code, Mods
  EventModifiers = 10,        // Mods; always before 11 and 12 of the same change
  EventRawKeyDown = 11,       // Code, Mods: a modifier key or Caps Lock. True: consumed.
  EventRawKeyUp = 12,         // as EventRawKeyDown
  EventInsertText = 13,       // Text; Replace, From, To (runes of the target text)
  EventComposition = 14,      // Text, Caret; Replace, From, To. True: accepted.
  EventFocus = 15,            // keyboard focus gained
  EventBlur = 16,             // focus lost: held keys and buttons are released
  EventCommand = 17,          // Text: command name; Repeat
  EventCommandEnabled = 18,   // Text: command name. True: can be performed now.
  EventFileDragOver = 19,     // X, Y. True: a drop would be accepted.
  EventFileDragExit = 20,     // the file drag left
  EventFileDrop = 21,         // X, Y, Files. True: the content took them.
  EventAccessibilityOn = 22,  // first accessibility request, once per surface
  EventAccessAction = 23,     // ID, Action, Text, From, To
  EventShown = 24,            // the window became visible
  EventHidden = 25,           // the window became fully hidden
  EventDataDragOver = 26,     // X, Y, Drag. True: accepted (Drag's Operation, Formats set).
  EventDataDragExit = 27,     // Drag
  EventDataDrop = 28,         // X, Y, Drag. True: the content took the data.
  EventRendererReset = 29,    // the window host drops its GPU renderer
  EventWebViewPress = 30,     // X, Y, Button, Mods: a press inside an embedded web view
  EventWebViewTabOut = 31,    // Key (Tab), Mods (Shift: backwards), WebView
  EventWebViewKey = 32,       // Key, PhysicalKey, Mods, Repeat, WebView
};

// Logical key numbers, shared by events and the toolkit's shortcuts.
enum Key : uint16_t {
  KeyNone = 0,
  KeyEnter = 1,  // Return and keypad Enter
  KeyEscape = 2,
  KeyBackspace = 3,
  KeyTab = 4,
  KeySpace = 5,
  KeyDelete = 6,  // forward delete
  KeyInsert = 7,  // the Help key on macOS keyboards
  KeyHome = 8,
  KeyEnd = 9,
  KeyPageUp = 10,
  KeyPageDown = 11,
  KeyArrowLeft = 12,
  KeyArrowRight = 13,
  KeyArrowUp = 14,
  KeyArrowDown = 15,
  KeyF1 = 16,
  KeyF2,
  KeyF3,
  KeyF4,
  KeyF5,
  KeyF6,
  KeyF7,
  KeyF8,
  KeyF9,
  KeyF10,
  KeyF11,
  KeyF12,
  KeyMinus = 28,
  KeyEqual = 29,
  KeyComma = 30,
  KeyPeriod = 31,
  KeySlash = 32,
  KeySemicolon = 33,
  KeyQuote = 34,
  KeyLeftBracket = 35,
  KeyRightBracket = 36,
  KeyBackslash = 37,
  KeyBackquote = 38,
  KeyMenu = 39,  // the context-menu key
  Key0 = 40,
  Key1,
  Key2,
  Key3,
  Key4,
  Key5,
  Key6,
  Key7,
  Key8,
  Key9,
  KeyA = 50,
  KeyB,
  KeyC,
  KeyD,
  KeyE,
  KeyF,
  KeyG,
  KeyH,
  KeyI,
  KeyJ,
  KeyK,
  KeyL,
  KeyM,
  KeyN,
  KeyO,
  KeyP,
  KeyQ,
  KeyR,
  KeyS,
  KeyT,
  KeyU,
  KeyV,
  KeyW,
  KeyX,
  KeyY,
  KeyZ,
  KeyBack = 76,     // mouse button 4, or a horizontal swipe with positive system delta
  KeyForward = 77,  // mouse button 5, or a horizontal swipe the other way
};

// The physical key as a USB HID keyboard usage (keyboard page): 4 is A, 40
// Return, 57 Caps Lock, 224 to 231 left Control, Shift, Option, Command and
// right Control, Shift, Option, Command.
using KeyCode = uint16_t;

// Modifier bits of events (not the bits of accelerators).
enum Modifiers : uint8_t {
  ModNone = 0,
  ModShift = 1,
  ModCtrl = 2,
  ModAlt = 4,    // Option
  ModSuper = 8,  // Command
};
constexpr Modifiers operator|(Modifiers a, Modifiers b) {
  return Modifiers(uint8_t(a) | uint8_t(b));
}
constexpr Modifiers operator&(Modifiers a, Modifiers b) {
  return Modifiers(uint8_t(a) & uint8_t(b));
}

enum PointerKind : uint8_t {
  PointerMouse = 0,
  PointerPen = 1,
  PointerTouch = 2,
};

// Pointer shapes for `SetCursor` of a surface. A value a surface does not
// know shows the arrow.
enum Cursor : uint8_t {
  CursorDefault = 0,
  CursorPointer = 1,  // pointing hand
  CursorText = 2,
  CursorMove = 3,
  CursorResizeLeftRight = 4,
  CursorResizeUpDown = 5,
  CursorResizeNWSE = 6,
  CursorResizeNESW = 7,
  CursorNotAllowed = 8,
  CursorCrosshair = 9,
  CursorGrab = 10,
  CursorGrabbing = 11,
  CursorResizeUp = 12,
  CursorResizeRight = 13,
  CursorResizeDown = 14,
  CursorResizeLeft = 15,
  CursorColumnResize = 16,
  CursorRowResize = 17,
  CursorVerticalText = 18,
  CursorCopy = 19,
  CursorAlias = 20,
  CursorContextMenu = 21,
  CursorNone = 22,
  CursorProgress = 23,
  CursorWait = 24,
  CursorHelp = 25,
  CursorCell = 26,
  CursorZoomIn = 27,
  CursorZoomOut = 28,
  CursorAllScroll = 29,
  CursorNoDrop = 30,
};

// Edit command names carried in Text of EventCommand and EventCommandEnabled.
// The first eight form the platform's edit-command set; the formatting names
// come only from menu roles, and only as EventCommand.
inline constexpr std::string_view kEditCommands[] = {
    "undo", "redo", "cut", "copy", "paste", "pasteAndMatchStyle", "delete", "selectAll",
};
inline constexpr std::string_view kFormatCommands[] = {
    "bold", "italic", "underline", "strikethrough", "alignLeft", "alignCenter", "alignRight",
};
// Whether name is one of the eight edit commands.
bool IsEditCommand(std::string_view name);

struct SurfaceEvent {
  SurfaceEventKind Kind = EventFrame;
  double X = 0;  // surface points, origin top-left
  double Y = 0;
  int Button = 0;  // 0 primary, 1 secondary, 2 middle or any further button
  int Clicks = 0;  // click count of a press
  double DX = 0;   // scroll distance in points
  double DY = 0;
  bool Precise = false;   // a trackpad scroll; else converted from wheel lines
  bool Momentum = false;  // inertia after the fingers left
  double Scale = 0;       // magnification of a pinch step (1: none)
  PointerKind Pointer = PointerMouse;
  double Pressure = 0;                  // pen pressure 0 to 1; 0 for other devices
  platform::Key Key = KeyNone;          // by the character the key gives in the current layout
  platform::Key PhysicalKey = KeyNone;  // the key at the same place on a US layout
  KeyCode Code = 0;
  Modifiers Mods = ModNone;
  bool Repeat = false;
  std::string Text;      // text, composition, command or action value, by kind
  int Caret = 0;         // caret inside a composition, in runes
  bool Replace = false;  // From and To are set
  int From = 0;
  int To = 0;
  std::vector<std::string> Files;  // paths of a file drop
  // The data drag of kinds 26 to 28; borrowed for the duration of the event.
  DataDragEvent* Drag = nullptr;
  uint64_t ID = 0;  // accessibility node of an action
  AccessActionKind Action{};
  // The embedded web view of kinds 31 and 32; borrowed for the duration of the event.
  platform::WebView* WebView = nullptr;
  bool Paced = false;  // a frame event from the display's pacing
};

}  // namespace orvo::platform
