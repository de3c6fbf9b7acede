/*
 * Runs one C-like lexer configuration over single lines and compares the tokens, spelled out as
 * text, with expected strings. A token stores its end and no start, so the spelling helper
 * rebuilds the starts and checks coverage on the way. Later tests feed the state word returned for
 * one line into the next, or pass in states the lexer did not produce. The last ones exercise the
 * token list, the word table and the dollar scan directly, with no lexer in between.
 */
#include "orvo/ui/editor/lexer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace orvo::editor {
namespace {

// Indexed by the numeric value of TokenKind, so the names must stand in the enum's order. A kind
// inserted in the middle of the enum shifts the names after it and makes correct tokens print
// wrongly.
constexpr std::array<const char*, kTokenKinds> kKindNames = {
    "Text",   "Keyword",   "Type",    "Function", "Variable", "Property", "Constant",
    "Number", "String",    "Escape",  "Regexp",   "Comment",  "Operator", "Punctuation",
    "Tag",    "Attribute", "Meta",    "Heading",  "Emphasis", "Strong",   "Link",
    "Code",   "Inserted",  "Deleted", "Invalid"};

// A C-like language with every switch the cases below need.
lexer cLike() {
  lexer l;
  l.lineComments = {"//"};
  l.blockComments = {{"/*", "*/"}};
  l.strings = {
      lexString{.open = "`",
                .close = "`",
                .escape = '\\',
                .multiline = true,
                .interpOpen = "${",
                .interpClose = "}"},
      lexString{.open = "\"", .close = "\"", .escape = '\\'},
      lexString{.open = "'", .close = "'", .prefix = "r"},
  };
  // A TokenKind in the list sets the kind for the words that follow it, so "if", "return" and
  // "select" become keywords and "true" a constant.
  l.words = words({TokenKind::Keyword, "if return select", TokenKind::Constant, "true"});
  l.calls = true;
  l.regexps = true;
  l.decorator = '@';
  l.directives = true;
  l.operators = "=+-*/<>!&|";
  return l;
}

// "Kind:text" for each token, joined by spaces; also checks the tokens leave
// no gap and end at the line's length.
std::string show(std::string_view line, const std::vector<Token>& toks) {
  std::string out;
  // The start of the current token, which is the end of the one before. Requiring End to be
  // greater rejects empty and backward tokens, and comparing with the line's size after the loop
  // rejects an uncovered tail.
  int64_t at = 0;
  for (const Token& t : toks) {
    EXPECT_GT(t.End, at) << line;
    if (!out.empty()) out += ' ';
    out += kKindNames[static_cast<size_t>(t.Kind)];
    out += ':';
    out += line.substr(static_cast<size_t>(at), static_cast<size_t>(t.End - at));
    at = t.End;
  }
  EXPECT_EQ(at, static_cast<int64_t>(line.size())) << line;
  return out;
}

// With a state pointer the word is read before the call and overwritten after it, so consecutive
// calls act as consecutive lines. Without one the line starts from state 0 and the resulting state
// is dropped.
std::string lexLine(const lexer& l, std::string_view line, uint64_t* state = nullptr) {
  std::vector<Token> toks;
  uint64_t st = l.Tokenize(line, state ? *state : 0, &toks);
  if (state) *state = st;
  return show(line, toks);
}

TEST(GenericLexer, TokenizesOneLine) {
  struct Case {
    std::string_view line;
    std::string want;
  };
  // A blank between words is itself a Text token, so "Text: " followed by the joining space shows
  // up as two blanks in the expected strings.
  const Case cases[] = {
      {"a.b(c)", "Variable:a Punctuation:. Function:b Punctuation:( Variable:c Punctuation:)"},
      {"x.if", "Variable:x Punctuation:. Property:if"},
      {"a / b / c",
       "Variable:a Text:  Operator:/ Text:  Variable:b Text:  Operator:/ Text:  Variable:c"},
      {"x = /a[/]b/gi", "Variable:x Text:  Operator:= Text:  Regexp:/a[/]b/gi"},
      {"(/x/)", "Punctuation:( Regexp:/x/ Punctuation:)"},
      {"1e-5 0x1p-3 1.5 .5 0b1010",
       "Number:1e-5 Text:  Number:0x1p-3 Text:  Number:1.5 Text:  Number:.5 Text:  Number:0b1010"},
      {"x..5", "Variable:x Punctuation:.. Number:5"},
      {"a=/*c*/", "Variable:a Operator:= Comment:/*c*/"},
      {"r'x' rx'y'", "String:r'x' Text:  Variable:rx Text:' Variable:y Text:'"},
      {"if true return", "Keyword:if Text:  Constant:true Text:  Keyword:return"},
      {"# include <x>", "Meta:# include Text:  Operator:< Variable:x Operator:>"},
      {"@a.b x", "Meta:@a.b Text:  Variable:x"},
      {"\"a\\\"b\" // c", "String:\"a Escape:\\\" String:b\" Text:  Comment:// c"},
      {"`a${ {a:1}.a }b`",
       "String:`a Escape:${ Text:  Punctuation:{ Variable:a Text:: Number:1 Punctuation:}. "
       "Property:a Text:  Escape:} "
       "String:b`"},
      {"é1 ü", "Variable:é1 Text:  Variable:ü"},
  };
  const lexer l = cLike();
  for (const Case& c : cases) EXPECT_EQ(lexLine(l, c.line), c.want) << c.line;
}

// No time is measured here. The lines hold over a million bytes, so a scan that restarts for each
// opener shows as a test that takes far too long.
TEST(GenericLexer, LongLinesAreReadOnce) {
  auto repeat = [](std::string_view piece, size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (size_t i = 0; i < count; i++) out += piece;
    return out;
  };
  constexpr size_t kCount = 500'000;
  struct Case {
    std::string line;
    // The token count, and the tokens at the start and the end.
    size_t tokens;
    // The numbers are end offsets. In the first case the blanks end at 500,000, the one directive
    // "#a" at 500,002 and the next "#" at 500,003. One blank token, one Meta token and two tokens
    // for each of the remaining 499,999 pairs make 2 * kCount.
    std::vector<Token> first;
    Token last;
  };
  const Case cases[] = {
      // Each "#" after the first looked back over the blanks for a directive.
      {std::string(kCount, ' ') + repeat("#a", kCount),
       2 * kCount,
       {{kCount, TokenKind::Text}, {kCount + 2, TokenKind::Meta}, {kCount + 3, TokenKind::Text}},
       {3 * kCount, TokenKind::Variable}},
      // Each "/" was an expression read to the line's end for its closing "/";
      // the last one, outside the class of all before it, closes.
      {repeat("/[", kCount) + "/x/",
       2 * kCount + 1,
       {{1, TokenKind::Operator}, {2, TokenKind::Punctuation}, {3, TokenKind::Operator}},
       {2 * kCount + 3, TokenKind::Regexp}},
  };
  const lexer l = cLike();
  for (const Case& c : cases) {
    std::vector<Token> toks;
    l.Tokenize(c.line, 0, &toks);
    // This has to be fatal, since the lines below read the first three tokens and the last one.
    // The message is cut to 40 bytes because the whole line is huge.
    ASSERT_EQ(toks.size(), c.tokens) << c.line.substr(0, 40);
    EXPECT_EQ(std::vector<Token>(toks.begin(), toks.begin() + c.first.size()), c.first);
    EXPECT_EQ(toks.back(), c.last);
  }
}

TEST(GenericLexer, CarriesStateAcrossLines) {
  const lexer l = cLike();
  uint64_t state = 0;
  EXPECT_EQ(lexLine(l, "a /* b", &state), "Variable:a Text:  Comment:/* b");
  EXPECT_EQ(lexLine(l, "", &state), "");
  // The low byte of the state is the mode: 0 is plain code, and 1 here is the open block comment.
  EXPECT_EQ(state & 0xff, 1u) << "an empty line keeps the open comment";
  EXPECT_EQ(lexLine(l, "c */ d", &state), "Comment:c */ Text:  Variable:d");
  EXPECT_EQ(state, 0u);

  EXPECT_EQ(lexLine(l, "\"open", &state), "String:\"open");
  EXPECT_EQ(state, 0u) << "a single-line string ends with its line";

  EXPECT_EQ(lexLine(l, "`a ${ f(", &state), "String:`a  Escape:${ Text:  Function:f Punctuation:(");
  EXPECT_EQ(state & 0xff, 0u);
  // Bits 16 to 23 describe the embedded expression while the low byte is back at 0, because the
  // text inside "${" is lexed as code. The next line closes the call, then the expression, then
  // the string, and so ends at 0.
  EXPECT_EQ((state >> 16) & 0xff, 1u << 3) << "the embedded expression is carried with mode 0";
  EXPECT_EQ(lexLine(l, ") } b`", &state), "Punctuation:) Text:  Escape:} String: b`");
  EXPECT_EQ(state, 0u);
  std::vector<Token> deep;
  // The fourth "${" is still coloured as an Escape, but the state stays below bit 40.
  // markdownLexer relies on that width, as it keeps 40 bits for the language inside a fence.
  const uint64_t fourDeep = l.Tokenize("`${`${`${`${", 0, &deep);
  EXPECT_EQ(fourDeep >> 40, 0u) << "a fourth embedded expression is not entered";
  EXPECT_EQ(show("`${`${`${`${", deep),
            "String:` Escape:${ String:` Escape:${ String:` Escape:${ String:` Escape:${");
}

TEST(GenericLexer, NestsCommentsOnlyWhenAsked) {
  lexer l = cLike();
  EXPECT_EQ(lexLine(l, "/* a /* b */ c */"),
            "Comment:/* a /* b */ Text:  Variable:c Text:  Operator:*/");
  l.nestComments = true;
  EXPECT_EQ(lexLine(l, "/* a /* b */ c */ d"), "Comment:/* a /* b */ c */ Text:  Variable:d");
}

TEST(GenericLexer, FoldsCaseForWordLookup) {
  lexer l = cLike();
  EXPECT_EQ(lexLine(l, "SELECT"), "Variable:SELECT");
  // The table holds "select" in lower case. Folding affects the lookup and not the token, which
  // still covers the text as written.
  l.foldCase = true;
  EXPECT_EQ(lexLine(l, "SELECT"), "Keyword:SELECT");
}

TEST(GenericLexer, ReadsForeignStateAsCode) {
  const lexer l = cLike();
  std::vector<Token> toks;
  const uint64_t junk[] = {0x7f, 0xff, uint64_t{0xf8} << 16, ~uint64_t{0}};
  for (uint64_t state : junk) {
    toks.clear();
    EXPECT_EQ(l.Tokenize("a", state, &toks), 0u) << state;
    EXPECT_EQ(show("a", toks), "Variable:a");
  }
}

// Traced: 2 and 4 merge into one Keyword token ending at 4, the String ends 3 and 4 are already
// covered and dropped, and 6 starts a String token over bytes 4 to 6. markdownLexer leans on this
// when it adds an end that may already be reached.
TEST(TokenList, AddMergesAndIgnoresCoveredEnds) {
  std::vector<Token> toks;
  lexOut out{&toks};
  out.add(2, TokenKind::Keyword);
  out.add(4, TokenKind::Keyword);
  out.add(3, TokenKind::String);
  out.add(4, TokenKind::String);
  out.add(6, TokenKind::String);
  EXPECT_EQ(toks, (std::vector<Token>{{4, TokenKind::Keyword}, {6, TokenKind::String}}));
}

// Words ahead of the first kind get Text. "for" appears under Keyword and then under Type, and the
// later entry wins, so the table has five words and not six.
TEST(TokenList, WordsTakesTheLastKindOfAWord) {
  wordTable t = words({"plain", TokenKind::Keyword, "if  else\tfor", TokenKind::Type, "int for"});
  EXPECT_EQ(t.at("plain"), TokenKind::Text);
  EXPECT_EQ(t.at("else"), TokenKind::Keyword);
  EXPECT_EQ(t.at("for"), TokenKind::Type);
  EXPECT_EQ(t.size(), 5u);
}

TEST(TokenList, DollarEnd) {
  struct Case {
    std::string_view line;
    size_t want;
  };
  // The result is the offset just past the expansion that starts at 0. "$HOME/x" gives 5 because
  // the name stops at the slash, an unclosed "${open" runs to the line's end at 6, and a "$" with
  // nothing usable after it counts as itself alone, giving 1.
  const Case cases[] = {{"$HOME/x", 5}, {"${a b}c", 6}, {"${open", 6}, {"$?x", 2},
                        {"$1", 2},      {"$ x", 1},     {"$", 1}};
  for (const Case& c : cases) EXPECT_EQ(dollarEnd(c.line, 0), c.want) << c.line;
}

}  // namespace
}  // namespace orvo::editor
