#include <fmt/format.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/darwin/backend/metal/gpu.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/gpu/metal/test_support.h"
#include "orvo/internal/raster/test_support.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/ui/window/window_test_support.h"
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
    pool_ = darwin::detail::poolPush();
    surface_.native.Layer = send(classNamed("CALayer"), "new");
    installGPU();
  }
  void TearDown() override {
    // Pipelines still held must not outlast the test that held them, so they are let go before the
    // host is destroyed.
    standin::metal::ReleasePipelines();
    // The host goes before the window whose conn it was attached to, and the layer is released
    // after both.
    h_.reset();
    window_.reset();
    ui::SetGPUConstructor(nullptr);
    release(surface_.native.Layer);
    darwin::detail::poolPop(pool_);
    standin::metal::UseNoDevice();
  }

  // Room for the boxes of eight frames.
  void attach(bool withPost = true) {
    // In points; at scale 2 the frames are 200 by 60 pixels.
    surface_.size = {.Width = 100, .Height = 30, .Scale = 2};
    window_ = std::make_unique<ui::testing::TestWindow>(surface_, withPost);
    h_ = ui::attachHost(
        window_->conn,
        [this](ui::context& c) {
          for (int i = 0; i < boxes_; i++) c.newElement(ui::Kind::kBox);
        },
        clock_);
    h_->rt->text = nullptr;
    h_->rt->stats.reset();
    // Replaces the engine's painting with one fill per child of the root. The step takes a plain
    // function, so the lambda captures nothing and learns the number of boxes from the tree. A
    // null root paints just the background.
    h_->rt->steps.paint = [](ui::engine& rt, ui::node* root, float w, float h, float scale) {
      auto [pw, ph] = rt.pixels(w, h, scale);
      rt.scene.Reset(pw, ph, scene::Color{240, 240, 240, 255});
      int i = 0;
      for (ui::node* child = root != nullptr ? root->first : nullptr; child != nullptr;
           child = child->next, i++) {
        scene::Op& op = rt.scene.Ops.emplace_back();
        op.Kind = scene::OpKind::kFill;
        // Points become pixels here: at scale 2 the second box, i = 1, starts at x = (4 + 12) * 2
        // = 32 and is 20 pixels wide. The eighth, i = 7, ends at 4 + 84 + 10 = 98 points, just
        // inside the window's 100.
        op.Rect = {float(4 + 12 * i) * scale, 4 * scale, 10 * scale, 10 * scale};
        op.Color = {uint8_t(40 * i), 90, 200, 255};
      }
    };
  }
  // One more box, and the frame that shows it; what was posted runs after.
  void frame() {
    // Under attach's painter the added box makes this scene differ from the last one, so there is
    // something new to draw.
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
  EXPECT_EQ(surface_.framesPresented, 0) << "nothing drawn in memory";
  EXPECT_TRUE(h_->accelerated());
  EXPECT_EQ(h_->framePath().rfind("drawn on the GPU: ", 0), 0u) << h_->framePath();
  EXPECT_TRUE(log.lines().empty());

  standin::metal::FailNextCommandBuffer("Caused GPU Hang Error");
  standin::metal::UseNoDevice();  // the device is gone with it
  // A failed command buffer is reported by a later Render, so the switch may take more than one
  // frame. Stopping at the first frame presented in memory lets the count below be exactly 1.
  for (int i = 0; i < 3 && surface_.framesPresented == 0; i++) frame();
  // The first line is for the failed frame, the second for the attempt to make another renderer,
  // which finds no device.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "orvo: drawing without the GPU: metal: a frame failed: Caused GPU "
                             "Hang Error",
                             "orvo: drawing without the GPU: metal: no Metal device",
                         }));
  EXPECT_EQ(surface_.framesPresented, 1);
  EXPECT_EQ(h_->framePath(), "drawn in memory");
}

