/*
 * Builds the editor's list of languages on first use and looks languages up by name, alias or
 * extension. Small helpers shape lexString values, the blocks in makeLanguages combine them with
 * keyword tables into a lexer, and the store takes ownership of each tokenizer while the Language
 * entry keeps a plain pointer to it. Languages and LanguageNamed both go through builtLanguages,
 * which runs the construction once. The finished store is never freed, so the pointers and
 * references handed out stay valid until the process ends.
 */
#include "orvo/ui/editor/languages.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

#include "base/unicode_space.h"
#include "orvo/ui/editor/keywords.h"
#include "orvo/ui/editor/markdown_lexer.h"
#include "orvo/ui/editor/special.h"

namespace orvo::editor {
namespace {

// Starting set for cFamily, and also used by Python and Ruby. Languages with other needs, such as
// Protobuf, assign their own string.
constexpr std::string_view kCommonOperators = "+-*/%=&|^!<>~?:@#";

// Keys and targets are in lower case, because they are compared after lowering. A target must be
// the lowered Name of a language: it is looked up only once, so an alias that pointed to another
// alias would not be followed.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"golang", "go"},      {"js", "javascript"},     {"mjs", "javascript"},
    {"cjs", "javascript"}, {"node", "javascript"},   {"ts", "typescript"},
    {"json5", "json"},     {"jsonc", "json"},        {"py", "python"},
    {"python3", "python"}, {"rs", "rust"},           {"cc", "c++"},
    {"cpp", "c++"},        {"cxx", "c++"},           {"objc", "c++"},
    {"objectivec", "c++"}, {"objective-c", "c++"},   {"kt", "kotlin"},
    {"cs", "c#"},          {"csharp", "c#"},         {"sh", "shell"},
    {"bash", "shell"},     {"zsh", "shell"},         {"fish", "shell"},
    {"console", "shell"},  {"shellscript", "shell"}, {"yml", "yaml"},
    {"ini", "toml"},       {"cfg", "toml"},          {"conf", "toml"},
    {"mysql", "sql"},      {"plsql", "sql"},         {"sqlite", "sql"},
    {"postgres", "sql"},   {"postgresql", "sql"},    {"rb", "ruby"},
    {"scss", "css"},       {"less", "css"},          {"svg", "xml"},
    {"plist", "xml"},      {"md", "markdown"},       {"patch", "diff"},
    {"udiff", "diff"},     {"docker", "dockerfile"}, {"mk", "makefile"},
    {"make", "makefile"},  {"proto", "protobuf"},
};

// Uses the root locale so that the result does not depend on the user's settings. Under Turkish
// rules "INI" would get a dotless i and no longer equal the alias "ini".
std::string lowerUnicode(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// With no closing delimiter given, the opener also closes the string. An empty close therefore
// cannot be requested through this function; GraphQL clears the field afterwards. No escape
// character is set, so a backslash is ordinary text.
lexString plain(std::string_view open, std::string_view close = {}) {
  lexString s;
  s.open = std::string(open);
  s.close = std::string(close.empty() ? open : close);
  return s;
}

// Opener and closer are the same here. Forms whose ends differ, such as C#'s interpolated strings,
// start from plain() and set escape themselves.
lexString escaped(std::string_view open, bool multiline = false) {
  lexString s = plain(open);
  s.escape = '\\';
  s.multiline = multiline;
  return s;
}

// Like the other with helpers, this takes the form by value and returns the changed copy, so calls
// can be nested without touching a shared lexString.
lexString withMultiline(lexString s) {
  s.multiline = true;
  return s;
}

// The dollar flag is assigned on each call, even when the argument is left out. Applying this
// after withDollar would reset the flag to false.
lexString withInterp(lexString s, std::string_view open, std::string_view close,
                     bool dollar = false) {
  s.interpOpen = std::string(open);
  s.interpClose = std::string(close);
  s.dollar = dollar;
  return s;
}

lexString withPrefix(lexString s, std::string_view prefix) {
  s.prefix = std::string(prefix);
  return s;
}

// Lets a delimited form that is no string literal use the same machinery, such as a
// backtick-quoted name marked as a Variable.
lexString withKind(lexString s, TokenKind k) {
  s.kind = k;
  return s;
}

lexString withDollar(lexString s) {
  s.dollar = true;
  return s;
}

constexpr std::string_view dq = "\"";
constexpr std::string_view sq = "'";
constexpr std::string_view bt = "`";
// The tripled delimiters are three characters long, and pythonStrings and dartStrings test for
// that length to decide which forms may span lines.
constexpr std::string_view dq3 = "\"\"\"";
constexpr std::string_view sq3 = "'''";

// Base settings for languages with C-style comments. Callers adjust the result afterwards: PHP
// adds a second line comment, Protobuf turns calls off and Zig drops block comments. The name must
// match a row in the keyword table exactly.
lexer cFamily(std::string_view language) {
  lexer l;
  l.lineComments = {"//"};
  l.blockComments = {{"/*", "*/"}};
  l.operators = std::string(kCommonOperators);
  l.calls = true;
  l.words = keywordTable(language);
  return l;
}

// Sets only the comment marker and words; calls and operators are left for the caller to choose.
lexer hashCommented(std::string_view language) {
  lexer l;
  l.lineComments = {"#"};
  l.words = keywordTable(language);
  return l;
}

// Makes one form for each pairing of 17 prefixes with 4 quotes, 68 in all. The empty prefix covers
// plain literals.
std::vector<lexString> pythonStrings() {
  std::vector<lexString> forms;
  constexpr std::string_view prefixes[] = {"f", "F", "fr", "rf", "Fr", "rF", "",   "r", "R",
                                           "b", "B", "u",  "U",  "rb", "br", "Rb", "bR"};
  for (std::string_view prefix : prefixes) {
    // The letters decide the behaviour wherever they stand: "fr" and "rF" are raw and formatted,
    // so they get braces but no escape, while "b" is neither and gets only the escape.
    const bool raw = prefix.find_first_of("rR") != std::string_view::npos;
    const bool format = prefix.find_first_of("fF") != std::string_view::npos;
    // Tripled quotes come before single ones because """ also begins with ", and an in-order match
    // on the shorter quote would see an empty string.
    for (std::string_view quote : {dq3, sq3, dq, sq}) {
      lexString s = plain(quote);
      s.prefix = std::string(prefix);
      s.multiline = quote.size() == 3;
      if (!raw) s.escape = '\\';
      if (format) s = withInterp(s, "{", "}");
      forms.push_back(std::move(s));
    }
  }
  return forms;
}

// Gives 16 forms: two ordinary strings, two delimited forms that are not strings, and twelve raw
// strings from two prefixes, two quotes and three brackets. The percent form covers operators such
// as %in%.
std::vector<lexString> rStrings() {
  std::vector<lexString> forms = {escaped(dq, true), escaped(sq, true),
                                  withKind(plain("%"), TokenKind::Operator),
                                  withKind(plain(bt), TokenKind::Variable)};
  constexpr std::pair<char, char> brackets[] = {{'(', ')'}, {'[', ']'}, {'{', '}'}};
  for (std::string_view prefix : {"r", "R"}) {
    for (std::string_view quote : {dq, sq}) {
      for (auto [open, close] : brackets) {
        // For a double quote and round brackets the opener is "( and the closer is )", so r"(say
        // "hi")" ends at the last quote and not at the inner ones.
        lexString s = plain(std::string(quote) + open, std::string(1, close) + std::string(quote));
        s.multiline = true;
        s.prefix = std::string(prefix);
        forms.push_back(std::move(s));
      }
    }
  }
  return forms;
}

// Prefixed forms come first, each tripled quote before its single one, followed by the unprefixed
// forms. Both $name and ${expr} can appear in the prefixed ones.
std::vector<lexString> scalaStrings() {
  std::vector<lexString> forms;
  for (std::string_view prefix : {"s", "f", "raw"}) {
    // The raw interpolator leaves backslashes alone, so it keeps interpolation but gets no escape
    // character.
    const bool escapes = prefix != "raw";
    lexString triple = withPrefix(withInterp(plain(dq3), "${", "}", true), prefix);
    triple.multiline = true;
    lexString single = withPrefix(withInterp(plain(dq), "${", "}", true), prefix);
    if (escapes) {
      triple.escape = '\\';
      single.escape = '\\';
    }
    forms.push_back(std::move(triple));
    forms.push_back(std::move(single));
  }
  forms.push_back(withMultiline(plain(dq3)));
  forms.push_back(cString(dq));
  forms.push_back(cString(sq));
  forms.push_back(withKind(plain(bt), TokenKind::Variable));
  return forms;
}

// The first four forms have escapes and interpolation; the four with the r prefix have neither. In
// both groups only the tripled quotes may span lines.
std::vector<lexString> dartStrings() {
  std::vector<lexString> forms;
  for (std::string_view quote : {dq3, sq3, dq, sq}) {
    forms.push_back(withInterp(escaped(quote, quote.size() == 3), "${", "}", true));
  }
  for (std::string_view quote : {dq3, sq3, dq, sq}) {
    lexString s = withPrefix(plain(quote), "r");
    s.multiline = quote.size() == 3;
    forms.push_back(std::move(s));
  }
  return forms;
}

// Owns all that a Language entry refers to by pointer, so it has to outlive the list, which it
// does by holding both.
struct languageStore {
  std::vector<BracketPair> defaultBrackets;
  std::vector<BracketPair> htmlBrackets;
  std::vector<BracketPair> xmlBrackets;
  // Each tokenizer has its own heap allocation, so the pointers from keep() survive when this
  // vector grows.
  std::vector<std::unique_ptr<Tokenizer>> tokenizers;
  std::vector<Language> list;

  // Stores the tokenizer under its concrete type T and returns a non-owning pointer to it as a
  // Tokenizer.
  template <typename T>
  const Tokenizer* keep(T tokenizer) {
    tokenizers.push_back(std::make_unique<T>(std::move(tokenizer)));
    return tokenizers.back().get();
  }
};

// Never destroyed: tokenizers handed out may be in use on other threads
// while the process exits.
languageStore* gLanguageStore = nullptr;
// Makes simultaneous first callers wait for a single construction. If makeLanguages throws, the
// flag stays unset and the next caller tries again.
std::once_flag gLanguageOnce;

// The order of the blocks is the order of the list and also of the search in LanguageNamed, where
// the first match wins. Some blocks depend on earlier ones: HTML needs the JavaScript and CSS
// tokenizers.
void makeLanguages() {
  auto* store = new languageStore;
  store->defaultBrackets = {{"(", ")", {}}, {"[", "]", {}}, {"{", "}", {}}};
  store->htmlBrackets = {{"<", ">", {}}, {"(", ")", {}}, {"[", "]", {}}, {"{", "}", {}}};
  store->xmlBrackets = {{"<", ">", {}}};
  std::vector<Language>& list = store->list;
  // There is room for all 32 entries, so adding one does not move the others while a returned
  // reference is in use.
  list.reserve(32);

  // Fills the fields that all languages share and returns the new entry, so the caller can set the
  // optional ones, such as Imports and the indent patterns, on the result.
  auto add = [&](std::string name, std::vector<std::string> exts, std::vector<std::string> files,
                 std::string line, std::pair<std::string, std::string> block, int tab, bool hard,
                 std::string wordChars, std::vector<BracketPair> autoClose,
                 const Tokenizer* tokenizer) -> Language& {
    Language& l = list.emplace_back();
    l.Name = std::move(name);
    l.Extensions = std::move(exts);
    l.Filenames = std::move(files);
    l.LineComment = std::move(line);
    l.BlockComment = std::move(block);
    // Each entry starts with the three common pairs. HTML, XML and Diff replace them after the
    // call.
    l.Brackets = store->defaultBrackets;
    l.AutoClose = std::move(autoClose);
    l.WordChars = std::move(wordChars);
    l.TabSize = tab;
    l.HardTabs = hard;
    l.Tokenizer = tokenizer;
    return l;
  };
  const std::pair<std::string, std::string> cBlock = {"/*", "*/"};
  // A pair of empty strings stands for a language without block comments.
  const std::pair<std::string, std::string> noBlock = {};
  const std::pair<std::string, std::string> htmlBlock = {"<!--", "-->"};

  // 1 Go
  {
    lexer l = cFamily("Go");
    // Go's backtick strings span lines and have no escapes, so `C:\` ends at its second backtick.
    l.strings = {cString(dq), cString(sq), withMultiline(plain(bt))};
    // Go and Makefile are the two languages that ask for hard tabs.
    add("Go", {".go"}, {}, "//", cBlock, 4, true, "", cAutoClose({dq, sq, bt}),
        store->keep(std::move(l)))
        .Imports = R"(^import\b)";
  }
  // 2 JavaScript and 3 TypeScript
  const Tokenizer* javascript = nullptr;
  for (std::string_view name : {"JavaScript", "TypeScript"}) {
    lexer l = cFamily(name);
    l.capitalTypes = true;
    l.regexps = true;
    l.identChars = "$";
    l.decorator = '@';
    // Template literals may span lines and embed ${expr}. The dollar flag stays false, since a
    // bare $name is plain text in JavaScript.
    l.strings = {cString(dq), cString(sq), withInterp(escaped(bt, true), "${", "}")};
    const Tokenizer* t = store->keep(std::move(l));
    // Kept for the HTML block, which passes this pointer to its lexer. The store owns the object,
    // so the pointer outlives this loop.
    if (name == "JavaScript") javascript = t;
    std::vector<std::string> exts = name == "JavaScript"
                                        ? std::vector<std::string>{".js", ".mjs", ".cjs", ".jsx"}
                                        : std::vector<std::string>{".ts", ".mts", ".cts", ".tsx"};
    add(std::string(name), std::move(exts), {}, "//", cBlock, 2, false, "$",
        cAutoClose({dq, sq, bt}), t)
        .Imports = R"(^import[\s{*'"])";
  }
  // 4 JSON
  {
    // Starts from an empty lexer, because cFamily would also turn on calls and the full operator
    // set.
    lexer l;
    l.lineComments = {"//"};
    l.blockComments = {{"/*", "*/"}};
    l.operators = ":";
    l.strings = {cString(dq), cString(sq)};
    l.words = keywordTable("JSON");
    add("JSON", {".json", ".jsonc", ".json5", ".webmanifest"},
        {".babelrc", ".eslintrc", "tsconfig.json"}, "//", cBlock, 2, false, "", cAutoClose({dq}),
        store->keep(jsonLexer(std::move(l))));
  }
  // 5 Python
  {
    lexer l = hashCommented("Python");
    l.capitalTypes = true;
    l.calls = true;
    l.decorator = '@';
    l.operators = std::string(kCommonOperators);
    l.strings = pythonStrings();
    Language& lang = add("Python", {".py", ".pyi", ".pyw"}, {"SConstruct", "SConscript"}, "#",
                         noBlock, 4, false, "", cAutoClose({dq, sq}), store->keep(std::move(l)));
    // Matches a line that starts with a block word and ends in a colon, or one that ends in an
    // open bracket. "if x:  # note" matches, but "if x: return" does not, since text other than a
    // comment follows the colon.
    lang.IncreaseIndent =
        R"(^\s*(class|def|elif|else|except|finally|for|if|try|while|with|async|match|case)\b.*:\s*(#.*)?$|[\[({]\s*$)";
    lang.Imports = R"(^(import|from)\s)";
  }
  // 6 Rust
  {
    lexer l = cFamily("Rust");
    l.nestComments = true;
    l.capitalTypes = true;
    l.decorator = '#';
    // The form r#"..."# closes only at a quote followed by a hash, so r#"say "hi""# is one string.
    l.strings = {escaped(dq, true), withPrefix(escaped(dq, true), "b"),
                 withPrefix(withMultiline(plain("#\"", "\"#")), "r"),
                 withPrefix(withMultiline(plain(dq)), "r"), cString(sq)};
    // Only the double quote closes itself here, as a Rust lifetime such as 'a uses a single quote
    // that has no partner.
    add("Rust", {".rs"}, {}, "//", cBlock, 4, false, "", cAutoClose({dq}),
        store->keep(std::move(l)))
        .Imports = R"(^(pub(\([^)]*\))?\s+)?(use|extern\s+crate)\s)";
  }
  // 7 C and 8 C++
  {
    lexer c = cFamily("C");
    c.directives = true;
    c.strings = {cString(dq), cString(sq)};
    // The .h extension belongs to C, so LanguageNamed("h") gives C and not C++.
    add("C", {".c", ".h"}, {}, "//", cBlock, 4, false, "", cAutoClose({dq, sq}),
        store->keep(std::move(c)))
        .Imports = R"(^#\s*(include|import)\b)";
    lexer cpp = cFamily("C++");
    cpp.directives = true;
    cpp.capitalTypes = true;
    cpp.strings = {cString(dq), cString(sq), withMultiline(plain("R\"(", ")\""))};
    // The Objective-C extensions .m and .mm are handled as C++, in line with the aliases objc and
    // objective-c.
    add("C++", {".cpp", ".cc", ".cxx", ".hpp", ".hh", ".hxx", ".ino", ".mm", ".m"}, {}, "//",
        cBlock, 4, false, "", cAutoClose({dq, sq}), store->keep(std::move(cpp)))
        .Imports = R"(^#\s*(include|import)\b)";
  }
  // 9 Java
  {
    lexer l = cFamily("Java");
    l.capitalTypes = true;
    l.decorator = '@';
    l.strings = {escaped(dq3, true), cString(dq), cString(sq)};
    add("Java", {".java"}, {}, "//", cBlock, 4, false, "", cAutoClose({dq, sq}),
        store->keep(std::move(l)))
        .Imports = R"(^import\s)";
  }
  // 10 Kotlin
  {
    lexer l = cFamily("Kotlin");
    l.nestComments = true;
    l.capitalTypes = true;
    l.decorator = '@';
    // Tripled strings take no escapes but still interpolate; ordinary strings do both.
    l.strings = {withInterp(withMultiline(plain(dq3)), "${", "}", true),
                 withInterp(cString(dq), "${", "}", true), cString(sq)};
    add("Kotlin", {".kt", ".kts"}, {}, "//", cBlock, 4, false, "", cAutoClose({dq, sq}),
        store->keep(std::move(l)))
        .Imports = R"(^import\s)";
  }
  // 11 Scala
  {
    lexer l = cFamily("Scala");
    l.nestComments = true;
    l.capitalTypes = true;
    l.decorator = '@';
    l.strings = scalaStrings();
    add("Scala", {".scala", ".sc", ".sbt"}, {}, "//", cBlock, 2, false, "", cAutoClose({dq, sq}),
        store->keep(std::move(l)))
        .Imports = R"(^import\s)";
  }
  // 12 Swift
  {
    lexer l = cFamily("Swift");
    l.nestComments = true;
    l.capitalTypes = true;
    l.directives = true;
    l.decorator = '@';
    // Single quotes do not delimit strings in Swift, so they are missing here and from the
    // auto-close pairs.
    l.strings = {escaped(dq3, true), cString(dq)};
    add("Swift", {".swift"}, {}, "//", cBlock, 4, false, "", cAutoClose({dq}),
        store->keep(std::move(l)))
        .Imports = R"(^(@\w+(\([^)]*\))?\s+)?import\s)";
  }
  // 13 Dart
  {
    lexer l = cFamily("Dart");
    l.nestComments = true;
    l.capitalTypes = true;
    l.identChars = "$";
    l.decorator = '@';
    l.strings = dartStrings();
    add("Dart", {".dart"}, {}, "//", cBlock, 2, false, "$", cAutoClose({dq, sq}),
        store->keep(std::move(l)))
        .Imports = R"(^(import|export|part)\s)";
  }
  // 14 C#
  {
    lexer l = cFamily("C#");
    l.capitalTypes = true;
    l.directives = true;
    // The opener $" differs from the closer ", which escaped() cannot express, so the escape
    // character is set by hand below.
    lexString interpolated = withInterp(plain("$\"", dq), "{", "}");
    interpolated.escape = '\\';
    l.strings = {withMultiline(plain("@\"", dq)), std::move(interpolated), cString(dq),
                 cString(sq)};
    add("C#", {".cs", ".csx"}, {}, "//", cBlock, 4, false, "", cAutoClose({dq, sq}),
        store->keep(std::move(l)))
        .Imports = R"(^(global\s+)?using\s+(static\s+)?[\w.]+(\s*=\s*[^;]+)?;)";
  }
  // 15 Shell
  {
    lexer l = hashCommented("Shell");
    l.variables = true;
    l.identChars = "-";
    l.operators = "|&;<>=!*?";
    // Double quotes allow escapes and dollar expansion, single quotes are literal, and both may
    // span lines.
    l.strings = {withDollar(escaped(dq, true)), withMultiline(plain(sq)), escaped(bt)};
    Language& lang =
        add("Shell", {".sh", ".bash", ".zsh", ".fish", ".ksh", ".command"},
            {".bashrc", ".zshrc", ".profile", ".bash_profile", "PKGBUILD", ".envrc"}, "#", noBlock,
            2, false, "", cAutoClose({dq, sq, bt}), store->keep(std::move(l)));
    // Looks at the end of the line, so both "if x; then" and a lone "do" indent the line that
    // follows.
    lang.IncreaseIndent = R"((\bthen|\bdo|\{|\(|\belse)\s*$)";
    lang.DecreaseIndent = R"(^\s*(fi|done|esac|else|elif|\}|\))\b)";
  }
  // 16 YAML
  {
    lexer l = hashCommented("YAML");
    l.keys = true;
    l.identChars = "-./";
    l.operators = "|>-*&!?:";
    l.strings = {cString(dq), plain(sq)};
    // A line that ends in a colon, with or without a comment, or holds only a dash indents the
    // next one: "key:" does, "key: value" does not.
    add("YAML", {".yaml", ".yml"}, {".clang-format"}, "#", noBlock, 2, false, "",
        cAutoClose({dq, sq}), store->keep(std::move(l)))
        .IncreaseIndent = R"(:\s*(#.*)?$|^\s*-\s*$)";
  }
  // 17 TOML
  {
    lexer l;
    // The semicolon is there for the .ini style files that share this entry; the editor's own
    // comment marker stays "#".
    l.lineComments = {"#", ";"};
    l.identChars = "-.";
    l.operators = "=";
    l.strings = {escaped(dq3, true), withMultiline(plain(sq3)), cString(dq), plain(sq)};
    l.words = keywordTable("TOML");
    add("TOML", {".toml", ".ini", ".cfg", ".conf", ".properties", ".editorconfig"},
        {"Cargo.lock", ".gitconfig", ".npmrc"}, "#", noBlock, 2, false, "", cAutoClose({dq, sq}),
        store->keep(tomlLexer(std::move(l))));
  }
  // 18 SQL
  {
    lexer l;
    l.lineComments = {"--"};
    l.blockComments = {{"/*", "*/"}};
    // The SQL words are stored in lower case, so SELECT matches select only when case is folded.
    l.foldCase = true;
    l.calls = true;
    l.operators = "+-*/%=<>!|";
    // Backslashes are ordinary characters in standard SQL strings, so no escape is set. Double
    // quotes and backticks enclose names, which is why they are marked as Variable.
    l.strings = {withMultiline(plain(sq)), withKind(plain(dq), TokenKind::Variable),
                 withKind(plain(bt), TokenKind::Variable)};
    l.words = keywordTable("SQL");
    add("SQL", {".sql"}, {}, "--", cBlock, 2, false, "", cAutoClose({dq, sq}),
        store->keep(std::move(l)));
  }
  // 19 R
  {
    lexer l = hashCommented("R");
    l.calls = true;
    l.identChars = ".";
    l.operators = "+-*/^=&|!<>~?:$@\\";
    l.strings = rStrings();
    // The extension is in lower case although R files often end in .R, because LanguageNamed
    // compares it with a lowered key.
    add("R", {".r"}, {".Rprofile"}, "#", noBlock, 2, false, ".", cAutoClose({dq, sq, bt}),
        store->keep(std::move(l)))
        .Imports = R"(^(library|require)\()";
  }
  // 20 Ruby
  {
    lexer l = hashCommented("Ruby");
    l.capitalTypes = true;
    l.calls = true;
    l.identChars = "?!";
    l.operators = std::string(kCommonOperators);
    l.strings = {withInterp(escaped(dq, true), "#{", "}"), escaped(sq, true)};
    Language& lang =
        add("Ruby", {".rb", ".rake", ".gemspec"}, {"Gemfile", "Rakefile", "Podfile", "Fastfile"},
            "#", noBlock, 2, false, "", cAutoClose({dq, sq}), store->keep(std::move(l)));
    // Three cases indent: a line starting with an opening word, one ending in do with optional
    // block arguments, such as "items.each do |x|", and one ending in an open bracket.
    lang.IncreaseIndent =
        R"(^\s*(class|module|def|if|unless|else|elsif|while|until|for|begin|rescue|ensure|case|when)\b|\bdo(\s*\|.*\|)?\s*$|[\[({]\s*$)";
    lang.DecreaseIndent = R"(^\s*(end|else|elsif|rescue|ensure|when)\b)";
    lang.Imports = R"(^require(_relative)?\b)";
  }
  // 21 Lua
  {
    lexer l;
    l.lineComments = {"--"};
    // The block opener starts with the line comment marker, so the two overlap and the longer one
    // has to be recognised as such.
    l.blockComments = {{"--[[", "]]"}};
    l.calls = true;
    l.operators = "+-*/%^#=<>~.:";
    l.strings = {withMultiline(plain("[[", "]]")), cString(dq), cString(sq)};
    l.words = keywordTable("Lua");
    Language& lang = add("Lua", {".lua"}, {}, "--", {"--[[", "]]"}, 2, false, "",
                         cAutoClose({dq, sq}), store->keep(std::move(l)));
    // Covers a line ending in then, do, else or an anonymous function's parameter list, a line
    // starting with a named function, and a line ending in an open bracket.
    lang.IncreaseIndent =
        R"(\b(then|do|else|function\b.*\))\s*$|^\s*(local\s+)?function\b|[\[({]\s*$)";
    lang.DecreaseIndent = R"(^\s*(end|else|elseif|until|\}|\)))";
    lang.Imports = R"(^local\s+\w+\s*=\s*require\b)";
  }
  // 22 PHP
  {
    lexer l = cFamily("PHP");
    // Replaces the list from cFamily, so "//" has to be named again beside "#".
    l.lineComments = {"//", "#"};
    l.capitalTypes = true;
    l.variables = true;
    l.strings = {withDollar(escaped(dq, true)), escaped(sq, true)};
    add("PHP", {".php"}, {}, "//", cBlock, 4, false, "", cAutoClose({dq, sq}),
        store->keep(std::move(l)))
        .Imports = R"(^(use|require|require_once|include|include_once)\s)";
  }
  // 23 CSS
  const Tokenizer* css = store->keep(cssLexer{});
  add("CSS", {".css", ".scss", ".less", ".sass", ".pcss"}, {}, "", cBlock, 2, false, "-",
      cAutoClose({dq, sq}), css)
      .Imports = R"(^@(import|use|forward)\s)";
  // 24 HTML
  {
    // The lexer receives the JavaScript and CSS tokenizers as pointers to objects in the same
    // store, so both must be built before this point.
    Language& lang =
        add("HTML", {".html", ".htm", ".xhtml", ".vue", ".svelte"}, {}, "", htmlBlock, 2, false,
            "-", cAutoClose({dq, sq}), store->keep(markupLexer(true, javascript, css)));
    lang.Brackets = store->htmlBrackets;
    // Matches a line whose last tag is an opening one: "<div>" indents the next line, while
    // "<p>x</p>" does not, because another "<" follows the opening tag.
    lang.IncreaseIndent = R"(<(\w[\w-]*)(\s[^>]*)?>[^<]*$|[\[({]\s*$)";
    lang.DecreaseIndent = R"(^\s*</)";
  }
  // 25 XML
  {
    // No embedded tokenizers are passed for XML. The colon counts as a word character and is
    // allowed in the tag pattern for namespace prefixes such as xs:element.
    Language& lang = add("XML",
                         {".xml", ".svg", ".plist", ".xsd", ".xsl", ".rss", ".atom", ".csproj",
                          ".storyboard", ".xib"},
                         {}, "", htmlBlock, 2, false, "-:", cAutoClose({dq, sq}),
                         store->keep(markupLexer(false)));
    lang.Brackets = store->xmlBrackets;
    lang.IncreaseIndent = R"(<(\w[\w:-]*)(\s[^>]*)?>[^<]*$)";
    lang.DecreaseIndent = R"(^\s*</)";
  }
  // 26 Markdown
  add("Markdown", {".md", ".markdown", ".mdx", ".mkd"}, {"README", "CHANGELOG"}, "", htmlBlock, 2,
      false, "", cAutoClose({bt}), store->keep(markdownLexer{}));
  // 27 Diff
  add("Diff", {".diff", ".patch", ".rej"}, {}, "", noBlock, 4, false, "", {},
      store->keep(TokenizerFunc(tokenizeDiff)))
      .Brackets = {};
  // 28 Dockerfile and 29 Makefile
  {
    lexer d = hashCommented("Dockerfile");
    d.variables = true;
    d.identChars = "-";
    d.operators = "=&|;<>";
    d.strings = {withDollar(cString(dq)), plain(sq)};
    add("Dockerfile", {".dockerfile"}, {"Dockerfile", "Containerfile"}, "#", noBlock, 4, false, "",
        cAutoClose({dq, sq}), store->keep(std::move(d)));
    lexer m = hashCommented("Makefile");
    m.keys = true;
    m.variables = true;
    m.identChars = "-./";
    m.operators = "=:?+!@";
    m.strings = {withDollar(cString(dq)), plain(sq)};
    // Hard tabs matter here: make requires recipe lines to start with a tab by default.
    add("Makefile", {".mk", ".mak"}, {"Makefile", "makefile", "GNUmakefile"}, "#", noBlock, 4, true,
        "", cAutoClose({dq, sq}), store->keep(std::move(m)));
  }
  // 30 Protobuf
  {
    lexer l = cFamily("Protobuf");
    // Undoes the setting from cFamily; in "rpc Get(Req)" the parentheses hold a message type, not
    // call arguments.
    l.calls = false;
    l.capitalTypes = true;
    l.operators = "=<>";
    l.strings = {cString(dq), cString(sq)};
    add("Protobuf", {".proto"}, {}, "//", cBlock, 2, false, "", cAutoClose({dq}),
        store->keep(std::move(l)))
        .Imports = R"(^import\s)";
  }
  // 31 GraphQL
  {
    lexer l = hashCommented("GraphQL");
    l.capitalTypes = true;
    l.keys = true;
    l.variables = true;
    l.decorator = '@';
    l.operators = "!=:|&";
    lexString dots = withKind(plain("..."), TokenKind::Punctuation);
    // plain() has copied the opener into close, which would pair one spread with the next.
    // Clearing it must happen here, since an empty argument to plain() means the opener.
    dots.close.clear();
    l.strings = {withMultiline(plain(dq3)), cString(dq), std::move(dots)};
    add("GraphQL", {".graphql", ".gql", ".graphqls"}, {}, "#", noBlock, 2, false, "",
        cAutoClose({dq}), store->keep(std::move(l)));
  }
  // 32 Zig
  {
    lexer l = cFamily("Zig");
    // Zig has only line comments, so the pair inherited from cFamily is removed, matching the
    // noBlock passed below.
    l.blockComments.clear();
    l.capitalTypes = true;
    l.decorator = '@';
    // Zig's line strings start with two backslashes and have no closing mark, so a NUL character
    // that source text does not normally contain stands in as closer. The explicit length of 1
    // matters: a view built from "\0" alone would be empty, and plain() would then use the
    // backslashes as closer.
    l.strings = {cString(dq), cString(sq), plain("\\\\", std::string_view("\0", 1))};
    add("Zig", {".zig", ".zon"}, {}, "//", noBlock, 4, false, "", cAutoClose({dq, sq}),
        store->keep(std::move(l)))
        .Imports = R"(^(pub\s+)?const\s+\w+\s*=\s*@import\()";
  }
  // Published last, so the pointer never refers to a half-filled store.
  gLanguageStore = store;
}

