#pragma once

// AppKit's C functions and exported constants as far as the program reaches
// them now: NSBeep, counted so tests can see it, and the pasteboard type
// names.
//
// Thread contract: thread-safe.

#include <string_view>
#include <utility>

#include "standin/darwin/types.h"

namespace standin::darwin {

int BeepCount();

// AppKit's exported string constants: symbol name and value.
inline constexpr std::pair<std::string_view, std::string_view> kAppKitStrings[] = {
    {"NSPasteboardTypeString", "public.utf8-plain-text"},
    {"NSPasteboardTypeHTML", "public.html"},
    {"NSPasteboardTypePNG", "public.png"},
    {"NSPasteboardTypeURL", "public.url"},
    {"NSPasteboardTypeFileURL", "public.file-url"},
};

namespace abi {
void NSBeep();
}  // namespace abi

}  // namespace standin::darwin
