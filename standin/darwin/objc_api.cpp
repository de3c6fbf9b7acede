#include "standin/darwin/objc_api.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "base/error.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/runtime.h"

namespace standin::darwin {
namespace {

std::mutex gHiddenMu;  // guards hiddenClasses

std::set<std::string, std::less<>>& hiddenClasses() {
  static auto* hidden = new std::set<std::string, std::less<>>{"SMAppService", "UTType"};
  return *hidden;
}

bool isHidden(std::string_view name) {
  std::lock_guard lock(gHiddenMu);
  return hiddenClasses().contains(name);
}

}  // namespace

void SetClassVisibility(std::string_view name, ClassVisibility visibility) {
  std::lock_guard lock(gHiddenMu);
  if (visibility == ClassVisibility::Hidden) {
    hiddenClasses().emplace(name);
  } else if (auto it = hiddenClasses().find(name); it != hiddenClasses().end()) {
    hiddenClasses().erase(it);
  }
}

}  // namespace standin::darwin

namespace standin::darwin::abi {

Id objc_getClass(const char* name) {
  if (name == nullptr || isHidden(name)) return 0;
  ClassRec* cls = GetRuntime().FindClass(name);
  return cls == nullptr ? 0 : cls->AsId();
}

Sel sel_registerName(const char* name) {
  if (name == nullptr) base::Fatal("standin: sel_registerName(NULL)");
  return GetRuntime().Intern(name);
}

const char* sel_getName(Sel sel) { return sel == nullptr ? "<null selector>" : sel; }

Id class_getSuperclass(Id cls) {
  if (cls == 0) return 0;
  const ClassRec* super = reinterpret_cast<const ClassRec*>(cls)->superclass;
  return super == nullptr ? 0 : super->AsId();
}

Id object_getClass(Id obj) { return obj == 0 ? 0 : ClassOf(obj).AsId(); }

void* class_copyMethodList(Id cls, std::uint32_t* count) {
  std::vector<Sel> names;
  if (cls != 0) names = GetRuntime().OwnMethods(*reinterpret_cast<const ClassRec*>(cls));
  if (count != nullptr) *count = static_cast<std::uint32_t>(names.size());
  if (names.empty()) return nullptr;
  // Each entry points at its own copy of the selector, kept with the list.
  auto* list = static_cast<void**>(std::malloc(names.size() * 2 * sizeof(void*)));
  for (std::size_t i = 0; i < names.size(); ++i) {
    list[names.size() + i] = const_cast<char*>(names[i]);
    list[i] = &list[names.size() + i];
  }
  return list;
}

Sel method_getName(void* method) {
  return method == nullptr ? nullptr : *static_cast<const char* const*>(method);
}

Id objc_allocateClassPair(Id superclass, const char* name, Word extraBytes) {
  if (extraBytes != 0)
    base::Fatal("standin: objc_allocateClassPair with extra bytes not implemented");
  if (name == nullptr) return 0;
  ClassRec* super = superclass == 0 ? nullptr : &AsClass(superclass);
  ClassRec* cls = GetRuntime().AllocateClassPair(super, name);
  return cls == nullptr ? 0 : cls->AsId();
}

void objc_registerClassPair(Id cls) { GetRuntime().RegisterClassPair(AsClass(cls)); }

bool class_addMethod(Id cls, Sel sel, void* imp, const char* types) {
  if (cls == 0 || sel == nullptr || imp == nullptr) return false;
  return GetRuntime().AddMethod(*reinterpret_cast<ClassRec*>(cls), sel, imp,
                                types == nullptr ? "" : types);
}

bool class_addProtocol(Id cls, void* protocol) {
  if (cls == 0 || protocol == nullptr) return false;
  return GetRuntime().AddProtocol(AsClass(cls), *static_cast<ProtocolRec*>(protocol));
}

void* objc_getProtocol(const char* name) {
  return name == nullptr ? nullptr : GetRuntime().FindProtocol(name);
}

void* objc_autoreleasePoolPush() { return PoolPush(); }

void objc_autoreleasePoolPop(void* token) { PoolPop(token); }

int pthread_main_np() { return syscall(SYS_gettid) == getpid() ? 1 : 0; }

}  // namespace standin::darwin::abi
