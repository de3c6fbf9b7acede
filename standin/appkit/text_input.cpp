// A view's input context and the input method behind interpretKeyEvents:.
// The stand-in's keyboard composes nothing: printable characters go to the
// view as inserted text and the editing keys as commands, as AppKit's key
// bindings name them. Tests may play a composing input method instead.

#include <cstdint>
#include <string>

#include "base/utf8.h"
#include "standin/appkit/event.h"
#include "standin/appkit/input.h"
#include "standin/appkit/install.h"
#include "standin/appkit/view.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ObjectAs;
using darwin::Send;

// Passed by value to the view's method, so its two words must match Foundation's NSRange in order
// and size.
struct NSRange {
  Word location = 0;
  Word length = 0;
};
// The largest signed 64-bit value, which is Foundation's NSNotFound.
constexpr Word kNotFound = 0x7fffffffffffffff;

// Empty until SetInputMethod is called, and an empty one means the plain keyboard.
InputMethod& currentMethod() {
  static auto* method = new InputMethod();
  return *method;
}

// What the key bindings make of keys that type no text.
const char* commandFor(std::uint16_t keyCode) {
  switch (keyCode) {
    case 36:
    case 76:
      return "insertNewline:";
    case 48:
      return "insertTab:";
    case 51:
      return "deleteBackward:";
    case 117:
      return "deleteForward:";
    case 53:
      return "cancelOperation:";
    case 123:
      return "moveLeft:";
    case 124:
      return "moveRight:";
    case 125:
      return "moveDown:";
    case 126:
      return "moveUp:";
    case 115:
      return "moveToBeginningOfLine:";
    case 119:
      return "moveToEndOfLine:";
    case 116:
      return "pageUp:";
    case 121:
      return "pageDown:";
    default:
      return nullptr;
  }
}

// The key code is looked at before the characters, so a key with a command never also inserts the
// text its event carries.
void plainKeyboard(Id view, Id event) {
  auto& e = ObjectAs<EventObject>(event);
  if (const char* command = commandFor(e.keyCode)) {
    if (darwin::Responds(view, "doCommandBySelector:")) {
      Send<void>(view, "doCommandBySelector:", darwin::GetRuntime().Intern(command));
    }
    // Returns even when the view takes no commands; the key is then dropped rather than typed.
    return;
  }
  std::string text;
  for (const base::RuneAt& at : base::Runes(e.characters)) {
    char32_t r = at.rune;
    // Leaves out control characters, delete (127) and the private range from 0xF700, where AppKit
    // puts the codes of arrow and function keys. An event with "a" and 0xF700 inserts just "a".
    if (r < 32 || r == 127 || (r >= 0xF700 && r <= 0xF8FF)) continue;
    base::AppendRune(text, r);
  }
  if (text.empty() || !darwin::Responds(view, "insertText:replacementRange:")) return;
  Id string = darwin::NewString(text);
  // A location of not found names no range to replace, so the text goes in at the view's
  // selection.
  Send<void>(view, "insertText:replacementRange:", string, NSRange{kNotFound, 0});
  Send<void>(string, "release");
}

// Handles the events in order. The method is looked up for each one, so a change made during one
// event holds from the next. A method that is set gets every event, with no fallback to the plain
// keyboard.
void interpretKeyEvents(ViewObject& v, Id events) {
  std::vector<Id> items = ObjectAs<darwin::ArrayObject>(events).Items();
  for (Id event : items) {
    if (currentMethod()) {
      currentMethod()(v.AsId(), event);
    } else {
      plainKeyboard(v.AsId(), event);
    }
  }
}

// Makes the context on first request and answers the same one afterwards, so state kept with it
// lasts as long as the view.
Id inputContext(ViewObject& v) {
  Id context = v.Get<Word>("inputContextObject");
  if (context != 0) return context;
  context = Send<Id>(darwin::GetRuntime().FindClass("NSTextInputContext")->AsId(), "new");
  darwin::ObjectAt(context).SetValue("client", v.AsId());
  v.SetValue("inputContextObject", context);
  // The view's property retains the context, so the view is left as owner and the caller gets a
  // borrowed pointer.
  Send<void>(context, "release");
  return context;
}

// Accepts the message and does nothing: the context holds no marked text or coordinates to drop.
void recorded(darwin::Object&) {}

}  // namespace

// Setting an empty method brings the plain keyboard back.
void SetInputMethod(InputMethod method) { currentMethod() = std::move(method); }

void DefineTextInput(darwin::Runtime& rt) {
  ClassBuilder<darwin::Object>(rt, "NSTextInputContext", "NSObject")
      .Property<Word>({.name = "client", .readOnly = true})
      .Method<&recorded>("discardMarkedText")
      .Method<&recorded>("invalidateCharacterCoordinates");
  // Adds to the existing NSView class instead of making a new one, so NSView has to be defined
  // before this runs.
  ClassBuilder<ViewObject>::Reopen(rt, "NSView")
      .Property<Word>(
          {.name = "inputContextObject", .hold = darwin::Hold::Retain, .readOnly = true})
      .Method<&inputContext>("inputContext")
      .Method<&interpretKeyEvents>("interpretKeyEvents:");
}

}  // namespace standin::appkit
