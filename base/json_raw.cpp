/*
 * Scans JSON text in place, by byte index, without building a tree. The scan functions each take a
 * position and return the index just past what they accepted, or an error that names the offending
 * byte. scanValue drives them for nested text, and forEachItem walks a single object or array for
 * RawMembers and RawElements. CheckJSON is a scan plus a test for trailing text; CompactJSON runs
 * it first and then rewrites without further checks. UnquoteJSONString and NormalizeJSONStrings
 * deal with what the scan lets through: invalid UTF-8 and unpaired surrogate escapes. No state is
 * kept between calls.
 */
#include "base/json_raw.h"

#include <unicode/uchar.h>

#include <functional>

#include "base/ascii.h"
#include "base/utf8.h"

namespace base {

namespace {

// The code unit of the four hex digits at s[at], or -1.
int32_t hex4(std::string_view s, size_t at) {
  // Fewer than four characters left counts as a failure, like a bad digit. "00e9" builds up as 0,
  // 0, 14, then 14 * 16 + 9 = 233.
  if (at + 4 > s.size()) return -1;
  int32_t value = 0;
  for (size_t i = at; i < at + 4; ++i) {
    int digit = base::HexValue(s[i]);
    if (digit < 0) return -1;
    value = value << 4 | digit;
  }
  return value;
}

// The -1 that hex4 returns on failure lies in neither surrogate range, so its result can be passed
// to these two tests unchecked.
bool isHighSurrogate(int32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(int32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

Error unexpectedEnd() {
  return Error::Wrapping("json: unexpected end of JSON input", ErrJSONSyntax());
}

Error invalidAt(std::string_view s, size_t at) {
  // A position at or past the end means the text was cut short, so callers may pass an index
  // without testing it first.
  if (at >= s.size()) return unexpectedEnd();
  auto c = static_cast<unsigned char>(s[at]);
  // Bytes outside printable ASCII are shown in hex, so the message stays plain ASCII: a line feed
  // appears as '\x0a'.
  std::string shown = c >= 0x20 && c < 0x7F ? fmt::format("'{}'", static_cast<char>(c))
                                            : fmt::format("'\\x{:02x}'", c);
  return Error::Wrapping(fmt::format("json: invalid character {} at byte {}", shown, at),
                         ErrJSONSyntax());
}

// Returns s.size() when only white space is left, so callers must test the result before indexing
// with it.
size_t skipSpace(std::string_view s, size_t at) {
  while (at < s.size() && base::IsJSONSpace(s[at])) ++at;
  return at;
}

// The end of the string literal starting at s[at] (a quote).
Result<size_t> scanString(std::string_view s, size_t at) {
  if (at >= s.size() || s[at] != '"') return Fail(invalidAt(s, at));
  // Bytes from 0x80 up pass without a UTF-8 check. The result is the index after the closing
  // quote: 3 for the literal "a" starting at 0.
  for (size_t i = at + 1; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') return i + 1;
    if (c < 0x20) return Fail(invalidAt(s, i));
    if (c != '\\') continue;
    // Stepping onto the escaped character keeps an escaped quote from ending the string. Text that
    // stops right after the backslash falls out to the unexpected end below.
    if (++i >= s.size()) break;
    switch (s[i]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u':
        // Checks the digits but not the code unit, so a lone surrogate is accepted here.
        for (size_t k = 1; k <= 4; ++k) {
          if (i + k >= s.size()) return Fail(unexpectedEnd());
          if (base::HexValue(s[i + k]) < 0) return Fail(invalidAt(s, i + k));
        }
        // Leaves i on the last hex digit; the loop's own increment then moves past it.
        i += 4;
        break;
      default:
        return Fail(invalidAt(s, i));
    }
  }
  return Fail(unexpectedEnd());
}

// Stops at the first character that cannot continue the number and leaves judging it to the
// caller. For "01" the scan ends after the 0, and the caller then rejects the 1 as neither a
// separator nor a closing bracket nor the end.
Result<size_t> scanNumber(std::string_view s, size_t at) {
  size_t i = at;
  if (i < s.size() && s[i] == '-') ++i;
  if (i >= s.size()) return Fail(unexpectedEnd());
  if (s[i] == '0') {
    ++i;
  } else if (s[i] >= '1' && s[i] <= '9') {
    while (i < s.size() && base::IsDigit(s[i])) ++i;
  } else {
    return Fail(invalidAt(s, i));
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    // At least one digit must follow the point: "1." is an unexpected end, "1.x" an invalid
    // character.
    if (i >= s.size()) return Fail(unexpectedEnd());
    if (!base::IsDigit(s[i])) return Fail(invalidAt(s, i));
    while (i < s.size() && base::IsDigit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= s.size()) return Fail(unexpectedEnd());
    if (!base::IsDigit(s[i])) return Fail(invalidAt(s, i));
    while (i < s.size() && base::IsDigit(s[i])) ++i;
  }
  return i;
}

// Compares byte by byte so that the error points at the first wrong one: "trye" fails at its third
// byte. What follows the word is not looked at, so "nullx" is refused by the caller.
Result<size_t> scanLiteral(std::string_view s, size_t at, std::string_view word) {
  for (size_t k = 0; k < word.size(); ++k) {
    if (at + k >= s.size()) return Fail(unexpectedEnd());
    if (s[at + k] != word[k]) return Fail(invalidAt(s, at + k));
  }
  return at + word.size();
}

// Scans a member name and its colon; returns where the member's value starts.
Result<size_t> scanKey(std::string_view s, size_t at) {
  // Also reached after a comma in an object, where a '}' fails as a missing quote; that is how a
  // trailing comma is refused.
  at = skipSpace(s, at);
  Result<size_t> end = scanString(s, at);
  if (!end) return end;
  at = skipSpace(s, *end);
  if (at >= s.size()) return Fail(unexpectedEnd());
  if (s[at] != ':') return Fail(invalidAt(s, at));
  return skipSpace(s, at + 1);
}

// The end of the value starting at or after s[at], nesting included. Iterative,
// so hostile nesting cannot exhaust the stack.
Result<size_t> scanValue(std::string_view s, size_t at) {
  // At the top of each pass, `at` is where a value is due. For [1,{"a":2}] the passes start at 0,
  // 1, 3 and 8; after the 2, the inner loop closes both containers and the result is 11.
  std::vector<char> open;  // '{' or '[' per level
  while (true) {
    at = skipSpace(s, at);
    if (at >= s.size()) return Fail(unexpectedEnd());
    Result<size_t> end;
    switch (s[at]) {
      case '{':
      case '[': {
        // Tested before the check for an empty container, so even "[]" fails once the limit of
        // open levels is reached.
        if (open.size() >= static_cast<size_t>(detail::kMaxJSONDepth)) {
          return Fail(Error::Wrapping("json: exceeded max depth", ErrJSONSyntax()));
        }
        const char close = s[at] == '{' ? '}' : ']';
        // An empty container is a finished value and is never pushed. This is the one place where
        // a closing bracket may stand where a value is due, so "[1,]" fails on the next pass.
        size_t inside = skipSpace(s, at + 1);
        if (inside < s.size() && s[inside] == close) {
          end = inside + 1;
          break;
        }
        open.push_back(s[at]);
        if (s[at] == '[') {
          at = inside;
          // Goes back to scan the first element; a break would treat the array as a finished
          // value.
          continue;
        }
        Result<size_t> value = scanKey(s, inside);
        if (!value) return value;
        at = *value;
        continue;
      }
      case '"':
        end = scanString(s, at);
        break;
      case 't':
        end = scanLiteral(s, at, "true");
        break;
      case 'f':
        end = scanLiteral(s, at, "false");
        break;
      case 'n':
        end = scanLiteral(s, at, "null");
        break;
      default:
        if (s[at] != '-' && !base::IsDigit(s[at])) return Fail(invalidAt(s, at));
        end = scanNumber(s, at);
        break;
    }
    if (!end) return end;
    at = *end;
    // Close finished containers; stop at the next value to scan.
    bool next_value = false;
    // One value can end several containers at once, as the 1 does in "[[1]]".
    while (!open.empty() && !next_value) {
      at = skipSpace(s, at);
      if (at >= s.size()) return Fail(unexpectedEnd());
      const char close = open.back() == '{' ? '}' : ']';
      if (s[at] == close) {
        open.pop_back();
        ++at;
      } else if (s[at] == ',') {
        next_value = true;
        if (open.back() == '[') {
          ++at;
        } else {
          // After a comma an object needs a name and colon before the next value, so scanKey moves
          // `at` on to that value.
          Result<size_t> value = scanKey(s, at + 1);
          if (!value) return value;
          at = *value;
        }
      } else {
        return Fail(invalidAt(s, at));
      }
    }
    // No container is open, so the outermost value is complete. Text after it is left for the
    // caller to judge.
    if (!next_value) return at;
  }
}

// Checks that nothing but white space follows a top-level value.
Error checkTrailing(std::string_view s, size_t at) {
  at = skipSpace(s, at);
  if (at < s.size()) return invalidAt(s, at);
  return {};
}

char32_t foldRune(char32_t r) {
  // ASCII is folded without a call to ICU. The other branch maps one code point to one, and may
  // land in ASCII: the Kelvin sign U+212A folds to 'k'.
  if (r < 0x80) return r >= 'A' && r <= 'Z' ? r + ('a' - 'A') : r;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(r), U_FOLD_CASE_DEFAULT));
}

bool isASCII(std::string_view s) {
  for (char c : s) {
    // Without the cast, a signed char would hold these bytes as negative numbers and the test
    // would never be true.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Walks the object or array that text holds (white space around allowed):
// `item` scans one member or element starting at its first character and
// returns where it ends.
Error forEachItem(std::string_view text, char open, char close,
                  const std::function<Result<size_t>(size_t)>& item) {
  size_t at = skipSpace(text, 0);
  if (at >= text.size()) return unexpectedEnd();
  if (text[at] != open) return invalidAt(text, at);
  at = skipSpace(text, at + 1);
  // Text that ends after the opening bracket also enters the loop, so `item` must cope with a
  // start at the end of the text; scanString and scanValue both report it as an error.
  if (at >= text.size() || text[at] != close) {
    while (true) {
      Result<size_t> end = item(skipSpace(text, at));
      if (!end) return end.error();
      at = skipSpace(text, *end);
      if (at >= text.size()) return unexpectedEnd();
      if (text[at] == close) break;
      if (text[at] != ',') return invalidAt(text, at);
      ++at;
    }
  }
  // Both ways out of the branch above leave `at` on the closing bracket.
  return checkTrailing(text, at + 1);
}

}  // namespace

// Duplicate names are all kept, in document order.
Result<std::vector<RawMember>> RawMembers(std::string_view text) {
  std::vector<RawMember> members;
  Error err = forEachItem(text, '{', '}', [&](size_t at) -> Result<size_t> {
    Result<size_t> key_end = scanString(text, at);
    if (!key_end) return key_end;
    Result<std::string> key = UnquoteJSONString(text.substr(at, *key_end - at));
    if (!key) return Fail(key.error());
    // Starts again from the name, since scanKey is what checks the colon and finds the value.
    Result<size_t> value_start = scanKey(text, at);
    if (!value_start) return value_start;
    Result<size_t> value_end = scanValue(text, *value_start);
    if (!value_end) return value_end;
    // The value keeps its inner white space but not that around it: {"a": [1, 2] } yields [1, 2].
    members.push_back({std::move(*key), text.substr(*value_start, *value_end - *value_start)});
    return value_end;
  });
  if (err) return Fail(err);
  return members;
}

// The views point into `text`, which must outlive them.
Result<std::vector<std::string_view>> RawElements(std::string_view text) {
  std::vector<std::string_view> elements;
  Error err = forEachItem(text, '[', ']', [&](size_t at) -> Result<size_t> {
    Result<size_t> end = scanValue(text, at);
    if (end) elements.push_back(text.substr(at, *end - at));
    return end;
  });
  if (err) return Fail(err);
  return elements;
}

// Searching from the back makes the last match win, even over an earlier key with the exact case.
// The pointer is into `members` and dies with it or when the vector reallocates.
const RawMember* FindRawMember(const std::vector<RawMember>& members, std::string_view name) {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (JSONNameMatches(it->key, name)) return &*it;
  }
  return nullptr;
}

bool JSONNameMatches(std::string_view key, std::string_view name) {
  if (key == name) return true;
  if (isASCII(key) && isASCII(name)) {
    // For ASCII, folding keeps the length. The rune walk below cannot use this shortcut, as the
    // three-byte Kelvin sign matches the one-byte "k".
    if (key.size() != name.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
      if (foldRune(static_cast<unsigned char>(key[i])) !=
          foldRune(static_cast<unsigned char>(name[i]))) {
        return false;
      }
    }
    return true;
  }
  Runes::Iterator a = Runes(key).begin(), a_end = Runes(key).end();
  Runes::Iterator b = Runes(name).begin(), b_end = Runes(name).end();
  for (; a != a_end && b != b_end; ++a, ++b) {
    if (foldRune(a->rune) != foldRune(b->rune)) return false;
  }
  return a == a_end && b == b_end;
}

Error CheckJSON(std::string_view text) {
  Result<size_t> end = scanValue(text, 0);
  if (!end) return end.error();
  return checkTrailing(text, *end);
}

Result<std::string> CompactJSON(std::string_view text, EscapeHTML escape_html) {
  // The loop relies on this check: quotes are balanced, and a backslash always has a character
  // after it, which is why text[++i] needs no bounds test.
  if (Error err = CheckJSON(text)) return Fail(err);
  std::string out;
  out.reserve(text.size());
  const bool escape = escape_html == EscapeHTML::Yes;
  static constexpr char kHex[] = "0123456789abcdef";
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string && base::IsJSONSpace(c)) continue;
    if (escape && (c == '<' || c == '>' || c == '&')) {
      out.append("\\u00");
      out.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
      out.push_back(kHex[c & 0xF]);
      continue;
    }
    // U+2028 and U+2029 end lines in JavaScript.
    if (escape && c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out.append(text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
      i += 2;
      continue;
    }
    out.push_back(c);
    // Copying the escaped character along with its backslash keeps an escaped quote from flipping
    // in_string.
    if (in_string && c == '\\') {
      out.push_back(text[++i]);
    } else if (c == '"') {
      in_string = !in_string;
    }
  }
  return out;
}

// Expects valid JSON and checks nothing itself. With a two-space indent and no prefix, {"a":[]}
// becomes three lines: the brace, then "a": [] indented by two spaces, then the closing brace.
std::string IndentJSON(std::string_view compact, std::string_view prefix, std::string_view indent) {
  std::string out;
  out.reserve(compact.size() * 2);
  int depth = 0;
  bool need_indent = false;  // delayed so that empty containers stay "{}" and "[]"
  bool in_string = false;
  auto newline = [&] {
    out.push_back('\n');
    out.append(prefix);
    for (int i = 0; i < depth; ++i) out.append(indent);
  };
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (in_string) {
      out.push_back(c);
      if (c == '\\' && i + 1 < compact.size()) {
        out.push_back(compact[++i]);
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (base::IsJSONSpace(c)) continue;
    // The first thing inside a container opens its new line. In "[[" this runs for the second
    // bracket before need_indent is set again for the inner array.
    if (need_indent && c != ']' && c != '}') {
      need_indent = false;
      ++depth;
      newline();
    }
    switch (c) {
      case '"':
        in_string = true;
        out.push_back(c);
        break;
      case '{':
      case '[':
        need_indent = true;
        out.push_back(c);
        break;
      case ',':
        out.push_back(c);
        newline();
        break;
      case ':':
        out.append(": ");
        break;
      case '}':
      case ']':
        // Still set at a closing bracket means the container was empty, so depth was never raised
        // and must not be lowered.
        if (need_indent) {
          need_indent = false;
        } else {
          --depth;
          newline();
        }
        out.push_back(c);
        break;
      default:
        out.push_back(c);
        break;
    }
  }
  return out;
}

Result<std::string> UnquoteJSONString(std::string_view literal) {
  // The whole literal is checked first, so the loop can read the character after a backslash and
  // four hex digits without testing for the end.
  Result<size_t> end = scanString(literal, 0);
  if (!end) return Fail(end.error());
  if (*end != literal.size()) return Fail(invalidAt(literal, *end));
  std::string_view s = literal.substr(1, literal.size() - 2);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      DecodedRune d = DecodeRune(s.substr(i));
      AppendRune(out, d.rune);
      i += static_cast<size_t>(d.width);
      continue;
    }
    if (c != '\\') {
      // A run of ASCII without escapes goes in whole.
      size_t end = i + 1;
      while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80 && s[end] != '\\') ++end;
      out.append(s.data() + i, end - i);
      i = end;
      continue;
    }
    const char e = s[i + 1];
    i += 2;
    switch (e) {
      case 'b':
        out.push_back('\b');
        continue;
      case 'f':
        out.push_back('\f');
        continue;
      case 'n':
        out.push_back('\n');
        continue;
      case 'r':
        out.push_back('\r');
        continue;
      case 't':
        out.push_back('\t');
        continue;
      case 'u':
        break;
      default:
        // What is left here is the quote, the backslash and the slash, which stand for themselves.
        out.push_back(e);
        continue;
    }
    int32_t unit = hex4(s, i);
    i += 4;
    char32_t rune = static_cast<char32_t>(unit);
    if (isHighSurrogate(unit) && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u' &&
        isLowSurrogate(hex4(s, i + 2))) {
      rune = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
             (static_cast<char32_t>(hex4(s, i + 2)) - 0xDC00);
      i += 6;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      // Just the lone surrogate's own escape is consumed; whatever follows is decoded on the next
      // pass.
      rune = kRuneError;
    }
    AppendRune(out, rune);
  }
  return out;
}

