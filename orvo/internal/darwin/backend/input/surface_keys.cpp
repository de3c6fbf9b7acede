// Keyboard input of the surface view: key presses through the input method
// or as typed text, releases (also those AppKit withholds while Command is
// held), modifier changes, and the Edit menu's commands.

#include <array>

#include "base/utf8.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/keycode.h"

namespace orvo::darwin::backend {
namespace {

using platform::Key;

// Pairs a macOS virtual key code with the framework's key. Several codes may share a key, as 36
// and 76 do for Enter, but a code should occur once per table because `find` stops at the first
// match.
struct KeyRow {
  std::uint16_t code;
  Key key;
};

// Keys that mean the same on every layout. They are looked up before any character or physical
// position is considered.
constexpr KeyRow kNamedKeys[] = {
    {36, platform::KeyEnter},      {76, platform::KeyEnter},       {48, platform::KeyTab},
    {49, platform::KeySpace},      {51, platform::KeyBackspace},   {53, platform::KeyEscape},
    {117, platform::KeyDelete},    {114, platform::KeyInsert},     {115, platform::KeyHome},
    {119, platform::KeyEnd},       {116, platform::KeyPageUp},     {121, platform::KeyPageDown},
    {123, platform::KeyArrowLeft}, {124, platform::KeyArrowRight}, {125, platform::KeyArrowDown},
    {126, platform::KeyArrowUp},   {122, platform::KeyF1},         {120, platform::KeyF2},
    {99, platform::KeyF3},         {118, platform::KeyF4},         {96, platform::KeyF5},
    {97, platform::KeyF6},         {98, platform::KeyF7},          {100, platform::KeyF8},
    {101, platform::KeyF9},        {109, platform::KeyF10},        {103, platform::KeyF11},
    {111, platform::KeyF12},       {110, platform::KeyMenu},
};

// The character each key bears on an ANSI keyboard.
constexpr KeyRow kPhysicalKeys[] = {
    {0, platform::KeyA},          {1, platform::KeyS},          {2, platform::KeyD},
    {3, platform::KeyF},          {4, platform::KeyH},          {5, platform::KeyG},
    {6, platform::KeyZ},          {7, platform::KeyX},          {8, platform::KeyC},
    {9, platform::KeyV},          {11, platform::KeyB},         {12, platform::KeyQ},
    {13, platform::KeyW},         {14, platform::KeyE},         {15, platform::KeyR},
    {16, platform::KeyY},         {17, platform::KeyT},         {18, platform::Key1},
    {19, platform::Key2},         {20, platform::Key3},         {21, platform::Key4},
    {22, platform::Key6},         {23, platform::Key5},         {24, platform::KeyEqual},
    {25, platform::Key9},         {26, platform::Key7},         {27, platform::KeyMinus},
    {28, platform::Key8},         {29, platform::Key0},         {30, platform::KeyRightBracket},
    {31, platform::KeyO},         {32, platform::KeyU},         {33, platform::KeyLeftBracket},
    {34, platform::KeyI},         {35, platform::KeyP},         {37, platform::KeyL},
    {38, platform::KeyJ},         {39, platform::KeyQuote},     {40, platform::KeyK},
    {41, platform::KeySemicolon}, {42, platform::KeyBackslash}, {43, platform::KeyComma},
    {44, platform::KeySlash},     {45, platform::KeyN},         {46, platform::KeyM},
    {47, platform::KeyPeriod},    {50, platform::KeyBackquote},
};

// The selector is what AppKit sends from the menu, the command is the name the content hears. They
// can differ: pasteAsPlainText: becomes pasteAndMatchStyle.
struct EditRow {
  std::string_view selector;
  std::string_view command;
};

constexpr EditRow kEditCommands[] = {
    {"cut:", "cut"},       {"copy:", "copy"},
    {"paste:", "paste"},   {"pasteAsPlainText:", "pasteAndMatchStyle"},
    {"delete:", "delete"}, {"selectAll:", "selectAll"},
    {"undo:", "undo"},     {"redo:", "redo"},
};

constexpr std::uint32_t kLayoutISO = 0x49534F20;  // "ISO "
constexpr Word kCommandFlag = 1 << 20;

Key find(std::span<const KeyRow> table, std::uint16_t code) {
  for (const KeyRow& row : table) {
    if (row.code == code) return row.key;
  }
  return platform::KeyNone;
}

std::uint16_t keyCodeOf(Id event) { return static_cast<std::uint16_t>(send(event, "keyCode")); }

// The key by meaning under the current layout, where `physicalKey` goes by position. On a French
// layout code 12 types "a", so the rune looked up here is "a" while `physicalKey` gives KeyQ.
Key eventKey(Id event) {
  Key named = find(kNamedKeys, keyCodeOf(event));
  if (named != platform::KeyNone) return named;
  std::string chars = goString(send(event, "charactersIgnoringModifiers"));
  // Dead keys can yield no characters, and there is then no first rune to decode.
  if (chars.empty()) return platform::KeyNone;
  return platform::KeyForRune(base::DecodeRune(chars).rune);
}

std::uint32_t eventLayoutType(Id event) {
  const detail::SurfaceFns& f = detail::surfaceFns();
  std::int64_t type = 0;
  // The event is asked for its keyboard type first, because LMGetKbdType is not tied to this event
  // and may describe another attached keyboard. It serves only when there is no CGEvent or the
  // field is 0.
  if (Id cg = send(event, "CGEvent")) type = f.CGEventGetIntegerValueField(cg, 10);
  if (type == 0) type = f.LMGetKbdType() & 0xFF;
  return f.KBGetLayoutType(static_cast<std::int16_t>(type));
}

Key physicalKey(Id event) {
  std::uint16_t code = keyCodeOf(event);
  // Must come before the table lookup, which would turn code 50 into KeyBackquote. On an ISO
  // keyboard code 10 is the backquote key and code 50 has no key here; on others 50 is the
  // backquote and 10 finds nothing. The layout is queried only for these two codes.
  if ((code == 10 || code == 50) && eventLayoutType(event) == kLayoutISO) {
    return code == 10 ? platform::KeyBackquote : platform::KeyNone;
  }
  Key named = find(kNamedKeys, code);
  return named != platform::KeyNone ? named : find(kPhysicalKeys, code);
}

platform::KeyCode eventKeyCode(Id event) {
  std::uint16_t code = keyCodeOf(event);
  // The same ISO exception as in `physicalKey`, so change both together. The results are framework
  // codes, not macOS ones: this 53 is unrelated to the 53 that kNamedKeys maps to Escape.
  if ((code == 10 || code == 50) && eventLayoutType(event) == kLayoutISO) {
    return code == 10 ? 53 : 100;
  }
  return platform::KeyCodeForMac(code);
}

// Repeat is left unset, since only `keyDown` has a press that can repeat.
platform::SurfaceEvent keyEvent(platform::SurfaceEventKind kind, Id event) {
  platform::SurfaceEvent e;
  e.Kind = kind;
  e.Key = eventKey(event);
  e.PhysicalKey = physicalKey(event);
  e.Code = eventKeyCode(event);
  e.Mods = eventMods(event);
  return e;
}

// Typed text less control characters, DEL and the function-key characters.
std::string typedChars(const std::string& chars) {
  std::string out;
  for (const base::RuneAt& at : base::Runes(chars)) {
    char32_t r = at.rune;
    // AppKit reports arrows and function keys as characters from U+F700 on, so an up arrow comes
    // out as empty text. Return and Tab, 13 and 9, fall under the control characters and insert
    // nothing either.
    if (r < 32 || r == 127 || (r >= 0xF700 && r <= 0xF8FF)) continue;
    base::AppendRune(out, r);
  }
  return out;
}

}  // namespace

platform::Key keyOfEvent(Id event) { return eventKey(event); }
platform::Key physicalKeyOfEvent(Id event) { return physicalKey(event); }

namespace detail {
bool isEditAction(Sel action) {
  for (const EditRow& row : kEditCommands) {
    if (action == sel(row.selector)) return true;
  }
  return false;
}
}  // namespace detail

void surface::keyDown(Id event) {
  platform::Modifiers mods = eventMods(event);
  // Ctrl and Command combinations are shortcuts, so they produce a key event but no text.
  bool textRoute = input.Active && (mods & (platform::ModCtrl | platform::ModSuper)) == 0;
  bool useIM = textRoute && !input.NoInputMethod;
  // While the input method holds marked text the key belongs to the composition, for example Enter
  // confirming a candidate, so the content gets no key press for it.
  if (!(useIM && hasMarkedText())) {
    platform::SurfaceEvent e = keyEvent(platform::EventKeyDown, event);
    e.Repeat = sendBool(event, "isARepeat");
    sendEvent(e);
  }
  // The content's handler ran inside sendEvent and may have closed the window, which must not
  // receive text afterwards.
  if (w.closed) return;
  if (useIM) {
    // Set only while interpretKeyEvents: runs; the input method calls back into the view during
    // that call, before it returns.
    keyDown_ = true;
    withPool([&] {
      std::array<Id, 1> one{event};
      send(view.get(), "interpretKeyEvents:", nsArray(one));
    });
    keyDown_ = false;
    // Looked at only after the input method has returned, and cleared first so that the next key
    // starts afresh.
    if (refused) {
      refused = false;
      discardComposition();
    }
    return;
  }
  if (!textRoute) return;
  std::string text = typedChars(goString(send(event, "characters")));
  // A location of kNotFound means no range to replace, so the text goes in at the current
  // selection.
  if (!text.empty()) insertText(text, nsRange{kNotFound, 0});
}

void surface::keyUp(Id event) { sendEvent(keyEvent(platform::EventKeyUp, event)); }

void surface::flagsChanged(Id event) {
  platform::Modifiers mods = eventMods(event);
  platform::SurfaceEvent m;
  m.Kind = platform::EventModifiers;
  m.Mods = mods;
  sendEvent(m);
  platform::FlagsChange change = platform::MacFlagsChanged(
      keyCodeOf(event), static_cast<std::uint64_t>(send(event, "modifierFlags")));
  // No single key changed, so the modifier event above is all the content gets.
  if (change.Code == 0) return;
  platform::SurfaceEvent e;
  e.Code = change.Code;
  e.Mods = mods;
  // Sent as a press and release together whatever change.Down says, so the content does not see
  // this key as held. Other codes send one event per change.
  if (change.Code == 57) {
    e.Kind = platform::EventRawKeyDown;
    sendEvent(e);
    e.Kind = platform::EventRawKeyUp;
    sendEvent(e);
    return;
  }
  e.Kind = change.Down ? platform::EventRawKeyDown : platform::EventRawKeyUp;
  sendEvent(e);
}

void surface::editCommand(std::string_view name, bool repeat) {
  platform::SurfaceEvent e;
  e.Kind = platform::EventCommand;
  e.Text = std::string(name);
  e.Repeat = repeat;
  sendEvent(e);
}

// The item is enabled when the content answers the question with true. Actions outside the table
// are left enabled.
bool surface::validateMenuItem(Id item) {
  Sel action{send(item, "action")};
  for (const EditRow& row : kEditCommands) {
    if (action != sel(row.selector)) continue;
    platform::SurfaceEvent e;
    e.Kind = platform::EventCommandEnabled;
    e.Text = std::string(row.command);
    return sendEvent(e);
  }
  return true;
}

void Backend::watchCommandKeyUps() {
  // Calling this again does nothing; a second monitor would see the same releases.
  if (commandKeyUpMonitor) return;
  Id block = newBlock<Id(Id)>([](Id event) -> Id {
    // Returning the event lets AppKit deliver it as usual. Only releases with Command held, and
    // with a surface as first responder, are taken over.
    if ((static_cast<Word>(send(event, "modifierFlags")) & kCommandFlag) == 0) return event;
    Id responder = send(send(event, "window"), "firstResponder");
    surface* s = responder == 0 ? nullptr : surfaceOf(responder);
    if (s == nullptr) return event;
    s->sendEvent(keyEvent(platform::EventKeyUp, event));
    // Returning nil stops the event here, so the content cannot get the same release again through
    // `keyUp`.
    return 0;
  });
  commandKeyUpMonitor = Owned::retained(send(
      classNamed("NSEvent"), "addLocalMonitorForEventsMatchingMask:handler:", Word{2048}, block));
  // AppKit keeps its own copy of the handler, so this reference can go once the monitor is
  // installed.
  releaseBlock(block);
}

}  // namespace orvo::darwin::backend
