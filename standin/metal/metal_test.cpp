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

Id createDevice() {
  auto fn = darwin::LibrarySymbol(*darwin::OpenLibrary(kMetalPath), "MTLCreateSystemDefaultDevice");
  return reinterpret_cast<Id (*)()>(*fn)();
}

Id classNamed(std::string_view name) { return darwin::GetRuntime().FindClass(name)->AsId(); }

class StandInMetal : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    ResetRecording();
    pool_ = darwin::PoolPush();
  }
  void TearDown() override {
    darwin::PoolPop(pool_);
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
  for (Id obj : {layer, host, device}) darwin::Release(obj);
}

}  // namespace
}  // namespace standin::metal