// The only way the lookups reach the store. call_once also makes the finished contents visible to
// each thread that returns from it, so reading needs no further lock.
const languageStore& builtLanguages() {
  std::call_once(gLanguageOnce, makeLanguages);
  return *gLanguageStore;
}

}  // namespace

lexString cString(std::string_view q) { return escaped(q); }

// Starts with the three bracket pairs and adds one pair per quote, so cAutoClose({dq}) returns
// four.
std::vector<BracketPair> cAutoClose(std::initializer_list<std::string_view> quotes) {
  std::vector<BracketPair> pairs = {{"(", ")", {}}, {"[", "]", {}}, {"{", "}", {}}};
  for (std::string_view q : quotes) {
    // A quote closes with itself and carries the String and Comment kinds, while the brackets
    // above carry none.
    pairs.push_back({std::string(q), std::string(q), {TokenKind::String, TokenKind::Comment}});
  }
  return pairs;
}

// Expects text that is already in lower case. An unknown name is returned as it came, so the
// result may be a view of the caller's own string.
std::string_view languageAlias(std::string_view lower) {
  for (const auto& [alias, target] : kAliases) {
    if (alias == lower) return target;
  }
  return lower;
}

const std::vector<Language>& Languages() { return builtLanguages().list; }

// Trims and lowers the name, resolves an alias, then compares it with each language's name and
// extensions. " TSX " becomes "tsx", is no alias, and matches TypeScript's .tsx. Filenames are not
// consulted, so "Gemfile" gives null, as does a blank or unknown name.
const Language* LanguageNamed(std::string_view name) {
  // This string must stay alive during the search, because key below can be a view into it.
  const std::string lower = lowerUnicode(base::TrimSpace(name));
  if (lower.empty()) return nullptr;
  const std::string_view key = languageAlias(lower);
  for (const Language& lang : Languages()) {
    if (lowerUnicode(lang.Name) == key) return &lang;
    for (const std::string& ext : lang.Extensions) {
      // Skips the leading dot, so each extension must be non-empty, start with a dot and be in
      // lower case. The key is expected without its dot: "py" finds Python, ".py" finds nothing.
      if (std::string_view(ext).substr(1) == key) return &lang;
    }
  }
  return nullptr;
}

}  // namespace orvo::editor
