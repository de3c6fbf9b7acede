#pragma once

// Lexical path handling with slash-separated paths, the rules of Go's
// path/filepath on Unix, so that folder and file names the program builds match
// what the rest of the system builds from the same parts:
//
//   base::filepath::Join({home, ".config", "kuvo"})  // "/home/u/.config/kuvo"
//   base::filepath::Dir("/a/b/c.txt")                 // "/a/b"
//
// Nothing here touches the file system. Thread contract: pure functions.

#include <initializer_list>
#include <string>
#include <string_view>

namespace base::filepath {

// The shortest equivalent path: repeated slashes merged, "." elements dropped,
// "name/.." pairs removed, ".." at the root dropped; "" becomes ".".
std::string Clean(std::string_view path);
// The non-empty elements joined with '/' and cleaned; "" when all are empty.
std::string Join(std::initializer_list<std::string_view> elements);
// All but the last element, cleaned ("." when there is no slash).
std::string Dir(std::string_view path);
// The last element without trailing slashes; "." for "", "/" for only slashes.
std::string Base(std::string_view path);
// The suffix from the last '.' of the last element ("" when none).
std::string_view Ext(std::string_view path);
inline bool IsAbs(std::string_view path) { return !path.empty() && path[0] == '/'; }

}  // namespace base::filepath
