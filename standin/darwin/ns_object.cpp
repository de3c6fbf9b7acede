// NSObject: the root class. Its instance methods serve every Object (and,
// through the root metaclass, class objects, which override what differs).

#include <fmt/format.h>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

Id objectSelf(Id self) { return self; }

Id retain(Id self) {
  ObjectAt(self).Retain();
  return self;
}

void release(Id self) {
  if (ObjectAt(self).Release()) Send<void>(self, "dealloc");
}

Id doAutorelease(Id self) {
  Autorelease(self);
  return self;
}

Word retainCount(Id self) { return static_cast<Word>(ObjectAt(self).RetainCount()); }

void dealloc(Id self) {
  Object& obj = ObjectAt(self);
  obj.ReleaseBag();
  obj.Class().kind->destroy(&obj);
}

Id classOfInstance(Id self) { return ClassOf(self).AsId(); }

Id superclass(Id self) {
  const ClassRec* super = ClassOf(self).superclass;
  return super == nullptr ? 0 : super->AsId();
}

bool isKindOfClass(Id self, Id cls) {
  for (const ClassRec* c = &ClassOf(self); c != nullptr; c = c->superclass) {
    if (c->AsId() == cls) return true;
  }
  return false;
}

bool isMemberOfClass(Id self, Id cls) { return ClassOf(self).AsId() == cls; }

bool respondsToSelector(Id self, Sel sel) {
  return sel != nullptr && GetRuntime().FindMethod(ClassOf(self), sel) != nullptr;
}

bool conformsToProtocol(Id self, const ProtocolRec* protocol) {
  const ClassRec& cls = ClassOf(self);
  return protocol != nullptr && GetRuntime().Conforms(cls.isMeta ? AsClass(self) : cls, *protocol);
}

bool objectIsEqual(Id self, Id other) { return self == other; }

Word objectHash(Id self) { return self; }

Id objectDescription(Id self) {
  Id text = NewString(fmt::format("<{}: {:#x}>", ClassOf(self).name, self));
  Autorelease(text);
  return text;
}

Id copy(Id self) { return Send<Id>(self, "copyWithZone:", Word{0}); }

Id alloc(ClassRec& cls) { return Make<Object>(cls).AsId(); }

Id newInstance(ClassRec& cls) { return Send<Id>(alloc(cls), "init"); }

Id classSelf(ClassRec& cls) { return cls.AsId(); }

Id classSuperclass(ClassRec& cls) { return cls.superclass == nullptr ? 0 : cls.superclass->AsId(); }

bool instancesRespond(ClassRec& cls, Sel sel) {
  return sel != nullptr && GetRuntime().FindMethod(cls, sel) != nullptr;
}

bool isSubclassOfClass(ClassRec& cls, Id other) {
  for (const ClassRec* c = &cls; c != nullptr; c = c->superclass) {
    if (c->AsId() == other) return true;
  }
  return false;
}

// Classes live as long as the process: counting their references is moot.
Id classRetain(ClassRec& cls) { return cls.AsId(); }
void classRelease(ClassRec&) {}

}  // namespace

void DefineNSObject(Runtime& rt) {
  rt.DefineProtocol("NSObject");
  rt.DefineProtocol("NSCopying");
  ClassBuilder<Object> b(rt, "NSObject", "");
  rt.AddProtocol(b.Class(), *rt.FindProtocol("NSObject"));
  b.Method<&objectSelf>("init")
      .Method<&objectSelf>("self")
      .Method<&retain>("retain")
      .Method<&release>("release")
      .Method<&doAutorelease>("autorelease")
      .Method<&retainCount>("retainCount")
      .Method<&dealloc>("dealloc")
      .Method<&classOfInstance>("class")
      .Method<&superclass>("superclass")
      .Method<&isKindOfClass>("isKindOfClass:")
      .Method<&isMemberOfClass>("isMemberOfClass:")
      .Method<&respondsToSelector>("respondsToSelector:")
      .Method<&conformsToProtocol>("conformsToProtocol:")
      .Method<&objectIsEqual>("isEqual:")
      .Method<&objectHash>("hash")
      .Method<&objectDescription>("description")
      .Method<&copy>("copy")
      .ClassMethod<&alloc>("alloc")
      .ClassMethod<&newInstance>("new")
      .ClassMethod<&classSelf>("class")
      .ClassMethod<&classSuperclass>("superclass")
      .ClassMethod<&instancesRespond>("instancesRespondToSelector:")
      .ClassMethod<&isSubclassOfClass>("isSubclassOfClass:")
      .ClassMethod<&classRetain>("retain")
      .ClassMethod<&classRelease>("release")
      .ClassMethod<&classRetain>("autorelease");
}

}  // namespace standin::darwin
