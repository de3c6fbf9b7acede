#include "orvo/ui/editor/token.h"

namespace orvo::editor {

void lexOut::add(int64_t e, TokenKind k) const {
  std::vector<Token>& list = *tokens;
  // Nothing to cover: an empty list must not gain a token of no width.
  if (e <= 0) return;
  if (!list.empty() && list.back().End >= e) return;
  if (!list.empty() && list.back().Kind == k) {
    list.back().End = e;
    return;
  }
  list.push_back(Token{e, k});
}

wordTable words(std::initializer_list<wordItem> items) {
  wordTable table;
  TokenKind kind = TokenKind::Text;
  for (const wordItem& item : items) {
    if (const TokenKind* k = std::get_if<TokenKind>(&item)) {
      kind = *k;
      continue;
    }
    std::string_view text = std::get<std::string_view>(item);
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() &&
             (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        i++;
      size_t start = i;
      while (i < text.size() &&
             !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        i++;
      if (i > start) table[std::string(text.substr(start, i - start))] = kind;
    }
  }
  return table;
}

}  // namespace orvo::editor
