/*
 * Checks the markdown lexer by spelling its tokens as text and comparing the exact state word. One
 * table holds lines that must begin and end in state 0, another holds runs of lines where each
 * line's state feeds the next. The remaining tests cover very long lines of unclosed openers and
 * the two limits of the state word: the capped fence length and the bits lent to the fence's
 * language.
 */
#include "orvo/ui/editor/markdown_lexer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "orvo/ui/editor/languages.h"

namespace orvo::editor {
namespace {

// Looked up by the value of TokenKind, so this list follows the enum's order and needs a new name
// at the same place as a new kind.
constexpr std::array<const char*, kTokenKinds> kMdKindNames = {
    "Text",   "Keyword",   "Type",    "Function", "Variable", "Property", "Constant",
    "Number", "String",    "Escape",  "Regexp",   "Comment",  "Operator", "Punctuation",
    "Tag",    "Attribute", "Meta",    "Heading",  "Emphasis", "Strong",   "Link",
    "Code",   "Inserted",  "Deleted", "Invalid"};

// The separator is "|", which is also a markdown character. A table bar therefore appears as
// "Punctuation:||Text", where the first bar is the token's text and the second the separator. A
// gap, an empty token or an uncovered tail fails here, before the strings are compared.
std::string mdSpelled(std::string_view line, const std::vector<Token>& toks) {
  std::string out;
  int64_t at = 0;
  for (const Token& t : toks) {
    EXPECT_GT(t.End, at) << line;
    if (!out.empty()) out += '|';
    out += kMdKindNames[static_cast<size_t>(t.Kind)];
    out += ':';
    out += line.substr(static_cast<size_t>(at), static_cast<size_t>(t.End - at));
    at = t.End;
  }
  EXPECT_EQ(at, static_cast<int64_t>(line.size())) << line;
  return out;
}

// These repeat constants that are private to the lexer's source, as do the shifts 41, 42 and 46
// written out below. A change of the state layout has to be made in both places.
constexpr uint64_t kFenceBit = uint64_t{1} << 40;
constexpr uint64_t kCommentBit = uint64_t{1} << 54;

// The name must be one that LanguageNamed knows, since the subtraction is meaningful for an entry
// of Languages() alone. The 1 added makes the position 1-based, as the lexer stores it.
uint64_t languageBits(std::string_view name) {
  const Language* lang = LanguageNamed(name);
  return static_cast<uint64_t>(lang - Languages().data() + 1) << 46;
}

TEST(EditorMarkdownLexer, SingleLines) {
  const markdownLexer md;
  struct Case {
    std::string_view line;
    std::string want;
  };
  // Every line here must leave state 0, so a line that opens a fence or leaves a comment open
  // belongs in AcrossLines. Several cases come in pairs around a limit: "#" against "#x", "~~a~~"
  // against "~a~", and "*a*" against "x * a*".
  const Case cases[] = {
      {"# Title", "Heading:# Title"},
      {"#", "Heading:#"},
      {"####### x", "Text:####### x"},
      {"#x", "Text:#x"},
      {"===", "Heading:==="},
      {"---", "Heading:---"},
      {"- -", "Heading:- -"},
      {"***", "Punctuation:***"},
      {"_ _ _", "Punctuation:_ _ _"},
      {"- a", "Punctuation:-|Text: a"},
      {"12) x", "Punctuation:12)|Text: x"},
      {"> > - [x] done",
       "Punctuation:>|Text: |Punctuation:>|Text: |Punctuation:-|Text: |Keyword:[x]|Text: done"},
      {"[ ] todo", "Keyword:[ ]|Text: todo"},
      {"a_b_c", "Text:a_b_c"},
      {"*a*", "Emphasis:*a*"},
      {"**a**", "Strong:**a**"},
      {"~~a~~", "Deleted:~~a~~"},
      {"~a~", "Text:~a~"},
      {"* a*", "Punctuation:*|Text: a*"},
      {"x * a*", "Text:x * a*"},
      {"[text](url)", "Link:[text]|String:(url)"},
      {"![alt][ref]", "Link:![alt]|String:[ref]"},
      {"<div>", "Tag:<div>"},
      {"<https://a.b> <a@b.c>", "Link:<https://a.b>|Text: |Link:<a@b.c>"},
      {"see https://x.y/z) ok", "Text:see |Link:https://x.y/z|Text:) ok"},
      {"a \\* b `c` d", "Text:a |Escape:\\*|Text: b |Code:`c`|Text: d"},
      {"``a`b`` `x", "Code:``a`b``|Text: `x"},
      {"| a | b |", "Punctuation:||Text: a |Punctuation:||Text: b |Punctuation:|"},
      {"[no close", "Text:[no close"},
      {"```js `x`", "Text:```js |Code:`x`"},
      {"    ```ruby", "Text:    ```ruby"},
      {"    # not", "Text:    # not"},
  };
  for (const Case& c : cases) {
    std::vector<Token> toks;
    EXPECT_EQ(md.Tokenize(c.line, 0, &toks), 0u) << c.line;
    EXPECT_EQ(mdSpelled(c.line, toks), c.want) << c.line;
  }
}

TEST(EditorMarkdownLexer, LongLineOfOpenersIsReadOnce) {
  // Each "[" or "<a" searched the rest of the line for its closer.
  constexpr size_t kBytes = 10'000'000;
  std::string brackets(kBytes, '[');
  // The loop adds two bytes at a time, so kBytes has to be even for the line to end at exactly
  // that length, which the expected token relies on.
  std::string tags;
  tags.reserve(kBytes);
  while (tags.size() < kBytes) tags += "<a";
  const markdownLexer md;
  for (const std::string* line : {&brackets, &tags}) {
    std::vector<Token> toks;
    md.Tokenize(*line, 0, &toks);
    // Each opener becomes Text on its own, and so does what stands between them. Merging turns ten
    // million bytes into a single token, so this also checks that rejected openers leave no seams.
    EXPECT_EQ(toks, (std::vector<Token>{{static_cast<int64_t>(kBytes), TokenKind::Text}}))
        << line->substr(0, 4);
  }
}

TEST(EditorMarkdownLexer, AcrossLines) {
  const markdownLexer md;
  struct Step {
    std::string_view line;
    std::string want;
    uint64_t state;  // after the line
  };
  // The whole word is compared, so the low 40 bits must be 0 too unless a step adds them, as the
  // Go raw string does with 34.
  const uint64_t rubyFence = kFenceBit | (uint64_t{3} << 42) | languageBits("ruby");
  const uint64_t luaFence =
      kFenceBit | (uint64_t{1} << 41) | (uint64_t{3} << 42) | languageBits("lua");
  // Each inner list is one document that starts from state 0. In the first, "``" is too short to
  // close a fence of three and goes to the Ruby tokenizer, while "````" is long enough and closes
  // it. In the third, four blanks of indent stop "```" from closing.
  const std::vector<std::vector<Step>> runs = {
      {{"```ruby", "Punctuation:```|Type:ruby", rubyFence},
       {"def x", "Keyword:def|Text: |Variable:x", rubyFence},
       {"``", "Text:``", rubyFence},
       {"````", "Punctuation:````", 0}},
      {{"~~~ lua {.x}", "Punctuation:~~~|Type: lua {.x}", luaFence},
       {"```", "Text:```", luaFence},
       {"~~~", "Punctuation:~~~", 0}},
      {{"```", "Punctuation:```", kFenceBit | (uint64_t{3} << 42)},
       {"plain", "Code:plain", kFenceBit | (uint64_t{3} << 42)},
       {"    ```", "Code:    ```", kFenceBit | (uint64_t{3} << 42)},
       {"```", "Punctuation:```", 0}},
      {{"a <!-- b", "Text:a |Comment:<!-- b", kCommentBit},
       {"still", "Comment:still", kCommentBit},
       {"c --> d", "Comment:c -->|Text: d", 0}},
      {{"<!-- a", "Comment:<!-- a", kCommentBit},
       {"--> x <!-- y", "Comment:-->|Text: x |Comment:<!-- y", kCommentBit}},
      {{"```` go", "Punctuation:````|Type: go",
        kFenceBit | (uint64_t{4} << 42) | languageBits("go")},
       // Three backticks open a Go raw string (form 3, mode 34) inside a
       // four-backtick fence; its state rides in the low bits.
       {"```", "String:```", kFenceBit | (uint64_t{4} << 42) | languageBits("go") | 34}},
  };
  for (const auto& run : runs) {
    uint64_t state = 0;
    for (const Step& s : run) {
      std::vector<Token> toks;
      state = md.Tokenize(s.line, state, &toks);
      EXPECT_EQ(mdSpelled(s.line, toks), s.want) << s.line;
      EXPECT_EQ(state, s.state) << s.line;
    }
  }
}

TEST(EditorMarkdownLexer, FenceLengthIsCappedAndBlockCommentsRideInLowBits) {
  const markdownLexer md;
  std::vector<Token> toks;
  // Twenty backticks are stored as 15. That is why the run of 15 at the end of this test closes
  // the fence although it is shorter than the opener.
  const std::string longFence(20, '`');
  uint64_t state = md.Tokenize(longFence + "c", 0, &toks);
  EXPECT_EQ((state >> 42) & 0xf, 15u);
  // Needed before every call that reuses the list: the lexer appends, and ends already covered by
  // the line before would be dropped.
  toks.clear();
  state = md.Tokenize("/* open", state, &toks);
  EXPECT_NE(state & ((uint64_t{1} << 40) - 1), 0u);  // C's comment state rides along
  toks.clear();
  // The C tokenizer gets its open comment back from the low bits. Had they been lost, "still"
  // would be read as code and not as part of the comment.
  state = md.Tokenize("still */ int x;", state, &toks);
  EXPECT_EQ(mdSpelled("still */ int x;", toks),
            "Comment:still */|Text: |Type:int|Text: |Variable:x|Punctuation:;");
  toks.clear();
  EXPECT_EQ(md.Tokenize(std::string(15, '`'), state, &toks), 0u);
}

}  // namespace
}  // namespace orvo::editor
