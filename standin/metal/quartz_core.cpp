// Core Animation's Metal layer and the parts of CALayer and CATransaction
// around it (AppKit's CALayer keeps the sublayers): a layer whose
// properties are the ones the renderer sets, drawables with a texture of the
// drawable size, and transactions that are recorded. The colour spaces by
// name and the data objects of the system library join the framework table
// here too.

#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <mutex>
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

constexpr std::string_view kCoreGraphicsPath =
    "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";
constexpr std::string_view kSystemPath = "/usr/lib/libSystem.B.dylib";

struct DrawableObject : MetalObject {
  Id texture = 0;
  Id layer = 0;
  ~DrawableObject() { darwin::Release(texture); }
};

// The Metal layer: its drawables' textures, handed out in turn while the
// drawable size and pixel format stay, as the system's rotating buffers are.
struct MetalLayerObject : MetalObject {
  std::mutex mu;
  std::vector<Id> ring;
  size_t next = 0;
  ~MetalLayerObject() {
    for (Id t : ring) darwin::Release(t);
  }
};

// The next texture of the ring (+1), or a new one when the ring is not full
// or no longer fits; 0 when the device refuses.
Id ringTexture(MetalLayerObject& layer, Id device, Id desc, Word width, Word height, Word format) {
  std::lock_guard lock(layer.mu);
  const Word count = std::max<Word>(1, layer.Get<Word>("maximumDrawableCount"));
  if (!layer.ring.empty()) {
    Id first = layer.ring.front();
    if (darwin::Send<Word>(first, "width") != width ||
        darwin::Send<Word>(first, "height") != height ||
        darwin::Send<Word>(first, "pixelFormat") != format || layer.ring.size() > count) {
      for (Id t : layer.ring) darwin::Release(t);
      layer.ring.clear();
      layer.next = 0;
    }
  }
  if (layer.ring.size() < count) {
    Id tex = darwin::Send<Id>(device, "newTextureWithDescriptor:", desc);
    if (tex != 0) layer.ring.push_back(tex);
    return darwin::Retained(tex);
  }
  Id tex = layer.ring[layer.next % layer.ring.size()];
  layer.next++;
  return darwin::Retained(tex);
}

// A drawable of the layer's drawable size and pixel format, autoreleased.
Id nextDrawable(MetalLayerObject& layer) {
  WaitDrawableHold();
  Id device = layer.Get<Word>("device");
  darwin::CGSize size = layer.Get<darwin::CGSize>("drawableSize");
  if (device == 0 || !(size.width >= 1) || !(size.height >= 1)) {
    Record(fmt::format("{} nextDrawable -> nil", LabelOf(layer.AsId())));
    return 0;
  }
  Id desc = darwin::Send<Id>(
      darwin::GetRuntime().FindClass("MTLTextureDescriptor")->AsId(),
      "texture2DDescriptorWithPixelFormat:width:height:mipmapped:", layer.Get<Word>("pixelFormat"),
      static_cast<Word>(size.width), static_cast<Word>(size.height), false);
  darwin::ObjectAt(desc).SetValue("usage", Word{5});
  auto& drawable =
      darwin::Make<DrawableObject>(*darwin::GetRuntime().FindClass("CAMetalStandInDrawable"));
  Name(drawable, "drawable");
  drawable.texture = ringTexture(layer, device, desc, static_cast<Word>(size.width),
                                 static_cast<Word>(size.height), layer.Get<Word>("pixelFormat"));
  drawable.layer = layer.AsId();
  Record(fmt::format("{} nextDrawable -> {} with {}", LabelOf(layer.AsId()), drawable.label,
                     LabelOf(drawable.texture)));
  darwin::Autorelease(drawable.AsId());
  return drawable.AsId();
}

Id drawableTexture(DrawableObject& drawable) { return drawable.texture; }

void present(DrawableObject& drawable) { Record(fmt::format("{} present", drawable.label)); }

void transactionBegin(darwin::ClassRec&) { Record("CATransaction begin"); }
void transactionCommit(darwin::ClassRec&) { Record("CATransaction commit"); }
void transactionDisableActions(darwin::ClassRec&, bool off) {
  Record(fmt::format("CATransaction setDisableActions: {}", off));
}

double currentMediaTime() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A data object holding a copy of the bytes; the queue and destructor are
// not used, as the copy is made at once.
Id dispatchDataCreate(const void* buffer, size_t size, Id, Id) {
  return darwin::NewData(std::span(static_cast<const uint8_t*>(buffer), size));
}

void dispatchRelease(Id object) { darwin::Release(object); }

// The extended-sRGB name constant: its symbol's storage, which the switch
// empties to stand for a system without that colour space. Tests switch it
// on the thread that makes renderers.
Id extendedSRGB = 0;

int setQoSClass(unsigned qos, int priority) {
  Record(fmt::format("pthread_set_qos_class_self_np {} {}", qos, priority));
  return 0;
}

}  // namespace

void SetExtendedSRGB(bool present) {
  extendedSRGB = present ? darwin::ConstantString("kCGColorSpaceExtendedSRGB") : 0;
}

void DefineMetalLayer(darwin::Runtime& rt) {
  ClassBuilder<darwin::Object>::Reopen(rt, "CALayer")
      .Property<Word>({.name = "autoresizingMask"})
      .Property<bool>({.name = "opaque", .getter = "isOpaque"});
  ClassBuilder<MetalLayerObject>(rt, "CAMetalLayer", "CALayer")
      .Property<Word>({.name = "device", .hold = Hold::Retain})
      .Property<Word>({.name = "pixelFormat", .initial = 80})
      .Property<bool>({.name = "framebufferOnly", .initial = true})
      .Property<bool>({.name = "presentsWithTransaction"})
      .Property<Word>({.name = "colorspace", .hold = Hold::Retain})
      .Property<darwin::CGSize>({.name = "drawableSize"})
      .Property<Word>({.name = "maximumDrawableCount", .initial = 3})
      .Method<&nextDrawable>("nextDrawable");
  ClassBuilder<DrawableObject>(rt, "CAMetalStandInDrawable", "NSObject")
      .Method<&drawableTexture>("texture")
      .Method<&present>("present");
  ClassBuilder<darwin::Object>(rt, "CATransaction", "NSObject")
      .ClassMethod<&transactionBegin>("begin")
      .ClassMethod<&transactionCommit>("commit")
      .ClassMethod<&transactionDisableActions>("setDisableActions:");
  darwin::AddLibraryFunction(kQuartzCorePath, "CACurrentMediaTime", &currentMediaTime);
  darwin::AddLibraryConstant(kCoreGraphicsPath, "kCGColorSpaceSRGB", "kCGColorSpaceSRGB");
  extendedSRGB = darwin::ConstantString("kCGColorSpaceExtendedSRGB");
  darwin::AddLibraryFunction(kCoreGraphicsPath, "kCGColorSpaceExtendedSRGB",
                             static_cast<void*>(&extendedSRGB));
  darwin::AddLibraryFunction(kSystemPath, "dispatch_data_create", &dispatchDataCreate);
  darwin::AddLibraryFunction(kSystemPath, "dispatch_release", &dispatchRelease);
  darwin::AddLibraryFunction(kSystemPath, "pthread_set_qos_class_self_np", &setQoSClass);
}

}  // namespace standin::metal
