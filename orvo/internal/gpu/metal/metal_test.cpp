/*
 * Runs the renderer against a Metal device that records calls as lines of text, so the tests can
 * compare exactly what was created and uploaded, and in which order. Most tests take a Renderer
 * from make(), reach into its State and call the detail functions directly instead of drawing a
 * whole scene. The device can be told to refuse a library or pipeline, to fail a command buffer,
 * or to hold pipeline builds back. Holding matters because a worker thread builds the specialised
 * pipelines: a test that counts or compares them first fixes how far that worker can get.
 */
#include "orvo/internal/gpu/metal/metal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "orvo/internal/gpu/metal/state.h"
#include "orvo/internal/gpu/metal/test_support.h"
#include "orvo/internal/gpu/shader.h"
#include "orvo/internal/scene/image.h"
#include "standin/metal/metal.h"

namespace orvo::gpu::metal {
namespace {

using detail::blendMode;
using detail::Id;
using detail::send;
using detail::Word;
using ::testing::Contains;
using ::testing::HasSubstr;

// Covers the two early exits of New. A layer of 0 is refused before the platform is loaded; a
// missing device fails in init, before setUpLayer runs, which is why the host layer must still
// have no sublayers.
TEST_F(MetalRenderer, NewFailsWithoutALayerOrADevice) {
  base::Result<std::unique_ptr<Renderer>> none = Renderer::New(0);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().Message(), "metal: no layer");

  standin::metal::UseNoDevice();
  base::Result<std::unique_ptr<Renderer>> product = Renderer::New(host_);
  ASSERT_FALSE(product.has_value());
  EXPECT_EQ(product.error().Message(), "metal: no Metal device");
  EXPECT_EQ(send(send(host_, "sublayers"), "count"), 0u) << "nothing is left on the window's layer";
}

TEST_F(MetalRenderer, TheLayerIsASublayerSetUpForTheDevice) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  Id layer = s.layer;
  ASSERT_NE(layer, 0u);
  EXPECT_EQ(s.superlayer, host_);
  EXPECT_EQ(send(send(host_, "sublayers"), "objectAtIndex:", Word{0}), layer);
  EXPECT_EQ(send(layer, "device"), s.device);
  // The numbers are written out instead of using the constants from the code, so a changed
  // constant fails here: 80 is the narrow target format, and further down 3 is the drawable limit
  // and 18 the autoresizing mask.
  EXPECT_EQ(send(layer, "pixelFormat"), 80u);
  EXPECT_FALSE(darwin::sendBool(layer, "framebufferOnly"));
  EXPECT_TRUE(darwin::sendBool(layer, "presentsWithTransaction"));
  EXPECT_TRUE(s.synced);
  EXPECT_EQ(send(layer, "colorspace"), s.platform->srgb);
  EXPECT_EQ(send(layer, "maximumDrawableCount"), 3u);
  EXPECT_EQ(send(layer, "autoresizingMask"), 18u);
  EXPECT_FALSE(darwin::sendBool(layer, "isOpaque"));

  // Destroys the renderer, so r, s and layer are dangling from here on; the checks below use the
  // host layer and the recording.
  r_.reset();
  EXPECT_EQ(send(send(host_, "sublayers"), "count"), 0u);
  EXPECT_THAT(standin::metal::Recorded(), Contains("CATransaction setDisableActions: true"));
}

// Precompiled data is used when its sum equals that of the current shader source and the device
// accepts data. Each other case has to fall back to compiling the source, and exactly one library
// call may be recorded either way.
TEST_F(MetalRenderer, TheLibraryComesFromDataOnlyWhenCurrentAndTheDeviceTakesData) {
  std::string source(ShaderSource());
  // The data is simply the shader's source text: what decides between the two paths here is the
  // sum and the device, not the content. The span points into source, which has to outlive the
  // renderers made below.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(source.data()),
                                       source.size());
  const std::string sum = SourceSum(source);
  struct Case {
    const char* name;
    bool fromData;
    std::string_view sum;
    const char* want;
  };
  const Case cases[] = {
      {"current library", true, sum, "newLibraryWithData:error:"},
      {"a device without data", false, sum, "newLibraryWithSource:options:error:"},
      {"an old library", true, "0123", "newLibraryWithSource:options:error:"},
      {"no library", true, "", "newLibraryWithSource:options:error:"},
  };
  for (const Case& c : cases) {
    // Starts every case with an empty recording; otherwise the library calls of earlier cases
    // would add up and the size check below would fail.
    standin::metal::ResetRecording();
    standin::metal::UseRecordingDevice({.libraryFromData = c.fromData});
    Renderer* r = make({bytes, c.sum});
    ASSERT_TRUE(r);
    detail::State& s = r->state();
    // An Error is true when it holds a failure, so EXPECT_FALSE here and in the tests below means
    // that the call succeeded.
    EXPECT_FALSE(detail::makeLibrary(s)) << c.name;
    EXPECT_NE(s.lib, 0u);
    std::vector<std::string> made = recordedWith("newLibrary");
    ASSERT_EQ(made.size(), 1u) << c.name;
    EXPECT_THAT(made[0], HasSubstr(c.want)) << c.name;
  }
}

