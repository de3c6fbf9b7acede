#pragma once

// What the demos that play an xdotool script against a framework window on
// the X display share: the window with its watched content, the boxes of the
// elements the script aims at, the log, screenshots, and the steps that play
// off the main thread and continue on it once their condition holds after a
// frame. A demo gives the view, what it watches of the surface's events, and
// the script's first step; the test beside the demos runs them under Xvfb.
//
// Thread contract: main thread, but for the xdotool steps play() runs.

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/go.h"
#include "base/process.h"
#include "orvo/app.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/core/context.h"
#include "orvo/window/window.h"
#include "standin/appkit/appkit.h"
#include "tools/xwindows/surface_demo_view.h"
#include "tools/xwindows/watched_content.h"

namespace kuvo::xwindows {

class ScriptedDemo {
 public:
  ScriptedDemo(std::string program, std::string dir)
      : program_(std::move(program)), dir_(std::move(dir)) {}
  virtual ~ScriptedDemo() = default;

  // Main thread, once the application is ready.
  void open(const std::string& title) {
    log_.open(dir_ + "/log.txt");
    orvo::WindowOptions o;
    o.Title = title;
    o.X = kDemoX;
    o.Y = kDemoY;
    o.Width = kDemoWidth;
    o.Height = kDemoHeight;
    o.Content = std::make_shared<WatchedContent>(
        [this](orvo::ui::context& c) { view(c); },
        [this](const orvo::platform::SurfaceEvent& e) { seen(e); });
    window_ = orvo::NewWindow(std::move(o));
    window_->OnReadyToShow([this] {
      drawn_ = true;
      start();
    });
    window_->OnShow([this] {
      visible_ = true;
      start();
    });
  }

  int status = 0;

 protected:
  struct box {
    float x = 0, y = 0, w = 0, h = 0;
    bool known() const { return w > 0 && h > 0; }
    // The box's centre in the screen's pixels.
    std::string screenX() const { return std::to_string(kDemoX + int(x + w / 2)); }
    std::string screenY() const { return std::to_string(kDemoY + kTitleBar + int(y + h / 2)); }
  };

  virtual void view(orvo::ui::context& c) = 0;
  virtual void seen(const orvo::platform::SurfaceEvent&) {}
  // The first laid-out frame is on screen: the script's first step.
  virtual void begin() = 0;
  // What the demo undoes when it finishes, before the log closes.
  virtual void finishing() {}

  void record(const char* name, const box& b) {
    log_ << fmt::format("box={} x={} y={} w={} h={}\n", name, b.x, b.y, b.w, b.h);
  }

  void fail(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), why.c_str());
    status = 1;
    finish();
  }

  // Starts the script once the window is drawn, shown and laid out.
  void start() {
    if (!drawn_ || !visible_ || started_ || done_) return;
    if (!laidOut_) {
      window_->Invalidate();
      return;
    }
    started_ = true;
    begin();
  }

  // Screenshots the whole screen into <dir>/<name>.xwd once the server has
  // drawn everything sent so far.
  bool shoot(const std::string& name) {
    standin::appkit::SyncDisplay();
    base::Command xwd{.Path = "xwd",
                      .Args = {"-root", "-silent", "-out", dir_ + "/" + name + ".xwd"}};
    auto ran = base::Run(base::Background(), std::move(xwd));
    if (!ran || ran->Err()) {
      fail("xwd failed");
      return false;
    }
    log_ << "shot=" << name << "\n";
    return true;
  }

  // Plays the xdotool steps off the main thread, then runs then on it once
  // done() holds after a presented frame (checked after every build and
  // when the steps have been played). The task touches nothing after its
  // post, and the program quits only once that post has run.
  void play(std::vector<std::vector<std::string>> steps, std::function<bool()> done,
            std::function<void()> then) {
    waiting_ = std::move(done);
    then_ = std::move(then);
    played_ = false;
    ++stepping_;
    base::Go([this, steps = std::move(steps)] {
      bool ok = true;
      for (const std::vector<std::string>& step : steps) ok = ok && Xdotool(step);
      orvo::App().post([this, ok] {
        --stepping_;
        if (!ok) return fail("xdotool failed");
        if (finishing_) return finish();
        played_ = true;
        if (invalidateAfterSteps_) window_->Invalidate();
        check();
      });
    });
  }

  // Runs the waiting step's continuation once its steps were played and its
  // condition holds; posted, so that it runs after the frame in hand is
  // presented.
  void check() {
    if (!played_ || !waiting_ || !waiting_()) return;
    waiting_ = nullptr;
    orvo::App().post([then = std::move(then_)] { then(); });
  }

  void finish() {
    finishing_ = true;
    if (done_ || stepping_ > 0) return;
    done_ = true;
    finishing();
    log_.close();
    orvo::App().Quit();
  }

  std::string program_;
  std::string dir_;
  std::shared_ptr<orvo::Window> window_;
  std::ofstream log_;
  bool drawn_ = false;
  bool visible_ = false;
  bool laidOut_ = false;
  bool started_ = false;
  bool played_ = false;
  bool finishing_ = false;
  bool done_ = false;
  // A demo whose conditions are read while building asks for a frame once
  // its steps were played.
  bool invalidateAfterSteps_ = false;
  int stepping_ = 0;  // xdotool steps not yet reported back
  std::function<bool()> waiting_;
  std::function<void()> then_;
};

}  // namespace kuvo::xwindows
