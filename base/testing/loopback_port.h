#pragma once

// A loopback port for tests that need one nothing listens on: a server they
// start there, or a connection they expect refused.
//
// Thread contract: any thread.

namespace base::testing {

// A TCP port on 127.0.0.1 that was free a moment ago and has no listener; 0
// when none could be had.
int UnusedLoopbackPort();

}  // namespace base::testing