// The compiler's message must come through behind the renderer's own prefix, and the format must
// be left with no pipeline instead of a half-made set.
TEST_F(MetalRenderer, AShaderThatDoesNotCompileFailsThePipelines) {
  standin::metal::RefuseLibrary("fragment", "program_source:1:2: error: no");
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  base::Error err = detail::makePipelines(s, s.formats[0]);
  EXPECT_EQ(err.Message(), "metal: cannot compile the shader: program_source:1:2: error: no");
  EXPECT_EQ(s.formats[0].pipeline, 0u);
}

TEST_F(MetalRenderer, GeneralPipelinesBlendByMode) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  // Keeps the worker's specialised builds from completing, so that the recording compared below
  // holds just the general pipelines, in the order they were made.
  standin::metal::HoldPipelines();
  ASSERT_FALSE(detail::makePipelines(s, s.formats[0]));
  ASSERT_FALSE(detail::makePipelines(s, s.formats[1]));
  EXPECT_EQ(
      recordedWith("newRenderPipelineState"),
      (std::vector<std::string>{
          "device#1 newRenderPipelineState vs ps[11111111] format 80 blend 1 16 1 18 -> pipeline#1",
          "device#1 newRenderPipelineState vs ps[11111111] format 80 blend 0 16 0 18 -> pipeline#2",
          "device#1 newRenderPipelineState vs ps[11111111] format 80 blend off -> pipeline#3",
          "device#1 newRenderPipelineState passVS down format 80 blend off -> pipeline#4",
          "device#1 newRenderPipelineState passVS blur format 80 blend off -> pipeline#5",
          "device#1 newRenderPipelineState vs ps[11111111] format 115 blend 1 16 1 18 -> "
          "pipeline#6",
          "device#1 newRenderPipelineState vs ps[11111111] format 115 blend 0 16 0 18 -> "
          "pipeline#7",
          "device#1 newRenderPipelineState passVS down format 115 blend off -> pipeline#8",
          "device#1 newRenderPipelineState passVS blur format 115 blend off -> pipeline#9",
      }));
  // Format 115 has no opaque pipeline of its own but shares the normal one. That is why it records
  // four pipelines, numbers 6 to 9, where format 80 records five.
  EXPECT_EQ(s.formats[1].opaquePipe, s.formats[1].pipeline);
  EXPECT_EQ(s.pipes->queued.size(), 32u) << "20 keys warm up for format 80, 12 for format 115";
}

// Pins which specialised pipelines are built ahead. The wide format warms no shadow classes and no
// mode but normal, in step with pipeFor, which answers such batches on that format with the
// general pipeline, so building them would be wasted.
TEST(WarmSet, KeysPerFormat) {
  std::vector<detail::pipeKey> narrow = detail::warmSet(detail::kFormatBGRA8);
  std::vector<detail::pipeKey> wide = detail::warmSet(detail::kFormatRGBA16Float);
  EXPECT_EQ(narrow.size(), 20u);
  EXPECT_EQ(wide.size(), 12u);
  for (const detail::pipeKey& k : wide) {
    EXPECT_EQ(k.classes & ClassBit(Class::kShadow), 0u);
    EXPECT_EQ(k.mode, blendMode::normal);
  }
  EXPECT_EQ(narrow.back(), (detail::pipeKey{80, ClassBit(Class::kFill), true, blendMode::opaque}));
}

