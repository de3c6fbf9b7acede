// Input events: NSEvent's input fields, local monitors, the application's
// current event, the window's dispatch to its views, the pointer location,
// and NSCursor.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "standin/appkit/appkit.h"
#include "standin/appkit/application.h"
#include "standin/appkit/dragging.h"
#include "standin/appkit/event.h"
#include "standin/appkit/input.h"
#include "standin/appkit/install.h"
#include "standin/appkit/menu.h"
#include "standin/appkit/popover.h"
#include "standin/appkit/view.h"
#include "standin/appkit/window.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/core_graphics.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::ObjectAs;
using darwin::Send;

// One registration made by addLocalMonitor. DeliverInput tests mask and calls handler; token
// serves to find the entry again, compared by identity and never sent a message.
struct Monitor {
  Id token = 0;  // the object addLocal... answered (owned by the caller)
  // Bit n stands for event type n, so key presses (type 10) are 1 << 10 = 1024.
  std::uint64_t mask = 0;
  // Holds the +1 of the block's copy until removeMonitor releases it.
  Id handler = 0;  // copied block
};

// Main thread only.
std::vector<Monitor>& allMonitors() {
  static auto* monitors = new std::vector<Monitor>();
  return *monitors;
}
// Borrowed: DeliverInput keeps its own reference while this points at the event, then puts the
// earlier value back.
Id gCurrentEvent = 0;  // during a dispatch
// The y axis grows upwards. Mouse-type events passing through DeliverInput move it, and
// SetMouseLocation sets it directly.
CGPoint gMouse;        // AppKit screen coordinates
Id gCursor = 0;        // the cursor last set

// Replaces a retained slot. The new value is retained and stored before the old one is released,
// so code that runs when the old object dies already finds the new value in the slot. Passing 0
// clears it.
void hold(Id& slot, Id value) {
  if (slot == value) return;
  Id old = slot;
  slot = darwin::Retained(value);
  darwin::Release(old);
}

// Tells which events carry a pointer location that DeliverInput should take over. Scrolls and
// gestures count, as they happen at the pointer; key events do not, so typing leaves the pointer
// where it was.
bool isMouseType(Word type) {
  switch (type) {
    case kLeftMouseDown:
    case kLeftMouseUp:
    case kRightMouseDown:
    case kRightMouseUp:
    case kMouseMoved:
    case kLeftMouseDragged:
    case kRightMouseDragged:
    case kOtherMouseDown:
    case kOtherMouseUp:
    case kOtherMouseDragged:
    case kMouseEntered:
    case kMouseExited:
    case kScrollWheel:
    case kTabletPoint:
    case kMagnify:
    case kSwipe:
      return true;
    default:
      return false;
  }
}

// The responder method for an event type. Types without one, such as the AppKit-defined 13, answer
// nullptr, and windowSendEvent drops them.
const char* selectorFor(Word type) {
  switch (type) {
    case kLeftMouseDown:
      return "mouseDown:";
    case kLeftMouseUp:
      return "mouseUp:";
    case kRightMouseDown:
      return "rightMouseDown:";
    case kRightMouseUp:
      return "rightMouseUp:";
    case kMouseMoved:
      return "mouseMoved:";
    case kLeftMouseDragged:
      return "mouseDragged:";
    case kRightMouseDragged:
      return "rightMouseDragged:";
    case kMouseEntered:
      return "mouseEntered:";
    case kMouseExited:
      return "mouseExited:";
    case kKeyDown:
      return "keyDown:";
    case kKeyUp:
      return "keyUp:";
    case kFlagsChanged:
      return "flagsChanged:";
    case kScrollWheel:
      return "scrollWheel:";
    case kTabletPoint:
      return "tabletPoint:";
    case kOtherMouseDown:
      return "otherMouseDown:";
    case kOtherMouseUp:
      return "otherMouseUp:";
    case kOtherMouseDragged:
      return "otherMouseDragged:";
    case kMagnify:
      return "magnifyWithEvent:";
    case kSwipe:
      return "swipeWithEvent:";
    default:
      return nullptr;
  }
}

