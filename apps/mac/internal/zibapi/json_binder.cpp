#include "apps/mac/internal/zibapi/json_binder.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/ascii.h"
#include "base/json.h"
#include "base/json_raw.h"
#include "base/quote.h"
#include "base/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool startsNumber(char first) { return first == '-' || (first >= '0' && first <= '9'); }

// The value of a number written as at most 15 digits, with or without a
// fraction, and no exponent; nullopt for any other text. Such digits are
// exact in a double, and so is each power of ten they can be divided by, so
// the one rounding of the division is the one from_chars would make.
std::optional<double> plainDecimal(std::string_view number) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = number.starts_with('-');
  uint64_t digits = 0;
  size_t count = 0;
  size_t fraction = 0;
  bool point = false;
  for (size_t i = negative ? 1 : 0; i < number.size(); ++i) {
    const char c = number[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9' || ++count > 15) return std::nullopt;
    digits = digits * 10 + static_cast<uint64_t>(c - '0');
    if (point) ++fraction;
  }
  if (count == 0) return std::nullopt;
  const double value = static_cast<double>(digits) / kPowersOfTen[fraction];
  return negative ? -value : value;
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

// The field a member goes to when its name is written plainly, found in the
// text itself so that the name is neither scanned nor copied first: `ahead`
// is the text after the name's opening quote (JsonReader::nameAhead). Table
// names are plain (fields() checks), so a name is written exactly when its
// bytes stand there followed by a quote. As in findField, the search starts
// after the last field matched.
const FieldInfo* findWrittenField(std::span<const FieldInfo> fields, std::string_view ahead,
                                  size_t& next) {
  std::array<uint64_t, 2> words{};
  const bool wide = ahead.size() >= sizeof words;
  if (wide) {
    std::memcpy(words.data(), ahead.data(), sizeof words);
    if constexpr (std::endian::native == std::endian::big) {
      for (uint64_t& word : words) word = std::byteswap(word);
    }
  }
  const auto writtenAt = [&](const FieldInfo& field) {
    const WrittenName& written = field.written;
    if (wide && written.mask[0] != 0) {
      return (((words[0] ^ written.bytes[0]) & written.mask[0]) |
              ((words[1] ^ written.bytes[1]) & written.mask[1])) == 0;
    }
    const std::string_view name = field.name;
    return ahead.size() > name.size() && ahead[name.size()] == '"' &&
           sameName(name, ahead.substr(0, name.size()));
  };
  const size_t count = fields.size();
  for (size_t i = next; i < count; ++i) {
    if (!writtenAt(fields[i])) continue;
    next = i + 1;
    return &fields[i];
  }
  for (size_t i = 0; i < next && i < count; ++i) {
    if (!writtenAt(fields[i])) continue;
    next = i + 1;
    return &fields[i];
  }
  return nullptr;
}

int hex4(const char* p) {
  return base::HexValue(p[0]) << 12 | base::HexValue(p[1]) << 8 | base::HexValue(p[2]) << 4 |
         base::HexValue(p[3]);
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit < 0xE000; }

// Writes scalar value r as UTF-8 at `to`; returns the bytes written.
size_t putRune(char* to, char32_t r) {
  if (r < 0x80) {
    to[0] = static_cast<char>(r);
    return 1;
  }
  if (r < 0x800) {
    to[0] = static_cast<char>(0xC0 | r >> 6);
    to[1] = static_cast<char>(0x80 | (r & 0x3F));
    return 2;
  }
  if (r < 0x10000) {
    to[0] = static_cast<char>(0xE0 | r >> 12);
    to[1] = static_cast<char>(0x80 | (r >> 6 & 0x3F));
    to[2] = static_cast<char>(0x80 | (r & 0x3F));
    return 3;
  }
  to[0] = static_cast<char>(0xF0 | r >> 18);
  to[1] = static_cast<char>(0x80 | (r >> 12 & 0x3F));
  to[2] = static_cast<char>(0x80 | (r >> 6 & 0x3F));
  to[3] = static_cast<char>(0x80 | (r & 0x3F));
  return 4;
}

// From p[i], the first byte that is a backslash or not ASCII, or n: the end
// of a run that a value holds as the literal writes it.
size_t plainRunEnd(const char* p, size_t i, size_t n) {
#if defined(__SSE2__)
  const __m128i backslash = _mm_set1_epi8('\\');
  while (i + 16 <= n) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed bytes: from 0x80 up they are negative.
    const __m128i stops =
        _mm_or_si128(_mm_cmpeq_epi8(block, backslash), _mm_cmplt_epi8(block, _mm_setzero_si128()));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
    i += 16;
  }
#endif
  while (i < n && p[i] != '\\' && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

// The value of a string literal the reader accepted (so its escapes are well
// formed), given the bytes between its quotes, written into `out` at once:
// no escape or valid UTF-8 sequence decodes to more bytes than it takes, so
// the value fits in the literal's size. False, with `out` unspecified, at a
// byte that is not valid UTF-8, which base::UnquoteJSONString replaces with
// U+FFFD (three bytes for one).
bool unescapeInto(std::string& out, std::string_view inside) {
  bool valid = true;
  out.resize_and_overwrite(inside.size(), [inside, &valid](char* to, size_t) {
    const char* p = inside.data();
    const size_t n = inside.size();
    size_t w = 0;
    for (size_t i = 0; i < n;) {
      const auto c = static_cast<unsigned char>(p[i]);
      if (c >= 0x80) {
        const base::DecodedRune d = base::DecodeRune(inside.substr(i));
        if (d.width < 2) {
          valid = false;
          return size_t{0};
        }
        const auto width = static_cast<size_t>(d.width);
        std::memcpy(to + w, p + i, width);
        w += width;
        i += width;
        continue;
      }
      if (c != '\\') {
        const size_t run = plainRunEnd(p, i + 1, n);
        std::memcpy(to + w, p + i, run - i);
        w += run - i;
        i = run;
        continue;
      }
      const char e = p[i + 1];
      i += 2;
      switch (e) {
        case 'b':
          to[w++] = '\b';
          continue;
        case 'f':
          to[w++] = '\f';
          continue;
        case 'n':
          to[w++] = '\n';
          continue;
        case 'r':
          to[w++] = '\r';
          continue;
        case 't':
          to[w++] = '\t';
          continue;
        case 'u':
          break;
        default:
          to[w++] = e;
          continue;
      }
      const int unit = hex4(p + i);
      i += 4;
      auto rune = static_cast<char32_t>(unit);
      if (isHighSurrogate(unit) && i + 6 <= n && p[i] == '\\' && p[i + 1] == 'u' &&
          isLowSurrogate(hex4(p + i + 2))) {
        rune = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(hex4(p + i + 2)) - 0xDC00);
        i += 6;
      } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
        rune = base::kRuneError;
      }
      w += putRune(to + w, rune);
    }
    return w;
  });
  return valid;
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

void appendKey(std::string& out, std::string_view key) { base::AppendJSONString(out, key); }

// Each reader below looks at the next byte once: null leaves the value as it
// was, anything else but its own kind is a type error.

base::Result<void> decodeValue(JsonReader& in, std::string& out, std::string_view field) {
  const char first = in.peek();
  if (first != '"') {
    if (first != 'n') return base::Fail(typeError(first, field, "string"));
    in.token();
    return base::Ok();
  }
  bool plain = false;
  const std::string_view literal = in.stringLiteral(plain);
  if (plain) {
    // Written at its size in one step; assign's general path costs more.
    const std::string_view text = inner(literal);
    out.resize_and_overwrite(text.size(), [text](char* to, size_t) {
      std::memcpy(to, text.data(), text.size());
      return text.size();
    });
    return base::Ok();
  }
  if (unescapeInto(out, inner(literal))) return base::Ok();
  base::Result<std::string> text = base::UnquoteJSONString(literal);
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
  const char first = in.peek();
  if (first != 't' && first != 'f') {
    if (first != 'n') return base::Fail(typeError(first, field, "bool"));
    in.token();
    return base::Ok();
  }
  in.token();
  out = first == 't';
  return base::Ok();
}

base::Result<void> decodeValue(JsonReader& in, int64_t& out, std::string_view field) {
  const char first = in.peek();
  if (!startsNumber(first)) {
    if (first != 'n') return base::Fail(typeError(first, field, "int64"));
    in.token();
    return base::Ok();
  }
  bool small = false;
  int64_t value = 0;
  const std::string_view number = in.number(small, value);
  if (small) {
    out = value;
    return base::Ok();
  }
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
  const char first = in.peek();
  if (!startsNumber(first)) {
    if (first != 'n') return base::Fail(typeError(first, field, "float64"));
    in.token();
    return base::Ok();
  }
  bool small = false;
  int64_t integer = 0;
  const std::string_view number = in.number(small, integer);
  if (const std::optional<double> exact = plainDecimal(number)) {
    out = *exact;
    return base::Ok();
  }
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
    const FieldInfo* info = findWrittenField(table.fields, in.nameAhead(), next);
    if (info != nullptr) {
      in.skipName(info->name.size());
    } else {
      info = findField(table.fields, in.key(), next);
      if (info == nullptr) {
        in.skipValue();
        continue;
      }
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
