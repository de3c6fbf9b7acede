#pragma once

// URLs taken apart the way Go's net/url does it, for code that checks where a
// request goes before it sends it (scheme, host, user information, query) and
// for path segments that carry names:
//
//   base::Result<base::URL> u = base::ParseURL("https://h:8443/dl?x#y");
//   u->Scheme      // "https"      u->Hostname()  // "h"      u->Port()  // "8443"
//   base::PathEscape("a b/c")      // "a%20b%2Fc"
//   base::QueryEscape("a b&c")     // "a+b%26c"
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

#include "base/error.h"

namespace base {

struct URL {
  std::string Scheme;  // lower-cased; empty for a relative reference
  std::string Opaque;  // "mailto:x" gives "x"; empty for hierarchical URLs
  bool HasUser = false;
  std::string User;  // the user information before "@", as written
  std::string Host;  // host or host:port, IPv6 literals in brackets
  std::string Path;  // decoded
  std::string RawPath;
  bool HasQuery = false;
  std::string RawQuery;
  bool HasFragment = false;
  std::string Fragment;

  // The host without port and without IPv6 brackets.
  std::string Hostname() const;
  // The port text, empty when none.
  std::string Port() const;
};

// Fails on a malformed scheme, a bad percent escape, control bytes, or an
// unclosed IPv6 bracket.
[[nodiscard]] Result<URL> ParseURL(std::string_view text);

// One path segment escaped: letters, digits, "-_.~" and "$&+,:;=@" stay,
// except that a segment "." or ".." is escaped whole ("%2E", "%2E%2E") so
// that it stays a name and is not read as a step within the path.
std::string PathEscape(std::string_view segment);
// A value for a URL's query: letters, digits and "-_.~" stay, a space becomes
// "+", every other byte a percent escape (as Go's url.QueryEscape).
std::string QueryEscape(std::string_view value);
// Undoes percent escapes ("+" stays "+"); fails on a malformed escape.
[[nodiscard]] Result<std::string> PathUnescape(std::string_view text);

}  // namespace base
