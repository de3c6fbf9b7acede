#pragma once

// ClassBuilder defines a stand-in class in C++: its methods are C++ functions
// with the exact signatures the frameworks give them, and its plain properties
// are declared with a type and get a generated getter and setter that keep the
// value in the object's property bag.
//
//   struct ViewObject : Object {
//     Id HitTest(CGPoint p);
//   };
//   ClassBuilder<ViewObject>(rt, "NSView", "NSResponder")
//       .Property<CGRect>({.name = "frame"})
//       .Property<bool>({.name = "hidden", .getter = "isHidden"})
//       .Property<Word>({.name = "window", .hold = Hold::Value})
//       .Method<&ViewObject::HitTest>("hitTest:")
//       .ClassMethod<&MakeView>("viewWithFrame:");
//
// A method is given as a member function of T (or of a base of T), as a free
// function taking T& (or const T&) first, or as a free function taking the raw receiver Id
// first (for methods that serve receivers which are not Objects, such as
// blocks). A class method is a free function taking the ClassRec& of the
// receiving class first. Every method but the raw ones logs its calls with
// their arguments. Property types are those of PropertyType; an object
// property says how its setter holds the object (a Word holds a plain value
// unless told otherwise).
//
// T must be the superclass's C++ type or derive from it; T = void defines a
// class whose instances are not Objects (only raw methods then apply). Definitions run while
// the runtime is built (builtins.h), on one thread.

#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.h"
#include "standin/darwin/object.h"
#include "standin/darwin/runtime.h"
#include "standin/darwin/value.h"

namespace standin::darwin {

template <PropertyType V>
struct PropertySpec {
  std::string_view name;
  V initial{};
  Hold hold = Hold::Value;
  std::string_view getter;  // empty: the name
  std::string_view setter;  // empty: "set" + Name + ":"
  bool readOnly = false;    // no setter at all
};

// Logs a class method's call on its class.
void LogClassCall(ClassRec& cls, Sel selector, std::vector<Value> args);

namespace detail {

template <class T, auto Fn, class F = decltype(Fn)>
struct InstanceThunk;

template <class T, auto Fn, class C, class R, class... A>
struct InstanceThunk<T, Fn, R (C::*)(A...)> {
  static R Call(Id self, Sel cmd, A... args) {
    T& obj = ObjectAs<T>(self);
    obj.LogCall(cmd, {ToValue(args)...});
    return (obj.*Fn)(args...);
  }
};

template <class T, auto Fn, class C, class R, class... A>
struct InstanceThunk<T, Fn, R (C::*)(A...) const> {
  static R Call(Id self, Sel cmd, A... args) {
    const T& obj = ObjectAs<T>(self);
    const_cast<T&>(obj).LogCall(cmd, {ToValue(args)...});
    return (obj.*Fn)(args...);
  }
};

template <class T, auto Fn, class R, class... A>
struct InstanceThunk<T, Fn, R (*)(T&, A...)> {
  static R Call(Id self, Sel cmd, A... args) {
    T& obj = ObjectAs<T>(self);
    obj.LogCall(cmd, {ToValue(args)...});
    return Fn(obj, args...);
  }
};

template <class T, auto Fn, class R, class... A>
struct InstanceThunk<T, Fn, R (*)(const T&, A...)> {
  static R Call(Id self, Sel cmd, A... args) {
    T& obj = ObjectAs<T>(self);
    obj.LogCall(cmd, {ToValue(args)...});
    return Fn(obj, args...);
  }
};

template <class T, auto Fn, class R, class... A>
struct InstanceThunk<T, Fn, R (*)(Id, A...)> {
  static R Call(Id self, Sel, A... args) { return Fn(self, args...); }
};

template <auto Fn, class F = decltype(Fn)>
struct ClassThunk;

template <auto Fn, class R, class... A>
struct ClassThunk<Fn, R (*)(ClassRec&, A...)> {
  static R Call(Id cls, Sel cmd, A... args) {
    ClassRec& rec = AsClass(cls);
    LogClassCall(rec, cmd, {ToValue(args)...});
    return Fn(rec, args...);
  }
};

template <PropertyType V>
V GetProperty(Id self, Sel cmd) {
  Object& obj = ObjectAt(self);
  obj.LogCall(cmd, {});
  return std::get<V>(obj.BagGet(*GetRuntime().FindProperty(obj.Class(), cmd)));
}

template <PropertyType V>
void SetProperty(Id self, Sel cmd, V v) {
  Object& obj = ObjectAt(self);
  obj.LogCall(cmd, {ToValue(v)});
  obj.BagStore(*GetRuntime().FindProperty(obj.Class(), cmd), v);
}

// "frame" -> "setFrame:".
std::string SetterName(std::string_view property);

}  // namespace detail

template <class T>
class ClassBuilder {
 public:
  // Defines class `name` below `superName` (empty for a root class).
  ClassBuilder(Runtime& rt, std::string_view name, std::string_view superName) : rt_(rt) {
    ClassRec* super = nullptr;
    if (!superName.empty()) {
      super = rt.FindClass(superName);
      if (super == nullptr) {
        base::Fatal("standin: superclass " + std::string(superName) + " of " + std::string(name) +
                    " is not defined");
      }
    }
    cls_ = rt.AllocateClassPair(super, name);
    if (cls_ == nullptr) base::Fatal("standin: class " + std::string(name) + " defined twice");
    if constexpr (std::is_void_v<T>) {
      cls_->kind = nullptr;  // instances are not Objects
    } else {
      cls_->kind = &InstanceKindOf<T>::Get();
    }
    rt.RegisterClassPair(*cls_);
  }

