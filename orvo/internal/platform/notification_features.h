#pragma once

// Process-wide switches of the notification features that cost the backend
// work only when some notification uses them: attaching a notification's
// picture (through a temporary file) and showing a notification with a
// sender as a message from that person. The framework switches each on
// before the first notification that needs it; the backend reads them while
// it builds a notification. Once on, a switch stays on for the process.
//
// Thread contract: thread-safe.

#include "base/error.h"

namespace orvo::platform {

// "orvo: the user does not allow notifications": what a backend's
// ShowNotification answers when the system refused because the user has not
// allowed the application's notifications; callers compare with base::Is.
BASE_DEFINE_ERROR(ErrNotificationsDenied, "orvo: the user does not allow notifications");

void EnableNotificationImages();
bool NotificationImagesEnabled();

void EnableNotificationSenders();
bool NotificationSendersEnabled();

}  // namespace orvo::platform
