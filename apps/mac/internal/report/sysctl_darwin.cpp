// The system's values, from the kernel.

#if defined(__APPLE__)

#include <sys/sysctl.h>

#include <string>

#include "apps/mac/internal/report/report.h"

namespace kuvo::report::detail {

std::string sysctlValue(std::string_view name) {
  const std::string key(name);
  size_t size = 0;
  if (sysctlbyname(key.c_str(), nullptr, &size, nullptr, 0) != 0 || size == 0) return "";
  std::string value(size, '\0');
  if (sysctlbyname(key.c_str(), value.data(), &size, nullptr, 0) != 0) return "";
  value.resize(size);
  // The kernel counts the terminating zero.
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

}  // namespace kuvo::report::detail

#endif
