// Render passes and their encoders: a command buffer hands out a render
// encoder for a pass descriptor (colour attachment 0 with its texture, load
// and store actions and clear colour) and a blit encoder; every call an
// encoder takes is recorded as one line, with the bound objects by label, so
// that tests compare the command stream of a frame with a listing.

#include <fmt/format.h>

#include <cstring>
#include <string>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/message.h"
#include "standin/metal/recording.h"

namespace standin::metal {
namespace {

using darwin::ClassBuilder;
using darwin::Id;
using darwin::Word;

// Metal's MTLClearColor and MTLScissorRect.
struct ClearColor {
  // Passed by value through setClearColor:, so the four doubles must keep this order to match the
  // caller's struct.
  double red, green, blue, alpha;
};
struct ScissorRect {
  Word x, y, width, height;
};

// Owns its texture through setTexture. A pass that sets no clear colour records opaque black,
// "clear 0 0 0 1".
struct ColorAttachmentObject : darwin::Object {
  Id texture = 0;
  Word load = 0;
  Word store = 0;
  ClearColor clear{0, 0, 0, 1};
  ~ColorAttachmentObject() { darwin::Release(texture); }
};

// A pass has a single colour attachment, owned by this array.
struct PassAttachmentsObject : darwin::Object {
  Id attachment = 0;
  ~PassAttachmentsObject() { darwin::Release(attachment); }
};

// The head of the ownership chain: the descriptor releases the array, the array its attachment,
// and the attachment its texture.
struct PassDescriptorObject : darwin::Object {
  Id attachments = 0;
  ~PassDescriptorObject() { darwin::Release(attachments); }
};

darwin::ClassRec& classNamed(std::string_view name) {
  return *darwin::GetRuntime().FindClass(name);
}

// Builds the whole chain at once, so NewRenderEncoder finds an attachment even when the caller
// configured nothing. Only the descriptor is autoreleased; the array and attachment live exactly
// as long as it holds them, so autoreleasing them too would release them twice.
Id renderPassDescriptor(darwin::ClassRec& cls) {
  auto& desc = darwin::Make<PassDescriptorObject>(cls);
  auto& array = darwin::Make<PassAttachmentsObject>(
      classNamed("MTLRenderPassColorAttachmentDescriptorArray"));
  array.attachment =
      darwin::Make<ColorAttachmentObject>(classNamed("MTLRenderPassColorAttachmentDescriptor"))
          .AsId();
  desc.attachments = array.AsId();
  darwin::Autorelease(desc.AsId());
  return desc.AsId();
}

Id passAttachments(PassDescriptorObject& desc) { return desc.attachments; }
// Indexes other than 0 answer nil.
Id passAttachmentAt(PassAttachmentsObject& array, Word index) {
  return index == 0 ? array.attachment : 0;
}

// The new texture is retained before the old one is released. If both are the same object and this
// is its last reference, the opposite order would destroy it before it could be kept.
void setTexture(ColorAttachmentObject& a, Id texture) {
  Id held = texture == 0 ? 0 : darwin::Retained(texture);
  darwin::Release(a.texture);
  a.texture = held;
}
Id attachmentTexture(ColorAttachmentObject& a) { return a.texture; }
void setLoadAction(ColorAttachmentObject& a, Word load) { a.load = load; }
void setStoreAction(ColorAttachmentObject& a, Word store) { a.store = store; }
void setClearColor(ColorAttachmentObject& a, ClearColor c) { a.clear = c; }

// Render and blit encoders share this class and differ only in their label, "encoder#1" or
// "blit#1". It stores no bindings, since each call is written to the record at once.
struct EncoderObject : MetalObject {};

// The encoder belongs to the autorelease pool, so a caller retains it to use it beyond the pool's
// life.
Id newEncoder(std::string_view kind) {
  auto& enc = darwin::Make<EncoderObject>(classNamed("MTLStandInCommandEncoder"));
  Name(enc, kind);
  darwin::Autorelease(enc.AsId());
  return enc.AsId();
}

}  // namespace

// The attachment is read once, here: changes to the descriptor after this call do not alter the
// recorded line. desc must be a pass descriptor with its attachments in place. An attachment
// without a texture is recorded as nil.
Id NewRenderEncoder(const MetalObject& cb, Id desc) {
  auto& d = darwin::ObjectAs<PassDescriptorObject>(desc);
  auto& a = darwin::ObjectAs<ColorAttachmentObject>(
      darwin::ObjectAs<PassAttachmentsObject>(d.attachments).attachment);
  Id enc = newEncoder("encoder");
  Record(fmt::format("{} renderCommandEncoder {} load {} store {} clear {:g} {:g} {:g} {:g} -> {}",
                     cb.label, LabelOf(a.texture), a.load, a.store, a.clear.red, a.clear.green,
                     a.clear.blue, a.clear.alpha, LabelOf(enc)));
  return enc;
}

Id NewBlitEncoder(const MetalObject& cb) {
  Id enc = newEncoder("blit");
  Record(fmt::format("{} blitCommandEncoder -> {}", cb.label, LabelOf(enc)));
  return enc;
}

namespace {

// Bytes as 32-bit floats when they hold at most four, else by their length.
std::string bytesText(const void* bytes, Word length) {
  // Lengths from 4 to 16 in steps of 4 are shown as floats: 8 bytes holding 1 and 0.5 give "[1
  // 0.5]", while 20 bytes give "20 bytes". Null data also falls back to the length, so it is never
  // read.
  if (length == 0 || length > 16 || length % 4 != 0 || bytes == nullptr)
    return fmt::format("{} bytes", length);
  std::string text;
  for (Word i = 0; i < length / 4; i++) {
    float f = 0;
    // Copied rather than read through a float pointer, because the caller's bytes need not be
    // aligned for float.
    std::memcpy(&f, static_cast<const uint8_t*>(bytes) + 4 * i, 4);
    text += fmt::format("{}{:g}", i == 0 ? "" : " ", f);
  }
  return "[" + text + "]";
}

// This and the setters below write the object's label as it is at the time of the call and do not
// retain the object.
void setPipeline(EncoderObject& e, Id pipe) {
  Record(fmt::format("{} setRenderPipelineState: {}", e.label, LabelOf(pipe)));
}
// The contents are turned into text during the call, so the caller may reuse its memory
// afterwards.
void setVertexBytes(EncoderObject& e, const void* bytes, Word length, Word index) {
  Record(fmt::format("{} setVertexBytes: {} at {}", e.label, bytesText(bytes, length), index));
}
void setFragmentBytes(EncoderObject& e, const void* bytes, Word length, Word index) {
  Record(fmt::format("{} setFragmentBytes: {} at {}", e.label, bytesText(bytes, length), index));
}
void setVertexBuffer(EncoderObject& e, Id buffer, Word offset, Word index) {
  Record(fmt::format("{} setVertexBuffer: {} offset {} at {}", e.label, LabelOf(buffer), offset,
                     index));
}
void setFragmentBuffer(EncoderObject& e, Id buffer, Word offset, Word index) {
  Record(fmt::format("{} setFragmentBuffer: {} offset {} at {}", e.label, LabelOf(buffer), offset,
                     index));
}
void setFragmentTexture(EncoderObject& e, Id texture, Word index) {
  Record(fmt::format("{} setFragmentTexture: {} at {}", e.label, LabelOf(texture), index));
}
void setFragmentSampler(EncoderObject& e, Id sampler, Word index) {
  Record(fmt::format("{} setFragmentSamplerState: {} at {}", e.label, LabelOf(sampler), index));
}
// Rectangles are joined in the order given, as "0,0 10x20 5,5 8x8" for two of them. A count of 0
// reads nothing and records an empty list.
void setScissorRects(EncoderObject& e, const ScissorRect* rects, Word count) {
  std::string text;
  for (Word i = 0; i < count; i++) {
    text += fmt::format("{}{},{} {}x{}", i == 0 ? "" : " ", rects[i].x, rects[i].y, rects[i].width,
                        rects[i].height);
  }
  Record(fmt::format("{} setScissorRects: {}", e.label, text));
}
// Both pairs are written as start+count, so base comes before instances although the parameters
// are the other way round: start 0, count 4, instances 3, base 2 gives "vertices 0+4 instances
// 2+3".
void drawBase(EncoderObject& e, Word type, Word start, Word count, Word instances, Word base) {
  Record(fmt::format("{} draw type {} vertices {}+{} instances {}+{}", e.label, type, start, count,
                     base, instances));
}
// Recorded in the same form as the call with a base instance, with base 0, so a listing does not
// show which of the two selectors was used.
void draw(EncoderObject& e, Word type, Word start, Word count, Word instances) {
  drawBase(e, type, start, count, instances, 0);
}
// Only writes the line; the encoder keeps no ended state, so later calls on it would be recorded
// as before.
void endEncoding(EncoderObject& e) { Record(fmt::format("{} endEncoding", e.label)); }

}  // namespace

// The classes must exist before the first renderPassDescriptor or encoder request, since
// classNamed looks them up by these names. The single encoder class answers the render calls for
// blit encoders too.
void DefineEncoders(darwin::Runtime& rt) {
  ClassBuilder<ColorAttachmentObject>(rt, "MTLRenderPassColorAttachmentDescriptor", "NSObject")
      .Method<&setTexture>("setTexture:")
      .Method<&attachmentTexture>("texture")
      .Method<&setLoadAction>("setLoadAction:")
      .Method<&setStoreAction>("setStoreAction:")
      .Method<&setClearColor>("setClearColor:");
  ClassBuilder<PassAttachmentsObject>(rt, "MTLRenderPassColorAttachmentDescriptorArray", "NSObject")
      .Method<&passAttachmentAt>("objectAtIndexedSubscript:");
  ClassBuilder<PassDescriptorObject>(rt, "MTLRenderPassDescriptor", "NSObject")
      .ClassMethod<&renderPassDescriptor>("renderPassDescriptor")
      .Method<&passAttachments>("colorAttachments");
  ClassBuilder<EncoderObject>(rt, "MTLStandInCommandEncoder", "NSObject")
      .Method<&setPipeline>("setRenderPipelineState:")
      .Method<&setVertexBytes>("setVertexBytes:length:atIndex:")
      .Method<&setVertexBuffer>("setVertexBuffer:offset:atIndex:")
      .Method<&setFragmentBuffer>("setFragmentBuffer:offset:atIndex:")
      .Method<&setFragmentBytes>("setFragmentBytes:length:atIndex:")
      .Method<&setFragmentTexture>("setFragmentTexture:atIndex:")
      .Method<&setFragmentSampler>("setFragmentSamplerState:atIndex:")
      .Method<&setScissorRects>("setScissorRects:count:")
      .Method<&draw>("drawPrimitives:vertexStart:vertexCount:instanceCount:")
      .Method<&drawBase>("drawPrimitives:vertexStart:vertexCount:instanceCount:baseInstance:")
      .Method<&endEncoding>("endEncoding");
}

}  // namespace standin::metal