// Follows one key through its life: while its build is held, pipeFor answers with the general
// pipeline and counts a fallback; once built, the same arguments give the specialised one and the
// count stays at 1.
TEST_F(MetalRenderer, ABatchDrawsWithTheGeneralPipelineUntilItsOwnIsBuilt) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  standin::metal::HoldPipelines();
  ASSERT_FALSE(detail::makePipelines(s, s.formats[0]));
  const detail::formatState& fs = s.formats[0];
  const uint32_t plainGlyph = ClassBit(Class::kPlain) | ClassBit(Class::kGlyph);
  EXPECT_EQ(detail::pipeFor(s, fs, plainGlyph, true, blendMode::normal), fs.pipeline);
  EXPECT_EQ(s.pipes->fallbacks, 1);

  standin::metal::ReleasePipelines();
  // Has to match the arguments given to pipeFor, format included, because this key is what
  // waitBuilt waits for.
  const detail::pipeKey key{80, plainGlyph, true, blendMode::normal};
  // The build finishes on the worker thread. Without this wait the next pipeFor could come too
  // early, return the general pipeline again and raise the fallback count to 2.
  waitBuilt(s, key);
  Id specialised = detail::pipeFor(s, fs, plainGlyph, true, blendMode::normal);
  EXPECT_NE(specialised, fs.pipeline);
  EXPECT_EQ(s.pipes->fallbacks, 1) << "a ready pipeline is no fallback";
  EXPECT_THAT(recordedWith("ps[01100100]"), Contains(HasSubstr("format 80 blend 1 16 1 18")))
      << "constants: continuous corners, plain fill and mask glyph";
}

// These batches have no specialised pipeline to wait for, so pipeFor must return the general one
// for their mode without counting a fallback. With builds held, a batch that did wait for one
// would show up in the count.
TEST_F(MetalRenderer, SomeBatchesAlwaysUseTheGeneralPipeline) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  standin::metal::HoldPipelines();
  ASSERT_FALSE(detail::makePipelines(s, s.formats[0]));
  ASSERT_FALSE(detail::makePipelines(s, s.formats[1]));
  const detail::formatState& narrow = s.formats[0];
  const detail::formatState& wide = s.formats[1];
  const uint32_t shadow = ClassBit(Class::kShadow);
  struct Case {
    const char* name;
    const detail::formatState& fs;
    uint32_t classes;
    blendMode mode;
    Id want;
  };
  // The expected handles are copied out of the two format states here, so the table has to come
  // after both makePipelines calls; before them the handles would still be unset.
  const Case cases[] = {
      {"shadows on format 115", wide, shadow, blendMode::normal, wide.pipeline},
      {"plain shadows on format 115", wide, shadow | ClassBit(Class::kPlain), blendMode::normal,
       wide.pipeline},
      {"opaque on format 115", wide, ClassBit(Class::kPlain) | ClassBit(Class::kShadow),
       blendMode::opaque, wide.pipeline},
      {"the general class", narrow, ClassBit(Class::kGeneral) | ClassBit(Class::kPlain),
       blendMode::hole, narrow.holePipe},
      {"an unknown class", narrow, 1u << 7, blendMode::opaque, narrow.opaquePipe},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::pipeFor(s, c.fs, c.classes, false, c.mode), c.want) << c.name;
  }
  EXPECT_EQ(s.pipes->fallbacks, 0) << "none of these waits for a pipeline";
}

TEST_F(MetalRenderer, AFailedBuildIsReportedAndDrawnGenerally) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  standin::metal::HoldPipelines();
  ASSERT_FALSE(detail::makePipelines(s, s.formats[0]));
  // Set after makePipelines, because the general pipelines use the ps function too and would be
  // refused as well. The worker is still held at this point, so the refusal is in place before its
  // builds go on.
  standin::metal::RefusePipeline("ps", "too many registers");
  ::testing::internal::CaptureStderr();
  standin::metal::ReleasePipelines();
  const detail::pipeKey key{80, ClassBit(Class::kPlain), false, blendMode::normal};
  waitBuilt(s, key);
  // Stops the worker before the captured text is read, so that it can no longer write to stderr.
  // The renderer's destructor calls stopPipelines again, so a second call has to be harmless.
  detail::stopPipelines(s);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(
      err, HasSubstr("metal: cannot create the ps pipeline: too many registers: drawing with the "
                     "general shader\n"));
  EXPECT_EQ(detail::pipeFor(s, s.formats[0], key.classes, false, blendMode::normal),
            s.formats[0].pipeline);
  // At least one, not exactly one: other warm-up builds may be refused too, and how many depends
  // on how far the worker got before it was stopped.
  EXPECT_GE(s.pipes->nfailed, 1);
}

