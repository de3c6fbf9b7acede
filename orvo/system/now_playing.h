#pragma once

// The now-playing hook: a media player that publishes what it plays installs
// it to hear the media keys' commands (play, pause, next, a seek position).
// Without a hook the commands are dropped. The macOS backend never sends
// media commands; the hook is the seam for a player integration.
//
// Thread contract: any thread may install the hook; it is called on the
// main thread, outside the hook's lock.

#include <functional>

#include "base/clock.h"
#include "orvo/internal/platform/service_records.h"

namespace orvo {

using NowPlayingHook = std::function<void(platform::MediaCommand command, base::Duration position)>;

// Installs the process-wide hook (null removes it).
void SetNowPlayingHook(NowPlayingHook hook);

// Hands a media command to the hook; nothing without one.
void mediaCommand(platform::MediaCommand command, base::Duration position);

}  // namespace orvo
