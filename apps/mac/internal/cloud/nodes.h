#pragma once

// The account service's nodes: parsing a node list ("cn=https://...,intl=
// https://..."), the region of this Mac, and the order a call tries them in.
//
//   base::Result<std::vector<cloud::Node>> nodes = cloud::ParseNodes(text);
//   std::vector<cloud::Node> ordered = cloud::Order(*nodes, cloud::Region(locale, zone));
//
// Thread contract: plain values and pure functions.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kuvo::cloud {

struct Node {
  std::string ID;   // the node's short name ("cn", "intl")
  std::string API;  // scheme, "://" and host with an optional port; never a path
};

// Entries separated by ",", each "id=address"; blank entries are skipped and
// an empty text gives no nodes. Fails at the first bad entry ("cloud: bad node
// %q", "cloud: bad node address %q", "cloud: node %s must be https"); plain
// http is allowed only to 127.0.0.1 and localhost.
[[nodiscard]] base::Result<std::vector<Node>> ParseNodes(std::string_view text);

// "cn" for a Chinese-mainland locale ("zh_CN", "-CN", "_CN@...") or zone
// ("Asia/Shanghai" and its aliases), else "intl".
std::string Region(std::string_view locale, std::string_view zone);

// The nodes whose ID is `region` first, then the others, each group in its
// given order.
std::vector<Node> Order(const std::vector<Node>& nodes, std::string_view region);

}  // namespace kuvo::cloud
