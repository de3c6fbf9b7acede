/*
 * Checks the special lexers by writing their tokens out as text and comparing that with the
 * expected spelling. Table cases go through expectLines, which calls spelled, so each also checks
 * that the tokens cover the line. Small base lexers stand under JSON and TOML and inside markup,
 * which keeps the tests independent of the language table. State words are checked directly for
 * CSS, and by running lines in sequence for markup.
 */
#include "orvo/ui/editor/special.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace orvo::editor {
namespace {

// Indexed by the numeric value of the kind, so the order must follow TokenKind. A name too many
// fails to compile, but one too few leaves a null pointer at the end.
constexpr std::array<const char*, kTokenKinds> kSpecialKindNames = {
    "Text",   "Keyword",   "Type",    "Function", "Variable", "Property", "Constant",
    "Number", "String",    "Escape",  "Regexp",   "Comment",  "Operator", "Punctuation",
    "Tag",    "Attribute", "Meta",    "Heading",  "Emphasis", "Strong",   "Link",
    "Code",   "Inserted",  "Deleted", "Invalid"};

// "Kind:text" per token, joined by "|"; checks the tokens are contiguous,
// end at the line's length and never repeat a kind side by side.
std::string spelled(std::string_view line, const std::vector<Token>& toks) {
  // The checks are EXPECTs, so a broken list is still spelled out and the comparison in the caller
  // shows it.
  std::string out;
  int64_t at = 0;
  for (size_t i = 0; i < toks.size(); i++) {
    const Token& t = toks[i];
    EXPECT_GT(t.End, at) << line;
    if (i > 0) {
      EXPECT_NE(toks[i - 1].Kind, t.Kind) << line;
    }
    if (!out.empty()) out += '|';
    out += kSpecialKindNames[static_cast<size_t>(t.Kind)];
    out += ':';
    out += line.substr(static_cast<size_t>(at), static_cast<size_t>(t.End - at));
    at = t.End;
  }
  EXPECT_EQ(at, static_cast<int64_t>(line.size())) << line;
  return out;
}

// want is the spelling from spelled, and is empty for a line without tokens.
struct lexCase {
  std::string_view line;
  uint64_t state;
  std::string want;
};

// Every case starts from its own state and the returned state is discarded, so cases do not depend
// on their order.
void expectLines(const Tokenizer& lex, std::initializer_list<lexCase> cases) {
  for (const lexCase& c : cases) {
    std::vector<Token> toks;
    lex.Tokenize(c.line, c.state, &toks);
    EXPECT_EQ(spelled(c.line, toks), c.want) << c.line;
  }
}

lexer jsonBase() {
  lexer l;
  // The escape makes the base split a key such as "a\"b" into several tokens, which jsonLexer has
  // to join again.
  l.strings = {lexString{.open = "\"", .close = "\"", .escape = '\\'}};
  l.words = words({TokenKind::Constant, "true false null"});
  return l;
}

lexer tomlBase() {
  lexer l;
  l.lineComments = {"#"};
  // The two multiline forms can leave a string open at the end of a line, which gives the nonzero
  // state the TOML test needs.
  l.strings = {
      lexString{.open = "\"\"\"", .close = "\"\"\"", .escape = '\\', .multiline = true},
      lexString{.open = "'''", .close = "'''", .multiline = true},
      lexString{.open = "\"", .close = "\"", .escape = '\\'},
      lexString{.open = "'", .close = "'"},
  };
  l.words = words({TokenKind::Constant, "true false"});
  l.operators = "=";
  return l;
}

// A small script language for the markup lexer to hand content to.
lexer scriptBase() {
  lexer l;
  l.lineComments = {"//"};
  // The block comment gives this lexer something to carry over a line break, so the markup test
  // can see the embedded state survive.
  l.blockComments = {{"/*", "*/"}};
  l.strings = {lexString{.open = "\"", .close = "\"", .escape = '\\'}};
  l.words = words({TokenKind::Keyword, "let"});
  l.operators = "=<>";
  return l;
}

// Covers an escaped key with blanks before its colon, array strings that stay String, a string at
// the end of the line with no colon, and a key that starts the line.
TEST(EditorSpecialLexers, JsonMarksKeys) {
  expectLines(jsonLexer{jsonBase()},
              {
                  {R"({"a\"b"  : 1,)", 0,
                   R"(Punctuation:{|Property:"a\"b"|Text:  : |Number:1|Punctuation:,)"},
                  {R"(["x", "y"])", 0,
                   R"(Punctuation:[|String:"x"|Punctuation:,|Text: |String:"y"|Punctuation:])"},
                  {R"(  "k")", 0, R"(Text:  |String:"k")"},
                  {R"("k": true)", 0, R"(Property:"k"|Text:: |Constant:true)"},
              });
}

