// NSNumber: a signed integer, a double or a boolean.

#include <functional>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"

namespace standin::darwin {
namespace {

Id numberAutoreleased(NumberObject& n) {
  Autorelease(n.AsId());
  return n.AsId();
}

Id withLongLong(ClassRec& cls, std::int64_t v) {
  auto& n = Make<NumberObject>(cls);
  n.SetInteger(v, NumberObject::Kind::Integer);
  return numberAutoreleased(n);
}

Id withBool(ClassRec& cls, bool v) {
  auto& n = Make<NumberObject>(cls);
  n.SetInteger(v ? 1 : 0, NumberObject::Kind::Boolean);
  return numberAutoreleased(n);
}

Id withDouble(ClassRec& cls, double v) {
  auto& n = Make<NumberObject>(cls);
  n.SetDouble(v);
  return numberAutoreleased(n);
}

std::int64_t longLongValue(const NumberObject& n) { return n.Integer(); }
// The low 32 bits, as a C conversion to unsigned int keeps them.
Word unsignedIntValue(const NumberObject& n) { return static_cast<std::uint32_t>(n.Integer()); }
bool boolValue(const NumberObject& n) { return n.Integer() != 0 || n.Double() != 0; }
double doubleValue(const NumberObject& n) { return n.Double(); }

bool numberIsEqual(const NumberObject& n, Id other) {
  if (other == 0 || !IsInstanceOf<NumberObject>(other)) return false;
  const auto& o = ObjectAs<NumberObject>(other);
  bool integral =
      n.NumberKind() != NumberObject::Kind::Double && o.NumberKind() != NumberObject::Kind::Double;
  return integral ? n.Integer() == o.Integer() : n.Double() == o.Double();
}

Word numberHash(const NumberObject& n) { return std::hash<double>()(n.Double()); }

Id numberCopyWithZone(NumberObject& n, Word) {
  n.Retain();
  return n.AsId();
}

}  // namespace

std::int64_t NumberObject::Integer() const {
  return kind_ == Kind::Double ? static_cast<std::int64_t>(double_) : integer_;
}

double NumberObject::Double() const {
  return kind_ == Kind::Double ? double_ : static_cast<double>(integer_);
}

void NumberObject::SetInteger(std::int64_t v, Kind kind) {
  kind_ = kind;
  integer_ = v;
}

void NumberObject::SetDouble(double v) {
  kind_ = Kind::Double;
  double_ = v;
}

void DefineNSNumber(Runtime& rt) {
  ClassBuilder<NumberObject>(rt, "NSNumber", "NSObject")
      .Method<&longLongValue>("longLongValue")
      .Method<&longLongValue>("integerValue")
      .Method<&unsignedIntValue>("unsignedIntValue")
      .Method<&boolValue>("boolValue")
      .Method<&doubleValue>("doubleValue")
      .Method<&numberIsEqual>("isEqual:")
      .Method<&numberHash>("hash")
      .Method<&numberCopyWithZone>("copyWithZone:")
      .ClassMethod<&withLongLong>("numberWithLongLong:")
      .ClassMethod<&withLongLong>("numberWithInteger:")
      .ClassMethod<&withBool>("numberWithBool:")
      .ClassMethod<&withDouble>("numberWithDouble:");
}

Id NewNumber(std::int64_t v) {
  auto& n = Make<NumberObject>(*GetRuntime().FindClass("NSNumber"));
  n.SetInteger(v, NumberObject::Kind::Integer);
  return n.AsId();
}

Id NewNumber(double v) {
  auto& n = Make<NumberObject>(*GetRuntime().FindClass("NSNumber"));
  n.SetDouble(v);
  return n.AsId();
}

Id NewBool(bool v) {
  auto& n = Make<NumberObject>(*GetRuntime().FindClass("NSNumber"));
  n.SetInteger(v ? 1 : 0, NumberObject::Kind::Boolean);
  return n.AsId();
}

}  // namespace standin::darwin
