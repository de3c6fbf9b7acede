/*
 * Splits XML text into start, end and text tokens, one for each call of next(). Control starts in
 * next(), which first hands out end tokens still owed from earlier tags and then picks a reader by
 * the characters at pos_. The readers advance pos_ through in_, and open_ holds the raw names of
 * the elements not yet closed, which is how mismatched end tags are repaired into balanced tokens.
 * An encoding declaration can replace in_ midway with converted text. Character data and quoted
 * attribute values share appendText, which resolves references, normalises line ends and checks
 * the encoding.
 */
#include "orvo/internal/svg/xml_tokenizer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace orvo::svg {

namespace {

bool isXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameStart(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Bytes of 0x80 and above count as name bytes, so names outside ASCII are taken whole without
  // being decoded.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

bool isNameByte(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool isUnquotedValueByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-';
}

bool isXMLChar(char32_t r) {
  return r == 0x09 || r == 0x0A || r == 0x0D || (r >= 0x20 && r <= 0xD7FF) ||
         (r >= 0xE000 && r <= 0xFFFD) || (r >= 0x10000 && r <= 0x10FFFF);
}

// The code point comes from entity(), which has already checked it with isXMLChar, so no range
// check is made here. U+00E9, for example, becomes the bytes C3 A9.
void appendUTF8(char32_t r, std::string* out) {
  if (r < 0x80) {
    out->push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (r >> 6)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (r >> 12)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (r >> 18)));
    out->push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when invalid.
size_t decodeUTF8(std::string_view s, size_t i, char32_t* r) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    *r = c;
    return 1;
  }
  // The lead byte gives the length. A continuation byte in lead position yields 0, and a sequence
  // cut off by the end of the text is refused before its bytes are read.
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (n == 0 || c >= 0xF8 || i + n > s.size()) return 0;
  // The shifted mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three
  // and 0x07 for four.
  char32_t v = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms and surrogates. C0 80 decodes to 0, which is below the two-byte minimum
  // of 0x80.
  if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *r = v;
  return n;
}

// The value of a character or predefined entity reference spelled by name
// (what lies between "&" and ";"), or nothing.
std::optional<char32_t> entity(std::string_view name) {
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "apos") return U'\'';
  if (name == "quot") return U'"';
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  // Just a lower-case x marks hex; "&#X41;" fails on its X as a digit and so stays as text.
  bool hex = name[1] == 'x';
  std::string_view digits = name.substr(hex ? 2 : 1);
  // With at most eight digits the sum below cannot wrap: the largest hex value, FFFFFFFF, still
  // fits in 32 bits.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  char32_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v * (hex ? 16 : 10) + static_cast<char32_t>(d);
  }
  if (!isXMLChar(v)) return std::nullopt;
  return v;
}

}  // namespace

xmlTokenizer::xmlTokenizer(std::string_view input, CharsetHook charset)
    : in_(input), charset_(std::move(charset)) {}

base::Error xmlTokenizer::syntaxError(std::string message) const {
  int line =
      1 + static_cast<int>(std::count(in_.begin(), in_.begin() + std::min(pos_, in_.size()), '\n'));
  // Built before the payload below moves message away.
  std::string text = "xml: line " + std::to_string(line) + ": " + message;
  return base::Error::WithPayload(SyntaxError{line, std::move(message)}, std::move(text));
}

void xmlTokenizer::skipSpace() {
  while (pos_ < in_.size() && isXMLSpace(in_[pos_])) ++pos_;
}

bool xmlTokenizer::readName(std::string* out) {
  if (pos_ >= in_.size() || !isNameStart(in_[pos_])) return false;
  size_t from = pos_;
  while (pos_ < in_.size() && isNameByte(in_[pos_])) ++pos_;
  out->assign(in_.substr(from, pos_ - from));
  return true;
}

xmlName xmlTokenizer::splitName(const std::string& raw) const {
  size_t colon = raw.find(':');
  // A name with a colon at either end, or with more than one, is not split: "a:b:c" becomes a
  // local name with no prefix.
  if (colon == std::string::npos || colon == 0 || colon + 1 == raw.size() ||
      raw.find(':', colon + 1) != std::string::npos) {
    return {"", raw};
  }
  return {raw.substr(0, colon), raw.substr(colon + 1)};
}

