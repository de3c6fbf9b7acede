/*
 * Finds the locales to fall back to, from the most specific tag towards its language. chain()
 * normalises a tag, drops its extensions and calls Parent until that returns empty; Parent prefers
 * an explicit table row over cutting off the last subtag.
 */
#include <algorithm>
#include <cctype>

#include "orvo/i18n/i18n.h"
#include "orvo/i18n/language_tag.h"
#include "orvo/i18n/tables.h"

namespace orvo::i18n {

namespace {

// Caps the walk, so it ends even if table rows lead back to each other.
constexpr size_t kMaxChain = 8;

bool isScriptSubtag(std::string_view s) {
  return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

}  // namespace

namespace detail {

// Cuts at the first one-character subtag: en-u-nu-latn gives en. The result is a view into the
// argument, which must outlive it.
std::string_view stripExtensions(std::string_view canonical) {
  for (size_t i = 0; i + 1 < canonical.size(); ++i) {
    if (canonical[i] != '-') continue;
    bool singleton = i + 2 == canonical.size() || canonical[i + 2] == '-';
    if (singleton) return canonical.substr(0, i);
  }
  return canonical;
}

std::vector<std::string> chain(std::string_view tag) {
  std::vector<std::string> out;
  std::string t(stripExtensions(Normalize(tag)));
  while (!t.empty() && out.size() < kMaxChain) {
    out.push_back(t);
    t = Parent(t);
  }
  return out;
}

}  // namespace detail

std::string Parent(std::string_view tag) {
  std::string normal = Normalize(tag);
  std::string_view t = detail::stripExtensions(normal);
  if (t.empty()) return {};
  std::span<const detail::ParentRow> table = detail::parentTable();
  // The binary search needs the table sorted by tag in byte order.
  auto row = std::lower_bound(
      table.begin(), table.end(), t,
      [](const detail::ParentRow& r, std::string_view key) { return r.tag < key; });
  if (row != table.end() && row->tag == t) return std::string(row->parent);
  size_t dash = t.find('-');
  if (dash == std::string_view::npos) return {};
  std::string_view rest = t.substr(dash + 1);
  if (isScriptSubtag(rest)) {
    std::string usual = detail::likelyScriptOf(t.substr(0, dash));
    // A script other than the language's usual one has no parent, so its readers are not given
    // text in a script they may not read.
    if (!usual.empty() && usual != rest) return {};
  }
  return std::string(t.substr(0, t.rfind('-')));
}

}  // namespace orvo::i18n
