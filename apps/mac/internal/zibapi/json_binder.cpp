#include "apps/mac/internal/zibapi/json_binder.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/json.h"
#include "base/json_raw.h"
#include "base/quote.h"
#include "base/utf8.h"

namespace kuvo::zibapi::detail {

namespace {

std::string_view kindOf(char first) {
  switch (first) {
    case '"':
      return "string";
    case 't':
    case 'f':
      return "bool";
    case 'n':
      return "null";
    case '[':
      return "array";
    case '{':
      return "object";
    default:
      return "number";
  }
}

// "field \"id\"" for a record's member, "value" for the whole text.
std::string placeOf(std::string_view field) {
  return field.empty() ? std::string("value") : fmt::format("field \"{}\"", field);
}

base::Error rangeError(std::string_view number, std::string_view field, std::string_view type) {
  return base::Error::Wrapping(fmt::format("json: cannot unmarshal number {} into {} of type {}",
                                           number, placeOf(field), type),
                               base::ErrJSONType());
}

// The next value's text when it is a number; a type error otherwise.
base::Result<std::string_view> numberToken(JsonReader& in, std::string_view field,
                                           std::string_view type) {
  const char first = in.peek();
  if (first != '-' && (first < '0' || first > '9')) {
    return base::Fail(typeError(first, field, type));
  }
  return in.token();
}

// The text between a string literal's quotes.
std::string_view inner(std::string_view literal) {
  return {literal.data() + 1, literal.size() - 2};
}

// Names are short: comparing them in place costs less than a call to memcmp.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The field a member named `key` goes to: the one named exactly so, else the
// first whose name matches without regard to case. Members usually come in
// table order, some left out, so the search for the exact name starts after
// the last field matched (names in a table differ, so where it starts does
// not change what it finds).
const FieldInfo* findField(std::span<const FieldInfo> fields, std::string_view key, size_t& next) {
  const size_t count = fields.size();
  for (size_t k = 0; k < count; ++k) {
    const size_t i = next + k < count ? next + k : next + k - count;
    if (!sameName(fields[i].name, key)) continue;
    next = i + 1;
    return &fields[i];
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!base::JSONNameMatches(key, fields[i].name)) continue;
    next = i + 1;
    return &fields[i];
  }
  return nullptr;
}

}  // namespace

// --- Values --------------------------------------------------------------------

base::Error typeError(char first, std::string_view field, std::string_view type) {
  return base::Error::Wrapping(fmt::format("json: cannot unmarshal {} into {} of type {}",
                                           kindOf(first), placeOf(field), type),
                               base::ErrJSONType());
}

base::Result<std::string> decodeString(std::string_view literal, bool plain) {
  const std::string_view inside = inner(literal);
  if (plain) return std::string(inside);
  if (inside.find('\\') == std::string_view::npos && base::ValidUTF8(inside)) {
    return std::string(inside);
  }
  return base::UnquoteJSONString(literal);
}

void appendKey(std::string& out, std::string_view key) { base::AppendJSONString(out, key); }

base::Result<void> decodeValue(JsonReader& in, std::string& out, std::string_view field) {
  if (in.skipNull()) return base::Ok();
  const char first = in.peek();
  if (first != '"') return base::Fail(typeError(first, field, "string"));
  bool plain = false;
  const std::string_view literal = in.stringLiteral(plain);
  if (plain) {
    out.assign(inner(literal));
    return base::Ok();
  }
  base::Result<std::string> text = decodeString(literal, plain);
  if (!text) return base::Fail(text.error());
  out = std::move(*text);
  return base::Ok();
}

// A text read anew is a new version, even when its bytes are those it had.
base::Result<void> decodeValue(JsonReader& in, base::VersionedText& out, std::string_view field) {
  if (in.skipNull()) return base::Ok();
  std::string text;
  base::Result<void> read = decodeValue(in, text, field);
  if (!read) return read;
  out = std::move(text);
  return base::Ok();
}

base::Result<void> decodeValue(JsonReader& in, bool& out, std::string_view field) {
  if (in.skipNull()) return base::Ok();
  const char first = in.peek();
  if (first != 't' && first != 'f') return base::Fail(typeError(first, field, "bool"));
  in.token();
  out = first == 't';
  return base::Ok();
}

base::Result<void> decodeValue(JsonReader& in, int64_t& out, std::string_view field) {
  if (in.skipNull()) return base::Ok();
  base::Result<std::string_view> token = numberToken(in, field, "int64");
  if (!token) return base::Fail(token.error());
  const std::string_view number = *token;
  // Up to 18 digits cannot overflow, so the common case needs no checks.
  const size_t sign = number.starts_with('-') ? 1 : 0;
  if (number.size() > sign && number.size() - sign <= 18) {
    int64_t value = 0;
    size_t i = sign;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') {
      value = value * 10 + (number[i++] - '0');
    }
    if (i == number.size()) {
      out = sign != 0 ? -value : value;
      return base::Ok();
    }
  }
  int64_t value = 0;
  const std::from_chars_result parsed =
      std::from_chars(number.data(), number.data() + number.size(), value);
  // A fraction or exponent stops the integer before the number's end.
  if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) {
    return base::Fail(rangeError(number, field, "int64"));
  }
  out = value;
  return base::Ok();
}

