// NSData: immutable bytes.

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"

namespace standin::darwin {
namespace {

// Holds byte buffers that are copied in when made and can then be shared. Both class methods go
// through copyBytes and return autoreleased objects, while NewData copies a span and returns a
// reference the caller must release.
std::vector<std::uint8_t> copyBytes(const void* bytes, Word length) {
  // Comes before the NULL check so that a NULL pointer with length 0 is accepted, which emptyData
  // relies on.
  if (length == 0) return {};
  if (bytes == nullptr) base::Fatal("standin: NSData given NULL bytes of non-zero length");
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  return {p, p + length};
}

Id dataWithBytes(ClassRec& cls, const void* bytes, Word length) {
  auto& d = Make<DataObject>(cls);
  d.SetBytes(copyBytes(bytes, length));
  Autorelease(d.AsId());
  return d.AsId();
}

Id emptyData(ClassRec& cls) { return dataWithBytes(cls, nullptr, 0); }

// Foundation answers no pointer for empty data.
const void* dataBytes(const DataObject& d) {
  return d.Bytes().empty() ? nullptr : d.Bytes().data();
}

Word dataLength(const DataObject& d) { return d.Bytes().size(); }

bool dataIsEqual(const DataObject& d, Id other) {
  // The nil and type checks must come first, since ObjectAs treats other as a DataObject; anything
  // else compares unequal.
  return other != 0 && IsInstanceOf<DataObject>(other) &&
         ObjectAs<DataObject>(other).Bytes() == d.Bytes();
}

Id dataCopyWithZone(DataObject& d, Word) {
  // Immutable bytes need no second buffer, so the copy is the same object with one more reference.
  d.Retain();
  return d.AsId();
}

}  // namespace

void DefineNSData(Runtime& rt) {
  ClassBuilder<DataObject>(rt, "NSData", "NSObject")
      .Method<&dataBytes>("bytes")
      .Method<&dataLength>("length")
      .Method<&dataIsEqual>("isEqual:")
      .Method<&dataCopyWithZone>("copyWithZone:")
      .ClassMethod<&dataWithBytes>("dataWithBytes:length:")
      .ClassMethod<&emptyData>("data");
}

Id NewData(std::span<const std::uint8_t> bytes) {
  auto& d = Make<DataObject>(*GetRuntime().FindClass("NSData"));
  d.SetBytes({bytes.begin(), bytes.end()});
  return d.AsId();
}

}  // namespace standin::darwin
