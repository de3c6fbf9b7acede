#pragma once

// ICU-style messages: literal text with apostrophe quoting, plain arguments,
// number, date and time arguments with an optional style or "::" skeleton,
// plural and ordinal arguments with offsets, exact cases and "#", and select
// arguments. ParseMessage gives a Message, an immutable tree that formats
// itself for a locale with named arguments; a syntax error names the fault
// and the byte offset where the parser stood.
//
//   base::Result<i18n::Message> m = i18n::ParseMessage("{n, plural, one {# file} other {#
//   files}}"); m->Format("en", {{"n", 3}});   // "3 files"
//
// Thread contract: parsing uses only its own state; a parsed Message is never
// changed and may be formatted from any number of threads at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/i18n/plural.h"
#include "orvo/i18n/value.h"

namespace orvo::i18n {

namespace detail {

enum class NodeKind : uint8_t {
  kText = 0,        // literal text
  kArgument = 1,    // {name}
  kNumberSign = 2,  // "#" in a plural or ordinal case
  kNumber = 3,
  kDate = 4,
  kTime = 5,
  kPlural = 6,
  kOrdinal = 7,
  kSelect = 8,
};

struct MsgCase;

struct Node {
  NodeKind kind = NodeKind::kText;
  std::string text;            // the literal text, or the argument name
  std::string style;           // number, date or time style, trimmed; "" when none
  int64_t offset = 0;          // plural and ordinal offset
  std::vector<MsgCase> cases;  // plural, ordinal and select cases in written order
};

struct MsgCase {
  std::string key;  // category, "=" and the number as written, or a select word
  Operands exact;   // operands of an exact key
  std::vector<Node> nodes;
};

}  // namespace detail

// An argument of a message and its kind: "", "number", "date", "time",
// "plural", "selectordinal" or "select".
struct Arg {
  std::string Name;
  std::string Kind;

  bool operator==(const Arg&) const = default;
};

// The payload of a parse failure; base::As<SyntaxError>(err) finds it.
struct SyntaxError {
  std::string Message;  // the whole message text
  int64_t Offset = 0;   // byte offset at which the parser found the fault
  std::string Err;      // what is wrong

  // "i18n: <Err> at offset <Offset> of <quoted Message>".
  std::string Error() const;
};

class Message {
 public:
  Message() = default;

  // The text exactly as parsed.
  const std::string& String() const { return source_; }
  const std::vector<detail::Node>& nodes() const { return nodes_; }

  // Every argument once, in order of first appearance (depth first); a name
  // first seen plain takes the kind of a later typed use.
  std::vector<Arg> Args() const;
  // The case keys of every argument named `name`, each once, in order.
  std::vector<std::string> Cases(std::string_view name) const;

  // The text for `locale`, whose plural rules choose the cases. A
  // pseudo-locale formats with English and then transforms. Never fails:
  // missing arguments show as "{name}", wrong kinds print as text.
  std::string Format(std::string_view locale, const Arguments& args = {}) const;
  // Formats with a separate message language (the catalog file's language),
  // whose plural rules choose the cases.
  std::string format(std::string_view locale, std::string_view language,
                     const Arguments& args) const;

 private:
  friend class MessageParser;
  std::string source_;
  std::vector<detail::Node> nodes_;
};

// Parses a message after linking the date and currency formatters into
// message formatting. The error carries a SyntaxError.
[[nodiscard]] base::Result<Message> ParseMessage(std::string_view text);

// As ParseMessage; stops the program with the error's text on a syntax error.
// For messages built into code.
Message MustParseMessage(std::string_view text);

namespace detail {
// The parse alone, without linking formatters; the catalog loader uses it.
[[nodiscard]] base::Result<Message> parseMessage(std::string_view text);
}  // namespace detail

}  // namespace orvo::i18n
