#pragma once

// Metal, Core Animation's Metal layer and the colour spaces they use, as the
// stand-in answers them. This machine has no GPU: MTLCreateSystemDefaultDevice
// answers nil, so the program draws in software. Tests switch to a recording
// device that answers every call the Metal renderer makes and writes each
// one, in order, as a line of text that tests read back:
//
//   standin::metal::Install();
//   standin::metal::UseRecordingDevice({.libraryFromData = false});
//   ... make a renderer, draw ...
//   EXPECT_THAT(standin::metal::Recorded(), Contains("device newCommandQueue -> queue#1"));
//
// Objects are named in the record by their kind and a number counted from 1
// per kind since the last ResetRecording ("texture#3"). Install adds the
// classes and the entry points to the stand-in's framework table
// (standin/darwin/libraries.h); later calls return at once.
//
// Thread contract: thread-safe; the recording device may be called from any
// thread, as Metal's may.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standin::metal {

inline constexpr std::string_view kMetalPath = "/System/Library/Frameworks/Metal.framework/Metal";
inline constexpr std::string_view kQuartzCorePath =
    "/System/Library/Frameworks/QuartzCore.framework/QuartzCore";

void Install();

struct DeviceOptions {
  // The device answers newLibraryWithData:error: (a device without it only
  // compiles source).
  bool libraryFromData = true;
};

// From now on MTLCreateSystemDefaultDevice answers a new recording device.
void UseRecordingDevice(DeviceOptions options);
// From now on MTLCreateSystemDefaultDevice answers nil, as in the product.
void UseNoDevice();

// Whether CoreGraphics has the extended-sRGB colour space (it has unless a
// test removes it); read when a renderer first asks for it.
void SetExtendedSRGB(bool present);

// The name an object has in the record ("texture#3"), its class name when
// it has none, or "nil".
std::string LabelOf(std::uintptr_t obj);

// Every recorded call, oldest first; the presenter thread's quality of
// service call is recorded too.
std::vector<std::string> Recorded();
// Forgets the record, the refusals and the held calls (pipelines and
// drawables), and restarts the object numbering.
void ResetRecording();

// Pipelines whose fragment function has this name are refused with the
// description; an empty name refuses none.
void RefusePipeline(std::string_view fragmentName, std::string_view description);
// Libraries made from source containing this text are refused with the
// description; an empty text refuses none.
void RefuseLibrary(std::string_view sourceText, std::string_view description);

// The next command buffer committed ends with status 5 (error) and an error
// of this description.
void FailNextCommandBuffer(std::string_view description);

// While held, pipelines made on threads other than the holding one wait
// until ReleasePipelines.
void HoldPipelines();
void ReleasePipelines();
// Waits until n pipeline builds wait on the hold.
void WaitHeldPipelines(int n);

// While held, nextDrawable on threads other than the holding one waits
// until ReleaseDrawables (a drawable that arrives late).
void HoldDrawables();
void ReleaseDrawables();
// Waits until n drawable requests wait on the hold.
void WaitHeldDrawables(int n);

}  // namespace standin::metal
