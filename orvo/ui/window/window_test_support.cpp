/*
 * Records what a window asks of its surface and renderer, and leaves it to the test when posted
 * work and display refreshes go on. Work posted through the connection waits in a locked queue
 * until drain runs it on the calling thread, or waitPosted sees it arrive. Refresh waits block on
 * a count of permits that Refresh raises, all of it under one mutex and one condition variable.
 * Logger output goes to a string while its collector lives.
 */
#include "orvo/ui/window/window_test_support.h"

#include <algorithm>

#include "base/std_log.h"
#include "base/testing/patience.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::ui::testing {

void PlainSurface::PresentPixels(std::span<const uint8_t> bytes, int s, int w, int h) {
  ++framesPresented;
  pixels.assign(bytes.begin(), bytes.end());
  stride = s;
  width = w;
  height = h;
}

base::Result<std::shared_ptr<platform::WebView>> PlainSurface::NewWebView(
    const platform::WindowOptions&, platform::WindowHandler&) {
  return base::Fail(platform::ErrUnsupported());
}

base::Error FakeGPU::Render(const scene::Scene&) {
  ++script_->renders;
  // The countdown comes before the lasting switch: failNext = 2 with fail unset gives two errors
  // and then success.
  if (script_->failNext > 0) {
    script_->failNext--;
    return base::Error::New("device lost");
  }
  return script_->fail ? base::Error::New("device lost") : base::Error();
}

bool FakeGPU::Ready(std::function<void()> wake) {
  if (script_->ready) return true;
  // Each call made while not ready keeps one more callback; running them is left to the test.
  script_->wakes.push_back(std::move(wake));
  return false;
}

gpuConstructor FakeGPU::Maker(std::shared_ptr<Script> script) {
  // The maker holds the script by shared pointer, so renderers made one after another add to the
  // same counters.
  return [script](const platform::SurfaceNative&) -> base::Result<std::unique_ptr<gpuRenderer>> {
    ++script->made;
    return std::make_unique<FakeGPU>(script);
  };
}

TestWindow::TestWindow(platform::Surface& surface, bool withPost) {
  conn.Surface = &surface;
  conn.Invalidate = [this] { ++invalidations; };
  conn.StartDataDrag = [](const transfer::Data&, std::any, const transfer::DragOptions&, double,
                          double) { return base::Error(); };
  conn.CancelDataDrag = [] {};
  conn.Ready = [this] { ++readies; };
  if (withPost) {
    conn.Post = [this](std::function<void()> fn) {
      std::lock_guard lock(postMu);
      posted.push_back(std::move(fn));
      postArrived.notify_all();
    };
  }
}

void TestWindow::drain() {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(postMu);
      if (posted.empty()) return;
      // The function is taken out and the lock dropped before it runs, because it may post again
      // and postMu cannot be locked twice by one thread.
      fn = std::move(posted.front());
      posted.pop_front();
    }
    fn();
  }
}

bool TestWindow::nothingPosted() {
  std::lock_guard lock(postMu);
  return posted.empty();
}

RefreshingSurface::~RefreshingSurface() {
  std::unique_lock lock(mu_);
  // Grants a permit for each wait still inside, then stays until they have left, since they use
  // the mutex and condition variable destroyed next.
  released_ += inside_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return inside_ == 0; });
}

void RefreshingSurface::AwaitRefresh() {
  std::unique_lock lock(mu_);
  ++calls_;
  ++inside_;
  changed_.notify_all();
  // Permits are counted, so a Refresh that came earlier lets this wait through at once.
  changed_.wait(lock, [&] { return released_ > 0; });
  --released_;
  --inside_;
  changed_.notify_all();
}

void RefreshingSurface::Refresh() {
  std::lock_guard lock(mu_);
  ++released_;
  changed_.notify_all();
}

bool RefreshingSurface::WaitForCalls(int n) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, base::testing::Patience(), [&] { return calls_ >= n; });
}

int RefreshingSurface::Calls() {
  std::lock_guard lock(mu_);
  return calls_;
}

bool TestWindow::waitPosted() {
  std::unique_lock lock(postMu);
  return postArrived.wait_for(lock, base::testing::Patience(), [this] { return !posted.empty(); });
}

platform::SurfaceEvent TestWindow::tick(bool paced) const {
  platform::SurfaceEvent ev{.Kind = platform::EventFrame};
  ev.Paced = paced;
  return ev;
}

LogLines::LogLines()
    : previous_(base::SetLogOutput([this](std::string_view line) { text += line; })) {
  base::SetLogFlags(base::LogFlags::None);
}

LogLines::~LogLines() {
  base::SetLogOutput(previous_);
  base::SetLogFlags(base::LogFlags::Standard);
}

std::vector<std::string> LogLines::lines() const {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline still counts: "a\nb" gives two lines, and so does "a\nb\n".
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.starts_with("orvo: core text:")) out.push_back(line);
    at = end + 1;
  }
  return out;
}

void sendSurfaceEvent(engine& rt, platform::SurfaceEventKind kind, platform::Modifiers mods,
                      platform::Key key, float x, float y) {
  platform::SurfaceEvent ev;
  ev.Kind = kind;
  ev.Mods = mods;
  ev.Key = key;
  ev.PhysicalKey = key;
  ev.X = x;
  ev.Y = y;
  ev.Clicks = 1;
  rt.routeEvent(ev);
}

}  // namespace orvo::ui::testing
