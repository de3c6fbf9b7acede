// The system's values on machines other than macOS: the hardware model is
// the firmware's product name; there is no macOS version or build code, so a
// report's "os" is empty, as on a Mac whose version cannot be read.

#if !defined(__APPLE__)

#include <string>

#include "apps/mac/internal/report/report.h"
#include "base/files.h"
#include "base/unicode_space.h"

namespace kuvo::report::detail {

std::string sysctlValue(std::string_view name) {
  if (name != "hw.model") return "";
  base::Result<std::string> product = base::ReadFileCapped("/sys/class/dmi/id/product_name", 4096);
  return product ? std::string(base::TrimSpace(*product)) : std::string();
}

}  // namespace kuvo::report::detail

#endif