TEST_F(MetalRenderer, ARendererReleasedWhileItsWorkerBuildsWaitsForTheBuild) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  standin::metal::HoldPipelines();
  ASSERT_FALSE(detail::makePipelines(r->state(), r->state().formats[0]));
  // Makes sure the worker is inside a build before the renderer goes away; otherwise the
  // destructor might find it idle and the test would prove nothing.
  standin::metal::WaitHeldPipelines(1);
  // The destructor waits for the held build, so it runs on a second thread. Called on this one, it
  // would block before ReleasePipelines could be reached and the test would hang. This thread
  // leaves the renderer alone until the join.
  std::thread releaser([&] { r_.reset(); });
  standin::metal::ReleasePipelines();
  releaser.join();
  EXPECT_EQ(send(send(host_, "sublayers"), "count"), 0u);
}

// The first call compiles, fails and prints; the second must answer 0 from what was remembered.
// Comparing the whole of stderr, not a part of it, is what shows that the message appears once.
TEST_F(MetalRenderer, AnEffectThatDoesNotCompileIsReportedOnceAndSkipped) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  standin::metal::RefuseLibrary("frost(", "program_source:3:1: error: unknown type");
  scene::Effect broken;
  broken.Name = "Frost";
  broken.Metal.Source = "float4 frost(Effect e) { return oops; }";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(detail::effectPipeline(s, s.formats[0], broken), 0u);
  EXPECT_EQ(detail::effectPipeline(s, s.formats[0], broken), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "metal: cannot compile the effect Frost: program_source:3:1: error: unknown type\n");
  EXPECT_EQ(recordedWith("newLibrary").size(), 1u) << "a failed effect is not tried again";
}

// Covers both kinds of effect source. A bare function body is wrapped and drawn through effect_ps
// with the usual constants, while a source with its own entry points is drawn through its
// shader_ps without them. The repeated Tint call must add no third pipeline to the recording.
TEST_F(MetalRenderer, EffectsDrawWithTheirOwnFragmentFunction) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  scene::Effect body;
  body.Name = "Tint";
  body.Metal.Source = "float4 tint(Effect e) { return e.color; }";
  scene::Effect shader;
  shader.Name = "Ripple";
  shader.Metal.Source = "vertex VSOut vs(uint v) {}\nfragment PSOut shader_ps(VSOut in) {}\n";
  shader.Shader = scene::ShaderLayout{{0, 4}, 8};
  Id tint = detail::effectPipeline(s, s.formats[0], body);
  Id ripple = detail::effectPipeline(s, s.formats[1], shader);
  EXPECT_NE(tint, 0u);
  EXPECT_NE(ripple, 0u);
  EXPECT_EQ(detail::effectPipeline(s, s.formats[0], body), tint) << "made once";
  EXPECT_THAT(recordedWith("newRenderPipelineState"),
              ::testing::ElementsAre(HasSubstr("vs effect_ps[11111111] format 80 blend 1 16 1 18"),
                                     HasSubstr("vs shader_ps format 115 blend 1 16 1 18")));
}

TEST_F(MetalRenderer, TheInstanceBufferGrowsByHalfAgainAndNeverBelow1024) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  detail::drawState& d = s.drawing;
  struct Step {
    size_t instances;
    size_t capacity;
  };
  // Growth starts from the count needed, not from the old capacity: 1500 instances give 1500 * 1.5
  // = 2250, although 1024 * 1.5 = 1536 would have held them. 600 is raised to the minimum of 1024,
  // a count equal to the capacity fits as it is, and a smaller batch later never shrinks the
  // buffer.
  const Step steps[] = {{600, 1024}, {1024, 1024}, {1500, 2250}, {600, 2250}};
  for (const Step& step : steps) {
    d.b.Instances.assign(step.instances, Instance{});
    d.b.Instances.back().Params = {1, 2, 3, 4};
    ASSERT_FALSE(detail::fitInstances(s, d));
    EXPECT_EQ(d.instCaps[0], step.capacity) << step.instances;
    auto* contents = reinterpret_cast<const Instance*>(send(d.instBufs[0], "contents"));
    // Looks at the last instance, so a copy that stops short is noticed.
    EXPECT_EQ(contents[step.instances - 1].Params[3], 4) << "the instances are copied in";
  }
  // Four steps but two buffers, since the second and fourth reuse what is there. The sizes are the
  // capacities times 224 bytes per instance: 1024 * 224 = 229376 and 2250 * 224 = 504000.
  EXPECT_EQ(recordedWith("newBuffer"),
            (std::vector<std::string>{"device#1 newBuffer 229376 options 0 -> buffer#1",
                                      "device#1 newBuffer 504000 options 0 -> buffer#2"}));
}

