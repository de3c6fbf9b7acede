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

Id Self(Id self) { return self; }

Id Retain(Id self) {
  ObjectAt(self).Retain();
  return self;
}

void Release(Id self) {
  if (ObjectAt(self).Release()) Send<void>(self, "dealloc");
}

Id DoAutorelease(Id self) {
  Autorelease(self);
  return self;
}

Word RetainCount(Id self) { return static_cast<Word>(ObjectAt(self).RetainCount()); }

void Dealloc(Id self) {
  Object& obj = ObjectAt(self);
  obj.ReleaseBag();
  obj.Class().kind->destroy(&obj);
}

Id ClassOfInstance(Id self) { return ClassOf(self).AsId(); }

Id Superclass(Id self) {
  const ClassRec* super = ClassOf(self).superclass;
  return super == nullptr ? 0 : super->AsId();
}

bool IsKindOfClass(Id self, Id cls) {
  for (const ClassRec* c = &ClassOf(self); c != nullptr; c = c->superclass) {
    if (c->AsId() == cls) return true;
  }
  return false;
}

bool IsMemberOfClass(Id self, Id cls) { return ClassOf(self).AsId() == cls; }

bool RespondsToSelector(Id self, Sel sel) {
  return sel != nullptr && GetRuntime().FindMethod(ClassOf(self), sel) != nullptr;
}

bool ConformsToProtocol(Id self, const ProtocolRec* protocol) {
  const ClassRec& cls = ClassOf(self);
  return protocol != nullptr && GetRuntime().Conforms(cls.isMeta ? AsClass(self) : cls, *protocol);
}

bool ObjectIsEqual(Id self, Id other) { return self == other; }

Word ObjectHash(Id self) { return self; }

Id ObjectDescription(Id self) {
  Id text = NewString(fmt::format("<{}: {:#x}>", ClassOf(self).name, self));
  Autorelease(text);
  return text;
}

Id Copy(Id self) { return Send<Id>(self, "copyWithZone:", Word{0}); }

Id Alloc(ClassRec& cls) { return Make<Object>(cls).AsId(); }

Id New(ClassRec& cls) { return Send<Id>(Alloc(cls), "init"); }

Id ClassSelf(ClassRec& cls) { return cls.AsId(); }

Id ClassSuperclass(ClassRec& cls) { return cls.superclass == nullptr ? 0 : cls.superclass->AsId(); }

bool InstancesRespond(ClassRec& cls, Sel sel) {
  return sel != nullptr && GetRuntime().FindMethod(cls, sel) != nullptr;
}

bool IsSubclassOfClass(ClassRec& cls, Id other) {
  for (const ClassRec* c = &cls; c != nullptr; c = c->superclass) {
    if (c->AsId() == other) return true;
  }
  return false;
}

// Classes live as long as the process: counting their references is moot.
Id ClassRetain(ClassRec& cls) { return cls.AsId(); }
void ClassRelease(ClassRec&) {}

}  // namespace

void DefineNSObject(Runtime& rt) {
  rt.DefineProtocol("NSObject");
  rt.DefineProtocol("NSCopying");
  ClassBuilder<Object> b(rt, "NSObject", "");
  rt.AddProtocol(b.Class(), *rt.FindProtocol("NSObject"));
  b.Method<&Self>("init")
      .Method<&Self>("self")
      .Method<&Retain>("retain")
      .Method<&Release>("release")
      .Method<&DoAutorelease>("autorelease")
      .Method<&RetainCount>("retainCount")
      .Method<&Dealloc>("dealloc")
      .Method<&ClassOfInstance>("class")
      .Method<&Superclass>("superclass")
      .Method<&IsKindOfClass>("isKindOfClass:")
      .Method<&IsMemberOfClass>("isMemberOfClass:")
      .Method<&RespondsToSelector>("respondsToSelector:")
      .Method<&ConformsToProtocol>("conformsToProtocol:")
      .Method<&ObjectIsEqual>("isEqual:")
      .Method<&ObjectHash>("hash")
      .Method<&ObjectDescription>("description")
      .Method<&Copy>("copy")
      .ClassMethod<&Alloc>("alloc")
      .ClassMethod<&New>("new")
      .ClassMethod<&ClassSelf>("class")
      .ClassMethod<&ClassSuperclass>("superclass")
      .ClassMethod<&InstancesRespond>("instancesRespondToSelector:")
      .ClassMethod<&IsSubclassOfClass>("isSubclassOfClass:")
      .ClassMethod<&ClassRetain>("retain")
      .ClassMethod<&ClassRelease>("release")
      .ClassMethod<&ClassRetain>("autorelease");
}

}  // namespace standin::darwin