// Callers move pos_ on only after this returns, so an error names the line where the text run or
// the quoted value starts, not the line of the bad character.
base::Error xmlTokenizer::appendText(std::string_view raw, std::string* out) const {
  out->reserve(out->size() + raw.size());
  for (size_t i = 0; i < raw.size();) {
    // Printable ASCII, tabs and line feeds are legal and stand for
    // themselves; taking them as one stretch keeps the per-character
    // decoding below for what needs it.
    size_t plain = i;
    // Eight bytes at a time while none is a control byte, a byte of 0x80
    // or more, or '&' (tabs and line feeds, legal but below 0x20, stop the
    // stride and go through the byte loop).
    while (plain + 8 <= raw.size()) {
      // Copying through memcpy allows the load at any alignment.
      uint64_t v;
      std::memcpy(&v, raw.data() + plain, 8);
      constexpr uint64_t kOnes = 0x0101010101010101u;
      constexpr uint64_t kHigh = 0x8080808080808080u;
      uint64_t amp = v ^ (kOnes * '&');
      // Each term raises the high bit of a byte for one condition: 0x80 or more, below 0x20, or
      // equal to '&', which the XOR has turned into zero. A borrow can also mark a byte above a
      // real hit, but it starts only at a real hit, so the test against zero is exact and the byte
      // loop finds the place.
      uint64_t special = (v | ((v - kOnes * 0x20) & ~v) | ((amp - kOnes) & ~amp)) & kHigh;
      if (special != 0) break;
      plain += 8;
    }
    while (plain < raw.size()) {
      unsigned char b = static_cast<unsigned char>(raw[plain]);
      if ((b < 0x20 || b >= 0x80 || b == '&') && b != '\t' && b != '\n') break;
      ++plain;
    }
    if (plain > i) {
      out->append(raw.substr(i, plain - i));
      i = plain;
      continue;
    }
    char c = raw[i];
    if (c == '&') {
      // References are short; looking further would make text full of
      // ampersands quadratic.
      size_t semi = raw.substr(i + 1, 12).find(';');
      if (semi != std::string_view::npos) {
        // The search ran on a slice beginning after the ampersand, so the index is moved back to
        // raw. Twelve characters leave room for the longest accepted name, "#x" with eight digits.
        semi += i + 1;
        if (std::optional<char32_t> r = entity(raw.substr(i + 1, semi - i - 1))) {
          appendUTF8(*r, out);
          i = semi + 1;
          continue;
        }
      }
      // An unresolved reference keeps its ampersand, and the rest is read as ordinary text, so
      // "&nbsp;" comes out unchanged.
      out->push_back('&');
      ++i;
      continue;
    }
    if (c == '\r') {
      out->push_back('\n');
      // CR LF counts as one line end and a lone CR becomes LF. A CR written as "&#13;" goes
      // through the reference branch and stays a CR.
      i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
      continue;
    }
    char32_t r = 0;
    size_t n = decodeUTF8(raw, i, &r);
    if (n == 0) return syntaxError("invalid UTF-8");
    if (!isXMLChar(r))
      return syntaxError(fmt::format("illegal character code U+{:04X}", static_cast<uint32_t>(r)));
    out->append(raw.substr(i, n));
    i += n;
  }
  return {};
}

base::Result<xmlToken> xmlTokenizer::next() {
  // Owed end tokens come before any further input. startTag pushed the self-closed element like
  // any other, so its entry must be popped here.
  if (emptyElement_) {
    emptyElement_ = false;
    open_.pop_back();
    xmlToken tok;
    tok.kind = TokenKind::kEnd;
    tok.name = std::move(emptyName_);
    return tok;
  }
  // Closes one element per call until the local name fits. For "<a><b><c></a>", endTag gives the
  // end of c and leaves "a" pending; the next two calls give b and a, and the second clears the
  // flag.
  if (hasPendingClose_) {
    if (open_.empty())
      return base::Fail(syntaxError("unexpected end element </" + pendingClose_ + ">"));
    xmlToken tok;
    tok.kind = TokenKind::kEnd;
    tok.name = splitName(open_.back());
    open_.pop_back();
    if (tok.name.local == pendingClose_) hasPendingClose_ = false;
    return tok;
  }
  for (;;) {
    if (pos_ >= in_.size()) {
      // Running out of input is a clean finish only with an empty stack, which also covers text
      // left hanging in an open element.
      if (!open_.empty()) return base::Fail(syntaxError("unexpected EOF"));
      return xmlToken{};
    }
    if (in_[pos_] != '<') return text();
    if (pos_ + 1 < in_.size() && in_[pos_ + 1] == '/') return endTag();
    if (pos_ + 1 < in_.size() && (in_[pos_ + 1] == '!' || in_[pos_ + 1] == '?')) {
      base::Result<std::optional<xmlToken>> tok = markup();
      if (!tok) return base::Fail(tok.error());
      if (*tok) return std::move(**tok);
      // A comment, processing instruction or declaration gave no token, so the loop goes on at the
      // new position.
      continue;
    }
    return startTag();
  }
}

