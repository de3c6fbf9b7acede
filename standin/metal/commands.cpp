// Command queues and command buffers: a buffer records its commit, its
// drawables to present, its waits and its encoders; it completes when committed, with
// status 4, or with status 5 and an error when a test asked the next one to
// fail.

#include <fmt/format.h>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/metal/recording.h"

namespace standin::metal {
namespace {

using darwin::ClassBuilder;
using darwin::Id;
using darwin::Word;

// MTLCommandBufferStatus.
constexpr Word kNotEnqueued = 0;
constexpr Word kCompleted = 4;
constexpr Word kError = 5;

// The buffer owns error, which stays 0 until a commit fails, so the destructor's Release is
// reached with 0 for a buffer that succeeded or was never committed.
struct CommandBufferObject : MetalObject {
  Word status = kNotEnqueued;
  Id error = 0;
  ~CommandBufferObject() { darwin::Release(error); }
};

// An autoreleased command buffer.
Id commandBuffer(MetalObject& queue) {
  // Make's reference is handed to the autorelease pool, so a caller that needs the buffer after
  // the pool drains must retain it.
  auto& cb =
      darwin::Make<CommandBufferObject>(*darwin::GetRuntime().FindClass("MTLStandInCommandBuffer"));
  Name(cb, "commands");
  Record(fmt::format("{} commandBuffer -> {}", queue.label, cb.label));
  darwin::Autorelease(cb.AsId());
  return cb.AsId();
}

// The outcome is settled before this returns: an empty failure text means success, any other text
// becomes the error's description. That is why the wait methods below have nothing to wait for and
// only record the call.
void commit(CommandBufferObject& cb) {
  std::string failure = TakeCommandBufferFailure();
  Record(fmt::format("{} commit", cb.label));
  if (failure.empty()) {
    cb.status = kCompleted;
    return;
  }
  cb.status = kError;
  Id key = darwin::ConstantString("NSLocalizedDescription");
  Id value = darwin::NewString(failure);
  std::pair<Id, Id> entry{key, value};
  Id info = darwin::NewDictionary(std::span(&entry, 1));
  // The buffer keeps the reference NewError returns; the local references to info and value are
  // dropped once the error is built.
  cb.error = darwin::NewError("MTLCommandBufferErrorDomain", 1, info);
  darwin::Release(info);
  darwin::Release(value);
}

void presentDrawable(CommandBufferObject& cb, Id drawable) {
  Record(fmt::format("{} presentDrawable: {}", cb.label, LabelOf(drawable)));
}

void waitUntilScheduled(CommandBufferObject& cb) {
  Record(fmt::format("{} waitUntilScheduled", cb.label));
}
void waitUntilCompleted(CommandBufferObject& cb) {
  Record(fmt::format("{} waitUntilCompleted", cb.label));
}
Id renderEncoder(CommandBufferObject& cb, Id desc) { return NewRenderEncoder(cb, desc); }
Id blitEncoder(CommandBufferObject& cb) { return NewBlitEncoder(cb); }
Word status(CommandBufferObject& cb) { return cb.status; }
// Hands out the buffer's own reference, 0 unless the commit failed.
Id error(CommandBufferObject& cb) { return cb.error; }

}  // namespace

// Queues are made by the device's newCommandQueue and buffers by commandBuffer, both looking their
// class up by these exact names, so this must run before either call.
void DefineCommands(darwin::Runtime& rt) {
  ClassBuilder<MetalObject>(rt, "MTLStandInCommandQueue", "NSObject")
      .Method<&commandBuffer>("commandBuffer");
  ClassBuilder<CommandBufferObject>(rt, "MTLStandInCommandBuffer", "NSObject")
      .Method<&commit>("commit")
      .Method<&presentDrawable>("presentDrawable:")
      .Method<&waitUntilScheduled>("waitUntilScheduled")
      .Method<&waitUntilCompleted>("waitUntilCompleted")
      .Method<&status>("status")
      .Method<&error>("error")
      .Method<&renderEncoder>("renderCommandEncoderWithDescriptor:")
      .Method<&blitEncoder>("blitCommandEncoder");
}

}  // namespace standin::metal
