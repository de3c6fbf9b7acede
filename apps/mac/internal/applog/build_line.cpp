// The build line, from what the build recorded (KUVO_SOURCE_REVISION).

#include <fmt/format.h>

#include "apps/mac/internal/applog/logs.h"

namespace kuvo::applog {

std::string Build(std::string_view version) {
  std::string_view revision = KUVO_BUILT_REVISION;
  std::string_view shown = revision.size() >= 7 ? revision.substr(0, 7) : "dev";
  return fmt::format("Kuvo {} ({}) darwin/arm64 gcc{}", version, shown, __VERSION__);
}

}  // namespace kuvo::applog