// Meant for text already known to be a number, and goes by spelling, not value: "1e3" is not
// integer text, "-0" is.
bool IsJSONIntegerText(std::string_view number) {
  return !number.empty() && number.find_first_of(".eE") == std::string_view::npos;
}

// ParseJSON runs this before CheckJSON, so the text may be malformed and each look ahead needs its
// own bounds test. Nullopt tells the caller to go on with its original text.
std::optional<std::string> detail::NormalizeJSONStrings(std::string_view text) {
  // Cheap test first: most documents are valid UTF-8 without surrogate escapes.
  if (ValidUTF8(text) && text.find("\\u") == std::string_view::npos) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  bool changed = false;
  bool in_string = false;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!in_string) {
      if (c == '"') in_string = true;
      // Bytes outside strings are copied untouched, even invalid ones, so that the later check can
      // reject them.
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (c >= 0x80) {
      DecodedRune d = DecodeRune(text.substr(i));
      // A valid rune that starts with a byte from 0x80 up takes at least two bytes, so width 1
      // marks an invalid byte.
      if (d.width == 1) {
        out.append("\\ufffd");
        changed = true;
      } else {
        out.append(text.substr(i, static_cast<size_t>(d.width)));
      }
      i += static_cast<size_t>(d.width);
      continue;
    }
    if (c == '"') in_string = false;
    if (c != '\\' || i + 1 >= text.size()) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int32_t unit = text[i + 1] == 'u' ? hex4(text, i + 2) : -1;
    if (!isHighSurrogate(unit) && !isLowSurrogate(unit)) {
      // Any other escape: copy both characters so an escaped quote stays inside.
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    // A pair spans twelve characters: the second escape starts at i + 6 and its digits at i + 8.
    bool paired = isHighSurrogate(unit) && i + 12 <= text.size() && text[i + 6] == '\\' &&
                  text[i + 7] == 'u' && isLowSurrogate(hex4(text, i + 8));
    if (paired) {
      out.append(text.substr(i, 12));
      i += 12;
      continue;
    }
    out.append("\\ufffd");
    changed = true;
    i += 6;
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace base
