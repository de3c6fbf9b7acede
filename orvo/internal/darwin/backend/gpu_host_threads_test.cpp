#include <gtest/gtest.h>

#include "base/clock.h"
#include "orvo/internal/darwin/backend/gpu.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/ui/window_host.h"
#include "orvo/ui/window_test_support.h"
#include "standin/metal/metal.h"

namespace orvo::darwin::backend {
namespace {

// The window host of a surface whose layer gets the Metal renderer the
// backend installs, over the stand-in's recording device or, as in the
// product, over no device.
class MetalWindowHost : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::metal::Install();
    load();
    standin::metal::ResetRecording();
    // Pushed before the layer is made and popped in TearDown after host, window and layer are
    // gone, so what they autorelease lands in this pool.
    pool_ = darwin::detail::poolPush();
    surface_.native.Layer = send(classNamed("CALayer"), "new");
    installGPU();
  }
  void TearDown() override {
    // The host goes before the window whose connection it was attached to. The GPU constructor and
    // the device are process-wide, so both are reset for the tests that follow.
    h_.reset();
    window_.reset();
    ui::SetGPUConstructor(nullptr);
    release(surface_.native.Layer);
    darwin::detail::poolPop(pool_);
    standin::metal::UseNoDevice();
  }

  // Room for the boxes of eight frames.
  void attach() {
    // Box i spans x from 4 + 12 * i to 14 + 12 * i, so the eighth, i = 7, ends at 98 of 100.
    surface_.size = {.Width = 100, .Height = 30, .Scale = 2};
    window_ = std::make_unique<ui::testing::TestWindow>(surface_);
    h_ = ui::attachHost(
        window_->conn,
        [this](ui::context& c) {
          for (int i = 0; i < boxes_; i++) c.newElement(ui::Kind::kBox);
        },
        clock_);
    h_->rt->text = nullptr;
    h_->rt->stats.reset();
    // Replaces the paint step with one fill per child of the root, so a frame's scene depends on
    // the number of boxes alone.
    h_->rt->steps.paint = [](ui::engine& rt, ui::node* root, float w, float h, float scale) {
      auto [pw, ph] = rt.pixels(w, h, scale);
      rt.scene.Reset(pw, ph, scene::Color{240, 240, 240, 255});
      int i = 0;
      for (ui::node* child = root != nullptr ? root->first : nullptr; child != nullptr;
           child = child->next, i++) {
        scene::Op& op = rt.scene.Ops.emplace_back();
        op.Kind = scene::OpKind::kFill;
        // Points times scale: at scale 2 the second box starts at (4 + 12) * 2 = 32 and is 20
        // wide.
        op.Rect = {float(4 + 12 * i) * scale, 4 * scale, 10 * scale, 10 * scale};
        op.Color = {uint8_t(40 * i), 90, 200, 255};
      }
    };
  }
  // One more box, and the frame that shows it; what was posted runs after.
  void frame() {
    // The build callback from attach reads boxes_ through this, so the count goes up before the
    // change is announced and the tick delivered.
    boxes_++;
    window_->conn.Changed();
    window_->conn.Event(window_->tick());
    window_->drain();
  }

  ui::testing::PacedSurface surface_;
  base::FakeClock clock_;
  std::unique_ptr<ui::testing::TestWindow> window_;
  std::shared_ptr<ui::windowHost> h_;
  int boxes_ = 0;

 private:
  void* pool_ = nullptr;
};

TEST_F(MetalWindowHost, FramesGoThroughMetalUntilAFrameFailsThenInSoftware) {
  standin::metal::UseRecordingDevice({});
  attach();
  ui::testing::LogLines log;
  for (int i = 0; i < 3; i++) frame();
  // This counts frames presented from memory, so it stays 0 while Metal draws.
  EXPECT_EQ(surface_.framesPresented, 0) << "nothing drawn in memory";
  EXPECT_TRUE(h_->accelerated());
  EXPECT_EQ(h_->framePath().rfind("drawn on the GPU: ", 0), 0u) << h_->framePath();
  EXPECT_TRUE(log.lines().empty());

  standin::metal::FailNextCommandBuffer("Caused GPU Hang Error");
  // With the device gone, the host's next attempt at a renderer fails as well, which yields the
  // second log line.
  standin::metal::UseNoDevice();  // the device is gone with it
  // The failure may show up a frame later than it was armed. The loop stops at the first frame
  // drawn in memory, hence exactly 1 below.
  for (int i = 0; i < 3 && surface_.framesPresented == 0; i++) frame();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "orvo: drawing without the GPU: metal: a frame failed: Caused GPU "
                             "Hang Error",
                             "orvo: drawing without the GPU: metal: no Metal device",
                         }));
  EXPECT_EQ(surface_.framesPresented, 1);
  EXPECT_EQ(h_->framePath(), "drawn in memory");
}

TEST_F(MetalWindowHost, WithoutADeviceEveryFrameIsDrawnInSoftware) {
  standin::metal::UseNoDevice();
  attach();
  ui::testing::LogLines log;
  for (int i = 0; i < 3; i++) frame();
  EXPECT_EQ(surface_.framesPresented, 3);
  EXPECT_EQ(h_->framePath(), "drawn in memory");
  // Three frames but one line: the reason is logged once and not per frame.
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"orvo: drawing without the GPU: metal: no Metal device"});
}

}  // namespace
}  // namespace orvo::darwin::backend
