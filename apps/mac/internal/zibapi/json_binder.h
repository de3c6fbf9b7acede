#pragma once

// Package-private: the table-driven binder behind DecodeRecord and
// EncodeRecord. Each record has one field table (in its family's .cpp) that
// names each member's key, the field it binds and the field's rule:
//
//   const RecordTable& TableOf(const TaskStep*) {
//     static constexpr auto kFields = detail::fields<TaskStep>(
//         Key<&TaskStep::Summary>{"summary"}, Key<&TaskStep::At>{"at"});
//     static constexpr RecordTable kTable{"zibapi.TaskStep", kFields};
//     return kTable;
//   }
//   template struct detail::RecordCodec<TaskStep>;
//
// Rules (each written once, here): kPlain writes the member always; kOmitEmpty
// leaves it out at its zero value (false, 0, empty text, empty list or map, an
// empty RawJSON); kMayBeAbsent (an optional) leaves it out when absent; kOrNull
// (an optional) writes null when absent. A list or map that must tell null from
// empty is an optional read and written with kOrNull, so a list that was never
// made writes null. The field's type gives the rest: RawJSON keeps the value's
// bytes, TimeText reads and writes RFC 3339 text, a record type uses its own
// table. Reading never builds a JSON tree: it walks the text once, checking the
// grammar as it goes.
//
// Thread contract: pure functions; tables are constants.

#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "apps/mac/internal/zibapi/boxed.h"
#include "apps/mac/internal/zibapi/json_reader.h"
#include "apps/mac/internal/zibapi/record_codec.h"
#include "apps/mac/internal/zibapi/record_values.h"
#include "base/error.h"
#include "base/versioned_text.h"

namespace kuvo::zibapi::detail {

// --- Tables -----------------------------------------------------------------

enum class Rule { Plain, OmitEmpty, MayBeAbsent, OrNull };
inline constexpr Rule kPlain = Rule::Plain;
inline constexpr Rule kOmitEmpty = Rule::OmitEmpty;
inline constexpr Rule kMayBeAbsent = Rule::MayBeAbsent;
inline constexpr Rule kOrNull = Rule::OrNull;

// A name as the text writes it, closing quote included, in the bytes of two
// words (the first byte lowest) with a mask of the bytes it takes, so that
// reading compares a member's name in two steps; masks are zero for a name
// too long for them, which is compared byte by byte.
struct WrittenName {
  std::array<uint64_t, 2> bytes{};
  std::array<uint64_t, 2> mask{};
};

constexpr WrittenName writtenName(std::string_view name) {
  WrittenName written;
  if (name.size() >= 16) return written;
  for (size_t i = 0; i <= name.size(); ++i) {
    const auto byte = static_cast<uint8_t>(i < name.size() ? name[i] : '"');
    written.bytes[i / 8] |= uint64_t{byte} << (8 * (i % 8));
    written.mask[i / 8] |= uint64_t{0xFF} << (8 * (i % 8));
  }
  return written;
}

struct FieldInfo {
  std::string_view name;  // the key as written; plain ASCII
  base::Result<void> (*read)(JsonReader& in, void* record, std::string_view name);
  bool (*omit)(const void* record);  // null: never omitted
  base::Error (*write)(std::string& out, const void* record);
  WrittenName written;  // of name
};

struct RecordTable {
  std::string_view type;  // shown in type errors ("zibapi.Task")
  std::span<const FieldInfo> fields;
};

// One table entry: the field M (a member pointer of the record or of a base it
// embeds) under key `name`, with rule R.
template <auto M, Rule R = Rule::Plain>
struct Key {
  std::string_view name;
};

// The text reader and writer of one record by its table.
[[nodiscard]] base::Result<void> decodeRecord(JsonReader& in, void* record,
                                              const RecordTable& table, std::string_view field);
base::Error encodeRecord(std::string& out, const void* record, const RecordTable& table);

template <class T>
concept Record = requires(const T* record) {
  { TableOf(record) } -> std::same_as<const RecordTable&>;
};

// --- Values -------------------------------------------------------------------

[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, std::string& out,
                                             std::string_view field);
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, base::VersionedText& out,
                                             std::string_view field);
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, bool& out, std::string_view field);
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, int64_t& out, std::string_view field);
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, double& out, std::string_view field);
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, RawJSON& out, std::string_view field);
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, TimeText& out, std::string_view field);
template <class T>
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, std::optional<T>& out,
                                             std::string_view field);
