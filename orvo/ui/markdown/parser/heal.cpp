// Streaming heal: makes the open end of a streaming block look as it will
// once finished, by trimming markers that cannot mean anything yet, closing
// what is open and hiding the "[" of link text still arriving. It changes only
// the text parsed for the tail block, never the source.

#include "orvo/ui/markdown/parser/heal.h"

#include <algorithm>
#include <map>

#include "orvo/ui/markdown/parser/inline_parser.h"
#include "orvo/ui/markdown/parser/unicode.h"

namespace orvo::markdown::parser::detail {

namespace {}  // namespace

// Returns the length of the first backtick run that opens a code span and finds no closer, or 0.
// In "a `b` ``c" the single backticks pair up, the run of two has no partner, so the result is 2.
int openCodeSpan(std::string_view text) {
  int n = len(text);
  // Starts of the maximal backtick runs, by length, for the closing search.
  std::map<int, std::vector<int>> runs;
  for (int i = 0; i < n;) {
    if (text[static_cast<size_t>(i)] != '`') {
      i++;
      continue;
    }
    int j = i;
    while (j < n && text[static_cast<size_t>(j)] == '`') j++;
    // Runs after a backslash are indexed too, because a backslash does not escape inside a code
    // span and such a run can still close one.
    runs[j - i].push_back(i);
    i = j;
  }
  int i = 0;
  while (i < n) {
    char c = text[static_cast<size_t>(i)];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c != '`') {
      i++;
      continue;
    }
    int j = i;
    while (j < n && text[static_cast<size_t>(j)] == '`') j++;
    int count = j - i;
    // A run that ends the text has no content after it yet, so it does not count as open.
    if (j >= n) return 0;
    auto found = runs.find(count);
    int close = -1;
    if (found != runs.end()) {
      auto it = std::lower_bound(found->second.begin(), found->second.end(), j);
      if (it != found->second.end()) close = *it;
    }
    if (close < 0) return count;
    i = close + count;
  }
  return 0;
}

bool wordInside(std::string_view text, int at, int n) {
  if (at <= 0 || at + n >= len(text)) return false;
  return isASCIIAlnum(static_cast<unsigned char>(text[static_cast<size_t>(at - 1)])) &&
         isASCIIAlnum(static_cast<unsigned char>(text[static_cast<size_t>(at + n)]));
}

std::string trimTrailingMarkers(std::string_view in) {
  std::string text(in);
  // Repeats until a pass removes nothing, since one cut can expose another marker: "a **[" becomes
  // "a **", then "a ", then "a".
  for (;;) {
    size_t before = text.size();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (text.empty()) return text;
    char last = text.back();
    size_t runStart = text.size();
    while (runStart > 0 && text[runStart - 1] == last) runStart--;
    size_t run = text.size() - runStart;
    // Tested before the plain "[" case, which would leave the "!" behind.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "![") == 0) {
      text.resize(text.size() - 2);
    } else if (last == '[') {
      text.resize(runStart);
    } else if (last == '$' || last == '*' || last == '_' || last == '~') {
      // Only a run at the start or after whitespace goes; one that follows a word may be a closer,
      // as in "*a*".
      if (runStart == 0 || text[runStart - 1] == ' ' || text[runStart - 1] == '\t' ||
          text[runStart - 1] == '\n') {
        text.resize(runStart);
      }
    } else if (last == '`') {
      // The run stays only if it closes the span open before it: "`a`" is kept, while "``a`" is
      // cut to "``a".
      if (openCodeSpan(std::string_view(text).substr(0, runStart)) != static_cast<int>(run)) {
        text.resize(runStart);
      }
    } else if (last == '\\') {
      // An odd run ends in a backslash that would escape the first closer appended later; an even
      // run is all escaped pairs.
      if (run % 2 == 1) text.pop_back();
    }
    if (text.size() == before) return text;
  }
}

