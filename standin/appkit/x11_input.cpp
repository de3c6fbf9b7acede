/*
 * Takes one X input report at a time and turns it into at most one AppKit event. XInputArrived
 * offers the report to the menu-bar strip and the banners first, then looks up the window and
 * hands over to button, motion or key. These fill in a new event and end in deliverEvent. Held
 * buttons, the last press and held modifier keys are kept between reports, so reports must come in
 * the order they happened.
 */
#include "standin/appkit/x11_input.h"

#include <X11/X.h>

#include <cmath>

#include "standin/appkit/application.h"
#include "standin/appkit/event.h"
#include "standin/appkit/menu_bar_strip.h"
#include "standin/appkit/notification_banners.h"
#include "standin/appkit/window.h"
#include "standin/appkit/window_server.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::Word;

// x is the X key code and mac the macOS one for the same place: {38, 0} means that X code 38,
// evdev 30, is macOS code 0.
struct KeyPlace {
  unsigned x;
  std::uint16_t mac;
};

// X key codes are evdev codes plus 8.
constexpr KeyPlace kKeys[] = {
    {9, 53},    {10, 18},   {11, 19},   {12, 20},   {13, 21},   {14, 23},   {15, 22},   {16, 26},
    {17, 28},   {18, 25},   {19, 29},   {20, 27},   {21, 24},   {22, 51},   {23, 48},   {24, 12},
    {25, 13},   {26, 14},   {27, 15},   {28, 17},   {29, 16},   {30, 32},   {31, 34},   {32, 31},
    {33, 35},   {34, 33},   {35, 30},   {36, 36},   {37, 55},   {38, 0},    {39, 1},    {40, 2},
    {41, 3},    {42, 5},    {43, 4},    {44, 38},   {45, 40},   {46, 37},   {47, 41},   {48, 39},
    {49, 50},   {50, 56},   {51, 42},   {52, 6},    {53, 7},    {54, 8},    {55, 9},    {56, 11},
    {57, 45},   {58, 46},   {59, 43},   {60, 47},   {61, 44},   {62, 60},   {64, 58},   {65, 49},
    {66, 57},   {67, 122},  {68, 120},  {69, 99},   {70, 118},  {71, 96},   {72, 97},   {73, 98},
    {74, 100},  {75, 101},  {76, 109},  {94, 10},   {95, 103},  {96, 111},  {104, 76},  {105, 54},
    {108, 61},  {110, 115}, {111, 126}, {112, 116}, {113, 123}, {114, 124}, {115, 119}, {116, 125},
    {117, 121}, {118, 114}, {119, 117}, {133, 59},  {134, 62},  {135, 110},
};

// Main thread only.
unsigned gButtons = 0;  // X buttons 1 to 3 held, as bits
// The last press, for counting double clicks. No X button has number 0, so the first press cannot
// match gLastButton and counts as 1.
double gLastPress = -1;
unsigned gLastButton = 0;
int gLastX = 0, gLastY = 0;
std::int64_t gClicks = 0;

// Closed windows are skipped, so a report that arrives after its window closed finds nothing and
// is dropped.
WindowObject* windowOf(XWindow x) {
  for (Id id : AllWindows()) {
    auto& w = darwin::ObjectAs<WindowObject>(id);
    if (w.x == x && !w.closed) return &w;
  }
  return nullptr;
}

bool isModifierKeyCode(std::uint16_t mac) { return mac >= 54 && mac <= 62; }

// Gives up the caller's reference to e, so its fields must be filled in before and e left alone
// after. The pool drains what handling this one event autoreleased.
void deliverEvent(EventObject& e) {
  void* pool = darwin::PoolPush();
  DeliverInput(e.AsId());
  darwin::Send<void>(e.AsId(), "release");
  darwin::PoolPop(pool);
}

// X counts y down from the top, AppKit up from the bottom: in a frame 328 high, y 28 becomes 300.
EventObject& pointer(WindowObject& w, Word type, const XInput& in) {
  EventObject& e = NewInputEvent(type, w.AsId());
  e.location = {double(in.x), w.frame.size.height - double(in.y)};
  e.modifierFlags = MacFlagsForX(in.state);
  return e;
}

void button(WindowObject& w, const XInput& in) {
  bool press = in.kind == XInput::ButtonPressed;
  unsigned b = in.detail;
  if (b >= 4 && b <= 7) {
    // X sends a press and a release for each wheel notch; taking only the press scrolls once per
    // notch. Returning from this branch also leaves the click count untouched.
    if (!press) return;
    EventObject& e = pointer(w, kScrollWheel, in);
    e.scrollingDeltaY = b == 4 ? 1 : b == 5 ? -1 : 0;
    e.scrollingDeltaX = b == 6 ? 1 : b == 7 ? -1 : 0;
    deliverEvent(e);
    return;
  }
  Word type;
  std::int64_t number;
  switch (b) {
    case 1:
      type = press ? kLeftMouseDown : kLeftMouseUp;
      number = 0;
      break;
    case 3:
      type = press ? kRightMouseDown : kRightMouseUp;
      number = 1;
      break;
    case 2:
      type = press ? kOtherMouseDown : kOtherMouseUp;
      number = 2;
      break;
    case 8:
      type = press ? kOtherMouseDown : kOtherMouseUp;
      number = 3;
      break;
    case 9:
      type = press ? kOtherMouseDown : kOtherMouseUp;
      number = 4;
      break;
    default:
      return;
  }
  // Kept for motion, which picks the drag type from these bits: left alone is 2, left and right
  // together 10.
  if (b <= 3) gButtons = press ? gButtons | (1u << b) : gButtons & ~(1u << b);
  if (press) {
    double now = NowSeconds();
    // Time and distance are measured from the previous press, not the first of the run. Presses on
    // one spot at 0, 0.3 and 0.6 s count 1, 2 and 3; one at 1.2 s starts again at 1.
    bool again = b == gLastButton && now - gLastPress < 0.5 && std::abs(in.x - gLastX) <= 4 &&
                 std::abs(in.y - gLastY) <= 4;
    gClicks = again ? gClicks + 1 : 1;
    gLastPress = now;
    gLastButton = b;
    gLastX = in.x;
    gLastY = in.y;
  }
  EventObject& e = pointer(w, type, in);
  e.buttonNumber = number;
  e.clickCount = gClicks;
  deliverEvent(e);
}

