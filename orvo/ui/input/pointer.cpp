// Event entry and pointer input: what each surface event kind does, the
// pointer device, hit chains and hover, press and release with click
// counting, and the end of a press.
//
// [SECTION] Helpers
// [SECTION] Hit chain and hover
// [SECTION] Raw delivery
// [SECTION] Pointer moves
// [SECTION] Press
// [SECTION] Release and the end of a press
// [SECTION] Event entry

#include "orvo/ui/input/pointer.h"

#include <algorithm>
#include <string>

#include "base/std_log.h"
#include "orvo/ui/access/access.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/keys.h"
#include "orvo/ui/input/observers.h"
#include "orvo/ui/input/value_drag.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/scroll/scroll_input.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_routing.h"

namespace orvo::ui {
namespace {

// [SECTION] Helpers

// Flags that make an element a press target.
constexpr uint32_t kPressFlags = kFlagPressTarget | kFlagFocusable | kFlagTextField |
                                 kFlagDragsWindow | kFlagTracksPointer | kFlagDraggable |
                                 kFlagSelectableText;
// Flags that make an element a focus candidate of a press.
constexpr uint32_t kFocusFlags = kFlagFocusable | kFlagTextField | kFlagSelectableText;
// A pressed element with any of these sees every move as it happens.
constexpr uint32_t kMoveReaders =
    kFlagTextField | kFlagTracksPointer | kFlagDraggable | kFlagSelectableText;
// Highest button number kept in the held-button bits.
constexpr int kMaxButtons = 8;

state* stateOf(engine& rt, uint64_t id) {
  auto found = rt.states.find(id);
  return found == rt.states.end() ? nullptr : found->second.get();
}

bool committedEnabled(const state& st) { return (st.flags & kFlagDisabled) == 0; }

bool anyFlag(engine& rt, const std::vector<uint64_t>& chain, uint32_t flags) {
  for (uint64_t id : chain) {
    const state* st = stateOf(rt, id);
    if (st != nullptr && (st->flags & flags) != 0) return true;
  }
  return false;
}

// Changes the known modifiers; a change asks for a frame.
void setMods(engine& rt, platform::Modifiers mods) {
  if (rt.mods == mods) return;
  rt.mods = mods;
  rt.requestFrame();
}

// A surface kind whose handling belongs to a part of the toolkit that is not
// there yet: answered as not consumed, and said once per window.
bool notHandled(engine& rt, platform::SurfaceEventKind kind) {
  uint64_t bit = uint64_t{1} << (kind & 63);
  if ((rt.unhandledKinds & bit) == 0) {
    rt.unhandledKinds |= bit;
    base::Printf("ui: surface events of kind {} are not handled yet", static_cast<int>(kind));
  }
  return false;
}

InputEvent pointerEvent(InputKind kind, int button, int clicks, platform::Modifiers mods) {
  InputEvent ev;
  ev.Kind = kind;
  ev.Button = button;
  ev.Clicks = clicks;
  ev.Mods = mods;
  return ev;
}

// Makes st hold the press of button b with count clicks.
void hold(engine& rt, state& st, int b, int clicks, platform::Modifiers m) {
  rt.pressed = &st;
  rt.pressButton = b;
  rt.pressClicks = clicks;
  st.pressed = true;
  st.pressButton = b;
  st.pressMods = m;
  scene::Vec2 at = st.local(rt.pointerX, rt.pointerY);
  st.pressX = at.X;
  st.pressY = at.Y;
  st.pressPointer = rt.pointerType;
  st.pressPressure = rt.pressure;
  st.pressPending = true;
  st.drag.reset(rt.pointerX, rt.pointerY, rt.now());
}

}  // namespace

// [SECTION] Hit chain and hover

void hitChain(engine& rt, float x, float y, std::vector<uint64_t>& out) {
  out.clear();
  // The host is asked for the window's size once per chain, not per region.
  if (!insideWindow(rt, x, y)) return;
  for (auto it = rt.hits.rbegin(); it != rt.hits.rend(); ++it) {
    const Rect& reach = it->reach;
    if (x < reach.X || y < reach.Y || x > reach.X + reach.W || y > reach.Y + reach.H) continue;
    if (!containsInWindow(rt, *it->st, it->r, x, y)) continue;
    // Committed parent ids lead to the root; the walk is bounded so that a
    // broken chain cannot loop.
    const state* at = it->st;
    for (size_t n = 0; at != nullptr && n <= rt.states.size(); n++) {
      out.push_back(at->id);
      at = at->parent == 0 ? nullptr : stateOf(rt, at->parent);
    }
    std::reverse(out.begin(), out.end());
    return;
  }
}

bool setHover(engine& rt, std::vector<uint64_t>& chain) {
  if (chain == rt.hover) return false;
  std::swap(rt.hover, chain);
  constexpr uint32_t readers = kFlagTracksHover | kFlagTracksPointer;
  if (anyFlag(rt, rt.hover, readers) || anyFlag(rt, chain, readers)) rt.requestFrame();
  rt.updateCursor();
  return true;
}

bool pointerOn(engine& rt, const state& st) {
  float x = rt.pointerX, y = rt.pointerY;
  if (st.releaseLater.due) {
    x = st.releaseLater.x;
    y = st.releaseLater.y;
  }
  return contains(rt, st, {st.x, st.y, st.w, st.h}, x, y);
}

void rehover(engine& rt) {
  if (rt.pressed != nullptr || rt.scrollDrag != nullptr) return;
  if (rt.pointerIn) {
    hitChain(rt, rt.pointerX, rt.pointerY, rt.chain);
  } else {
    rt.chain.clear();
  }
  // Runs at the end of a frame, where requestFrame would be covered by the
  // running frame: the host is asked directly.
  if (setHover(rt, rt.chain) && anyFlag(rt, rt.hover, kFlagTracksHover) && rt.host != nullptr)
    rt.host->requestFrame();
}

// [SECTION] Raw delivery

bool deliver(engine& rt, state& st, InputEvent ev) {
  if (!st.input) return false;
  scene::Vec2 at = st.local(rt.pointerX, rt.pointerY);
  ev.X = at.X;
  ev.Y = at.Y;
  ev.Time = rt.now();
  if (ev.Kind == InputPointerDown || ev.Kind == InputPointerUp || ev.Kind == InputPointerMove) {
    ev.Pointer = rt.pointerType;
    ev.Pressure = rt.pressure;
  }
  if (ev.Kind == InputScroll) {
    scene::Vec2 v = st.vector(rt.pointerX, rt.pointerY, ev.DX, ev.DY);
    ev.DX = v.X;
    ev.DY = v.Y;
  }
  // The handler may change the element's handler; the call keeps its own.
  inputHandler fn = st.input;
  if (!fn(ev)) return false;
  rt.requestFrame();
  return true;
}

// [SECTION] Pointer moves

namespace {

void deviceUpdate(engine& rt, const platform::SurfaceEvent& ev) {
  if (ev.Button >= 0 && ev.Button < kMaxButtons) {
    auto bit = static_cast<uint8_t>(1u << ev.Button);
    if (ev.Kind == platform::EventPointerDown) rt.buttons |= bit;
    if (ev.Kind == platform::EventPointerUp) rt.buttons &= static_cast<uint8_t>(~bit);
  }
  float pressure = 0;
  if (rt.buttons != 0) {
    pressure = static_cast<float>(std::clamp(ev.Pressure, 0.0, 1.0));
    if (pressure == 0) pressure = 0.5f;
  }
  if (ev.Kind == platform::EventPointerMove && pressure != rt.pressure) rt.pressureMoved = true;
  rt.pressure = pressure;
  rt.pointerType = ev.Pointer;
  if (rt.pressed != nullptr && ev.Kind == platform::EventPointerMove) {
    rt.pressed->pressPointer = rt.pointerType;
    rt.pressed->pressPressure = rt.pressure;
  }
}

// Whether the move from (x0, y0) to (x1, y1) crossed the edge of a hover
// reader in the hover chain.
bool crossedHoverReader(engine& rt, float x0, float y0, float x1, float y1) {
  for (uint64_t id : rt.hover) {
    const state* st = stateOf(rt, id);
    if (st == nullptr || (st->flags & kFlagTracksHover) == 0) continue;
    scene::Rect box{st->x, st->y, st->w, st->h};
    if (contains(rt, *st, box, x0, y0) != contains(rt, *st, box, x1, y1)) return true;
  }
  return false;
}

void pointerMove(engine& rt, float x, float y) {
  if (rt.scrollDrag != nullptr) {
    scrollThumbMove(rt, x, y);
    return;
  }
  state* pressed = rt.pressed;
  if (pressed != nullptr && rt.pointerIn) {
    float dx = x - rt.pointerX, dy = y - rt.pointerY;
    scene::Vec2 v = pressed->vector(rt.pointerX, rt.pointerY, dx, dy);
    pressed->dragX += v.X;
    pressed->dragY += v.Y;
    pressed->drag.move(v.X, v.Y, dx, dy, rt.now());
    // A selection drag in a field follows the pointer.
    if (pressed->editor != nullptr && pressed->editor->dragging) {
      scene::Vec2 at = pressed->local(x, y);
      pressed->editor->drag(at.X, at.Y);
    }
    if (rt.textSel.dragging) moveTextSelection(rt, x, y);
    if ((pressed->flags & kMoveReaders) != 0 ||
        crossedHoverReader(rt, rt.pointerX, rt.pointerY, x, y))
      rt.requestFrame();
  }
  bool moved = x != rt.pointerX || y != rt.pointerY || rt.pressureMoved;
  rt.pressureMoved = false;
  rt.pointerX = x;
  rt.pointerY = y;
  rt.pointerIn = true;
  if (pressed == nullptr) {
    hitChain(rt, x, y, rt.chain);
    // The cursor follows the pointer even over an unchanged chain.
    if (!setHover(rt, rt.chain)) rt.updateCursor();
  }
  if (!moved) return;
  if (pressed != nullptr) dragMove(rt, x, y);
  if (pressed != nullptr) {
    (void)deliver(rt, *pressed, pointerEvent(InputPointerMove, rt.pressButton, 0, rt.mods));
  } else {
    for (auto it = rt.hover.rbegin(); it != rt.hover.rend(); ++it) {
      state* st = stateOf(rt, *it);
      if (st == nullptr || !st->input || !committedEnabled(*st)) continue;
      (void)deliver(rt, *st, pointerEvent(InputPointerMove, -1, 0, rt.mods));
      break;
    }
  }
  if (anyFlag(rt, rt.hover, kFlagTracksPointer)) rt.requestFrame();
}

}  // namespace

// [SECTION] Press

namespace {

void release(engine& rt, int b, int c);

void press(engine& rt, const platform::SurfaceEvent& ev) {
  int b = ev.Button;
  int c = ev.Clicks > 0 ? ev.Clicks : 1;
  platform::Modifiers m = ev.Mods;

  InputEvent seen = pointerEvent(InputPointerDown, b, c, m);
  seen.Pointer = rt.pointerType;
  seen.Pressure = rt.pressure;
  observePointer(rt, seen);

  hitChain(rt, rt.pointerX, rt.pointerY, rt.chain);
  setHover(rt, rt.chain);
  rt.endedPress = nullptr;
  rt.pressDragger = 0;
  rt.downs.push_back(rt.hover.empty() ? 0 : rt.hover.back());

  if (b == 0 && scrollbarPress(rt, rt.hover, rt.pointerX, rt.pointerY)) return;

  state* target = nullptr;
  state* focusCandidate = nullptr;
  state* raw = nullptr;
  state* counted = nullptr;
  bool keepsFocus = false;
  for (auto it = rt.hover.rbegin(); it != rt.hover.rend(); ++it) {
    state* st = stateOf(rt, *it);
    if (st == nullptr) continue;
    bool enabled = committedEnabled(*st);
    if (target == nullptr && (st->flags & kPressFlags) != 0) target = st;
    if (focusCandidate == nullptr && enabled && (st->flags & kFocusFlags) != 0) focusCandidate = st;
    if (raw == nullptr && enabled && st->input) raw = st;
    if (counted == nullptr && (st == target || st == raw)) counted = st;
    if ((st->flags & kFlagKeepsFocus) != 0) keepsFocus = true;
  }

  if (b == 0 && !keepsFocus) {
    uint64_t next = focusCandidate != nullptr ? focusCandidate->id : 0;
    if (next != rt.focused) {
      focusOn(rt, next);
      rt.focusVisible = false;
    }
  }

  // The platform decides which presses form a sequence; the count only
  // restarts when the press lands on another element.
  uint64_t id = counted != nullptr ? counted->id : 0;
  if (id != rt.lastPress.prev || rt.lastPress.base >= c) rt.lastPress.base = c - 1;
  rt.lastPress.id = id;
  int clicks = c - rt.lastPress.base;

  if (raw != nullptr && deliver(rt, *raw, pointerEvent(InputPointerDown, b, clicks, m))) {
    hold(rt, *raw, b, clicks, m);
    return;
  }

  rt.requestFrame();
  if (b == 1 && menuPress(rt, rt.hover, rt.pointerX, rt.pointerY)) return;
  if (target == nullptr) return;
  if (b == 0 && target->menuButton && committedEnabled(*target)) {
    openMenuButton(rt, *target, /*key=*/false);
    return;
  }
  constexpr uint32_t others = kPressFlags & ~kFlagDragsWindow;
  if (b == 0 && (target->flags & kFlagDragsWindow) != 0 && (target->flags & others) == 0) {
    if (rt.host == nullptr) return;
    if (clicks == 2) {
      rt.host->titleBarDoubleClicked();
    } else {
      rt.host->startDrag();
    }
    return;
  }
  hold(rt, *target, b, clicks, m);
  if (b == 0) rt.pressDragger = pressDragger(rt, rt.hover, *target);
  if (b == 0 && clicks == 2) target->doubleClicks++;
  // A press inside a selectable container selects across its texts; a
  // field or a text selectable on its own selects with its editor.
  if (b == 0 && pressTextSelection(rt, *target, m, clicks, rt.pointerX, rt.pointerY)) return;
  if (target->editor != nullptr) {
    target->editor->press(clicks, b, target->pressX, target->pressY, (m & platform::ModShift) != 0);
    restartBlink(rt);
  }
}

// Handles a press, then the releases that arrived while it was handled.
void pressThenReleases(engine& rt, const platform::SurfaceEvent& ev) {
  rt.downing++;
  press(rt, ev);
  rt.downing--;
  if (rt.downing > 0) return;
  while (!rt.ups.empty()) {
    auto [b, c] = rt.ups.front();
    rt.ups.erase(rt.ups.begin());
    release(rt, b, c);
  }
}

// [SECTION] Release and the end of a press

void release(engine& rt, int b, int c) {
  if (rt.downing > 0) {
    rt.ups.emplace_back(b, c);
    return;
  }
  InputEvent seen = pointerEvent(InputPointerUp, b, std::max(c, 1), rt.mods);
  seen.Pointer = rt.pointerType;
  seen.Pressure = rt.pressure;
  observePointer(rt, seen);
  if (scrollThumbEnd(rt)) return;

  state* st = rt.pressed;
  int clicks = st != nullptr && b == rt.pressButton ? rt.pressClicks : c;
  if (st != nullptr && st->input) {
    (void)deliver(rt, *st, pointerEvent(InputPointerUp, b, std::max(clicks, 1), rt.mods));
  }
  if (st == nullptr || b != rt.pressButton) return;
  if (rt.textSel.dragging) moveTextSelection(rt, rt.pointerX, rt.pointerY, /*release=*/true);

  rt.pressed = nullptr;
  if (dragEnd(rt)) {
    // A drag ended: the press lets go without a click.
    st->pressed = false;
    st->releaseLater = {};
    hitChain(rt, rt.pointerX, rt.pointerY, rt.chain);
    setHover(rt, rt.chain);
    rt.requestFrame();
    return;
  }
  if (st->editor != nullptr && st->editor->dragging) {
    scene::Vec2 at = st->local(rt.pointerX, rt.pointerY);
    st->editor->drag(at.X, at.Y);
    st->editor->dragging = false;
  }
  base::TimePoint now = rt.now();
  st->releaseLater = {};
  st->releaseLater.due = true;
  st->releaseLater.released = b == 0 && st->drag.n > 1;
  st->releaseLater.x = rt.pointerX;
  st->releaseLater.y = rt.pointerY;
  dragVelocity v = st->drag.velocity(now);
  st->releaseVX = v.x;
  st->releaseVY = v.y;
  st->releaseWX = v.wx;
  st->releaseWY = v.wy;

  if (committedEnabled(*st) &&
      contains(rt, *st, {st->x, st->y, st->w, st->h}, rt.pointerX, rt.pointerY)) {
    // Moving a drag source 4 points makes the press a drag, not a click.
    if (b == 0 && !(dragSource(*st) && st->drag.far)) st->releaseLater.clicks++;
    if (b == 1) st->releaseLater.rightClicks++;
    st->releaseLater.clickMods = st->pressMods;
  }

  if (st->dragX != 0 || st->dragY != 0) {
    // The last movement is read first; the release follows a pass later.
    rt.endedPress = st;
  } else {
    st->pressed = false;
    st->released = st->releaseLater.released;
    st->clicks += st->releaseLater.clicks;
    st->rightClicks += st->releaseLater.rightClicks;
    if (st->releaseLater.clicks > 0 || st->releaseLater.rightClicks > 0)
      st->clickMods = st->releaseLater.clickMods;
    st->releaseLater = {};
  }
  hitChain(rt, rt.pointerX, rt.pointerY, rt.chain);
  setHover(rt, rt.chain);
  rt.requestFrame();
}

void windowFocus(engine& rt, bool on) {
  if (rt.windowFocused != on) {
    rt.windowFocused = on;
    if (rt.focusRead) rt.requestFrame();
  }
  if (on) {
    restartBlink(rt);
    return;
  }
  setMods(rt, platform::ModNone);
  forgetKeys(rt);
  rt.buttons = 0;
  rt.pressure = 0;
  if (rt.pressed == nullptr) return;
  scene::Vec2 at = rt.pressed->local(rt.pointerX, rt.pointerY);
  endPress(rt, rt.pressed->input, at.X, at.Y);
  rt.pressed = nullptr;
  rt.requestFrame();
}

}  // namespace

void endPress(engine& rt, const inputHandler& fn, float x, float y) {
  state* st = rt.pressed;
  if (st == nullptr) return;
  st->pressed = false;
  if (!fn) return;
  InputEvent ev = pointerEvent(InputPointerUp, rt.pressButton, rt.pressClicks, rt.mods);
  ev.X = x;
  ev.Y = y;
  ev.Pointer = rt.pointerType;
  ev.Pressure = rt.pressure;
  ev.Time = rt.now();
  // The handler is a copy: it may replace the element's own.
  inputHandler call = fn;
  (void)call(ev);
}

// [SECTION] Event entry

bool routeInput(engine& rt, const platform::SurfaceEvent& ev) {
  using namespace platform;
  auto x = static_cast<float>(ev.X);
  auto y = static_cast<float>(ev.Y);
  if (rt.contentZoom != 0 && rt.contentZoom != 1) {
    x /= rt.contentZoom;
    y /= rt.contentZoom;
  }
  if (ev.Kind == EventPointerDown || ev.Kind == EventWebViewPress) {
    rt.lastPress.prev = rt.lastPress.id;
    rt.lastPress.id = 0;
  }
  switch (ev.Kind) {
    case EventPointerMove:
    case EventPointerDown:
    case EventPointerUp:
    case EventScroll:
    case EventMagnify:
      rt.mods = ev.Mods;
      break;
    default:
      break;
  }

  switch (ev.Kind) {
    case EventFrame:  // ticks take the frame path before reaching here
      return false;
    case EventResize:
      rt.requestFrame();
      return false;
    case EventPointerMove:
      deviceUpdate(rt, ev);
      pointerMove(rt, x, y);
      return false;
    case EventPointerDown:
      rt.pointerType = ev.Pointer;
      pointerMove(rt, x, y);
      deviceUpdate(rt, ev);
      pressThenReleases(rt, ev);
      return false;
    case EventPointerUp:
      deviceUpdate(rt, ev);
      pointerMove(rt, x, y);
      release(rt, ev.Button, ev.Clicks);
      return false;
    case EventPointerLeave:
      rt.pointerIn = false;
      if (rt.pressed != nullptr) {
        rt.requestFrame();
      } else {
        rt.chain.clear();
        setHover(rt, rt.chain);
      }
      return false;
    case EventScroll:
      pointerMove(rt, x, y);
      return scrollInput(rt, ev);
    case EventMagnify:
      pointerMove(rt, x, y);
      return zoomInput(rt, ev);
    case EventKeyDown:
    case EventKeyUp:
    case EventModifiers:
    case EventRawKeyDown:
    case EventRawKeyUp:
      return keyEventIn(rt, ev);
    case EventFocus:
      windowFocus(rt, /*on=*/true);
      return false;
    case EventBlur:
      windowFocus(rt, /*on=*/false);
      return false;
    case EventFileDragOver:
      return fileDrag(rt, x, y);
    case EventFileDragExit:
      (void)fileDrag(rt, -1, -1);
      return false;
    case EventFileDrop:
      return fileDrop(rt, ev.Files, x, y);
    case EventDataDragOver:
      return dataDragOver(rt, ev.Drag, x, y);
    case EventDataDragExit:
      clearDataOver(rt);
      return false;
    case EventDataDrop:
      return dataDrop(rt, ev.Drag, x, y);
    case EventShown:
    case EventHidden:
      return false;
    case EventWebViewPress:
      rt.webViewPress(ev.Button, x, y);
      return false;
    case EventInsertText:
    case EventComposition:
    case EventCommand:
    case EventCommandEnabled:
      return textEventIn(rt, ev);
    case EventAccessibilityOn:
      accessibilityOn(rt);
      return false;
    case EventAccessAction:
      accessAction(rt, ev);
      return false;
    case EventRendererReset:
    case EventWebViewTabOut:
    case EventWebViewKey:
      return notHandled(rt, ev.Kind);
  }
  return false;
}

}  // namespace orvo::ui