// Sends only when the view implements the selector, because an unknown selector would raise. The
// event is not passed on to a superview when the view lacks the method.
void tellView(Id view, const char* selector, Id event) {
  if (view != 0 && darwin::Responds(view, selector)) Send<void>(view, selector, event);
}

// ---- NSEvent ----

std::int64_t clickCount(const EventObject& e) { return e.clickCount; }
std::int64_t buttonNumber(const EventObject& e) { return e.buttonNumber; }
// Stored as a double but answered as a float, the type NSEvent declares; float and double results
// are laid out differently in the return register.
float pressure(const EventObject& e) { return float(e.pressure); }
double scrollingDeltaX(const EventObject& e) { return e.scrollingDeltaX; }
double scrollingDeltaY(const EventObject& e) { return e.scrollingDeltaY; }
bool hasPreciseDeltas(const EventObject& e) { return e.precise; }
Word phase(const EventObject& e) { return e.phase; }
Word momentumPhase(const EventObject& e) { return e.momentumPhase; }
double magnification(const EventObject& e) { return e.magnification; }
double deltaX(const EventObject& e) { return e.deltaX; }
double deltaY(const EventObject& e) { return e.deltaY; }
std::uint16_t keyCode(const EventObject& e) { return e.keyCode; }
bool isARepeat(const EventObject& e) { return e.repeat; }
double timestamp(const EventObject& e) { return e.timestamp; }
// Borrowed from the event, which retains it; nil for an event made without a window.
Id eventWindow(const EventObject& e) { return e.window; }

// Makes a new autoreleased string on each call, so a caller that wants to keep it must retain it.
Id characters(const EventObject& e) {
  Id s = darwin::NewString(e.characters);
  darwin::Autorelease(s);
  return s;
}

Id charactersIgnoringModifiers(const EventObject& e) {
  Id s = darwin::NewString(e.charactersIgnoringModifiers);
  darwin::Autorelease(s);
  return s;
}

// The event's CGEvent, made on each request and autoreleased.
Id cgEventOf(const EventObject& e) {
  if (!e.hasCGEvent) return 0;
  // globalLocation counts y from the top of the screen; for mouse-type events DeliverInput
  // computes it before anyone is handed the event.
  Id event = darwin::NewCGEvent(e.globalLocation);
  darwin::ObjectAt(event).SetValue("keyboardType", e.keyboardType);
  darwin::Autorelease(event);
  return event;
}

// The pointer's latest place, not that of any particular event, so it may have moved on since the
// event being handled.
CGPoint mouseLocation(ClassRec&) { return gMouse; }

// New monitors go to the end of the list, and DeliverInput walks it from the front, so they run in
// the order they were added.
Id addLocalMonitor(ClassRec& cls, Word mask, Id handler) {
  Monitor m;
  m.mask = mask;
  // A block may still live on its caller's stack; copying moves it to the heap so that it survives
  // until later events.
  m.handler = Send<Id>(handler, "copy");
  m.token = Send<Id>(cls.AsId(), "new");  // any object serves as the token
  allMonitors().push_back(m);
  // Hands the +1 from new to the pool, so a caller that wants to remove the monitor later has to
  // retain the token.
  darwin::Autorelease(m.token);
  return m.token;
}

void removeMonitor(ClassRec&, Id token) {
  std::vector<Monitor>& monitors = allMonitors();
  auto it = std::find_if(monitors.begin(), monitors.end(),
                         [&](const Monitor& m) { return m.token == token; });
  // An unknown token, or one removed before, is ignored.
  if (it == monitors.end()) return;
  // Balances the copy made on adding. The token is left alone, since the list holds no reference
  // to it.
  darwin::Release(it->handler);
  monitors.erase(it);
}

// The button under view whose key equivalent the characters are; nil when none.
Id buttonFor(Id view, const std::string& characters) {
  if (view == 0) return 0;
  darwin::Object& v = darwin::ObjectAt(view);
  // A view is tested before its subviews, and subviews in order, so when two buttons share a key
  // equivalent the first one met depth-first wins.
  if (v.IsKindOf("NSButton") && darwin::TextOf(v.Get<Word>("keyEquivalent")) == characters) {
    return view;
  }
  for (Id sub : ObjectAs<ViewObject>(view).subviews) {
    if (Id found = buttonFor(sub, characters)) return found;
  }
  return 0;
}