void motion(WindowObject& w, const XInput& in) {
  Word type = kMouseMoved;
  if ((gButtons & (1u << 1)) != 0) {
    type = kLeftMouseDragged;
  } else if ((gButtons & (1u << 3)) != 0) {
    type = kRightMouseDragged;
  } else if ((gButtons & (1u << 2)) != 0) {
    type = kOtherMouseDragged;
  }
  EventObject& e = pointer(w, type, in);
  if (type == kOtherMouseDragged) e.buttonNumber = 2;
  deliverEvent(e);
}

void key(WindowObject& w, const XInput& in) {
  std::optional<std::uint16_t> mac = MacKeyCodeForX(in.detail);
  if (!mac) return;
  bool press = in.kind == XInput::KeyPressed;
  Word flags = MacFlagsForX(in.state);
  if (isModifierKeyCode(*mac)) {
    // The state is from before the event: add or take away this key's own.
    static Word held = 0;
    Word device = DeviceFlagFor(*mac);
    // Each side is tracked so that releasing one key does not clear a flag its twin still holds:
    // with both Shifts down held is 0x6, and letting go of the right one leaves 0x2, so kFlagShift
    // stays.
    held = press ? held | device : held & ~device;
    // Of the X state only Caps Lock is kept here; the four flags with a left and a right key are
    // rebuilt from held below.
    Word generic =
        MacFlagsForX(in.state) & ~(kFlagShift | kFlagControl | kFlagOption | kFlagCommand);
    Word sides = 0;
    if ((held & (0x2 | 0x4)) != 0) sides |= kFlagShift;
    if ((held & (0x1 | 0x2000)) != 0) sides |= kFlagControl;
    if ((held & (0x20 | 0x40)) != 0) sides |= kFlagOption;
    if ((held & (0x8 | 0x10)) != 0) sides |= kFlagCommand;
    if (*mac == 57) {
      generic = press ? generic | kFlagCapsLock : generic & ~kFlagCapsLock;
    }
    EventObject& e = NewInputEvent(kFlagsChanged, w.AsId());
    e.keyCode = *mac;
    e.modifierFlags = generic | sides | held;
    deliverEvent(e);
    return;
  }
  EventObject& e = NewInputEvent(press ? kKeyDown : kKeyUp, w.AsId());
  e.keyCode = *mac;
  e.modifierFlags = flags;
  e.characters = in.text;
  e.charactersIgnoringModifiers = in.bare;
  deliverEvent(e);
}

}  // namespace

std::optional<std::uint16_t> MacKeyCodeForX(unsigned xKeyCode) {
  for (const KeyPlace& k : kKeys) {
    if (k.x == xKeyCode) return k.mac;
  }
  return std::nullopt;
}

Word MacFlagsForX(unsigned state) {
  Word flags = 0;
  if ((state & ShiftMask) != 0) flags |= kFlagShift;
  if ((state & LockMask) != 0) flags |= kFlagCapsLock;
  if ((state & ControlMask) != 0) flags |= kFlagCommand;
  if ((state & Mod1Mask) != 0) flags |= kFlagOption;
  if ((state & Mod4Mask) != 0) flags |= kFlagControl;
  return flags;
}

// Takes the mapped code, so the physical left Control, X code 37, comes in as 55 and gives 0x8.
Word DeviceFlagFor(std::uint16_t mac) {
  switch (mac) {
    case 59:
      return 0x1;  // left Control
    case 56:
      return 0x2;  // left Shift
    case 60:
      return 0x4;  // right Shift
    case 55:
      return 0x8;  // left Command
    case 54:
      return 0x10;  // right Command
    case 58:
      return 0x20;  // left Option
    case 61:
      return 0x40;  // right Option
    case 62:
      return 0x2000;  // right Control
    default:
      return 0;
  }
}

void XInputArrived(const XInput& in) {
  if (MenuBarStripInput(in) || NotificationBannerInput(in)) return;
  WindowObject* w = windowOf(in.window);
  if (w == nullptr) return;
  switch (in.kind) {
    case XInput::ButtonPressed:
      // Wheel notches scroll a window where it stands.
      if (in.detail >= 1 && in.detail <= 3) ServerPressed(*w);
      // windowOf returned an open window; this catches one that closed during ServerPressed, which
      // must get no click.
      if (w->closed) return;
      button(*w, in);
      return;
    case XInput::ButtonReleased:
      button(*w, in);
      return;
    case XInput::Moved:
      motion(*w, in);
      return;
    case XInput::Entered:
    case XInput::Left: {
      EventObject& e = pointer(*w, in.kind == XInput::Entered ? kMouseEntered : kMouseExited, in);
      deliverEvent(e);
      return;
    }
    case XInput::KeyPressed:
    case XInput::KeyReleased:
      key(*w, in);
      return;
  }
}

}  // namespace standin::appkit
