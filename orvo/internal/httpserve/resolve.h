#pragma once

// URL reference resolution after RFC 3986 section 5: a reference ("../g",
// "?y", "//host/p") made absolute against a base URL. It works on the text
// of both, so escapes and letter case stay as written, and it never fails:
// any string splits into the five components of the RFC's appendix B.
//
//   httpserve::ResolveReference("http://a/b/c/d;p?q", "../g")  // "http://a/b/g"
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

namespace orvo::httpserve {

std::string ResolveReference(std::string_view base, std::string_view reference);

// The path with "." and ".." segments removed (RFC 3986 section 5.2.4).
std::string RemoveDotSegments(std::string_view path);

}  // namespace orvo::httpserve
