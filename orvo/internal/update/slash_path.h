#pragma once

// The lexical checks applied to every path and link that an archive or a
// delta names, before anything is written.
//
// Thread contract: pure functions, safe anywhere.

#include <string_view>

namespace orvo::update {

// A relative slash path without empty, "." or ".." elements and without a
// leading or trailing "/"; "." alone (the folder itself) is valid.
bool IsValidPath(std::string_view path);

// Whether a link at path (a valid path) holding text stays inside the tree:
// the text is not absolute, and joined to the link's folder and cleaned it is
// a valid path ("." allowed).
bool LinkStaysInside(std::string_view path, std::string_view text);

}  // namespace orvo::update
