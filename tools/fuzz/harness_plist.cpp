// What property lists hand the application: the version an update archive's
// Info.plist gives, and the program arguments of the engine's launch agent.

#include "apps/mac/internal/updates/source.h"
#include "apps/mac/internal/zibcli/where.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {

std::string propertyList(std::string_view input) {
  base::Result<std::string> version = updates::plistString(input, "CFBundleShortVersionString");
  if (version && version->size() > input.size()) return "a value longer than its list";
  size_t total = 0;
  for (const std::string& arg : zibcli::ProgramArguments(input)) total += arg.size();
  if (total > input.size()) return "arguments longer than their list";
  return "";
}

}  // namespace kuvo::fuzz::detail