// A quoted key keeps String, and the blanks around "=" stay outside the Property range.
TEST(EditorSpecialLexers, TomlMarksHeadersAndKeys) {
  const tomlLexer toml{tomlBase()};
  expectLines(toml, {
                        {"[a.b]   # note", 0, "Type:[a.b]|Text:   |Comment:# note"},
                        {"[[items]]", 0, "Type:[[items]]"},
                        {"name = 'x'", 0, "Property:name|Text: |Operator:=|Text: |String:'x'"},
                        {"a.b = 1", 0, "Property:a.b|Text: |Operator:=|Text: |Number:1"},
                        {"'quoted' = 1", 0, "String:'quoted'|Text: |Operator:=|Text: |Number:1"},
                    });
  // A line inside a multi-line string keeps the generic lexer's tokens.
  std::vector<Token> toks;
  const uint64_t open = toml.Tokenize(R"(s = """)", 0, &toks);
  // With a state of 0 the next check would prove nothing, since "k = v" would then be read as a
  // key; hence ASSERT, which ends the test.
  ASSERT_NE(open, 0u);
  toks.clear();
  toml.Tokenize("k = v", open, &toks);
  EXPECT_EQ(spelled("k = v", toks), "String:k = v");
}

// "color: red" from state 0 and the declarations from inBraces show that the same colon changes
// meaning with the depth: outside braces it begins a Keyword, inside it opens a value.
TEST(EditorSpecialLexers, CssRules) {
  const cssLexer css;
  // Depth 1 in bits 8-15 with no open comment, as if an earlier line had ended after one "{".
  constexpr uint64_t inBraces = 1 << 8;
  expectLines(
      css,
      {
          {"a:hover { color: red; }", 0,
           "Tag:a|Keyword::hover|Text: |Punctuation:{|Text: |Property:color|Punctuation::|Text: "
           "|Constant:red|Punctuation:;|Text: |Punctuation:}"},
          {"color: red", 0, "Tag:color|Keyword::|Text: |Tag:red"},
          {"background: url(a://b.png)", inBraces,
           "Property:background|Punctuation::|Text: |Function:url|Punctuation:(|Constant:a|"
           "Keyword::|Operator://|Constant:b|Operator:.|Constant:png|Punctuation:)"},
          {"margin: -4px", inBraces, "Property:margin|Punctuation::|Text: |Number:-4px"},
          {"width: calc(100% - var(--gap))", inBraces,
           "Property:width|Punctuation::|Text: |Function:calc|Punctuation:(|Number:100%|Text: "
           "|Constant:-|Text: |Function:var|Punctuation:(|Variable:--gap|Punctuation:))"},
          {"#main .item, @media", 0,
           "Type:#main|Text: |Type:.item|Punctuation:,|Text: |Keyword:@media"},
          {"c: #fff !important; // x", inBraces,
           "Property:c|Punctuation::|Text: |Number:#fff|Text: |Keyword:!important|Punctuation:;|"
           "Text: |Comment:// x"},
          {"a { b: 'x;y' }", 0,
           "Tag:a|Text: |Punctuation:{|Text: |Property:b|Punctuation::|Text: |String:'x;y'|Text: "
           "|Punctuation:}"},
          {"end */ p", 1, "Comment:end */|Text: |Tag:p"},
      });
}

TEST(EditorSpecialLexers, CssLongLineIsReadOnce) {
  // Each colon of a rule looked for a "{" over the rest of the line.
  constexpr size_t kPairs = 5'000'000;
  std::string line = "a{";
  line.reserve(2 + 2 * kPairs + 3);
  for (size_t i = 0; i < kPairs; i++) line += ":;";
  line += "b:c";
  std::vector<Token> toks;
  cssLexer().Tokenize(line, 0, &toks);
  const int64_t n = static_cast<int64_t>(line.size());
  // The "{" and all the ":;" pairs are Punctuation and merge into one token from 1 to n - 3. The
  // last three bytes, "b:c", then give a Property, its colon and a Constant.
  const std::vector<Token> want = {{1, TokenKind::Tag},
                                   {n - 3, TokenKind::Punctuation},
                                   {n - 2, TokenKind::Property},
                                   {n - 1, TokenKind::Punctuation},
                                   {n, TokenKind::Constant}};
  EXPECT_EQ(toks, want);
}

