#pragma once

// The values that message arguments carry: nothing, booleans, integers of any
// width, floats, text, plural operands, points in time with their zone,
// errors, and values that describe themselves as text. Message formatting
// prints each kind its own way (numbers through the locale's formatter).
//
//   i18n::Arguments args{{"count", 3}, {"name", "Ann"}};
//
// Thread contract: a Value is an immutable value type; copies may be used on
// any thread.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "orvo/i18n/plural.h"

namespace orvo::i18n {

// A point in time with the zone it is shown in. Whole seconds and the
// nanoseconds past them are kept apart so that any year of the calendar,
// year 0 and the years before it included, can be named.
//
//   auto now = std::chrono::system_clock::now();
//   i18n::ZonedTime t{std::chrono::floor<std::chrono::seconds>(now), 8 * 3600, "Asia/Shanghai",
//   "CST"};
struct ZonedTime {
  std::chrono::sys_seconds Time;
  int OffsetSeconds = 0;     // the zone's offset from UTC at Time, east positive
  std::string Zone;          // location name, such as "UTC" or "Asia/Shanghai"; may be empty
  std::string Abbreviation;  // such as "UTC" or "CST"; may be empty
  int32_t Nanosecond = 0;    // 0 to 999,999,999 past Time
};

// A value that can describe itself as text.
class Stringer {
 public:
  virtual ~Stringer() = default;
  virtual std::string String() const = 0;
};

class Value {
 public:
  enum class Kind : uint8_t {
    kNull,
    kBool,
    kInt,
    kUint,
    kFloat32,
    kFloat64,
    kString,
    kOperands,
    kTime,
    kError,
    kStringer
  };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  template <std::signed_integral T>
  requires(!std::same_as<T, bool>) Value(T i) : v_(int64_t(i)) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) Value(T u) : v_(uint64_t(u)) {}
  Value(float f) : v_(f) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(const Operands& o) : v_(o) {}
  Value(ZonedTime t) : v_(std::move(t)) {}
  Value(base::Error e) : v_(std::move(e)) {}
  template <class T>
  requires std::derived_from<T, Stringer> Value(std::shared_ptr<T> s)
      : v_(std::shared_ptr<const Stringer>(std::move(s))) {}

  Kind kind() const { return Kind(v_.index()); }
  // The held value of kind K; the caller checks kind() first.
  template <class T>
  const T& as() const {
    return std::get<T>(v_);
  }

 private:
  std::variant<std::monostate, bool, int64_t, uint64_t, float, double, std::string, Operands,
               ZonedTime, base::Error, std::shared_ptr<const Stringer>>
      v_;
};

// Named message arguments; a null or empty map is allowed everywhere.
using Arguments = std::map<std::string, Value, std::less<>>;

}  // namespace orvo::i18n
