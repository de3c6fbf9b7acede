/*
 * Opens the system frameworks, binds the C functions the renderer calls and offers small helpers
 * over Objective-C objects. load runs loadOnce a single time and hands every caller the same
 * Platform or the same error. Required symbols make loading fail, while optional ones are left
 * null or 0 for the callers to test. The Platform lives in static storage, so its pointer stays
 * valid for the whole process.
 */
#include "orvo/internal/gpu/metal/platform.h"

#include <mutex>

#include "orvo/internal/darwin/loader.h"
#include "orvo/internal/darwin/objc_convert.h"

#if !defined(__APPLE__)
#include "standin/metal/metal.h"
#endif

namespace orvo::gpu::metal::detail {
namespace {

constexpr std::string_view kObjC = "/usr/lib/libobjc.A.dylib";
constexpr std::string_view kMetal = "/System/Library/Frameworks/Metal.framework/Metal";
constexpr std::string_view kQuartzCore =
    "/System/Library/Frameworks/QuartzCore.framework/QuartzCore";
constexpr std::string_view kCoreGraphics =
    "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";
constexpr std::string_view kCoreFoundation =
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
constexpr std::string_view kSystem = "/usr/lib/libSystem.B.dylib";

template <class F>
base::Error bind(F*& slot, void* handle, std::string_view name) {
  // On failure the slot keeps its old value and the error goes up to loadOnce, which gives up.
  base::Result<void*> sym = darwin::detail::librarySymbol(handle, name);
  if (!sym) return base::Wrap(sym.error(), "metal");
  slot = reinterpret_cast<F*>(*sym);
  return {};
}

template <class F>
void bindOptional(F*& slot, void* handle, std::string_view name) {
  base::Result<void*> sym = darwin::detail::librarySymbol(handle, name);
  // A missing symbol is no error; whoever calls through the slot must check it for null first.
  slot = sym ? reinterpret_cast<F*>(*sym) : nullptr;
}

// The colour space of the constant of that name, or 0 when the system has
// no such constant.
Id colorSpace(const Functions& fn, void* cg, std::string_view name) {
  base::Result<void*> sym = darwin::detail::librarySymbol(cg, name);
  if (!sym) return 0;
  // The symbol is the address of a variable holding the name string, not the string itself, hence
  // the extra read.
  Id constant = *static_cast<const Id*>(*sym);
  return constant == 0 ? 0 : fn.CGColorSpaceCreateWithName(constant);
}

base::Result<const Platform*> loadOnce() {
#if !defined(__APPLE__)
  standin::metal::Install();
#endif
  void* handles[6];
  // The order fixes the indices used below: 1 is Metal, 3 Core Graphics, 4 Core Foundation and 5
  // libSystem. Inserting a path shifts them. 0 and 2 are opened but have no symbols looked up
  // through their handles here.
  const std::string_view paths[] = {kObjC,         kMetal,          kQuartzCore,
                                    kCoreGraphics, kCoreFoundation, kSystem};
  for (size_t i = 0; i < std::size(paths); i++) {
    base::Result<void*> h = darwin::detail::openLibrary(paths[i]);
    if (!h)
      return base::Fail(base::Error::Wrapping(
          fmt::format("metal: cannot load {}: {}", paths[i], h.error().Message()), h.error()));
    handles[i] = *h;
  }
  darwin::load();
  // Filled in step by step; a failure part way returns an error, so no caller sees it incomplete.
  static Platform p;
  if (base::Error err =
          bind(p.fn.MTLCreateSystemDefaultDevice, handles[1], "MTLCreateSystemDefaultDevice")) {
    return base::Fail(err);
  }
  if (base::Error err =
          bind(p.fn.CGColorSpaceCreateWithName, handles[3], "CGColorSpaceCreateWithName")) {
    return base::Fail(err);
  }
  if (base::Error err = bind(p.fn.CGColorSpaceRelease, handles[3], "CGColorSpaceRelease"))
    return base::Fail(err);
  bindOptional(p.fn.dispatch_data_create, handles[5], "dispatch_data_create");
  bindOptional(p.fn.dispatch_release, handles[5], "dispatch_release");
  // Every bind in the list runs before the loop starts; the loop then reports the first failure in
  // list order.
  for (base::Error err : {
           bind(p.fn.CFAbsoluteTimeGetCurrent, handles[4], "CFAbsoluteTimeGetCurrent"),
           bind(p.fn.CFRunLoopGetMain, handles[4], "CFRunLoopGetMain"),
           bind(p.fn.CFRunLoopTimerCreate, handles[4], "CFRunLoopTimerCreate"),
           bind(p.fn.CFRunLoopAddTimer, handles[4], "CFRunLoopAddTimer"),
           bind(p.fn.CFRunLoopTimerSetNextFireDate, handles[4], "CFRunLoopTimerSetNextFireDate"),
           bind(p.fn.CFRunLoopTimerInvalidate, handles[4], "CFRunLoopTimerInvalidate"),
           bind(p.fn.CFRelease, handles[4], "CFRelease"),
       }) {
    if (err) return base::Fail(err);
  }
  base::Result<void*> modes = darwin::detail::librarySymbol(handles[4], "kCFRunLoopCommonModes");
  if (!modes) return base::Fail(base::Wrap(modes.error(), "metal"));
  // The value is copied out of the framework's variable, so later uses need no second lookup.
  p.fn.kCFRunLoopCommonModes = *static_cast<const Id*>(*modes);
  bindOptional(p.fn.pthread_set_qos_class_self_np, handles[5], "pthread_set_qos_class_self_np");
  // 0 when the constant is missing, and loading still succeeds.
  p.srgb = colorSpace(p.fn, handles[3], "kCGColorSpaceSRGB");
  if (base::Result<void*> wide =
          darwin::detail::librarySymbol(handles[3], "kCGColorSpaceExtendedSRGB"))
    p.extendedSRGBName = static_cast<const Id*>(*wide);
  return &p;
}

}  // namespace

base::Result<const Platform*> load() {
  // C++ initialises a local static once even with several threads calling, so late callers wait
  // for the first and then share its result.
  static const base::Result<const Platform*> loaded = loadOnce();
  return loaded;
}

Id newExtendedSRGB(const Platform& p) {
  // Both cases must be ruled out before the call: no such symbol, and a symbol that holds no name.
  if (p.extendedSRGBName == nullptr || *p.extendedSRGBName == 0) return 0;
  return p.fn.CGColorSpaceCreateWithName(*p.extendedSRGBName);
}

Id nsString(std::string_view text) { return darwin::nsString(text); }

std::string describe(Id error) {
  // Also reached when a call fails without filling in its error, so messages built from this are
  // never left blank.
  if (error == 0) return "unknown error";
  return darwin::goString(send(error, "localizedDescription"));
}

base::Error need(Id obj, std::string_view what, std::initializer_list<std::string_view> selectors) {
  // Tested first, so a missing object is reported as such and not as lacking its first selector.
  if (obj == 0) return base::Errorf("metal: no {}", what);
  for (std::string_view s : selectors) {
    // Asking beforehand turns an absent method into an ordinary error; sending an unknown selector
    // would raise an Objective-C exception.
    if (!respondsTo(obj, s)) return base::Errorf("metal: {} has no {}", what, s);
  }
  return {};
}

}  // namespace orvo::gpu::metal::detail
