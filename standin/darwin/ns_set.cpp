// NSSet and NSMutableSet: distinct members (by isEqual:) kept in the order
// they were added.

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

bool setContains(ArrayObject& s, Id obj) {
  for (Id item : s.Items()) {
    if (Send<bool>(item, "isEqual:", obj)) return true;
  }
  return false;
}

void setAdd(ArrayObject& s, Id obj) {
  if (obj == 0) base::Fatal("standin: -[NSMutableSet addObject:] given nil");
  if (!setContains(s, obj)) s.Append(obj);
}

Word setCount(ArrayObject& s) { return s.Items().size(); }

Id setAllObjects(ArrayObject& s) {
  Id a = NewArray(s.Items());
  Autorelease(a);
  return a;
}

Id newSet(ClassRec& cls) {
  Id s = Make<ArrayObject>(cls).AsId();
  Autorelease(s);
  return s;
}

}  // namespace

void DefineNSSet(Runtime& rt) {
  ClassBuilder<ArrayObject>(rt, "NSSet", "NSObject")
      .Method<&setContains>("containsObject:")
      .Method<&setCount>("count")
      .Method<&setAllObjects>("allObjects")
      .ClassMethod<&newSet>("set");
  ClassBuilder<ArrayObject>(rt, "NSMutableSet", "NSSet").Method<&setAdd>("addObject:");
}

}  // namespace standin::darwin