base::Result<xmlToken> xmlTokenizer::text() {
  size_t end = in_.find('<', pos_);
  if (end == std::string_view::npos) end = in_.size();
  xmlToken tok;
  tok.kind = TokenKind::kText;
  if (base::Error err = appendText(in_.substr(pos_, end - pos_), &tok.text)) return base::Fail(err);
  pos_ = end;
  return tok;
}

base::Result<xmlToken> xmlTokenizer::startTag() {
  ++pos_;
  std::string raw;
  if (!readName(&raw)) return base::Fail(syntaxError("expected element name after <"));
  xmlToken tok;
  tok.kind = TokenKind::kStart;
  tok.name = splitName(raw);
  for (;;) {
    skipSpace();
    if (pos_ >= in_.size()) return base::Fail(syntaxError("unexpected EOF"));
    if (in_[pos_] == '/') {
      ++pos_;
      if (pos_ >= in_.size() || in_[pos_] != '>')
        return base::Fail(syntaxError("expected /> in element"));
      ++pos_;
      emptyElement_ = true;
      // A copy, since tok still needs its name when it is returned to the caller.
      emptyName_ = tok.name;
      break;
    }
    if (in_[pos_] == '>') {
      ++pos_;
      break;
    }
    std::string attrName;
    if (!readName(&attrName)) return base::Fail(syntaxError("expected attribute name in element"));
    xmlAttr attr;
    attr.name = splitName(attrName);
    skipSpace();
    if (pos_ >= in_.size() || in_[pos_] != '=') {
      // An attribute without "=" takes its own local name as value. What follows has not been
      // consumed, so the loop reads it as the next attribute or the tag's end.
      attr.value = attr.name.local;
      tok.attrs.push_back(std::move(attr));
      continue;
    }
    ++pos_;
    skipSpace();
    if (pos_ >= in_.size()) return base::Fail(syntaxError("unexpected EOF"));
    char quote = in_[pos_];
    if (quote == '"' || quote == '\'') {
      size_t close = in_.find(quote, pos_ + 1);
      if (close == std::string_view::npos) return base::Fail(syntaxError("unexpected EOF"));
      std::string_view raw_value = in_.substr(pos_ + 1, close - pos_ - 1);
      if (raw_value.find('<') != std::string_view::npos) {
        return base::Fail(syntaxError("unescaped < inside quoted string"));
      }
      if (base::Error err = appendText(raw_value, &attr.value)) return base::Fail(err);
      pos_ = close + 1;
    } else {
      // The run may be empty, so "a=>" gives an empty value. It also stops at other characters:
      // "a=1.5" reads 1, and then ".5" fails as an attribute name.
      size_t from = pos_;
      while (pos_ < in_.size() && isUnquotedValueByte(in_[pos_])) ++pos_;
      attr.value.assign(in_.substr(from, pos_ - from));
    }
    tok.attrs.push_back(std::move(attr));
  }
  // Pushed only once the whole tag has been read, with the prefix kept so that the end token can
  // be split the same way.
  open_.push_back(raw);
  return tok;
}

base::Result<xmlToken> xmlTokenizer::endTag() {
  // next() has already seen the "</" being skipped.
  pos_ += 2;
  std::string raw;
  if (!readName(&raw)) return base::Fail(syntaxError("expected element name after </"));
  skipSpace();
  if (pos_ >= in_.size() || in_[pos_] != '>') {
    return base::Fail(syntaxError("invalid characters between </" + raw + " and >"));
  }
  ++pos_;
  xmlName name = splitName(raw);
  if (open_.empty()) return base::Fail(syntaxError("unexpected end element </" + raw + ">"));
  xmlToken tok;
  tok.kind = TokenKind::kEnd;
  // The token names the element being closed rather than the tag as written, so callers see
  // balanced pairs.
  tok.name = splitName(open_.back());
  open_.pop_back();
  // Prefixes are ignored in matching: "</x:g>" closes "<g>".
  if (tok.name.local != name.local) {
    pendingClose_ = name.local;
    hasPendingClose_ = true;
  }
  return tok;
}

