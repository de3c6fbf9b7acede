#include "orvo/internal/darwin/objc_class.h"

#include <fmt/format.h>

#include "base/error.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_entries.h"

namespace orvo::darwin {
namespace {

[[noreturn]] void cannotRegister(std::string_view name, const base::Error& cause) {
  base::Fatal(fmt::format("orvo: cannot register class {}: {}", name, cause));
}

}  // namespace

Id classDef(std::string_view name, std::string_view superName,
            const std::vector<std::string_view>& protocols,
            const std::vector<objcMethod>& methods) {
  const detail::Entries& e = detail::entries();
  std::vector<void*> adopted;
  for (std::string_view protocol : protocols) {
    if (void* p = e.objcGetProtocol(std::string(protocol).c_str())) adopted.push_back(p);
  }
  std::string className(name);
  Id super = e.objcGetClass(std::string(superName).c_str());
  if (super == 0) cannotRegister(name, base::Errorf("superclass {} not found", superName));
  Id cls = e.objcAllocateClassPair(super, className.c_str(), 0);
  if (cls == 0) cannotRegister(name, base::Errorf("a class named {} already exists", name));
  for (void* p : adopted) e.classAddProtocol(cls, p);
  for (const objcMethod& m : methods) {
    if (!e.classAddMethod(cls, sel(m.selector).word, m.imp, m.types.c_str())) {
      cannotRegister(name, base::Errorf("method {} listed twice", m.selector));
    }
  }
  e.objcRegisterClassPair(cls);
  detail::cacheClass(name, cls);
  return cls;
}

}  // namespace orvo::darwin