// Returns what completes the destination after the last "](", or nothing. For "[a](/u(v" one inner
// parenthesis is open, so the result is "))". The two flags carry what the text before this piece
// contributes.
std::string pendingLink(std::string_view text, bool bracketBefore, bool oddTicksBefore) {
  size_t mark = text.rfind("](");
  if (mark == std::string_view::npos) return {};
  std::string_view head = text.substr(0, mark);
  if (!bracketBefore && head.find('[') == std::string_view::npos) return {};
  // An odd number of backticks up to here means the "](" probably sits in a code span.
  if ((std::count(head.begin(), head.end(), '`') + (oddTicksBefore ? 1 : 0)) % 2 != 0) return {};
  std::string_view rest = text.substr(mark + 2);
  if (!rest.empty() && rest.front() == '<') {
    if (rest.find('>') == std::string_view::npos && rest.find('\n') == std::string_view::npos) {
      return ">)";
    }
    return {};
  }
  int depth = 0;
  for (size_t i = 0; i < rest.size(); i++) {
    char c = rest[i];
    if (c == ' ' || c == '\t' || c == '\n') return {};
    if (c == '\\') {
      i++;
    } else if (c == '(') {
      depth++;
    } else if (c == ')') {
      if (depth == 0) return {};
      depth--;
    }
  }
  return std::string(static_cast<size_t>(depth + 1), ')');
}

// The order matters: trimming comes first, then the link and code span are completed as text, and
// only then does the parse show which delimiters are left open. The visible length is taken before
// anything is appended.
InlineParser::healResult InlineParser::heal(std::string_view input, const healContext& before) {
  healed_ = trimTrailingMarkers(input);
  int visible = len(healed_);
  textEnd = visible;
  healed_ += pendingLink(healed_, before.bracket, before.oddTicks);
  int ticks = openCodeSpan(healed_);
  if (ticks > 0) {
    int trailing = 0;
    while (trailing < len(healed_) &&
           healed_[healed_.size() - 1 - static_cast<size_t>(trailing)] == '`') {
      trailing++;
    }
    int add = (trailing > 0 && trailing < ticks) ? ticks - trailing : ticks;
    healed_.append(static_cast<size_t>(add), '`');
  }
  // Completes a half-arrived closer: "~~a~" becomes "~~a~~".
  if (!healed_.empty() && healed_.back() == '~' &&
      !(healed_.size() >= 2 && healed_[healed_.size() - 2] == '~') &&
      (before.doubleTilde || healed_.find("~~") != std::string::npos)) {
    healed_.push_back('~');
  }
  std::string_view text(healed_);
  run(text);
  std::vector<opener> openers;
  int limit = len(text);
  if (ext & ExtMath) {
    if (openMath >= 0) {
      openers.push_back(opener{openMath, "$$"});
      limit = openMath;
    }
    if ((ext & ExtDollarMath) && openDollar >= 0 && openDollar < limit) {
      // The "$" starts before the "$$", which therefore lies inside it and needs no closer.
      openers.clear();
      openers.push_back(opener{openDollar, "$"});
      limit = openDollar;
    }
  }
  for (const delim& d : leftover) {
    // A star between two letters or digits, as in "2*3", is left as text.
    if (d.c == '*' && wordInside(text, d.at, d.orig)) continue;
    if (d.c == '~' && d.orig == 1) continue;
    if (d.at > limit) continue;
    openers.push_back(opener{d.at, std::string(static_cast<size_t>(d.n), d.c)});
  }
  if (lastB >= 0) {
    int marker = nodes[static_cast<size_t>(br[static_cast<size_t>(lastB)].node)].start;
    if (marker < limit) hide = marker;
  }
  if (openers.empty() && hide < 0) return healResult{text, visible, true};
  // Later openers close first so that the pairs nest: "**a *b" gets "*" and then "**".
  std::stable_sort(openers.begin(), openers.end(),
                   [](const opener& a, const opener& b) { return a.at > b.at; });
  for (const opener& o : openers) healed_ += o.closer;
  // Appending may have moved the buffer, so the result takes a new view instead of the earlier
  // one.
  return healResult{std::string_view(healed_), visible, false};
}

}  // namespace orvo::markdown::parser::detail
