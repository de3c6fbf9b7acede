/*
 * Parses the node list, picks a region from locale and time zone, and sorts the nodes so that the
 * region's own come first. The region is matched against node ids, so Region's two results have to
 * be ids used in the list for the sorting to have an effect.
 */
#include "apps/mac/internal/cloud/nodes.h"

#include <array>

#include "base/ascii.h"
#include "base/quote.h"
#include "base/url.h"

namespace kuvo::cloud {

namespace {

bool loopbackHost(std::string_view host) { return host == "127.0.0.1" || host == "localhost"; }

}  // namespace

base::Result<std::vector<Node>> ParseNodes(std::string_view text) {
  std::vector<Node> nodes;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view entry = base::TrimASCIISpace(text.substr(0, comma));
    // The last entry has no comma, and npos + 1 would wrap to 0 and parse it again without end.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (entry.empty()) continue;

    const size_t equals = entry.find('=');
    // An entry without "=" gets an empty id and is refused below, before equals + 1 is used.
    const std::string_view id =
        equals == std::string_view::npos ? std::string_view() : entry.substr(0, equals);
    bool seen = false;
    for (const Node& node : nodes) seen = seen || node.ID == id;
    if (id.empty() || seen)
      return base::Fail(base::Errorf("cloud: bad node {}", base::Quote(entry)));

    const std::string_view address = entry.substr(equals + 1);
    const base::Error badAddress = base::Errorf("cloud: bad node address {}", base::Quote(address));
    base::Result<base::URL> url = base::ParseURL(address);
    if (!url || url->Host.empty() || url->HasUser || url->HasQuery || url->HasFragment) {
      return base::Fail(badAddress);
    }
    // Slashes are trimmed so that a bare "/" passes, while "/api" leaves "api" and is refused.
    std::string_view path = url->Path;
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    if (!path.empty() || !url->Opaque.empty()) return base::Fail(badAddress);
    const bool https = url->Scheme == "https";
    const bool localHTTP = url->Scheme == "http" && loopbackHost(url->Hostname());
    if (!https && !localHTTP) {
      return base::Fail(base::Errorf("cloud: node {} must be https", id));
    }
    nodes.push_back(Node{.ID = std::string(id), .API = url->Scheme + "://" + url->Host});
  }
  return nodes;
}

std::string Region(std::string_view locale, std::string_view zone) {
  static constexpr std::array<std::string_view, 6> kChinaZones{
      "PRC", "Asia/Shanghai", "Asia/Harbin", "Asia/Urumqi", "Asia/Chongqing", "Asia/Chungking"};
  locale = base::TrimASCIISpace(locale);
  const bool chinaLocale =
      (locale.size() >= 3 && (locale.ends_with("_CN") || locale.ends_with("-CN"))) ||
      locale.find("_CN@") != std::string_view::npos;
  // The zone has to equal a whole name, and a match decides whatever the locale says.
  for (std::string_view china : kChinaZones) {
    if (zone == china) return "cn";
  }
  return chinaLocale ? "cn" : "intl";
}

// Two passes keep the order within each group. If no node has the region, the first adds nothing
// and the list comes back as given.
std::vector<Node> Order(const std::vector<Node>& nodes, std::string_view region) {
  std::vector<Node> ordered;
  for (const Node& node : nodes) {
    if (node.ID == region) ordered.push_back(node);
  }
  for (const Node& node : nodes) {
    if (node.ID != region) ordered.push_back(node);
  }
  return ordered;
}

}  // namespace kuvo::cloud
