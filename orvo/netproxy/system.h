#pragma once

// The system's proxy settings, asked through CoreFoundation and CFNetwork,
// which are opened by path once per process through the Objective-C bridge's
// loader. When any library or symbol is missing, the system has no answer
// for the rest of the process. PAC files and scripts are evaluated on the
// calling thread's run loop for at most 5 s, as the run loop's clock
// (CFAbsoluteTimeGetCurrent) counts them. Package-private.
//
// Thread contract: thread-safe; a lookup keeps to its calling thread.

#include <string>
#include <vector>

namespace orvo::netproxy {

// The proxy texts for target ("https://host:port/"), in the system's order;
// empty when the system cannot answer.
std::vector<std::string> SystemProxies(const std::string& target);

}  // namespace orvo::netproxy
