#pragma once

// The recording shared by the stand-in's Metal classes: the call log, the
// object numbering, the device switch, the refusals and the pipeline hold.

#include <cstdint>
#include <string>
#include <string_view>

#include "standin/darwin/object.h"

namespace standin::metal {

// Every stand-in Metal object: its name in the record.
struct MetalObject : darwin::Object {
  std::string label;
  ~MetalObject();
};

// The next label of a kind ("texture" -> "texture#3").
std::string NextLabel(std::string_view kind);
// Gives obj the next label of its kind, by which LabelOf finds it whatever
// its C++ type.
void Name(MetalObject& obj, std::string_view kind);
// The label of an object, its class name when it has none, or "nil".
std::string LabelOf(darwin::Id obj);
void Record(std::string line);

// Whether the device answers newLibraryWithData:error:.
bool LibraryFromData();
bool DeviceOn();
// The description a refusal gives, or empty.
std::string PipelineRefusal(std::string_view fragmentName);
std::string LibraryRefusal(std::string_view source);
// The failure description for the command buffer being committed, or empty
// (taken once).
std::string TakeCommandBufferFailure();
// Waits while pipelines are held and the caller is not the holding thread.
void WaitPipelineHold();
// The same for drawables.
void WaitDrawableHold();

// A render encoder (autoreleased) for the pass descriptor, and a blit
// encoder, of the command buffer.
darwin::Id NewRenderEncoder(const MetalObject& cb, darwin::Id desc);
darwin::Id NewBlitEncoder(const MetalObject& cb);

// Class definitions, run once by Install; encoders before commands.
void DefineDevice(darwin::Runtime& rt);
void DefineMetalLayer(darwin::Runtime& rt);
void DefineCommands(darwin::Runtime& rt);
void DefineEncoders(darwin::Runtime& rt);

}  // namespace standin::metal
