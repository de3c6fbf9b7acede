#pragma once

// The language files built into the program (generated embedded_files.cpp).

#include <map>
#include <string>

namespace kuvo::locales::detail {

// File name to bytes of both language files of the application catalog.
std::map<std::string, std::string> EmbeddedFiles();

}  // namespace kuvo::locales::detail
