#include "orvo/transfer/file_url.h"

#include "base/ascii.h"

namespace orvo::transfer {
namespace {

// Percent escapes decoded; nullopt for a "%" not followed by two hex digits.
std::optional<std::string> unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    int high = base::HexValue(s[i + 1]);
    int low = base::HexValue(s[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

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

// The scheme before the first ":", or "" when the text has none.
std::string_view schemeOf(std::string_view text, bool& bad) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (base::IsAlpha(c)) continue;
    if (base::IsDigit(c) || c == '+' || c == '-' || c == '.') {
      if (i == 0) return {};
      continue;
    }
    if (c == ':') {
      if (i == 0) bad = true;
      return text.substr(0, i);
    }
    return {};
  }
  return {};
}

}  // namespace

std::optional<URLParts> ParseURL(std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return std::nullopt;
  }
  std::string_view rest = text;
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    if (!unescape(rest.substr(hash + 1))) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  bool bad = false;
  std::string_view scheme = schemeOf(rest, bad);
  if (bad) return std::nullopt;
  URLParts parts;
  if (!scheme.empty()) {
    rest.remove_prefix(scheme.size() + 1);
    for (char c : scheme)
      parts.Scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  if (size_t query = rest.find('?'); query != std::string_view::npos) rest = rest.substr(0, query);
  if (!parts.Scheme.empty() && !rest.starts_with('/')) return parts;  // opaque
  if (rest.starts_with("//") && (!parts.Scheme.empty() || !rest.starts_with("///"))) {
    std::string_view authority = rest.substr(2);
    size_t slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, slash);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos)
      authority.remove_prefix(at + 1);
    std::optional<std::string> host = unescape(authority);
    if (!host) return std::nullopt;
    parts.Host = std::move(*host);
  }
  std::optional<std::string> path = unescape(rest);
  if (!path) return std::nullopt;
  parts.Path = std::move(*path);
  return parts;
}

std::string FileURL(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  url.reserve(url.size() + path.size());
  for (char c : path) {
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
