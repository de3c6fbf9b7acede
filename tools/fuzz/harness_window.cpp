// The window-state file, with the restore rule that reads it.

#include "orvo/window/window_state.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {

// An empty result means the input passed; other text names the broken property. Input that does
// not decode passes, since only a table that was read must survive writing.
std::string windowStateFile(std::string_view input) {
  base::Result<orvo::WindowStates> table = orvo::decodeWindowStates(input);
  if (!table) return "";
  base::Result<std::string> written = orvo::encodeWindowStates(*table);
  if (!written) return "a read table does not write: " + written.error().Message();
  base::Result<orvo::WindowStates> back = orvo::decodeWindowStates(*written);
  if (!back || *back != *table) return "a written table reads back different";
  // The second display lies left of and above the primary, so saved positions with negative
  // coordinates can fall on a display.
  const std::vector<orvo::platform::Display> displays = {
      {.Bounds = {0, 0, 1440, 900},
       .WorkArea = {0, 25, 1440, 875},
       .ScaleFactor = 2,
       .Primary = true},
      {.Bounds = {-1920, -200, 1920, 1080},
       .WorkArea = {-1920, -200, 1920, 1080},
       .ScaleFactor = 1},
  };
  for (const auto& [key, state] : *table) {
    if (state.Width <= 0 || state.Height <= 0) continue;  // restoreWindowState skips these
    orvo::platform::WindowOptions options{.Width = 800, .Height = 600, .Center = true};
    orvo::restoreWindowStateFrom(state, options, displays, nullptr);
    // The limits are the primary's work area, not its bounds: a window still centred at height 880
    // fails, though the display is 900 high.
    if (options.Center && (options.Width > 1440 || options.Height > 875))
      return "a centred window larger than the primary display";
  }
  return "";
}

}  // namespace kuvo::fuzz::detail
