#pragma once

// Package-private: the pure steps of this Mac's account identity, apart from
// the system reads that feed them (cloud_account.cpp).
//
// Thread contract: pure functions; any thread.

#include <string>
#include <string_view>

#include "base/error.h"

namespace kuvo::mac {

// This Mac's device name from the system's host name (or the failure to read
// it): without a trailing ".local", trimmed, at most 40 code points; "This
// Mac" in the current language when nothing usable is left.
std::string deviceNameFrom(const base::Result<std::string>& host);

// The time-zone name in the target of the "/etc/localtime" link: what follows
// "zoneinfo/"; empty when the target has no such part.
std::string zoneOfLink(std::string_view target);

// Whether the account session goes to the private file rather than the
// keychain: the build's file-store switch is on and the home folder is an
// absolute path.
bool sessionInFile(bool fileStores, std::string_view home);

}  // namespace kuvo::mac
