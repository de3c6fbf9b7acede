// Code highlighting (orvo/ui/editor) over the code an agent writes into its
// answers and reports: fenced blocks in any of the table's languages, with
// any bytes in them, and the markdown lexer around them. The first byte
// picks the language and the second how the lines are read: from the top,
// then again from a line further down with the state the pass from the top
// carried into it, which must give the same tokens; or from a state word no
// tokenizer made (a corrupt store), which must still give tokens that cover
// each line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/ui/editor/languages.h"
#include "orvo/ui/editor/properties_test_support.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

using orvo::editor::Language;
using orvo::editor::Token;

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string where(const Language& lang, size_t line, std::string_view broken) {
  return lang.Name + " line " + std::to_string(line + 1) + ": " + std::string(broken);
}

}  // namespace

std::string codeLexers(std::string_view input) {
  if (input.size() < 3) return "";
  const std::vector<Language>& languages = orvo::editor::Languages();
  const Language& lang = languages[static_cast<unsigned char>(input[0]) % languages.size()];
  const auto control = static_cast<unsigned char>(input[1]);
  std::string_view text = input.substr(2);

  if (control % 2 == 1) {
    uint64_t state = 0;
    for (size_t i = 0; i < 8 && !text.empty(); i++, text.remove_prefix(1)) {
      state = state << 8 | static_cast<unsigned char>(text[0]);
    }
    const std::vector<std::string_view> lines = linesOf(text);
    for (size_t i = 0; i < lines.size(); i++) {
      const std::vector<Token> toks = orvo::editor::tokenizeExact(lang, lines[i], state);
      if (std::string broken = orvo::editor::tokensBroken(lines[i], toks); !broken.empty()) {
        return where(lang, i, broken) + " (from a foreign state)";
      }
    }
    return "";
  }

  const std::vector<std::string_view> lines = linesOf(text);
  std::vector<std::vector<Token>> tokens;
  std::vector<uint64_t> before;
  uint64_t state = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    before.push_back(state);
    tokens.push_back(orvo::editor::tokenizeExact(lang, lines[i], state));
    if (std::string broken = orvo::editor::tokensBroken(lines[i], tokens.back()); !broken.empty()) {
      return where(lang, i, broken);
    }
    if (std::string broken = orvo::editor::stateBroken(lang, state); !broken.empty()) {
      return where(lang, i, broken);
    }
  }
  const size_t from = control / 2 % lines.size();
  state = before[from];
  for (size_t i = from; i < lines.size(); i++) {
    if (orvo::editor::tokenizeExact(lang, lines[i], state) != tokens[i]) {
      return where(lang, i,
                   "read again from line " + std::to_string(from + 1) +
                       " with its state, the tokens differ");
    }
  }
  return "";
}

}  // namespace kuvo::fuzz::detail
