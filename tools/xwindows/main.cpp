// kuvo_xwindows_demo: shows the macOS backend's windows on the X display
// named by DISPLAY, through the platform contract only. It opens two windows,
// moves the first, takes a screenshot, closes the second, takes another, and
// quits. The test beside it runs this under Xvfb and reads the screenshots.
//
//   DISPLAY=:5 kuvo_xwindows_demo moved.xwd closed.xwd

#include <cstdio>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/process.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/platform/testbackend/quiet_app_handler.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/loop.h"
#include "standin/appkit/appkit.h"

namespace {

using orvo::platform::Color;
using orvo::platform::Rect;

// Runs the whole script in one task on the main loop. A failed screenshot or close check only sets
// status, so the remaining steps still run and the backend is still told to quit.
class DemoHandler final : public orvo::platform::testbackend::QuietAppHandler {
 public:
  // The loop's callback signals the backend, and Dispatch drains what was posted.
  DemoHandler(orvo::platform::Backend& backend, std::string movedShot, std::string closedShot)
      : backend_(backend),
        loop_([&backend] { backend.Signal(); }),
        movedShot_(std::move(movedShot)),
        closedShot_(std::move(closedShot)) {}

  // Posting leaves Ready at once; the windows are opened later, from Dispatch.
  void Ready() override {
    loop_.post([this] { run(); });
  }
  void Dispatch() override { loop_.drain(); }

  int status = 0;

 private:
  // Returns null when the backend refuses the window. The handler is passed by reference, so
  // callers pass members, which outlive run().
  std::shared_ptr<orvo::platform::Window> open(const char* title, Rect at, Color colour,
                                               orvo::platform::WindowHandler& handler) {
    orvo::platform::WindowOptions o;
    o.Title = title;
    o.X = at.X;
    o.Y = at.Y;
    o.Width = at.Width;
    o.Height = at.Height;
    o.Resizable = o.Movable = o.Closable = o.Minimizable = o.Maximizable = true;
    o.Opacity = 1;
    o.BackgroundColor = colour;
    auto made = backend_.NewWindow(o, handler);
    if (!made) return nullptr;
    (*made)->Show();
    return *made;
  }

  bool screenshot(const std::string& path) {
    // xwd is a separate X client, so the drawing sent so far must reach the server before it reads
    // the root window.
    standin::appkit::SyncDisplay();
    base::Command cmd{.Path = "xwd", .Args = {"-root", "-silent", "-out", path}};
    auto ran = base::Run(base::Background(), std::move(cmd));
    if (!ran || ran->Err()) {
      std::fprintf(stderr, "kuvo_xwindows_demo: xwd failed\n");
      return false;
    }
    return true;
  }

  void run() {
    auto first = open("first", {100, 100, 300, 200}, {255, 0, 0, 255}, firstHandler_);
    auto second = open("second", {400, 500, 250, 150}, {0, 0, 255, 255}, secondHandler_);
    if (first == nullptr || second == nullptr) {
      status = 1;
      backend_.Quit();
      return;
    }
    // Only the position changes: x 100 to 700, y 100 to 400, still 300 by 200. The new rectangle
    // starts at x 700, right of the second window's edge at 400 + 250 = 650, so neither covers the
    // other.
    first->SetBounds({700, 400, 300, 200});
    if (!screenshot(movedShot_)) status = 1;
    second->Close();
    // Read straight after Close() without returning to the loop, so the report must arrive during
    // that call; 0 and 2 both fail.
    if (secondHandler_.closed != 1) {
      std::fprintf(stderr, "kuvo_xwindows_demo: the second window did not report Closed once\n");
      status = 1;
    }
    if (!screenshot(closedShot_)) status = 1;
    first->Close();
    backend_.Quit();
  }

  orvo::platform::Backend& backend_;
  orvo::MainLoop loop_;
  std::string movedShot_, closedShot_;
  orvo::platform::testbackend::QuietWindowHandler firstHandler_, secondHandler_;
};

}  // namespace

// Exits with 2 for wrong arguments or no display, and 1 when the backend or a step of the script
// fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kuvo_xwindows_demo MOVED.xwd CLOSED.xwd\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_xwindows_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  std::unique_ptr<orvo::platform::Backend> backend = orvo::darwin::backend::newBackend();
  // Declared after the backend, so it is destroyed first and its reference stays valid.
  DemoHandler handler(*backend, argv[1], argv[2]);
  if (!backend->Init(handler, {}) || !backend->Run()) return 1;
  return handler.status;
}
