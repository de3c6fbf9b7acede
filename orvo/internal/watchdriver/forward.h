#pragma once

// Forward declarations of the watch-driver loop's types.

namespace orvo::watchdriver {

class Driver;
class Watch;
struct WaitResult;

}  // namespace orvo::watchdriver
