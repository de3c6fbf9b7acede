#pragma once

// XML property lists read into Foundation objects: dictionaries, arrays,
// strings, integers and reals (NSNumber), booleans, and base64 data. This is
// what NSPropertyListSerialization's propertyListWithData:options:format:
// error: answers, and what the main bundle reads its Info.plist with.
//
//   Id plist = ReadPropertyList(bytes);   // +1, or nil for a malformed document
//
// Thread contract: thread-safe.

#include <string_view>

#include "standin/darwin/types.h"

namespace standin::darwin {

// The document's one value (+1); nil when the text is not a well-formed
// property list of these kinds.
Id ReadPropertyList(std::string_view xml);

}  // namespace standin::darwin
