#pragma once

// The engine's privacy records: per responsible program, the state of the
// macOS privacy permissions its agents need, one small JSON file each in a
// folder of the engine's home. The engine owns the folder; the application
// reads it and asks for a new check by writing ".refresh" there.
//
// Thread contract: pure functions over the file system; any thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kuvo::appstate {

struct Privacy {
  std::string Responsible;  // the program's path
  int64_t CheckedAt = 0;    // Unix milliseconds of the last check; 0: never
  // Permission name to state ("granted", "denied" or the engine's other words).
  std::map<std::string, std::string> Permissions;

  bool operator==(const Privacy&) const = default;
};

// `override` when it is not empty; else "privacy" in the engine's home:
// $ZIB_HOME when set and not empty, else "~/.zib". Empty when neither the
// variable nor the user's home folder is known.
std::string privacyDir(std::string_view override);

// The records of `folder`, sorted by Responsible in byte order: every
// "*.json" entry not beginning with ".", skipping files that cannot be read
// or decoded, and records without a responsible program or a permissions
// object. A folder that cannot be read gives none.
std::vector<Privacy> readPrivacy(std::string_view folder);

}  // namespace kuvo::appstate
