// The distribution values as the build set them (KUVO_* settings of
// CMakeLists.txt, handed in as compile definitions of this file only).

#include "apps/mac/config/distribution.h"

#include "base/unicode_space.h"

namespace kuvo::mac {

namespace built {

const std::string_view updateBase = KUVO_BUILT_UPDATE_BASE;
const std::string_view updateMirrors = KUVO_BUILT_UPDATE_MIRRORS;
const std::string_view reportEndpoint = KUVO_BUILT_REPORT_ENDPOINT;
const std::string_view reportMirrors = KUVO_BUILT_REPORT_MIRRORS;
const std::string_view accountNodes = KUVO_BUILT_ACCOUNT_NODES;
const bool fileStores = KUVO_BUILT_FILE_STORES;
const bool agreement = KUVO_BUILT_AGREEMENT;

}  // namespace built

// Orders the addresses: entries of the given region, then defaultURL, then the other entries, each
// group in list order. For region "cn", the list "intl=u1, cn=u2" gives u2, defaultURL, u1.
std::vector<std::string> updateOrder(std::string_view defaultURL, std::string_view list,
                                     std::string_view region) {
  std::vector<std::string> preferred;
  std::vector<std::string> others;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view entry = base::TrimSpace(list.substr(0, comma));
    // Without the npos case, npos + 1 would wrap to 0 and the last entry would be read forever.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    size_t eq = entry.find('=');
    // Entries without "=" or with nothing after it are skipped. Only the first "=" splits, so an
    // address may contain more.
    if (eq == std::string_view::npos || eq + 1 == entry.size()) continue;
    std::string url(entry.substr(eq + 1));
    (entry.substr(0, eq) == region ? preferred : others).push_back(std::move(url));
  }
  preferred.emplace_back(defaultURL);
  preferred.insert(preferred.end(), others.begin(), others.end());
  return preferred;
}

}  // namespace kuvo::mac