// A texel is four floats, so the 12 floats of the first step are 3 texels and still take a full
// row of 1024. A row is 1024 * 16 = 16384 bytes, and whole rows are uploaded even when the stops
// fill just part of one.
TEST_F(MetalRenderer, StopsFillRowsOf1024Texels) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  detail::drawState& d = s.drawing;
  d.b.Stops = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
  ASSERT_FALSE(detail::syncStops(s, d));
  EXPECT_NE(s.stopsTex, 0u);
  // One texel more than a row holds, which forces a second row and with it a new texture.
  d.b.Stops.assign(4 * 1025, 0.5f);
  ASSERT_FALSE(detail::syncStops(s, d));
  // Three floats are less than one texel: the old texture is dropped and nothing is created or
  // uploaded, so this step adds no line to the recording.
  d.b.Stops.resize(3);
  ASSERT_FALSE(detail::syncStops(s, d));
  EXPECT_EQ(s.stopsTex, 0u) << "without a whole texel the empty texture stands in";
  EXPECT_EQ(recordedWith("texture#"),
            (std::vector<std::string>{
                "device#1 newTexture 1024x1 format 125 usage 1 storage 0 -> texture#1",
                "texture#1 replaceRegion 0,0 1024x1 level 0 row 16384",
                "device#1 newTexture 1024x2 format 125 usage 1 storage 0 -> texture#2",
                "texture#2 replaceRegion 0,0 1024x2 level 0 row 16384",
            }));
}

TEST_F(MetalRenderer, TheFirstFrameMakesTheQueueSamplerAndEmptyTexture) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  ASSERT_FALSE(detail::initGPU(s));
  // The second call must find everything in place; if it made any object again, the recording
  // below would have extra lines.
  ASSERT_FALSE(detail::initGPU(s));
  EXPECT_EQ(standin::metal::Recorded(),
            (std::vector<std::string>{
                "device#1 newCommandQueue -> queue#1",
                "device#1 newSamplerState min 1 mag 1 -> sampler#1",
                "device#1 newTexture 1x1 format 70 usage 1 storage 0 -> texture#1",
                "texture#1 replaceRegion 0,0 1x1 level 0 row 4",
            }));
}

TEST_F(MetalRenderer, AFailedCommandBufferFailsTheRendererWithItsFirstError) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  ASSERT_FALSE(detail::initGPU(s));
  // Mimics what a frame does with its slot: wait for the slot's earlier command buffer, commit a
  // new one and store it there. An error is noticed during the wait, so a failed buffer is
  // reported when its slot comes round again.
  auto frame = [&] {
    s.inUse = s.slot;
    detail::waitSlot(s, s.inUse);
    Id cb = send(s.queue, "commandBuffer");
    send(cb, "commit");
    detail::storeInSlot(s, cb);
  };
  // With two slots the frames alternate. Frame 1 is fine, frame 2 fails in the second slot and
  // frame 3 fails in the first. Frame 4 waits for the second slot and finds the error of frame 2;
  // frame 5 finds that of frame 3, which must not replace it.
  frame();
  standin::metal::FailNextCommandBuffer("Discarded (victim of GPU error/recovery)");
  frame();
  standin::metal::FailNextCommandBuffer("Caused GPU Hang Error");
  frame();
  EXPECT_FALSE(s.err) << "the failure shows when its slot is waited for";
  frame();
  EXPECT_EQ(s.err.Message(), "metal: a frame failed: Discarded (victim of GPU error/recovery)");
  frame();
  EXPECT_EQ(s.err.Message(), "metal: a frame failed: Discarded (victim of GPU error/recovery)")
      << "the first error stays";
}