template <class T>
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, Boxed<T>& out, std::string_view field);
template <class T>
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, std::vector<T>& out,
                                             std::string_view field);
template <class T>
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, std::map<std::string, T>& out,
                                             std::string_view field);
template <Record T>
[[nodiscard]] base::Result<void> decodeValue(JsonReader& in, T& out, std::string_view field) {
  return decodeRecord(in, &out, TableOf(&out), field);
}

base::Error encodeValue(std::string& out, const std::string& value);
base::Error encodeValue(std::string& out, const base::VersionedText& value);
base::Error encodeValue(std::string& out, bool value);
base::Error encodeValue(std::string& out, int64_t value);
base::Error encodeValue(std::string& out, double value);
base::Error encodeValue(std::string& out, const RawJSON& value);
base::Error encodeValue(std::string& out, const TimeText& value);
template <class T>
base::Error encodeValue(std::string& out, const std::optional<T>& value);
template <class T>
base::Error encodeValue(std::string& out, const Boxed<T>& value);
template <class T>
base::Error encodeValue(std::string& out, const std::vector<T>& value);
template <class T>
base::Error encodeValue(std::string& out, const std::map<std::string, T>& value);
template <Record T>
base::Error encodeValue(std::string& out, const T& value) {
  return encodeRecord(out, &value, TableOf(&value));
}

// A type error naming the kind of value that starts with `first`.
base::Error typeError(char first, std::string_view field, std::string_view type);
void appendKey(std::string& out, std::string_view key);

// An optional part, in place or boxed.
template <class Optional>
base::Result<void> decodeOptional(JsonReader& in, Optional& out, std::string_view field) {
  if (in.skipNull()) {
    out.reset();
    return base::Ok();
  }
  // A second member for the same field reads into the value already there, as
  // Go's decoder reuses the pointer's target.
  if (!out) out.emplace();
  return decodeValue(in, *out, field);
}
template <class T>
base::Result<void> decodeValue(JsonReader& in, std::optional<T>& out, std::string_view field) {
  return decodeOptional(in, out, field);
}
template <class T>
base::Result<void> decodeValue(JsonReader& in, Boxed<T>& out, std::string_view field) {
  return decodeOptional(in, out, field);
}

template <class T>
base::Result<void> decodeValue(JsonReader& in, std::vector<T>& out, std::string_view field) {
  if (in.skipNull()) {
    out.clear();
    return base::Ok();
  }
  const char first = in.peek();
  if (first != '[') return base::Fail(typeError(first, field, "array"));
  std::vector<T> items;
  // A large record (a Task is most of a kilobyte) costs more to move, as a
  // growing list moves each one several times, than reading ahead for the
  // count; a small one costs less. The first small item makes room for two,
  // which skips the list's first growth without holding more than it would
  // after that growth.
  constexpr bool kLarge = Record<T> && sizeof(T) >= 256;
  constexpr size_t kFirstRoom = 2;
  if constexpr (kLarge) items.reserve(in.countElements());
  in.enter();
  while (in.more()) {
    if (!kLarge && items.empty()) items.reserve(kFirstRoom);
    base::Result<void> read = decodeValue(in, items.emplace_back(), field);
    if (!read) return read;
  }
  out = std::move(items);
  return base::Ok();
}

template <class T>
base::Result<void> decodeValue(JsonReader& in, std::map<std::string, T>& out,
                               std::string_view field) {
  if (in.skipNull()) {
    out.clear();
    return base::Ok();
  }
  const char first = in.peek();
  if (first != '{') return base::Fail(typeError(first, field, "object"));
  in.enter();
  // Members join what the map holds, as a second member for the same field
  // adds to the map Go's decoder already made; within one object a repeated
  // key keeps its last value.
  while (in.more()) {
    std::string key(in.key());
    T item{};
    base::Result<void> read = decodeValue(in, item, field);
    if (!read) return read;
    out.insert_or_assign(std::move(key), std::move(item));
  }
  return base::Ok();
}

template <class Optional>
base::Error encodeOptional(std::string& out, const Optional& value) {
  if (!value) {
    out.append("null");
    return {};
  }
  return encodeValue(out, *value);
}
template <class T>
base::Error encodeValue(std::string& out, const std::optional<T>& value) {
  return encodeOptional(out, value);
}
template <class T>
base::Error encodeValue(std::string& out, const Boxed<T>& value) {
  return encodeOptional(out, value);
}

