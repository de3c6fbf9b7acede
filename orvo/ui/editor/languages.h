#pragma once

// The fixed table of the 32 languages code highlighting knows, each with its
// file extensions, editing conventions and line tokenizer. Callers find an
// entry by name, alias or extension (the info string of a fenced block):
//
//   if (const Language* lang = LanguageNamed("golang")) use(*lang->Tokenizer);
//
// The table is built completely on first use, under a once-guard, and never
// changes afterwards; positions in it are fixed, since the markdown lexer
// stores a fenced block's language as its 1-based position.
//
// Thread contract: any thread may look up and tokenize at once; nothing
// writes to the table after it is built.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/ui/editor/lexer.h"
#include "orvo/ui/editor/token.h"

namespace orvo::editor {

struct BracketPair {
  std::string Open;
  std::string Close;
  std::vector<TokenKind> NotIn;  // token kinds inside which the pair does not close itself
};

struct Language {
  std::string Name;                     // also a lookup key, without regard to case
  std::vector<std::string> Extensions;  // each with its "."; looked up without it
  std::vector<std::string> Filenames;   // whole file names; not lookup keys
  std::string LineComment;
  std::pair<std::string, std::string> BlockComment;
  std::span<const BracketPair> Brackets;  // shared between languages
  std::vector<BracketPair> AutoClose;
  // Editing patterns in RE2 syntax, kept as text since nothing here applies
  // them; empty when the language has none.
  std::string IncreaseIndent;
  std::string DecreaseIndent;
  std::string Imports;
  std::string WordChars;
  int TabSize = 4;
  bool HardTabs = false;
  const orvo::editor::Tokenizer* Tokenizer = nullptr;  // lives as long as the table
};

// The language with this name, alias or extension (white space around it
// and case ignored); nullptr when none. Repeated lookups give the same record.
const Language* LanguageNamed(std::string_view name);

// The whole table in its fixed order.
const std::vector<Language>& Languages();

// The lower-cased language name lower (already lower-cased) is an alias of,
// else lower itself.
std::string_view languageAlias(std::string_view lower);

// The string form of the C family for quote q: single-line, backslash escapes.
lexString cString(std::string_view q);

// The three default bracket pairs, then one pair per quote that does not
// close itself inside strings and comments.
std::vector<BracketPair> cAutoClose(std::initializer_list<std::string_view> quotes);

}  // namespace orvo::editor
