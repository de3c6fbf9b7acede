// Properties every tokenizer of the language table must keep, over a small
// snippet of each language and over lines of random bytes: tokens cover the
// line contiguously with no two neighbours of one kind, the state word keeps
// to its tokenizer's layout, and re-tokenizing from any line with its stored
// state gives what a pass from the top gave.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "orvo/ui/editor/languages.h"
#include "orvo/ui/editor/properties_test_support.h"

namespace orvo::editor {
namespace {

// Keyed by Language::Name, spelled exactly as in the table. The map is built on the first call and
// then shared. Most snippets carry a string or comment over a line break, so that the state
// between lines is not 0 and a restart has something to restore.
const std::map<std::string_view, std::string_view>& propertySnippets() {
  static const std::map<std::string_view, std::string_view> snippets = {
      {"Go", "package main\n/* a\nb */ func f() string {\n\treturn `raw\nstill` + \"s\\n\"\n}\n"},
      {"JavaScript",
       "const a = `x ${ {b: 1}.b + `in ${c}` }\ny` // t\nlet r = /a[/]b/g; @dec class C {}\n"},
      {"TypeScript", "type T = { a: void }\nconst s = `${`${`${x}`}`}`\n/* open\n*/ enum E {}\n"},
      {"JSON", "{\n  \"k\\\"q\": [1, 2.5e3, true, null],\n  \"s\": \"v\" // c\n}\n"},
      {"Python",
       "@d\ndef f(x):\n    s = f'''a {x}\n    {y}'''\n    return rb\"\\x\" + \"\"\"\n\"\"\"\n"},
      {"Rust",
       "/* a /* nested */\nstill */ fn f() -> Option<u8> {\n  let s = r#\"raw\n\"#; Some(1)\n}\n"},
      {"C", "#include <stdio.h>\nint main(void) { /* c\n */ return '\\0'; }\n"},
      {"C++", "auto s = R\"(raw\n)\"; // c\ntemplate <typename T> class X {};\n"},
      {"Java", "@Override\npublic String f() { return \"\"\"\n  text\"\"\"; }\n"},
      {"Kotlin", "val s = \"\"\"a ${b +\n {c}} $d\n\"\"\" /* /* n */ */\n"},
      {"Scala", "val s = s\"a ${b} $c\"\nval r = raw\"\"\"x\ny\"\"\" // c\n"},
      {"Swift", "#if os(macOS)\nlet s = \"\"\"\nline\n\"\"\" /* /* x */\n*/\n"},
      {"Dart", "var s = '''a ${b}\n$c''';\nvar r = r\"raw $x\";\n"},
      {"C#", "var s = $\"a {b}\";\nvar v = @\"multi\nline\"; #region x\n"},
      {"Shell", "if [ -n \"$HOME\" ]; then\n  echo \"a\nb ${x}\" 'q\nr'\nfi # done\n"},
      {"YAML", "key: yes\nlist:\n  - \"a\\\"b\"\n  - 'c' # note\n"},
      {"TOML", "[server]\nname = \"\"\"\nmulti\n\"\"\"\n'q' = 1 ; c\n"},
      {"SQL",
       "SELECT a FROM t WHERE b IS NULL; -- c\n/* x\n*/ insert into \"q\" values ('a\nb');\n"},
      {"R", "f <- function(x) { r\"(raw\n)\" %in% `b` }\n# c\n"},
      {"Ruby", "def f(x)\n  \"a #{x +\n 1} b\"\nend\n"},
      {"Lua", "local s = [[long\nstring]] --[[ block\ncomment ]] print('x')\n"},
      {"PHP", "<?php\n$a = \"x $b\ny\"; # c\n/* d\n*/ echo 'q';\n"},
      {"CSS", "a:hover { color: red; /* c\n d */ margin: -4px }\n@media x { .a { b: c } }\n"},
      {"HTML",
       "<!-- c\n--> <p class=\"a\nb\">x &amp; y</p>\n<script>let a = `x\ny`</script><style>a{\n}</"
       "style>\n"},
      {"XML", "<?xml version=\"1.0\"?>\n<![CDATA[ a\n]]> <a b='c\nd'/>\n"},
      {"Markdown",
       "# T\n```go\nfunc f() {\n/* x\n*/ }\n```\n> - [x] *a* <!-- c\n--> "
       "[l](u)\n~~~~\ncode\n~~~~\n"},
      {"Diff", "--- a\n+++ b\n@@ -1 +1 @@ f\n-x\n+y\n\\ No newline at end of file\n"},
      {"Dockerfile", "FROM alpine AS b\nRUN echo \"$X\" \\\n  && ls # c\n"},
      {"Makefile", ".PHONY: all\nall: $(OBJ)\n\t@echo \"$@\" # c\n"},
      {"Protobuf", "syntax = \"proto3\";\nmessage M { /* c\n*/ repeated int32 a = 1; }\n"},
      {"GraphQL", "query Q($a: Int!) @x {\n  ...F\n  \"\"\"doc\n  \"\"\" b\n}\n"},
      {"Zig", "const s = \\\\raw\n    \\\\more\n;\npub fn f() void {} // c\n"},
  };
  return snippets;
}

// A newline ends a line and does not start another, so "a\n\nb\n" gives "a", "" and "b" with no
// empty line at the end. Text after the last newline is kept as a line of its own, and empty text
// gives none.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      if (start < text.size()) lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// Tokenizes lines from the top, checking each line's tokens and state; the
// tokens and the state before each line are kept.
struct propertyPass {
  // Both vectors count from the line the pass started at: entry i belongs to line from + i, and
  // before[i] is the state that line was given.
  std::vector<std::vector<Token>> tokens;
  std::vector<uint64_t> before;
};

// The defaults give a pass from the top. With from = k and the state stored for line k, the same
// code replays the tail of the document, so a restarted pass goes through the same checks as the
// full one.
propertyPass runProperties(const Language& lang, const std::vector<std::string>& lines,
                           uint64_t start = 0, size_t from = 0) {
  propertyPass pass;
  uint64_t state = start;
  for (size_t i = from; i < lines.size(); i++) {
    const std::string& src = lines[i];
    pass.before.push_back(state);
    // The one call that can move state on to the next line. The value it was given is saved just
    // above, before it can change.
    std::vector<Token> toks = tokenizeExact(lang, src, state);
    EXPECT_EQ(tokensBroken(src, toks), "") << lang.Name << ": " << src;
    // The helpers describe a broken property as text, so the failure message says what went wrong
    // and not just that something did.
    EXPECT_EQ(stateBroken(lang, state), "") << src;
    pass.tokens.push_back(std::move(toks));
  }
  return pass;
}

// Restarts at every line but the first, whose pass is the full one itself. For 12 lines that makes
// 12 passes over 78 lines in all, so the cost grows with the square of the line count and the
// documents should stay short.
void expectRestartable(const Language& lang, const std::vector<std::string>& lines) {
  const propertyPass full = runProperties(lang, lines);
  for (size_t k = 1; k < lines.size(); k++) {
    const propertyPass again = runProperties(lang, lines, full.before[k], k);
    for (size_t i = k; i < lines.size(); i++) {
      // The restarted pass counts from k, hence the index i - k. A failed ASSERT leaves this
      // helper but not the test that called it, so the remaining languages are still checked.
      ASSERT_EQ(again.tokens[i - k], full.tokens[i]) << lang.Name << " from line " << k;
    }
  }
}

TEST(EditorTokenizerProperties, SnippetOfEveryLanguage) {
  // Together with the lookup below this makes the two tables match one to one: a language added
  // without a snippet fails here, and so does a snippet whose language is gone.
  ASSERT_EQ(propertySnippets().size(), Languages().size());
  for (const Language& lang : Languages()) {
    auto it = propertySnippets().find(lang.Name);
    // Fatal because the iterator is dereferenced next.
    ASSERT_NE(it, propertySnippets().end()) << lang.Name;
    expectRestartable(lang, splitLines(it->second));
  }
}

TEST(EditorTokenizerProperties, RandomByteLines) {
  // A fixed seed, and a generator whose sequence the standard defines, give the same lines on
  // every run, so a failure can be repeated.
  std::mt19937 rng(20260101);
  // Bytes weighted towards the delimiters the lexers react to.
  constexpr std::string_view interesting =
      "\"'`/*#<>!-[]{}()$@\\~_=:;.&%|\t \r\xc3\xa9\xff\x80\xe2";
  for (const Language& lang : Languages()) {
    for (int doc = 0; doc < 20; doc++) {
      std::vector<std::string> lines;
      for (int l = 0; l < 12; l++) {
        std::string line;
        // Lengths run from 0 to 39, so empty lines occur as well; they must carry an open string
        // or comment through.
        const int len = static_cast<int>(rng() % 40);
        for (int b = 0; b < len; b++) {
          // One draw serves twice: the remainder by 3 picks the group, and the bits from 8 up pick
          // the byte within it.
          const uint32_t r = rng();
          if (r % 3 == 0) {
            // Any byte value can come out, a NUL or a newline included. The line is not split
            // again, so a tokenizer may meet both inside a line.
            line += static_cast<char>(r >> 8);
          } else if (r % 3 == 1) {
            line += interesting[(r >> 8) % interesting.size()];
          } else {
            line += static_cast<char>('a' + (r >> 8) % 26);
          }
        }
        lines.push_back(std::move(line));
      }
      expectRestartable(lang, lines);
    }
  }
}

// States from elsewhere (a neighbour's, or a corrupt store) are read safely.
TEST(EditorTokenizerProperties, ForeignStatesAreHarmless) {
  // The 64-bit generator is used so that all bits of the state word vary, including those a
  // tokenizer's own layout leaves unused.
  std::mt19937_64 rng(7);
  for (const Language& lang : Languages()) {
    for (int i = 0; i < 50; i++) {
      const uint64_t state = rng();
      // Holds quotes, a block comment, a tag, backticks, "-->" and a brace, so a state that claims
      // to be inside one of these has a chance to meet its closer and go on behind it.
      constexpr std::string_view line = "x = \"a\" /* b */ <p> ``` --> }";
      std::vector<Token> toks;
      // The returned state is not looked at. What is asked of an arbitrary state is that the call
      // returns and its tokens reach exactly the end of the line.
      lang.Tokenizer->Tokenize(line, state, &toks);
      ASSERT_FALSE(toks.empty()) << lang.Name;
      EXPECT_EQ(toks.back().End, static_cast<int64_t>(line.size())) << lang.Name;
    }
  }
}

}  // namespace
}  // namespace orvo::editor
