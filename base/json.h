#pragma once

// JSON trees: parsing and writing exactly as Go's encoding/json writes.
// Reading members and typed values is in base/json_read.h; raw JSON text
// (member bytes, compacting) in base/json_raw.h, which is light.
//
// Build-time note: this header includes nlohmann/json, which is heavy. Include
// it only from .cpp files that read or write JSON trees, never from a header
// that other packages include.
//
//   base::Result<base::Json> doc = base::ParseJSON(body);     // never throws
//   base::Result<std::string> text = base::EncodeJSON(*doc);  // as Go writes it
//
// Json keeps members in document (or insertion) order, so records write their
// fields in declaration order as Go does; a writer of a map sorts its keys
// before inserting them, as Go sorts map keys.
// Thread contract: pure functions; a Json value belongs to one thread at a time.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json_raw.h"

namespace base {

using Json = nlohmann::ordered_json;

// A value of the wrong type for the place it is read into; the message names
// the JSON kind, the place and the wanted type: `json: cannot unmarshal string
// into field "id" of type int64`.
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

}  // namespace base
