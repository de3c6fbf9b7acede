/*
 * Parses a media type and its parameters by moving one view forward over the text, each helper
 * consuming what it recognises. Parameters are first sorted by the form of their name into plain,
 * numbered and extended ones, and are merged only once the whole text has been read. The
 * precedence between the forms therefore does not depend on the order they were sent in. Bad
 * syntax fails the whole parse, while a numbered or extended value that cannot be decoded is
 * merely left out.
 */
#include "orvo/internal/httpserve/media_type.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/quote.h"
#include "base/url.h"

namespace orvo::httpserve {

namespace {

// These characters end a token, which is how "text/html;" splits at the slash and the semicolon.
bool isTSpecial(char c) {
  return std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos;
}
bool isMimeTokenChar(char c) {
  // Unsigned, so that bytes from 0x80 up compare as large numbers and are refused even where char
  // is signed.
  auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7f && !isTSpecial(c);
}

void skipSpace(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// An empty result means that no token starts here, and s has then not moved.
std::string_view consumeToken(std::string_view& s) {
  size_t n = 0;
  while (n < s.size() && isMimeTokenChar(s[n])) ++n;
  std::string_view token = s.substr(0, n);
  s.remove_prefix(n);
  return token;
}

// A token or a quoted string; nullopt when neither is there.
std::optional<std::string> consumeValue(std::string_view& s) {
  if (s.empty()) return std::nullopt;
  if (s.front() != '"') {
    std::string_view token = consumeToken(s);
    if (token.empty()) return std::nullopt;
    return std::string(token);
  }
  std::string out;
  // Starts behind the opening quote; s itself moves only when the closing quote is found.
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return out;
    }
    // Browsers send file names with backslashes unescaped: only a quote or a
    // backslash after a backslash is an escape.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) c = s[++i];
    // A raw line break is refused even inside quotes.
    if (c == '\r' || c == '\n') return std::nullopt;
    out += c;
  }
  // The text ended before the closing quote.
  return std::nullopt;
}

// "UTF-8''%C3%AF" to its bytes; nullopt for another charset or a bad escape.
std::optional<std::string> decodeExtended(std::string_view v) {
  size_t first = v.find('\'');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = v.find('\'', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view charset = v.substr(0, first);
  // The language between the two quote marks is skipped unread: "UTF-8'en'x" gives "x".
  if (!base::EqualFoldASCII(charset, "utf-8") && !base::EqualFoldASCII(charset, "us-ascii"))
    return std::nullopt;
  base::Result<std::string> bytes = base::PathUnescape(v.substr(second + 1));
  if (!bytes) return std::nullopt;
  return *bytes;
}

// A parameter name split at its RFC 2231 marks: "filename*1*" is the
// continuation 1 of "filename", percent-encoded.
struct paramName {
  std::string stem;
  int index = -1;  // -1: not a continuation
  bool extended = false;
};

// Returns nullopt for a name to be kept as it stands. "filename*" gives an extended name without
// an index, "filename*1" index 1, and "filename*1*" index 1 extended.
std::optional<paramName> splitName(const std::string& key) {
  size_t star = key.find('*');
  if (star == std::string::npos) return std::nullopt;
  paramName n{.stem = key.substr(0, star)};
  std::string_view rest = std::string_view(key).substr(star + 1);
  if (rest.empty()) {
    n.extended = true;
    return n;
  }
  if (rest.ends_with('*')) {
    n.extended = true;
    rest.remove_suffix(1);
  }
  // At most three digits, so stoi below cannot overflow. A name such as "a*b" leaves here with
  // index -1 and is stored as a plain parameter.
  if (rest.empty() || rest.size() > 3 || !std::ranges::all_of(rest, base::IsDigit)) return n;
  // "a*1" and "a*01" are different names to the duplicate check but would share index 1, so a
  // leading zero rules out a continuation.
  if (rest.size() > 1 && rest.front() == '0') return std::nullopt;
  n.index = std::stoi(std::string(rest));
  return n;
}

// Joins the continuations of one name; nullopt when they do not start at 0.
std::optional<std::string> joinPieces(const std::map<int, std::pair<bool, std::string>>& pieces) {
  std::string out;
  // Stops at the first gap: with pieces 0, 1 and 3, piece 3 is ignored.
  for (int i = 0;; ++i) {
    auto it = pieces.find(i);
    if (it == pieces.end()) break;
    const auto& [extended, value] = it->second;
    if (!extended) {
      out += value;
      continue;
    }
    std::optional<std::string> bytes;
    // Only piece 0 carries the charset prefix; later extended pieces are bare percent escapes.
    // "UTF-8''a%20", then plain "b", then extended "%43.txt" join to "a bC.txt".
    if (i == 0) {
      bytes = decodeExtended(value);
    } else if (base::Result<std::string> d = base::PathUnescape(value)) {
      bytes = *d;
    }
    // One undecodable piece drops the joined value, not just that piece.
    if (!bytes) return std::nullopt;
    out += *bytes;
  }
  if (pieces.empty() || !pieces.contains(0)) return std::nullopt;
  return out;
}

base::Error invalid(std::string_view text, std::string_view why) {
  return base::Errorf("mime: {}: {}", why, base::Quote(text));
}

}  // namespace

base::Result<MediaType> ParseMediaType(std::string_view text) {
  // s advances while text stays whole for the error messages.
  std::string_view s = text;
  skipSpace(s);
  std::string_view major = consumeToken(s);
  if (major.empty()) return base::Fail(invalid(text, "no media type"));
  MediaType m;
  m.Type = base::ToLowerASCII(major);
  // The subtype is optional, as "attachment" has none, but a slash must be followed by one.
  if (!s.empty() && s.front() == '/') {
    s.remove_prefix(1);
    std::string_view minor = consumeToken(s);
    if (minor.empty()) return base::Fail(invalid(text, "expected token after slash"));
    m.Type += "/" + base::ToLowerASCII(minor);
  }
  std::map<std::string, std::string> plain;
  std::map<std::string, std::map<int, std::pair<bool, std::string>>> pieces;
  std::map<std::string, std::string> whole;  // "name*=" values
  std::map<std::string, bool> seen;
  for (;;) {
    skipSpace(s);
    if (s.empty()) break;
    if (s.front() != ';') return base::Fail(invalid(text, "expected \";\" between parameters"));
    s.remove_prefix(1);
    skipSpace(s);
    if (s.empty()) break;  // a trailing ";" is tolerated
    std::string key = base::ToLowerASCII(consumeToken(s));
    skipSpace(s);
    // An empty key also refuses ";;" in the middle, although a single trailing ";" passes.
    if (key.empty() || s.empty() || s.front() != '=')
      return base::Fail(invalid(text, "invalid media parameter"));
    s.remove_prefix(1);
    skipSpace(s);
    std::optional<std::string> value = consumeValue(s);
    if (!value) return base::Fail(invalid(text, "invalid media parameter"));
    // Compares the full lower-cased name, marks included: "a" and "A" clash, while "filename" and
    // "filename*" may both appear.
    if (seen[key]) return base::Fail(invalid(text, "duplicate parameter name"));
    seen[key] = true;
    std::optional<paramName> name = splitName(key);
    if (!name) {
      plain[key] = std::move(*value);
    } else if (name->index < 0 && name->extended) {
      whole[name->stem] = std::move(*value);
    } else if (name->index >= 0) {
      pieces[name->stem][name->index] = {name->extended, std::move(*value)};
    } else {
      plain[key] = std::move(*value);
    }
  }
  m.Params = std::move(plain);
  // Later writes win, so joined pieces replace a plain value and a "name*" value replaces both. A
  // value that fails to decode writes nothing, which leaves the earlier one in place as a
  // fallback.
  for (const auto& [stem, parts] : pieces)
    if (std::optional<std::string> joined = joinPieces(parts)) m.Params[stem] = std::move(*joined);
  for (const auto& [stem, value] : whole)
    if (std::optional<std::string> decoded = decodeExtended(value)) m.Params[stem] = *decoded;
  return m;
}

}  // namespace orvo::httpserve