// As AppKit: a key pressed without modifiers that is a button's key
// equivalent (Return for a default button) clicks that button.
bool pressKeyEquivalent(WindowObject& w, const EventObject& e) {
  // Caps Lock is left out on purpose of the test: Return with only that flag still clicks the
  // default button, while Shift-Return goes on to the first responder.
  constexpr Word kModifiers = kFlagShift | kFlagControl | kFlagOption | kFlagCommand;
  // Empty characters are refused because they would equal the empty key equivalent of a button
  // that has none.
  if ((e.modifierFlags & kModifiers) != 0 || e.characters.empty()) return false;
  Id button = buttonFor(w.Get<Word>("contentView"), e.characters);
  if (button == 0) return false;
  // The button is clicked with a nil sender; answering true then keeps keyDown: from the first
  // responder.
  Send<void>(button, "performClick:", Word{0});
  return true;
}

// ---- NSApplication ----

Id currentEvent(ApplicationObject&) { return gCurrentEvent; }

// ---- NSWindow ----

CGPoint globalOf(const WindowObject& w, CGPoint inWindow) {
  // A plain shift by the frame's origin, as both systems have y upwards: (10, 20) in a window at
  // (100, 50) is (110, 70).
  return {w.frame.origin.x + inWindow.x, w.frame.origin.y + inWindow.y};
}

// Moves the hover from one view to another; view may be 0, meaning that the pointer is over none.
// Staying on the same view sends nothing, which keeps repeated moves from repeating mouseEntered:.
void hover(WindowObject& w, Id view, Id event) {
  if (view == w.hoverView) return;
  // The slot may hold the last reference to the old view, so it is kept alive here until it has
  // heard mouseExited:.
  Id old = darwin::Retained(w.hoverView);
  // Stored before either message goes out, so an event delivered from within a handler compares
  // against the new view.
  hold(w.hoverView, view);
  tellView(old, "mouseExited:", event);
  darwin::Release(old);
  tellView(view, "mouseEntered:", event);
}

// Routes one event to a view: presses, moves and scrolls by position, drags and releases to the
// view that was pressed, keys to the first responder. A closed window ignores everything.
void windowSendEvent(WindowObject& w, Id event) {
  auto& e = ObjectAs<EventObject>(event);
  const char* selector = selectorFor(e.type);
  if (selector == nullptr || w.closed) return;
  switch (e.type) {
    case kLeftMouseDown:
    case kRightMouseDown:
    case kOtherMouseDown: {
      Id view = HitTestWindow(w.AsId(), e.location);
      // Remembers the pressed view, retained, for the drags and the release that follow. A press
      // on no view clears it.
      hold(w.mouseView, view);
      tellView(view, selector, event);
      return;
    }
    case kLeftMouseDragged:
    case kRightMouseDragged:
    case kOtherMouseDragged:
    case kLeftMouseUp:
    case kRightMouseUp:
    case kOtherMouseUp: {
      // The pressed view goes on receiving the gesture even when the pointer has left it, as
      // dragging a slider needs. Without a press on record, the view under the pointer gets the
      // event.
      Id view = w.mouseView != 0 ? darwin::Retained(w.mouseView)
                                 : darwin::Retained(HitTestWindow(w.AsId(), e.location));
      if (e.type == kLeftMouseUp || e.type == kRightMouseUp || e.type == kOtherMouseUp) {
        // Cleared before the view is told, so events delivered from its handler do not see a
        // finished press. The reference taken above keeps the view alive meanwhile.
        hold(w.mouseView, 0);
      }
      tellView(view, selector, event);
      darwin::Release(view);
      return;
    }
    case kMouseMoved: {
      Id view = HitTestWindow(w.AsId(), e.location);
      // Comes first so that a view hears mouseEntered: before its first mouseMoved:.
      hover(w, view, event);
      tellView(view, selector, event);
      return;
    }
    case kMouseEntered:
      // Entering the window goes through hover, so mouseEntered: is sent only if the view under
      // the pointer differs from the one already hovered.
      hover(w, HitTestWindow(w.AsId(), e.location), event);
      return;
    case kMouseExited:
      // Leaving the window leaves no view hovered, so the next move over the same view sends
      // mouseEntered: again.
      hover(w, 0, event);
      return;
    case kKeyDown:
    case kKeyUp:
    case kFlagsChanged: {
      // AppKit withholds key releases while Command is held.
      if (e.type == kKeyUp && (e.modifierFlags & kFlagCommand) != 0) return;
      // A matching button takes the key before the first responder sees it, so Return can press a
      // default button while a text field has the focus.
      if (e.type == kKeyDown && pressKeyEquivalent(w, e)) return;
      tellView(w.Get<Word>("firstResponder"), selector, event);
      return;
    }
    default:
      // Scrolls, tablet points, magnify and swipe go to the view under the pointer, not to the one
      // with the focus.
      tellView(HitTestWindow(w.AsId(), e.location), selector, event);
      return;
  }
}

