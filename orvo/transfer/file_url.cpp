/*
 * Builds file URLs by escaping a path byte by byte, with no check of the path itself.
 */
#include "orvo/transfer/file_url.h"

#include "base/ascii.h"

namespace orvo::transfer {
namespace {

// "%" is not kept, so an escape already in a path cannot be mistaken for one made here.
bool keepsInPath(unsigned char c) {
  if (base::IsAlpha(static_cast<char>(c)) || base::IsDigit(static_cast<char>(c))) return true;
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string FileURL(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  url.reserve(url.size() + path.size());
  for (char c : path) {
    // Unsigned, or bytes from 0x80 up could give a negative table index; 0xC3 becomes "%C3".
    auto b = static_cast<unsigned char>(c);
    if (keepsInPath(b)) {
      url.push_back(c);
      continue;
    }
    url.push_back('%');
    url.push_back(kHex[b >> 4]);
    url.push_back(kHex[b & 15]);
  }
  return url;
}

}  // namespace orvo::transfer
