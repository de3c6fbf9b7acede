// NSNumber: a signed integer, a double or a boolean.

#include <functional>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"

namespace standin::darwin {
namespace {

Id NumberAutoreleased(NumberObject& n) {
  Autorelease(n.AsId());
  return n.AsId();
}

Id WithLongLong(ClassRec& cls, std::int64_t v) {
  auto& n = Make<NumberObject>(cls);
  n.SetInteger(v, NumberObject::Kind::Integer);
  return NumberAutoreleased(n);
}

Id WithBool(ClassRec& cls, bool v) {
  auto& n = Make<NumberObject>(cls);
  n.SetInteger(v ? 1 : 0, NumberObject::Kind::Boolean);
  return NumberAutoreleased(n);
}

Id WithDouble(ClassRec& cls, double v) {
  auto& n = Make<NumberObject>(cls);
  n.SetDouble(v);
  return NumberAutoreleased(n);
}

std::int64_t LongLongValue(const NumberObject& n) { return n.Integer(); }
bool BoolValue(const NumberObject& n) { return n.Integer() != 0 || n.Double() != 0; }
double DoubleValue(const NumberObject& n) { return n.Double(); }

bool NumberIsEqual(const NumberObject& n, Id other) {
  if (other == 0 || !IsInstanceOf<NumberObject>(other)) return false;
  const auto& o = ObjectAs<NumberObject>(other);
  bool integral =
      n.NumberKind() != NumberObject::Kind::Double && o.NumberKind() != NumberObject::Kind::Double;
  return integral ? n.Integer() == o.Integer() : n.Double() == o.Double();
}

Word NumberHash(const NumberObject& n) { return std::hash<double>()(n.Double()); }

Id NumberCopyWithZone(NumberObject& n, Word) {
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
      .Method<&LongLongValue>("longLongValue")
      .Method<&LongLongValue>("integerValue")
      .Method<&BoolValue>("boolValue")
      .Method<&DoubleValue>("doubleValue")
      .Method<&NumberIsEqual>("isEqual:")
      .Method<&NumberHash>("hash")
      .Method<&NumberCopyWithZone>("copyWithZone:")
      .ClassMethod<&WithLongLong>("numberWithLongLong:")
      .ClassMethod<&WithLongLong>("numberWithInteger:")
      .ClassMethod<&WithBool>("numberWithBool:")
      .ClassMethod<&WithDouble>("numberWithDouble:");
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