// Checks the returned word as a whole, so a stray bit outside the comment flag and the depth fails
// too.
TEST(EditorSpecialLexers, CssStateCarriesCommentAndDepth) {
  const cssLexer css;
  struct Case {
    std::string_view line;
    uint64_t in;
    uint64_t out;
  };
  const Case cases[] = {
      {"a { /* open", 0, 1 | (1 << 8)}, {"still", 1 | (1 << 8), 1 | (1 << 8)},
      {"*/ }", 1 | (1 << 8), 0},        {"}}}", 0, 0},  // never below zero
      {"{", 255 << 8, 255 << 8},                        // stays at the top
      {"x", 0xffff'0000'0000'0000, 0},                  // foreign bits are dropped
  };
  // The tokens are not looked at here, only the state that comes back.
  for (const Case& c : cases) {
    std::vector<Token> toks;
    EXPECT_EQ(css.Tokenize(c.line, c.in, &toks), c.out) << c.line;
  }
}

// In the style case the "{}" from the CSS lexer and the "</" from markup are both Punctuation, so
// they merge across the border between the two lexers.
TEST(EditorSpecialLexers, MarkupRules) {
  const lexer js = scriptBase();
  const cssLexer css;
  const markupLexer html(true, &js, &css);
  // With html unset the script tag gets no content kind, so "let x" stays plain text.
  const markupLexer xml(false);
  expectLines(html,
              {
                  {"<a href='x'>", 0,
                   "Punctuation:<|Tag:a|Text: |Attribute:href|Operator:=|String:'x'|Punctuation:>"},
                  {"<script>let x = 1</script>", 0,
                   "Punctuation:<|Tag:script|Punctuation:>|Keyword:let|Text: |Variable:x|Text: "
                   "|Operator:=|Text: |Number:1|Punctuation:</|Tag:script|Punctuation:>"},
                  {"<SCRIPT>let</SCRIPT>", 0,
                   "Punctuation:<|Tag:SCRIPT|Punctuation:>|Keyword:let|Punctuation:</"
                   "|Tag:SCRIPT|Punctuation:>"},
                  {"<style>a{}</style>", 0,
                   "Punctuation:<|Tag:style|Punctuation:>|Tag:a|Punctuation:{}</"
                   "|Tag:style|Punctuation:>"},
                  {"a &amp; b & c &#x27;", 0, "Text:a |Escape:&amp;|Text: b & c |Escape:&#x27;"},
                  {"<!-- c --> <?xml v?> <br/>", 0,
                   "Comment:<!-- c -->|Text: |Meta:<?xml|Text: |Attribute:v?|Punctuation:>|Text: "
                   "|Punctuation:<|Tag:br|Punctuation:/>"},
                  {"<![CDATA[x]]>y", 0, "String:<![CDATA[x]]>|Text:y"},
              });
  expectLines(xml, {
                       {"<script>let x</script>", 0,
                        "Punctuation:<|Tag:script|Punctuation:>|Text:let x|Punctuation:</"
                        "|Tag:script|Punctuation:>"},
                   });
}

// The runs break a line inside an attribute value, an inner block comment, a markup comment and a
// tag before its ">". The last shows that the content kind survives until the ">" arrives on the
// next line.
TEST(EditorSpecialLexers, MarkupCarriesModesAcrossLines) {
  const lexer js = scriptBase();
  const markupLexer html(true, &js);
  struct Step {
    std::string_view line;
    std::string want;
  };
  // Each sequence runs from state 0, each line taking the state of the last.
  const std::vector<std::vector<Step>> runs = {
      {{"<a title=\"one", "Punctuation:<|Tag:a|Text: |Attribute:title|Operator:=|String:\"one"},
       {"two\" b>", "String:two\"|Text: |Attribute:b|Punctuation:>"}},
      {{"<script>let s = /* a",
        "Punctuation:<|Tag:script|Punctuation:>|Keyword:let|Text: "
        "|Variable:s|Text: |Operator:=|Text: |Comment:/* a"},
       {"b */ x</Script> t",
        "Comment:b */|Text: |Variable:x|Punctuation:</|Tag:Script|"
        "Punctuation:>|Text: t"}},
      {{"<!-- a", "Comment:<!-- a"},
       {"b --><p>", "Comment:b -->|Punctuation:<|Tag:p|Punctuation:>"}},
      {{"<script", "Punctuation:<|Tag:script"}, {">let", "Punctuation:>|Keyword:let"}},
  };
  for (const auto& run : runs) {
    // Reset for each run, so no sequence inherits an open construct from the one before.
    uint64_t state = 0;
    for (const Step& s : run) {
      std::vector<Token> toks;
      state = html.Tokenize(s.line, state, &toks);
      EXPECT_EQ(spelled(s.line, toks), s.want) << s.line;
    }
  }
  std::vector<Token> toks;
  // Mode 3 is a double-quoted value. Masking the low four bits leaves the other fields out of the
  // comparison.
  EXPECT_EQ(html.Tokenize("<a title=\"one", 0, &toks) & 0xf, 3u);
}

TEST(EditorSpecialLexers, Diff) {
  // Wraps the plain function as a Tokenizer, so that expectLines can take it.
  const TokenizerFunc diff(tokenizeDiff);
  expectLines(
      diff, {
                {"@@ -1,2 +1,3 @@ func main()", 0, "Keyword:@@ -1,2 +1,3 @@|Function: func main()"},
                {"@@ -1 +1 @@", 0, "Keyword:@@ -1 +1 @@"},
                {"@@ broken", 0, "Keyword:@@ broken"},
                {"\\ No newline at end of file", 0, "Comment:\\ No newline at end of file"},
                {"--- a/x", 0, "Meta:--- a/x"},
                {"+++ b/x", 0, "Meta:+++ b/x"},
                {"diff --git a b", 0, "Meta:diff --git a b"},
                {"rename from x", 0, "Meta:rename from x"},
                {"+added", 0, "Inserted:+added"},
                {"> new", 0, "Inserted:> new"},
                {"-gone", 0, "Deleted:-gone"},
                {"< old", 0, "Deleted:< old"},
                {" same", 0, "Text: same"},
                {"", 0, ""},
            });
}

// Calls the free functions directly, on edge cases the lexer tests do not single out.
TEST(EditorSpecialLexers, Helpers) {
  const std::vector<Token> toks = {
      {3, TokenKind::Keyword}, {6, TokenKind::Text}, {9, TokenKind::Keyword}};
  // The range has the kind of its neighbours, so the pieces ending at 2, 3, 6, 7 and 9 merge into
  // a single token.
  EXPECT_EQ(relabel(toks, 2, 7, TokenKind::Keyword), (std::vector<Token>{{9, TokenKind::Keyword}}));
  const std::vector<Token> cut = {
      {2, TokenKind::Keyword}, {7, TokenKind::Type}, {9, TokenKind::Keyword}};
  // With another kind the first and last tokens are cut at 2 and 7, and the middle one is covered
  // completely.
  EXPECT_EQ(relabel(toks, 2, 7, TokenKind::Type), cut);
  EXPECT_EQ(toks.size(), 3u);

  EXPECT_TRUE(cssSelectorAhead("a:hover {"));
  EXPECT_TRUE(cssSelectorAhead("x {;"));
  // Without any "{" the answer is false, whether or not a ";" is there.
  EXPECT_FALSE(cssSelectorAhead(": red; }"));
  EXPECT_FALSE(cssSelectorAhead("none"));

  EXPECT_EQ(indexFold("x</SCRIPT>", "</script"), 1);
  // The pattern is longer than the text, so no offset is tried.
  EXPECT_EQ(indexFold("abc", "</script"), -1);
  EXPECT_EQ(indexFold("STRASSE", "strasse"), 0);
  // The two bytes are not valid UTF-8; the search goes past them, and the result counts bytes,
  // hence 2.
  EXPECT_EQ(indexFold("\xff\xfe</Style", "</style"), 2);
  EXPECT_EQ(indexFold("", ""), 0);
}

}  // namespace
}  // namespace orvo::editor
