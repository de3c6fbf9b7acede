#include "standin/metal/metal.h"

#include <gtest/gtest.h>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/libraries.h"
#include "standin/darwin/message.h"
#include "standin/darwin/object.h"

namespace standin::metal {
namespace {

using darwin::Id;
using darwin::Send;
using darwin::Word;

// Looks the entry point up by name in the library table, as a program that loads Metal at run time
// would. The tests own a device returned here and release it at their end.
Id createDevice() {
  auto fn = darwin::LibrarySymbol(*darwin::OpenLibrary(kMetalPath), "MTLCreateSystemDefaultDevice");
  return reinterpret_cast<Id (*)()>(*fn)();
}

Id classNamed(std::string_view name) { return darwin::GetRuntime().FindClass(name)->AsId(); }

class StandInMetal : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    // The log, label counters and refusals are shared by the whole process. Without this reset a
    // second test's device would be device#2 and the expected lines would not match.
    ResetRecording();
    pool_ = darwin::PoolPush();
  }
  void TearDown() override {
    darwin::PoolPop(pool_);
    // ResetRecording leaves the device switch as it is, so it is turned off here; otherwise the
    // test that expects no device would depend on which test ran before it.
    UseNoDevice();
  }

 private:
  void* pool_ = nullptr;
};

TEST_F(StandInMetal, TheProductHasNoDevice) { EXPECT_EQ(createDevice(), 0u); }

TEST_F(StandInMetal, LibrariesAnswerTheFunctionsTheirSourceDeclares) {
  UseRecordingDevice({.libraryFromData = false});
  Id device = createDevice();
  ASSERT_NE(device, 0u);
  EXPECT_FALSE(darwin::Responds(device, "newLibraryWithData:error:"));
  // The text is 43 + 23 + 23 bytes long, newlines included, which gives the 89 bytes in the log
  // line below. Editing it means changing that number too.
  Id source = darwin::NewString(
      "constant bool k_ [[function_constant(0)]];\nvertex V vs(uint v) {}\nfragment F ps(V in) "
      "{}\n");
  Id error = 0;
  Id lib = Send<Id>(device, "newLibraryWithSource:options:error:", source, Id{0}, &error);
  ASSERT_NE(lib, 0u);
  Id vs = Send<Id>(lib, "newFunctionWithName:", darwin::ConstantString("vs"));
  EXPECT_NE(vs, 0u);
  EXPECT_EQ(Send<Id>(lib, "newFunctionWithName:", darwin::ConstantString("passVS")), 0u);
  EXPECT_EQ(Send<Word>(Send<Id>(vs, "functionConstantsDictionary"), "count"), 1u);

  // The refusal is keyed on the fragment function's name, so it must be set before the pipeline is
  // requested and must match the "ps" looked up below.
  RefusePipeline("ps", "the compiler gave up");
  Id desc = Send<Id>(classNamed("MTLRenderPipelineDescriptor"), "new");
  Send<void>(desc, "setVertexFunction:", vs);
  Id ps = Send<Id>(lib, "newFunctionWithName:", darwin::ConstantString("ps"));
  Send<void>(desc, "setFragmentFunction:", ps);
  Id attachment =
      Send<Id>(Send<Id>(desc, "colorAttachments"), "objectAtIndexedSubscript:", Word{0});
  Send<void>(attachment, "setPixelFormat:", Word{80});
  EXPECT_EQ(Send<Id>(device, "newRenderPipelineStateWithDescriptor:error:", desc, &error), 0u);
  ASSERT_NE(error, 0u);
  EXPECT_EQ(darwin::TextOf(Send<Id>(error, "localizedDescription")), "the compiler gave up");
  // The failed passVS lookup is logged but uses no number, so ps becomes function#2. Comparing the
  // whole log also checks that the descriptor setters add no lines.
  EXPECT_EQ(Recorded(), (std::vector<std::string>{
                            "device#1 newLibraryWithSource:options:error: 89 bytes -> library#1",
                            "library#1 function vs -> function#1",
                            "library#1 function passVS -> nil",
                            "library#1 function ps -> function#2",
                            "device#1 newRenderPipelineState vs ps format 80 blend off -> nil",
                        }));
  for (Id obj : {desc, ps, vs, lib, device}) darwin::Release(obj);
  darwin::Release(source);
}

TEST_F(StandInMetal, AMetalLayerJoinsItsSuperlayerAndHandsOutDrawables) {
  UseRecordingDevice({});
  Id device = createDevice();
  Id host = Send<Id>(classNamed("CALayer"), "new");
  Id layer = Send<Id>(classNamed("CAMetalLayer"), "new");
  Send<void>(host, "addSublayer:", layer);
  EXPECT_EQ(Send<Id>(layer, "superlayer"), host);
  EXPECT_EQ(Send<Word>(Send<Id>(host, "sublayers"), "count"), 1u);
  Send<void>(layer, "setDevice:", device);
  // A device is set by now, so the missing size alone makes this 0: nextDrawable wants a width and
  // a height of at least 1.
  EXPECT_EQ(Send<Id>(layer, "nextDrawable"), 0u) << "no drawable size yet";
  Send<void>(layer, "setDrawableSize:", darwin::CGSize{30, 20});
  Id drawable = Send<Id>(layer, "nextDrawable");
  ASSERT_NE(drawable, 0u);
  Id texture = Send<Id>(drawable, "texture");
  EXPECT_EQ(Send<Word>(texture, "width"), 30u);
  EXPECT_EQ(Send<Word>(texture, "height"), 20u);
  Send<void>(layer, "removeFromSuperlayer");
  EXPECT_EQ(Send<Word>(Send<Id>(host, "sublayers"), "count"), 0u);
  EXPECT_EQ(Send<Id>(layer, "superlayer"), 0u);
  // The drawable is not in this list because it is autoreleased. It lives until TearDown drains
  // the pool and has its own reference to the texture, so the layer can go first.
  for (Id obj : {layer, host, device}) darwin::Release(obj);
}

