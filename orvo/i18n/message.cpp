/*
 * Turns message text into a tree of nodes and answers questions about that tree. The parser is a
 * recursive descent: message reads text and hands each "{" to argument, which hands plural and
 * select bodies to cases, which calls message again for each case. All of them share the position
 * pos_ and stop at the first Fault, which run turns into a SyntaxError. Args and Cases later walk
 * the finished tree depth first. ParseMessage links the formatters before it parses, while
 * detail::parseMessage parses alone.
 */
#include "orvo/i18n/message.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

#include "base/quote.h"
#include "orvo/i18n/format_hooks.h"

namespace orvo::i18n {

namespace {

// Bounds the recursion of the parser, and so that of the tree walks below. The outermost message
// has depth 0, so 32 nested cases parse and the 33rd fails.
constexpr int kMaxDepth = 32;
// The largest offset is then 999999999999999, which fits in int64_t, so adding up the digits can't
// overflow.
constexpr size_t kMaxOffsetDigits = 15;

constexpr std::array<std::string_view, 6> kTypes = {"number", "date",          "time",
                                                    "plural", "selectordinal", "select"};

// Text and "#" give the same empty name as a plain argument, so callers that need to tell them
// apart use isArgumentNode first.
std::string_view kindName(detail::NodeKind kind) {
  switch (kind) {
    case detail::NodeKind::kArgument:
      return "";
    case detail::NodeKind::kNumber:
      return "number";
    case detail::NodeKind::kDate:
      return "date";
    case detail::NodeKind::kTime:
      return "time";
    case detail::NodeKind::kPlural:
      return "plural";
    case detail::NodeKind::kOrdinal:
      return "selectordinal";
    case detail::NodeKind::kSelect:
      return "select";
    case detail::NodeKind::kText:
    case detail::NodeKind::kNumberSign:
      return "";
  }
  return "";
}

// Whatever matches no earlier name becomes a select, so the type must be checked against kTypes
// before this call.
detail::NodeKind kindOf(std::string_view type) {
  if (type == "number") return detail::NodeKind::kNumber;
  if (type == "date") return detail::NodeKind::kDate;
  if (type == "time") return detail::NodeKind::kTime;
  if (type == "plural") return detail::NodeKind::kPlural;
  if (type == "selectordinal") return detail::NodeKind::kOrdinal;
  return detail::NodeKind::kSelect;
}

bool isArgumentNode(detail::NodeKind kind) {
  return kind != detail::NodeKind::kText && kind != detail::NodeKind::kNumberSign;
}

// The failure of one parse: unwinds the recursive descent.
struct Fault {
  int64_t offset;
  std::string err;
};

}  // namespace

// The recursive-descent parser over the message bytes.
class MessageParser {
 public:
  // Only a view is kept, so the text must outlive the parser.
  explicit MessageParser(std::string_view text) : text_(text) {}

  base::Result<Message> run() {
    Message m;
    m.source_ = std::string(text_);
    std::optional<Fault> fault;
    std::vector<detail::Node> nodes;
    // A successful message ends at the end of the text or at a "}". At the outermost level no
    // argument is open, so that "}" has no partner: "a}" fails at offset 1.
    if (message(nodes, 0, /*inPlural=*/false, fault) && pos_ < text_.size()) {
      fault = Fault{int64_t(pos_), "unmatched }"};
    }
    if (fault) {
      SyntaxError error{std::string(text_), fault->offset, std::move(fault->err)};
      // The text is built before the next line moves error into the payload and leaves its strings
      // unspecified.
      std::string what = error.Error();
      return base::Fail(base::Error::WithPayload(std::move(error), std::move(what)));
    }
    m.nodes_ = std::move(nodes);
    return m;
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }

  // The code point at `at` and its length in bytes (invalid bytes read as one U+FFFD).
  std::pair<UChar32, size_t> peekAt(size_t at) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
    int32_t i = int32_t(at);
    UChar32 c;
    // U8_NEXT moves i forward even over invalid bytes, so loops that add the returned length make
    // progress. The position must lie inside the text.
    U8_NEXT(bytes, i, int32_t(text_.size()), c);
    if (c < 0) c = 0xFFFD;
    return {c, size_t(i) - at};
  }

