#pragma once

// Forward declarations of apps/mac/locales' public types.

namespace kuvo::locales {

class Messages;
struct ArgNamesEntry;
struct MessageError;

}  // namespace kuvo::locales
