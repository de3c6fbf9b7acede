// Frame pacing of the engine: for each display tick, whether to hold it (the
// window is hidden), skip it (a slowed-down repaint is not due), repaint the
// existing tree without rebuilding it, or run a full frame; after each frame,
// what to ask for next; and the wake-up time that any thread may request.
//
// [SECTION] Display ticks
// [SECTION] Repaint-only frames
// [SECTION] After a frame
// [SECTION] Wake-ups
// [SECTION] Surface events that affect pacing

#include <cmath>
#include <mutex>

#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/frame_stats.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

constexpr base::Duration kEarlyRepaint = std::chrono::milliseconds(1);
constexpr base::Duration kPlanSlack = std::chrono::nanoseconds(999'999);

bool isSet(base::TimePoint t) { return t != base::TimePoint{}; }

// Kinds of surface events that are input: they keep an occluded window
// drawing and make the next frame a full one.
bool isInput(platform::SurfaceEventKind kind) {
  switch (kind) {
    case platform::EventPointerMove:
    case platform::EventPointerDown:
    case platform::EventPointerUp:
    case platform::EventPointerLeave:
    case platform::EventScroll:
    case platform::EventMagnify:
    case platform::EventKeyDown:
    case platform::EventKeyUp:
    case platform::EventModifiers:
    case platform::EventRawKeyDown:
    case platform::EventRawKeyUp:
    case platform::EventInsertText:
    case platform::EventComposition:
    case platform::EventCommand:
    case platform::EventFileDragOver:
    case platform::EventFileDragExit:
    case platform::EventFileDrop:
    case platform::EventAccessAction:
    case platform::EventDataDragOver:
    case platform::EventDataDragExit:
    case platform::EventDataDrop:
    case platform::EventWebViewPress:
    case platform::EventWebViewTabOut:
    case platform::EventWebViewKey:
      return true;
    case platform::EventFrame:
    case platform::EventResize:
    case platform::EventFocus:
    case platform::EventBlur:
    case platform::EventCommandEnabled:
    case platform::EventAccessibilityOn:
    case platform::EventShown:
    case platform::EventHidden:
    case platform::EventRendererReset:
      return false;
  }
  return false;
}

}  // namespace

// [SECTION] Display ticks

void engine::surfaceFrame() {
  if (holdFrame()) return;
  if (paceSkips()) {
    frameAt = {};
    float rate = host->refreshRate();
    if (host->framesAtOnce() && rate > 0) {
      auto period =
          base::Duration(static_cast<int64_t>(static_cast<double>(paceEvery) * 1e9 / rate));
      // The plan counts from pacedAt, not from this tick, so delays do not add up. At 120 Hz with
      // paceEvery 4 the period is 33,333,333 ns.
      pacedNext = pacedAt + period;
      repaintDue = pacedNext;
      host->repaintTimer(repaintDue);
    } else {
      host->requestFrame();
    }
    return;
  }

  base::TimePoint at = now();
  pacedAt = at;
  if (isSet(pacedNext)) {
    base::TimePoint planned = pacedNext;
    pacedNext = {};
    base::Duration lateness = at - planned;
    double rate = host->refreshRate();
    // A tick less than one refresh late is booked at its plan, which keeps the cadence steady; at
    // 120 Hz that is under 8.3 ms. A later one starts a new cadence from its own time.
    if (lateness >= -kPlanSlack && std::chrono::duration<double>(lateness).count() * rate < 1)
      pacedAt = planned;
  }

  surfaceSize s = size();
  bool sameSize = s.w == painted[0] && s.h == painted[1] && s.scale == painted[2];
  bool sameText = text == nullptr || text->Generation() == gen;
  // Repainting reuses the existing tree, so a different size, scale or text generation leads to a
  // full frame instead.
  if (redraw && !inFrame && c.root != nullptr && sameSize && sameText) {
    repaintFrame(s.w, s.h, s.scale);
    return;
  }
  runFrame();
}

bool engine::holdFrame() {
  if (input || inFrame || !host->occluded()) return false;
  held = true;
  // Dropping redraw makes the first tick after the hold a full frame.
  redraw = false;
  repaintDue = {};
  frameAt = {};
  host->repaintTimer({});
  return true;
}

bool engine::paceSkips() {
  float rate = host->refreshRate();
  if (!redraw || paceEvery < 2 || rate <= 0 || !isSet(pacedAt)) return false;
  // Half a refresh of tolerance absorbs jitter: paceEvery 4 at 120 Hz gives a window of 3.5 / 120
  // s, about 29.2 ms, so the tick at 25 ms is skipped and the one at 33.3 ms is served.
  float window = (static_cast<float>(paceEvery) - 0.5f) * 1e9f / rate;
  return static_cast<float>((now() - pacedAt).count()) < window;
}

