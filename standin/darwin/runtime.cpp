#include "standin/darwin/runtime.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "base/error.h"
#include "standin/darwin/builtins.h"

namespace standin::darwin {
namespace {

// Each thread keeps the answers of its last look-ups of selectors, methods
// and properties, as the real runtime's method caches do: a message send
// then costs a hash of two pointers instead of a shared lock and a walk of
// the class chain's tables. The generation moves on whenever a runtime is
// made or destroyed or a class gains a method or property, which makes
// every kept answer stale.
std::atomic<std::uint64_t> gGeneration{1};

constexpr std::size_t kCacheSlots = 256;

struct lookupSlot {
  const void* key = nullptr;
  const void* sel = nullptr;
  std::uint64_t generation = 0;
  const void* answer = nullptr;
};

thread_local std::array<lookupSlot, kCacheSlots> tMethods{};
thread_local std::array<lookupSlot, kCacheSlots> tProperties{};
// Keyed by the name's address and length; the answer is the selector, whose
// text is compared before it is used.
thread_local std::array<lookupSlot, kCacheSlots> tSelectors{};

lookupSlot& slotOf(std::array<lookupSlot, kCacheSlots>& slots, const void* a, std::uintptr_t b) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = (reinterpret_cast<std::uintptr_t>(a) * kMix) ^ b;
  h *= kMix;
  return slots[static_cast<std::size_t>(h >> 56) % kCacheSlots];
}

std::uint64_t generation() { return gGeneration.load(std::memory_order_acquire); }

void newGeneration() { gGeneration.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace

Runtime::Runtime() { newGeneration(); }

Runtime::~Runtime() { newGeneration(); }

Sel Runtime::Intern(std::string_view name) {
  lookupSlot& slot = slotOf(tSelectors, name.data(), name.size());
  std::uint64_t now = generation();
  if (slot.generation == now && slot.key == name.data() &&
      reinterpret_cast<std::uintptr_t>(slot.sel) == name.size() &&
      std::memcmp(slot.answer, name.data(), name.size()) == 0) {
    return static_cast<Sel>(slot.answer);
  }
  Sel sel = internSlow(name);
  slot = {name.data(), reinterpret_cast<const void*>(name.size()), now, sel};
  return sel;
}

Sel Runtime::internSlow(std::string_view name) {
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
  bool added = cls.methods.emplace(sel, MethodRec{imp, std::string(types)}).second;
  if (added) newGeneration();
  return added;
}

void* Runtime::FindMethod(const ClassRec& cls, Sel sel) const {
  lookupSlot& slot = slotOf(tMethods, &cls, reinterpret_cast<std::uintptr_t>(sel));
  if (slot.generation == generation() && slot.key == &cls && slot.sel == sel) {
    return const_cast<void*>(slot.answer);
  }
  std::shared_lock lock(mu_);
  // Read under the lock, the generation is the one of the tables walked.
  slot = {&cls, sel, generation(), nullptr};
  for (const ClassRec* c = &cls; c != nullptr; c = c->superclass) {
    auto it = c->methods.find(sel);
    if (it == c->methods.end()) continue;
    slot.answer = it->second.imp;
    return it->second.imp;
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
  newGeneration();
}

const PropertyRec* Runtime::FindProperty(const ClassRec& cls, Sel sel) const {
  lookupSlot& slot = slotOf(tProperties, &cls, reinterpret_cast<std::uintptr_t>(sel));
  if (slot.generation == generation() && slot.key == &cls && slot.sel == sel) {
    return static_cast<const PropertyRec*>(slot.answer);
  }
  std::shared_lock lock(mu_);
  slot = {&cls, sel, generation(), nullptr};
  for (const ClassRec* c = &cls; c != nullptr; c = c->superclass) {
    auto it = c->accessors.find(sel);
    if (it == c->accessors.end()) continue;
    slot.answer = &c->properties[it->second];
    return &c->properties[it->second];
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
