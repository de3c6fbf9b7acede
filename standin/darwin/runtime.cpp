#include "standin/darwin/runtime.h"

#include <mutex>
#include <shared_mutex>

#include "base/error.h"
#include "standin/darwin/builtins.h"

namespace standin::darwin {

Sel Runtime::Intern(std::string_view name) {
  {
    std::shared_lock lock(mu_);
    auto it = selectors_.find(name);
    if (it != selectors_.end()) return it->c_str();
  }
  std::unique_lock lock(mu_);
  // Nodes of an unordered_set never move, so the name's address is stable.
  return selectors_.emplace(name).first->c_str();
}

ClassRec* Runtime::FindClass(std::string_view name) const {
  std::shared_lock lock(mu_);
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second;
}

ClassRec* Runtime::AllocateClassPair(ClassRec* superclass, std::string_view name) {
  std::unique_lock lock(mu_);
  if (!takenNames_.emplace(name).second) return nullptr;
  ClassRec& cls = store_.emplace_back();
  ClassRec& meta = store_.emplace_back();
  cls.name = std::string(name);
  meta.name = cls.name;
  meta.isMeta = true;
  cls.isa = &meta;
  cls.superclass = superclass;
  if (superclass == nullptr) {
    // A root class: its metaclass is its own isa and inherits from the class,
    // so class objects answer the root's instance methods.
    meta.isa = &meta;
    meta.superclass = &cls;
  } else {
    meta.isa = superclass->isa->isa;
    meta.superclass = superclass->isa;
    cls.kind = superclass->kind;
  }
  return &cls;
}

void Runtime::RegisterClassPair(ClassRec& cls) {
  std::unique_lock lock(mu_);
  if (cls.registered) base::Fatal("standin: class " + cls.name + " registered twice");
  cls.registered = true;
  cls.isa->registered = true;
  classes_.emplace(cls.name, &cls);
}

bool Runtime::AddMethod(ClassRec& cls, Sel sel, void* imp, std::string_view types) {
  std::unique_lock lock(mu_);
  return cls.methods.emplace(sel, MethodRec{imp, std::string(types)}).second;
}

void* Runtime::FindMethod(const ClassRec& cls, Sel sel) const {
  std::shared_lock lock(mu_);
  for (const ClassRec* c = &cls; c != nullptr; c = c->superclass) {
    auto it = c->methods.find(sel);
    if (it != c->methods.end()) return it->second.imp;
  }
  return nullptr;
}

std::vector<Sel> Runtime::OwnMethods(const ClassRec& cls) const {
  std::shared_lock lock(mu_);
  std::vector<Sel> names;
  for (const auto& [name, method] : cls.methods) names.push_back(name);
  return names;
}

std::string Runtime::MethodTypes(const ClassRec& cls, Sel sel) const {
  std::shared_lock lock(mu_);
  auto it = cls.methods.find(sel);
  return it == cls.methods.end() ? std::string() : it->second.types;
}

ProtocolRec* Runtime::FindProtocol(std::string_view name) const {
  std::shared_lock lock(mu_);
  auto it = protocols_.find(name);
  return it == protocols_.end() ? nullptr : it->second.get();
}

ProtocolRec& Runtime::DefineProtocol(std::string_view name) {
  std::unique_lock lock(mu_);
  auto [it, added] = protocols_.try_emplace(std::string(name));
  auto& slot = it->second;
  if (added) slot = std::make_unique<ProtocolRec>(ProtocolRec{std::string(name)});
  return *slot;
}

bool Runtime::AddProtocol(ClassRec& cls, ProtocolRec& protocol) {
  std::unique_lock lock(mu_);
  for (const ProtocolRec* p : cls.protocols) {
    if (p == &protocol) return false;
  }
  cls.protocols.push_back(&protocol);
  return true;
}

bool Runtime::Conforms(const ClassRec& cls, const ProtocolRec& protocol) const {
  std::shared_lock lock(mu_);
  for (const ClassRec* c = &cls; c != nullptr; c = c->superclass) {
    for (const ProtocolRec* p : c->protocols) {
      if (p == &protocol) return true;
    }
  }
  return false;
}

void Runtime::AddProperty(ClassRec& cls, PropertyRec property) {
  std::unique_lock lock(mu_);
  std::size_t index = cls.properties.size();
  cls.accessors[property.name] = index;
  cls.accessors[property.getter] = index;
  if (property.setter != nullptr) cls.accessors[property.setter] = index;
  cls.properties.push_back(std::move(property));
}

const PropertyRec* Runtime::FindProperty(const ClassRec& cls, Sel sel) const {
  std::shared_lock lock(mu_);
  for (const ClassRec* c = &cls; c != nullptr; c = c->superclass) {
    auto it = c->accessors.find(sel);
    if (it != c->accessors.end()) return &c->properties[it->second];
  }
  return nullptr;
}

Runtime& GetRuntime() {
  // Never destroyed: classes and constant objects must outlive every static
  // destructor that might still send a message.
  static Runtime* runtime = [] {
    auto* rt = new Runtime();
    DefineBuiltins(*rt);
    return rt;
  }();
  return *runtime;
}

ClassRec& ClassOf(Id receiver) {
  if (receiver == 0) base::Fatal("standin: class of a nil object");
  return **reinterpret_cast<ClassRec* const*>(receiver);
}

ClassRec& AsClass(Id cls) {
  ClassRec& meta = ClassOf(cls);
  if (!meta.isMeta) base::Fatal("standin: an instance of " + meta.name + " used as a class");
  return *reinterpret_cast<ClassRec*>(cls);
}

void NotImplemented(Id receiver, Sel sel) {
  const ClassRec& cls = ClassOf(receiver);
  base::Fatal(std::string("standin: ") + (cls.isMeta ? "+[" : "-[") + cls.name + " " + sel +
              "] not implemented");
}

// The lookups the message-send entries call (msg_send_x86_64.S).
extern "C" void* standin_darwin_lookup(Id receiver, Sel sel) {
  void* imp = GetRuntime().FindMethod(ClassOf(receiver), sel);
  if (imp == nullptr) NotImplemented(receiver, sel);
  return imp;
}

// super points at an objc_super record: the receiver, then the class whose
// method table the search starts at.
extern "C" void* standin_darwin_lookupSuper(const Id* super, Sel sel) {
  Id receiver = super[0];
  const auto* start = reinterpret_cast<const ClassRec*>(super[1]);
  if (receiver == 0) base::Fatal(std::string("standin: super send of ") + sel + " to nil");
  void* imp = start == nullptr ? nullptr : GetRuntime().FindMethod(*start, sel);
  if (imp == nullptr) NotImplemented(receiver, sel);
  return imp;
}

}  // namespace standin::darwin