double backingScale(WindowObject&) {
  std::vector<ScreenInfo> screens = Screens();
  // Every window answers the first screen's scale, wherever it stands; with no screens it is 1, so
  // callers can still divide by it.
  return screens.empty() ? 1 : screens.front().scale;
}

Id windowScreen(WindowObject&) {
  std::vector<ScreenInfo> screens = Screens();
  if (screens.empty()) return 0;
  // Wraps the first screen in an object made for this call, so two answers should be compared by
  // their values, not by pointer.
  Id screen = NewScreenObject(screens.front());
  darwin::Autorelease(screen);
  return screen;
}

// Only the origin moves; the size stays. With the window at (100, 50), a rect at (10, 20) lands at
// (110, 70), and fromScreen takes it back.
CGRect toScreen(WindowObject& w, CGRect r) {
  return {{r.origin.x + w.frame.origin.x, r.origin.y + w.frame.origin.y}, r.size};
}

CGRect fromScreen(WindowObject& w, CGRect r) {
  return {{r.origin.x - w.frame.origin.x, r.origin.y - w.frame.origin.y}, r.size};
}

CGPoint pointFromScreen(WindowObject& w, CGPoint p) {
  return {p.x - w.frame.origin.x, p.y - w.frame.origin.y};
}

// Records the event for WindowDragEvent and moves nothing. The window retains it until another
// call replaces it.
void performDrag(WindowObject& w, Id event) { hold(w.dragEvent, event); }

// ---- NSCursor ----

Id namedCursor(ClassRec& cls, const char* name) {
  // One cursor per name for the life of the process, so asking twice answers the same object and
  // callers may compare pointers.
  static std::map<std::string, Id>* made = new std::map<std::string, Id>();
  auto it = made->find(name);
  if (it != made->end()) return it->second;
  Id cursor = Send<Id>(cls.AsId(), "new");
  darwin::ObjectAt(cursor).MakeConstant();
  darwin::Object& c = darwin::ObjectAt(cursor);
  Id text = darwin::NewString(name);
  c.SetValue("name", text);
  // The name property copies its value, so the string made here is given up.
  Send<void>(text, "release");
  (*made)[name] = cursor;
  return cursor;
}

// The class method receives no cursor name, so each name gets its own instantiation. A string
// literal cannot be a template argument, which is why the names below are constexpr arrays.
template <const char* Name>
Id namedCursorMethod(ClassRec& cls) {
  return namedCursor(cls, Name);
}

