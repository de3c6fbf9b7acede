#pragma once

// JSON trees: parsing, Go-compatible writing and the reading helpers that
// records are built on.
//
// Build-time note: this header includes nlohmann/json, which is heavy. Include
// it only from .cpp files that read or write JSON trees, never from a header
// that other packages include. Raw JSON text (member bytes, compacting) is in
// base/json_raw.h, which is light.
//
//   base::Result<base::Json> doc = base::ParseJSON(body);       // never throws
//   std::string id;
//   base::Result<base::Presence> got = base::Read(*doc, "id", id);
//   base::Result<std::string> text = base::EncodeJSON(*doc);    // as Go writes it
//
// Json keeps members in document (or insertion) order, so records write their
// fields in declaration order as Go does; a writer of a map sorts its keys
// before inserting them. Reading follows Go's encoding/json: names match case-
// insensitively (MatchFields), absent and null are told apart (Presence), null
// leaves a plain value as it was and clears an optional or a list, integers are
// exact 64-bit values, and a number with a fraction or exponent is not an
// integer.
// Thread contract: pure functions; a Json value belongs to one thread at a time.

#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/error.h"
#include "base/json_raw.h"

namespace base {

using Json = nlohmann::ordered_json;

// A value of the wrong type for where it is read; the message names the JSON
// kind, the place and the wanted type: `json: cannot unmarshal string into
// field "id" of type int64`.
BASE_DEFINE_ERROR(ErrJSONType, "json: cannot unmarshal");
// A value that JSON cannot express (NaN, infinities) or a raw value that is not
// valid JSON.
BASE_DEFINE_ERROR(ErrJSONUnsupported, "json: unsupported value");

// --- Parsing and writing ---------------------------------------------------

// One JSON value (white space around it allowed). Never throws. Failures wrap
// ErrJSONSyntax; nesting deeper than 10000 levels fails. Invalid UTF-8 and
// unpaired surrogate escapes inside strings become U+FFFD, as in Go.
[[nodiscard]] Result<Json> ParseJSON(std::string_view text);

struct EncodeOptions {
  EscapeHTML escape_html = EscapeHTML::Yes;
  // With a non-empty indent, the layout of Go's MarshalIndent.
  std::string_view prefix;
  std::string_view indent;
};

// The text Go's json.Marshal writes for the same value: compact; strings with
// Go's escapes (invalid UTF-8 as \ufffd, U+2028/U+2029 escaped, and '<' '>' '&'
// unless escape_html is No); floats in the shortest form that reads back the
// same (AppendJSONFloat); raw values (MakeRawJSON) compacted in place. NaN and
// infinities fail with ErrJSONUnsupported.
[[nodiscard]] Result<std::string> EncodeJSON(const Json& value, const EncodeOptions& options = {});

// A node that EncodeJSON writes as the given JSON text (compacted), the way Go
// writes a json.RawMessage or json.Number. Parsing never produces one.
Json MakeRawJSON(std::string_view text);
// The text of a node made by MakeRawJSON; nullopt for other nodes.
std::optional<std::string_view> RawJSONText(const Json& node);

enum class FloatBits { k64, k32 };
// Appends v as Go writes a float64 (or float32) in JSON: the shortest decimal
// that reads back as the same value, in plain notation for 1e-6 <= |v| < 1e21
// and as "1e+21" / "1e-7" outside; false (nothing appended) for NaN and
// infinities.
bool AppendJSONFloat(std::string& out, double v, FloatBits bits = FloatBits::k64);
// Appends s as a JSON string literal with Go's escapes.
void AppendJSONString(std::string& out, std::string_view s,
                      EscapeHTML escape_html = EscapeHTML::Yes);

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
// ReadValue(value, out, where) stores a JSON value into out as Go's decoder
// would; `where` names the place for the error text ("field \"id\""). Read
// finds the member first and says whether it was absent, null or present; out
// changes only for a present member, or for null into an optional or a list
// (which null clears).

[[nodiscard]] Result<void> ReadValue(const Json& value, std::string& out, std::string_view where);
[[nodiscard]] Result<void> ReadValue(const Json& value, bool& out, std::string_view where);
[[nodiscard]] Result<void> ReadValue(const Json& value, int64_t& out, std::string_view where);
[[nodiscard]] Result<void> ReadValue(const Json& value, uint64_t& out, std::string_view where);
[[nodiscard]] Result<void> ReadValue(const Json& value, double& out, std::string_view where);
[[nodiscard]] Result<void> ReadValue(const Json& value, Json& out, std::string_view where);

namespace detail {
Error TypeError(const Json& value, std::string_view where, std::string_view type);
Error RangeError(const Json& value, std::string_view where, std::string_view type);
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
    [[nodiscard]] Result<void> ReadValue(const Json& value, T& out, std::string_view where);
// Null clears an optional; anything else reads into its value.
template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::optional<T>& out,
                                     std::string_view where);
// Null clears a list or map; items read in order, replacing the old content.
// Items of record types are read by a ReadValue overload in the record's
// namespace (found by argument-dependent lookup).
template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::vector<T>& out,
                                     std::string_view where);
template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::map<std::string, T>& out,
                                     std::string_view where);

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) < 8)
    [[nodiscard]] Result<void> ReadValue(const Json& value, T& out, std::string_view where) {
  using Wide = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
  constexpr std::string_view kName = detail::IntegerTypeName<T>();
  if (value.is_null()) return Ok();
  if (!value.is_number()) return Fail(detail::TypeError(value, where, kName));
  Wide wide = 0;
  if (!ReadValue(value, wide, where) || wide < static_cast<Wide>(std::numeric_limits<T>::min()) ||
      wide > static_cast<Wide>(std::numeric_limits<T>::max())) {
    return Fail(detail::RangeError(value, where, kName));
  }
  out = static_cast<T>(wide);
  return Ok();
}

template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::optional<T>& out,
                                     std::string_view where) {
  if (value.is_null()) {
    out.reset();
    return Ok();
  }
  T inner{};
  Result<void> read = ReadValue(value, inner, where);
  if (read) out = std::move(inner);
  return read;
}

template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::vector<T>& out,
                                     std::string_view where) {
  if (value.is_null()) {
    out.clear();
    return Ok();
  }
  if (!value.is_array()) return Fail(detail::TypeError(value, where, "array"));
  std::vector<T> items(value.size());
  for (size_t i = 0; i < items.size(); ++i) {
    Result<void> read = ReadValue(value[i], items[i], where);
    if (!read) return read;
  }
  out = std::move(items);
  return Ok();
}

template <class T>
[[nodiscard]] Result<void> ReadValue(const Json& value, std::map<std::string, T>& out,
                                     std::string_view where) {
  if (value.is_null()) {
    out.clear();
    return Ok();
  }
  if (!value.is_object()) return Fail(detail::TypeError(value, where, "object"));
  std::map<std::string, T> items;
  for (const auto& [key, item] : value.items()) {
    Result<void> read = ReadValue(item, items[key], where);
    if (!read) return read;
  }
  out = std::move(items);
  return Ok();
}

template <class T>
[[nodiscard]] Result<Presence> Read(const Json& object, std::string_view name, T& out) {
  const Json* member = Member(object, name);
  if (member == nullptr) return Presence::Absent;
  Result<void> read = ReadValue(*member, out, fmt::format("field \"{}\"", name));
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