  // Unicode keeps both of these pattern properties immutable, so a message parses alike whatever
  // Unicode data ICU carries. A no-break space is not white space here.
  static bool isSpace(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_PATTERN_WHITE_SPACE); }
  static bool isSyntax(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_PATTERN_SYNTAX); }

  void skipSpace() {
    while (!atEnd()) {
      auto [c, length] = peekAt(pos_);
      if (!isSpace(c)) return;
      pos_ += length;
    }
  }

  // Reads up to white space or a syntax character and may return an empty view, which callers must
  // check. Letters of any script and "_" belong to a word; "=", ":", "-", "#" and braces end it.
  std::string_view word() {
    size_t start = pos_;
    while (!atEnd()) {
      auto [c, length] = peekAt(pos_);
      if (isSpace(c) || isSyntax(c)) break;
      pos_ += length;
    }
    return text_.substr(start, pos_ - start);
  }

  // Returns false so that a parsing step can record its fault and give up in one return statement.
  bool fail(std::optional<Fault>& fault, size_t offset, std::string err) {
    fault = Fault{int64_t(offset), std::move(err)};
    return false;
  }

  // Empty text makes no node, so neighbouring arguments have no blank text node between them. The
  // clear is needed because a moved-from string has no specified content.
  static void flush(std::vector<detail::Node>& nodes, std::string& pending) {
    if (pending.empty()) return;
    nodes.push_back(detail::Node{.kind = detail::NodeKind::kText, .text = std::move(pending)});
    pending.clear();
  }

  // Parses literal text and arguments up to a "}" (not consumed) or the end.
  bool message(std::vector<detail::Node>& nodes, int depth, bool inPlural,
               std::optional<Fault>& fault) {
    // This is checked on entry, so the reported offset is just after the "{" that opened the case
    // too many.
    if (depth > kMaxDepth) return fail(fault, pos_, "arguments nest too deep");
    std::string pending;
    while (!atEnd()) {
      // Comparing single bytes is enough, since the bytes of a multi-byte UTF-8 character never
      // equal an ASCII one.
      char c = text_[pos_];
      if (c == '\'') {
        apostrophe(pending, inPlural);
      } else if (c == '{') {
        flush(nodes, pending);
        if (!argument(nodes, depth, fault)) return false;
      } else if (c == '}') {
        // The "}" stays unread: cases takes it as the end of its case, and run reports it as
        // unmatched.
        break;
      } else if (c == '#' && inPlural) {
        flush(nodes, pending);
        nodes.push_back(detail::Node{.kind = detail::NodeKind::kNumberSign});
        ++pos_;
      } else {
        pending += c;
        ++pos_;
      }
    }
    flush(nodes, pending);
    return true;
  }

  void apostrophe(std::string& pending, bool inPlural) {
    ++pos_;
    if (atEnd()) {
      pending += '\'';
      return;
    }
    char next = text_[pos_];
    if (next == '\'') {
      pending += '\'';
      ++pos_;
      return;
    }
    if (next != '{' && next != '}' && !(next == '#' && inPlural)) {
      pending += '\'';
      return;
    }
    // Quoted text ends at a single apostrophe, and a doubled one inside it is kept as one:
    // "'{a''b}'" gives {a'b}. Without a closing apostrophe the quote runs to the end of the whole
    // message, past any braces, and that is no error by itself.
    while (!atEnd()) {
      char c = text_[pos_++];
      if (c != '\'') {
        pending += c;
        continue;
      }
      if (!atEnd() && text_[pos_] == '\'') {
        pending += '\'';
        ++pos_;
        continue;
      }
      return;
    }
  }

  // A name of digits alone is a position and may have no leading zero: "0" and "12" pass, "01"
  // fails. Other names need a letter or "_" first, so "1a" fails. The remaining characters need no
  // check because word has already stopped at spaces and syntax. The name must not be empty.
  static bool validName(std::string_view name, UChar32 first) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return name.size() == 1 || name[0] != '0';
    }
    return first == '_' || u_isalpha(first);
  }

  bool argument(std::vector<detail::Node>& nodes, int depth, std::optional<Fault>& fault) {
    ++pos_;
    skipSpace();
    // Remembers where the name begins, since word moves pos_ past it and validName needs its first
    // code point.
    std::string_view nameStart = text_.substr(pos_);
    std::string name(word());
    if (name.empty()) return fail(fault, pos_, "an argument has no name");
    if (!validName(name, peekAt(size_t(nameStart.data() - text_.data())).first)) {
      return fail(fault, pos_, fmt::format("{} is not an argument name", base::Quote(name)));
    }
    skipSpace();
    if (atEnd()) return fail(fault, pos_, fmt::format("unclosed argument {{{}", name));
    if (text_[pos_] == '}') {
      ++pos_;
      nodes.push_back(detail::Node{.kind = detail::NodeKind::kArgument, .text = std::move(name)});
      return true;
    }
    if (text_[pos_] != ',') {
      return fail(fault, pos_,
                  fmt::format("expected , or }} after the argument name {}", base::Quote(name)));
    }
    ++pos_;
    skipSpace();
    std::string type(word());
    skipSpace();
    if (type.empty())
      return fail(fault, pos_, fmt::format("the argument {} has no type", base::Quote(name)));
    // kindOf would take an unknown type for a select, so it is refused here.
    if (std::find(kTypes.begin(), kTypes.end(), type) == kTypes.end()) {
      return fail(
          fault, pos_,
          fmt::format(
              "unknown argument type {} (want number, date, time, plural, selectordinal or select)",
              base::Quote(type)));
    }
    detail::Node node{.kind = kindOf(type), .text = name};
    if (node.kind == detail::NodeKind::kNumber || node.kind == detail::NodeKind::kDate ||
        node.kind == detail::NodeKind::kTime) {
      if (!atEnd() && text_[pos_] == ',') {
        ++pos_;
        if (!style(node.style, fault)) return false;
        // A comma promises a style: "{n, number}" is fine without one, but "{n, number, }" trims
        // to nothing and fails.
        if (node.style.empty()) {
          return fail(
              fault, pos_,
              fmt::format("the {} argument {} has an empty style", type, base::Quote(name)));
        }
      }
      if (atEnd() || text_[pos_] != '}')
        return fail(fault, pos_, fmt::format("unclosed argument {{{}, {}", name, type));
      ++pos_;
      nodes.push_back(std::move(node));
      return true;
    }
    if (atEnd() || text_[pos_] != ',')
      return fail(fault, pos_, fmt::format("expected , after {}", type));
    ++pos_;
    skipSpace();
    // The three simple kinds have returned by now, so this is true for plural and selectordinal
    // alike.
    const bool plural = node.kind != detail::NodeKind::kSelect;
    // The colon must follow at once. In "offset :1" the word is read as a case key instead and
    // fails as an unknown category. In a select, "offset" can be an ordinary case.
    if (plural && text_.size() - pos_ >= 7 && text_.substr(pos_, 7) == "offset:") {
      pos_ += 7;
      skipSpace();
      size_t start = pos_;
      while (!atEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      size_t digits = pos_ - start;
      // The whole run of digits is consumed first, so the error offset lies behind it even when
      // the number is too long.
      if (digits == 0 || digits > kMaxOffsetDigits)
        return fail(fault, pos_, "offset: needs a number");
      for (size_t i = start; i < pos_; ++i) node.offset = node.offset * 10 + (text_[i] - '0');
    }
    if (!cases(node, type, depth, plural, fault)) return false;
    nodes.push_back(std::move(node));
    return true;
  }

  // Each turn of the loop reads one key with its message, or the "}" that closes the argument, and
  // success leaves pos_ after that brace.
  bool cases(detail::Node& node, const std::string& type, int depth, bool plural,
             std::optional<Fault>& fault) {
    const std::string& name = node.text;
    while (true) {
      skipSpace();
      if (atEnd())
        return fail(fault, pos_, fmt::format("unclosed {} argument {}", type, base::Quote(name)));
      if (text_[pos_] == '}') {
        ++pos_;
        bool hasOther = std::any_of(node.cases.begin(), node.cases.end(),
                                    [](const detail::MsgCase& c) { return c.key == "other"; });
        if (!hasOther)
          return fail(fault, pos_,
                      fmt::format("the {} argument {} has no other case", type, base::Quote(name)));
        return true;
      }
      detail::MsgCase msgCase;
      // A select has no exact cases; there word stops at "=" at once and the empty key is
      // reported.
      if (plural && text_[pos_] == '=') {
        ++pos_;
        size_t start = pos_;
        while (!atEnd() && ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.'))
          ++pos_;
        std::string_view run = text_.substr(start, pos_ - start);
        base::Result<Operands> exact = detail::parseOperands(run);
        if (run.empty() || run.front() == '.' || run.back() == '.' || !exact) {
          return fail(fault, pos_, fmt::format("={} is not a number", run));
        }
        // The key keeps the number as written, so =1 and =01 are two different cases although both
        // have the integer part 1.
        msgCase.key = "=" + std::string(run);
        msgCase.exact = *exact;
      } else {
        msgCase.key = word();
        if (msgCase.key.empty()) {
          return fail(
              fault, pos_,
              fmt::format("expected a case of the {} argument {}", type, base::Quote(name)));
        }
        if (plural && !ParsePlural(msgCase.key)) {
          return fail(fault, pos_,
                      fmt::format("{} is not a plural category (zero, one, two, few, many, other)",
                                  base::Quote(msgCase.key)));
        }
      }
      // Keys are compared before the case body is parsed, so the offset points just behind the
      // repeated key.
      bool duplicate = std::any_of(node.cases.begin(), node.cases.end(),
                                   [&](const detail::MsgCase& c) { return c.key == msgCase.key; });
      if (duplicate) {
        return fail(fault, pos_,
                    fmt::format("the {} argument {} has the case {} twice", type, base::Quote(name),
                                msgCase.key));
      }
      skipSpace();
      if (atEnd() || text_[pos_] != '{')
        return fail(fault, pos_, fmt::format("expected {{ after the case {}", msgCase.key));
      ++pos_;
      // Depth grows only here, once per case. Passing plural decides whether "#" is special in
      // this body.
      if (!message(msgCase.nodes, depth + 1, plural, fault)) return false;
      if (atEnd()) return fail(fault, pos_, fmt::format("unclosed case {}", msgCase.key));
      // message succeeded short of the end, so the byte here is the case's closing "}".
      ++pos_;
      node.cases.push_back(std::move(msgCase));
    }
  }

  // Reads a style up to the "}" that closes its argument (not consumed).
  bool style(std::string& out, std::optional<Fault>& fault) {
    // Braces inside a style are counted and quoted ones skipped. In "{x, number, {a} 'q}'}" the
    // pair around a goes to depth 1 and back, the brace after q is quoted, and the last one ends
    // the style. Quotes stay in the result.
    size_t start = pos_;
    int depth = 0;
    while (!atEnd()) {
      char c = text_[pos_];
      if (c == '\'') {
        size_t quote = pos_;
        size_t close = text_.find('\'', pos_ + 1);
        if (close == std::string_view::npos) return fail(fault, quote, "unclosed quote in a style");
        pos_ = close + 1;
        continue;
      }
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (depth == 0) {
          out = trimSpace(text_.substr(start, pos_ - start));
          return true;
        }
        --depth;
      }
      ++pos_;
    }
    return fail(fault, pos_, "unclosed style");
  }

  // The argument must be a view into text_, because its position there is computed from the data
  // pointers.
  std::string trimSpace(std::string_view s) const {
    size_t begin = 0;
    size_t end = s.size();
    const size_t base = size_t(s.data() - text_.data());
    while (begin < end) {
      auto [c, length] = peekAt(base + begin);
      if (!isSpace(c)) break;
      begin += length;
    }
    while (end > begin) {
      // Steps back over UTF-8 continuation bytes to the first byte of the last character. The line
      // separator E2 80 A8, for one, is then decoded and trimmed as a whole.
      size_t back = end - 1;
      while (back > begin && (static_cast<unsigned char>(s[back]) & 0xC0) == 0x80) --back;
      auto [c, length] = peekAt(base + back);
      if (!isSpace(c)) break;
      end = back;
    }
    return std::string(s.substr(begin, end - begin));
  }

  std::string_view text_;
  size_t pos_ = 0;
};

