#include "base/json.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "base/utf8.h"

namespace base {

namespace {

// Marks a binary node as raw JSON text made by MakeRawJSON.
constexpr std::uint64_t kRawJSONSubtype = 0x4A;
constexpr char kHex[] = "0123456789abcdef";

Error unsupportedFloat(double v) {
  std::string_view text = std::isnan(v) ? "NaN" : (v > 0 ? "+Inf" : "-Inf");
  return Error::Wrapping(fmt::format("json: unsupported value: {}", text), ErrJSONUnsupported());
}

// Writes a value that holds no other values.
Error encodeScalar(std::string& out, const Json& value, EscapeHTML escape_html) {
  switch (value.type()) {
    case Json::value_t::null:
      out.append("null");
      return {};
    case Json::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      return {};
    case Json::value_t::number_integer:
      fmt::format_to(std::back_inserter(out), "{}", value.get<int64_t>());
      return {};
    case Json::value_t::number_unsigned:
      fmt::format_to(std::back_inserter(out), "{}", value.get<uint64_t>());
      return {};
    case Json::value_t::number_float: {
      double v = value.get<double>();
      if (!AppendJSONFloat(out, v)) return unsupportedFloat(v);
      return {};
    }
    case Json::value_t::string:
      AppendJSONString(out, value.get_ref<const std::string&>(), escape_html);
      return {};
    case Json::value_t::array:
    case Json::value_t::object:
      break;  // written by encodeValue
    case Json::value_t::binary: {
      std::optional<std::string_view> raw = RawJSONText(value);
      if (!raw) return Error::Wrapping("json: unsupported value: binary", ErrJSONUnsupported());
      Result<std::string> compact = CompactJSON(*raw, escape_html);
      if (!compact) {
        return Error::Wrapping(
            fmt::format("json: invalid raw value: {}", compact.error().Message()),
            ErrJSONUnsupported());
      }
      out.append(*compact);
      return {};
    }
    case Json::value_t::discarded:
      return Error::Wrapping("json: unsupported value: discarded", ErrJSONUnsupported());
  }
  return {};
}

// Iterative, with the open arrays and objects on a heap stack: a document
// nested as deep as ParseJSON allows must not exhaust a small thread stack.
Error encodeValue(std::string& out, const Json& root, EscapeHTML escape_html) {
  struct Open {
    const Json* node;
    Json::const_iterator next;
  };
  std::vector<Open> open;
  const Json* value = &root;
  while (true) {
    if (value != nullptr) {
      if (value->is_array() || value->is_object()) {
        out.push_back(value->is_array() ? '[' : '{');
        open.push_back({value, value->cbegin()});
      } else if (Error err = encodeScalar(out, *value, escape_html)) {
        return err;
      }
      value = nullptr;
    }
    if (open.empty()) return {};
    Open& top = open.back();
    if (top.next == top.node->cend()) {
      out.push_back(top.node->is_array() ? ']' : '}');
      open.pop_back();
      continue;
    }
    if (top.next != top.node->cbegin()) out.push_back(',');
    if (top.node->is_object()) {
      AppendJSONString(out, top.next.key(), escape_html);
      out.push_back(':');
    }
    value = &*top.next;
    ++top.next;
  }
}

// "-0" is integer text, and the tree would hold it as the integer 0, losing
// its sign; as "-0.0" it is held as the negative zero it stands for. Runs on
// text that CheckJSON accepted; nullopt when there is no such number.
std::optional<std::string> negativeZerosAsFloats(std::string_view text) {
  if (text.find("-0") == std::string_view::npos) return std::nullopt;
  std::string out;
  bool changed = false;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    out.push_back(c);
    if (inString) {
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[++i]);
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    // A sign after "e" or "E" is the exponent's, not the number's.
    const bool starts = i == 0 || (text[i - 1] != 'e' && text[i - 1] != 'E');
    const bool zero = c == '-' && starts && i + 1 < text.size() && text[i + 1] == '0';
    const char after = zero && i + 2 < text.size() ? text[i + 2] : ' ';
    if (zero && after != '.' && after != 'e' && after != 'E') {
      out.append("0.0");
      ++i;
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace

Result<Json> ParseJSON(std::string_view text) {
  std::optional<std::string> normalized = detail::NormalizeJSONStrings(text);
  std::string_view input = normalized ? std::string_view(*normalized) : text;
  // The scanner checks grammar and nesting depth first and is far cheaper than
  // building the tree; its messages give a place without echoing the input
  // (nlohmann's do), which may hold secrets. nlohmann's parse callback, which
  // could limit depth, makes parsing quadratic in the document's size.
  if (Error err = CheckJSON(input)) return Fail(err);
  std::optional<std::string> signedZeros = negativeZerosAsFloats(input);
  if (signedZeros) input = *signedZeros;
  try {
    return Json::parse(input.begin(), input.end());
  } catch (const nlohmann::json::out_of_range&) {
    // A number too large for a float64 (1e400).
    return Fail(Error::Wrapping("json: number out of range", ErrJSONType()));
  } catch (const std::exception&) {
    return Fail(Error::Wrapping("json: invalid JSON", ErrJSONSyntax()));
  }
}

Result<std::string> EncodeJSON(const Json& value, const EncodeOptions& options) {
  std::string out;
  if (Error err = encodeValue(out, value, options.escape_html)) return Fail(err);
  if (options.prefix.empty() && options.indent.empty()) return out;
  return IndentJSON(out, options.prefix, options.indent);
}

Json MakeRawJSON(std::string_view text) {
  Json::binary_t::container_type bytes(text.begin(), text.end());
  return Json::binary(std::move(bytes), kRawJSONSubtype);
}

std::optional<std::string_view> RawJSONText(const Json& node) {
  if (!node.is_binary()) return std::nullopt;
  const Json::binary_t& binary = node.get_binary();
  if (!binary.has_subtype() || binary.subtype() != kRawJSONSubtype) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(binary.data()), binary.size());
}

bool AppendJSONFloat(std::string& out, double v, FloatBits bits) {
  if (!std::isfinite(v)) return false;
  const double magnitude = std::fabs(v);
  bool exponent = false;
  if (magnitude != 0) {
    if (bits == FloatBits::k64) {
      exponent = magnitude < 1e-6 || magnitude >= 1e21;
    } else {
      auto narrow = static_cast<float>(magnitude);
      exponent = narrow < 1e-6f || narrow >= 1e21f;
    }
  }
  const std::chars_format format =
      exponent ? std::chars_format::scientific : std::chars_format::fixed;
  char buffer[400];
  std::to_chars_result r =
      bits == FloatBits::k64
          ? std::to_chars(buffer, buffer + sizeof buffer, v, format)
          : std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v), format);
  std::string_view text(buffer, static_cast<size_t>(r.ptr - buffer));
  // Go writes one exponent digit where it can: "1e-07" becomes "1e-7".
  const size_t n = text.size();
  if (exponent && n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') {
    out.append(text.substr(0, n - 2));
    out.push_back(text[n - 1]);
    return true;
  }
  out.append(text);
  return true;
}

void AppendJSONString(std::string& out, std::string_view s, EscapeHTML escape_html) {
  const bool escape = escape_html == EscapeHTML::Yes;
  out.push_back('"');
  size_t start = 0;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      bool safe =
          b >= 0x20 && b != '"' && b != '\\' && !(escape && (b == '<' || b == '>' || b == '&'));
      if (safe) {
        ++i;
        continue;
      }
      out.append(s.substr(start, i - start));
      switch (b) {
        case '"':
          out.append("\\\"");
          break;
        case '\\':
          out.append("\\\\");
          break;
        case '\b':
          out.append("\\b");
          break;
        case '\f':
          out.append("\\f");
          break;
        case '\n':
          out.append("\\n");
          break;
        case '\r':
          out.append("\\r");
          break;
        case '\t':
          out.append("\\t");
          break;
        default:
          out.append("\\u00");
          out.push_back(kHex[b >> 4]);
          out.push_back(kHex[b & 0xF]);
          break;
      }
      start = ++i;
      continue;
    }
    DecodedRune d = DecodeRune(s.substr(i));
    if (d.width == 1) {
      out.append(s.substr(start, i - start));
      out.append("\\ufffd");
      start = ++i;
      continue;
    }
    if (d.rune == 0x2028 || d.rune == 0x2029) {
      out.append(s.substr(start, i - start));
      out.append(d.rune == 0x2028 ? "\\u2028" : "\\u2029");
      i += static_cast<size_t>(d.width);
      start = i;
      continue;
    }
    i += static_cast<size_t>(d.width);
  }
  out.append(s.substr(start));
  out.push_back('"');
}

}  // namespace base