template <class T>
base::Error encodeValue(std::string& out, const std::vector<T>& value) {
  out.push_back('[');
  for (size_t i = 0; i < value.size(); ++i) {
    if (i > 0) out.push_back(',');
    if (base::Error err = encodeValue(out, value[i])) return err;
  }
  out.push_back(']');
  return {};
}

// Keys in byte order, as Go sorts a map's keys.
template <class T>
base::Error encodeValue(std::string& out, const std::map<std::string, T>& value) {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, item] : value) {
    if (!first) out.push_back(',');
    first = false;
    appendKey(out, key);
    out.push_back(':');
    if (base::Error err = encodeValue(out, item)) return err;
  }
  out.push_back('}');
  return {};
}

// --- Building tables ------------------------------------------------------------

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
template <class T>
inline constexpr bool kIsOptional<Boxed<T>> = true;
template <class T>
inline constexpr bool kIsContainer = false;
template <class T>
inline constexpr bool kIsContainer<std::vector<T>> = true;
template <class T>
inline constexpr bool kIsContainer<std::map<std::string, T>> = true;

template <class T>
bool isEmptyValue(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return !value;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return value == 0;
  } else if constexpr (kIsOptional<T>) {
    return !value.has_value();
  } else if constexpr (std::is_same_v<T, RawJSON>) {
    return value.IsEmpty();
  } else {
    return value.empty();
  }
}

template <class R, auto M>
using FieldType = std::remove_cvref_t<decltype(std::declval<R&>().*M)>;

template <class R, auto M>
base::Result<void> readField(JsonReader& in, void* record, std::string_view name) {
  return decodeValue(in, static_cast<R*>(record)->*M, name);
}

template <class R, auto M>
bool omitField(const void* record) {
  return isEmptyValue(static_cast<const R*>(record)->*M);
}

template <class R, auto M>
base::Error writeField(std::string& out, const void* record) {
  return encodeValue(out, static_cast<const R*>(record)->*M);
}

template <class R, auto M, Rule Rl>
constexpr FieldInfo makeField(std::string_view name) {
  using T = FieldType<R, M>;
  constexpr bool optional = kIsOptional<T>;
  static_assert(optional == (Rl == kMayBeAbsent || Rl == kOrNull),
                "an optional field is kMayBeAbsent or kOrNull, and only an optional is");
  static_assert(Rl != kPlain || !kIsContainer<T>,
                "a list or map written always must tell null from empty: make it an optional "
                "with kOrNull");
  static_assert(Rl != kOmitEmpty || !(Record<T> || std::is_same_v<T, TimeText>),
                "a record or time is never empty when written");
  if constexpr (Rl == kOmitEmpty || Rl == kMayBeAbsent) {
    return FieldInfo{name, &readField<R, M>, &omitField<R, M>, &writeField<R, M>,
                     writtenName(name)};
  } else {
    return FieldInfo{name, &readField<R, M>, nullptr, &writeField<R, M>, writtenName(name)};
  }
}

// Called only for a table that repeats a name. It is not constexpr, so such a
// table does not compile: reading relies on each name meaning one field.
inline void repeatedFieldName() {}
// Called only for a name that holds a byte other than printable ASCII, a
// quote or a backslash: reading matches names in the text as written, which
// such a name would not be.
inline void nameNotPlain() {}

// The field table of record R, in writing order.
template <class R, auto... Ms, Rule... Rs>
constexpr std::array<FieldInfo, sizeof...(Ms)> fields(Key<Ms, Rs>... keys) {
  const std::array<FieldInfo, sizeof...(Ms)> table{makeField<R, Ms, Rs>(keys.name)...};
  for (size_t i = 0; i < table.size(); ++i) {
    for (const char c : table[i].name) {
      if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') nameNotPlain();
    }
    for (size_t j = i + 1; j < table.size(); ++j) {
      if (table[i].name == table[j].name) repeatedFieldName();
    }
  }
  return table;
}

// --- The codec of one record ------------------------------------------------------

[[nodiscard]] base::Result<void> decodeText(std::string_view text, void* record,
                                            const RecordTable& table);
[[nodiscard]] base::Result<std::string> encodeText(const void* record, const RecordTable& table);

template <class T>
base::Result<T> RecordCodec<T>::Decode(std::string_view text) {
  T record{};
  base::Result<void> read = decodeText(text, &record, TableOf(&record));
  if (!read) return base::Fail(read.error());
  return record;
}

template <class T>
base::Result<std::string> RecordCodec<T>::Encode(const T& record) {
  return encodeText(&record, TableOf(&record));
}

}  // namespace kuvo::zibapi::detail
