/*
 * Stands in for the dynamic loader with a process-wide table of libraries by path, each mapping
 * symbol names to addresses. The table is filled on first use. Opening a library marks its entry
 * and returns the entry's address as the handle; a symbol lookup goes from the handle to that
 * entry's map. Functions are stored as their own address, string constants as the address of a
 * word holding the string object. The exported functions hold the table's mutex while they work,
 * and the table's own methods rely on that. Entries are appended and never removed, which keeps
 * handles valid.
 */
#include "standin/darwin/libraries.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <deque>
#include <map>
#include <mutex>

#include "standin/darwin/app_kit.h"
#include "standin/darwin/block.h"
#include "standin/darwin/carbon.h"
#include "standin/darwin/cfpreferences.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/core_graphics.h"
#include "standin/darwin/dispatch.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/fsevents.h"
#include "standin/darwin/io_kit.h"
#include "standin/darwin/launch_services.h"
#include "standin/darwin/network.h"
#include "standin/darwin/objc_api.h"
#include "standin/darwin/security.h"

namespace standin::darwin {
namespace {

// The default search looks here even when nobody has opened it.
constexpr std::string_view kSystem = "/usr/lib/libSystem.B.dylib";

struct Library {
  std::string path;
  // std::less<> lets a string_view be looked up without building a std::string first.
  std::map<std::string, void*, std::less<>> symbols;
  // Checked when a library is opened and in the default search, but not when a symbol is asked for
  // through a handle.
  bool hidden = false;
  // Set by the first successful open and never cleared; it admits the library to the default
  // search.
  bool opened = false;
};

// Owns the libraries and the words behind their string constants. No method here locks: callers
// hold mu, except during construction, when no other thread can reach the table yet.
class Table {
 public:
  Table();

  std::mutex mu;
  std::deque<Library> libraries;  // deque: handles are addresses of its elements

  // The reference stays good after later additions, because appending to a deque does not move its
  // elements. A hidden library is found too and keeps its hidden state.
  Library& FindOrAdd(std::string_view path) {
    if (Library* lib = Find(path)) return *lib;
    return add(std::string(path));
  }

  // A data symbol holding an immortal string: the address of a word holding it.
  void constant(Library& lib, std::string_view name, std::string_view value) {
    // The symbol is the address of the cell, not the string itself, so a reader dereferences once
    // to get the Id. emplace leaves an existing name alone, so its first cell stays the one that
    // is found.
    Id& cell = cells_.emplace_back(ConstantString(value));
    lib.symbols.emplace(std::string(name), &cell);
  }

  // Matches the path exactly and returns hidden libraries as well, so a caller that cares must
  // check the flag. Null means the table lacks the path.
  Library* Find(std::string_view path) {
    for (Library& lib : libraries) {
      if (lib.path == path) return &lib;
    }
    return nullptr;
  }

 private:
  // Does not look for a duplicate: of two entries with one path, Find would reach only the first.
  // The constructor passes distinct paths, and FindOrAdd searches before it adds.
  Library& add(std::string path) {
    return libraries.emplace_back(Library{std::move(path), {}, false, false});
  }

  // Erases the function's type so that unlike signatures share one map. Whoever looks the symbol
  // up must cast it back to the exact type before calling.
  template <class F>
  static void function(Library& lib, std::string_view name, F* fn) {
    lib.symbols.emplace(std::string(name), reinterpret_cast<void*>(fn));
  }

