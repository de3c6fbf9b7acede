// kuvo_surface_demo: a framework window on the X display named by DISPLAY.
// The application runs over the macOS backend with the framework's window
// layer and opens one window whose drawn content is a toolkit view (a sidebar
// of rows with labels, a text block and a button, in real text from the Core
// Text engine). Once a frame laid out from a committed layout is on screen
// it takes a screenshot and the window's own capture and writes down where
// its labels lie, then plays a click, a wheel turn and typed keys
// through the X server (xdotool) and writes down every surface event that
// reaches the window host. The test beside it runs this under Xvfb.
//
//   DISPLAY=:5 kuvo_surface_demo shot.xwd capture.rgba labels.txt events.txt

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/go.h"
#include "base/process.h"
#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/process.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/window/layer.h"
#include "orvo/window/window.h"
#include "standin/appkit/appkit.h"
#include "tools/xwindows/surface_demo_view.h"
#include "tools/xwindows/watched_content.h"

namespace {

namespace platform = orvo::platform;

using kuvo::xwindows::WatchedContent;

class Demo {
 public:
  Demo(std::string shot, std::string capture, std::string labels, std::string events)
      : shot_(std::move(shot)),
        capture_(std::move(capture)),
        labels_(std::move(labels)),
        events_(std::move(events)) {}

  // Main thread, once the application is ready.
  void open() {
    orvo::WindowOptions o;
    o.Title = "Surface";
    o.X = kuvo::xwindows::kDemoX;
    o.Y = kuvo::xwindows::kDemoY;
    o.Width = kuvo::xwindows::kDemoWidth;
    o.Height = kuvo::xwindows::kDemoHeight;
    o.Content =
        std::make_shared<WatchedContent>([this](orvo::ui::context& c) { view(c); },
                                         [this](const platform::SurfaceEvent& e) { seen(e); });
    window_ = orvo::NewWindow(std::move(o));
    // The window shows once its content drew; the screenshot waits for both.
    window_->OnReadyToShow([this] {
      drawn_ = true;
      onScreen();
    });
    window_->OnShow([this] {
      visible_ = true;
      onScreen();
    });
  }

  int status = 0;

 private:
  void fail(const char* why) {
    std::fprintf(stderr, "kuvo_surface_demo: %s\n", why);
    status = 1;
    finish();
  }

  // The first frame's layout is committed only after it drew, so the labels'
  // boxes are known from the second frame on.
  void view(orvo::ui::context& c) {
    kuvo::xwindows::DemoView(c, laidOut_);
    if (animating_) animate(c);
    if (laidOut_.empty() || measured_) return;
    measured_ = true;
    orvo::App().post([this] { onScreen(); });
  }

  void seen(const platform::SurfaceEvent& e) {
    if (occlusion_ != occlusion::off) return watchOcclusion(e);
    if (!playing_ || e.Kind == platform::EventFrame) return;
    log_ << kuvo::xwindows::DescribeEvent(e) << "\n";
    // The script ends with Control (the Mac's Command) and K let go, in
    // either order.
    if (e.Kind == platform::EventRawKeyUp && e.Code == 227) commandUp_ = true;
    if (e.Kind == platform::EventKeyUp && e.Key == platform::KeyK) kUp_ = true;
    if (commandUp_ && kUp_ && !eventsSeen_) {
      eventsSeen_ = true;
      // Finishing closes the window; not from inside its own event.
      orvo::App().post([this] {
        if (scriptDone_) startAnimation();
      });
    }
  }

  // A frame with known label boxes is on screen: compare, then play input.
  void onScreen() {
    if (!drawn_ || !visible_ || playing_ || done_) return;
    if (!measured_) {
      if (!redrawn_) window_->Invalidate();
      redrawn_ = true;
      return;
    }
    standin::appkit::SyncDisplay();
    base::Command xwd{.Path = "xwd", .Args = {"-root", "-silent", "-out", shot_}};
    auto ran = base::Run(base::Background(), std::move(xwd));
    if (!ran || ran->Err()) return fail("xwd failed");
    orvo::ui::Conn* conn = window_->conn();
    if (conn == nullptr || !conn->Capture) return fail("the window has no drawn content");
    orvo::ui::ContentPicture picture = conn->Capture();
    std::ofstream out(capture_, std::ios::binary);
    out << picture.Width << " " << picture.Height << "\n";
    out.write(reinterpret_cast<const char*>(picture.Pixels.data()),
              static_cast<std::streamsize>(picture.Pixels.size()));
    if (!out) return fail("cannot write the capture");
    std::ofstream boxes(labels_);
    for (const kuvo::xwindows::LabelBox& box : laidOut_)
      boxes << kuvo::xwindows::DescribeLabel(box) << "\n";
    if (!boxes) return fail("cannot write the labels");
    log_.open(events_);
    playing_ = true;
    // The script's task touches nothing after this post, and the program
    // quits only once the post has run.
    base::Go([this] {
      bool ok = kuvo::xwindows::PlayInput();
      orvo::App().post([this, ok] {
        scriptDone_ = true;
        if (!ok) return fail("xdotool failed");
        if (eventsSeen_) startAnimation();
      });
    });
  }

