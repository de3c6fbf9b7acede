/*
 * Counts NSBeep calls in an atomic total that BeepCount reads from any thread.
 */
#include "standin/darwin/app_kit.h"

#include <atomic>

namespace standin::darwin {
namespace {

std::atomic<int> gBeeps{0};

}  // namespace

int BeepCount() { return gBeeps.load(); }

namespace abi {

void NSBeep() { gBeeps.fetch_add(1); }

}  // namespace abi
}  // namespace standin::darwin
