#pragma once

// Test doubles of the window host's surroundings: a surface of the platform
// contract with the optional capabilities a test asks for, a GPU renderer
// that fails, succeeds, reports software or is not ready as told, a
// connection over them, and a capture of the standard logger's lines.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"
#include "orvo/internal/platform/access.h"
#include "orvo/internal/platform/surface.h"
#include "orvo/internal/platform/text_input.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/window/gpu_renderer.h"
#include "orvo/ui/window/window_host.h"

namespace orvo::ui::testing {

// A surface with no optional capability.
class PlainSurface : public platform::Surface {
 public:
  platform::SurfaceSize Size() override { return size; }
  double RefreshRate() override { return refreshRate; }
  void RequestFrame() override { ++framesRequested; }
  void PresentPixels(std::span<const uint8_t> bytes, int stride, int width, int height) override;
  platform::SurfaceNative Native() override { return native; }
  void SetCursor(platform::Cursor) override {}
  void SetTextInput(const platform::TextInputState&) override {}
  void UpdateAccessibility(const platform::AccessTree& tree) override { access = tree; }
  void SetDropFormats(const std::vector<std::string>&) override {}
  void StartDataDrag(const platform::DragRequest&) override {}
  void CancelDataDrag() override {}
  base::Result<std::shared_ptr<platform::WebView>> NewWebView(const platform::WindowOptions&,
                                                              platform::WindowHandler&) override;
  void PlaceWebViews(const std::vector<platform::WebViewPlacement>&) override {}

  platform::SurfaceSize size{.Width = 40, .Height = 30, .Scale = 2};
  double refreshRate = 60;
  platform::SurfaceNative native;
  int framesRequested = 0;
  int framesPresented = 0;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0, stride = 0;
  platform::AccessTree access;
};

// The capabilities of the macOS surface (paced, occludable, first frame,
// wide gamut) plus a frame-rate cap and idle notice.
class PacedSurface : public PlainSurface,
                     public platform::PacedSurface,
                     public platform::OccludableSurface,
                     public platform::FirstFrameSurface,
                     public platform::WideGamutSurface,
                     public platform::FrameRateSurface,
                     public platform::IdleSurface {
 public:
  void FrameNow() override { ++framesNow; }
  bool Occluded() override { return occluded; }
  void FirstFrame() override { ++firstFrames; }
  bool WideGamut() override { return wideGamut; }
  void SetFrameRate(double rate) override { frameRates.push_back(rate); }
  void Idle() override { ++idles; }

  int framesNow = 0;
  bool occluded = false;
  int firstFrames = 0;
  bool wideGamut = false;
  std::vector<double> frameRates;
  int idles = 0;
};

// A paced surface whose display refresh the test lets happen. A refresh wait
// still running ends before the surface goes.
class RefreshingSurface : public PacedSurface, public platform::RefreshSurface {
 public:
  ~RefreshingSurface() override;
  void AwaitRefresh() override;
  // Lets one refresh wait, running or still to come, return.
  void Refresh();
  // Waits (in real time, at most 10 s) until AwaitRefresh was called n times.
  bool WaitForCalls(int n);
  int Calls();

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int calls_ = 0;
  int released_ = 0;
  int inside_ = 0;
};

// A GPU renderer that does what the test says.
class FakeGPU : public gpuRenderer,
                public displayWaiter,
                public softwareReporter,
                public frameInformer,
                public wideRenderer,
                public invalidator {
 public:
  struct Script {
    bool fail = false;      // every Render fails
    int failNext = 0;       // so many Renders fail
    bool software = false;  // reports running in software
    bool ready = true;      // can take a frame now
    int made = 0, renders = 0, released = 0;
    std::vector<std::function<void()>> wakes;  // kept by Ready when not ready
    std::vector<bool> wideCalls;
    int invalidated = 0;
  };
  explicit FakeGPU(std::shared_ptr<Script> script) : script_(std::move(script)) {}

  void Release() override { ++script_->released; }
  base::Error Render(const scene::Scene&) override;
  bool Ready(std::function<void()> wake) override;
  bool Software() override { return script_->software; }
  std::string FrameInfo() override { return "test"; }
  void Invalidate() override { ++script_->invalidated; }
  bool SetWide(bool on) override {
    script_->wideCalls.push_back(on);
    return on;
  }

  // A constructor that makes FakeGPUs over script.
  static gpuConstructor Maker(std::shared_ptr<Script> script);

 private:
  std::shared_ptr<Script> script_;
};

// A connection over surface with a post queue that the test drains.
struct TestWindow {
  explicit TestWindow(platform::Surface& surface, bool withPost = true);
  // Runs what was posted, in order, including what that posts.
  void drain();
  // Waits (in real time, at most 10 s) until something was posted from
  // another thread; false when nothing came.
  bool waitPosted();
  // Whether nothing waits in the post queue.
  bool nothingPosted();
  platform::SurfaceEvent tick(bool paced = false) const;

  Conn conn;
  std::mutex postMu;  // Post may come from any thread
  std::condition_variable postArrived;
  std::deque<std::function<void()>> posted;
  int invalidations = 0;
  int readies = 0;
};

// The frame tests' recording host, answering also the pacing, window-state
// and clipboard questions the window's services and pacing ask.
class RecordingHost : public frametest::recordingHost {
 public:
  // Counts invalidations from any thread.
  void invalidate() override { ++anyThreadInvalidations; }
  float refreshRate() override { return rate; }
  void setFrameRate(float fps) override { frameRates.push_back(fps); }
  bool framesAtOnce() override { return atOnce; }
  bool occluded() override { return hidden; }
  std::vector<transfer::Format> clipboardFormats() override { return {"text/plain"}; }
  std::string readClipboard() override { return clipboard; }
  void writeClipboard(const std::string& text) override { clipboard = text; }
  void openURL(const std::string& url, std::function<void(base::Error)>) override {
    opened.push_back(url);
  }

  float rate = 60;
  bool atOnce = false;
  bool hidden = false;
  std::atomic<int> anyThreadInvalidations{0};
  std::vector<float> frameRates;
  std::string clipboard = "copied";
  std::vector<std::string> opened;
};

// Collects the standard logger's lines, without headers, while it lives.
class LogLines {
 public:
  LogLines();
  ~LogLines();
  // The lines, without the text system's notes of a missing font engine
  // that its preload may write meanwhile.
  std::vector<std::string> lines() const;
  std::string text;

 private:
  base::WriteFunc previous_;
};

// Routes one event to rt as a surface delivers it: a key with its
// modifiers, or a pointer event at (x, y), counted as one click.
void sendSurfaceEvent(engine& rt, platform::SurfaceEventKind kind, platform::Modifiers mods,
                      platform::Key key, float x, float y);

}  // namespace orvo::ui::testing