std::string SyntaxError::Error() const {
  return fmt::format("i18n: {} at offset {} of {}", Err, Offset, base::Quote(Message));
}

std::vector<Arg> Message::Args() const {
  std::vector<Arg> out;
  auto walk = [&out](auto& self, const std::vector<detail::Node>& nodes) -> void {
    for (const detail::Node& node : nodes) {
      if (isArgumentNode(node.kind)) {
        // The name is recorded before its cases are walked, so an outer argument comes before
        // those nested in it. Only an empty kind is filled in later; the first typed use wins.
        auto it =
            std::find_if(out.begin(), out.end(), [&](const Arg& a) { return a.Name == node.text; });
        if (it == out.end()) {
          out.push_back(Arg{node.text, std::string(kindName(node.kind))});
        } else if (it->Kind.empty()) {
          it->Kind = kindName(node.kind);
        }
      }
      for (const detail::MsgCase& c : node.cases) self(self, c.nodes);
    }
  };
  walk(walk, nodes_);
  return out;
}

std::vector<std::string> Message::Cases(std::string_view name) const {
  std::vector<std::string> out;
  auto walk = [&](auto& self, const std::vector<detail::Node>& nodes) -> void {
    for (const detail::Node& node : nodes) {
      // The node's own keys are gathered in a loop of their own, so that keys of a nested argument
      // with the same name come after them.
      for (const detail::MsgCase& c : node.cases) {
        if (node.text == name && std::find(out.begin(), out.end(), c.key) == out.end())
          out.push_back(c.key);
      }
      for (const detail::MsgCase& c : node.cases) self(self, c.nodes);
    }
  };
  walk(walk, nodes_);
  return out;
}

namespace detail {

base::Result<Message> parseMessage(std::string_view text) { return MessageParser(text).run(); }

}  // namespace detail

base::Result<Message> ParseMessage(std::string_view text) {
  detail::linkFormats();
  return detail::parseMessage(text);
}

Message MustParseMessage(std::string_view text) {
  base::Result<Message> m = ParseMessage(text);
  if (!m) base::Fatal(m.error().Message());
  return std::move(*m);
}

}  // namespace orvo::i18n