  // A deque for the same reason as libraries: symbols keep addresses of these cells, which a
  // growing vector would move.
  std::deque<Id> cells_;
};

// Fills the table in the order the default search later follows, so a name exported by two opened
// libraries resolves to the one added first. References such as cf stay usable to the end although
// more libraries are appended after them.
Table::Table() {
  Library& objc = add("/usr/lib/libobjc.A.dylib");
  function(objc, "objc_msgSend", &standin_darwin_msgSend);
  function(objc, "objc_msgSendSuper", &standin_darwin_msgSendSuper);
  function(objc, "objc_msgSend_stret", &standin_darwin_msgSend_stret);
  function(objc, "objc_msgSendSuper_stret", &standin_darwin_msgSendSuper_stret);
  function(objc, "objc_getClass", &abi::objc_getClass);
  function(objc, "sel_registerName", &abi::sel_registerName);
  function(objc, "sel_getName", &abi::sel_getName);
  function(objc, "class_getSuperclass", &abi::class_getSuperclass);
  function(objc, "object_getClass", &abi::object_getClass);
  function(objc, "class_copyMethodList", &abi::class_copyMethodList);
  function(objc, "method_getName", &abi::method_getName);
  function(objc, "objc_allocateClassPair", &abi::objc_allocateClassPair);
  function(objc, "objc_registerClassPair", &abi::objc_registerClassPair);
  function(objc, "class_addMethod", &abi::class_addMethod);
  function(objc, "class_addProtocol", &abi::class_addProtocol);
  function(objc, "objc_getProtocol", &abi::objc_getProtocol);
  function(objc, "objc_autoreleasePoolPush", &abi::objc_autoreleasePoolPush);
  function(objc, "objc_autoreleasePoolPop", &abi::objc_autoreleasePoolPop);
  // The block runtime, which libobjc's handle reaches through its dependencies.
  void (*release)(const void*) = &BlockRelease;
  function(objc, "_Block_copy", &BlockCopy);
  function(objc, "_Block_release", release);
  // These symbols are the class objects themselves, with no cell between: a block literal stores
  // the symbol's address as its class pointer, so the address must be the class.
  objc.symbols.emplace("_NSConcreteStackBlock", StackBlockClass());
  objc.symbols.emplace("_NSConcreteMallocBlock", MallocBlockClass());
  objc.symbols.emplace("_NSConcreteGlobalBlock", GlobalBlockClass());

  Library& system = add(std::string(kSystem));
  function(system, "pthread_main_np", &abi::pthread_main_np);
  function(system, "dispatch_queue_create", &abi::dispatch_queue_create);
  function(system, "dispatch_sync_f", &abi::dispatch_sync_f);
  function(system, "dispatch_async_f", &abi::dispatch_async_f);
  // The typed pointer fixes the signature that the template deduces for the C library's function.
  char* (*resolve)(const char*, char*) = &::realpath;
  function(system, "realpath", resolve);

  Library& foundation = add("/System/Library/Frameworks/Foundation.framework/Foundation");
  // Here the symbol's name and its text differ: reading NSLocalizedDescriptionKey gives
  // "NSLocalizedDescription". Code that compares the text must use the second form.
  constant(foundation, "NSLocalizedDescriptionKey", "NSLocalizedDescription");
  constant(foundation, "NSRunLoopCommonModes", "kCFRunLoopCommonModes");
  constant(foundation, "NSDefaultRunLoopMode", "kCFRunLoopDefaultMode");

  Library& cf = add("/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation");
  function(cf, "CFRunLoopGetMain", &abi::CFRunLoopGetMain);
  function(cf, "CFRunLoopSourceCreate", &abi::CFRunLoopSourceCreate);
  function(cf, "CFRunLoopAddSource", &abi::CFRunLoopAddSource);
  function(cf, "CFRunLoopSourceSignal", &abi::CFRunLoopSourceSignal);
  function(cf, "CFRunLoopWakeUp", &abi::CFRunLoopWakeUp);
  function(cf, "CFRelease", &abi::CFRelease);
  function(cf, "CFStringCreateWithCString", &abi::CFStringCreateWithCString);
  function(cf, "CFPreferencesCopyValue", &abi::CFPreferencesCopyValue);
  function(cf, "CFPreferencesSetValue", &abi::CFPreferencesSetValue);
  function(cf, "CFPreferencesSynchronize", &abi::CFPreferencesSynchronize);
  for (std::string_view name : {"kCFPreferencesAnyApplication", "kCFPreferencesCurrentApplication",
                                "kCFPreferencesCurrentUser", "kCFPreferencesAnyHost"}) {
    // For these the text is the symbol's own name.
    constant(cf, name, name);
  }
  function(cf, "CFAbsoluteTimeGetCurrent", &abi::CFAbsoluteTimeGetCurrent);
  function(cf, "CFRunLoopTimerCreate", &abi::CFRunLoopTimerCreate);
  function(cf, "CFRunLoopAddTimer", &abi::CFRunLoopAddTimer);
  function(cf, "CFRunLoopTimerInvalidate", &abi::CFRunLoopTimerInvalidate);
  function(cf, "CFRunLoopTimerSetNextFireDate", &abi::CFRunLoopTimerSetNextFireDate);
  function(cf, "CFRunLoopTimerGetNextFireDate", &abi::CFRunLoopTimerGetNextFireDate);
  function(cf, "CFRunLoopObserverCreate", &abi::CFRunLoopObserverCreate);
  function(cf, "CFRunLoopAddObserver", &abi::CFRunLoopAddObserver);
  function(cf, "CFRunLoopObserverInvalidate", &abi::CFRunLoopObserverInvalidate);
  constant(cf, "kCFRunLoopCommonModes", kCommonModes);
  constant(cf, "kCFRunLoopDefaultMode", kDefaultMode);

  Library& cg = add("/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics");
  function(cg, "CGEventSourceSecondsSinceLastEventType",
           &abi::CGEventSourceSecondsSinceLastEventType);
  function(cg, "CGEventCreate", &abi::CGEventCreate);
  function(cg, "CGEventGetLocation", &abi::CGEventGetLocation);
  function(cg, "CGEventGetIntegerValueField", &abi::CGEventGetIntegerValueField);
  function(cg, "CGDisplayIsBuiltin", &abi::CGDisplayIsBuiltin);
  function(cg, "CGDisplayRotation", &abi::CGDisplayRotation);
  function(cg, "CGPathCreateMutable", &abi::CGPathCreateMutable);
  function(cg, "CGPathMoveToPoint", &abi::CGPathMoveToPoint);
  function(cg, "CGPathAddArcToPoint", &abi::CGPathAddArcToPoint);
  function(cg, "CGPathCloseSubpath", &abi::CGPathCloseSubpath);
  function(cg, "CGPathRelease", &abi::CGPathRelease);

  Library& appKit = add("/System/Library/Frameworks/AppKit.framework/AppKit");
  function(appKit, "NSBeep", &abi::NSBeep);
  // Each pair gives a symbol name and the text it holds; for example, NSPasteboardTypeString holds
  // "public.utf8-plain-text".
  for (const auto& [name, value] : kAppKitStrings) constant(appKit, name, value);

  // The stand-in has no web views: WebKit opens, but defines no classes.
  add("/System/Library/Frameworks/WebKit.framework/WebKit");

  Library& carbon = add("/System/Library/Frameworks/Carbon.framework/Carbon");
  function(carbon, "GetApplicationEventTarget", &abi::GetApplicationEventTarget);
  function(carbon, "InstallEventHandler", &abi::InstallEventHandler);
  function(carbon, "RegisterEventHotKey", &abi::RegisterEventHotKey);
  function(carbon, "UnregisterEventHotKey", &abi::UnregisterEventHotKey);
  function(carbon, "GetEventParameter", &abi::GetEventParameter);
  function(carbon, "KBGetLayoutType", &abi::KBGetLayoutType);
  function(carbon, "LMGetKbdType", &abi::LMGetKbdType);

  Library& services = add("/System/Library/Frameworks/CoreServices.framework/CoreServices");
  function(services, "LSSetDefaultHandlerForURLScheme", &abi::LSSetDefaultHandlerForURLScheme);
  function(services, "LSCopyDefaultHandlerForURLScheme", &abi::LSCopyDefaultHandlerForURLScheme);

  Library& fsEvents = add(
      "/System/Library/Frameworks/CoreServices.framework/Frameworks/FSEvents.framework/FSEvents");
  function(fsEvents, "FSEventStreamCreate", &abi::FSEventStreamCreate);
  function(fsEvents, "FSEventStreamSetDispatchQueue", &abi::FSEventStreamSetDispatchQueue);
  function(fsEvents, "FSEventStreamStart", &abi::FSEventStreamStart);
  function(fsEvents, "FSEventStreamStop", &abi::FSEventStreamStop);
  function(fsEvents, "FSEventStreamInvalidate", &abi::FSEventStreamInvalidate);
  function(fsEvents, "FSEventStreamRelease", &abi::FSEventStreamRelease);

  Library& network = add("/System/Library/Frameworks/Network.framework/Network");
  function(network, "nw_path_monitor_create", &abi::nw_path_monitor_create);
  function(network, "nw_path_monitor_set_update_handler", &abi::nw_path_monitor_set_update_handler);
  function(network, "nw_path_monitor_set_queue", &abi::nw_path_monitor_set_queue);
  function(network, "nw_path_monitor_start", &abi::nw_path_monitor_start);
  function(network, "nw_path_get_status", &abi::nw_path_get_status);
  function(network, "nw_path_is_expensive", &abi::nw_path_is_expensive);
  function(network, "nw_path_is_constrained", &abi::nw_path_is_constrained);

  Library& security = add(std::string(kSecurityPath));
  function(security, "SecItemAdd", &abi::SecItemAdd);
  function(security, "SecItemCopyMatching", &abi::SecItemCopyMatching);
  function(security, "SecItemUpdate", &abi::SecItemUpdate);
  function(security, "SecItemDelete", &abi::SecItemDelete);
  function(security, "SecCopyErrorMessageString", &abi::SecCopyErrorMessageString);
  function(security, "SecTaskCreateFromSelf", &abi::SecTaskCreateFromSelf);
  function(security, "SecTaskCopyValueForEntitlement", &abi::SecTaskCopyValueForEntitlement);
  for (std::string_view name : kSecurityConstants) constant(security, name, name);
  // Goes to Core Foundation, not Security. It bypasses constant() because the cell comes
  // ready-made and holds a boolean object, not a string.
  cf.symbols.emplace("kCFBooleanTrue", abi::BooleanTrueCell());

  // The classes of Intents are the stand-in AppKit's (standin/appkit/intents.h).
  add("/System/Library/Frameworks/Intents.framework/Intents");

  Library& ioKit = add("/System/Library/Frameworks/IOKit.framework/IOKit");
  function(ioKit, "IOPSCopyPowerSourcesInfo", &abi::IOPSCopyPowerSourcesInfo);
  function(ioKit, "IOPSGetProvidingPowerSourceType", &abi::IOPSGetProvidingPowerSourceType);
}

// The static is initialised once even when threads race to the first call. It is never deleted, so
// handles and constant cells remain usable while the process exits.
Table& getTable() {
  static auto* table = new Table();
  return *table;
}

// Null means the library lacks the name. A symbol stored with a null address would look the same
// to callers.
void* findIn(const Library& lib, std::string_view name) {
  auto it = lib.symbols.find(name);
  return it == lib.symbols.end() ? nullptr : it->second;
}

}  // namespace

base::Result<void*> OpenLibrary(std::string_view path) {
  Table& t = getTable();
  std::lock_guard lock(t.mu);
  Library* lib = t.Find(path);
  // Hidden and absent paths take the same branch, so the caller cannot tell them apart.
  if (lib == nullptr || lib->hidden) {
    // The dynamic loader's words for a file that is not there.
    return base::Fail(base::Errorf("dlopen({}, 0x000A): tried: '{}' (no such file)", path, path));
  }
  // From here on the default search covers this library too.
  lib->opened = true;
  // The entry's address is the handle, so opening a path twice gives equal handles.
  return static_cast<void*>(lib);
}

// Resolves a name in one library, or across several for the default search. The lock is held
// throughout, so a library cannot be hidden or given symbols halfway through.
base::Result<void*> LibrarySymbol(void* handle, std::string_view name) {
  Table& t = getTable();
  std::lock_guard lock(t.mu);
  void* address = nullptr;
  if (handle == kDefaultSearch) {
    // Goes in table order, not in the order the libraries were opened, and stops at the first hit.
    for (const Library& lib : t.libraries) {
      if (lib.hidden || (!lib.opened && lib.path != kSystem)) continue;
      address = findIn(lib, name);
      if (address != nullptr) break;
    }
  } else {
    bool known = false;
    // The handle is compared with entry addresses before it is cast, so an arbitrary value such as
    // 16 is refused without being dereferenced.
    for (const Library& lib : t.libraries) known = known || &lib == handle;
    if (!known) return base::Fail(base::Errorf("dlsym({}, {}): invalid handle", handle, name));
    // A handle obtained before the library was hidden still finds its symbols.
    address = findIn(*static_cast<const Library*>(handle), name);
  }
  if (address == nullptr)
    return base::Fail(base::Errorf("dlsym({}, {}): symbol not found", handle, name));
  return address;
}

void AddLibraryFunction(std::string_view path, std::string_view name, void* address) {
  Table& t = getTable();
  std::lock_guard lock(t.mu);
  // A library added here starts out unopened, so the default search passes over it until
  // OpenLibrary is called for its path.
  t.FindOrAdd(path).symbols.emplace(std::string(name), address);
}

void AddLibraryConstant(std::string_view path, std::string_view name, std::string_view value) {
  Table& t = getTable();
  std::lock_guard lock(t.mu);
  t.constant(t.FindOrAdd(path), name, value);
}

std::vector<std::string> LibraryPaths() {
  Table& t = getTable();
  std::lock_guard lock(t.mu);
  std::vector<std::string> out;
  // Hidden libraries are listed as well, in table order.
  for (const Library& lib : t.libraries) out.push_back(lib.path);
  return out;
}

void SetLibraryVisibility(std::string_view path, Visibility visibility) {
  Table& t = getTable();
  std::lock_guard lock(t.mu);
  Library* lib = t.Find(path);
  // An unknown path has to end here, as the next line dereferences lib.
  if (lib == nullptr) base::Fatal("standin: no library " + std::string(path) + " to hide or show");
  // The opened flag is left alone, so a library that was open before it was hidden returns to the
  // default search once shown.
  lib->hidden = visibility == Visibility::Hidden;
}

}  // namespace standin::darwin