TEST_F(MetalRenderer, ImagesUploadWhenNewOrChangedAndStayWhileDropped) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  std::shared_ptr<scene::Image> img = scene::NewImageRGBA(2, 3, std::vector<uint8_t>(24, 200));
  int dropped = 0;
  // Plays an owner that frees its pixels as soon as they are uploaded. imageTexture calls Uploaded
  // after its last use of the pixel pointer, so clearing Pix here does not pull the data away from
  // the upload.
  img->Dropped = [&] {
    dropped++;
    img->Pix.clear();
  };
  Id tex = detail::imageTexture(s, *img);
  EXPECT_NE(tex, 0u);
  EXPECT_EQ(detail::imageTexture(s, *img), tex) << "the pixels are gone but the texture stays";
  // New pixels of the same size and a new version: the texture is rewritten in place and keeps its
  // handle, unlike after the Resize below, which needs a new texture.
  img->Pix.assign(24, 100);
  img->Changed();
  EXPECT_EQ(detail::imageTexture(s, *img), tex);
  img->Resize(4, 1);
  Id bigger = detail::imageTexture(s, *img);
  EXPECT_NE(bigger, tex);
  // The version moves but there is nothing to upload, so the old texture is returned and its
  // stored version stays behind; a later call that finds pixels would still upload them.
  img->Pix.clear();
  img->Changed();
  EXPECT_EQ(detail::imageTexture(s, *img), bigger) << "no pixels: the last texture is drawn";
  // One drop for each upload: the first, the changed one and the resized one. The two calls that
  // uploaded nothing must not report an upload.
  EXPECT_EQ(dropped, 3);
  EXPECT_EQ(standin::metal::Recorded(),
            (std::vector<std::string>{
                "device#1 newTexture 2x3 format 70 usage 1 storage 0 -> texture#1",
                "texture#1 replaceRegion 0,0 2x3 level 0 row 8",
                "texture#1 replaceRegion 0,0 2x3 level 0 row 8",
                "device#1 newTexture 4x1 format 70 usage 1 storage 0 -> texture#2",
                "texture#2 replaceRegion 0,0 4x1 level 0 row 16",
            }));
}

// Too few bytes for the size give 0 and leave no entry behind, so the image is tried again at its
// next draw. With Restore set, asking for the pixels brings them back, here the 4 bytes of a 1x1
// image, and the upload goes ahead.
TEST_F(MetalRenderer, AnImageWithoutPixelsOrRestoreIsSkipped) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  std::shared_ptr<scene::Image> empty = scene::NewImageRGBA(8, 8, {});
  empty->Pix.clear();
  EXPECT_EQ(detail::imageTexture(s, *empty), 0u);
  std::shared_ptr<scene::Image> restored = scene::NewImageRGBA(1, 1, {});
  restored->Pix.clear();
  restored->Restore = [] { return std::vector<uint8_t>{1, 2, 3, 4}; };
  EXPECT_NE(detail::imageTexture(s, *restored), 0u);
  EXPECT_EQ(recordedWith("newTexture").size(), 1u);
}

// Checks both sides of the limit. At frame 250 the idle image was last drawn 250 - 10 = 240 frames
// ago and stays; at 251 it is 241 and goes. The kept image was drawn again at 250, so it is just
// one frame old by then.
TEST_F(MetalRenderer, TexturesOfImagesUnusedFor240FramesAreSwept) {
  Renderer* r = make();
  ASSERT_TRUE(r);
  detail::State& s = r->state();
  std::shared_ptr<scene::Image> kept = scene::NewImageRGBA(1, 1, std::vector<uint8_t>(4, 9));
  std::shared_ptr<scene::Image> idle = scene::NewImageRGBA(1, 1, std::vector<uint8_t>(4, 9));
  s.frame = 10;
  detail::imageTexture(s, *kept);
  detail::imageTexture(s, *idle);
  s.frame = 250;
  detail::imageTexture(s, *kept);
  detail::sweep(s);
  EXPECT_EQ(s.images.size(), 2u) << "240 idle frames are kept";
  s.frame = 251;
  detail::sweep(s);
  EXPECT_EQ(s.images.size(), 1u);
  EXPECT_TRUE(s.images.contains(kept->ID()));
}

}  // namespace
}  // namespace orvo::gpu::metal