// X's cursor font has no hand that grabs or drags, nor the resize arrows of
// one edge; those show their nearest shape. Others show the arrow.
int xShapeOf(const std::string& name) {
  static const std::map<std::string, int> shapes = {
      {"pointingHandCursor", 60},
      {"IBeamCursor", 152},
      {"IBeamCursorForVerticalLayout", 152},
      {"openHandCursor", 58},
      {"closedHandCursor", 52},
      {"resizeLeftRightCursor", 108},
      {"resizeUpDownCursor", 116},
      {"resizeLeftCursor", 70},
      {"resizeRightCursor", 96},
      {"resizeUpCursor", 138},
      {"resizeDownCursor", 16},
      {"crosshairCursor", 34},
      {"operationNotAllowedCursor", 88},
      {"busyButClickableCursor", 150},
      {"dragCopyCursor", 68},
      {"dragLinkCursor", 68},
      {"contextualMenuCursor", 68},
      {"_zoomInCursor", 68},
      {"_zoomOutCursor", 68},
  };
  // arrowCursor is absent from the table and gets its shape from this fallback, as does any name
  // added later without an entry.
  auto it = shapes.find(name);
  return it == shapes.end() ? 68 : it->second;  // 68: the left pointer
}

// The cursor is the process's; on X each window shows it.
void setCursor(darwin::Object& cursor) {
  gCursor = cursor.AsId();
  X11Display* display = X11Display::Get();
  // Without an X display, recording the cursor for CurrentCursor is all that happens.
  if (display == nullptr) return;
  Id name = cursor.Get<Word>("name");
  // A cursor built from an image has no name and passes -1 instead of a shape from the table.
  int shape = name == 0 ? -1 : xShapeOf(darwin::TextOf(name));
  for (Id id : AllWindows()) {
    const auto& w = ObjectAs<WindowObject>(id);
    // w.x is 0 for a window that has no X window, and there is nothing to set on it.
    if (w.x != 0) display->SetCursorShape(w.x, shape);
  }
}

// Keeps the image and hot spot but sets no name, which is how setCursor tells a custom cursor from
// a named one.
Id initCursor(darwin::Object& cursor, Id image, CGPoint hotSpot) {
  cursor.SetValue("image", image);
  cursor.SetValue("hotSpot", hotSpot);
  return cursor.AsId();
}

// As AppKit: a key press with Command goes to the main menu's key
// equivalents before the window sees it.
bool performMenuKeyEquivalent(const EventObject& e) {
  // Only presses count; the release of the same key is not looked up again.
  if (e.type != kKeyDown || (e.modifierFlags & kFlagCommand) == 0) return false;
  Id menu = Send<Id>(SharedApplication(), "mainMenu");
  // Matches on the characters without modifiers, since Control or Option can change what a key
  // types. The flags go along so that the lookup can tell Command-S from Command-Shift-S.
  Id item = KeyEquivalentItem(menu, e.charactersIgnoringModifiers, e.modifierFlags);
  if (item == 0) return false;
  PerformMenuItem(item);
  return true;
}

}  // namespace

// Balances the retain in NewInputEvent; releasing nil is harmless for events without a window.
EventObject::~EventObject() { darwin::Release(window); }

// The caller owns the +1, fills in the remaining fields and releases the event after delivery.
// windowNumber stays 0 without a window.
EventObject& NewInputEvent(Word type, Id window) {
  auto& e = darwin::Make<EventObject>(*darwin::GetRuntime().FindClass("NSEvent"));
  e.type = type;
  e.window = darwin::Retained(window);
  if (window != 0) e.windowNumber = ObjectAs<WindowObject>(window).number;
  e.timestamp = NowSeconds();
  return e;
}