void engine::pace(float wanted) {
  float rate = host->refreshRate();
  int every = 1;
  float cap = 0;
  if (wanted > 0 && rate > 0) {
    // The quotient is cut to a whole number of refreshes, so 120 Hz with 50 wanted gives 2 and a
    // cap of 60. The added 0.05 lets 59.94 / 30 = 1.998 count as 2.
    every = std::max(static_cast<int>(rate / wanted + 0.05f), 1);
    if (every >= 2) {
      cap = rate / static_cast<float>(every);
    } else {
      every = 1;
    }
  }
  paceEvery = every;
  if (cap != paceRate) {
    paceRate = cap;
    host->setFrameRate(cap);
  }
}

// [SECTION] Repaint-only frames

void engine::repaintFrame(float w, float h, float scale) {
  inFrame = true;
  // Runs endFrame on leaving the scope, after next and endStats.
  struct ending {
    engine* rt;
    ~ending() { rt->endFrame(); }
  } end{this};
  if (stats != nullptr) stats->begin(text);
  c.now = frameTime();
  if (text != nullptr) text->BeginFrame();

  // Requests are cleared before the steps run, so next sees only what this frame's painting asked
  // for.
  repainting = false;
  repaintAt = {};
  repaintRate = 0;
  repaintFull = false;
  // Read and cleared before the steps, so a mark they set counts for the following frame.
  bool wasUntracked = untracked;
  untracked = false;

  if (steps.reapplyPoses != nullptr) steps.reapplyPoses(*this);
  bool partial =
      !wasUntracked && steps.repaintParts != nullptr && steps.repaintParts(*this, w, h, scale);
  if (!partial && steps.paint != nullptr) paintMakingRoom(w, h, scale);
  if (stats != nullptr) stats->lap(kLapPaint);

  host->present(scene);
  if (stats != nullptr) stats->lap(kLapPresent);
  if (text != nullptr) text->EndFrame();
  next();
  endStats();
}

void engine::repaintNow() {
  if (!isSet(repaintDue) || now() < repaintDue - kEarlyRepaint) return;
  repaintDue = {};
  host->requestFrame();
}

// [SECTION] After a frame

void engine::next() {
  redraw = false;
  repaintDue = {};
  held = false;
  // The host is asked only when another frame is wanted. If it is occluded nothing is requested,
  // and held makes EventShown ask later.
  bool occluded = (animating || repainting || isSet(repaintAt)) && host->occluded();
  if (occluded) {
    held = true;
  } else if (animating) {
    // Animation comes before repaint requests and leaves redraw false, so that its next tick
    // rebuilds the tree.
    pace(0);
    host->requestFrame();
  } else if (repainting) {
    redraw = true;
    pace(repaintFull ? 0 : repaintRate);
    host->requestFrame();
  } else if (isSet(repaintAt)) {
    // No frame is requested yet: the timer set below leads to repaintNow, which asks once the time
    // has come.
    pace(0);
    redraw = true;
    repaintDue = repaintAt;
  } else {
    pace(0);
  }
  host->repaintTimer(repaintDue);
}

void engine::endStats() {
  if (stats == nullptr) return;
  std::string path;
  if (auto* described = dynamic_cast<framePathSource*>(host)) path = described->framePath();
  stats->end(frame, path, text);
}

// [SECTION] Wake-ups

void engine::scheduleAt(base::TimePoint t) {
  std::lock_guard lock(wakeMu);
  // A later time does not push back an earlier one: 2 s, 1 s and 3 s leave 1 s.
  if (!isSet(wakeAt) || t < wakeAt) wakeAt = t;
}

void engine::armTimer() {
  base::TimePoint at;
  {
    std::lock_guard lock(wakeMu);
    // Taken and cleared under one lock, so a time set by another thread is either in this round or
    // kept for the next. The host is called after the lock is released.
    at = wakeAt;
    wakeAt = {};
  }
  host->afterTimer(at);
}

// [SECTION] Surface events that affect pacing

bool engine::routeEvent(const platform::SurfaceEvent& ev) {
  // Ticks return before redraw is cleared below; otherwise no repaint-only frame could run.
  if (ev.Kind == platform::EventFrame) {
    surfaceFrame();
    return false;
  }
  redraw = false;
  if (isInput(ev.Kind)) input = true;
  if (ev.Kind == platform::EventShown) {
    shown = now();
    if (held || hiddenAsked) {
      held = false;
      requestFrame();
    }
  } else if (ev.Kind == platform::EventHidden && hiddenAsked) {
    // Without this mark holdFrame would hold the requested tick, and the view would not draw its
    // hidden state.
    input = true;
    requestFrame();
  }
  return steps.routeInput != nullptr && steps.routeInput(*this, ev);
}

void engine::changed() {
  redraw = false;
  // A repaint timer still running then finds no due time in repaintNow and does nothing.
  repaintDue = {};
  if (host != nullptr) host->requestFrame();
}

void engine::activeChanged() {
  if (!activeRead || inFrame) return;
  requestFrame();
}

void engine::themeChanged() {
  darkKnown = false;
  prefsKnown = false;
  requestFrame();
}

}  // namespace orvo::ui
