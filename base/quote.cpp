/*
 * Turns bytes into a double-quoted literal and back, and escapes text for HTML. AppendQuoted
 * decodes one rune at a time and passes it to appendEscapedRune, where IsPrint decides between
 * plain UTF-8 and an escape; invalid bytes bypass that step and keep their exact value. Unquote
 * eats its view from the front and returns nullopt at the first thing that does not fit, so
 * callers never see partial output.
 */
#include "base/quote.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "base/ascii.h"
#include "base/utf8.h"

namespace base {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

// Writes the highest digit first and keeps leading zeros: 0xE9 with 4 digits uses shifts 12, 8, 4,
// 0 and gives "00e9". Higher bits would be dropped, so callers choose a width that holds the
// value.
void appendHex(std::string& out, uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.push_back(kLowerHex[(value >> shift) & 0xF]);
}

void appendEscapedRune(std::string& out, char32_t r) {
  // Tested before IsPrint, because both characters are printable and would otherwise go out bare
  // and break the literal.
  if (r == '"' || r == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(r));
    return;
  }
  if (IsPrint(r)) {
    AppendRune(out, r);
    return;
  }
  switch (r) {
    case '\a':
      out.append("\\a");
      return;
    case '\b':
      out.append("\\b");
      return;
    case '\f':
      out.append("\\f");
      return;
    case '\n':
      out.append("\\n");
      return;
    case '\r':
      out.append("\\r");
      return;
    case '\t':
      out.append("\\t");
      return;
    case '\v':
      out.append("\\v");
      return;
    default:
      break;
  }
  if (r < ' ' || r == 0x7F) {
    out.append("\\x");
    appendHex(out, r, 2);
  } else if (r < 0x10000) {
    out.append("\\u");
    appendHex(out, r, 4);
  } else {
    out.append("\\U");
    appendHex(out, r, 8);
  }
}

}  // namespace

bool IsPrint(char32_t r) {
  if (r <= 0xFF) {
    if (r >= 0x20 && r <= 0x7E) return true;
    // From 0x7F to 0xA0 nothing is printable, which covers DEL, the C1 controls and the no-break
    // space; 0xAD is the soft hyphen.
    if (r >= 0xA1) return r != 0xAD;
    return false;
  }
  if (!ValidRune(r)) return false;
  // U_MASK turns the rune's one category into a bit to test against this set. Separators,
  // controls, format characters, private use and unassigned code points are not in it.
  constexpr uint32_t kPrintable =
      U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
  return (U_MASK(u_charType(static_cast<UChar32>(r))) & kPrintable) != 0;
}

void AppendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    DecodedRune d = DecodeRune(s.substr(i));
    // The width tells a decoding error from a genuine U+FFFD, which takes three bytes. Only the
    // one bad byte is consumed, so decoding resumes right after it.
    if (d.width == 1 && d.rune == kRuneError) {
      out.append("\\x");
      appendHex(out, static_cast<unsigned char>(s[i]), 2);
    } else {
      appendEscapedRune(out, d.rune);
    }
    i += static_cast<size_t>(d.width);
  }
  out.push_back('"');
}

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  AppendQuoted(out, s);
  return out;
}

namespace {

// The value of `digits` hexadecimal digits at the start of s, or -1.
int64_t hexDigits(std::string_view s, size_t digits) {
  // The length test keeps the indexing in bounds. Eight digits reach at most 4294967295, which
  // int64_t holds while leaving -1 free to mean failure.
  if (s.size() < digits) return -1;
  int64_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int d = HexValue(s[i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

}  // namespace

std::optional<std::string> Unquote(std::string_view quoted) {
  // The size test stops a lone quote from serving as both opening and closing quote.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  std::string_view s = quoted.substr(1, quoted.size() - 2);
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const char c = s.front();
    if (c == '"' || c == '\n') return std::nullopt;
    if (c != '\\') {
      out.push_back(c);
      s.remove_prefix(1);
      continue;
    }
    // A backslash with nothing after it had escaped what looked like the closing quote.
    if (s.size() < 2) return std::nullopt;
    const char kind = s[1];
    s.remove_prefix(2);
    // Each finished escape continues the outer loop; only an unknown kind breaks out of the switch
    // and reaches the octal case below.
    switch (kind) {
      case 'a':
        out.push_back('\a');
        continue;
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
      case 'v':
        out.push_back('\v');
        continue;
      case '\\':
      case '"':
        out.push_back(kind);
        continue;
      case 'x': {
        const int64_t byte = hexDigits(s, 2);
        if (byte < 0) return std::nullopt;
        // Appended as a raw byte, not as a rune, so the result need not be valid UTF-8.
        out.push_back(static_cast<char>(byte));
        s.remove_prefix(2);
        continue;
      }
      case 'u':
      case 'U': {
        const size_t digits = kind == 'u' ? 4 : 8;
        const int64_t rune = hexDigits(s, digits);
        if (rune < 0 || !ValidRune(static_cast<char32_t>(rune))) return std::nullopt;
        AppendRune(out, static_cast<char32_t>(rune));
        s.remove_prefix(digits);
        continue;
      }
      default:
        break;
    }
    // Three octal digits, at most \377.
    if (kind < '0' || kind > '7' || s.size() < 2) return std::nullopt;
    // The first digit was already removed as kind, so two remain in s. \101 runs 1, 8, 65 and
    // gives 'A'; \400 makes 256 and is refused.
    int value = kind - '0';
    for (size_t i = 0; i < 2; ++i) {
      if (s[i] < '0' || s[i] > '7') return std::nullopt;
      value = value * 8 + (s[i] - '0');
    }
    if (value > 0xFF) return std::nullopt;
    out.push_back(static_cast<char>(value));
    s.remove_prefix(2);
  }
  return out;
}

void AppendHTMLEscaped(std::string& out, std::string_view s) {
  // Going byte by byte is fine for UTF-8, whose multi-byte sequences contain no ASCII bytes. A
  // single pass also keeps the & of a new entity from being escaped again.
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace base
