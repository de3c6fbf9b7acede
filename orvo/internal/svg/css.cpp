/*
 * Turns style-sheet text into rules and tests selectors against elements. parseCSS walks the sheet
 * from front to back, steps over comments, markers and at-rules, and hands each block to
 * parseDecls and each part of its selector list to parseSelector. Nothing is reported as an error:
 * what cannot be read is left out and the walk goes on or ends. Selectors own their strings, while
 * declaration values are views, so the text they came from has to stay alive and in place.
 */
#include "orvo/internal/svg/css.h"

#include <algorithm>

#include "orvo/internal/svg/dom.h"
#include "orvo/internal/svg/text.h"

namespace orvo::svg {

namespace {

// Bytes from 0x80 up are accepted so that UTF-8 names pass without decoding. The cast matters
// because char may be signed, which would make those bytes negative. A backslash is not a name
// byte, so a selector with an escape is refused.
bool isSelectorNameByte(char c) {
  return c == '-' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
}

// The index just past the brace that closes the one at open, or the text's
// end when it never closes.
size_t blockEnd(std::string_view s, size_t open, size_t* bodyEnd) {
  // The brace at open raises the depth to 1 and nested blocks raise it further. For "{ a { } } b"
  // the scan stops after the second closing brace.
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    if (s[i] == '{') ++depth;
    if (s[i] == '}' && --depth == 0) {
      *bodyEnd = i;
      return i + 1;
    }
  }
  *bodyEnd = s.size();
  return s.size();
}

}  // namespace

// Parts left empty are not tested, so the selector made from "*" matches every element.
bool selector::match(const elem& e, const std::vector<std::string_view>& classWords) const {
  if (!tag.empty() && tag != e.name) return false;
  if (!id.empty()) {
    const std::string* eid = e.attr("id");
    if (!eid || *eid != id) return false;
  }
  for (const std::string& c : classes) {
    // Binary search is why classWords has to be sorted; in unsorted words a class that is present
    // could be missed.
    if (!std::binary_search(classWords.begin(), classWords.end(), std::string_view(c)))
      return false;
  }
  return true;
}

std::string stripComments(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (;;) {
    size_t open = s.find("/*");
    if (open == std::string_view::npos) {
      out.append(s);
      return out;
    }
    out.append(s.substr(0, open));
    size_t close = s.find("*/", open + 2);
    if (close == std::string_view::npos) return out;
    out.push_back(' ');
    s.remove_prefix(close + 2);
  }
}

std::optional<selector> parseSelector(std::string_view text) {
  if (text.empty()) return std::nullopt;
  selector sel;
  size_t i = 0;
  // Moves i past a run of name bytes and returns them; the result is empty when i is not on a name
  // byte.
  auto run = [&]() {
    size_t from = i;
    while (i < text.size() && isSelectorNameByte(text[i])) ++i;
    return text.substr(from, i - from);
  };
  if (text[0] == '*') {
    i = 1;
  } else if (isSelectorNameByte(text[0])) {
    sel.tag = run();
    sel.spec = 1;
  }
  while (i < text.size()) {
    char c = text[i++];
    // Combinators, pseudo-classes and attribute tests all stop here: "g rect" fails at the space.
    // For an accepted "g.a.b#x" the weight is 1 + 200 + 10000 = 10201.
    if (c != '.' && c != '#') return std::nullopt;
    std::string_view name = run();
    if (name.empty()) return std::nullopt;
    if (c == '.') {
      sel.classes.emplace_back(name);
      sel.spec += 100;
    } else {
      sel.id = name;
      sel.spec += 10000;
    }
  }
  return sel;
}

std::vector<decl> parseDecls(std::string_view text) {
  std::vector<decl> out;
  for (;;) {
    size_t semi = text.find(';');
    std::string_view piece = text.substr(0, semi);
    // Only the first colon splits the piece, so later colons stay in the value.
    size_t colon = piece.find(':');
    if (colon != std::string_view::npos) {
      std::string_view name = base::TrimASCIISpace(piece.substr(0, colon));
      std::string_view value = base::TrimASCIISpace(piece.substr(colon + 1));
      // Everything from the mark on is cut: "red !important" becomes "red". A value that was
      // nothing but the mark is then empty and is dropped below.
      size_t important = findFold(value, "!important");
      if (important != std::string_view::npos)
        value = base::TrimASCIISpace(value.substr(0, important));
      // No property name is longer than this; longer names need no lowering.
      std::optional<Prop> prop =
          name.size() <= 32 ? findProperty(base::ToLowerASCII(name)) : std::nullopt;
      if (prop && !value.empty()) out.push_back({*prop, value});
    }
    if (semi == std::string_view::npos) return out;
    text.remove_prefix(semi + 1);
  }
}

std::vector<rule> parseCSS(std::string_view text, std::deque<std::string>* bodies,
                           size_t maxRules) {
  std::vector<rule> rules;
  std::string_view rest = text;
  for (;;) {
    rest = base::TrimASCIISpace(rest);
    if (rest.empty() || rules.size() >= maxRules) return rules;
    if (rest.starts_with("/*")) {
      size_t close = rest.find("*/", 2);
      if (close == std::string_view::npos) return rules;
      rest.remove_prefix(close + 2);
      continue;
    }
    // Only the marker goes, not what follows it, so rules wrapped in an HTML comment are still
    // read.
    if (rest.starts_with("<!--")) {
      rest.remove_prefix(4);
      continue;
    }
    if (rest.starts_with("-->")) {
      rest.remove_prefix(3);
      continue;
    }
    if (rest.front() == '@') {
      // Whichever comes first decides the form: "@import x;" ends at the semicolon, "@media print
      // { ... }" at its matching brace.
      size_t stop = rest.find_first_of(";{");
      if (stop == std::string_view::npos) return rules;
      if (rest[stop] == ';') {
        rest.remove_prefix(stop + 1);
        continue;
      }
      size_t bodyEnd = 0;
      rest.remove_prefix(blockEnd(rest, stop, &bodyEnd));
      continue;
    }
    size_t open = rest.find('{');
    if (open == std::string_view::npos) return rules;
    size_t bodyEnd = 0;
    size_t next = blockEnd(rest, open, &bodyEnd);
    // The declarations view this stored string. A deque does not move its elements when it grows
    // at the end, so the views hold while later bodies are added.
    bodies->push_back(stripComments(rest.substr(open + 1, bodyEnd - open - 1)));
    auto decls = std::make_shared<const std::vector<decl>>(parseDecls(bodies->back()));
    // A rule without declarations changes nothing; keeping it would only
    // cost matching.
    if (decls->empty()) {
      rest.remove_prefix(next);
      continue;
    }
    std::string selectors = stripComments(rest.substr(0, open));
    std::string_view list = selectors;
    for (;;) {
      size_t comma = list.find(',');
      // A selector that cannot be read is dropped alone: "a, b c, d" still gives rules for a and
      // d.
      if (std::optional<selector> sel =
              parseSelector(base::TrimASCIISpace(list.substr(0, comma)))) {
        if (rules.size() < maxRules) rules.push_back({std::move(*sel), decls});
      }
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    rest.remove_prefix(next);
  }
}

}  // namespace orvo::svg
