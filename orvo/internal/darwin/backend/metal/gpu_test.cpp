#include "orvo/internal/darwin/backend/metal/gpu.h"

#include <gtest/gtest.h>

#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/raster/test_support.h"
#include "standin/metal/metal.h"

namespace orvo::darwin::backend {
namespace {

// A layer to draw on, in a pool, with the GPU constructor installed; the
// product's stand-in (no Metal device) is restored afterwards.
class MetalHost : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::metal::Install();
    load();
    standin::metal::ResetRecording();
    pool_ = darwin::detail::poolPush();
    layer_ = send(classNamed("CALayer"), "new");
    installGPU();
  }
  void TearDown() override {
    ui::SetGPUConstructor(nullptr);
    release(layer_);
    darwin::detail::poolPop(pool_);
    standin::metal::UseNoDevice();
  }

  Id layer_ = 0;

 private:
  void* pool_ = nullptr;
};

TEST_F(MetalHost, TheConstructorNeedsALayerAndAMetalDevice) {
  struct Case {
    const char* name;
    bool layer;
    bool device;
    const char* err;  // null: made
  };
  const Case cases[] = {
      {"no layer", false, true, "the surface has no layer"},
      {"the product: no device", true, false, "metal: no Metal device"},
      {"the recording device", true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case picks its device, since the choice made by the case before it stays in force.
    if (c.device) {
      standin::metal::UseRecordingDevice({});
    } else {
      standin::metal::UseNoDevice();
    }
    platform::SurfaceNative native;
    native.Layer = c.layer ? layer_ : 0;
    base::Result<std::unique_ptr<ui::gpuRenderer>> made = ui::NewGPURenderer(native);
    if (c.err != nullptr) {
      ASSERT_FALSE(made.has_value());
      EXPECT_EQ(made.error().Message(), c.err);
      continue;
    }
    ASSERT_TRUE(made.has_value()) << made.error().Message();
    // The capabilities are asked for through the base pointer, so the wrapper has to derive from
    // each of these interfaces.
    ui::gpuRenderer* r = made->get();
    EXPECT_NE(ui::rendererCapability<ui::displayWaiter>(r), nullptr);
    EXPECT_NE(ui::rendererCapability<ui::wideRenderer>(r), nullptr);
    EXPECT_NE(ui::rendererCapability<ui::invalidator>(r), nullptr);
    EXPECT_NE(ui::rendererCapability<ui::frameInformer>(r), nullptr);
    EXPECT_NE(ui::rendererCapability<ui::postTaker>(r), nullptr);
    auto* software = ui::rendererCapability<ui::softwareReporter>(r);
    ASSERT_NE(software, nullptr);
    EXPECT_FALSE(software->Software());
    (*made)->Release();
  }
}

TEST_F(MetalHost, AFailedFrameIsReportedToTheHostFromThenOn) {
  standin::metal::UseRecordingDevice({});
  platform::SurfaceNative native;
  native.Layer = layer_;
  base::Result<std::unique_ptr<ui::gpuRenderer>> made = ui::NewGPURenderer(native);
  ASSERT_TRUE(made.has_value()) << made.error().Message();
  ui::gpuRenderer& r = **made;
  scene::Scene sc = raster::testing::NewScene(32, 24, {255, 255, 255, 255});
  raster::testing::AddFill(sc, {2, 2, 8, 8}, {0, 0, 255, 255});
  // An error converts to true when it holds a failure, so this asserts that the frame was taken.
  ASSERT_FALSE(r.Render(sc));
  EXPECT_NE(ui::rendererCapability<ui::frameInformer>(&r)->FrameInfo(), "");
  standin::metal::FailNextCommandBuffer("Discarded (victim of GPU error/recovery)");
  raster::testing::AddFill(sc, {12, 2, 8, 8}, {255, 0, 0, 255});
  // The frame whose command buffer fails still returns no error; the failure comes out of one of
  // the next two calls.
  ASSERT_FALSE(r.Render(sc));
  base::Error err;
  for (int frame = 0; frame < 2 && !err; frame++) {
    // Moving the fill gives each try a changed scene to draw.
    sc.Ops.back().Rect.X += 1;
    err = r.Render(sc);
  }
  EXPECT_EQ(err.Message(), "metal: a frame failed: Discarded (victim of GPU error/recovery)");
  r.Release();
  // This answer comes from the wrapper itself, whose renderer is gone.
  EXPECT_EQ(r.Render(sc).Message(), "metal: the renderer was released");
}

}  // namespace
}  // namespace orvo::darwin::backend