base::Result<void> decodeValue(JsonReader& in, double& out, std::string_view field) {
  if (in.skipNull()) return base::Ok();
  base::Result<std::string_view> token = numberToken(in, field, "float64");
  if (!token) return base::Fail(token.error());
  const std::string_view number = *token;
  double value = 0;
  const std::from_chars_result parsed =
      std::from_chars(number.data(), number.data() + number.size(), value);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too small rounds towards zero, as Go reads it; too large is an error.
    const std::string copy(number);
    value = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(value)) return base::Fail(rangeError(number, field, "float64"));
  } else if (parsed.ec != std::errc()) {
    return base::Fail(rangeError(number, field, "float64"));
  }
  out = value;
  return base::Ok();
}

base::Result<void> decodeValue(JsonReader& in, RawJSON& out, std::string_view) {
  out.Text.assign(in.skipValue());
  return base::Ok();
}

base::Result<void> decodeValue(JsonReader& in, TimeText& out, std::string_view field) {
  if (in.skipNull()) return base::Ok();
  const char first = in.peek();
  if (first != '"') return base::Fail(typeError(first, field, "time.Time"));
  // Go reads the bytes between the quotes as they stand, escapes and all.
  bool plain = false;
  const std::string_view literal = in.stringLiteral(plain);
  const std::string_view inside = inner(literal);
  base::Result<TimeText> time = TimeText::Parse(inside);
  if (!time) {
    return base::Fail(base::Error::Wrapping(
        fmt::format("json: invalid RFC 3339 time {} in {}", base::Quote(inside), placeOf(field)),
        base::ErrJSONType()));
  }
  out = *time;
  return base::Ok();
}

base::Error encodeValue(std::string& out, const std::string& value) {
  base::AppendJSONString(out, value);
  return {};
}

base::Error encodeValue(std::string& out, const base::VersionedText& value) {
  return encodeValue(out, value.str());
}

base::Error encodeValue(std::string& out, bool value) {
  out.append(value ? "true" : "false");
  return {};
}

base::Error encodeValue(std::string& out, int64_t value) {
  char buffer[24];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
  return {};
}

base::Error encodeValue(std::string& out, double value) {
  if (base::AppendJSONFloat(out, value)) return {};
  const std::string_view shown = std::isnan(value) ? "NaN" : (value > 0 ? "+Inf" : "-Inf");
  return base::Error::Wrapping(fmt::format("json: unsupported value: {}", shown),
                               base::ErrJSONUnsupported());
}

base::Error encodeValue(std::string& out, const RawJSON& value) {
  if (value.IsEmpty()) {
    out.append("null");
    return {};
  }
  base::Result<std::string> compact = base::CompactJSON(value.Text, base::EscapeHTML::Yes);
  if (!compact) {
    return base::Error::Wrapping(
        fmt::format("json: invalid raw value: {}", compact.error().Message()),
        base::ErrJSONUnsupported());
  }
  out.append(*compact);
  return {};
}

base::Error encodeValue(std::string& out, const TimeText& value) {
  base::Result<std::string> text = value.Format();
  if (!text) return text.error();
  out.push_back('"');
  out.append(*text);
  out.push_back('"');
  return {};
}

// --- Records ---------------------------------------------------------------------

base::Result<void> decodeRecord(JsonReader& in, void* record, const RecordTable& table,
                                std::string_view field) {
  if (in.skipNull()) return base::Ok();
  const char first = in.peek();
  if (first != '{') return base::Fail(typeError(first, field, table.type));
  in.enter();
  size_t next = 0;
  while (in.more()) {
    const FieldInfo* info = findField(table.fields, in.key(), next);
    if (info == nullptr) {
      in.skipValue();
      continue;
    }
    base::Result<void> read = info->read(in, record, info->name);
    if (!read) return read;
  }
  return base::Ok();
}

base::Error encodeRecord(std::string& out, const void* record, const RecordTable& table) {
  out.push_back('{');
  bool first = true;
  for (const FieldInfo& info : table.fields) {
    if (info.omit != nullptr && info.omit(record)) continue;
    if (!first) out.push_back(',');
    first = false;
    out.push_back('"');
    out.append(info.name);
    out.append("\":");
    if (base::Error err = info.write(out, record)) return err;
  }
  out.push_back('}');
  return {};
}

base::Result<void> decodeText(std::string_view text, void* record, const RecordTable& table) {
  JsonReader in(text);
  base::Result<void> read = decodeRecord(in, record, table, "");
  if (read && in.finish()) return read;
  // The reader stops at the first fault it meets. As in Go's decoder, which
  // checks the whole text first, a syntax error anywhere wins over a type
  // error, and the error names the first fault in the text.
  if (base::Error err = base::CheckJSON(text)) return base::Fail(err);
  if (!in.failed()) return read;
  return base::Fail(base::Error::Wrapping("json: reader and checker disagree on valid text",
                                          base::ErrJSONSyntax()));
}

base::Result<std::string> encodeText(const void* record, const RecordTable& table) {
  std::string out;
  if (base::Error err = encodeRecord(out, record, table)) return base::Fail(err);
  return out;
}

}  // namespace kuvo::zibapi::detail
