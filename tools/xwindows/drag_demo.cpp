// kuvo_drag_demo: two framework windows on the X display named by DISPLAY.
// The first holds a card that starts a system drag of text carrying a local
// value; the second holds a drop area that takes text. Through xdotool the
// card is dragged onto the area and released there, then dragged again and
// abandoned with Escape. It writes log.txt into the folder it is given, one
// record a line:
//
//   box=card x=... y=... w=... h=...
//   box=area x=... y=... w=... h=...
//   local=card-7             (the value the second window saw at the drop)
//   dropped=dragged-text       (the data the area read)
//   done=1 canceled=0 escaped=0 operation=1
//   done=2 canceled=1 escaped=1 operation=0
//   step=released            (the button let go after Escape; no drop)
//
// The test beside it runs this under Xvfb.
//
//   DISPLAY=:5 kuvo_drag_demo OUT_DIR

#include <any>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/process.h"
#include "orvo/transfer/data.h"
#include "orvo/transfer/drag.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/node.h"
#include "orvo/window/layer.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/dragging.h"
#include "tools/xwindows/scripted_demo.h"

namespace {

namespace ui = orvo::ui;
namespace xw = kuvo::xwindows;

// The second window stands to the right of the first.
constexpr int kTargetX = xw::kDemoX + xw::kDemoWidth + 20;
constexpr int kTargetY = xw::kDemoY;
constexpr int kTargetWidth = 400;
constexpr int kTargetHeight = 300;

class Demo final : public xw::ScriptedDemo {
 public:
  explicit Demo(std::string dir) : ScriptedDemo("kuvo_drag_demo", std::move(dir)) {
    invalidateAfterSteps_ = true;
  }

  void openTarget() {
    orvo::WindowOptions o;
    o.Title = "Drag target";
    o.X = kTargetX;
    o.Y = kTargetY;
    o.Width = kTargetWidth;
    o.Height = kTargetHeight;
    o.Content = std::make_shared<xw::WatchedContent>(
        [this](ui::context& c) { targetView(c); },
        [this](const orvo::platform::SurfaceEvent& e) { targetSeen(e); });
    target_ = orvo::NewWindow(std::move(o));
    target_->OnShow([this] {
      targetShown_ = true;
      orvo::App().post([this] { start(); });
    });
  }

 private:
  // The source window: a card carrying both the text and a value.
  void view(ui::context& c) override {
    c.root->Background(ui::Color{250, 250, 252, 255})->Padding({20});
    ui::node* card = c.newElement(ui::Kind::kBox)->Width(160)->Height(100)->Radius({8});
    card->Background(ui::Color{120, 160, 220, 255});
    orvo::transfer::DragOptions options;
    options.Done = [this](const orvo::transfer::Result& r) {
      ++dones_;
      log_ << "done=" << dones_ << " canceled=" << int(r.Canceled) << " escaped=" << int(r.Escaped)
           << " operation=" << int(r.Operation.Bits) << "\n";
      window_->Invalidate();
    };
    ui::Element::of(card).Drag(std::any(std::string("card-7")));
    ui::Element::of(card).DragData(
        orvo::transfer::New({orvo::transfer::NewItem(
            {orvo::transfer::Bytes(orvo::transfer::kText, "dragged-text")})}),
        options);
    ui::Rect r = card->Bounds();
    box b{r.X, r.Y, r.W, r.H};
    if (!laidOut_ && b.known() && area_.known()) {
      laidOut_ = true;
      card_ = b;
      record("card", b);
      record("area", area_);
      orvo::App().post([this] { start(); });
    }
    check();
    // The drag session starts and ends outside the frames of this window:
    // keep building while a step waits, so that its condition is seen.
    if (waiting_ && played_) orvo::App().post([this] { window_->Invalidate(); });
  }

