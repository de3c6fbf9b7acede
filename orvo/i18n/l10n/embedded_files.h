#pragma once

// The language files built into the program (generated embedded_files.cpp).

#include <map>
#include <string>

namespace orvo::l10n::detail {

// File name to bytes of every language file of the framework's catalog.
std::map<std::string, std::string> EmbeddedFiles();

}  // namespace orvo::l10n::detail
