// NSArray and NSMutableArray: ordered, retained elements.

#include <fmt/format.h>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/block.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

// Keeps ordered lists of objects, with one C++ type behind both the immutable and the mutable
// class. Append sends retain for each item and the destructor sends the matching release, so items
// live at least as long as the array holds them. The class methods return autoreleased arrays,
// while NewArray and copyWithZone: give the caller a reference to release.
Id arrayAutoreleased(ArrayObject& a) {
  Autorelease(a.AsId());
  return a.AsId();
}

Id emptyArray(ClassRec& cls) { return arrayAutoreleased(Make<ArrayObject>(cls)); }

Id arrayWithCapacity(ClassRec& cls, Word) { return emptyArray(cls); }

Id arrayWithObjects(ClassRec& cls, const Id* objects, Word count) {
  auto& a = Make<ArrayObject>(cls);
  for (Word i = 0; i < count; i++) {
    // Stops at the first nil and names its index; with a count of 0 the objects pointer is never
    // read.
    if (objects[i] == 0) {
      base::Fatal(
          fmt::format("standin: +[{} arrayWithObjects:count:] object {} is nil", cls.name, i));
    }
    a.Append(objects[i]);
  }
  return arrayAutoreleased(a);
}

Word arrayCount(const ArrayObject& a) { return a.Items().size(); }

// The item comes back without an extra retain. With 3 items the indexes 0 to 2 are valid and 3 is
// fatal; an empty array accepts none.
Id objectAtIndex(const ArrayObject& a, Word index) {
  if (index >= a.Items().size()) {
    base::Fatal(fmt::format("standin: -[{} objectAtIndex:] index {} beyond bounds of {}",
                            a.ClassName(), index, a.Items().size()));
  }
  return a.Items()[index];
}

void addObject(ArrayObject& a, Id object) {
  if (object == 0) base::Fatal("standin: -[" + a.ClassName() + " addObject:] object is nil");
  a.Append(object);
}

// The block is called as void (^)(id obj, NSUInteger idx, BOOL* stop).
void enumerateObjects(const ArrayObject& a, Id block) {
  // Walks a copy of the list, so a block that adds to the array neither invalidates the loop nor
  // sees the new items.
  std::vector<Id> items = a.Items();
  for (Word i = 0; i < items.size(); i++) {
    bool stop = false;
    InvokeBlock<void(Id, Word, bool*)>(block, items[i], i, &stop);
    // Looked at only after the block returns, so the item that sets stop is still fully handled.
    if (stop) break;
  }
}

// An immutable array copies by retaining; a mutable one gives an immutable copy.
Id arrayCopyWithZone(ArrayObject& a, Word) {
  if (!a.IsKindOf("NSMutableArray")) {
    a.Retain();
    return a.AsId();
  }
  // Later additions to the mutable original do not reach this copy, though both share the same
  // items.
  return NewArray(a.Items());
}

}  // namespace

ArrayObject::~ArrayObject() {
  for (Id item : items_) Send<void>(item, "release");
}

void ArrayObject::Append(Id item) { items_.push_back(Send<Id>(item, "retain")); }

void DefineNSArray(Runtime& rt) {
  ClassBuilder<ArrayObject>(rt, "NSArray", "NSObject")
      .Method<&arrayCount>("count")
      .Method<&objectAtIndex>("objectAtIndex:")
      .Method<&enumerateObjects>("enumerateObjectsUsingBlock:")
      .Method<&arrayCopyWithZone>("copyWithZone:")
      .ClassMethod<&emptyArray>("array")
      .ClassMethod<&arrayWithObjects>("arrayWithObjects:count:");
  ClassBuilder<ArrayObject>(rt, "NSMutableArray", "NSArray")
      .Method<&addObject>("addObject:")
      .ClassMethod<&arrayWithCapacity>("arrayWithCapacity:");
}

Id NewArray(std::span<const Id> items) {
  auto& a = Make<ArrayObject>(*GetRuntime().FindClass("NSArray"));
  for (Id item : items) a.Append(item);
  return a.AsId();
}

}  // namespace standin::darwin