  void targetView(ui::context& c) {
    c.root->Background(ui::Color{250, 250, 252, 255})->Padding({20});
    ui::node* area = c.newElement(ui::Kind::kBox)->Width(300)->Height(160)->Radius({8});
    area->Background(ui::Color{214, 226, 240, 255});
    ui::Element::of(area).AcceptData({.Formats = {std::string(orvo::transfer::kText)}});
    if (std::optional<orvo::transfer::Drop> drop = ui::Element::of(area).DataDropped()) {
      ++drops_;
      log_ << "dropped=" << drop->Data.Read(orvo::transfer::kText).value_or("") << "\n";
    }
    ui::Rect r = area->Bounds();
    if (!area_.known() && r.W > 0 && r.H > 0) {
      area_ = box{r.X, r.Y, r.W, r.H};
      if (window_ != nullptr) window_->Invalidate();
    } else if (!area_.known()) {
      // The first build is not laid out yet: ask for the next frame.
      orvo::App().post([this] { target_->Invalidate(); });
    }
    check();
  }

  void targetSeen(const orvo::platform::SurfaceEvent& e) {
    if (e.Kind != orvo::platform::EventDataDrop || e.Drag == nullptr) return;
    const auto* local = std::any_cast<std::string>(&e.Drag->Local);
    log_ << "local=" << (local != nullptr ? *local : std::string("none")) << "\n";
  }

  std::string targetScreenX() const {
    return std::to_string(kTargetX + int(area_.x + area_.w / 2));
  }
  std::string targetScreenY() const {
    return std::to_string(kTargetY + xw::kTitleBar + int(area_.y + area_.h / 2));
  }
  std::string cardNearX() const {
    return std::to_string(xw::kDemoX + int(card_.x + card_.w / 2) + 12);
  }

  // Press on the card and move past the drag threshold: the system drag runs.
  std::vector<std::vector<std::string>> pressAndLift() const {
    return {{"mousemove", "--sync", card_.screenX(), card_.screenY()},
            {"mousedown", "1"},
            {"mousemove", "--sync", cardNearX(), card_.screenY()}};
  }

  void begin() override {
    if (!targetShown_ || !area_.known()) {
      started_ = false;
      return;
    }
    play(
        pressAndLift(), [] { return standin::appkit::DragSessionRunning(); },
        [this] { overTarget(); });
  }

  void overTarget() {
    play(
        {{"mousemove", "--sync", targetScreenX(), targetScreenY()},
         {"mousemove", "--sync", targetScreenX(), std::to_string(std::stoi(targetScreenY()) + 4)},
         {"mouseup", "1"}},
        [this] { return drops_ == 1 && dones_ == 1; }, [this] { secondDrag(); });
  }

  void secondDrag() {
    play(
        pressAndLift(), [] { return standin::appkit::DragSessionRunning(); }, [this] { escape(); });
  }

  void escape() {
    play(
        {{"mousemove", "--sync", targetScreenX(), targetScreenY()}, {"key", "Escape"}},
        [this] { return dones_ == 2; }, [this] { release(); });
  }

  void release() {
    play(
        {{"mouseup", "1"}}, [] { return true; },
        [this] {
          log_ << "step=released\n";
          finish();
        });
  }

  box card_;
  box area_;
  std::shared_ptr<orvo::Window> target_;
  bool targetShown_ = false;
  int dones_ = 0;
  int drops_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  orvo::InitProcess(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kuvo_drag_demo OUT_DIR\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_drag_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  orvo::SetBackendMaker(orvo::darwin::backend::newBackend);
  static orvo::FrameworkWindows windows;
  orvo::Application& app = orvo::App();
  app.useWindowLayer(windows);
  app.SetName("Drag");
  Demo demo(argv[1]);
  app.WhenReady([&demo] {
    demo.openTarget();
    demo.open("Drag source");
  });
  if (base::Result<void> ran = app.Run(); !ran) {
    std::fprintf(stderr, "kuvo_drag_demo: %s\n", ran.error().Message().c_str());
    return 1;
  }
  return demo.status;
}
