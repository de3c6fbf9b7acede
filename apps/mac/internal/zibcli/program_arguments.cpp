// Reading "ProgramArguments" from a launch agent's XML property list, token
// by token: the document is walked once and anything it does not need is
// skipped, but a document that is not well-formed XML gives nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibcli/where.h"
#include "base/utf8.h"

namespace kuvo::zibcli {
namespace {

// Done stands for the end of the document only. Malformed input is no kind of token: next gives
// nullopt for it.
enum class TokenKind { Start, End, Text, Done };

struct Token {
  TokenKind kind = TokenKind::Done;
  std::string text;  // the element's name, or the decoded text
  // No End token follows such an element, so it must not be put on the list of open elements.
  bool selfClosing = false;
};

// A well-formedness failure ends the walk with nothing.
class XmlTokens {
 public:
  // Keeps a view, so the text must outlive the walk.
  explicit XmlTokens(std::string_view doc) : doc_(doc) {}

  // Comments, instructions and declarations are passed over in a loop rather
  // than by a call each, so that a long run of them cannot use up the stack.
  std::optional<Token> next() {
    for (;;) {
      // The position can be one past the size after an unclosed comment or instruction. Testing
      // with >= ends the walk there, before substr is asked for a start beyond the end, which
      // would throw.
      if (pos_ >= doc_.size()) return Token{};
      if (doc_[pos_] != '<') return text();
      // Comments, and CDATA below, must be tried before the general "<!": declaration would end a
      // comment at the first '>' inside it.
      if (skipped("<?", "?>") || skipped("<!--", "-->")) continue;
      if (doc_.substr(pos_).starts_with("<![CDATA[")) {
        const size_t end = doc_.find("]]>", pos_);
        if (end == std::string_view::npos) return std::nullopt;
        // Skips the 9 characters of the opening and copies the rest undecoded, so "&amp;" in a
        // CDATA section stays five characters.
        Token token{.kind = TokenKind::Text,
                    .text = std::string(doc_.substr(pos_ + 9, end - pos_ - 9))};
        pos_ = end + 3;
        return token;
      }
      if (doc_.substr(pos_).starts_with("<!")) {
        if (!declaration()) return std::nullopt;
        continue;
      }
      return tag();
    }
  }

 private:
  bool skipped(std::string_view open, std::string_view close) {
    if (!doc_.substr(pos_).starts_with(open)) return false;
    // The search starts behind the opening, so the dashes of "<!-->" cannot serve as both the
    // start and the end of a comment.
    const size_t end = doc_.find(close, pos_ + open.size());
    pos_ = end == std::string_view::npos ? doc_.size() + 1 : end + close.size();
    return true;
  }

  // <!DOCTYPE ...>, with a bracketed internal subset allowed.
  bool declaration() {
    // In <!DOCTYPE a [<!ENTITY b "c">]> the first '>' comes at depth 1 and is passed over; the one
    // after ']' is at depth 0 and ends the declaration. Entities declared inside are not recorded.
    int brackets = 0;
    for (size_t i = pos_ + 2; i < doc_.size(); ++i) {
      if (doc_[i] == '[') ++brackets;
      if (doc_[i] == ']') --brackets;
      if (doc_[i] == '>' && brackets == 0) {
        pos_ = i + 1;
        return true;
      }
    }
    return false;
  }

  std::optional<Token> tag() {
    const size_t end = doc_.find('>', pos_);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view inside = doc_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    Token token{.kind = TokenKind::Start};
    if (inside.starts_with("/")) {
      token.kind = TokenKind::End;
      inside.remove_prefix(1);
    } else if (inside.ends_with("/")) {
      token.selfClosing = true;
      inside.remove_suffix(1);
    }
    // Attributes are dropped: "plist version="1.0"" gives the name "plist". Without white space
    // the result is npos, and substr takes the whole text.
    const size_t nameEnd = inside.find_first_of(" \t\r\n");
    token.text = std::string(inside.substr(0, nameEnd));
    if (token.text.empty()) return std::nullopt;
    return token;
  }

