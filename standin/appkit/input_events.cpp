// Input events: NSEvent's input fields, local monitors, the application's
// current event, the window's dispatch to its views, the pointer location,
// and NSCursor.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "standin/appkit/appkit.h"
#include "standin/appkit/application.h"
#include "standin/appkit/event.h"
#include "standin/appkit/input.h"
#include "standin/appkit/install.h"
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

struct Monitor {
  Id token = 0;  // the object addLocal... answered (owned by the caller)
  std::uint64_t mask = 0;
  Id handler = 0;  // copied block
};

// Main thread only.
std::vector<Monitor>& Monitors() {
  static auto* monitors = new std::vector<Monitor>();
  return *monitors;
}
Id gCurrentEvent = 0;  // during a dispatch
CGPoint gMouse;        // AppKit screen coordinates
Id gCursor = 0;        // the cursor last set

Id retainedEventRef(Id o) { return o == 0 ? 0 : Send<Id>(o, "retain"); }
void releaseEventRef(Id o) {
  if (o != 0) Send<void>(o, "release");
}
void Hold(Id& slot, Id value) {
  if (slot == value) return;
  Id old = slot;
  slot = retainedEventRef(value);
  releaseEventRef(old);
}

bool IsMouseType(Word type) {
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

const char* SelectorFor(Word type) {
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

void tellView(Id view, const char* selector, Id event) {
  if (view != 0 && darwin::Responds(view, selector)) Send<void>(view, selector, event);
}

// ---- NSEvent ----

std::int64_t ClickCount(const EventObject& e) { return e.clickCount; }
std::int64_t ButtonNumber(const EventObject& e) { return e.buttonNumber; }
float Pressure(const EventObject& e) { return float(e.pressure); }
double ScrollingDeltaX(const EventObject& e) { return e.scrollingDeltaX; }
double ScrollingDeltaY(const EventObject& e) { return e.scrollingDeltaY; }
bool HasPreciseDeltas(const EventObject& e) { return e.precise; }
Word Phase(const EventObject& e) { return e.phase; }
Word MomentumPhase(const EventObject& e) { return e.momentumPhase; }
double Magnification(const EventObject& e) { return e.magnification; }
double DeltaX(const EventObject& e) { return e.deltaX; }
double DeltaY(const EventObject& e) { return e.deltaY; }
std::uint16_t KeyCode(const EventObject& e) { return e.keyCode; }
bool IsARepeat(const EventObject& e) { return e.repeat; }
double Timestamp(const EventObject& e) { return e.timestamp; }
Id EventWindow(const EventObject& e) { return e.window; }

Id Characters(const EventObject& e) {
  Id s = darwin::NewString(e.characters);
  darwin::Autorelease(s);
  return s;
}

Id CharactersIgnoringModifiers(const EventObject& e) {
  Id s = darwin::NewString(e.charactersIgnoringModifiers);
  darwin::Autorelease(s);
  return s;
}

// The event's CGEvent, made on each request and autoreleased.
Id CGEventOf(const EventObject& e) {
  if (!e.hasCGEvent) return 0;
  Id event = darwin::NewCGEvent(e.globalLocation);
  darwin::ObjectAt(event).SetValue("keyboardType", e.keyboardType);
  darwin::Autorelease(event);
  return event;
}

CGPoint MouseLocation(ClassRec&) { return gMouse; }

Id AddLocalMonitor(ClassRec& cls, Word mask, Id handler) {
  Monitor m;
  m.mask = mask;
  m.handler = Send<Id>(handler, "copy");
  m.token = Send<Id>(cls.AsId(), "new");  // any object serves as the token
  Monitors().push_back(m);
  darwin::Autorelease(m.token);
  return m.token;
}

void RemoveMonitor(ClassRec&, Id token) {
  std::vector<Monitor>& monitors = Monitors();
  auto it = std::find_if(monitors.begin(), monitors.end(),
                         [&](const Monitor& m) { return m.token == token; });
  if (it == monitors.end()) return;
  releaseEventRef(it->handler);
  monitors.erase(it);
}

// ---- NSApplication ----

Id CurrentEvent(ApplicationObject&) { return gCurrentEvent; }

// ---- NSWindow ----

CGPoint GlobalOf(const WindowObject& w, CGPoint inWindow) {
  return {w.frame.origin.x + inWindow.x, w.frame.origin.y + inWindow.y};
}

void Hover(WindowObject& w, Id view, Id event) {
  if (view == w.hoverView) return;
  Id old = retainedEventRef(w.hoverView);
  Hold(w.hoverView, view);
  tellView(old, "mouseExited:", event);
  releaseEventRef(old);
  tellView(view, "mouseEntered:", event);
}

void WindowSendEvent(WindowObject& w, Id event) {
  auto& e = ObjectAs<EventObject>(event);
  const char* selector = SelectorFor(e.type);
  if (selector == nullptr || w.closed) return;
  switch (e.type) {
    case kLeftMouseDown:
    case kRightMouseDown:
    case kOtherMouseDown: {
      Id view = HitTestWindow(w.AsId(), e.location);
      Hold(w.mouseView, view);
      tellView(view, selector, event);
      return;
    }
    case kLeftMouseDragged:
    case kRightMouseDragged:
    case kOtherMouseDragged:
    case kLeftMouseUp:
    case kRightMouseUp:
    case kOtherMouseUp: {
      Id view = w.mouseView != 0 ? retainedEventRef(w.mouseView)
                                 : retainedEventRef(HitTestWindow(w.AsId(), e.location));
      if (e.type == kLeftMouseUp || e.type == kRightMouseUp || e.type == kOtherMouseUp) {
        Hold(w.mouseView, 0);
      }
      tellView(view, selector, event);
      releaseEventRef(view);
      return;
    }
    case kMouseMoved: {
      Id view = HitTestWindow(w.AsId(), e.location);
      Hover(w, view, event);
      tellView(view, selector, event);
      return;
    }
    case kMouseEntered:
      Hover(w, HitTestWindow(w.AsId(), e.location), event);
      return;
    case kMouseExited:
      Hover(w, 0, event);
      return;
    case kKeyDown:
    case kKeyUp:
    case kFlagsChanged: {
      // AppKit withholds key releases while Command is held.
      if (e.type == kKeyUp && (e.modifierFlags & kFlagCommand) != 0) return;
      tellView(w.Get<Word>("firstResponder"), selector, event);
      return;
    }
    default:
      tellView(HitTestWindow(w.AsId(), e.location), selector, event);
      return;
  }
}

double BackingScale(WindowObject&) {
  std::vector<ScreenInfo> screens = Screens();
  return screens.empty() ? 1 : screens.front().scale;
}

Id WindowScreen(WindowObject&) {
  std::vector<ScreenInfo> screens = Screens();
  if (screens.empty()) return 0;
  Id screen = NewScreenObject(screens.front());
  darwin::Autorelease(screen);
  return screen;
}

CGRect ToScreen(WindowObject& w, CGRect r) {
  return {{r.origin.x + w.frame.origin.x, r.origin.y + w.frame.origin.y}, r.size};
}

CGRect FromScreen(WindowObject& w, CGRect r) {
  return {{r.origin.x - w.frame.origin.x, r.origin.y - w.frame.origin.y}, r.size};
}

void PerformDrag(WindowObject& w, Id event) { Hold(w.dragEvent, event); }

// ---- NSCursor ----

Id NamedCursor(ClassRec& cls, const char* name) {
  static std::map<std::string, Id>* made = new std::map<std::string, Id>();
  auto it = made->find(name);
  if (it != made->end()) return it->second;
  Id cursor = Send<Id>(cls.AsId(), "new");
  darwin::ObjectAt(cursor).MakeConstant();
  darwin::Object& c = darwin::ObjectAt(cursor);
  Id text = darwin::NewString(name);
  c.SetValue("name", text);
  Send<void>(text, "release");
  (*made)[name] = cursor;
  return cursor;
}

template <const char* Name>
Id Cursor(ClassRec& cls) {
  return NamedCursor(cls, Name);
}

// X's cursor font has no hand that grabs or drags, nor the resize arrows of
// one edge; those show their nearest shape. Others show the arrow.
int XShapeOf(const std::string& name) {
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
  auto it = shapes.find(name);
  return it == shapes.end() ? 68 : it->second;  // 68: the left pointer
}

// The cursor is the process's; on X each window shows it.
void SetCursor(darwin::Object& cursor) {
  gCursor = cursor.AsId();
  X11Display* display = X11Display::Get();
  if (display == nullptr) return;
  Id name = cursor.Get<Word>("name");
  int shape = name == 0 ? -1 : XShapeOf(darwin::TextOf(name));
  for (Id id : AllWindows()) {
    const auto& w = ObjectAs<WindowObject>(id);
    if (w.x != 0) display->SetCursorShape(w.x, shape);
  }
}

Id InitCursor(darwin::Object& cursor, Id image, CGPoint hotSpot) {
  cursor.SetValue("image", image);
  cursor.SetValue("hotSpot", hotSpot);
  return cursor.AsId();
}

}  // namespace

EventObject::~EventObject() { appkit::releaseEventRef(window); }

EventObject& NewInputEvent(Word type, Id window) {
  auto& e = darwin::Make<EventObject>(*darwin::GetRuntime().FindClass("NSEvent"));
  e.type = type;
  e.window = retainedEventRef(window);
  if (window != 0) e.windowNumber = ObjectAs<WindowObject>(window).number;
  e.timestamp = NowSeconds();
  return e;
}

void DeliverInput(Id event) {
  auto& e = ObjectAs<EventObject>(event);
  darwin::NoteInputEvent();
  if (IsMouseType(e.type)) {
    CGPoint global =
        e.window != 0 ? GlobalOf(ObjectAs<WindowObject>(e.window), e.location) : e.location;
    gMouse = global;
    e.globalLocation = {global.x, PrimaryScreenHeight() - global.y};
    darwin::SetPointerLocation(e.globalLocation);
  }
  Id current = retainedEventRef(event);
  for (const Monitor& m : std::vector<Monitor>(Monitors())) {
    if (e.type >= 64 || (m.mask & (std::uint64_t{1} << e.type)) == 0) continue;
    Id answered = darwin::InvokeBlock<Id(Id)>(m.handler, current);
    Id next = retainedEventRef(answered);
    releaseEventRef(current);
    current = next;
    if (current == 0) return;
  }
  Id saved = std::exchange(gCurrentEvent, current);
  Id window = ObjectAs<EventObject>(current).window;
  if (window != 0) Send<void>(window, "sendEvent:", current);
  gCurrentEvent = saved;
  releaseEventRef(current);
}

void SetMouseLocation(CGPoint location) { gMouse = location; }
Id CurrentCursor() { return gCursor; }
Id WindowDragEvent(Id window) { return ObjectAs<WindowObject>(window).dragEvent; }

namespace {
// The cursors of the system the stand-in plays: it has neither the column
// and row resize cursors nor the diagonal and help cursors, so that every
// fallback of the program's cursor table shows.
constexpr char kArrow[] = "arrowCursor";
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

void DefineInput(darwin::Runtime& rt) {
  ClassBuilder<EventObject>::Reopen(rt, "NSEvent")
      .Method<&ClickCount>("clickCount")
      .Method<&ButtonNumber>("buttonNumber")
      .Method<&Pressure>("pressure")
      .Method<&ScrollingDeltaX>("scrollingDeltaX")
      .Method<&ScrollingDeltaY>("scrollingDeltaY")
      .Method<&HasPreciseDeltas>("hasPreciseScrollingDeltas")
      .Method<&Phase>("phase")
      .Method<&MomentumPhase>("momentumPhase")
      .Method<&Magnification>("magnification")
      .Method<&DeltaX>("deltaX")
      .Method<&DeltaY>("deltaY")
      .Method<&KeyCode>("keyCode")
      .Method<&Characters>("characters")
      .Method<&CharactersIgnoringModifiers>("charactersIgnoringModifiers")
      .Method<&IsARepeat>("isARepeat")
      .Method<&Timestamp>("timestamp")
      .Method<&EventWindow>("window")
      .Method<&CGEventOf>("CGEvent")
      .ClassMethod<&MouseLocation>("mouseLocation")
      .ClassMethod<&AddLocalMonitor>("addLocalMonitorForEventsMatchingMask:handler:")
      .ClassMethod<&RemoveMonitor>("removeMonitor:");
  ClassBuilder<ApplicationObject>::Reopen(rt, "NSApplication")
      .Method<&CurrentEvent>("currentEvent");
  ClassBuilder<WindowObject>::Reopen(rt, "NSWindow")
      .Method<&WindowSendEvent>("sendEvent:")
      .Method<&BackingScale>("backingScaleFactor")
      .Method<&WindowScreen>("screen")
      .Method<&ToScreen>("convertRectToScreen:")
      .Method<&FromScreen>("convertRectFromScreen:")
      .Method<&PerformDrag>("performWindowDragWithEvent:");
  ClassBuilder<darwin::Object>(rt, "NSCursor", "NSObject")
      .Property<Word>({.name = "name", .hold = darwin::Hold::Copy, .readOnly = true})
      .Property<Word>({.name = "image", .hold = darwin::Hold::Retain, .readOnly = true})
      .Property<CGPoint>({.name = "hotSpot", .readOnly = true})
      .Method<&SetCursor>("set")
      .Method<&InitCursor>("initWithImage:hotSpot:")
      .ClassMethod<&Cursor<kArrow>>(kArrow)
      .ClassMethod<&Cursor<kHand>>(kHand)
      .ClassMethod<&Cursor<kIBeam>>(kIBeam)
      .ClassMethod<&Cursor<kIBeamVertical>>(kIBeamVertical)
      .ClassMethod<&Cursor<kOpenHand>>(kOpenHand)
      .ClassMethod<&Cursor<kClosedHand>>(kClosedHand)
      .ClassMethod<&Cursor<kLeftRight>>(kLeftRight)
      .ClassMethod<&Cursor<kUpDown>>(kUpDown)
      .ClassMethod<&Cursor<kUp>>(kUp)
      .ClassMethod<&Cursor<kDown>>(kDown)
      .ClassMethod<&Cursor<kLeft>>(kLeft)
      .ClassMethod<&Cursor<kRight>>(kRight)
      .ClassMethod<&Cursor<kNotAllowed>>(kNotAllowed)
      .ClassMethod<&Cursor<kCrosshair>>(kCrosshair)
      .ClassMethod<&Cursor<kDragCopy>>(kDragCopy)
      .ClassMethod<&Cursor<kDragLink>>(kDragLink)
      .ClassMethod<&Cursor<kContextual>>(kContextual)
      .ClassMethod<&Cursor<kBusy>>(kBusy)
      .ClassMethod<&Cursor<kZoomIn>>(kZoomIn)
      .ClassMethod<&Cursor<kZoomOut>>(kZoomOut);
}

}  // namespace standin::appkit
