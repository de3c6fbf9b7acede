/*
 * Opens the system frameworks, binds the runtime's entry points into one table, and answers
 * selector, class and superclass lookups through caches. load runs loadSequence once; its last
 * step sets gLoaded, and entries() refuses to hand out the table before that. Lookups try a cache
 * under a shared lock, ask the runtime with no lock held on a miss, then store the answer. The
 * message helpers at the end build on these lookups and on send.
 */
#include "orvo/internal/darwin/objc.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "base/error.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/loader.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_entries.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin {
namespace {

// loadSequence picks handles by position (0 is the Objective-C runtime, 4 is AppKit, 7 is
// CoreServices), so a new path goes at the end or those indexes must change too.
constexpr std::string_view kRequired[] = {
    "/usr/lib/libobjc.A.dylib",
    "/System/Library/Frameworks/Foundation.framework/Foundation",
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation",
    "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics",
    "/System/Library/Frameworks/AppKit.framework/AppKit",
    "/System/Library/Frameworks/WebKit.framework/WebKit",
    "/System/Library/Frameworks/Carbon.framework/Carbon",
    "/System/Library/Frameworks/CoreServices.framework/CoreServices",
};

// Loaded only so that their classes are known; absent ones only make
// hasClass of their classes false.
constexpr std::string_view kOptional[] = {
    "/System/Library/Frameworks/UniformTypeIdentifiers.framework/UniformTypeIdentifiers",
    "/System/Library/Frameworks/UserNotifications.framework/UserNotifications",
    "/System/Library/Frameworks/ServiceManagement.framework/ServiceManagement",
};

detail::Entries gEntries;  // written once under gLoadOnce, read-only afterwards
// Stored with release order and read with acquire order, so a thread that sees true also sees both
// filled tables, gEntries and the one in cf.cpp.
std::atomic<bool> gLoaded{false};
std::once_flag gLoadOnce;

// Together with equal_to<>, is_transparent lets find take a string_view, so a cache hit builds no
// std::string.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using Cache = std::unordered_map<std::string, Word, NameHash, std::equal_to<>>;

// One lock guards the three caches; nothing asks the runtime while holding it.
struct Caches {
  std::shared_mutex mu;
  Cache selectors;
  Cache classes;
  Cache superclasses;
};

// Allocated once and never freed, so lookups still work while static objects are being destroyed
// at exit.
Caches& caches() {
  static auto* c = new Caches();
  return *c;
}

// The cache must be a member of caches(), whose lock is the one taken. A hit is reported by the
// return value, not by *out, so a stored 0 still counts as found.
bool lookup(Cache& cache, std::string_view name, Word* out) {
  Caches& c = caches();
  std::shared_lock lock(c.mu);
  auto it = cache.find(name);
  if (it == cache.end()) return false;
  *out = it->second;
  return true;
}

// Two threads can miss on the same name and both store; the second write replaces the first with
// the same answer from the runtime.
void store(Cache& cache, std::string_view name, Word value) {
  Caches& c = caches();
  std::unique_lock lock(c.mu);
  cache.insert_or_assign(std::string(name), value);
}

// Works on gEntries directly, as entries() would stop until the last line has run. All required
// libraries open before any symbol is looked up.
void loadSequence() {
  detail::Entries& e = gEntries;
  void* handles[std::size(kRequired)];
  for (std::size_t i = 0; i < std::size(kRequired); i++) handles[i] = mustDlopen(kRequired[i]);
  e.objc = handles[0];
  e.appKit = handles[4];
  // Results are dropped on purpose: a failure here must not stop the program.
  for (std::string_view path : kOptional) (void)detail::openLibrary(path);

  e.msgSend = mustDlsym(e.objc, "objc_msgSend");
  e.msgSendSuper = mustDlsym(e.objc, "objc_msgSendSuper");
#if defined(__x86_64__)
  // On x86-64, records too large for registers come back through a hidden pointer and need these
  // separate entry points; other architectures have no such variants.
  e.msgSendStret = mustDlsym(e.objc, "objc_msgSend_stret");
  e.msgSendSuperStret = mustDlsym(e.objc, "objc_msgSendSuper_stret");
#endif

  bindSymbol(e.autoreleasePoolPush, e.objc, "objc_autoreleasePoolPush");
  bindSymbol(e.autoreleasePoolPop, e.objc, "objc_autoreleasePoolPop");
  bindSymbol(e.blockCopy, e.objc, "_Block_copy");
  bindSymbol(e.blockRelease, e.objc, "_Block_release");
  e.stackBlockIsa = mustDlsym(e.objc, "_NSConcreteStackBlock");
  bindSymbol(e.pthreadMainNp, detail::kDefaultSearch, "pthread_main_np");

  bindSymbol(e.objcGetClass, e.objc, "objc_getClass");
  bindSymbol(e.selRegisterName, e.objc, "sel_registerName");
  bindSymbol(e.classGetSuperclass, e.objc, "class_getSuperclass");
  bindSymbol(e.objcGetProtocol, e.objc, "objc_getProtocol");
  bindSymbol(e.objcAllocateClassPair, e.objc, "objc_allocateClassPair");
  bindSymbol(e.objcRegisterClassPair, e.objc, "objc_registerClassPair");
  bindSymbol(e.classAddMethod, e.objc, "class_addMethod");
  bindSymbol(e.classAddProtocol, e.objc, "class_addProtocol");

  detail::loadCF(/*coreFoundation=*/handles[2], /*coreServices=*/handles[7],
                 /*coreGraphics=*/handles[3], /*appKit=*/handles[4], /*carbon=*/handles[6]);
  // Must stay last: from here on other threads may read both tables without a lock.
  gLoaded.store(true, std::memory_order_release);
}

}  // namespace

