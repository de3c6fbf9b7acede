#pragma once

// The style-sheet subset: rules of compound selectors (a tag, classes and an
// id, or "*"), declaration blocks of the 22 presentation properties, comments
// and HTML comment markers; at-rules are stepped over whole and never applied.
// Anything malformed is skipped rule by rule.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/svg/properties.h"

namespace orvo::svg {

struct elem;

struct selector {
  std::string tag;  // empty for any
  std::string id;   // empty for none
  std::vector<std::string> classes;
  // 1 for a tag, plus 100 per class, plus 10,000 per id part.
  int spec = 0;

  // Whether e matches; classWords are the words of e's class attribute,
  // sorted.
  bool match(const elem& e, const std::vector<std::string_view>& classWords) const;
};

struct rule {
  selector sel;
  // Shared by every rule made from one selector list.
  std::shared_ptr<const std::vector<decl>> decls;
};

// The rules of a style sheet, at most maxRules of them. Declaration values
// point into strings appended to bodies, which must outlive the rules.
std::vector<rule> parseCSS(std::string_view text, std::deque<std::string>* bodies, size_t maxRules);
// Each comment replaced by one space; an unterminated comment cuts the text.
std::string stripComments(std::string_view s);
// A compound selector, or nothing when the text is not one.
std::optional<selector> parseSelector(std::string_view text);
// The declarations of a block or style attribute with a known property name
// and a non-empty value; "!important" is cut off and gives no weight. Values
// point into text.
std::vector<decl> parseDecls(std::string_view text);

}  // namespace orvo::svg
