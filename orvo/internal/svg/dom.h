#pragma once

// The element tree that the SVG parser reads and the compiler walks: local
// names, plain attributes, the text of style elements and, after the cascade,
// each element's declarations in precedence order (lowest first). It lives for
// one parse only.
//
// Limits that bound any input: nesting beyond 256 levels is dropped with its
// subtree; more than 262,144 kept elements fail the parse; at most 4,096
// style-sheet rules apply.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/internal/svg/properties.h"

namespace orvo::svg {

inline constexpr int kMaxDepth = 256;
inline constexpr int kMaxElements = 262144;
inline constexpr int kMaxRules = 4096;

BASE_DEFINE_ERROR(ErrTooManyElements, "svg: too many elements");
BASE_DEFINE_ERROR(ErrNoSVGElement, "svg: no svg element");

struct elem {
  std::string name;
  std::map<std::string, std::string, std::less<>> attrs;
  std::vector<std::unique_ptr<elem>> kids;
  elem* parent = nullptr;
  // For style elements: all character data, in order.
  std::string text;
  std::vector<decl> props;

  // The attribute's value, or null when absent.
  const std::string* attr(std::string_view key) const;
};

// The parsed tree with the storage its declarations point into.
struct dom {
  std::unique_ptr<elem> root;
  // Style-sheet rule bodies and style attributes with comments stripped.
  std::deque<std::string> sheets;
};

// Reads the document and runs the cascade. Errors: a reader failure
// ("svg: " + the reader's error, which stays attached), ErrTooManyElements,
// ErrNoSVGElement.
[[nodiscard]] base::Result<dom> parseXML(std::string_view data);

// Checks the root's name and runs the cascade.
[[nodiscard]] base::Result<dom> finishDOM(dom tree);

// The rest of the input as UTF-8: Latin-1 labels decode byte by byte, every
// other label passes the input on unchanged.
std::string charsetReader(std::string_view label, std::string_view rest);

// Calls fn on e and then, in order, on every descendant (pre-order). E is
// elem or const elem.
template <class E, class Fn>
void walk(E& e, Fn&& fn) {
  fn(e);
  for (auto& kid : e.kids) walk(static_cast<E&>(*kid), fn);
}

}  // namespace orvo::svg
