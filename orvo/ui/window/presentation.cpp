// Renderer choice, software fallback and presentation of the window host:
// each finished display list is drawn by the GPU renderer when the surface
// can host one, else by the software renderer into a pixel buffer that the
// surface shows. A failing GPU renderer is replaced at once and then after a
// growing delay (1, 2, 4 ... 30 s), with software drawing in between.
//
// [SECTION] Presenting
// [SECTION] GPU renderer
// [SECTION] Waiting for the display
// [SECTION] Wide colour and idle release

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/std_log.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/window/window_host.h"

namespace orvo::ui {
namespace {

constexpr base::Duration kIdleAfter = std::chrono::seconds(2);
constexpr base::Duration kWideFor = std::chrono::seconds(2);
constexpr base::Duration kMinBackoff = std::chrono::seconds(1);
constexpr base::Duration kMaxBackoff = std::chrono::seconds(30);
// A renderer that worked longer than this starts the back-off again from 1 s.
constexpr base::Duration kLongLived = std::chrono::seconds(60);
// The refresh period assumed when a surface does not know its rate.
constexpr std::chrono::nanoseconds kSixtyHertz{16'666'666};

constexpr char kOnGPU[] = "drawn on the GPU";
constexpr char kGPUSoftware[] = "drawn by the GPU renderer in software";
constexpr char kInMemory[] = "drawn in memory";

// Only the exact value "0" turns the GPU off; unset, empty or "false" leaves it on. makeGPU asks
// again at each attempt.
bool gpuDisabled() {
  const char* value = std::getenv("ORVO_GPU");
  return value != nullptr && std::strcmp(value, "0") == 0;
}

bool noHandles(const platform::SurfaceNative& n) {
  return n.HWND == 0 && n.Composed == 0 && n.View == 0 && n.Layer == 0 && n.Widget == 0 &&
         n.GLArea == 0 && n.Canvas == 0;
}

bool reportsSoftware(gpuRenderer* r) {
  auto* reporter = rendererCapability<softwareReporter>(r);
  return reporter != nullptr && reporter->Software();
}

}  // namespace

// [SECTION] Presenting

void windowHost::present(const scene::Scene& displayList) {
  if (detached) return;
  last = &displayList;
  path.clear();
  // Declared after the detached check, so its destructor runs on every later return: recheck each
  // time, ready only when drawing was reached.
  struct atEnd {
    windowHost* h;
    bool drawn = false;
    ~atEnd() {
      if (drawn) h->ready();
      h->recheck();
    }
  } end{this};

  if (displayList.Width <= 0 || displayList.Height <= 0) return;
  if (displayList.Background != background) {
    background = displayList.Background;
    if (auto* surface = platform::Capability<platform::BackgroundSurface>(*conn.Surface)) {
      surface->SetBackground(
          platform::Color{background.R, background.G, background.B, background.A});
    }
  }
  if (!framing) {
    requestFrame();
    return;
  }

  base::TimePoint now = clock.Now();
  // The zero time in retryAt means that no retry is planned, so it must not count as due.
  bool retryDue = retryAt != base::TimePoint{} && now >= retryAt;
  if (!gpuTried) {
    makeGPU();
  } else if (gpu != nullptr) {
    // A working renderer is given up only if it stands in for lost hardware; it is released before
    // its successor is made on the same surface.
    if (retryDue && degraded) {
      gpu->Release();
      gpu.reset();
      makeGPU();
    }
  } else if (retryDue) {
    makeGPU();
  }

  lastFrame = now;
  armIdle(kIdleAfter);
  useWide(displayList, now);
  end.drawn = true;
  if (render(displayList)) {
    path = degraded ? kGPUSoftware : kOnGPU;
    return;
  }
  path = kInMemory;
  drawSoftware(displayList);
}

void windowHost::drawSoftware(const scene::Scene& displayList) {
  std::span<const scene::IRect> changed = soft.Render(displayList);
  const raster::Image& image = soft.Image();
  if (image.W() <= 0 || image.H() <= 0) return;
  if (auto* damage = platform::Capability<platform::DamageSurface>(*conn.Surface)) {
    std::vector<platform::Rect> rects;
    rects.reserve(changed.size());
    for (const scene::IRect& r : changed) rects.push_back({r.Min.X, r.Min.Y, r.Dx(), r.Dy()});
    damage->PresentDamage(image.Pix(), image.Stride(), image.W(), image.H(), rects);
  } else {
    conn.Surface->PresentPixels(image.Pix(), image.Stride(), image.W(), image.H());
  }
  refreshPresented();
}

void windowHost::refreshPresented() {
  auto* surface = platform::Capability<platform::RefreshSurface>(*conn.Surface);
  if (surface == nullptr || !conn.Post) return;
  if (refresh == nullptr) refresh = std::make_shared<refreshWaiter>(conn.Post, clock);
  float rate = conn.Surface->RefreshRate();
  // Truncated to whole nanoseconds: 120 Hz gives 8,333,333 ns. A zero or negative rate yields no
  // usable period, so 60 Hz stands in.
  auto period =
      rate > 0 ? base::Duration(static_cast<int64_t>(1e9 / rate)) : base::Duration(kSixtyHertz);
  refresh->setSurface(surface, period);
  refresh->presented();
}

bool windowHost::occluded() {
  if (!shown) return false;
  auto* surface = platform::Capability<platform::OccludableSurface>(*conn.Surface);
  return surface != nullptr && surface->Occluded();
}

std::string windowHost::framePath() {
  if (path == kOnGPU) {
    if (auto* info = rendererCapability<frameInformer>(gpu.get()))
      return path + ": " + info->FrameInfo();
  }
  return path;
}

// [SECTION] GPU renderer

void windowHost::makeGPU() {
  // A first attempt that fails plans no retry, so a system without a GPU renderer stays with
  // software drawing; a constructor failure after an earlier attempt does plan one. Clearing
  // retryAt first means that the early return below leaves no retry either.
  bool triedBefore = gpuTried;
  gpuTried = true;
  retryAt = {};
  platform::SurfaceNative native = conn.Surface->Native();
  if (gpuDisabled() || noHandles(native)) return;

  base::Result<std::unique_ptr<gpuRenderer>> made = makeRenderer(native);
  if (!made.has_value() || *made == nullptr) {
    base::Printf("orvo: drawing without the GPU: {}",
                 made.has_value() ? std::string("no renderer") : made.error().Message());
    if (triedBefore) retryLater();
    return;
  }
  std::unique_ptr<gpuRenderer> r = std::move(*made);
  bool software = reportsSoftware(r.get());
  if (triedBefore) {
    // onGPU remembers whether the first renderer used hardware. Only then is a later software
    // renderer a step down, kept for drawing but retried; if the first one was already in
    // software, nothing better is sought.
    if (onGPU && software) {
      if (!degraded) base::Print("orvo: drawing in software until the GPU is back");
      degraded = true;
      retryLater();
    } else {
      if (!software) base::Print("orvo: drawing with the GPU again");
      degraded = false;
    }
  } else {
    onGPU = !software;
  }
  gpu = std::move(r);
  gpuSince = clock.Now();
  wide = false;
  if (auto* taker = rendererCapability<postTaker>(gpu.get()); taker != nullptr && conn.Post) {
    taker->SetPost(conn.Post);
  }
}

bool windowHost::render(const scene::Scene& displayList) {
  // The first failure releases the renderer, makes another and draws the same list again; a second
  // failure gives up until the back-off ends. If no replacement can be made, the null check ends
  // the loop and present draws in software.
  for (int attempt = 0; attempt < 2; attempt++) {
    if (gpu == nullptr) return false;
    base::Error err = gpu->Render(displayList);
    if (!err) return true;
    base::Printf("orvo: drawing without the GPU: {}", err.Message());
    base::TimePoint since = gpuSince;
    gpu->Release();
    gpu.reset();
    if (attempt == 1) {
      retryLater();
      return false;
    }
    if (clock.Now() - since > kLongLived) backoff = base::Duration(0);
    makeGPU();
  }
  return false;
}

void windowHost::retryLater() {
  // Starting from 0 the doubling gives 1, 2, 4, 8 and 16 s; then 32 is cut to 30. The lower bound
  // is what lifts 0 to 1 s.
  backoff = std::clamp(backoff * 2, kMinBackoff, kMaxBackoff);
  retryAt = clock.Now() + backoff;
}

// Keeps the answer it gave in told, so that recheck, at the end of present, can ask for a redraw
// if the renderer has since changed kind. recheck clears asked, so one answer causes at most one
// Invalidate.
bool windowHost::accelerated() {
  if (framing && !gpuTried) makeGPU();
  told = gpu != nullptr && !reportsSoftware(gpu.get());
  asked = true;
  return told;
}

void windowHost::recheck() {
  if (!asked) return;
  asked = false;
  bool now = gpu != nullptr && !reportsSoftware(gpu.get());
  if (now != told) conn.Invalidate();
}

// [SECTION] Waiting for the display

bool windowHost::waitDisplay(base::TimePoint at) {
  displayWaiter* waiter = rendererCapability<displayWaiter>(gpu.get());
  // Without a GPU renderer, or with one that is no displayWaiter, the waiter for software frames
  // is used; it exists only once refreshPresented has made it.
  if (waiter == nullptr) waiter = refresh.get();
  auto* paced = platform::Capability<platform::PacedSurface>(*conn.Surface);
  if (waiter == nullptr || paced == nullptr || !conn.Post) return false;
  // The pending wake is kept, with its earlier waitedAt. After a renderer change the waiter
  // differs, so the new one is asked.
  if (waiting && waitingOn == waiter) return true;
  // Built once and reused. The weak pointer stops a waiter that holds wake from keeping the host
  // alive. As wake may be called from any thread, it only posts, and the waiting fields change on
  // the UI thread.
  if (!wake) {
    std::weak_ptr<windowHost> weak = weak_from_this();
    displayReady = [weak] {
      auto h = weak.lock();
      if (h == nullptr || !h->waiting || h->detached) return;
      h->waiting = false;
      h->waitingOn = nullptr;
      h->rt->frameAt = h->waitedAt;
      if (auto* paced = platform::Capability<platform::PacedSurface>(*h->conn.Surface))
        paced->FrameNow();
    };
    wake = [post = conn.Post, ready = displayReady] { post(ready); };
  }
  if (waiter->Ready(wake)) return false;
  waiting = true;
  waitingOn = waiter;
  waitedAt = at;
  return true;
}

// [SECTION] Wide colour and idle release

void windowHost::useWide(const scene::Scene& displayList, base::TimePoint now) {
  auto* renderer = rendererCapability<wideRenderer>(gpu.get());
  if (renderer == nullptr) return;
  // Each list with wide content keeps the output wide for 2 s: one at 10 s holds it until just
  // before 12 s, so alternating content does not switch it back and forth.
  if (!displayList.Wide.empty()) wideUntil = now + kWideFor;
  auto* gamut = platform::Capability<platform::WideGamutSurface>(*conn.Surface);
  bool wanted = now < wideUntil && gamut != nullptr && gamut->WideGamut();
  if (wanted != wide) wide = renderer->SetWide(wanted);
}

void windowHost::armIdle(base::Duration d) {
  if (!conn.Post) return;
  base::TimePoint at = clock.Now() + d;
  // An earlier timer is left alone, and idle re-arms it for the rest. With frames at 0 and 1.5 s
  // it fires at 2 s, sees 0.5 s of quiet and re-arms for 1.5 s, to 3.5 s.
  if (idleArmed && idleAt <= at) return;
  idleAt = at;
  idleArmed = true;
  arm(idleTimer, at, [weak = weak_from_this(), post = conn.Post] {
    post([weak] {
      if (auto h = weak.lock()) h->idle();
    });
  });
}

void windowHost::idle() {
  idleArmed = false;
  if (detached) return;
  base::Duration since = clock.Now() - lastFrame;
  if (since < kIdleAfter) {
    armIdle(kIdleAfter - since);
    return;
  }
  soft.Release();
  text::System::Shared().ReleaseShaping();
  if (auto* surface = platform::Capability<platform::IdleSurface>(*conn.Surface)) surface->Idle();
}

}  // namespace orvo::ui
