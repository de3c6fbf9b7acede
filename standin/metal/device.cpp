// The recording Metal device and the objects it makes: command queues,
// libraries and their functions, pipeline states from their descriptors,
// samplers, textures with pixels, and shared buffers. Libraries read the
// functions and function constants their source declares, so a missing
// function is missing here too.

#include <fmt/format.h>

#include <cstring>
#include <map>
#include <vector>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/libraries.h"
#include "standin/darwin/message.h"
#include "standin/metal/metal.h"
#include "standin/metal/recording.h"

namespace standin::metal {
namespace {

using darwin::ClassBuilder;
using darwin::Hold;
using darwin::Id;
using darwin::Word;

// The lookup result is dereferenced at once, so the name must belong to a class that has already
// been defined.
darwin::ClassRec& classNamed(std::string_view name) {
  return *darwin::GetRuntime().FindClass(name);
}

// The caller owns the one reference to the new object. The new... methods below return it without
// autoreleasing, following the Cocoa rule that such names pass ownership to the caller. The label
// is set here, before anything can record the object.
template <class T>
T& makeLabelled(std::string_view className, std::string_view kind) {
  T& obj = darwin::Make<T>(classNamed(className));
  Name(obj, kind);
  return obj;
}

// A nil string reads as empty text, so a nil source makes a library that declares no functions.
std::string textOf(Id string) { return string == 0 ? "" : darwin::TextOf(string); }

// An autoreleased error whose localized description is text.
Id errorWith(std::string_view text) {
  // The local references to value and info are released as soon as the object built from them
  // exists. The error itself is autoreleased, because a caller does not own what it receives
  // through an error out-parameter.
  Id key = darwin::ConstantString("NSLocalizedDescription");
  Id value = darwin::NewString(text);
  std::pair<Id, Id> entry{key, value};
  Id info = darwin::NewDictionary(std::span(&entry, 1));
  darwin::Release(value);
  Id error = darwin::NewError("MTLLibraryErrorDomain", 3, info);
  darwin::Release(info);
  darwin::Autorelease(error);
  return error;
}

// A null error pointer means the caller wants no details, as when newFunctionWithName passes
// nullptr; the nil result is then the only sign of failure.
void fail(Id* error, std::string_view text) {
  if (error != nullptr) *error = errorWith(text);
}

// Whether the source declares a vertex or fragment function of that name.
bool declares(std::string_view source, std::string_view name) {
  // line is the offset where the current line starts. A last line without a newline ends at
  // source.size(), which sets line one past the end and stops the loop.
  size_t line = 0;
  while (line < source.size()) {
    size_t end = source.find('\n', line);
    if (end == std::string_view::npos) end = source.size();
    std::string_view text = source.substr(line, end - line);
    line = end + 1;
    // Only a line whose very first characters are the qualifier counts, and the function name has
    // to stand on that same line.
    if (!text.starts_with("vertex ") && !text.starts_with("fragment ")) continue;
    // The space before and the parenthesis after make this a whole-name match: "quad" is found in
    // "vertex Out quad(" but not in "vertex Out quadBlur(".
    size_t at = text.find(" " + std::string(name) + "(");
    if (at != std::string_view::npos) return true;
  }
  return false;
}

// Counts the attribute wherever it occurs in the source, not per function, so functions of one
// library share the same count. The search resumes one character past the last match, which cannot
// find that match again.
int constantsDeclared(std::string_view source) {
  int n = 0;
  for (size_t at = source.find("[[function_constant("); at != std::string_view::npos;
       at = source.find("[[function_constant(", at + 1)) {
    n++;
  }
  return n;
}

// The library retains its device and releases it on destruction, so the pointer that the device
// method returns is valid as long as the library is.
struct LibraryObject : MetalObject {
  std::string source;
  Id device = 0;
  ~LibraryObject() { darwin::Release(device); }
};

// declared is how many constants the library's source declares, while constants holds the values
// this function was made with; the two lengths may differ.
struct FunctionObject : MetalObject {
  std::string name;
  std::string constants;  // one digit per constant index set, empty when made without
  int declared = 0;
};

// Being an ordered map, it yields values by ascending index whatever order they were set in, and
// setting an index again replaces its value.
struct ConstantValuesObject : darwin::Object {
  std::map<Word, bool> values;
};

// Holds the single colour attachment that a pipeline descriptor offers, and owns it.
struct AttachmentsObject : darwin::Object {
  Id attachment = 0;
  ~AttachmentsObject() { darwin::Release(attachment); }
};

// attachments stays 0 until colorAttachments is first called, which then makes the array this
// object owns.
struct PipelineDescriptorObject : darwin::Object {
  Id attachments = 0;
  ~PipelineDescriptorObject() { darwin::Release(attachments); }
};

// pixels holds rows from the top with no padding between them, width * height *
// bytesPerTexel(format) bytes in all; replaceRegion computes its offsets from that layout.
struct TextureObject : MetalObject {
  Word width = 0;
  Word height = 0;
  Word format = 0;
  std::vector<uint8_t> pixels;
};

// bytes gets its size once, in newBuffer. Resizing it later could move the storage and leave
// pointers handed out by bufferContents dangling.
struct BufferObject : MetalObject {
  std::vector<uint8_t> bytes;
};

// Bytes per texel of the formats the renderer uses.
Word bytesPerTexel(Word format) {
  // newTexture sizes the pixels with this and replaceRegion steps through them with it, so both
  // must get the same answer for a format. A format not listed counts as 4 bytes.
  switch (format) {
    case 10:
      return 1;
    case 115:
      return 8;
    case 125:
      return 16;
    default:
      return 4;
  }
}

Id newCommandQueue(MetalObject& device) {
  MetalObject& queue = makeLabelled<MetalObject>("MTLStandInCommandQueue", "queue");
  Record(fmt::format("{} newCommandQueue -> {}", device.label, queue.label));
  return queue.AsId();
}

// Shared by the source and data paths; how is the selector text that goes into the record. A
// refusal is checked before the object is made, so a refused library takes no "library#" number
// and the caller gets nil plus the error.
Id newLibrary(MetalObject& device, std::string source, std::string_view how, Id* error) {
  if (std::string refusal = LibraryRefusal(source); !refusal.empty()) {
    Record(fmt::format("{} {} {} bytes -> nil", device.label, how, source.size()));
    fail(error, refusal);
    return 0;
  }
  LibraryObject& lib = makeLabelled<LibraryObject>("MTLStandInLibrary", "library");
  lib.source = std::move(source);
  lib.device = darwin::Retained(device.AsId());
  // The size is read from lib.source because the parameter has been moved from by now.
  Record(fmt::format("{} {} {} bytes -> {}", device.label, how, lib.source.size(), lib.label));
  return lib.AsId();
}

// The options argument is ignored.
Id newLibraryWithSource(MetalObject& device, Id source, Id, Id* error) {
  return newLibrary(device, textOf(source), "newLibraryWithSource:options:error:", error);
}

Id newLibraryWithData(MetalObject& device, Id data, Id* error) {
  std::string bytes;
  if (data != 0) {
    // The bytes are taken as source text, so function lookup and constant counting work on a data
    // library just as on one made from source. Nil data gives an empty source.
    auto* p = darwin::Send<const char*>(data, "bytes");
    bytes.assign(p, darwin::Send<Word>(data, "length"));
  }
  return newLibrary(device, std::move(bytes), "newLibraryWithData:error:", error);
}

// A name the source does not declare gives nil, with an error if one was asked for. constants is
// used only for the record and for functionText; it does not affect the lookup.
Id newFunction(LibraryObject& lib, std::string_view name, std::string constants, Id* error) {
  if (!declares(lib.source, name)) {
    Record(fmt::format("{} function {} -> nil", lib.label, name));
    fail(error, fmt::format("Function {} was not found in the library", name));
    return 0;
  }
  FunctionObject& fn = makeLabelled<FunctionObject>("MTLStandInFunction", "function");
  fn.name = name;
  fn.constants = std::move(constants);
  fn.declared = constantsDeclared(lib.source);
  Record(fmt::format("{} function {}{} -> {}", lib.label, name,
                     fn.constants.empty() ? "" : "[" + fn.constants + "]", fn.label));
  return fn.AsId();
}

Id libraryDevice(LibraryObject& lib) { return lib.device; }

Id newFunctionWithName(LibraryObject& lib, Id name) {
  return newFunction(lib, textOf(name), "", nullptr);
}

Id newFunctionWithConstants(LibraryObject& lib, Id name, Id values, Id* error) {
  std::string constants;
  if (values != 0) {
    // Only the values are kept, not their indexes: index 0 on and index 2 off gives "10", the same
    // text as index 0 on and index 1 off.
    for (const auto& [index, on] : darwin::ObjectAs<ConstantValuesObject>(values).values) {
      constants += on ? '1' : '0';
      (void)index;
    }
  }
  return newFunction(lib, textOf(name), constants, error);
}

// The dictionary of the function constants the function's library declares.
Id functionConstantsDictionary(FunctionObject& fn) {
  // Keys are generated from the count rather than read from the source: with two declared
  // constants the dictionary is constant0 to 0 and constant1 to 1. Each key and value is owned
  // here until the dictionary has been built, then released.
  std::vector<std::pair<Id, Id>> entries;
  for (int i = 0; i < fn.declared; i++) {
    entries.emplace_back(darwin::NewString(fmt::format("constant{}", i)),
                         darwin::NewNumber(int64_t{i}));
  }
  Id dict = darwin::NewDictionary(entries);
  for (auto& [k, v] : entries) {
    darwin::Release(k);
    darwin::Release(v);
  }
  darwin::Autorelease(dict);
  return dict;
}

Id functionName(FunctionObject& fn) {
  Id name = darwin::NewString(fn.name);
  darwin::Autorelease(name);
  return name;
}

// The type argument is not looked at and one bool is read through the pointer, so value must point
// to a bool.
void setConstantValue(ConstantValuesObject& values, const void* value, Word, Word index) {
  values.values[index] = *static_cast<const bool*>(value);
}

// The array and its attachment are made on first use and the same ones are returned afterwards, so
// settings made through one call are seen by the next. Ownership runs from descriptor to array to
// attachment; the caller gets a borrowed reference.
Id colorAttachments(PipelineDescriptorObject& desc) {
  if (desc.attachments == 0) {
    auto& array = darwin::Make<AttachmentsObject>(
        classNamed("MTLRenderPipelineColorAttachmentDescriptorArray"));
    array.attachment =
        darwin::Send<Id>(classNamed("MTLRenderPipelineColorAttachmentDescriptor").AsId(), "new");
    desc.attachments = array.AsId();
  }
  return desc.attachments;
}

// Only slot 0 exists; other indexes answer nil.
Id attachmentAt(AttachmentsObject& array, Word index) { return index == 0 ? array.attachment : 0; }

// Gives the form used in pipeline records: "fill" for a plain function, "fill[10]" for one made
// with two constants, "nil" for none.
std::string functionText(Id fn) {
  if (fn == 0) return "nil";
  auto& f = darwin::ObjectAs<FunctionObject>(fn);
  return f.constants.empty() ? f.name : f.name + "[" + f.constants + "]";
}

Id newRenderPipelineState(MetalObject& device, Id desc, Id* error) {
  // The wait comes before the descriptor is read, so a held build records the descriptor as it
  // stands when the hold ends.
  WaitPipelineHold();
  darwin::Object& d = darwin::ObjectAt(desc);
  Id fragment = d.Get<Word>("fragmentFunction");
  // Going through colorAttachments creates the attachment if the caller never touched it, so the
  // reads below have an object with its initial values.
  Id attachment = attachmentAt(darwin::ObjectAs<AttachmentsObject>(colorAttachments(
                                   darwin::ObjectAs<PipelineDescriptorObject>(desc))),
                               0);
  darwin::Object& a = darwin::ObjectAt(attachment);
  std::string blend = "off";
  // Get takes the property's name, not its getter isBlendingEnabled. The factors are recorded only
  // when blending is on, in the order source and destination RGB, then source and destination
  // alpha.
  if (a.Get<bool>("blendingEnabled")) {
    blend =
        fmt::format("{} {} {} {}", a.Get<Word>("sourceRGBBlendFactor"),
                    a.Get<Word>("destinationRGBBlendFactor"), a.Get<Word>("sourceAlphaBlendFactor"),
                    a.Get<Word>("destinationAlphaBlendFactor"));
  }
  std::string what =
      fmt::format("{} {} format {} blend {}", functionText(d.Get<Word>("vertexFunction")),
                  functionText(fragment), a.Get<Word>("pixelFormat"), blend);
  // Refusals go by the bare name without the constants suffix, so refusing "fill" also refuses
  // "fill[10]". A pipeline without a fragment function is looked up with an empty name.
  std::string fragmentName = fragment == 0 ? "" : darwin::ObjectAs<FunctionObject>(fragment).name;
  if (std::string refusal = PipelineRefusal(fragmentName); !refusal.empty()) {
    Record(fmt::format("{} newRenderPipelineState {} -> nil", device.label, what));
    fail(error, refusal);
    return 0;
  }
  MetalObject& pipe = makeLabelled<MetalObject>("MTLStandInRenderPipelineState", "pipeline");
  Record(fmt::format("{} newRenderPipelineState {} -> {}", device.label, what, pipe.label));
  return pipe.AsId();
}

// The filters are copied into the record only; the sampler object keeps nothing but its label.
Id newSamplerState(MetalObject& device, Id desc) {
  darwin::Object& d = darwin::ObjectAt(desc);
  MetalObject& sampler = makeLabelled<MetalObject>("MTLStandInSamplerState", "sampler");
  Record(fmt::format("{} newSamplerState min {} mag {} -> {}", device.label,
                     d.Get<Word>("minFilter"), d.Get<Word>("magFilter"), sampler.label));
  return sampler.AsId();
}

// A class method, so it receives the class and sends it new. The mipmapped flag is ignored, and
// usage and storageMode keep their initial values until the caller sets them. The result is
// autoreleased because the selector does not begin with new.
Id texture2DDescriptor(darwin::ClassRec& cls, Word format, Word width, Word height, bool) {
  Id desc = darwin::Send<Id>(cls.AsId(), "new");
  darwin::Object& d = darwin::ObjectAt(desc);
  d.SetValue("pixelFormat", format);
  d.SetValue("width", width);
  d.SetValue("height", height);
  darwin::Autorelease(desc);
  return desc;
}

Id newTexture(MetalObject& device, Id desc) {
  darwin::Object& d = darwin::ObjectAt(desc);
  TextureObject& tex = makeLabelled<TextureObject>("MTLStandInTexture", "texture");
  // Size and format are copied, so changing or releasing the descriptor afterwards leaves the
  // texture as it was.
  tex.width = d.Get<Word>("width");
  tex.height = d.Get<Word>("height");
  tex.format = d.Get<Word>("pixelFormat");
  // The pixels start at zero. A 2x3 texture of format 115 takes 2 * 3 * 8 = 48 bytes.
  tex.pixels.assign(tex.width * tex.height * bytesPerTexel(tex.format), 0);
  Record(fmt::format("{} newTexture {}x{} format {} usage {} storage {} -> {}", device.label,
                     tex.width, tex.height, tex.format, d.Get<Word>("usage"),
                     d.Get<Word>("storageMode"), tex.label));
  return tex.AsId();
}

// Metal's MTLRegion: origin and size, three words each.
struct Region {
  // The struct arrives by value from the caller, so the order and width of these six words must
  // match Metal's. z and depth are not used below.
  Word x, y, z;
  Word width, height, depth;
};

void replaceRegion(TextureObject& tex, Region r, Word level, const void* bytes, Word bytesPerRow) {
  // Recorded before the checks, so a call that ends up copying nothing still shows in the record.
  Record(fmt::format("{} replaceRegion {},{} {}x{} level {} row {}", tex.label, r.x, r.y, r.width,
                     r.height, level, bytesPerRow));
  Word bpp = bytesPerTexel(tex.format);
  // A null source or a region reaching past the right or bottom edge leaves the pixels untouched;
  // one that ends exactly on an edge is copied.
  if (bytes == nullptr || r.x + r.width > tex.width || r.y + r.height > tex.height) return;
  for (Word row = 0; row < r.height; row++) {
    // Source rows are bytesPerRow apart and may carry padding, while the texture's rows are
    // packed. In a 4-wide texture of 4-byte texels, a region at 1,2 starts at byte (2 * 4 + 1) * 4
    // = 36. The mipmap level plays no part in the offset.
    std::memcpy(tex.pixels.data() + ((r.y + row) * tex.width + r.x) * bpp,
                static_cast<const uint8_t*>(bytes) + row * bytesPerRow, r.width * bpp);
  }
}

Word textureWidth(TextureObject& tex) { return tex.width; }
Word textureHeight(TextureObject& tex) { return tex.height; }
Word texturePixelFormat(TextureObject& tex) { return tex.format; }

// The contents start at zero; options appears in the record and has no other effect.
Id newBuffer(MetalObject& device, Word length, Word options) {
  BufferObject& buf = makeLabelled<BufferObject>("MTLStandInBuffer", "buffer");
  buf.bytes.assign(length, 0);
  Record(fmt::format("{} newBuffer {} options {} -> {}", device.label, length, options, buf.label));
  return buf.AsId();
}

// Callers write straight into the buffer's storage through this pointer, so those writes leave no
// line in the record.
void* bufferContents(BufferObject& buf) { return buf.bytes.data(); }
Word bufferLength(BufferObject& buf) { return buf.bytes.size(); }

Id deviceName(MetalObject&) {
  Id name = darwin::NewString("Stand-in recording device");
  darwin::Autorelease(name);
  return name;
}

// Each call makes a new device with its own number, owned by the caller. The two classes differ
// only in whether they answer newLibraryWithData:error:, which lets a caller that asks for that
// selector take either path.
Id createSystemDefaultDevice() {
  if (!DeviceOn()) return 0;
  const char* cls = LibraryFromData() ? "MTLStandInDataDevice" : "MTLStandInDevice";
  return makeLabelled<MetalObject>(cls, "device").AsId();
}

}  // namespace

void DefineDevice(darwin::Runtime& rt) {
  ClassBuilder<MetalObject>(rt, "MTLStandInDevice", "NSObject")
      .Method<&newCommandQueue>("newCommandQueue")
      .Method<&newLibraryWithSource>("newLibraryWithSource:options:error:")
      .Method<&newRenderPipelineState>("newRenderPipelineStateWithDescriptor:error:")
      .Method<&newSamplerState>("newSamplerStateWithDescriptor:")
      .Method<&newTexture>("newTextureWithDescriptor:")
      .Method<&newBuffer>("newBufferWithLength:options:")
      .Method<&deviceName>("name");
  // Inherits everything else from MTLStandInDevice, which therefore has to be defined first.
  ClassBuilder<MetalObject>(rt, "MTLStandInDataDevice", "MTLStandInDevice")
      .Method<&newLibraryWithData>("newLibraryWithData:error:");
  ClassBuilder<LibraryObject>(rt, "MTLStandInLibrary", "NSObject")
      .Method<&libraryDevice>("device")
      .Method<&newFunctionWithName>("newFunctionWithName:")
      .Method<&newFunctionWithConstants>("newFunctionWithName:constantValues:error:");
  ClassBuilder<FunctionObject>(rt, "MTLStandInFunction", "NSObject")
      .Method<&functionConstantsDictionary>("functionConstantsDictionary")
      .Method<&functionName>("name");
  ClassBuilder<ConstantValuesObject>(rt, "MTLFunctionConstantValues", "NSObject")
      .Method<&setConstantValue>("setConstantValue:type:atIndex:");
  // Reads by name elsewhere, such as Get<Word>("pixelFormat"), must use the names and types given
  // here.
  ClassBuilder<darwin::Object>(rt, "MTLRenderPipelineColorAttachmentDescriptor", "NSObject")
      .Property<Word>({.name = "pixelFormat"})
      .Property<bool>({.name = "blendingEnabled", .getter = "isBlendingEnabled"})
      .Property<Word>({.name = "sourceRGBBlendFactor", .initial = 1})
      .Property<Word>({.name = "destinationRGBBlendFactor"})
      .Property<Word>({.name = "sourceAlphaBlendFactor", .initial = 1})
      .Property<Word>({.name = "destinationAlphaBlendFactor"});
  ClassBuilder<AttachmentsObject>(rt, "MTLRenderPipelineColorAttachmentDescriptorArray", "NSObject")
      .Method<&attachmentAt>("objectAtIndexedSubscript:");
  // The functions are retained, so a descriptor keeps them alive after the caller releases them.
  // colorAttachments is a method rather than a property because its array is made on demand.
  ClassBuilder<PipelineDescriptorObject>(rt, "MTLRenderPipelineDescriptor", "NSObject")
      .Property<Word>({.name = "vertexFunction", .hold = Hold::Retain})
      .Property<Word>({.name = "fragmentFunction", .hold = Hold::Retain})
      .Property<Word>({.name = "label", .hold = Hold::Copy})
      .Method<&colorAttachments>("colorAttachments");
  // Has no methods of its own: a pipeline state is only a labelled object to be bound and
  // recorded.
  ClassBuilder<MetalObject>(rt, "MTLStandInRenderPipelineState", "NSObject");
  ClassBuilder<darwin::Object>(rt, "MTLSamplerDescriptor", "NSObject")
      .Property<Word>({.name = "minFilter"})
      .Property<Word>({.name = "magFilter"});
  ClassBuilder<MetalObject>(rt, "MTLStandInSamplerState", "NSObject");
  ClassBuilder<darwin::Object>(rt, "MTLTextureDescriptor", "NSObject")
      .Property<Word>({.name = "pixelFormat"})
      .Property<Word>({.name = "width"})
      .Property<Word>({.name = "height"})
      .Property<Word>({.name = "usage", .initial = 1})
      .Property<Word>({.name = "storageMode"})
      .ClassMethod<&texture2DDescriptor>(
          "texture2DDescriptorWithPixelFormat:width:height:mipmapped:");
  ClassBuilder<TextureObject>(rt, "MTLStandInTexture", "NSObject")
      .Method<&replaceRegion>("replaceRegion:mipmapLevel:withBytes:bytesPerRow:")
      .Method<&textureWidth>("width")
      .Method<&textureHeight>("height")
      .Method<&texturePixelFormat>("pixelFormat");
  ClassBuilder<BufferObject>(rt, "MTLStandInBuffer", "NSObject")
      .Method<&bufferContents>("contents")
      .Method<&bufferLength>("length");
  // Makes the entry point available under the Metal framework's path, so a program that looks the
  // symbol up there reaches the function above.
  darwin::AddLibraryFunction(kMetalPath, "MTLCreateSystemDefaultDevice",
                             &createSystemDefaultDevice);
}

}  // namespace standin::metal