// Metal's MTLClearColor and MTLScissorRect.
struct TestClearColor {
  double red, green, blue, alpha;
};
struct TestScissor {
  Word x, y, width, height;
};

TEST_F(StandInMetal, EncodersRecordTheirPassAndEveryCall) {
  UseRecordingDevice({});
  Id device = createDevice();
  Id queue = Send<Id>(device, "newCommandQueue");
  Id desc = Send<Id>(classNamed("MTLTextureDescriptor"),
                     "texture2DDescriptorWithPixelFormat:width:height:mipmapped:", Word{80},
                     Word{8}, Word{4}, false);
  Id target = Send<Id>(device, "newTextureWithDescriptor:", desc);
  Id cb = Send<Id>(queue, "commandBuffer");
  Id pass = Send<Id>(classNamed("MTLRenderPassDescriptor"), "renderPassDescriptor");
  Id attachment =
      Send<Id>(Send<Id>(pass, "colorAttachments"), "objectAtIndexedSubscript:", Word{0});
  Send<void>(attachment, "setTexture:", target);
  Send<void>(attachment, "setLoadAction:", Word{2});
  Send<void>(attachment, "setStoreAction:", Word{1});
  Send<void>(attachment, "setClearColor:", TestClearColor{0.25, 0.5, 0, 1});
  Id enc = Send<Id>(cb, "renderCommandEncoderWithDescriptor:", pass);
  const float frame[4] = {8, 4, 0, 0};
  Send<void>(enc, "setVertexBytes:length:atIndex:", frame, Word{16}, Word{1});
  Send<void>(enc, "setFragmentTexture:atIndex:", target, Word{3});
  const TestScissor scissor{1, 2, 3, 2};
  Send<void>(enc, "setScissorRects:count:", &scissor, Word{1});
  // The arguments are type, first vertex, vertex count, instance count and base instance. The log
  // puts each start before its count, so 0, 4, 5, 7 reads "vertices 0+4 instances 7+5".
  Send<void>(enc, "drawPrimitives:vertexStart:vertexCount:instanceCount:baseInstance:", Word{4},
             Word{0}, Word{4}, Word{5}, Word{7});
  Send<void>(enc, "endEncoding");
  Send<void>(Send<Id>(cb, "blitCommandEncoder"), "endEncoding");
  EXPECT_EQ(LabelOf(target), "texture#1");
  std::vector<std::string> lines = Recorded();
  // Making the device writes no line, so the first two are newCommandQueue and
  // newTextureWithDescriptor:. Any logged call added before the command buffer changes this count.
  lines.erase(lines.begin(), lines.begin() + 2);  // the queue and the texture
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "queue#1 commandBuffer -> commands#1",
                       "commands#1 renderCommandEncoder texture#1 load 2 store 1 clear 0.25 0.5 0 "
                       "1 -> encoder#1",
                       "encoder#1 setVertexBytes: [8 4 0 0] at 1",
                       "encoder#1 setFragmentTexture: texture#1 at 3",
                       "encoder#1 setScissorRects: 1,2 3x2",
                       "encoder#1 draw type 4 vertices 0+4 instances 7+5",
                       "encoder#1 endEncoding",
                       "commands#1 blitCommandEncoder -> blit#1",
                       "blit#1 endEncoding",
                   }));
  for (Id obj : {target, queue, device}) darwin::Release(obj);
}

TEST_F(StandInMetal, DrawablesRotateThroughTheLayersTexturesUntilTheSizeChanges) {
  UseRecordingDevice({});
  Id device = createDevice();
  Id layer = Send<Id>(classNamed("CAMetalLayer"), "new");
  Send<void>(layer, "setDevice:", device);
  Send<void>(layer, "setDrawableSize:", darwin::CGSize{30, 20});
  std::vector<Id> textures;
  // The first three calls fill the ring with new textures. The fourth finds it full and takes
  // index 0, so textures[3] is textures[0] again.
  for (int i = 0; i < 4; i++)
    textures.push_back(Send<Id>(Send<Id>(layer, "nextDrawable"), "texture"));
  EXPECT_EQ(textures[3], textures[0]) << "three drawables, as maximumDrawableCount says";
  EXPECT_NE(textures[1], textures[0]);
  EXPECT_NE(textures[2], textures[1]);
  Send<void>(layer, "setDrawableSize:", darwin::CGSize{40, 20});
  Id resized = Send<Id>(Send<Id>(layer, "nextDrawable"), "texture");
  EXPECT_EQ(Send<Word>(resized, "width"), 40u);
  // The new width empties the ring, so a texture is made afresh. Three were made before it and
  // label numbers are not reused, hence texture#4.
  EXPECT_EQ(LabelOf(resized), "texture#4");
  for (Id obj : {layer, device}) darwin::Release(obj);
}

}  // namespace
}  // namespace standin::metal
