#pragma once

// Conversions between the program's values and Foundation's. They never
// fail: nil becomes the empty text, absent bytes, an empty list or no error,
// and text Foundation rejects (invalid UTF-8) becomes nil. Every object they
// make is autoreleased, so it lives until the enclosing pool pops (withPool).
//
//   withPool([&] { send(window, "setTitle:", nsString(title)); });
//
// Thread contract: any thread with a pool in place; the objects follow
// Foundation's rules.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin {

using Bytes = std::vector<std::uint8_t>;

// An NSString of the text's UTF-8 bytes (embedded NUL characters included);
// nil when Foundation rejects them. The empty text gives an empty string.
Id nsString(std::string_view text);
// All of a string's UTF-8 bytes (NUL characters included); empty for nil.
std::string goString(Id str);

// An NSData copy of the bytes.
Id nsData(std::span<const std::uint8_t> bytes);
// A copy of a data object's bytes: absent for nil, present and empty for
// empty data.
std::optional<Bytes> goBytes(Id data);

// URLWithString: of the text; nil when Foundation rejects it.
Id nsURL(std::string_view text);
// fileURLWithPath: of the path; nil when the path is not valid UTF-8 (on which
// Foundation would raise).
Id fileURL(std::string_view path);
// A file reference URL ("file:///.file/id=...", trailing NUL bytes allowed)
// turned into the file path URL Foundation resolves for it; anything else,
// or a reference Foundation cannot resolve, comes back unchanged.
Bytes filePathURLBytes(std::span<const std::uint8_t> bytes);

// An NSMutableArray of the objects in order. Nil elements are skipped, so a
// list holding a string Foundation rejected still converts (Foundation would
// raise on a nil element).
Id nsArray(std::span<const Id> objects);
// An array's elements in order; empty for nil.
std::vector<Id> arrayItems(Id array);

Id nsNumberInt(std::int64_t value);
Id nsBool(bool value);

// The error of an NSError: none for nil; the text is a WebKit script error's
// exception message when the error carries one, else its localized
// description.
base::Error nsError(Id error);

}  // namespace orvo::darwin
