#pragma once

// Package-private: the engine's address rules. An engine address is an http(s)
// origin: scheme, host and optional port, nothing else.

#include <optional>
#include <string>
#include <string_view>

namespace kuvo::zibapi::detail {

// Drops one trailing "/" and returns the lower-case scheme, "://" and the host
// part as written; nullopt unless the rest is an http or https URL (scheme in
// any letter case) with a non-empty host name and no path, query, fragment or
// user information.
std::optional<std::string> pairingOrigin(std::string_view address);

// For a normalised origin: true when its scheme is "http" and its host is
// neither 127.0.0.1 nor localhost, so that what it carries travels in clear
// beyond this machine.
bool isClearTextRemote(std::string_view origin);

}  // namespace kuvo::zibapi::detail
