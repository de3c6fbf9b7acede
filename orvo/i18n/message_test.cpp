/*
 * Tests the parser by writing its tree as compact text, and its failures by wording and byte
 * offset. Tables of messages go through parsed, which returns either the tree or the error as one
 * string, so both kinds can stand in the same table. Separate tests cover what that text leaves
 * out: the operands of exact keys, the SyntaxError payload and the nesting limit. The last ones
 * check the argument and case queries and the fatal path.
 */
#include "orvo/i18n/message.h"

#include <gtest/gtest.h>

namespace orvo::i18n {
namespace {

// A compact rendering of a parse tree: text "..." | {name} | # |
// {name,type[,style][,offset:N] key[...] ...}.
std::string tree(const std::vector<detail::Node>& nodes) {
  std::string out;
  for (const detail::Node& n : nodes) {
    switch (n.kind) {
      case detail::NodeKind::kText:
        out += "\"" + n.text + "\"";
        break;
      case detail::NodeKind::kNumberSign:
        out += "#";
        break;
      case detail::NodeKind::kArgument:
        out += "{" + n.text + "}";
        break;
      case detail::NodeKind::kNumber:
      case detail::NodeKind::kDate:
      case detail::NodeKind::kTime:
      case detail::NodeKind::kPlural:
      case detail::NodeKind::kOrdinal:
      case detail::NodeKind::kSelect: {
        // Indexed by the numeric value of NodeKind, so the order must follow the enum. The three
        // empty entries belong to the kinds handled above.
        static const char* kNames[] = {
            "", "", "", "number", "date", "time", "plural", "selectordinal", "select"};
        out += "{" + n.text + "," + kNames[int(n.kind)];
        if (!n.style.empty()) out += "," + n.style;
        // An offset of 0 is not shown, so a written "offset:0" looks the same as none.
        if (n.offset) out += ",offset:" + std::to_string(n.offset);
        for (const detail::MsgCase& c : n.cases) out += " " + c.key + "[" + tree(c.nodes) + "]";
        out += "}";
        break;
      }
    }
  }
  return out;
}

// Besides giving the tree, this checks that String returns the input unchanged for each message
// that parses.
std::string parsed(std::string_view text) {
  base::Result<Message> m = ParseMessage(text);
  if (!m) return "error: " + m.error().Message();
  EXPECT_EQ(m->String(), text);
  return tree(m->nodes());
}

TEST(Parse, Trees) {
  // The rows cover spacing that may be left out, as in "=0{none}one{#}", apostrophes in their
  // different roles, and nesting. In the select row with '#', the apostrophe is a syntax character
  // that can't start a key, so the parser fails at offset 12, right where the key should begin.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Hello", "\"Hello\""},
      {"Hello, {name}!", "\"Hello, \"{name}\"!\""},
      {"{n, plural, one {# file} other {# files}}",
       "{n,plural one[#\" file\"] other[#\" files\"]}"},
      {"Item #3", "\"Item #3\""},
      {"{n,plural,=0{none}one{#}other{#s}}", "{n,plural =0[\"none\"] one[#] other[#\"s\"]}"},
      {"{n, plural, offset:  1 =1 {just you} other {# others}}",
       "{n,plural,offset:1 =1[\"just you\"] other[#\" others\"]}"},
      {"{x, number, ::percent group-off }", "{x,number,::percent group-off}"},
      {"{x, number}", "{x,number}"},
      {"{d, date, ::yMMMd}", "{d,date,::yMMMd}"},
      {"{x, number, {a} 'q}'}", "{x,number,{a} 'q}'}"},
      {"I''m", "\"I'm\""},
      {"I'm", "\"I'm\""},
      {"'{name}'", "\"{name}\""},
      {"'{'", "\"{\""},
      {"it'", "\"it'\""},
      {"a'b", "\"a'b\""},
      {"'{never closed} {x}", "\"{never closed} {x}\""},
      {"'{a''b}'", "\"{a'b}\""},
      {"{n, plural, other {'#' #}}", "{n,plural other[\"# \"#]}"},
      {"{g, select, '#' {x} other {y}}",
       "error: i18n: expected a case of the select argument \"g\" at offset 12 of "
       "\"{g, select, '#' {x} other {y}}\""},
      {"{_tmp}{0}{名前}", "{_tmp}{0}{名前}"},
      {"{g, select, f {{n, plural, one {a} other {b}}} other {c}}",
       "{g,select f[{n,plural one[\"a\"] other[\"b\"]}] other[\"c\"]}"},
      {"{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}",
       "{n,selectordinal one[#\"st\"] two[#\"nd\"] few[#\"rd\"] other[#\"th\"]}"},
      {"{n, plural, =01 {a} other {b}}", "{n,plural =01[\"a\"] other[\"b\"]}"},
      {"{ n }", "{n}"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parsed(text), want) << text;
}

TEST(Parse, ExactKeysCarryTheirOperands) {
  base::Result<Message> m = ParseMessage("{n, plural, =0 {a} =01 {b} =1.50 {c} other {d}}");
  ASSERT_TRUE(m);
  const std::vector<detail::MsgCase>& cases = m->nodes()[0].cases;
  // Zero has the same operands as a default-constructed value.
  EXPECT_EQ(cases[0].exact, Operands{});
  // The leading zero survives in the key but not in the operands, which hold the integer 1.
  EXPECT_EQ(cases[1].exact.I, 1u);
  // The trailing zero counts: the operands carry both 50, the fraction as written, and 5, the
  // fraction without that zero.
  EXPECT_EQ(cases[2].exact, (Operands{1, 2, 1, 50, 5, 0}));
}

TEST(Parse, SyntaxErrors) {
  struct Case {
    std::string text;
    const char* err;
    int64_t offset;
  };
  std::string deep;
  // One level more than the parser allows. Each level needs two closing braces, one for the case
  // and one for the argument.
  for (int i = 0; i < 33; ++i) deep += "{n, plural, other {";
  deep += "x";
  for (int i = 0; i < 33; ++i) deep += "}}";
  // Each opening is 19 bytes long, so the parser stands at 33 * 19 = 627 when it enters the
  // message that is too deep. It never reaches the x.
  size_t deepStart = 33 * std::string("{n, plural, other {").size() - 0;
  // The offset is where the parser stood when it gave up, often behind the faulty word: "{01}"
  // gives 3, after the name. Where spaces were skipped first it lies after them, as in "{name x}"
  // with 6.
  const Case cases[] = {
      {"a}", "unmatched }", 1},
      {"{}", "an argument has no name", 1},
      {"{ , x}", "an argument has no name", 2},
      {"{01}", "\"01\" is not an argument name", 3},
      {"{1a}", "\"1a\" is not an argument name", 3},
      {"{name", "unclosed argument {name", 5},
      {"{name x}", "expected , or } after the argument name \"name\"", 6},
      {"{n,}", "the argument \"n\" has no type", 3},
      {"{n, numbr}",
       "unknown argument type \"numbr\" (want number, date, time, plural, selectordinal or select)",
       9},
      {"{n, number, }", "the number argument \"n\" has an empty style", 12},
      {"{n, number", "unclosed argument {n, number", 10},
      {"{n, number x}", "unclosed argument {n, number", 11},
      {"{n, number,", "unclosed style", 11},
      {"{n, number, 'abc}", "unclosed quote in a style", 12},
      {"{n, plural}", "expected , after plural", 10},
      {"{n, plural, offset:x other {}}", "offset: needs a number", 19},
      {"{n, plural, offset:1234567890123456 other {}}", "offset: needs a number", 35},
      {"{n, plural, offset :1 other {}}",
       "\"offset\" is not a plural category (zero, one, two, few, many, other)", 18},
      {"{n, plural, one {a}", "unclosed plural argument \"n\"", 19},
      {"{n, plural, one {a}}", "the plural argument \"n\" has no other case", 20},
      {"{g, select, a {x}}", "the select argument \"g\" has no other case", 18},
      {"{n, plural, =1. {a} other {b}}", "=1. is not a number", 15},
      {"{n, plural, =.5 {a} other {b}}", "=.5 is not a number", 15},
      {"{n, plural, = {a} other {b}}", "= is not a number", 13},
      {"{n, plural, {a} other {b}}", "expected a case of the plural argument \"n\"", 12},
      {"{n, plural, some {a} other {b}}",
       "\"some\" is not a plural category (zero, one, two, few, many, other)", 16},
      {"{n, plural, one {a} one {b} other {c}}", "the plural argument \"n\" has the case one twice",
       23},
      {"{n, plural, one a}", "expected { after the case one", 16},
      {"{n, plural, one", "expected { after the case one", 15},
      {"{n, plural, one {a", "unclosed case one", 18},
      {deep, "arguments nest too deep", int64_t(deepStart)},
  };
  for (const Case& c : cases) {
    base::Result<Message> m = ParseMessage(c.text);
    // An assertion that ends the test is needed, since the lines below read the error and the
    // payload pointer.
    ASSERT_FALSE(m) << c.text;
    const SyntaxError* error = base::As<SyntaxError>(m.error());
    ASSERT_NE(error, nullptr) << c.text;
    EXPECT_EQ(error->Err, c.err) << c.text;
    EXPECT_EQ(error->Offset, c.offset) << c.text;
    EXPECT_EQ(error->Message, c.text);
    // The general error text and the one made from the payload must agree, whichever a caller
    // prints.
    EXPECT_EQ(m.error().Message(), error->Error());
  }
}

// The innermost message sits at depth 32, exactly the limit. Together with the 33-level row above,
// this fixes the limit from both sides.
TEST(Parse, ThirtyTwoLevelsNest) {
  std::string text;
  for (int i = 0; i < 32; ++i) text += "{n, plural, other {";
  text += "#";
  for (int i = 0; i < 32; ++i) text += "}}";
  EXPECT_TRUE(ParseMessage(text).has_value());
}

TEST(Parse, ErrorTextQuotesTheMessage) {
  base::Result<Message> m = ParseMessage("a}\n");
  ASSERT_FALSE(m);
  // The newline appears as a backslash and an n, so the error stays on one line.
  EXPECT_EQ(m.error().Message(), "i18n: unmatched } at offset 1 of \"a}\\n\"");
}

TEST(Message, ArgsAndCases) {
  Message m = MustParseMessage("{a} {b, number} {a, select, x {{c}} other {}}");
  // The plain a comes first and keeps its place, but takes the kind of its later select use. c is
  // found inside a case and stays plain.
  EXPECT_EQ(m.Args(), (std::vector<Arg>{{"a", "select"}, {"b", "number"}, {"c", ""}}));
  Message typedFirst = MustParseMessage("{a, number} {a}");
  // In the opposite order the plain use must not clear the kind already known.
  EXPECT_EQ(typedFirst.Args(), (std::vector<Arg>{{"a", "number"}}));
  Message nested = MustParseMessage("{g, select, f {{n, plural, one {a} other {b}}} other {c}}");
  EXPECT_EQ(nested.Cases("g"), (std::vector<std::string>{"f", "other"}));
  // The search reaches n although it is nested in a case of g. The braces around a, b and c
  // enclose case text here, not arguments.
  EXPECT_EQ(nested.Cases("n"), (std::vector<std::string>{"one", "other"}));
  // An unknown name gives an empty list, not an error.
  EXPECT_EQ(nested.Cases("x"), std::vector<std::string>{});
}

TEST(MessageDeathTest, MustParseStopsOnSyntaxErrors) {
  // EXPECT_DEATH takes a regular expression, so the opening braces are escaped. The offset 5 is
  // the end of the text.
  EXPECT_DEATH(MustParseMessage("{oops"),
               "i18n: unclosed argument \\{oops at offset 5 of \"\\{oops\"");
}

}  // namespace
}  // namespace orvo::i18n
