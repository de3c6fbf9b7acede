#pragma once

// The "locale" file in the application's userData folder: the application's
// own language choice, kept there when the platform does not keep it. Its
// content is the tag and a newline.
//
// Thread contract: any thread; failures are ignored (a choice that cannot be
// saved is simply not remembered).

#include <string>

#include "orvo/forward.h"

namespace orvo {

// The saved tag, trimmed; "" when there is none or it cannot be read.
std::string readLocaleFile(Application& app);
// Saves the tag (an empty tag removes the file), through "locale.tmp" and a
// rename, creating the folder with mode 0755.
void writeLocaleFile(Application& app, const std::string& tag);

}  // namespace orvo
