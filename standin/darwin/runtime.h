#pragma once

// The stand-in's Objective-C runtime: classes with method tables and a
// superclass chain, metaclasses for class methods, selectors interned by name,
// protocols by name, and class pairs made and registered at run time (the
// program's own classes). The message-send entries (msg_send_x86_64.S) ask
// FindMethod for the receiver's class and jump to the answer, so methods run
// with exactly the arguments their callers pushed.
//
//   Runtime& rt = GetRuntime();
//   ClassRec* cls = rt.FindClass("NSString");       // null when unknown
//   void* imp = rt.FindMethod(*cls->isa, rt.Intern("stringWithUTF8String:"));
//
// Classes, selectors and protocols live as long as the process. Thread
// contract: every member is thread-safe; tables are guarded by one read-write
// lock that is never held while a method runs.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "standin/darwin/types.h"
#include "standin/darwin/value.h"

namespace standin::darwin {

class Object;

// How instances of a class whose methods are written in C++ are made and
// destroyed. ClassBuilder gives one to every class it defines; a class made at
// run time inherits its superclass's, so its instances are C++ objects of the
// nearest class written in C++.
struct InstanceKind {
  const void* tag = nullptr;  // one per C++ type
  Object* (*make)() = nullptr;
  void (*destroy)(Object*) = nullptr;
};

// How a property's setter keeps an object value: as a plain word (numbers,
// masks, delegates), retained, or copied.
enum class Hold : std::uint8_t { Value, Retain, Copy };

struct PropertyRec {
  Sel name = nullptr;  // the key in the property bag
  Sel getter = nullptr;
  Sel setter = nullptr;  // null for a read-only property
  Hold hold = Hold::Value;
  Value initial;  // what the getter answers before anything was set
};

struct ProtocolRec {
  std::string name;
};

// One message a stand-in object or class received through a method written in
// C++: the selector and the arguments as the method saw them.
struct Call {
  Sel selector = nullptr;
  std::vector<Value> args;
};

struct MethodRec {
  void* imp = nullptr;
  std::string types;
};

// A class or a metaclass. The first word is the isa, so a class is an object
// too: a message to a class is looked up in its metaclass, and the root
// metaclass's superclass is the root class, as in the real runtime.
struct ClassRec {
  ClassRec* isa = nullptr;  // must stay the first member
  ClassRec* superclass = nullptr;
  std::string name;  // a metaclass bears its class's name
  bool isMeta = false;
  const InstanceKind* kind = nullptr;  // null where instances are not Objects (blocks)

  // Guarded by the runtime's lock.
  bool registered = false;
  std::unordered_map<Sel, MethodRec> methods;
  std::vector<ProtocolRec*> protocols;
  std::vector<PropertyRec> properties;
  std::unordered_map<Sel, std::size_t> accessors;  // getter, setter and name -> property

  // Class methods written in C++ log here (guarded by callsMu).
  mutable std::mutex callsMu;
  std::deque<Call> calls;

  // The Id of this class as a receiver.
  Id AsId() const { return reinterpret_cast<Id>(this); }
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The selector of this name; the same pointer for every call with the name.
  Sel Intern(std::string_view name);

  // A registered class, or null.
  ClassRec* FindClass(std::string_view name) const;
  // A new class and metaclass below superclass (null makes a root class), not
  // yet visible to FindClass. Null when a class of that name exists or is
  // being made.
  ClassRec* AllocateClassPair(ClassRec* superclass, std::string_view name);
  void RegisterClassPair(ClassRec& cls);

  // Adds a method to cls itself; false (and nothing changes) when cls already
  // has one for sel. Inherited methods may be overridden.
  bool AddMethod(ClassRec& cls, Sel sel, void* imp, std::string_view types);
  // The implementation that a message sel to an instance of cls runs (for a
  // class method pass the metaclass): the first along the superclass chain,
  // or null.
  void* FindMethod(const ClassRec& cls, Sel sel) const;
  // The selectors of cls's own methods (not inherited ones), in no order.
  std::vector<Sel> OwnMethods(const ClassRec& cls) const;
  // The type encoding given for cls's own method sel; empty when none.
  std::string MethodTypes(const ClassRec& cls, Sel sel) const;

  ProtocolRec* FindProtocol(std::string_view name) const;
  // The protocol of that name, made on first use.
  ProtocolRec& DefineProtocol(std::string_view name);
  // False when cls already adopts it.
  bool AddProtocol(ClassRec& cls, ProtocolRec& protocol);
  // Whether cls or a superclass adopts it.
  bool Conforms(const ClassRec& cls, const ProtocolRec& protocol) const;

  // Declares a property of cls; its accessors are found by getter, setter or name.
  void AddProperty(ClassRec& cls, PropertyRec property);
  // The property whose getter, setter or name is sel, along the chain; null when none.
  const PropertyRec* FindProperty(const ClassRec& cls, Sel sel) const;

 private:
  Sel internSlow(std::string_view name);

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  mutable std::shared_mutex mu_;
  std::unordered_set<std::string, NameHash, std::equal_to<>> selectors_;
  std::unordered_map<std::string_view, ClassRec*> classes_;  // registered, keyed by ClassRec::name
  std::unordered_set<std::string, NameHash, std::equal_to<>>
      takenNames_;              // registered or being made
  std::deque<ClassRec> store_;  // every class and metaclass
  std::unordered_map<std::string, std::unique_ptr<ProtocolRec>, NameHash, std::equal_to<>>
      protocols_;
};

// The process-wide runtime, with Foundation and the other stand-in classes
// defined on first use.
Runtime& GetRuntime();

// The class record of an object, class or block reference; Fatal for nil.
ClassRec& ClassOf(Id receiver);
// The class record a class reference points at; Fatal when it is not a class.
ClassRec& AsClass(Id cls);

// Stops the program with "standin: -[Class selector] not implemented" (or
// "+[...]" for a class receiver).
[[noreturn]] void NotImplemented(Id receiver, Sel sel);

}  // namespace standin::darwin
