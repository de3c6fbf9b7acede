#pragma once

// The frameworks and libraries the stand-in provides, by the absolute paths
// the program opens them at, each with its exported functions and data
// (framework string constants are words holding an immortal string). This is
// what the program's loader reaches on this machine in place of the dynamic
// loader: a path the table lacks, or one a test has hidden, fails as the
// dynamic loader fails for a missing file, with a text of the same form.
//
//   base::Result<void*> lib = OpenLibrary("/System/Library/Frameworks/AppKit.framework/AppKit");
//   base::Result<void*> beep = LibrarySymbol(*lib, "NSBeep");
//
// The default search (kDefaultSearch) looks through the libraries opened so
// far and the system library, as the dynamic loader's does. Handles stay
// valid for the life of the process. Thread contract: thread-safe.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/error.h"

namespace standin::darwin {

inline void* const kDefaultSearch = reinterpret_cast<void*>(-2);

[[nodiscard]] base::Result<void*> OpenLibrary(std::string_view path);
[[nodiscard]] base::Result<void*> LibrarySymbol(void* handle, std::string_view name);

// Adds a function or an immortal string constant to the library at path,
// adding the library when the table lacks it. For stand-in packages built
// above this one (Core Text), which install themselves before first use; a
// name the library already has keeps its first address.
void AddLibraryFunction(std::string_view path, std::string_view name, void* address);
// The same for a function of any type, so callers need no cast.
template <class F>
requires std::is_function_v<F>
void AddLibraryFunction(std::string_view path, std::string_view name, F* function) {
  AddLibraryFunction(path, name, reinterpret_cast<void*>(function));
}
void AddLibraryConstant(std::string_view path, std::string_view name, std::string_view value);

// Every path the table provides.
std::vector<std::string> LibraryPaths();

// Whether a provided library is hidden from OpenLibrary, for tests of a
// machine that lacks it.
enum class Visibility : bool { Shown, Hidden };
void SetLibraryVisibility(std::string_view path, Visibility visibility);

}  // namespace standin::darwin