// Runs an event through its stages in a fixed order: pointer update, drag session, popovers, local
// monitors, menu key equivalents, then the window. A stage that consumes the event keeps it from
// all later ones. event stays the caller's.
void DeliverInput(Id event) {
  auto& e = ObjectAs<EventObject>(event);
  darwin::NoteInputEvent();
  if (isMouseType(e.type)) {
    // An event without a window already carries screen coordinates.
    CGPoint global =
        e.window != 0 ? globalOf(ObjectAs<WindowObject>(e.window), e.location) : e.location;
    gMouse = global;
    // Turns y upwards into y downwards: on a primary screen 1080 high, 70 becomes 1010. This
    // happens before the stages below, so their code sees the pointer where the event puts it.
    e.globalLocation = {global.x, PrimaryScreenHeight() - global.y};
    darwin::SetPointerLocation(e.globalLocation);
  }
  // An event taken by a running drag reaches neither monitors nor views.
  if (DragSessionTakesInput(event)) return;
  // Done ahead of the monitors, so a monitor that swallows the press does not prevent it.
  PressMayClosePopovers(event);
  // Keeps a reference of its own, as a monitor may replace the event and handlers may run
  // arbitrary code.
  Id current = darwin::Retained(event);
  // Walks a copy of the list, because a handler may add a monitor and so reallocate the original.
  // One added now first hears the next event.
  for (const Monitor& m : std::vector<Monitor>(allMonitors())) {
    // Shifting a 64-bit value by 64 or more is undefined, so such types match no monitor.
    if (e.type >= 64 || (m.mask & (std::uint64_t{1} << e.type)) == 0) continue;
    Id answered = darwin::InvokeBlock<Id(Id)>(m.handler, current);
    // Retained before current is released, since a handler commonly answers the very event it was
    // given.
    Id next = darwin::Retained(answered);
    darwin::Release(current);
    current = next;
    // A nil answer ends delivery. Nothing is left to undo: the old event is released and
    // gCurrentEvent has not been touched yet.
    if (current == 0) return;
  }
  // Saved and restored because a handler may deliver another event; when the inner delivery ends,
  // the outer event is current again.
  Id saved = std::exchange(gCurrentEvent, current);
  if (performMenuKeyEquivalent(ObjectAs<EventObject>(current))) {
    gCurrentEvent = saved;
    darwin::Release(current);
    return;
  }
  // Read from current, not from e, because a monitor may have answered an event for a different
  // window.
  Id window = ObjectAs<EventObject>(current).window;
  // Sent as a message rather than by calling windowSendEvent, so that an NSWindow subclass
  // overriding sendEvent: gets the event first.
  if (window != 0) Send<void>(window, "sendEvent:", current);
  gCurrentEvent = saved;
  darwin::Release(current);
}

// Moves only what mouseLocation answers; no view hears about it and no hover changes.
void SetMouseLocation(CGPoint location) { gMouse = location; }
// Takes no reference either way, so the caller must keep its event alive and put the old one back
// before letting go.
Id ExchangeCurrentEvent(Id event) { return std::exchange(gCurrentEvent, event); }
Id CurrentCursor() { return gCursor; }
// Borrowed from the window, which may drop it at its next drag.
Id WindowDragEvent(Id window) { return ObjectAs<WindowObject>(window).dragEvent; }

namespace {
// The cursors of the system the stand-in plays: it has neither the column
// and row resize cursors nor the diagonal and help cursors, so that every
// fallback of the program's cursor table shows.
constexpr char kArrow[] = "arrowCursor";
// Each string is both the class method's selector and the name that xShapeOf looks up, so a change
// here needs the same change in that table.
constexpr char kHand[] = "pointingHandCursor";
constexpr char kIBeam[] = "IBeamCursor";
constexpr char kIBeamVertical[] = "IBeamCursorForVerticalLayout";
constexpr char kOpenHand[] = "openHandCursor";
constexpr char kClosedHand[] = "closedHandCursor";
constexpr char kLeftRight[] = "resizeLeftRightCursor";
constexpr char kUpDown[] = "resizeUpDownCursor";
constexpr char kUp[] = "resizeUpCursor";
constexpr char kDown[] = "resizeDownCursor";
constexpr char kLeft[] = "resizeLeftCursor";
constexpr char kRight[] = "resizeRightCursor";
constexpr char kNotAllowed[] = "operationNotAllowedCursor";
constexpr char kCrosshair[] = "crosshairCursor";
constexpr char kDragCopy[] = "dragCopyCursor";
constexpr char kDragLink[] = "dragLinkCursor";
constexpr char kContextual[] = "contextualMenuCursor";
constexpr char kBusy[] = "busyButClickableCursor";
constexpr char kZoomIn[] = "_zoomInCursor";
constexpr char kZoomOut[] = "_zoomOutCursor";
}  // namespace

