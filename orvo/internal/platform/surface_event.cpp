/*
 * Compares names exactly, so "copy" is an edit command while "bold" is not.
 */
#include "orvo/internal/platform/surface_event.h"

#include <algorithm>

namespace orvo::platform {

bool IsEditCommand(std::string_view name) {
  return std::ranges::find(kEditCommands, name) != std::end(kEditCommands);
}

}  // namespace orvo::platform
