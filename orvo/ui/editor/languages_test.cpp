/*
 * Checks the language table through its public lookups, and the keyword lists through real
 * tokenizers. The first two tests pin which text finds which record, then the table's size, order
 * and shared parts, and gather names and extensions to prove that no key is claimed twice. The
 * last test counts the words of the keyword lists and lexes short lines with lexOne and kindOfWord
 * to see which kind a word receives. Exact counts are used throughout, so adding or removing an
 * entry means changing the number here as well.
 */
#include "orvo/ui/editor/languages.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "orvo/ui/editor/keywords.h"

namespace orvo::editor {
namespace {

// Turns a miss into an empty string, so that unknown texts can stand in the same case table as
// hits, under an empty wanted name.
std::string foundName(std::string_view text) {
  const Language* lang = LanguageNamed(text);
  return lang ? lang->Name : "";
}

TEST(EditorLanguages, LookupByNameAliasAndExtension) {
  struct Case {
    std::string want;
    std::vector<std::string_view> texts;
  };
  // The last row holds the misses. ".go" fails because extensions are looked up without their dot,
  // and "Gemfile" because whole file names are no keys.
  const Case cases[] = {
      {"Go", {" Go ", "GOLANG", "golang", "go"}},
      {"Python", {"py", "python3", "pyi"}},
      {"TypeScript", {"ts", "tsx", "mts"}},
      {"JavaScript", {"jsx", "mjs", "node", "js", "cjs"}},
      {"C", {"h", "c"}},
      {"C++", {"m", "mm", "hpp", "ino", "objc", "objective-c", "cpp", "c++"}},
      {"C#", {"cs", "csharp", "c#"}},
      {"Shell", {"sh", "bash", "zsh", "fish", "console", "shellscript", "ksh"}},
      {"XML", {"svg", "plist", "xml"}},
      {"HTML", {"vue", "svelte", "html"}},
      {"CSS", {"scss", "less", "sass"}},
      {"TOML", {"ini", "cfg", "conf", "properties"}},
      {"JSON", {"json5", "jsonc", "webmanifest"}},
      {"YAML", {"yml"}},
      {"Diff", {"patch", "udiff", "rej"}},
      {"Dockerfile", {"docker", "dockerfile"}},
      {"Makefile", {"make", "mk", "makefile"}},
      {"Protobuf", {"proto"}},
      {"GraphQL", {"gql"}},
      {"Zig", {"zon"}},
      {"R", {"r"}},
      {"Scala", {"sc"}},
      {"SQL", {"postgres", "postgresql", "mysql", "plsql", "sqlite"}},
      {"Markdown", {"md", "MARKDOWN"}},
      {"",
       {".go", "Gemfile", "Makefile.am", "README", "", "   ", "text", "txt", "plaintext", "cobol"}},
  };
  for (const Case& c : cases) {
    for (std::string_view text : c.texts) EXPECT_EQ(foundName(text), c.want) << "'" << text << "'";
  }
  // These compare addresses rather than names: an alias and the name must lead to one record, not
  // to equal copies.
  EXPECT_EQ(LanguageNamed("golang"), LanguageNamed("Go"));
  EXPECT_EQ(LanguageNamed("ruby"), LanguageNamed("ruby"));
}

TEST(EditorLanguages, TableShape) {
  const std::vector<Language>& langs = Languages();
  // Fatal on failure, since the fixed indexes read below need a table of this size.
  ASSERT_EQ(langs.size(), 32u);
  EXPECT_EQ(langs.front().Name, "Go");
  // Index 25 is stored by the markdown lexer as position 26, so an entry inserted before it would
  // change the meaning of stored positions.
  EXPECT_EQ(langs[25].Name, "Markdown");
  EXPECT_EQ(langs.back().Name, "Zig");
  EXPECT_EQ(&Languages(), &langs);

  std::set<std::string> names;
  std::map<std::string, std::string> extensions;  // without the dot, to the owner's name
  size_t extensionCount = 0;
  for (const Language& l : langs) {
    EXPECT_NE(l.Tokenizer, nullptr) << l.Name;
    std::string lower = l.Name;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(names.insert(lower).second) << l.Name;
    for (const std::string& ext : l.Extensions) {
      // Must stop the test on failure, because the next lines read the first character and cut it
      // off.
      ASSERT_GE(ext.size(), 2u);
      EXPECT_EQ(ext[0], '.');
      // emplace refuses a key that is already there, so an extension listed by two languages fails
      // here.
      EXPECT_TRUE(extensions.emplace(ext.substr(1), lower).second) << ext;
      extensionCount++;
    }
    for (const std::string* pattern : {&l.IncreaseIndent, &l.DecreaseIndent, &l.Imports}) {
      if (pattern->empty()) continue;
      // The table keeps these patterns as plain text, so a syntax error would otherwise show up
      // only where they are applied. Quiet stops RE2 from logging; the message below carries the
      // error instead.
      RE2 re(*pattern, RE2::Quiet);
      EXPECT_TRUE(re.ok()) << l.Name << ": " << *pattern << ": " << re.error();
    }
  }
  EXPECT_EQ(extensionCount, 95u);
  // An extension may equal its own language's name, as "go" does for Go. Equal to another
  // language's name, it would give one lookup text two possible owners.
  for (const auto& [ext, owner] : extensions) {
    if (ext != owner) {
      EXPECT_EQ(names.count(ext), 0u) << ext;
    }
  }

  // The aliases: 47, each naming a language of the table.
  size_t aliases = 0;
  for (std::string_view alias :
       {"golang",      "js",          "mjs",        "cjs",    "node", "ts",   "json5", "jsonc",
        "py",          "python3",     "rs",         "cc",     "cpp",  "cxx",  "objc",  "objectivec",
        "objective-c", "kt",          "cs",         "csharp", "sh",   "bash", "zsh",   "fish",
        "console",     "shellscript", "yml",        "ini",    "cfg",  "conf", "mysql", "plsql",
        "sqlite",      "postgres",    "postgresql", "rb",     "scss", "less", "svg",   "plist",
        "md",          "patch",       "udiff",      "docker", "mk",   "make", "proto"}) {
    const std::string_view target = languageAlias(alias);
    // languageAlias returns its argument when it knows no alias, so an equal result means the
    // alias is missing.
    EXPECT_NE(target, alias);
    EXPECT_EQ(names.count(std::string(target)), 1u) << alias;
    aliases++;
  }
  EXPECT_EQ(aliases, 47u);
  EXPECT_EQ(languageAlias("cobol"), "cobol");

  // Shared pieces: one default bracket list; HTML hands scripts to the
  // JavaScript entry's own tokenizer.
  EXPECT_EQ(LanguageNamed("go")->Brackets.data(), LanguageNamed("rust")->Brackets.data());
  // XML has its own shorter bracket list, while HTML, which holds scripts, is expected to have
  // four pairs.
  EXPECT_EQ(LanguageNamed("xml")->Brackets.size(), 1u);
  EXPECT_TRUE(LanguageNamed("diff")->Brackets.empty());
  EXPECT_TRUE(LanguageNamed("diff")->AutoClose.empty());
  EXPECT_EQ(LanguageNamed("html")->Brackets.size(), 4u);
  const std::vector<BracketPair> goClose = LanguageNamed("go")->AutoClose;
  // Three default pairs plus one for each of three quotes make six, so index 5 is the last quote.
  // The check is fatal because that index is read next.
  ASSERT_EQ(goClose.size(), 6u);
  EXPECT_EQ(goClose[5].Open, "`");
  EXPECT_EQ(goClose[5].NotIn, (std::vector<TokenKind>{TokenKind::String, TokenKind::Comment}));
  EXPECT_TRUE(goClose[0].NotIn.empty());
}

// Lexes one line from state 0, as if it were the first of a text, and drops the state returned.
// The language must be in the table, since the lookup result is used unchecked.
std::vector<Token> lexOne(std::string_view language, std::string_view line) {
  std::vector<Token> toks;
  LanguageNamed(language)->Tokenizer->Tokenize(line, 0, &toks);
  return toks;
}

// The kind of the token that covers the byte at the start of word in line.
TokenKind kindOfWord(std::string_view language, std::string_view line, std::string_view word) {
  const auto at = static_cast<int64_t>(line.find(word));
  for (const Token& t : lexOne(language, line)) {
    // Tokens carry only an exclusive end, in rising order, so the first end beyond the byte marks
    // its token. With ends 1, 2, 3 and 6, byte 3 belongs to the token ending at 6.
    if (t.End > at) return t.Kind;
  }
  return TokenKind::Invalid;
}

TEST(EditorKeywords, WordCountsAndCaseRules) {
  struct Count {
    std::string_view language;
    std::vector<size_t> counts;
  };
  // The numbers follow the order in which keywordTexts gives the lists of a language; an empty row
  // means that it has none.
  const Count counts[] = {
      {"Go", {25, 22, 4, 18}},
      {"JavaScript", {42, 6, 24}},
      {"TypeScript", {42, 6, 24, 17, 10}},
      {"JSON", {3}},
      {"Python", {34, 7, 16, 7}},
      {"Rust", {37, 22, 6}},
      {"C", {33, 21, 3}},
      {"C++", {33, 21, 3, 50, 8, 4}},
      {"Java", {46, 12, 3}},
      {"Kotlin", {71, 3, 12}},
      {"Scala", {47, 15, 6}},
      {"Swift", {66, 3, 11}},
      {"Dart", {60, 21, 3}},
      {"C#", {68, 17, 3}},
      {"Shell", {33, 25}},
      {"YAML", {11}},
      {"TOML", {2}},
      {"SQL", {87, 23, 3}},
      {"R", {10, 10, 11}},
      {"Ruby", {41, 3}},
      {"Lua", {19, 3}},
      {"PHP", {66, 6}},
      {"Dockerfile", {19}},
      {"Makefile", {12}},
      {"Protobuf", {22, 15, 2}},
      {"GraphQL", {16, 5, 3}},
      {"Zig", {49, 24, 4}},
      {"CSS", {}},
      {"HTML", {}},
      {"Markdown", {}},
  };
  for (const Count& c : counts) {
    std::vector<size_t> got;
    for (const keywordText& t : keywordTexts(c.language)) {
      // Each list is parsed by itself, so a word moved from one list to another shows up even when
      // the total stays the same. The kind passed does not matter, as only the size is read.
      got.push_back(words({TokenKind::Keyword, t.text}).size());
    }
    EXPECT_EQ(got, c.counts) << c.language;
  }

  struct Word {
    std::string_view language;
    std::string_view line;
    std::string_view word;
    TokenKind want;
  };
  // The rows come in contrasting groups: "void" changes kind between two related languages, SQL
  // ignores case, and YAML takes "True" but not "TRUE" as a constant.
  const Word cases[] = {
      {"typescript", "let x: void", "void", TokenKind::Type},
      {"javascript", "void 0", "void", TokenKind::Keyword},
      {"sql", "SELECT 1", "SELECT", TokenKind::Keyword},
      {"sql", "Select 1", "Select", TokenKind::Keyword},
      {"sql", "x is null", "null", TokenKind::Constant},
      {"sql", "x is NULL", "NULL", TokenKind::Constant},
      {"php", "$a = True;", "True", TokenKind::Type},  // a capital word, no constant
      {"php", "$a = TRUE;", "TRUE", TokenKind::Constant},
      {"yaml", "a: yes", "yes", TokenKind::Constant},
      {"yaml", "a: on", "on", TokenKind::Constant},
      {"yaml", "a: True", "True", TokenKind::Constant},
      {"yaml", "a: TRUE", "TRUE", TokenKind::Variable},
      {"yaml", "on: x", "on", TokenKind::Constant},
      {"python", "self.x", "self", TokenKind::Function},
      {"rust", "Self::new", "Self", TokenKind::Keyword},
      {"rust", "Some(1)", "Some", TokenKind::Constant},
      {"c++", "self", "self", TokenKind::Keyword},
      {"shell", "git status", "git", TokenKind::Function},
      {"shell", "bun x", "bun", TokenKind::Function},
  };
  for (const Word& w : cases) {
    EXPECT_EQ(kindOfWord(w.language, w.line, w.word), w.want) << w.language << ": " << w.line;
  }
}

}  // namespace
}  // namespace orvo::editor