// Threads that arrive during the first call wait until it has finished, so the bridge is ready for
// each of them on return.
void load() { std::call_once(gLoadOnce, loadSequence); }

void* mustDlopen(std::string_view path) {
  base::Result<void*> handle = detail::openLibrary(path);
  if (!handle) base::Fatal(fmt::format("orvo: cannot load {}: {}", path, handle.error()));
  return *handle;
}

void* mustDlsym(void* handle, std::string_view name) {
  base::Result<void*> address = detail::librarySymbol(handle, name);
  if (!address) base::Fatal(fmt::format("orvo: {}", address.error()));
  return *address;
}

// Unlike mustDlsym, a missing symbol is an ordinary answer here, which appKitString relies on for
// its fallback.
Id constString(void* handle, std::string_view name) {
  base::Result<void*> address = detail::librarySymbol(handle, name);
  if (!address || *address == nullptr) return 0;
  return *static_cast<const Id*>(*address);
}

Id appKitString(std::string_view name) {
  Id value = constString(detail::entries().appKit, name);
  return value != 0 ? value : nsString(name);
}

Sel sel(std::string_view name) {
  Caches& c = caches();
  Word value = 0;
  if (lookup(c.selectors, name, &value)) return Sel{value};
  // The runtime wants a null-terminated name, which a string_view does not promise, hence the
  // copy.
  value = detail::entries().selRegisterName(std::string(name).c_str());
  store(c.selectors, name, value);
  return Sel{value};
}

Id classNamed(std::string_view name) {
  Caches& c = caches();
  Word value = 0;
  if (lookup(c.classes, name, &value)) return value;
  value = detail::entries().objcGetClass(std::string(name).c_str());
  // Stops before the store, so a missing class is never cached as 0.
  if (value == 0) base::Fatal(fmt::format("orvo: Objective-C class {} not found", name));
  store(c.classes, name, value);
  return value;
}

// Goes around the cache, so a class registered after an earlier false answer is found.
bool hasClass(std::string_view name) {
  return detail::entries().objcGetClass(std::string(name).c_str()) != 0;
}

Id superclass(std::string_view className) {
  Caches& c = caches();
  Word value = 0;
  if (lookup(c.superclasses, className, &value)) return value;
  // classNamed stops on an unknown class. A root class has superclass 0, which is cached like any
  // other value.
  value = detail::entries().classGetSuperclass(classNamed(className));
  store(c.superclasses, className, value);
  return value;
}

bool onMainThread() { return detail::entries().pthreadMainNp() != 0; }

bool respondsTo(Id obj, std::string_view selector) {
  if (obj == 0) return false;
  // The selector travels as an argument word, so it is registered through sel first.
  return sendBool(obj, "respondsToSelector:", sel(selector));
}

Id retain(Id obj) {
  if (obj != 0) send(obj, "retain");
  return obj;
}

void release(Id obj) {
  if (obj != 0) send(obj, "release");
}

Owned alloc(std::string_view className) {
  // init may answer a different object from the one alloc made, so its result is the one adopted.
  // That reference is already owned, so no retain is sent.
  return Owned::adopt(send(send(classNamed(className), "alloc"), "init"));
}

namespace detail {

const Entries& entries() {
  // Pairs with the release store at the end of loadSequence.
  if (!gLoaded.load(std::memory_order_acquire))
    base::Fatal("orvo: Objective-C bridge used before load");
  return gEntries;
}

void* msgSendEntry() { return entries().msgSend; }
void* msgSendSuperEntry() { return entries().msgSendSuper; }
void* msgSendStretEntry() { return entries().msgSendStret; }
void* msgSendSuperStretEntry() { return entries().msgSendSuperStret; }

// The token marks a position in this thread's pool stack, so the matching pop must run on the same
// thread, innermost pool first; PoolScope keeps that order.
void* poolPush() { return entries().autoreleasePoolPush(); }
void poolPop(void* token) { entries().autoreleasePoolPop(token); }

// Lets classNamed find this class without asking the runtime, replacing any value already cached
// under the name.
void cacheClass(std::string_view name, Id cls) { store(caches().classes, name, cls); }

}  // namespace detail
}  // namespace orvo::darwin
