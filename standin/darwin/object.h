#pragma once

// Object is the C++ side of every stand-in instance: the isa word the runtime
// reads, a retain count, a property bag and a log of the calls the object
// received through methods written in C++. Classes written in C++ derive from
// it and are defined with ClassBuilder (class_builder.h); most objects are
// property bags, whose setters store and whose getters answer.
//
// Tests inspect any object through its reference:
//
//   Object& window = ObjectAt(id);
//   window.ClassName();                      // "NSWindow"
//   window.Get<double>("alphaValue");        // the stored or initial value
//   window.CallsTo("setTitle:").size();      // how often it was called
//   ObjectAs<StringObject>(id).text();       // a class's own C++ state
//
// Thread contract: the retain count, the bag and the log are thread-safe; the
// state a C++ subclass adds follows that class's own contract (Foundation
// values are immutable once made).

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "standin/darwin/runtime.h"
#include "standin/darwin/types.h"
#include "standin/darwin/value.h"

namespace standin::darwin {

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // The reference the runtime and the program know this object by.
  Id AsId() const { return reinterpret_cast<Id>(this); }
  ClassRec& Class() const { return *isa_; }
  const std::string& ClassName() const { return isa_->name; }
  // Whether the object's class is name or inherits from it.
  bool IsKindOf(std::string_view name) const;

  // The property of that name as stored, else its initial value; Fatal when
  // the class declares no such property or it holds another type.
  template <PropertyType V>
  V Get(std::string_view name) const {
    Value v = GetValue(name);
    if (const V* got = std::get_if<V>(&v)) return *got;
    base::Fatal("standin: property " + std::string(name) + " of " + ClassName() +
                " read as the wrong type");
  }
  Value GetValue(std::string_view name) const;
  // Stores a property as its setter would (retaining or copying objects).
  void SetValue(std::string_view name, Value v);

  // Every logged call, oldest first (at most the last kMaxCalls).
  std::vector<Call> Calls() const;
  // The logged calls of one selector, oldest first.
  std::vector<Call> CallsTo(std::string_view selector) const;
  void ClearCalls();
  static constexpr std::size_t kMaxCalls = 512;

  // The reference count as retain and release keep it.
  std::int64_t RetainCount() const { return refs_.load(std::memory_order_relaxed); }

  // Below: the runtime side, used by NSObject's methods and the accessors.
  void Retain();
  // True when the count reached zero (the caller then deallocates).
  bool Release();
  // Makes the object immortal: retain and release no longer count (constants).
  void MakeConstant();
  void LogCall(Sel selector, std::vector<Value> args);
  // The bag's value of a property, or its initial one.
  Value BagGet(const PropertyRec& property) const;
  // Stores v as the property's setter does: an object is retained or copied
  // as the property holds it, and the object it replaces released.
  void BagStore(const PropertyRec& property, Value v);
  // Releases every object the bag holds; part of dealloc.
  void ReleaseBag();

 protected:
  ~Object() = default;

 private:
  template <class T>
  friend struct InstanceKindOf;

  struct Slot {
    Sel name = nullptr;
    Value value;
    Hold hold = Hold::Value;
  };

  ClassRec* isa_ = nullptr;  // must stay the first member: an Id points here
  std::atomic<std::int64_t> refs_{1};
  mutable std::mutex mu_;  // guards bag_ and calls_
  std::vector<Slot> bag_;
  std::deque<Call> calls_;
};

// The object a reference points at; Fatal for nil, classes and blocks.
Object& ObjectAt(Id id);

// The instance kind of a C++ object type, made once per type.
template <class T>
struct InstanceKindOf {
  static const InstanceKind& Get() {
    static const InstanceKind kind{&kind, [] { return static_cast<Object*>(new T()); },
                                   [](Object* o) { delete static_cast<T*>(o); }};
    return kind;
  }
  static void SetIsa(Object& o, ClassRec& cls) { o.isa_ = &cls; }
};

// Whether id's class is, or descends from, a class whose instances are T.
template <class T>
bool IsInstanceOf(Id id) {
  const InstanceKind* want = &InstanceKindOf<T>::Get();
  for (const ClassRec* c = &ClassOf(id); c != nullptr; c = c->superclass) {
    if (c->kind == want) return true;
  }
  return false;
}

// The object as its C++ type; Fatal when it is not one.
template <class T>
T& ObjectAs(Id id) {
  Object& o = ObjectAt(id);
  if (!IsInstanceOf<T>(id)) {
    base::Fatal("standin: a " + o.ClassName() + " is not of the C++ type asked for");
  }
  return static_cast<T&>(o);
}

// A new instance of cls (or of a class made at run time below it) with a
// retain count of one; cls's instances must be of C++ type T or a base of it.
template <class T>
T& Make(ClassRec& cls) {
  if (cls.kind == nullptr) base::Fatal("standin: " + cls.name + " cannot make instances");
  Object* o = cls.kind->make();
  InstanceKindOf<Object>::SetIsa(*o, cls);
  if (!IsInstanceOf<T>(o->AsId())) {
    base::Fatal("standin: " + cls.name + " does not make the C++ type asked for");
  }
  return static_cast<T&>(*o);
}

}  // namespace standin::darwin
