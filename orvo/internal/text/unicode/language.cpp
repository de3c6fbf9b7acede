/*
 * Decides from a language tag whether it is written in Han and whether it can alter shaping. Both
 * questions reduce the tag to its lower-case primary subtag and look that up in fixed lists.
 */
#include <algorithm>
#include <array>
#include <string>

#include "orvo/internal/text/unicode/boundaries.h"

namespace orvo::text {
namespace {

// The primary subtag, lower-cased: cut at the first "-", then at the first "_".
std::string primary(std::string_view lang) {
  std::string tag(lang.substr(0, lang.find('-')));
  // Without an underscore find returns npos, and min then keeps the full length. "zh_Hant-TW"
  // becomes "zh_Hant" and then "zh".
  tag.resize(std::min(tag.size(), tag.find('_')));
  for (char& c : tag) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tag;
}

template <size_t N>
bool oneOf(const std::string& tag, const std::array<std::string_view, N>& set) {
  for (std::string_view s : set) {
    if (tag == s) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 3> kHanTwo = {"ja", "ko", "zh"};
constexpr std::array<std::string_view, 14> kHanThree = {"cdo", "cjy", "cmn", "cpx", "czh",
                                                        "czo", "gan", "hak", "hsn", "lzh",
                                                        "mnp", "nan", "wuu", "yue"};
// Languages with their own casing or letter forms in Latin script.
constexpr std::array<std::string_view, 9> kOwnForms = {"az", "ba", "ca", "kk", "nl",
                                                       "pl", "tr", "tt", "crh"};

bool hanTag(const std::string& tag) {
  if (tag.size() == 2) return oneOf(tag, kHanTwo);
  if (tag.size() == 3) return oneOf(tag, kHanThree);
  return false;
}

}  // namespace

bool writesHan(std::string_view lang) { return hanTag(primary(lang)); }

bool languageShapes(std::span<const char32_t> runes, std::string_view lang) {
  if (lang.empty()) return false;
  std::string tag = primary(lang);
  // Comes before the rune scan because these languages count even for plain ASCII, such as "i"
  // under "TR-tr".
  if (oneOf(tag, kOwnForms)) return true;
  // Han tags count from U+0080 up, other tags from U+0100: U+00E9 gives true for "ja" and false
  // for "en".
  char32_t limit = hanTag(tag) ? 0x7F : 0xFF;
  for (char32_t r : runes) {
    if (r > limit) return true;
  }
  return false;
}

}  // namespace orvo::text
