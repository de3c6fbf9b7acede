#pragma once

// The account service's built-in nodes, a setting of the distribution: one
// place, read by the client and by the stand-in service (which names its
// nodes with the same ids).
//
// Thread contract: constants.

#include <string_view>

namespace kuvo::cloud {

inline constexpr std::string_view kChinaNode = "cn";
inline constexpr std::string_view kInternationalNode = "intl";

// The node list text of a build without "KUVO_CLOUD_NODES".
inline constexpr std::string_view kBuiltInNodes =
    "cn=https://cn.account.kuvo.app,intl=https://intl.account.kuvo.app";

}  // namespace kuvo::cloud
