#pragma once

// JSON as text: the exact bytes of members and elements, validation,
// compacting and indenting, without building a tree. This is how a caller keeps
// a value's raw bytes exactly as they came (a number's original text, an
// argument decoded later, a payload handed on) and how raw text is written back
// into a document. It does not include nlohmann/json, so any header may use it;
// tree reading and writing is base/json.h.
//
//   base::Result<std::vector<base::RawMember>> members = base::RawMembers(reply);
//   if (const base::RawMember* v = base::FindRawMember(*members, "v")) keep(v->value);
//
// The rules are those of Go's encoding/json: the same grammar, nesting limited
// to 10000 levels, member names matched with Unicode simple case folding.
// Views point into the caller's text and live as long as it does.
// Thread contract: pure functions, safe anywhere.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace base {

// Malformed JSON text; the message says where ("json: invalid character 'x'
// at byte 3", "json: unexpected end of JSON input").
BASE_DEFINE_ERROR(ErrJSONSyntax, "json: invalid JSON");

// Whether writers escape '<', '>' and '&' as \u003c, \u003e, \u0026 (Go's
// default, so the text is safe inside HTML).
enum class EscapeHTML { Yes, No };

// One member of an object: its name (unescaped) and its value's exact text.
struct RawMember {
  std::string key;
  std::string_view value;
};

// The members of the object that `text` holds (white space around allowed), in
// document order, duplicates included.
[[nodiscard]] Result<std::vector<RawMember>> RawMembers(std::string_view text);
// The elements of the array that `text` holds, in order.
[[nodiscard]] Result<std::vector<std::string_view>> RawElements(std::string_view text);
// The member that Go's decoder would store into a field of this name: the last
// whose name matches under case folding (see JSONNameMatches); null when none.
const RawMember* FindRawMember(const std::vector<RawMember>& members, std::string_view name);

// True when a member name from a document matches a field name: equal bytes,
// or equal under Unicode simple case folding rune by rune. For ASCII field
// names this means ASCII case plus the two non-ASCII runes that fold onto
// ASCII letters, the Kelvin sign U+212A (k) and the long s U+017F (s).
bool JSONNameMatches(std::string_view key, std::string_view name);

// Null when text is one valid JSON value (white space around allowed).
Error CheckJSON(std::string_view text);
// The value without insignificant white space, as Go writes a raw value.
[[nodiscard]] Result<std::string> CompactJSON(std::string_view text, EscapeHTML escape_html);
// Compact JSON laid out with one element or member per line, each line after
// the first starting with prefix and one indent per level, as Go's Indent.
std::string IndentJSON(std::string_view compact, std::string_view prefix, std::string_view indent);

// The string a JSON string literal (quotes included) stands for, decoded as
// Go does: invalid UTF-8 bytes and unpaired surrogate escapes become U+FFFD.
[[nodiscard]] Result<std::string> UnquoteJSONString(std::string_view literal);
// Whether a JSON number's text is an integer (no fraction, no exponent).
bool IsJSONIntegerText(std::string_view number);

namespace detail {
// A copy of text in which every invalid UTF-8 byte inside a string literal is
// replaced by the escape \ufffd, and every unpaired surrogate escape by
// \ufffd; nullopt when nothing needs replacing. Lets a strict parser accept
// what Go's decoder accepts.
std::optional<std::string> NormalizeJSONStrings(std::string_view text);
inline constexpr int kMaxJSONDepth = 10000;
}  // namespace detail

}  // namespace base