// The calls every render pass of these frames starts with: the general
// pipeline, the frame's size, the sampler, the two atlases and the empty
// texture at the other indices, and the instance buffer of the frame's slot.
std::vector<std::string> passStart(int encoder, int w, int h, int buffer) {
  // For example, passStart(2, 200, 60, 2) yields "encoder#2 setVertexBytes: [200 60 0 0] at 1"
  // among its calls and ends with "encoder#2 setFragmentBuffer: buffer#2 offset 0 at 0".
  const std::string e = fmt::format("encoder#{} ", encoder);
  const std::string size = fmt::format("[{} {} 0 0] at 1", w, h);
  const std::string instances = fmt::format("buffer#{} offset 0 at 0", buffer);
  return {
      e + "setRenderPipelineState: pipeline#1", e + "setVertexBytes: " + size,
      e + "setFragmentBytes: " + size,          e + "setFragmentSamplerState: sampler#1 at 0",
      e + "setFragmentTexture: texture#2 at 0", e + "setFragmentTexture: texture#3 at 1",
      e + "setFragmentTexture: texture#1 at 2", e + "setFragmentTexture: texture#1 at 3",
      e + "setFragmentTexture: texture#1 at 9", e + "setVertexBuffer: " + instances,
      e + "setFragmentBuffer: " + instances,
  };
}

// Keeps the parts in the order given, since a frame's calls are compared as one exact sequence:
// what precedes the pass, passStart, then the pass's own calls.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One frame the window host draws over the recording device: what the scene
// shows, the calls the frame records and the renderer's account of it.
struct HostFrame {
  const char* name;
  // Each glyph is one instance, so four letters and the one fill make the 5 instances reported.
  std::string text;
  bool hole;
  double width;  // the window's width in points
  // Empty when the frame must record nothing, as for an unchanged scene.
  std::vector<std::string> calls;
  // What framePath returns after "drawn on the GPU: ".
  std::string info;
};