base::Result<std::optional<xmlToken>> xmlTokenizer::markup() {
  if (startsWith("<?")) {
    size_t close = in_.find("?>", pos_ + 2);
    if (close == std::string_view::npos) return base::Fail(syntaxError("unexpected EOF"));
    std::string_view body = in_.substr(pos_ + 2, close - pos_ - 2);
    // Must come before declaration(), which converts the input from pos_ onward and then restarts
    // at 0.
    pos_ = close + 2;
    size_t targetEnd = 0;
    while (targetEnd < body.size() && !isXMLSpace(body[targetEnd])) ++targetEnd;
    // The target must be exactly "xml", so "xml-stylesheet" is skipped without being read as a
    // declaration.
    if (body.substr(0, targetEnd) == "xml") {
      if (base::Error err = declaration(body.substr(targetEnd))) return base::Fail(err);
    }
    return std::optional<xmlToken>();
  }
  if (startsWith("<!--")) {
    size_t close = in_.find("-->", pos_ + 4);
    if (close == std::string_view::npos) return base::Fail(syntaxError("unexpected EOF"));
    pos_ = close + 3;
    return std::optional<xmlToken>();
  }
  if (startsWith("<![CDATA[")) {
    size_t close = in_.find("]]>", pos_ + 9);
    if (close == std::string_view::npos) return base::Fail(syntaxError("unexpected EOF"));
    std::string_view raw = in_.substr(pos_ + 9, close - pos_ - 9);
    xmlToken tok;
    tok.kind = TokenKind::kText;
    tok.text.reserve(raw.size());
    // CDATA is taken literally, with no references resolved and no line ends changed, so
    // appendText is not used; encoding and legal characters are still checked.
    for (size_t i = 0; i < raw.size();) {
      char32_t r = 0;
      size_t n = decodeUTF8(raw, i, &r);
      if (n == 0) return base::Fail(syntaxError("invalid UTF-8"));
      if (!isXMLChar(r)) {
        return base::Fail(
            syntaxError(fmt::format("illegal character code U+{:04X}", static_cast<uint32_t>(r))));
      }
      tok.text.append(raw.substr(i, n));
      i += n;
    }
    pos_ = close + 3;
    return std::optional<xmlToken>(std::move(tok));
  }
  // A declaration such as a document type, with any internal subset: nested
  // markup and quoted strings are stepped over to the matching ">".
  pos_ += 2;
  // Counts the "<!" just skipped. In "<!DOCTYPE svg [<!ENTITY a "x>y">]>" the inner "<" raises it
  // to 2, the quoted ">" is stepped over, and the last two ">" bring it to 0.
  int depth = 1;
  while (pos_ < in_.size()) {
    char c = in_[pos_];
    if (c == '"' || c == '\'') {
      size_t close = in_.find(c, pos_ + 1);
      if (close == std::string_view::npos) break;
      pos_ = close + 1;
      continue;
    }
    // Comments are skipped whole, or an apostrophe inside one would be taken for an opening quote.
    if (startsWith("<!--")) {
      size_t close = in_.find("-->", pos_ + 4);
      if (close == std::string_view::npos) break;
      pos_ = close + 3;
      continue;
    }
    ++pos_;
    if (c == '<') ++depth;
    if (c == '>' && --depth == 0) return std::optional<xmlToken>();
  }
  return base::Fail(syntaxError("unexpected EOF"));
}

// A missing or malformed encoding entry is no error; the input is then read on as UTF-8.
base::Error xmlTokenizer::declaration(std::string_view content) {
  size_t at = content.find("encoding");
  if (at == std::string_view::npos) return {};
  size_t i = at + 8;
  while (i < content.size() && isXMLSpace(content[i])) ++i;
  if (i >= content.size() || content[i] != '=') return {};
  ++i;
  while (i < content.size() && isXMLSpace(content[i])) ++i;
  if (i >= content.size() || (content[i] != '"' && content[i] != '\'')) return {};
  size_t close = content.find(content[i], i + 1);
  if (close == std::string_view::npos) return {};
  std::string label(content.substr(i + 1, close - i - 1));
  std::transform(label.begin(), label.end(), label.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (label.empty() || label == "utf-8") return {};
  if (!charset_)
    return syntaxError("xml: encoding \"" + label + "\" declared but no charset reader");
  // Kept in a member because in_ is only a view and needs the converted text to outlive this call.
  converted_ = charset_(label, in_.substr(pos_));
  in_ = converted_;
  pos_ = 0;
  return {};
}

}  // namespace orvo::svg
