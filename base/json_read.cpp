#include "base/json_read.h"

#include <cmath>

namespace base {

namespace {

std::string_view kindOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "array";
    case Json::value_t::object:
      return "object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "number";
    case Json::value_t::binary:
      return "raw JSON";
    case Json::value_t::discarded:
      return "discarded value";
  }
  return "value";
}

// The number as JSON text, for messages.
std::string numberText(const Json& value) {
  if (value.is_number_integer()) return value.dump();
  std::string out;
  if (!AppendJSONFloat(out, value.get<double>())) out = "NaN";
  return out;
}

// The text "-0" is held as a float to keep its sign (ParseJSON), but it is
// integer text all the same.
bool negativeZero(const Json& value) {
  const double v = value.get<double>();
  return v == 0 && std::signbit(v);
}

// "field \"id\"" for a record's member, "value" otherwise.
std::string placeOf(std::string_view field) {
  return field.empty() ? std::string("value") : fmt::format("field \"{}\"", field);
}

}  // namespace

const Json* Member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const Json::object_t& members = object.get_ref<const Json::object_t&>();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (JSONNameMatches(it->first, name)) return &it->second;
  }
  return nullptr;
}

std::vector<const Json*> MatchFields(const Json& object, std::span<const std::string_view> names) {
  std::vector<const Json*> found(names.size(), nullptr);
  if (!object.is_object()) return found;
  for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) {
    size_t field = names.size();
    for (size_t i = 0; i < names.size() && field == names.size(); ++i) {
      if (names[i] == key) field = i;
    }
    for (size_t i = 0; i < names.size() && field == names.size(); ++i) {
      if (JSONNameMatches(key, names[i])) field = i;
    }
    if (field < names.size()) found[field] = &value;
  }
  return found;
}

Presence PresenceOf(const Json* member) {
  if (member == nullptr) return Presence::Absent;
  return member->is_null() ? Presence::Null : Presence::Present;
}

Error detail::TypeError(const Json& value, std::string_view field, std::string_view type) {
  return Error::Wrapping(fmt::format("json: cannot unmarshal {} into {} of type {}", kindOf(value),
                                     placeOf(field), type),
                         ErrJSONType());
}

Error detail::RangeError(const Json& value, std::string_view field, std::string_view type) {
  return Error::Wrapping(fmt::format("json: cannot unmarshal number {} into {} of type {}",
                                     numberText(value), placeOf(field), type),
                         ErrJSONType());
}

// Null leaves plain values as they were, as Go's decoder does.
Result<void> ReadValue(const Json& value, std::string& out, std::string_view field) {
  if (value.is_null()) return Ok();
  if (!value.is_string()) return Fail(detail::TypeError(value, field, "string"));
  out = value.get_ref<const std::string&>();
  return Ok();
}

Result<void> ReadValue(const Json& value, bool& out, std::string_view field) {
  if (value.is_null()) return Ok();
  if (!value.is_boolean()) return Fail(detail::TypeError(value, field, "bool"));
  out = value.get<bool>();
  return Ok();
}

Result<void> ReadValue(const Json& value, int64_t& out, std::string_view field) {
  if (value.is_null()) return Ok();
  if (!value.is_number()) return Fail(detail::TypeError(value, field, "int64"));
  if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    return Fail(detail::RangeError(value, field, "int64"));
  }
  if (value.is_number_float() && !negativeZero(value)) {
    return Fail(detail::RangeError(value, field, "int64"));
  }
  out = value.get<int64_t>();
  return Ok();
}

Result<void> ReadValue(const Json& value, uint64_t& out, std::string_view field) {
  if (value.is_null()) return Ok();
  if (!value.is_number()) return Fail(detail::TypeError(value, field, "uint64"));
  bool negative =
      value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0;
  if (negative || (value.is_number_float() && !negativeZero(value))) {
    return Fail(detail::RangeError(value, field, "uint64"));
  }
  out = value.get<uint64_t>();
  return Ok();
}

Result<void> ReadValue(const Json& value, double& out, std::string_view field) {
  if (value.is_null()) return Ok();
  if (!value.is_number()) return Fail(detail::TypeError(value, field, "float64"));
  out = value.get<double>();
  return Ok();
}

Result<void> ReadValue(const Json& value, Json& out, std::string_view) {
  out = value;
  return Ok();
}

}  // namespace base
