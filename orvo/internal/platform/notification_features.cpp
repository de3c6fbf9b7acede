/*
 * Holds two independent atomic flags, each a function-local static created off on first use; the
 * enabling functions only store true, so repeated calls do no harm.
 */
#include "orvo/internal/platform/notification_features.h"

#include <atomic>

namespace orvo::platform {
namespace {

std::atomic<bool>& images() {
  static std::atomic<bool> on = false;
  return on;
}

std::atomic<bool>& senders() {
  static std::atomic<bool> on = false;
  return on;
}

}  // namespace

void EnableNotificationImages() { images().store(true); }
bool NotificationImagesEnabled() { return images().load(); }

void EnableNotificationSenders() { senders().store(true); }
bool NotificationSendersEnabled() { return senders().load(); }

}  // namespace orvo::platform
