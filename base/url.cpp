/*
 * Splits a URL into its parts and escapes or unescapes single pieces. ParseURL cuts a shrinking
 * view in a fixed order: fragment, scheme, query, authority, and what remains is the path. The
 * order matters: a "?" after "#" belongs to the fragment, and an "@" in the query must not be
 * taken for the end of the user information. PathUnescape decodes fragment, host and path, while
 * user information and query stay as written.
 */
#include "base/url.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/quote.h"

namespace base {
namespace {

Error parseError(std::string_view text, std::string_view why) {
  return Errorf("parse {}: {}", Quote(text), why);
}

}  // namespace

std::string URL::Hostname() const {
  std::string_view host = Host;
  if (host.starts_with('[')) {
    // In "[::1]:8443" the bracket closes at index 4, and the 3 characters before it give "::1".
    // The colons inside must not be read as the start of a port.
    size_t close = host.find(']');
    return std::string(
        host.substr(1, close == std::string_view::npos ? host.size() - 1 : close - 1));
  }
  size_t colon = host.find(':');
  return std::string(host.substr(0, colon));
}

std::string URL::Port() const {
  std::string_view host = Host;
  size_t colon = host.starts_with('[') ? host.find("]:") : host.find(':');
  if (colon == std::string_view::npos) return {};
  // colon is the index of "]" in the bracketed form and of ":" itself otherwise; the second find
  // lands on the ":" in both.
  return std::string(host.substr(host.find(':', colon) + 1));
}

Result<std::string> PathUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) {
      return Fail(Errorf("invalid URL escape {}", Quote(text.substr(i, 3))));
    }
    if (!IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) {
      return Fail(Errorf("invalid URL escape {}", Quote(text.substr(i, 3))));
    }
    // "%2F" gives 2 * 16 + 15 = 47, a "/". The decoded byte is not scanned again, so "%2541" gives
    // "%41" and not "A".
    out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
    i += 2;
  }
  return out;
}

std::string PathEscape(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Left as they are, these would not name a resource but step within the
  // path, and libcurl resolves such steps before it sends the request.
  if (segment == ".") return "%2E";
  if (segment == "..") return "%2E%2E";
  std::string out;
  for (char c : segment) {
    bool keep = IsAlpha(c) || IsDigit(c) ||
                std::string_view("-_.~$&+,:;=@").find(c) != std::string_view::npos;
    if (keep) {
      out.push_back(c);
      continue;
    }
    // Unsigned, so that a byte from 0x80 up cannot shift to a negative index: 0xE6 gives "%E6".
    auto b = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string QueryEscape(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : value) {
    if (IsAlpha(c) || IsDigit(c) || std::string_view("-_.~").find(c) != std::string_view::npos) {
      out.push_back(c);
    } else if (c == ' ') {
      // A real "+" takes the last branch and becomes "%2B", which keeps it apart from a space.
      // PathUnescape does not turn "+" back into a space.
      out.push_back('+');
    } else {
      auto b = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

Result<URL> ParseURL(std::string_view text) {
  if (std::ranges::any_of(
          text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return Fail(parseError(text, "net/url: invalid control character in URL"));
  }
  URL u;
  std::string_view rest = text;
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    u.HasFragment = true;
    Result<std::string> fragment = PathUnescape(rest.substr(hash + 1));
    if (!fragment) return Fail(parseError(text, fragment.error().Message()));
    u.Fragment = std::move(*fragment);
    rest = rest.substr(0, hash);
  }
  // The scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (IsAlpha(c)) continue;
    if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
      // A digit or sign in front means there is no scheme: "1a:b" goes on as a path.
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return Fail(parseError(text, "missing protocol scheme"));
      // By this rule "host:8080" has the scheme "host", and "8080" ends up in Opaque.
      u.Scheme = ToLowerASCII(rest.substr(0, i));
      rest.remove_prefix(i + 1);
    }
    break;
  }
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    // Tells "x?" from "x"; RawQuery is empty for both.
    u.HasQuery = true;
    u.RawQuery = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (!rest.starts_with('/') && !u.Scheme.empty()) {
    u.Opaque = std::string(rest);
    return u;
  }
  // Without a scheme, "///x" is a path: only "//" and a non-empty authority
  // start a network location there.
  if (rest.starts_with("//") && (!u.Scheme.empty() || !rest.starts_with("///"))) {
    rest.remove_prefix(2);
    size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // The last "@" ends the user information, so "a@b@h" gives the user "a@b" and the host "h".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      u.HasUser = true;
      u.User = std::string(authority.substr(0, at));
      authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[') && authority.find(']') == std::string_view::npos) {
      return Fail(parseError(text, "missing ']' in host"));
    }
    Result<std::string> host = PathUnescape(authority);
    if (!host) return Fail(parseError(text, host.error().Message()));
    u.Host = std::move(*host);
    // Port reads u.Host, so the check has to follow the assignment. An empty port, as in "h:",
    // passes; "h:80:90" gives "80:90" and fails on the colon.
    if (std::string port = u.Port();
        !std::ranges::all_of(port, [](char c) { return IsDigit(c); })) {
      return Fail(parseError(text, "invalid port " + Quote(":" + port) + " after host"));
    }
  }
  // Kept beside Path because decoding loses a difference: "/a%2Fb" and "/a/b" have the same Path.
  u.RawPath = std::string(rest);
  Result<std::string> path = PathUnescape(rest);
  if (!path) return Fail(parseError(text, path.error().Message()));
  u.Path = std::move(*path);
  return u;
}

}  // namespace base
