// Presenting frames: whether a frame is drawn at all, whole or over the
// damaged rectangles only, into which drawable and how it is shown. Frames
// go out asynchronously, with the next drawable fetched ahead on a thread of
// its own, unless the layer changes or holes are punched, when they are
// presented with the window's Core Animation transaction. Two idle seconds
// give the GPU memory back.

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/go.h"
#include "orvo/internal/gpu/metal/state.h"

namespace orvo::gpu::metal::detail {
namespace {

// The class run passes for its own thread, since a frame may be waiting for the drawable that
// thread fetches.
constexpr unsigned kQoSUserInteractive = 33;
constexpr double kIdleSeconds = 2;
// In seconds, over thirty years: a timer set this far ahead is parked, and can be armed again by
// moving its date.
constexpr double kFarAway = 1e9;
constexpr uint64_t kSweepEvery = 120;

// Core Foundation's CFRunLoopTimerContext.
struct timerContext {
  Word version = 0;
  void* info = nullptr;
  const void* (*retain)(const void*) = nullptr;
  void (*release)(const void*) = nullptr;
  Id (*copyDescription)(const void*) = nullptr;
};

// The trim timers' renderers by handle; the timer's context holds the
// handle, never the renderer.
struct trimRegistry {
  std::mutex mu;
  // The last handle given out. armTrim increments it before use, so the first handle is 1 and 0
  // never names a renderer.
  uint64_t next = 0;
  std::map<uint64_t, State*> renderers;
};

// Allocated once and never destroyed, so static destruction at exit cannot take the map or its
// mutex from under a late callout.
trimRegistry& registry() {
  static trimRegistry* r = new trimRegistry();
  return *r;
}

// info is the handle itself, carried in a pointer's bits, and must not be dereferenced. A handle
// that stopPresenting has erased finds no entry, and the callout then does nothing.
void trimFired(Id, void* info) {
  State* s = nullptr;
  {
    trimRegistry& r = registry();
    std::lock_guard lock(r.mu);
    auto it = r.renderers.find(reinterpret_cast<uint64_t>(info));
    if (it != r.renderers.end()) s = it->second;
  }
  if (s != nullptr) trimIfIdle(*s);
}

double now(const State& s) { return s.platform->fn.CFAbsoluteTimeGetCurrent(); }

// Turns implicit animations off, so that a new frame, scale or drawable size takes effect at once
// instead of being animated by Core Animation.
template <class F>
void inTransaction(F&& fn) {
  Id transaction = darwin::classNamed("CATransaction");
  send(transaction, "begin");
  send(transaction, "setDisableActions:", true);
  fn();
  send(transaction, "commit");
}

darwin::NSRect superBounds(const State& s) {
  return darwin::sendTyped<darwin::NSRect()>(s.superlayer, "bounds");
}

bool hasHole(const scene::Scene& sc) {
  for (const scene::Op& op : sc.Ops) {
    if (op.Kind == scene::OpKind::kHole) return true;
  }
  return false;
}

// The presenter's task: serves one request at a time.
void run(std::shared_ptr<presenter> p) {
  if (p->setQoS != nullptr) p->setQoS(kQoSUserInteractive, 0);
  for (;;) {
    {
      std::unique_lock lock(p->mu);
      p->request.wait(lock, [&] { return p->requested || p->closed; });
      // A request made before closing is still served; the loop ends only when the presenter is
      // closed and nothing is requested.
      if (!p->requested) break;
      p->requested = false;
    }
    // nextDrawable can block until the layer has a free drawable, so it runs with the mutex
    // released. The retain carries the autoreleased drawable past the end of this pool.
    Id drawable = pool([&] {
      Id d = send(p->layer, "nextDrawable");
      return d == 0 ? Id{0} : darwin::retain(d);
    });
    std::function<void()> wake;
    {
      std::lock_guard lock(p->mu);
      p->drawable = drawable;
      p->fetching = false;
      // Moved out under the lock but called after it: the work fetchedHook posts calls fetching,
      // which takes the same mutex.
      wake = std::move(p->wake);
      p->wake = nullptr;
      p->done.notify_all();
    }
    if (wake) wake();
  }
  std::lock_guard lock(p->mu);
  p->running = false;
  p->done.notify_all();
}

// Asks for one drawable ahead, and does nothing while one is being fetched or still held. The
// first call fixes the layer and starts the thread, which keeps the presenter alive through its
// own shared reference.
void start(presenter& p, const std::shared_ptr<presenter>& shared, Id layer) {
  std::lock_guard lock(p.mu);
  if (p.fetching || p.drawable != 0 || p.closed) return;
  p.fetching = true;
  if (!p.started) {
    p.started = true;
    p.running = true;
    p.layer = layer;
    base::GoThread("metal presenter", [shared] { run(shared); });
  }
  p.requested = true;
  p.request.notify_one();
}

// True when no fetch is under way, even if the last one brought nothing. Otherwise wake is stored
// for run to call once; testing and storing under one lock keeps the fetch from ending in between.
bool presenterReady(presenter& p, std::function<void()> wake) {
  std::lock_guard lock(p.mu);
  if (!p.fetching) return true;
  p.wake = std::move(wake);
  return false;
}

void waitFetch(presenter& p) {
  std::unique_lock lock(p.mu);
  p.done.wait(lock, [&] { return !p.fetching; });
  p.wake = nullptr;
}

// Passes on the reference run retained, so the caller must release or autorelease a nonzero
// result. Blocks while a fetch is under way.
Id take(presenter& p) {
  waitFetch(p);
  std::lock_guard lock(p.mu);
  Id d = p.drawable;
  p.drawable = 0;
  return d;
}

void drain(presenter& p) {
  Id d = take(p);
  release(&d);
}

// Draining first means no fetch is under way when closed is set. The last wait returns at once if
// the thread was never started, as running is then still false.
void stopPresenter(presenter& p) {
  drain(p);
  std::unique_lock lock(p.mu);
  p.closed = true;
  p.request.notify_all();
  p.done.wait(lock, [&] { return !p.running; });
}

bool fetching(presenter& p) {
  std::lock_guard lock(p.mu);
  return p.fetching;
}

// The prefetched drawable when it has the fitted size (autoreleased); else 0.
Id prefetched(State& s) {
  Id d = take(*s.pre);
  if (d == 0) return 0;
  Id tex = send(d, "texture");
  // A drawable fetched before a resize has the old size. It is dropped here, and the caller asks
  // the layer for another.
  if (int(send(tex, "width")) != s.w || int(send(tex, "height")) != s.h) {
    release(&d);
    return 0;
  }
  send(d, "autorelease");
  return d;
}

void wakeContent(State& s) {
  // The hook is cleared before it is called, so it runs once, and a hook installed through ready
  // during the call is not lost.
  std::function<void()> wake = std::move(s.wake);
  s.wake = nullptr;
  if (wake) wake();
}

// Needed wherever a frame that was diffed or recorded fails to reach its target: later damage
// would be relative to content that was never shown, and stale areas would remain.
void forgetDamage(State& s) {
  s.ages.Reset();
  s.diff.Invalidate();
}

// The partial rectangles for the target, or null to draw it whole.
const std::vector<Scissor>* partIn(State& s, int w, int h, Id target, const Part::Grow* grow) {
  const uint64_t id = uint64_t(target);
  // The address serves as the target's id, so a texture seen for the first time is retained to
  // keep that address from being reused by another.
  if (!s.ages.Has(id)) darwin::retain(target);
  auto [missed, ok] = s.ages.Take(id);
  s.redrew = 0;
  if (!ok || !s.partial || grow == nullptr || !s.part.Set(missed, w, h, *grow)) return nullptr;
  s.redrew = 1;
  return &s.part.Rects;
}

// Adds the areas whose batches changed pipeline and records the frame's
// damage in the ages.
void recordDamage(State& s, std::vector<scene::IRect>& damage, bool ok) {
  const std::vector<Id>& pipes = s.drawing.pipes;
  s.pipelines.Damage(
      s.drawing.b,
      [&](int j) { return size_t(j) < pipes.size() ? uint64_t(pipes[size_t(j)]) : uint64_t{0}; },
      s.diff, &damage, ok);
  s.ages.Add(damage, !ok);
}

void armTrim(State& s) {
  if (s.trimArmed) return;
  const Functions& fn = s.platform->fn;
  if (s.trimTimer == 0) {
    trimRegistry& r = registry();
    {
      std::lock_guard lock(r.mu);
      s.trimHandle = ++r.next;
      r.renderers[s.trimHandle] = &s;
    }
    timerContext context;
    context.info = reinterpret_cast<void*>(s.trimHandle);
    const double far = now(s) + kFarAway;
    // The long interval makes this a repeating timer. A one-shot timer would become invalid after
    // firing and could not be moved to a new date.
    s.trimTimer = fn.CFRunLoopTimerCreate(0, far, kFarAway, 0, 0, &trimFired, &context);
    fn.CFRunLoopAddTimer(fn.CFRunLoopGetMain(), s.trimTimer, fn.kCFRunLoopCommonModes);
  }
  fn.CFRunLoopTimerSetNextFireDate(s.trimTimer, now(s) + kIdleSeconds);
  s.trimArmed = true;
}

// After a frame went out: the slot, the time and the idle timer.
void presented(State& s, Id cb) {
  storeInSlot(s, cb);
  s.lastRender = now(s);
  armTrim(s);
}

// Commits the parked command buffer without a drawable, so the work already encoded still runs and
// the slot moves on. stash has already remembered this scene as drawn, hence the forgotten damage.
void dropPending(State& s) {
  if (!s.pending) return;
  pendingFrame f = std::move(*s.pending);
  s.pending.reset();
  forgetDamage(s);
  send(f.cb, "commit");
  storeInSlot(s, f.cb);
  release(&f.cb);
  wakeContent(s);
}

// Requires a pending frame. It draws the batches still held in s.drawing, so render calls it
// before preparing another frame. restart is false when the coming frame would discard a
// prefetched drawable.
base::Error finishPending(State& s, bool restart) {
  pendingFrame f = std::move(*s.pending);
  s.pending.reset();
  base::Error err;
  Id drawable = prefetched(s);
  if (drawable == 0) drawable = send(s.layer, "nextDrawable");
  if (drawable != 0) {
    Id target = send(drawable, "texture");
    // Only the size and clear color were parked, so there is no scene to grow the rectangles by.
    // Scenes with effects are drawn whole instead; for others the rectangles stay as they are.
    const Part::Grow same = [](std::vector<scene::IRect> r) { return r; };
    const std::vector<Scissor>* partial =
        partIn(s, int(f.size.Width), int(f.size.Height), target, f.whole ? nullptr : &same);
    err = drawBuilt(s, f.cb, f.size, target, s.drawing, partial);
    if (err) {
      forgetDamage(s);
    } else {
      send(f.cb, "presentDrawable:", drawable);
      send(f.cb, "commit");
      if (restart && s.post) start(*s.pre, s.pre, s.layer);
      presented(s, f.cb);
    }
  } else {
    forgetDamage(s);
    send(f.cb, "commit");
    storeInSlot(s, f.cb);
  }
  release(&f.cb);
  wakeContent(s);
  return err;
}

bool fit(State& s, int w, int h, double scale) {
  const darwin::NSRect bounds = superBounds(s);
  // trimmed counts as a change even at an unchanged size, because trim shrank the drawables to 1
  // by 1 and left w and h alone.
  if (w == s.w && h == s.h && scale == s.scale && bounds == s.bounds && !s.trimmed) return false;
  inTransaction([&] {
    darwin::sendTyped<void(darwin::NSRect)>(s.layer, "setFrame:", bounds);
    darwin::sendTyped<void(double)>(s.layer, "setContentsScale:", scale);
    darwin::sendTyped<void(darwin::NSSize)>(
        s.layer, "setDrawableSize:", darwin::NSSize{double(w), double(h)});
  });
  s.w = w;
  s.h = h;
  s.scale = scale;
  s.bounds = bounds;
  s.trimmed = false;
  return true;
}

bool setLayerWide(State& s, bool on) {
  if (on == s.layerWide || s.layer == 0) return false;
  // One transaction for both, so the layer never shows the new pixel format with the old color
  // space.
  inTransaction([&] {
    send(s.layer, "setPixelFormat:", on ? kFormatRGBA16Float : kFormatBGRA8);
    send(s.layer, "setColorspace:", on ? s.extendedSRGB : s.platform->srgb);
  });
  s.layerWide = on;
  return true;
}

base::Error stash(State& s, const scene::Scene& sc, std::vector<scene::IRect>& damage, bool ok) {
  base::Result<prepared> p = prepare(s, sc);
  if (!p) {
    forgetDamage(s);
    return p.error();
  }
  recordDamage(s, damage, ok);
  pendingFrame f;
  // The command buffer is autoreleased and must outlive the caller's pool; finishPending or
  // dropPending releases it.
  f.cb = darwin::retain(p->cb);
  f.size.Width = sc.Width;
  f.size.Height = sc.Height;
  f.size.Clear = sc.Clear;
  f.whole = !sc.Effects.empty();
  s.pending = std::move(f);
  s.diff.Remember(sc);
  s.pipelines.Remember();
  return {};
}

// The host's wake for a drawable that arrived while a frame was parked: on
// the UI thread, finish the frame unless the renderer is gone.
std::function<void()> fetchedHook(State& s) {
  std::weak_ptr<char> alive = s.alive;
  std::function<void(std::function<void()>)> post = s.post;
  State* state = &s;
  return [alive, post, state] {
    post([alive, state] {
      // alive is tested before state is touched, as the renderer may be gone by now. A later
      // render may also have finished the frame, and a new fetch would make finishing it block the
      // UI thread.
      if (alive.expired() || !state->pending || fetching(*state->pre)) return;
      pool([&] {
        if (base::Error err = finishPending(*state, true)) {
          // No caller waits for this error, so it is kept for the next render to return.
          if (!state->err) state->err = err;
          wakeContent(*state);
        }
      });
    });
  };
}

}  // namespace

bool partialFromEnvironment() {
  // Read once per process; later changes to the variable have no effect.
  static const bool on = [] {
    const char* v = std::getenv("ORVO_PARTIAL");
    return v == nullptr || std::string_view(v) != "0";
  }();
  return on;
}

base::Error render(State& s, const scene::Scene& sc) {
  if (s.err) return s.err;
  double scale = sc.Scale > 0 ? sc.Scale : 1;
  // Scale 2 at Zoom 2 gives a contents scale of 1; a Zoom of 0 or less is ignored.
  if (sc.Zoom > 0) scale /= sc.Zoom;
  const int w = int(sc.Width);
  const int h = int(sc.Height);
  // Worked out before the parked frame is finished, so that finishing it does not start a fetch
  // this frame would throw away.
  const bool changes = s.wide != s.layerWide || w != s.w || h != s.h || scale != s.scale ||
                       s.trimmed || !(superBounds(s) == s.bounds);
  const bool holes = hasHole(sc);
  if (s.pending) {
    if (base::Error err = finishPending(s, !changes && !holes && !s.holes)) return err;
  }
  // The fetching thread is using the layer, so its fetch must end before the layer is altered.
  if (changes) waitFetch(*s.pre);
  s.cur = &s.formats[s.wide ? 1 : 0];
  bool changed = setLayerWide(s, s.wide);
  changed = fit(s, w, h, scale) || changed;
  // s.holes still describes the previous frame here, so the frame that removes the last hole is
  // presented with the transaction too.
  const bool sync = changed || holes || s.holes;
  s.holes = holes;
  if (sync) drain(*s.pre);
  if (changed) forgetDamage(s);
  s.diff.Wide = s.wide;
  const scene::Differ::DiffResult diff = s.diff.Diff(sc);
  std::vector<scene::IRect> damage(diff.Damage.begin(), diff.Damage.end());
  // Empty damage means an unchanged scene only when the diff succeeded; without Ok the frame must
  // be drawn.
  if (!sync && diff.Ok && damage.empty()) {
    s.redrew = 2;
    // No batch is drawn, so none waits for its pipeline in this frame.
    std::lock_guard lock(s.pipes->mu);
    s.pipes->fallbacks = 0;
    return {};
  }
  // While a fetch is running the frame is parked, so the UI thread does not block on the drawable.
  if (!sync && s.post && !presenterReady(*s.pre, fetchedHook(s))) {
    return stash(s, sc, damage, diff.Ok);
  }
  base::Result<prepared> p = prepare(s, sc);
  if (!p) {
    forgetDamage(s);
    return p.error();
  }
  // Comes before partIn, so that the ages already include this frame's damage when the target's
  // rectangles are chosen.
  recordDamage(s, damage, diff.Ok);
  if (s.synced != sync) {
    send(s.layer, "setPresentsWithTransaction:", sync);
    s.synced = sync;
  }
  Id drawable = sync ? 0 : prefetched(s);
  if (drawable == 0) drawable = send(s.layer, "nextDrawable");
  if (drawable == 0) {
    send(p->cb, "commit");
    storeInSlot(s, p->cb);
    return {};
  }
  Id target = send(drawable, "texture");
  const Part::Grow grow = [&](std::vector<scene::IRect> r) {
    s.diff.AddBackdrops(sc, &r);
    return r;
  };
  const std::vector<Scissor>* partial = partIn(s, w, h, target, &grow);
  if (base::Error err = drawBuilt(s, p->cb, *p->built, target, s.drawing, partial)) {
    forgetDamage(s);
    return err;
  }
  s.diff.Remember(sc);
  s.pipelines.Remember();
  if (sync) {
    // A drawable presented with the transaction is shown by hand, once its command buffer is
    // scheduled, so that it appears together with the layer's changes.
    send(p->cb, "commit");
    send(p->cb, "waitUntilScheduled");
    send(drawable, "present");
  } else {
    send(p->cb, "presentDrawable:", drawable);
    send(p->cb, "commit");
    if (s.post) start(*s.pre, s.pre, s.layer);
  }
  presented(s, p->cb);
  if (s.frame % kSweepEvery == 0) sweep(s);
  return {};
}

bool ready(State& s, std::function<void()> wake) {
  if (!s.pending) return true;
  s.wake = std::move(wake);
  return false;
}

void setPost(State& s, std::function<void(std::function<void()>)> post) {
  s.post = std::move(post);
  std::lock_guard lock(s.pre->mu);
  // run reads this once as its thread starts. start is called only when post is set, so the value
  // is in place by then.
  s.pre->setQoS = s.platform->fn.pthread_set_qos_class_self_np;
}

// Support is tried once and a failure is kept in wideErr, so later calls return false without
// another attempt. The layer itself switches in the next render.
bool setWide(State& s, bool on) {
  if (on && !s.wideAsked && s.formats[1].pipeline == 0) {
    s.wideAsked = true;
    base::Error reason = base::Error::New("metal: no extended sRGB color space");
    s.extendedSRGB = newExtendedSRGB(*s.platform);
    if (s.extendedSRGB != 0) reason = pool([&] { return makePipelines(s, s.formats[1]); });
    s.wideErr = reason;
    if (reason)
      std::fprintf(stderr, "%s: drawing the nearest sRGB colors\n", reason.Message().c_str());
  }
  s.wide = on && !s.wideErr;
  return s.wide;
}

// An unchanged frame reads just "unchanged", since render zeroed the fallbacks; a partial one puts
// its rectangles before the batch summary.
std::string frameInfo(State& s) {
  std::string info = s.drawing.b.Summary();
  if (s.redrew == 1) info = fmt::format("redrew {}, {}", s.part.String(), info);
  if (s.redrew == 2) info = "unchanged";
  int waiting = 0;
  {
    std::lock_guard lock(s.pipes->mu);
    waiting = s.pipes->fallbacks;
  }
  if (waiting > 0) info += fmt::format(", {} batches awaiting specialized pipelines", waiting);
  return info;
}

void invalidate(State& s) { forgetDamage(s); }

void trimIfIdle(State& s) {
  const Functions& fn = s.platform->fn;
  const double t = now(s);
  // Frames do not move an armed timer, so idleness is measured here. With frames at 0 and 1.5
  // seconds, the callout at 2 finds half a second idle, moves the timer to 3.5 and trims then.
  if (t - s.lastRender < kIdleSeconds) {
    fn.CFRunLoopTimerSetNextFireDate(s.trimTimer, s.lastRender + kIdleSeconds);
    return;
  }
  fn.CFRunLoopTimerSetNextFireDate(s.trimTimer, t + kFarAway);
  s.trimArmed = false;
  trim(s);
}

void trim(State& s) {
  if (s.layer == 0 || s.trimmed) return;
  // Goes before the slot waits, because it commits a command buffer of its own into a slot.
  dropPending(s);
  drain(*s.pre);
  pool([&] {
    // Command buffers in flight may still use the textures, so every slot is waited for before
    // they are released.
    for (int slot = 0; slot < kSlots; slot++) waitSlot(s, slot);
    releaseTextures(s);
    s.ages.Reset();
    s.diff.Release();
    inTransaction([&] {
      darwin::sendTyped<void(darwin::NSSize)>(s.layer, "setDrawableSize:", darwin::NSSize{1, 1});
    });
  });
  s.trimmed = true;
}

void releaseTextures(State& s) {
  releaseFrameTextures(s);
  releaseImages(s);
  releaseCanvases(s);
  releaseDrawState(s.drawing);
}

void stopPresenting(State& s) {
  dropPending(s);
  stopPresenter(*s.pre);
  s.drawing.b.Release();
  if (s.trimTimer != 0) {
    const Functions& fn = s.platform->fn;
    fn.CFRunLoopTimerInvalidate(s.trimTimer);
    fn.CFRelease(s.trimTimer);
    s.trimTimer = 0;
    trimRegistry& r = registry();
    std::lock_guard lock(r.mu);
    // From here on a callout that still carries this handle finds no renderer.
    r.renderers.erase(s.trimHandle);
  }
}

}  // namespace orvo::gpu::metal::detail
