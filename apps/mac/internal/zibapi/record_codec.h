#pragma once

// Reading and writing the engine's records as JSON text, with the rules the
// engine and this program share: member names are written exactly and read
// without regard to letter case (an exact match wins; among several members
// for one field the last wins), members a record does not list are ignored,
// a missing member leaves its field at the zero value, null means "absent"
// for optional fields and leaves other fields as they were, integers are
// exact 64-bit values (a fraction or exponent is a type error), and a list
// that was never made is written as null. The rules of each field (omitted
// when empty, may be absent, or null, raw, RFC 3339 time text) live in one
// field table per record, beside its family's records.
//
//   base::Result<zibapi::TaskList> list = zibapi::DecodeRecord<zibapi::TaskList>(body);
//   base::Result<std::string> body = zibapi::EncodeRecord(request);
//
// Every record with a JSON form has both instantiated; the records without
// one (TaskMutation, TaskReopened, CardResult, Decision) have neither.
// Thread contract: pure functions, safe anywhere.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace kuvo::zibapi {

namespace detail {
template <class T>
struct RecordCodec {
  static base::Result<T> Decode(std::string_view text);
  static base::Result<std::string> Encode(const T& record);
};
}  // namespace detail

// Reads one record from JSON text: an object, or null for a record at its zero
// value. Failures: base's ErrJSONSyntax for text that is not one JSON value,
// ErrJSONType for a value of the wrong kind, out of range or a malformed time
// text (the message names the member).
template <class T>
[[nodiscard]] base::Result<T> DecodeRecord(std::string_view text) {
  return detail::RecordCodec<T>::Decode(text);
}

// Writes one record as compact JSON, members in the record's order, strings
// escaped as Go escapes them ('<', '>', '&' included). Fails with
// ErrJSONUnsupported for a number JSON cannot hold (NaN, infinities), a raw
// member that is not valid JSON, or a time whose year is outside 0000-9999.
template <class T>
[[nodiscard]] base::Result<std::string> EncodeRecord(const T& record) {
  return detail::RecordCodec<T>::Encode(record);
}

// A list member of an object taken apart: the exact texts of its elements,
// and where the list itself stands in the object's text.
struct ListMember {
  std::vector<std::string_view> elements;  // views into the object's text
  size_t at = 0;                           // the list's '['
  size_t size = 0;                         // through its ']'
};

// The list member of an object, its name written exactly as `name`
// ({"tasks": [...]}, {"task": {...}, "timeline": [...]}), every element an
// object: a reader of a list the engine resends whole for any change can
// tell the elements that are the same bytes as last time and read only the
// others with DecodeRecord, which gives each the record the whole object's
// reading would, and read the other members with the list's place taken by
// "[]". Nothing for text of any other form (no member of that name, another
// member whose name reads as it without regard to case or the name twice, a
// null list, an element that is not an object, text that is not JSON), which
// such a reader decodes whole as it would anyway. Name must be printable
// ASCII without quotes or backslashes.
std::optional<ListMember> ObjectListMember(std::string_view text, std::string_view name);

// Where a list member stood in its text, by offset: what a reader keeps of
// it beside the text itself.
struct ListPlaces {
  std::vector<std::pair<size_t, size_t>> elements;  // each element's offset and size
  size_t at = 0;
  size_t size = 0;
  bool operator==(const ListPlaces&) const = default;
};
ListPlaces PlacesOf(const ListMember& member, std::string_view text);

// ObjectListMember(text, name), found with the help of what it found in
// `last`, an earlier text (`before`: its places there): the bytes the two
// texts share at their start and at their end are taken apart as they were
// then, and only those between are scanned. A list resent whole for a
// change to one element costs a comparison of the texts and the scan of
// that element, not a scan of the whole. The same result as ObjectListMember
// for any text, whatever last is.
std::optional<ListMember> ObjectListMemberAfter(std::string_view text, std::string_view name,
                                                std::string_view last, const ListPlaces& before);

}  // namespace kuvo::zibapi