  // The occlusion script: the pointer moved off the window (so that no input
  // comes with the unmapping: input earns a hidden window one more frame),
  // animating, then unmapped from outside until the host hears the window
  // hidden, then the next tick, which must be held, then mapped again until
  // the host hears it shown, then resumed.
  enum class occlusion { off, pointing, animating, hiding, hidden, showing, shown };
  static constexpr int kAnimatedFrames = 3;

  void startAnimation() {
    if (occlusion_ != occlusion::off || done_) return;
    occlusion_ = occlusion::pointing;
    run(kuvo::xwindows::MovePointerAway, [this] {
      occlusion_ = occlusion::animating;
      animating_ = true;
      window_->Invalidate();
    });
  }

  // Each frame of the animation asks for the next one.
  void animate(orvo::ui::context& c) {
    ++animated_;
    orvo::ui::makeContext(&c).AnimationFrame();
    if (occlusion_ == occlusion::animating && animated_ >= kAnimatedFrames) {
      occlusion_ = occlusion::hiding;
      setMapped(false);
    }
    if (occlusion_ == occlusion::shown && animated_ - animatedAtShown_ >= kAnimatedFrames) {
      log_ << "step=resumed frames=" << animated_ - animatedAtShown_ << "\n";
      animating_ = false;
      orvo::App().post([this] { finish(); });
    }
  }

  void watchOcclusion(const platform::SurfaceEvent& e) {
    if (e.Kind == platform::EventShown || e.Kind == platform::EventHidden)
      log_ << kuvo::xwindows::DescribeEvent(e) << "\n";
    if (occlusion_ == occlusion::hiding && e.Kind == platform::EventHidden) {
      occlusion_ = occlusion::hidden;
    } else if (occlusion_ == occlusion::hidden && e.Kind == platform::EventFrame) {
      // The host handles the tick after this look at it; the posted check
      // runs once it has.
      occlusion_ = occlusion::showing;
      int before = animated_;
      orvo::App().post([this, before] {
        log_ << (animated_ == before ? "step=held" : "step=drew-while-hidden") << "\n";
        setMapped(true);
      });
    } else if (occlusion_ == occlusion::showing && e.Kind == platform::EventShown) {
      occlusion_ = occlusion::shown;
      animatedAtShown_ = animated_;
    }
  }

  // Runs an xdotool step off the main thread, then `then` on it. The task
  // touches nothing after its post, and the program quits only once every
  // such post has run.
  void run(std::function<bool()> step, std::function<void()> then) {
    ++stepping_;
    base::Go([this, step = std::move(step), then = std::move(then)] {
      bool ok = step();
      orvo::App().post([this, ok, then] {
        --stepping_;
        if (!ok) return fail("xdotool failed");
        if (finishing_) return finish();
        then();
      });
    });
  }

  // Unmaps or maps the window through the X server.
  void setMapped(bool mapped) {
    run([mapped] { return kuvo::xwindows::SetWindowMapped("Surface", mapped); }, [] {});
  }

  void finish() {
    finishing_ = true;
    if (done_ || stepping_ > 0) return;
    done_ = true;
    log_.close();
    orvo::App().Quit();
  }

  std::string shot_, capture_, labels_, events_;
  std::shared_ptr<orvo::Window> window_;
  std::vector<kuvo::xwindows::LabelBox> laidOut_;
  std::ofstream log_;
  bool drawn_ = false;
  bool visible_ = false;
  bool redrawn_ = false;
  bool measured_ = false;
  bool playing_ = false;
  bool scriptDone_ = false;
  bool eventsSeen_ = false;
  bool commandUp_ = false;
  bool kUp_ = false;
  bool done_ = false;
  bool animating_ = false;
  occlusion occlusion_ = occlusion::off;
  int animated_ = 0;
  int animatedAtShown_ = 0;
  int stepping_ = 0;  // xdotool steps not yet reported back
  bool finishing_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  orvo::InitProcess(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: kuvo_surface_demo SHOT.xwd CAPTURE.rgba LABELS.txt EVENTS.txt\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_surface_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  orvo::SetBackendMaker(orvo::darwin::backend::newBackend);
  static orvo::FrameworkWindows windows;
  orvo::Application& app = orvo::App();
  app.useWindowLayer(windows);
  app.SetName("Surface");
  Demo demo(argv[1], argv[2], argv[3], argv[4]);
  app.WhenReady([&demo] { demo.open(); });
  if (base::Result<void> ran = app.Run(); !ran) {
    std::fprintf(stderr, "kuvo_surface_demo: %s\n", ran.error().Message().c_str());
    return 1;
  }
  return demo.status;
}