  // Adds methods to a class defined elsewhere (a category), whose instances
  // are of C++ type T.
  static ClassBuilder Reopen(Runtime& rt, std::string_view name) {
    ClassRec* cls = rt.FindClass(name);
    if (cls == nullptr) base::Fatal("standin: class " + std::string(name) + " is not defined");
    return ClassBuilder(rt, *cls);
  }

  template <auto Fn>
  ClassBuilder& Method(std::string_view selector) {
    add(*cls_, selector, reinterpret_cast<void*>(&detail::InstanceThunk<T, Fn>::Call));
    return *this;
  }

  template <auto Fn>
  ClassBuilder& ClassMethod(std::string_view selector) {
    add(*cls_->isa, selector, reinterpret_cast<void*>(&detail::ClassThunk<Fn>::Call));
    return *this;
  }

  template <PropertyType V>
  ClassBuilder& Property(PropertySpec<V> spec) {
    if (!std::is_same_v<V, Word> && spec.hold != Hold::Value) {
      base::Fatal("standin: property " + std::string(spec.name) + " holds no object");
    }
    std::string getter(spec.getter.empty() ? spec.name : spec.getter);
    PropertyRec property{rt_.Intern(spec.name), rt_.Intern(getter), nullptr, spec.hold,
                         Value(spec.initial)};
    add(*cls_, getter, reinterpret_cast<void*>(&detail::GetProperty<V>));
    if (!spec.readOnly) {
      std::string setter(spec.setter.empty() ? detail::SetterName(spec.name) : spec.setter);
      property.setter = rt_.Intern(setter);
      add(*cls_, setter, reinterpret_cast<void*>(&detail::SetProperty<V>));
    }
    rt_.AddProperty(*cls_, std::move(property));
    return *this;
  }

  ClassRec& Class() const { return *cls_; }

 private:
  ClassBuilder(Runtime& rt, ClassRec& cls) : rt_(rt), cls_(&cls) {}

  void add(ClassRec& target, std::string_view selector, void* imp) {
    if (!rt_.AddMethod(target, rt_.Intern(selector), imp, {})) {
      base::Fatal(std::string("standin: ") + (target.isMeta ? "+[" : "-[") + target.name + " " +
                  std::string(selector) + "] defined twice");
    }
  }

  Runtime& rt_;
  ClassRec* cls_ = nullptr;
};

}  // namespace standin::darwin
