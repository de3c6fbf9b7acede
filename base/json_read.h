#pragma once

// Reading JSON trees into typed values the way Go's encoding/json does, the
// toolkit that records' from_json functions and field tables are built on:
// member names match case-insensitively (MatchFields), absent and null are
// told apart (Presence), null leaves a plain value as it was and clears an
// optional or a list, integers are exact 64-bit values, and a number with a
// fraction or exponent is not an integer.
//
//   std::string id;
//   base::Result<base::Presence> got = base::Read(doc, "id", id);
//   if (!got) return base::Fail(got.error());  // `json: cannot unmarshal ...`
//
// Build-time note: includes nlohmann/json through base/json.h; include it only
// from .cpp files. Thread contract: pure functions.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace base {

// --- Finding members -------------------------------------------------------

// The member Go's decoder would store into a field named `name`: the last
// member whose name matches it (JSONNameMatches). Null when there is none or
// object is not an object. For a record with several fields, use MatchFields.
const Json* Member(const Json& object, std::string_view name);

// For each field name, the member Go's decoder stores into it. Members are taken
// in order; each goes to the field with exactly its name if there is one, else
// to the first field whose name matches case-insensitively; a later member
// replaces an earlier one. Entries are null for fields without a member.
std::vector<const Json*> MatchFields(const Json& object, std::span<const std::string_view> names);

enum class Presence { Absent, Null, Present };
Presence PresenceOf(const Json* member);

// --- Typed reading ---------------------------------------------------------
//
// ReadValue(value, out, field) stores a JSON value into out as Go's decoder
// would; `field` is the member name shown in the error text (`into field
// "id"`), or empty for a value outside a record (`into value`). Read finds the
// member first and says whether it was absent, null or present; out changes
// only for a present member, or for null into an optional or a list (which
// null clears).

[[nodiscard]] Result<void> ReadValue(const Json& value, std::string& out, std::string_view field);
[[nodiscard]] Result<void> ReadValue(const Json& value, bool& out, std::string_view field);
[[nodiscard]] Result<void> ReadValue(const Json& value, int64_t& out, std::string_view field);
[[nodiscard]] Result<void> ReadValue(const Json& value, uint64_t& out, std::string_view field);
[[nodiscard]] Result<void> ReadValue(const Json& value, double& out, std::string_view field);
[[nodiscard]] Result<void> ReadValue(const Json& value, Json& out, std::string_view field);

namespace detail {
Error TypeError(const Json& value, std::string_view field, std::string_view type);
Error RangeError(const Json& value, std::string_view field, std::string_view type);
template <class T>
constexpr std::string_view IntegerTypeName() {
  if constexpr (std::is_same_v<T, int8_t>) return "int8";
  if constexpr (std::is_same_v<T, int16_t>) return "int16";
  if constexpr (std::is_same_v<T, int32_t>) return "int32";
  if constexpr (std::is_same_v<T, uint8_t>) return "uint8";
  if constexpr (std::is_same_v<T, uint16_t>) return "uint16";
  if constexpr (std::is_same_v<T, uint32_t>) return "uint32";
  return std::is_signed_v<T> ? "int" : "uint";
}
}  // namespace detail

// Narrower integers: the value must be an integer within T's range.
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) < 8)
    [[nodiscard]] Result<void> ReadValue(const Json& value, T& out, std::string_view field);
// Null clears an optional; anything else reads into its value.
template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::optional<T>& out,
                                     std::string_view field);
// Null clears a list or map; items read in order, replacing the old content.
// Items of record types are read by a ReadValue overload in the record's
// namespace (found by argument-dependent lookup).
template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::vector<T>& out,
                                     std::string_view field);
template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::map<std::string, T>& out,
                                     std::string_view field);

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) < 8)
    [[nodiscard]] Result<void> ReadValue(const Json& value, T& out, std::string_view field) {
  using Wide = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
  constexpr std::string_view kName = detail::IntegerTypeName<T>();
  if (value.is_null()) return Ok();
  if (!value.is_number()) return Fail(detail::TypeError(value, field, kName));
  Wide wide = 0;
  if (!ReadValue(value, wide, field) || wide < static_cast<Wide>(std::numeric_limits<T>::min()) ||
      wide > static_cast<Wide>(std::numeric_limits<T>::max())) {
    return Fail(detail::RangeError(value, field, kName));
  }
  out = static_cast<T>(wide);
  return Ok();
}

template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::optional<T>& out,
                                     std::string_view field) {
  if (value.is_null()) {
    out.reset();
    return Ok();
  }
  T inner{};
  Result<void> read = ReadValue(value, inner, field);
  if (read) out = std::move(inner);
  return read;
}

template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::vector<T>& out,
                                     std::string_view field) {
  if (value.is_null()) {
    out.clear();
    return Ok();
  }
  if (!value.is_array()) return Fail(detail::TypeError(value, field, "array"));
  std::vector<T> items(value.size());
  for (size_t i = 0; i < items.size(); ++i) {
    Result<void> read = ReadValue(value[i], items[i], field);
    if (!read) return read;
  }
  out = std::move(items);
  return Ok();
}

template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::map<std::string, T>& out,
                                     std::string_view field) {
  if (value.is_null()) {
    out.clear();
    return Ok();
  }
  if (!value.is_object()) return Fail(detail::TypeError(value, field, "object"));
  std::map<std::string, T> items;
  for (const auto& [key, item] : value.items()) {
    Result<void> read = ReadValue(item, items[key], field);
    if (!read) return read;
  }
  out = std::move(items);
  return Ok();
}

template <class T>
[[nodiscard]] Result<Presence> Read(const Json& object, std::string_view name, T& out) {
  const Json* member = Member(object, name);
  if (member == nullptr) return Presence::Absent;
  Result<void> read = ReadValue(*member, out, name);
  if (!read) return Fail(read.error());
  return PresenceOf(member);
}

// --- Writing lists ---------------------------------------------------------

// A list as Go writes a slice: null for a list that was never made (nullopt),
// [] for an empty one. Each item becomes a Json through nlohmann's to_json.
template <class T>
Json ListOrNull(const std::optional<std::vector<T>>& list) {
  if (!list) return Json(nullptr);
  Json array = Json::array();
  for (const T& item : *list) array.push_back(Json(item));
  return array;
}

// A list that is written as [] even when empty.
template <class T>
Json ListOrEmpty(const std::vector<T>& list) {
  Json array = Json::array();
  for (const T& item : list) array.push_back(Json(item));
  return array;
}

}  // namespace base
