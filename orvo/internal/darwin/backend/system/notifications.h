#pragma once

// The desktop notifications of the macOS backend (notifications.cpp): the
// operations of Backend that show and remove notifications through the
// UserNotifications framework, and OrVoNotificationDelegate, which shows
// notifications while the application is in front and reports their clicks.
//
// Thread contract: main thread; the framework's completion blocks and the
// delegate's methods, which arrive on threads of the system's, move their
// work to the main thread before touching the backend.

namespace orvo::darwin::backend {

// Defines OrVoNotificationDelegate when UserNotifications is there; part of
// the one-time class registration.
void registerNotificationDelegate();

}  // namespace orvo::darwin::backend
