// Key presses, held keys and shortcut routing.
//
// [SECTION] Focus chain and claims
// [SECTION] Held keys
// [SECTION] Key press order
// [SECTION] Releases and modifier keys
// [SECTION] Routing and settling

#include "orvo/ui/input/keys.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/observers.h"
#include "orvo/ui/input/pointer.h"
#include "orvo/ui/input/value_drag.h"
#include "orvo/ui/scroll/scroll_input.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_key.h"
#include "orvo/ui/text/text_routing.h"

namespace orvo::ui {
namespace {

using platform::Modifiers;

// A typed prefix older than this starts again.
constexpr base::Duration kTypeAheadPause = std::chrono::seconds(1);

state* stateOf(engine& rt, uint64_t id) {
  auto found = rt.states.find(id);
  return found == rt.states.end() ? nullptr : found->second.get();
}

bool onlyShift(Modifiers m) { return (m & ~platform::ModShift) == 0; }

// The taker of a chord among regs: an element of the focus chain, innermost
// first; else the overlay registered with the highest serial (the later one
// on equal serials); else the window.
std::optional<shortcutReg> takerIn(const std::vector<shortcutReg>& regs,
                                   const std::vector<uint64_t>& chain, Modifiers mods,
                                   platform::Key key) {
  auto same = [&](const shortcutReg& r) { return r.mods == mods && r.key == key; };
  for (uint64_t id : chain) {
    for (const shortcutReg& r : regs) {
      if (same(r) && !r.overlay && r.id == id) return r;
    }
  }
  const shortcutReg* overlay = nullptr;
  for (const shortcutReg& r : regs) {
    if (same(r) && r.overlay && (overlay == nullptr || r.serial >= overlay->serial)) overlay = &r;
  }
  if (overlay != nullptr) return *overlay;
  for (const shortcutReg& r : regs) {
    if (same(r) && !r.overlay && r.id == 0) return r;
  }
  return std::nullopt;
}

}  // namespace

// [SECTION] Focus chain and claims

void focusChain(const engine& rt, std::vector<uint64_t>& out) {
  out.clear();
  const state* at = stateById(rt, rt.focused);
  // Bounded so that a broken parent chain cannot loop.
  for (size_t n = 0; at != nullptr && n <= rt.states.size(); n++) {
    out.push_back(at->id);
    at = at->parent == 0 ? nullptr : stateById(rt, at->parent);
  }
}

bool claimedBy(engine& rt, Modifiers mods, platform::Key key, bool withWindow) {
  focusChain(rt, rt.keyChain);
  for (const shortcutReg& r : rt.regs) {
    if (r.mods != mods || r.key != key || r.overlay) continue;
    if (withWindow && r.id == 0) return true;
    if (std::find(rt.keyChain.begin(), rt.keyChain.end(), r.id) != rt.keyChain.end()) return true;
  }
  return false;
}

// [SECTION] Held keys

namespace {

bool matches(const heldKey& a, const heldKey& b) {
  if (a.physical != platform::KeyNone && b.physical != platform::KeyNone)
    return a.physical == b.physical;
  return a.key == b.key;
}

void holdKey(engine& rt, heldKey k) {
  for (const heldKey& h : rt.keysHeld) {
    if (matches(h, k)) return;
  }
  rt.keysHeld.push_back(k);
  if (rt.keysRead) rt.requestFrame();
}

void releaseKey(engine& rt, heldKey k) {
  auto it = std::find_if(rt.keysHeld.begin(), rt.keysHeld.end(),
                         [&](const heldKey& h) { return matches(h, k); });
  if (it == rt.keysHeld.end()) return;
  rt.keysHeld.erase(it);
  if (rt.keysRead) rt.requestFrame();
}

void setMods(engine& rt, Modifiers mods) {
  if (rt.mods == mods) return;
  rt.mods = mods;
  rt.requestFrame();
}

InputEvent keyInput(InputKind kind, const platform::SurfaceEvent& ev, platform::Key key) {
  InputEvent in;
  in.Kind = kind;
  in.Key = key;
  in.PhysicalKey = ev.PhysicalKey;
  in.Code = ev.Code;
  in.Mods = ev.Mods;
  in.Repeat = ev.Repeat;
  return in;
}

// The focused element's raw handler, while the window has focus.
bool toFocused(engine& rt, const InputEvent& in) {
  if (!rt.windowFocused) return false;
  state* st = stateOf(rt, rt.focused);
  return st != nullptr && deliver(rt, *st, in);
}

}  // namespace

void addPlainClick(state& st) {
  if (st.releaseLater.due) {
    st.releaseLater.clicks++;
    st.releaseLater.clickMods = platform::ModNone;
  } else {
    st.clicks++;
    st.clickMods = platform::ModNone;
  }
}

void forgetKeys(engine& rt) {
  rt.byPosition.clear();
  if (rt.keysHeld.empty()) return;
  rt.keysHeld.clear();
  if (rt.keysRead) rt.requestFrame();
}

bool keyDown(engine& rt, platform::Key key) {
  rt.keysRead = true;
  if (key == platform::KeyNone) return false;
  return std::any_of(rt.keysHeld.begin(), rt.keysHeld.end(),
                     [&](const heldKey& h) { return h.key == key; });
}

std::vector<platform::Key> keysDown(engine& rt) {
  rt.keysRead = true;
  std::vector<platform::Key> out;
  for (const heldKey& h : rt.keysHeld) {
    if (std::find(out.begin(), out.end(), h.key) == out.end()) out.push_back(h.key);
  }
  return out;
}

// [SECTION] Key press order

namespace {

// List type-ahead on an element that navigates a list by keys; whether the
// key was taken.
bool typeAhead(engine& rt, state& st, Modifiers m, platform::Key k) {
  base::TimePoint now = rt.now();
  if (now - st.typedAt >= kTypeAheadPause) st.typed.clear();
  if (!onlyShift(m)) return false;
  char add = 0;
  if (k >= platform::Key0 && k <= platform::Key9)
    add = static_cast<char>('0' + (k - platform::Key0));
  if (k >= platform::KeyA && k <= platform::KeyZ)
    add = static_cast<char>('a' + (k - platform::KeyA));
  if (k == platform::KeySpace && !st.typed.empty()) add = ' ';
  if (add == 0) return false;
  st.typed.push_back(add);
  st.typedAt = now;
  st.typing = true;
  rt.typedInputs.push_back(&st);
  rt.requestFrame();
  return true;
}

// Toggles and radios, which their form labels activate, also give Enter to a
// window shortcut.
bool isToggle(const state& st) {
  return (st.flags & kFlagToggle) != 0 || st.role == kRoleCheckBox || st.role == kRoleSwitch;
}

// Enter or Space on a clickable focused element: a keyboard click.
bool keyClick(engine& rt, state& st, Modifiers m, platform::Key k) {
  if (m != platform::ModNone || (k != platform::KeyEnter && k != platform::KeySpace)) return false;
  if ((st.flags & kFlagPressTarget) == 0 || (st.flags & kFlagDisabled) != 0) return false;
  bool withWindow = k == platform::KeyEnter && isToggle(st);
  if (claimedBy(rt, m, k, withWindow)) return false;
  if (k == platform::KeySpace && st.role == kRoleLink) return false;
  addPlainClick(st);
  rt.focusVisible = true;
  rt.requestFrame();
  return true;
}

// Space, Enter and the vertical arrows open a focused menu button's menu
// from the keyboard; Up opens it at its last item.
bool menuButtonKey(engine& rt, state& st, Modifiers m, platform::Key k) {
  if (!st.menuButton || (st.flags & kFlagDisabled) != 0) return false;
  bool plain = m == platform::ModNone && (k == platform::KeySpace || k == platform::KeyEnter ||
                                          k == platform::KeyArrowUp || k == platform::KeyArrowDown);
  bool altDown = m == platform::ModAlt && k == platform::KeyArrowDown;
  if (!plain && !altDown) return false;
  if (claimedBy(rt, m, k, /*withWindow=*/false)) return false;
  rt.focusVisible = true;
  openMenuButton(rt, st, /*key=*/true, /*last=*/k == platform::KeyArrowUp);
  return true;
}

// A chord the focused field's editor wants goes to the editor's queue, ahead
// of shortcuts, so that a focused field keeps Cmd+C and the arrows for itself.
bool queueEditorKey(engine& rt, state& focused, const platform::SurfaceEvent& ev, Modifiers m,
                    platform::Key k) {
  if (focused.editor == nullptr || !focused.editor->wants(m, k, ev.Repeat)) return false;
  if ((focused.flags & kFlagSelectableText) != 0 && textSelectionKey(rt, focused, m, k)) {
    rt.requestFrame();
    return true;
  }
  editEvent queued;
  queued.kind = editEvent::keyKind;
  queued.mods = m;
  queued.key = k;
  queued.repeat = ev.Repeat;
  focused.editor->queue.push_back(std::move(queued));
  restartBlink(rt);
  rt.requestFrame();
  return true;
}

bool keyPress(engine& rt, const platform::SurfaceEvent& ev) {
  Modifiers m = ev.Mods;
  platform::Key k = ev.Key;
  platform::Key p = ev.PhysicalKey;
  constexpr Modifiers chordMods = platform::ModCtrl | platform::ModAlt | platform::ModSuper;
  // Shortcuts keep working on layouts whose key at this place gives no
  // Latin letter: the key counts by its position.
  if (k == platform::KeyNone && p != platform::KeyNone && (m & chordMods) != 0) {
    if (std::find(rt.byPosition.begin(), rt.byPosition.end(), p) == rt.byPosition.end())
      rt.byPosition.push_back(p);
    k = p;
  } else if (!ev.Repeat) {
    std::erase(rt.byPosition, p);
  }
  holdKey(rt, {k, p});
  observeFocus(rt, keyInput(InputKeyDown, ev, k));
  if (k == platform::KeyEscape && m == platform::ModNone && dragCancel(rt)) return true;

  state* focused = rt.windowFocused ? stateOf(rt, rt.focused) : nullptr;
  if (focused != nullptr && focused->input && !claimedBy(rt, m, k, /*withWindow=*/true) &&
      deliver(rt, *focused, keyInput(InputKeyDown, ev, k))) {
    restartBlink(rt);
    return true;
  }
  if (focused != nullptr && offerTextKey(rt, *focused, m, k, ev.Repeat)) return true;
  bool menuChord = (k == platform::KeyMenu && m == platform::ModNone) ||
                   (k == platform::KeyF10 && m == platform::ModShift);
  if (focused != nullptr && menuChord && !claimedBy(rt, m, k, /*withWindow=*/true) && menuKey(rt))
    return true;
  if (focused != nullptr && queueEditorKey(rt, *focused, ev, m, k)) return true;
  if (focused != nullptr && focused->listKeys && !claimedBy(rt, m, k, /*withWindow=*/true) &&
      typeAhead(rt, *focused, m, k)) {
    return false;
  }
  if (focused != nullptr && !claimedBy(rt, m, k, /*withWindow=*/false) && groupKey(rt, m, k))
    return false;
  if (k == platform::KeyTab && onlyShift(m) && !claimedBy(rt, m, k, /*withWindow=*/true)) {
    moveFocus(rt, /*backwards=*/m == platform::ModShift);
    rt.requestFrame();
    return false;
  }
  if (focused != nullptr && menuButtonKey(rt, *focused, m, k)) return false;
  if (focused != nullptr && keyClick(rt, *focused, m, k)) return false;
  if (!claimedBy(rt, m, k, /*withWindow=*/true) && scrollKey(rt, m, k)) return false;
  rt.keys.push_back({m, k, ev.Repeat, /*retried=*/false});
  rt.requestFrame();
  return false;
}

}  // namespace

// [SECTION] Releases and modifier keys

bool keyEventIn(engine& rt, const platform::SurfaceEvent& ev) {
  setMods(rt, ev.Mods);
  switch (ev.Kind) {
    case platform::EventKeyDown:
      return keyPress(rt, ev);
    case platform::EventKeyUp: {
      platform::Key k = ev.Key;
      bool byPlace = std::find(rt.byPosition.begin(), rt.byPosition.end(), ev.PhysicalKey) !=
                     rt.byPosition.end();
      if (k == platform::KeyNone && byPlace) k = ev.PhysicalKey;
      std::erase(rt.byPosition, ev.PhysicalKey);
      releaseKey(rt, {k, ev.PhysicalKey});
      observeFocus(rt, keyInput(InputKeyUp, ev, k));
      (void)toFocused(rt, keyInput(InputKeyUp, ev, k));
      return false;
    }
    case platform::EventRawKeyDown:
    case platform::EventRawKeyUp: {
      InputKind kind = ev.Kind == platform::EventRawKeyDown ? InputKeyDown : InputKeyUp;
      InputEvent in = keyInput(kind, ev, platform::KeyNone);
      observeFocus(rt, in);
      return toFocused(rt, in);
    }
    default:
      return false;
  }
}

// [SECTION] Routing and settling

void routeKeys(engine& rt) {
  rt.unrouted.clear();
  rt.shortcutRepeat = false;
  if (rt.keys.empty() && rt.retried.empty()) return;
  focusChain(rt, rt.keyChain);
  std::vector<keyEvent> queue;
  queue.reserve(rt.retried.size() + rt.keys.size());
  queue.insert(queue.end(), rt.retried.begin(), rt.retried.end());
  queue.insert(queue.end(), rt.keys.begin(), rt.keys.end());
  rt.retried.clear();
  rt.keys.clear();
  for (size_t i = 0; i < queue.size(); i++) {
    const keyEvent& k = queue[i];
    std::optional<shortcutReg> taker = takerIn(rt.regs, rt.keyChain, k.mods, k.key);
    if (!taker) {
      rt.unrouted.push_back({0, k.mods, k.key, false, 0, k.retried, k.repeat});
      continue;
    }
    bool busy = std::any_of(rt.delivered.begin(), rt.delivered.end(),
                            [&](const shortcutReg& d) { return d.id == taker->id; });
    if (busy) {
      // One chord per taker and frame: this one and all after it wait.
      rt.keys.assign(queue.begin() + static_cast<std::ptrdiff_t>(i), queue.end());
      return;
    }
    rt.delivered.push_back(
        {taker->id, k.mods, k.key, taker->overlay, taker->serial, k.retried, k.repeat});
  }
}

void settleKeys(engine& rt) {
  focusChain(rt, rt.keyChain);
  for (const shortcutReg& u : rt.unrouted) {
    if (takerIn(rt.nextRegs, rt.keyChain, u.mods, u.key)) {
      if (!u.retried) rt.retried.push_back({u.mods, u.key, u.repeat, /*retried=*/true});
      continue;
    }
    if (u.key == platform::KeyEscape && u.mods == platform::ModNone && rt.host != nullptr)
      rt.host->escape();
  }
  rt.unrouted.clear();
  // Runs inside the frame, where requestFrame would be covered by it.
  if ((!rt.retried.empty() || !rt.keys.empty()) && rt.host != nullptr) rt.host->requestFrame();
}

}  // namespace orvo::ui
