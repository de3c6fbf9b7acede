#pragma once

// The values a distribution of Kuvo is built with, each one CMake setting of
// apps/mac (CMakeLists.txt lists them): where updates and reports go, the
// account service's built-in nodes, and two switches. A development build
// has no update feed, no report endpoint and no nodes; both switches are on.
// Lists are comma-separated "region=URL" (or "node=URL") entries.
//
// Thread contract: constants.

#include <string>
#include <string_view>
#include <vector>

namespace kuvo::mac::built {

extern const std::string_view updateBase;      // the default folder of the update mirrors
extern const std::string_view updateMirrors;   // regional update mirrors
extern const std::string_view reportEndpoint;  // the default report endpoint
extern const std::string_view reportMirrors;   // regional report endpoints
extern const std::string_view accountNodes;    // used when KUVO_CLOUD_NODES is not set
extern const bool fileStores;                  // credentials and the account session in files
extern const bool agreement;                   // the agreement gate shows until agreed

}  // namespace kuvo::mac::built

namespace kuvo::mac {

// The region's entries of a "region=URL" list, then the default URL, then
// the other entries, each in list order. Entries are trimmed; one without
// "=" or with nothing after it is dropped.
std::vector<std::string> updateOrder(std::string_view defaultURL, std::string_view list,
                                     std::string_view region);

}  // namespace kuvo::mac
