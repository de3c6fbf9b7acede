#pragma once

// The status-bar tray of the macOS backend (tray.cpp): NewTray of Backend
// makes an AppKit status item whose button reports clicks and appearance
// changes through OrVoTrayTarget, the one target every tray shares.
//
// Thread contract: main thread only.

#include "orvo/internal/darwin/objc_types.h"

namespace orvo::platform {
class Tray;
}

namespace orvo::darwin::backend {

// The status item's button of one of this backend's trays; nil when the tray
// is not one or has no status item.
Id trayButton(platform::Tray* t);
// Whether the tray's status button is being pressed right now.
bool trayPressed(platform::Tray* t);

// Defines OrVoTrayTarget; part of the one-time class registration.
void registerTrayTarget();

}  // namespace orvo::darwin::backend
