/*
 * Works on strings byte by byte: changing or ignoring case, trimming and writing hex. Case and hex
 * results are new strings. The trims return views into the caller's characters, which must outlive
 * them.
 */
#include "base/ascii.h"

namespace base {
namespace {

// The predicate is a template argument, so both trims share these loops; a string of nothing but
// space ends empty.
template <bool (*Space)(char)>
std::string_view trim(std::string_view s) {
  while (!s.empty() && Space(s.front())) s.remove_prefix(1);
  while (!s.empty() && Space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string ToLowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToLowerASCII(c);
  return out;
}

std::string ToUpperASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToUpperASCII(c);
  return out;
}

bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLowerASCII(a[i]) != ToLowerASCII(b[i])) return false;
  }
  return true;
}

std::string_view TrimASCIISpace(std::string_view s) { return trim<IsSpace>(s); }

std::string_view TrimMarkupSpace(std::string_view s) { return trim<IsMarkupSpace>(s); }

std::string HexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so high bytes don't turn into negative indexes: 0xAF gives 10 and 15, "af".
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

}  // namespace base
