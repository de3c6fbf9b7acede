/*
 * Drives a Renderer over a Metal double that records calls as lines of text, then compares those
 * lines, the renderer's own report and its state with what a frame should cost. A test notes the
 * length of the record, renders, and reads the lines added since. A renderer carries buffers,
 * slots and the previous scene from frame to frame, so the outcome of a render depends on the ones
 * before it and their order within a test matters. Some tests hold drawables back, fail a command
 * buffer or move a fake clock to reach paths that a plain render does not.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include "base/clock.h"
#include "orvo/internal/gpu/metal/metal.h"
#include "orvo/internal/gpu/metal/state.h"
#include "orvo/internal/gpu/metal/test_support.h"
#include "orvo/internal/raster/test_support.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/run_loop_timers.h"

namespace orvo::gpu::metal {
namespace {

using raster::testing::AddFill;
using raster::testing::NewScene;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Opaque colours, so clearing to paper shows up in the record as 250 / 255 = 0.980392 in all three
// channels.
constexpr scene::Color kPaper{250, 250, 250, 255};
constexpr scene::Color kSky{40, 110, 220, 255};
constexpr scene::Color kRed{200, 20, 20, 255};
constexpr scene::Color kGreen{20, 160, 60, 255};

// A 64 x 48 window with a bar at the top left and a small box at the
// bottom right in the colour given.
scene::Scene window(scene::Color box = kSky, int w = 64) {
  scene::Scene sc = NewScene(w, 48, kPaper);
  AddFill(sc, {4, 4, 20, 10}, kSky);
  // Damage around this box is 2 pixels larger on every side, so the tests below see 14×14 at 38,28
  // when its colour changes.
  AddFill(sc, {40, 30, 10, 10}, box);
  return sc;
}

scene::Scene withHole() {
  scene::Scene sc = window(kGreen);
  scene::Op& hole = AddFill(sc, {8, 20, 6, 6}, kPaper);
  // AddFill returns the operation inside the scene, so changing it here turns the fill just added
  // into a hole.
  hole.Kind = scene::OpKind::kHole;
  return sc;
}

bool anyWith(const std::vector<std::string>& lines, std::string_view text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(MetalRenderer, TheFirstFrameIsEncodedWholeAndPresentedWithTheTransaction) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  warm(r->state());
  const size_t mark = standin::metal::Recorded().size();
  ASSERT_FALSE(r->Render(window()));
  // The layer is fitted in a transaction first, so the frame is committed, waited for until
  // scheduled and then presented directly. Load 2 clears the target. Slot 2 is set twice because
  // begin fills it and the first batch binds its own image again, and slot 4 appears only with
  // that batch. Both fills share one draw of 2 instances.
  EXPECT_EQ(framesSince(mark),
            (std::vector<std::string>{
                "CATransaction begin",
                "CATransaction setDisableActions: true",
                "CATransaction commit",
                "queue#1 commandBuffer -> commands#1",
                "CAMetalLayer nextDrawable -> drawable#1 with texture#2",
                "commands#1 renderCommandEncoder texture#2 load 2 store 1 clear 0.980392 0.980392 "
                "0.980392 1 -> encoder#1",
                "encoder#1 setRenderPipelineState: pipeline#1",
                "encoder#1 setVertexBytes: [64 48 0 0] at 1",
                "encoder#1 setFragmentBytes: [64 48 0 0] at 1",
                "encoder#1 setFragmentSamplerState: sampler#1 at 0",
                "encoder#1 setFragmentTexture: texture#1 at 0",
                "encoder#1 setFragmentTexture: texture#1 at 1",
                "encoder#1 setFragmentTexture: texture#1 at 2",
                "encoder#1 setFragmentTexture: texture#1 at 3",
                "encoder#1 setFragmentTexture: texture#1 at 9",
                "encoder#1 setVertexBuffer: buffer#1 offset 0 at 0",
                "encoder#1 setFragmentBuffer: buffer#1 offset 0 at 0",
                "encoder#1 setRenderPipelineState: pipeline#6",
                "encoder#1 setFragmentTexture: texture#1 at 2",
                "encoder#1 setFragmentTexture: texture#1 at 4",
                "encoder#1 setScissorRects: 0,0 64x48",
                "encoder#1 draw type 4 vertices 0+4 instances 0+2",
                "encoder#1 endEncoding",
                "commands#1 commit",
                "commands#1 waitUntilScheduled",
                "drawable#1 present",
            }));
  EXPECT_EQ(r->FrameInfo(), r->state().drawing.b.Summary());
}

// One frame of a window's sequence and how it must be drawn.
struct Step {
  const char* name;
  std::function<scene::Scene()> scene;
  // Whether a command buffer is committed at all; an unchanged scene takes no drawable either.
  bool drawn;
  // Synchronous frames wait until scheduled and present the drawable themselves; the others leave
  // it to presentDrawable: on the command buffer.
  bool sync;
  bool partial;      // with the partial-redraw switch on
  const char* info;  // before the builder's summary of a partial frame
  int awaiting;      // batches drawn by a general pipeline for want of their own
};

TEST_F(MetalRenderer, FramesAreDrawnWholePartialOrNotAtAll) {
  // Three drawables take turns. Frames into the second and third are whole, because nothing is
  // known of their contents, and the first comes back at the green box, which can then be partial.
  // The hole frames redraw the box, 14×14 = 196, and the hole with its margin, 10×10 = 100,
  // together 296 pixels between 6,18 and 52,42. A hole appearing or going away also makes the
  // frame synchronous.
  const Step steps[] = {
      {"first", [] { return window(); }, true, true, false, "", 0},
      {"the same", [] { return window(); }, false, false, false, "unchanged", 0},
      {"box red, second buffer", [] { return window(kRed); }, true, false, false, "", 0},
      {"box blue, third buffer", [] { return window(); }, true, false, false, "", 0},
      {"box green, first buffer again", [] { return window(kGreen); }, true, false, true,
       "redrew 14×14 at 38,28, ", 0},
      {"a hole", withHole, true, true, true, "redrew 2 rectangles of 296 pixels in 46×24 at 6,18, ",
       1},
      {"the frame after a hole", [] { return window(kGreen); }, true, true, true,
       "redrew 2 rectangles of 296 pixels in 46×24 at 6,18, ", 0},
      {"resized", [] { return window(kGreen, 80); }, true, true, false, "", 0},
  };
  // With the switch off the same steps must be drawn whole, while the skipped, synchronous and
  // asynchronous frames stay the same.
  for (bool partialOn : {true, false}) {
    standin::metal::ResetRecording();
    Renderer* r = make();
    ASSERT_TRUE(r);
    r->state().partial = partialOn;
    warm(r->state());
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.name) + (partialOn ? "" : ", ORVO_PARTIAL=0"));
      const size_t mark = standin::metal::Recorded().size();
      ASSERT_FALSE(r->Render(step.scene()));
      const std::vector<std::string> lines = framesSince(mark);
      EXPECT_EQ(anyWith(lines, "commit"), step.drawn);
      if (!step.drawn) {
        EXPECT_EQ(r->FrameInfo(), step.info);
        continue;
      }
      EXPECT_EQ(anyWith(lines, "waitUntilScheduled"), step.sync);
      EXPECT_EQ(anyWith(lines, "presentDrawable:"), !step.sync);
      const bool partial = step.partial && partialOn;
      EXPECT_EQ(anyWith(lines, "load 1 store 1"), partial) << "the drawable's contents kept";
      std::string info = r->state().drawing.b.Summary();
      if (partial) info = step.info + info;
      if (step.awaiting > 0)
        info += fmt::format(", {} batches awaiting specialized pipelines", step.awaiting);
      EXPECT_EQ(r->FrameInfo(), info);
    }
  }
}

TEST_F(MetalRenderer, APartialFrameClearsAndDrawsOnlyTheDamage) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  warm(r->state());
  // Three frames put known contents into all three drawables, so the fourth goes to the first
  // again and can be partial.
  for (scene::Color box : {kSky, kRed, kSky}) ASSERT_FALSE(r->Render(window(box)));
  const size_t mark = standin::metal::Recorded().size();
  ASSERT_FALSE(r->Render(window(kGreen)));
  // Two slots alternate, so the fourth frame waits for commands#2 before it reuses that slot's
  // buffers. The clear texel, texture#5, is filled by a pass of its own, then spread over the
  // damage. After that the instances return to fragment index 0 and the batch's pipeline is bound
  // anew.
  EXPECT_EQ(framesSince(mark),
            (std::vector<std::string>{
                "commands#2 waitUntilCompleted",
                "queue#1 commandBuffer -> commands#4",
                "CAMetalLayer nextDrawable -> drawable#4 with texture#2",
                "commands#4 renderCommandEncoder texture#5 load 2 store 1 clear 0.980392 0.980392 "
                "0.980392 1 -> encoder#4",
                "encoder#4 endEncoding",
                "commands#4 renderCommandEncoder texture#2 load 1 store 1 clear 0.980392 0.980392 "
                "0.980392 1 -> encoder#5",
                "encoder#5 setRenderPipelineState: pipeline#1",
                "encoder#5 setVertexBytes: [64 48 0 0] at 1",
                "encoder#5 setFragmentBytes: [64 48 0 0] at 1",
                "encoder#5 setFragmentSamplerState: sampler#1 at 0",
                "encoder#5 setFragmentTexture: texture#1 at 0",
                "encoder#5 setFragmentTexture: texture#1 at 1",
                "encoder#5 setFragmentTexture: texture#1 at 2",
                "encoder#5 setFragmentTexture: texture#1 at 3",
                "encoder#5 setFragmentTexture: texture#1 at 9",
                "encoder#5 setVertexBuffer: buffer#2 offset 0 at 0",
                "encoder#5 setFragmentBuffer: buffer#2 offset 0 at 0",
                "encoder#5 setRenderPipelineState: pipeline#4",
                "encoder#5 setFragmentTexture: texture#5 at 0",
                "encoder#5 setFragmentBytes: 48 bytes at 0",
                "encoder#5 setScissorRects: 38,28 14x14",
                "encoder#5 draw type 4 vertices 0+4 instances 0+1",
                "encoder#5 setFragmentTexture: texture#1 at 0",
                "encoder#5 setFragmentBuffer: buffer#2 offset 0 at 0",
                "encoder#5 setRenderPipelineState: pipeline#6",
                "encoder#5 setFragmentTexture: texture#1 at 2",
                "encoder#5 setFragmentTexture: texture#1 at 4",
                "encoder#5 setScissorRects: 38,28 14x14",
                "encoder#5 draw type 4 vertices 0+4 instances 0+2",
                "encoder#5 endEncoding",
                "commands#4 presentDrawable: drawable#4",
                "commands#4 commit",
            }));
  EXPECT_EQ(r->state().part.String(), "14×14 at 38,28");
}

// The load action of every render pass recorded in lines, in order.
std::vector<int> loadActions(const std::vector<std::string>& lines) {
  std::vector<int> loads;
  for (const std::string& line : lines) {
    // The load action is a single digit right after " load ", which is 6 characters long:
    // "texture#2 load 1 store 1" gives 1. Lines of other calls are passed over.
    size_t at = line.find(" load ");
    if (line.find("renderCommandEncoder") != std::string::npos && at != std::string::npos)
      loads.push_back(line[at + 6] - '0');
  }
  return loads;
}

TEST_F(MetalRenderer, AnEffectReadingTheFrameReadsAndBlursItsBackdropMidPass) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  warm(r->state());
  scene::Scene sc = window();
  scene::EffectOp& eop = sc.Effects.emplace_back();
  eop.Effect = raster::testing::GlassEffect(6);
  eop.Blur = 6;
  scene::Op& op = sc.Ops.emplace_back();
  op.Kind = scene::OpKind::kEffect;
  op.Rect = {8, 8, 40, 30};
  op.Start = 0;
  const size_t mark = standin::metal::Recorded().size();
  ASSERT_FALSE(r->Render(sc));
  const std::vector<std::string> lines = framesSince(mark);
  // 2 clears the frame, the three zeros are passes whose old contents do not matter, and 1 takes
  // the frame up again with what was drawn.
  EXPECT_EQ(loadActions(lines), (std::vector<int>{2, 0, 0, 0, 1}))
      << "the frame, the average and the two blurs, the frame again";
  const detail::formatState& fs = r->state().formats[0];
  ASSERT_NE(fs.backdrop[0], 0u);
  EXPECT_TRUE(
      anyWith(lines, "setFragmentTexture: " + standin::metal::LabelOf(fs.backdrop[0]) + " at 3"))
      << "the blurred backdrop is bound for the effect";
  EXPECT_EQ(recordedWith("format 80 usage 5 storage 1").size(), 2u) << "two backdrop textures";
}

TEST_F(MetalRenderer, ABlurredImageIsBlurredIntoATextureOfItsOwn) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  warm(r->state());
  scene::Scene sc = window();
  scene::Op& op = sc.Ops.emplace_back();
  op.Kind = scene::OpKind::kImage;
  op.Rect = {4, 20, 32, 24};
  op.Image = raster::testing::TestPicture();
  op.Src = {0, 0, 16, 12};
  op.Blur = 3;
  const size_t mark = standin::metal::Recorded().size();
  ASSERT_FALSE(r->Render(sc));
  // The blur is encoded while the scene is built, so its three passes come before the frame's pass
  // and do not interrupt it.
  EXPECT_EQ(loadActions(framesSince(mark)), (std::vector<int>{0, 0, 0, 2}))
      << "average, rows and columns before the frame";
  const detail::State& s = r->state();
  ASSERT_EQ(s.blurUsed, 1u);
  EXPECT_TRUE(anyWith(framesSince(mark), "setFragmentTexture: " +
                                             standin::metal::LabelOf(s.blurred[0].tex) + " at 2"));
  // A frame without the image lies between, so the next one is a change and is drawn; the count
  // below covers the whole record and must stay at 3.
  ASSERT_FALSE(r->Render(window()));
  ASSERT_FALSE(r->Render(sc));
  EXPECT_EQ(recordedWith("format 80 usage 5 storage 1").size(), 3u)
      << "two scratch textures and the result, reused by the next frame";
}

TEST_F(MetalRenderer, ABatchWhoseScissorMissesTheFrameIsNeverDrawn) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  warm(s);
  const scene::Scene sc = window();
  base::Result<detail::prepared> p = detail::prepare(s, sc);
  ASSERT_TRUE(p.has_value());
  std::vector<Batch>& batches = s.drawing.b.Batches;
  ASSERT_EQ(batches.size(), 1u);
  // One scissor starts at the right edge, one at the bottom edge and one ends at the top left
  // corner. They touch the 64 x 48 frame but share no pixel with it.
  for (Scissor beyond : {Scissor{64, 0, 80, 10}, Scissor{0, 48, 10, 60}, Scissor{-9, -9, 0, 0}}) {
    batches.push_back(batches[0]);
    batches.back().Scissor = beyond;
  }
  detail::pickPipelines(s, s.drawing, {0, 0, 64, 48});
  EXPECT_EQ(s.drawing.pipes, (std::vector<Id>{s.drawing.pipes[0], 0, 0, 0}));
  EXPECT_NE(s.drawing.pipes[0], 0u);
  // Gives the added batches a real pipeline, so that drawBuilt has to skip them by their scissor
  // and not for want of one.
  for (size_t i = 1; i < batches.size(); i++) s.drawing.pipes[i] = s.drawing.pipes[0];
  Id target = detail::newTexture(s, 64, 48, 80, 5, nullptr, 0);
  const size_t mark = standin::metal::Recorded().size();
  ASSERT_FALSE(detail::drawBuilt(s, p->cb, *p->built, target, s.drawing, nullptr));
  EXPECT_EQ(recordedWith(" draw type ").size(), 1u) << ::testing::PrintToString(framesSince(mark));
  EXPECT_FALSE(anyWith(framesSince(mark), "setScissorRects: 64"))
      << ::testing::PrintToString(framesSince(mark));
  // storeInSlot comes after commit, because a later waitSlot waits for completion and a buffer
  // that was not committed never completes.
  send(p->cb, "commit");
  detail::storeInSlot(s, p->cb);
  detail::release(&target);
}

TEST_F(MetalRenderer, AFailedFrameFailsEveryLaterRender) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  standin::metal::FailNextCommandBuffer("Caused GPU Hang Error");
  ASSERT_FALSE(r->Render(window()));
  ASSERT_FALSE(r->Render(window(kRed))) << "the failure shows when its slot comes round";
  // Frames 1 and 3 share a slot: the third waits for the first and finds the error, and the fourth
  // fails because the error is kept.
  for (scene::Color box : {kGreen, kSky}) {
    base::Error err = r->Render(window(box));
    EXPECT_EQ(err.Message(), "metal: a frame failed: Caused GPU Hang Error");
  }
}

TEST_F(MetalRenderer, TwoIdleSecondsTrimToAOnePixelDrawable) {
  base::FakeClock clock;
  standin::darwin::MainRunLoop().SetClock(clock);
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  ASSERT_FALSE(r->Render(window()));
  ASSERT_NE(s.trimTimer, 0u);
  clock.Advance(std::chrono::milliseconds(1500));
  // After 1.5 seconds it is too early: nothing is trimmed and the timer is set to fire 2 seconds
  // after the last render.
  detail::trimIfIdle(s);
  EXPECT_FALSE(s.trimmed);
  EXPECT_DOUBLE_EQ(standin::darwin::abi::CFRunLoopTimerGetNextFireDate(s.trimTimer),
                   s.lastRender + 2);
  // Reaches exactly 2 seconds, which already counts as idle.
  clock.Advance(std::chrono::milliseconds(500));
  detail::trimIfIdle(s);
  EXPECT_TRUE(s.trimmed);
  const darwin::NSSize one = darwin::sendTyped<darwin::NSSize()>(s.layer, "drawableSize");
  EXPECT_EQ(one, (darwin::NSSize{1, 1}));
  EXPECT_EQ(s.maskAtlas.tex, 0u);
  EXPECT_TRUE(s.drawing.b.Classes) << "the builder keeps its class and opaque options";

  // Trimming gave up the textures and shrank the layer, so the same scene is drawn again, not
  // reported as unchanged.
  const size_t mark = standin::metal::Recorded().size();
  ASSERT_FALSE(r->Render(window()));
  const std::vector<std::string> lines = framesSince(mark);
  EXPECT_TRUE(anyWith(lines, "load 2 store 1")) << "redrawn whole";
  EXPECT_TRUE(anyWith(lines, "waitUntilScheduled")) << "the layer changed";
  EXPECT_EQ(darwin::sendTyped<darwin::NSSize()>(s.layer, "drawableSize"), (darwin::NSSize{64, 48}));
  EXPECT_FALSE(s.trimmed);
  // The renderer, whose idle timer ran on the fake clock, goes first; the run loop then lets go of
  // the clock before it leaves scope.
  r_.reset();
  standin::darwin::MainRunLoop().SetClock(base::RealClock());
}

TEST_F(MetalRenderer, WideColourNeedsTheExtendedSRGBSpace) {
  struct Case {
    bool present;
    bool want;
    std::string printed;
  };
  const Case cases[] = {
      {false, false, "metal: no extended sRGB color space: drawing the nearest sRGB colors\n"},
      {true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present);
    standin::metal::SetExtendedSRGB(c.present);
    Renderer* r = make();
    ASSERT_TRUE(r);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(r->SetWide(true), c.want);
    // Asked twice, to show that the message is printed for the first refusal and not repeated.
    EXPECT_EQ(r->SetWide(true), c.want);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed) << "printed once";
    ASSERT_FALSE(r->Render(window()));
    Id layer = r->state().layer;
    EXPECT_EQ(send(layer, "pixelFormat"), c.want ? 115u : 80u);
    EXPECT_EQ(r->SetWide(false), false);
    // The switch belongs to the double and outlives the renderer, so it is set back for the tests
    // that follow.
    standin::metal::SetExtendedSRGB(true);
  }
}

TEST_F(MetalRenderer, AFrameParkedForALateDrawableIsFinishedThroughThePost) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  std::mutex mu;
  std::vector<std::function<void()>> posted;
  r->SetPost([&](std::function<void()> fn) {
    std::lock_guard lock(mu);
    posted.push_back(std::move(fn));
  });
  ASSERT_FALSE(r->Render(window()));  // synchronous: the layer was fitted
  standin::metal::HoldDrawables();
  ASSERT_FALSE(r->Render(window(kRed)));  // asynchronous; the next drawable is fetched ahead
  // Makes sure the fetch is really stuck; otherwise the green frame might still get its drawable
  // and not be parked.
  standin::metal::WaitHeldDrawables(1);
  const size_t mark = standin::metal::Recorded().size();
  ASSERT_FALSE(r->Render(window(kGreen)));
  EXPECT_THAT(framesSince(mark), Not(Contains(HasSubstr("commit")))) << "parked";
  int woken = 0;
  // Ready answers false while a frame is parked and keeps the callback for the moment it is
  // finished.
  EXPECT_FALSE(r->Ready([&] { woken++; }));

  standin::metal::ReleaseDrawables();
  std::function<void()> finish;
  // Polls until the renderer posts. The lock is taken anew in each round, so the posting thread
  // can get in, and finish runs without it.
  while (!finish) {
    std::lock_guard lock(mu);
    if (!posted.empty()) finish = std::move(posted.front());
  }
  finish();
  EXPECT_EQ(woken, 1);
  EXPECT_TRUE(r->Ready([] {}));
  const std::vector<std::string> lines = framesSince(mark);
  EXPECT_TRUE(anyWith(lines, "presentDrawable: drawable#3")) << ::testing::PrintToString(lines);
  EXPECT_THAT(standin::metal::Recorded(), Contains("pthread_set_qos_class_self_np 33 0"));
}

TEST_F(MetalRenderer, ARendererReleasedWhileItsDrawableIsLateStopsThePresenter) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  std::vector<std::function<void()>> posted;
  std::mutex mu;
  r->SetPost([&](std::function<void()> fn) {
    std::lock_guard lock(mu);
    posted.push_back(std::move(fn));
  });
  ASSERT_FALSE(r->Render(window()));
  standin::metal::HoldDrawables();
  ASSERT_FALSE(r->Render(window(kRed)));
  standin::metal::WaitHeldDrawables(1);
  ASSERT_FALSE(r->Render(window(kGreen)));
  // The drawable is released from a second thread, because this one may be waiting inside
  // r_.reset() for the presenter to stop.
  std::thread late([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    standin::metal::ReleaseDrawables();
  });
  r_.reset();
  late.join();
  std::lock_guard lock(mu);
  for (std::function<void()>& fn : posted) fn();  // finds the renderer gone
}

TEST_F(MetalRenderer, CanvasesAreRedrawnOnlyWhenChangedAndPerRenderer) {
  std::shared_ptr<scene::Image> canvas = scene::NewCanvas(16, 16);
  AddFill(*canvas->Scene, {2, 2, 8, 8}, kRed);
  // The box changes colour between frames so that the window is drawn each time, while the canvas
  // keeps its version.
  auto withCanvas = [&](scene::Color box) {
    scene::Scene sc = window(box);
    sc.Canvases.push_back(canvas);
    return sc;
  };
  Renderer* r = make();
  ASSERT_TRUE(r);
  ASSERT_FALSE(r->Render(withCanvas(kSky)));
  const Id first = detail::canvasTextureOf(r->state(), *canvas);
  EXPECT_NE(first, 0u);
  const size_t mark = standin::metal::Recorded().size();
  ASSERT_FALSE(r->Render(withCanvas(kRed)));
  std::vector<std::string> lines = framesSince(mark);
  // Counts passes: a redrawn canvas would add a second one to the window's own.
  int passes = 0;
  for (const std::string& line : lines)
    passes += line.find("renderCommandEncoder") != std::string::npos;
  EXPECT_EQ(passes, 1) << "the unchanged canvas is not redrawn";

  // Canvas textures live in each renderer's state, keyed by the canvas's id, so a second renderer
  // draws the shared canvas for itself.
  auto other = Renderer::New(host_);
  ASSERT_TRUE(other.has_value());
  ASSERT_FALSE((*other)->Render(withCanvas(kSky)));
  const Id second = detail::canvasTextureOf((*other)->state(), *canvas);
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first) << "each renderer has its own texture";
}

}  // namespace
}  // namespace orvo::gpu::metal
