#pragma once

// The status-bar tray of the macOS backend (tray.cpp): NewTray of Backend
// makes an AppKit status item whose button reports clicks and appearance
// changes through OrVoTrayTarget, the one target every tray shares.
//
// Thread contract: main thread only.

namespace orvo::darwin::backend {

// Defines OrVoTrayTarget; part of the one-time class registration.
void registerTrayTarget();

}  // namespace orvo::darwin::backend
