// kuvo_surface_demo: a drawn window on the X display named by DISPLAY. It
// opens a window whose surface shows a toolkit view (a sidebar of rows with
// labels, a text block and a button, in real text from the Core Text
// engine), waits for its first frame on screen, takes a screenshot and the
// window's own capture, then plays a click, a wheel turn and typed keys
// through the X server (xdotool) and writes down every surface event that
// reaches the window host. The test beside it runs this under Xvfb.
//
//   DISPLAY=:5 kuvo_surface_demo shot.xwd capture.rgba events.txt

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/go.h"
#include "base/process.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/platform/testbackend/quiet_app_handler.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/loop.h"
#include "orvo/ui/node.h"
#include "orvo/ui/window_host.h"
#include "standin/appkit/appkit.h"
#include "tools/xwindows/surface_demo_view.h"

namespace {

namespace platform = orvo::platform;

class DemoHandler final : public orvo::platform::testbackend::QuietAppHandler {
 public:
  DemoHandler(orvo::darwin::backend::Backend& backend, std::string shot, std::string capture,
              std::string events)
      : backend_(backend),
        loop_([&backend] { backend.Signal(); }),
        shot_(std::move(shot)),
        capture_(std::move(capture)),
        events_(std::move(events)) {}

  void Ready() override { loop_.post([this] { open(); }); }
  void Dispatch() override { loop_.drain(); }

  int status = 0;

 private:
  void fail(const char* why) {
    std::fprintf(stderr, "kuvo_surface_demo: %s\n", why);
    status = 1;
    finish();
  }

  void open() {
    platform::WindowOptions o;
    o.Title = "Surface";
    o.X = kuvo::xwindows::kDemoX;
    o.Y = kuvo::xwindows::kDemoY;
    o.Width = kuvo::xwindows::kDemoWidth;
    o.Height = kuvo::xwindows::kDemoHeight;
    o.Surface = true;
    o.Resizable = o.Movable = o.Closable = true;
    o.Opacity = 1;
    auto made = backend_.NewWindow(o, handler_);
    if (!made) return fail("NewWindow failed");
    window_ = *made;
    platform::Surface* surface = window_->Surface();
    if (surface == nullptr) return fail("the window has no surface");
    auto& b = backend_;
    conn_.Surface = surface;
    conn_.Post = [&b](std::function<void()> fn) { b.post(std::move(fn)); };
    conn_.Invalidate = [&b, surface] { b.post([surface] { surface->RequestFrame(); }); };
    conn_.StartDataDrag = [](const orvo::transfer::Data&, std::any, const orvo::transfer::DragOptions&,
                             double, double) { return base::Error(); };
    conn_.CancelDataDrag = [] {};
    conn_.Ready = [this] { shown(); };
    handler_.forward = [this](const platform::SurfaceEvent& e) {
      if (!playing_ || e.Kind == platform::EventFrame) return conn_.Event ? conn_.Event(e) : false;
      log_ << kuvo::xwindows::DescribeEvent(e) << "\n";
      bool answer = conn_.Event ? conn_.Event(e) : false;
      // The script ends with Control (the Mac's Command) and C let go, in
      // either order.
      if (e.Kind == platform::EventRawKeyUp && e.Code == 227) commandUp_ = true;
      if (e.Kind == platform::EventKeyUp && e.Key == platform::KeyC) cUp_ = true;
      if (commandUp_ && cUp_) {
        eventsSeen_ = true;
        if (scriptDone_) finish();
      }
      return answer;
    };
    orvo::ui::Content{kuvo::xwindows::DemoView}.AttachContent(conn_);
    window_->Show();
  }

  // The first frame is on screen: compare, then play input.
  void shown() {
    if (done_) return;
    standin::appkit::SyncDisplay();
    base::Command xwd{.Path = "xwd", .Args = {"-root", "-silent", "-out", shot_}};
    auto ran = base::Run(base::Background(), std::move(xwd));
    if (!ran || ran->Err()) return fail("xwd failed");
    orvo::ui::ContentPicture picture = conn_.Capture();
    std::ofstream out(capture_, std::ios::binary);
    out << picture.Width << " " << picture.Height << "\n";
    out.write(reinterpret_cast<const char*>(picture.Pixels.data()),
              static_cast<std::streamsize>(picture.Pixels.size()));
    if (!out) return fail("cannot write the capture");
    log_.open(events_);
    playing_ = true;
    // The script's task touches nothing after this post, and the program
    // quits only once the post has run.
    base::Go([this] {
      bool ok = kuvo::xwindows::PlayInput();
      backend_.post([this, ok] {
        scriptDone_ = true;
        if (!ok) return fail("xdotool failed");
        if (eventsSeen_) finish();
      });
    });
  }

  void finish() {
    if (done_) return;
    done_ = true;
    log_.close();
    if (conn_.Detach) conn_.Detach();
    if (window_ != nullptr) window_->Close();
    backend_.Quit();
  }

  orvo::darwin::backend::Backend& backend_;
  orvo::MainLoop loop_;
  std::string shot_, capture_, events_;
  platform::testbackend::QuietWindowHandler handler_;
  std::shared_ptr<platform::Window> window_;
  orvo::ui::Conn conn_;
  std::ofstream log_;
  bool playing_ = false;
  bool scriptDone_ = false;
  bool eventsSeen_ = false;
  bool commandUp_ = false;
  bool cUp_ = false;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kuvo_surface_demo SHOT.xwd CAPTURE.rgba EVENTS.txt\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_surface_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  std::unique_ptr<orvo::platform::Backend> made = orvo::darwin::backend::newBackend();
  auto& backend = static_cast<orvo::darwin::backend::Backend&>(*made);
  DemoHandler handler(backend, argv[1], argv[2], argv[3]);
  if (!backend.Init(handler, {}) || !backend.Run()) return 1;
  return handler.status;
}