  std::optional<Token> text() {
    // find gives npos when no tag follows, and min turns that into the end of the document.
    const size_t end = std::min(doc_.find('<', pos_), doc_.size());
    std::string_view raw = doc_.substr(pos_, end - pos_);
    pos_ = end;
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out += raw[i];
        continue;
      }
      // For "a &amp; b", i is 2 and semi is 6, so the name is the 3 characters from 3 on, "amp".
      // Setting i to semi lets the loop go on at the blank. A '&' without a ';' makes the whole
      // text malformed.
      const size_t semi = raw.find(';', i);
      if (semi == std::string_view::npos) return std::nullopt;
      std::optional<std::string> decoded = entity(raw.substr(i + 1, semi - i - 1));
      if (!decoded) return std::nullopt;
      out += *decoded;
      i = semi;
    }
    return Token{.kind = TokenKind::Text, .text = std::move(out)};
  }

  static std::optional<std::string> entity(std::string_view name) {
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (name == "amp") return "&";
    if (name == "quot") return "\"";
    if (name == "apos") return "'";
    if (!name.starts_with("#") || name.size() < 2) return std::nullopt;
    const bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    // Eight digits are at most FFFFFFFF in hex or 99999999 in decimal, so the sum below fits 32
    // bits and cannot wrap round into the valid range.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t code = 0;
    for (char c : digits) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return std::nullopt;
      // For "#x41" the digits give 4, then 4 * 16 + 1 = 65, which is "A".
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    // Zero is no XML character, surrogates have no UTF-8 form, and Unicode ends at 10FFFF.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    std::string out;
    base::AppendRune(out, static_cast<char32_t>(code));
    return out;
  }

  std::string_view doc_;
  size_t pos_ = 0;
};

}  // namespace

// Works as a small state machine: the end of a key with the right text arms it, and the next
// element to start must be the array or it is disarmed. Text does not disarm it, so white space
// may stand between the two.
std::vector<std::string> ProgramArguments(std::string_view plist) {
  XmlTokens tokens(plist);
  std::vector<std::string> open;  // the names of the open elements
  bool armed = false;
  bool inKey = false;
  std::string key;
  // With plist and dict open, the array's depth is 2 + 1 = 3. A direct child starts when three
  // elements are open; a string inside a nested dict starts at four and is left out.
  size_t arrayDepth = 0;  // the depth of the armed array; 0: none
  bool inString = false;
  std::vector<std::string> result;
  for (;;) {
    std::optional<Token> token = tokens.next();
    if (!token) return {};
    switch (token->kind) {
      case TokenKind::Done:
        // The array was absent or never closed, so arguments gathered so far are dropped too.
        return {};
      case TokenKind::Text:
        // Appended and not assigned, because a comment, a CDATA section or a tag can split one
        // text into several tokens.
        if (inKey) key += token->text;
        if (inString) result.back() += token->text;
        break;
      case TokenKind::Start:
        if (arrayDepth != 0) {
          if (open.size() == arrayDepth && token->text == "string") {
            result.emplace_back();
            // An empty <string/> still counts as an argument, but has no text to collect.
            inString = !token->selfClosing;
          }
        } else if (armed && token->text == "array") {
          armed = false;
          if (token->selfClosing) return result;
          arrayDepth = open.size() + 1;
        } else if (token->text == "key") {
          armed = false;
          inKey = !token->selfClosing;
          key.clear();
        } else {
          armed = false;
        }
        if (!token->selfClosing) open.push_back(token->text);
        break;
      case TokenKind::End:
        // Each end tag must match the innermost open element; a mismatch gives up the whole
        // document.
        if (open.empty() || open.back() != token->text) return {};
        open.pop_back();
        // The array itself has just been closed: the walk stops, and what follows it is not read.
        if (arrayDepth != 0 && open.size() + 1 == arrayDepth) return result;
        inString = false;
        if (inKey) {
          inKey = false;
          armed = key == "ProgramArguments";
        }
        break;
    }
  }
}

}  // namespace kuvo::zibcli