// The host's frames go to the renderer without a post function, so that no
// drawable is fetched ahead on the presenter's thread and every call is
// recorded in the order the UI thread makes it. The worker's pipelines are
// held: every batch draws with a general pipeline. Two frame slots turn with
// three drawables; the text's last glyph changes in frames two to four, so
// the fourth, on the first drawable again, redraws only the run.
TEST_F(MetalWindowHost, TheHostsFramesAreEncodedAsTheirDamageAsks) {
  standin::metal::UseRecordingDevice({});
  standin::metal::HoldPipelines();
  attach(/*withPost=*/false);
  // The engine's paint step is a plain function: what it paints is static.
  static const raster::testing::GlyphAtlases atlases = raster::testing::NewGlyphAtlases();
  // The paint step dereferences this without a check, so no frame may run before the loop has set
  // it.
  static const HostFrame* current = nullptr;
  // Takes the place of attach's painter. It ignores the tree and so the added boxes: two entries
  // with equal text, hole and width paint the same scene, which the "unchanged" entry relies on.
  h_->rt->steps.paint = [](ui::engine& rt, ui::node*, float w, float h, float scale) {
    auto [pw, ph] = rt.pixels(w, h, scale);
    // 240 / 255 = 0.941176, the clear colour in the recorded passes.
    rt.scene.Reset(pw, ph, scene::Color{240, 240, 240, 255});
    raster::testing::AddFill(rt.scene, {8, 8, 40, 20}, scene::Color{40, 110, 220, 255});
    raster::testing::AddText(rt.scene, atlases, 60, 12, current->text,
                             scene::Color{20, 20, 20, 255});
    if (current->hole) {
      // AddFill returns the op it appended, and changing the kind turns that fill into a hole. Its
      // damage is the rectangle grown by 2 pixels on each side: 120 - 2 = 118, 30 - 2 = 28 and 16
      // + 4 = 20, hence the scissor 118,28 20x20. With the text run's 33x16 that is 400 + 528 =
      // 928 pixels, and the two together span 58 to 138 by 10 to 48, or 80×38.
      scene::Op& hole =
          raster::testing::AddFill(rt.scene, {120, 30, 16, 16}, scene::Color{240, 240, 240, 255});
      hole.Kind = scene::OpKind::kHole;
    }
  };
  // Shared by the entries that draw the whole scene in one batch with the general pipeline. The
  // fourth entry puts the rectangle it redrew in front.
  const std::string whole =
      "5 instances in 1 batches (0 opaque; by class general 1, plain 0, fill 0, shadow 0, glyph 0, "
      "subpixel 0, image 0), 0 ops culled, 0 opaque cores, 1 batches awaiting specialized "
      "pipelines";
  // The instance buffer alternates between 1 and 2, and from the third command buffer on each
  // first waits for the one two before it, which used the same buffer: commands#3 waits for
  // commands#1, commands#4 for commands#2. The unchanged frame takes neither slot nor drawable, so
  // commands#5 uses buffer 1 and waits for commands#3. Textures 4, 5 and 6 come round again as 4
  // and 5, until the resize to 240 by 60 pixels brings texture 8.
  const HostFrame frames[] = {
      {"first", "kuvo", false, 100,
       joined(
           {{
                "CATransaction begin",
                "CATransaction setDisableActions: true",
                "CATransaction commit",
                "queue#1 commandBuffer -> commands#1",
                "CAMetalLayer nextDrawable -> drawable#1 with texture#4",
                "commands#1 renderCommandEncoder texture#4 load 2 store 1 clear 0.941176 0.941176 "
                "0.941176 1 -> encoder#1",
            },
            passStart(1, 200, 60, 1),
            {
                "encoder#1 setFragmentTexture: texture#1 at 2",
                "encoder#1 setFragmentTexture: texture#1 at 4",
                "encoder#1 setScissorRects: 0,0 200x60",
                "encoder#1 draw type 4 vertices 0+4 instances 0+5",
                "encoder#1 endEncoding",
                "commands#1 commit",
                "commands#1 waitUntilScheduled",
                "drawable#1 present",
            }}),
       whole},
      {"second drawable", "kuvi", false, 100,
       joined(
           {{
                "queue#1 commandBuffer -> commands#2",
                "CAMetalLayer nextDrawable -> drawable#2 with texture#5",
                "commands#2 renderCommandEncoder texture#5 load 2 store 1 clear 0.941176 0.941176 "
                "0.941176 1 -> encoder#2",
            },
            passStart(2, 200, 60, 2),
            {
                "encoder#2 setFragmentTexture: texture#1 at 2",
                "encoder#2 setFragmentTexture: texture#1 at 4",
                "encoder#2 setScissorRects: 0,0 200x60",
                "encoder#2 draw type 4 vertices 0+4 instances 0+5",
                "encoder#2 endEncoding",
                "commands#2 presentDrawable: drawable#2",
                "commands#2 commit",
            }}),
       whole},
      {"third drawable", "kuva", false, 100,
       joined(
           {{
                "commands#1 waitUntilCompleted",
                "queue#1 commandBuffer -> commands#3",
                "CAMetalLayer nextDrawable -> drawable#3 with texture#6",
                "commands#3 renderCommandEncoder texture#6 load 2 store 1 clear 0.941176 0.941176 "
                "0.941176 1 -> encoder#3",
            },
            passStart(3, 200, 60, 1),
            {
                "encoder#3 setFragmentTexture: texture#1 at 2",
                "encoder#3 setFragmentTexture: texture#1 at 4",
                "encoder#3 setScissorRects: 0,0 200x60",
                "encoder#3 draw type 4 vertices 0+4 instances 0+5",
                "encoder#3 endEncoding",
                "commands#3 presentDrawable: drawable#3",
                "commands#3 commit",
            }}),
       whole},
      {"one glyph on the first drawable again", "kuve", false, 100,
       joined(
           {{
                "commands#2 waitUntilCompleted",
                "queue#1 commandBuffer -> commands#4",
                "CAMetalLayer nextDrawable -> drawable#4 with texture#4",
                "commands#4 renderCommandEncoder texture#7 load 2 store 1 clear 0.941176 0.941176 "
                "0.941176 1 -> encoder#4",
                "encoder#4 endEncoding",
                "commands#4 renderCommandEncoder texture#4 load 1 store 1 clear 0.941176 0.941176 "
                "0.941176 1 -> encoder#5",
            },
            passStart(5, 200, 60, 2),
            {
                "encoder#5 setRenderPipelineState: pipeline#4",
                "encoder#5 setFragmentTexture: texture#7 at 0",
                "encoder#5 setFragmentBytes: 48 bytes at 0",
                "encoder#5 setScissorRects: 58,10 33x16",
                "encoder#5 draw type 4 vertices 0+4 instances 0+1",
                "encoder#5 setFragmentTexture: texture#2 at 0",
                "encoder#5 setFragmentBuffer: buffer#2 offset 0 at 0",
                "encoder#5 setRenderPipelineState: pipeline#1",
                "encoder#5 setFragmentTexture: texture#1 at 2",
                "encoder#5 setFragmentTexture: texture#1 at 4",
                "encoder#5 setScissorRects: 58,10 33x16",
                "encoder#5 draw type 4 vertices 0+4 instances 0+5",
                "encoder#5 endEncoding",
                "commands#4 presentDrawable: drawable#4",
                "commands#4 commit",
            }}),
       "redrew 33×16 at 58,10, " + whole},
      {
          "unchanged",
          "kuve",
          false,
          100,
          {},
          "unchanged",
      },
      {
          "a hole, on the second drawable",
          "kuve",
          true,
          100,
          joined({{
                      "commands#3 waitUntilCompleted",
                      "queue#1 commandBuffer -> commands#5",
                      "CAMetalLayer nextDrawable -> drawable#5 with texture#5",
                      "commands#5 renderCommandEncoder texture#7 load 2 store 1 clear 0.941176 "
                      "0.941176 "
                      "0.941176 1 -> encoder#6",
                      "encoder#6 endEncoding",
                      "commands#5 renderCommandEncoder texture#5 load 1 store 1 clear 0.941176 "
                      "0.941176 "
                      "0.941176 1 -> encoder#7",
                  },
                  passStart(7, 200, 60, 1),
                  {
                      "encoder#7 setRenderPipelineState: pipeline#4",
                      "encoder#7 setFragmentTexture: texture#7 at 0",
                      "encoder#7 setFragmentBytes: 48 bytes at 0",
                      "encoder#7 setScissorRects: 58,10 33x16",
                      "encoder#7 draw type 4 vertices 0+4 instances 0+1",
                      "encoder#7 setFragmentTexture: texture#2 at 0",
                      "encoder#7 setRenderPipelineState: pipeline#4",
                      "encoder#7 setFragmentTexture: texture#7 at 0",
                      "encoder#7 setFragmentBytes: 48 bytes at 0",
                      "encoder#7 setScissorRects: 118,28 20x20",
                      "encoder#7 draw type 4 vertices 0+4 instances 0+1",
                      "encoder#7 setFragmentTexture: texture#2 at 0",
                      "encoder#7 setFragmentBuffer: buffer#1 offset 0 at 0",
                      "encoder#7 setRenderPipelineState: pipeline#1",
                      "encoder#7 setFragmentTexture: texture#1 at 2",
                      "encoder#7 setFragmentTexture: texture#1 at 4",
                      "encoder#7 setScissorRects: 58,10 33x16",
                      "encoder#7 draw type 4 vertices 0+4 instances 0+1",
                      "encoder#7 setScissorRects: 118,28 20x20",
                      "encoder#7 draw type 4 vertices 0+4 instances 0+1",
                      "encoder#7 setScissorRects: 58,10 33x16",
                      "encoder#7 draw type 4 vertices 0+4 instances 1+4",
                      "encoder#7 setScissorRects: 118,28 20x20",
                      "encoder#7 draw type 4 vertices 0+4 instances 1+4",
                      "encoder#7 setRenderPipelineState: pipeline#2",
                      "encoder#7 setScissorRects: 58,10 33x16",
                      "encoder#7 draw type 4 vertices 0+4 instances 5+1",
                      "encoder#7 setScissorRects: 118,28 20x20",
                      "encoder#7 draw type 4 vertices 0+4 instances 5+1",
                      "encoder#7 endEncoding",
                      "commands#5 commit",
                      "commands#5 waitUntilScheduled",
                      "drawable#5 present",
                  }}),
          "redrew 2 rectangles of 928 pixels in 80×38 at 58,10, 6 instances in 3 batches (0 "
          "opaque; "
          "by class general 0, plain 2, fill 0, shadow 0, glyph 1, subpixel 0, image 0), 0 ops "
          "culled, 0 opaque cores, 3 batches awaiting specialized pipelines",
      },
      {"resized", "kuve", false, 120,
       joined(
           {{
                "CATransaction begin",
                "CATransaction setDisableActions: true",
                "CATransaction commit",
                "commands#4 waitUntilCompleted",
                "queue#1 commandBuffer -> commands#6",
                "CAMetalLayer nextDrawable -> drawable#6 with texture#8",
                "commands#6 renderCommandEncoder texture#8 load 2 store 1 clear 0.941176 0.941176 "
                "0.941176 1 -> encoder#8",
            },
            passStart(8, 240, 60, 2),
            {
                "encoder#8 setFragmentTexture: texture#1 at 2",
                "encoder#8 setFragmentTexture: texture#1 at 4",
                "encoder#8 setScissorRects: 0,0 240x60",
                "encoder#8 draw type 4 vertices 0+4 instances 0+5",
                "encoder#8 endEncoding",
                "commands#6 commit",
                "commands#6 waitUntilScheduled",
                "drawable#6 present",
            }}),
       whole},
  };
  ui::testing::LogLines log;
  // Damage is measured against what the drawable's texture last held, not against the previous
  // frame. Texture 4 last showed "kuvo", so "kuve" redraws the run there. Texture 5 last showed
  // "kuvi" without a hole, so the hole entry redraws both places although just the hole is new
  // since the frame before. Each of its three batches is drawn once per damaged rectangle:
  // instance 0, instances 1 to 4 and instance 5, twice each.
  for (const HostFrame& f : frames) {
    SCOPED_TRACE(f.name);
    current = &f;
    surface_.size.Width = f.width;
    // The recording keeps growing over the loop, so an entry is compared with what was recorded
    // after this mark.
    const size_t mark = standin::metal::Recorded().size();
    frame();
    // The exact match also fixes how a frame is presented: the first, hole and resized entries
    // commit, wait until scheduled and then present the drawable, while the second, third and
    // fourth record presentDrawable before the commit.
    EXPECT_EQ(gpu::metal::framesSince(mark), f.calls);
    EXPECT_EQ(h_->framePath(), "drawn on the GPU: " + f.info);
  }
  EXPECT_EQ(surface_.framesPresented, 0) << "nothing drawn in memory";
  EXPECT_TRUE(log.lines().empty());
  // Comes after the loop because the expected accounts count on the pipelines being held during
  // every frame.
  standin::metal::ReleasePipelines();
}

TEST_F(MetalWindowHost, WithoutADeviceEveryFrameIsDrawnInSoftware) {
  standin::metal::UseNoDevice();
  attach();
  // The capture starts after attach, so the message is expected from a frame and not from
  // attaching.
  ui::testing::LogLines log;
  for (int i = 0; i < 3; i++) frame();
  EXPECT_EQ(surface_.framesPresented, 3);
  EXPECT_EQ(h_->framePath(), "drawn in memory");
  // Three frames but one line: later frames do not report the missing device again.
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"orvo: drawing without the GPU: metal: no Metal device"});
}

}  // namespace
}  // namespace orvo::darwin::backend