// Binds the functions above to selectors on NSEvent, NSApplication, NSWindow and NSCursor. Until
// it has run, the sendEvent: that DeliverInput sends does not reach windowSendEvent.
void DefineInput(darwin::Runtime& rt) {
  ClassBuilder<EventObject>::Reopen(rt, "NSEvent")
      .Method<&clickCount>("clickCount")
      .Method<&buttonNumber>("buttonNumber")
      .Method<&pressure>("pressure")
      .Method<&scrollingDeltaX>("scrollingDeltaX")
      .Method<&scrollingDeltaY>("scrollingDeltaY")
      .Method<&hasPreciseDeltas>("hasPreciseScrollingDeltas")
      .Method<&phase>("phase")
      .Method<&momentumPhase>("momentumPhase")
      .Method<&magnification>("magnification")
      .Method<&deltaX>("deltaX")
      .Method<&deltaY>("deltaY")
      .Method<&keyCode>("keyCode")
      .Method<&characters>("characters")
      .Method<&charactersIgnoringModifiers>("charactersIgnoringModifiers")
      .Method<&isARepeat>("isARepeat")
      .Method<&timestamp>("timestamp")
      .Method<&eventWindow>("window")
      .Method<&cgEventOf>("CGEvent")
      .ClassMethod<&mouseLocation>("mouseLocation")
      .ClassMethod<&addLocalMonitor>("addLocalMonitorForEventsMatchingMask:handler:")
      .ClassMethod<&removeMonitor>("removeMonitor:");
  ClassBuilder<ApplicationObject>::Reopen(rt, "NSApplication")
      .Method<&currentEvent>("currentEvent");
  ClassBuilder<WindowObject>::Reopen(rt, "NSWindow")
      .Method<&windowSendEvent>("sendEvent:")
      .Method<&backingScale>("backingScaleFactor")
      .Method<&windowScreen>("screen")
      .Method<&toScreen>("convertRectToScreen:")
      .Method<&fromScreen>("convertRectFromScreen:")
      .Method<&pointFromScreen>("convertPointFromScreen:")
      .Method<&performDrag>("performWindowDragWithEvent:");
  // The properties are read-only to callers; namedCursor and initCursor fill them through
  // SetValue.
  ClassBuilder<darwin::Object>(rt, "NSCursor", "NSObject")
      .Property<Word>({.name = "name", .hold = darwin::Hold::Copy, .readOnly = true})
      .Property<Word>({.name = "image", .hold = darwin::Hold::Retain, .readOnly = true})
      .Property<CGPoint>({.name = "hotSpot", .readOnly = true})
      .Method<&setCursor>("set")
      .Method<&initCursor>("initWithImage:hotSpot:")
      .ClassMethod<&namedCursorMethod<kArrow>>(kArrow)
      .ClassMethod<&namedCursorMethod<kHand>>(kHand)
      .ClassMethod<&namedCursorMethod<kIBeam>>(kIBeam)
      .ClassMethod<&namedCursorMethod<kIBeamVertical>>(kIBeamVertical)
      .ClassMethod<&namedCursorMethod<kOpenHand>>(kOpenHand)
      .ClassMethod<&namedCursorMethod<kClosedHand>>(kClosedHand)
      .ClassMethod<&namedCursorMethod<kLeftRight>>(kLeftRight)
      .ClassMethod<&namedCursorMethod<kUpDown>>(kUpDown)
      .ClassMethod<&namedCursorMethod<kUp>>(kUp)
      .ClassMethod<&namedCursorMethod<kDown>>(kDown)
      .ClassMethod<&namedCursorMethod<kLeft>>(kLeft)
      .ClassMethod<&namedCursorMethod<kRight>>(kRight)
      .ClassMethod<&namedCursorMethod<kNotAllowed>>(kNotAllowed)
      .ClassMethod<&namedCursorMethod<kCrosshair>>(kCrosshair)
      .ClassMethod<&namedCursorMethod<kDragCopy>>(kDragCopy)
      .ClassMethod<&namedCursorMethod<kDragLink>>(kDragLink)
      .ClassMethod<&namedCursorMethod<kContextual>>(kContextual)
      .ClassMethod<&namedCursorMethod<kBusy>>(kBusy)
      .ClassMethod<&namedCursorMethod<kZoomIn>>(kZoomIn)
      .ClassMethod<&namedCursorMethod<kZoomOut>>(kZoomOut);
}

}  // namespace standin::appkit
