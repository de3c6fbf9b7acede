/*
 * Splits a date pattern into items in one pass from left to right, and swaps the hour letters of a
 * pattern without parsing it. Literal characters gather in two buffers, one unquoted and one as
 * written, until a letter run or the end turns them into an item, so quoted and plain text that
 * touch share one item.
 */
#include "orvo/i18n/date_pattern.h"

namespace orvo::i18n::detail {

namespace {

constexpr bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::vector<PatItem> parsePattern(std::string_view pattern) {
  std::vector<PatItem> items;
  std::string text;
  std::string raw;
  auto flush = [&] {
    // Tests raw, not text: a lone quote at the end leaves text empty while raw holds "''".
    if (!raw.empty()) items.push_back({.text = std::move(text), .raw = std::move(raw)});
    text.clear();
    raw.clear();
  };
  const size_t n = pattern.size();
  size_t i = 0;
  while (i < n) {
    const char c = pattern[i];
    if (c == '\'') {
      if (i + 1 < n && pattern[i + 1] == '\'') {
        text += '\'';
        raw += "''";
        i += 2;
        continue;
      }
      raw += '\'';
      ++i;
      while (i < n) {
        if (pattern[i] != '\'') {
          text += pattern[i];
          raw += pattern[i];
          ++i;
          continue;
        }
        if (i + 1 < n && pattern[i + 1] == '\'') {
          text += '\'';
          raw += "''";
          i += 2;
          continue;
        }
        break;
      }
      raw += '\'';
      if (i < n) ++i;
      continue;
    }
    if (isAsciiLetter(c)) {
      flush();
      size_t end = i;
      while (end < n && pattern[end] == c) ++end;
      items.push_back(
          {.letter = c, .count = int(end - i), .raw = std::string(pattern.substr(i, end - i))});
      i = end;
      continue;
    }
    text += c;
    raw += c;
    ++i;
  }
  flush();
  return items;
}

std::string replaceHours(std::string_view pattern, char hour) {
  std::string out(pattern);
  bool quoted = false;
  for (char& c : out) {
    if (c == '\'') {
      // A doubled quote flips the flag twice and so leaves it as it was.
      quoted = !quoted;
    } else if (!quoted && isHourLetter(c)) {
      c = hour;
    }
  }
  return out;
}

}  // namespace orvo::i18n::detail
