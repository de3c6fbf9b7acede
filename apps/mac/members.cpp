/*
 * Logs each missing member's name once per process; a mutex guards the names, and the line is
 * written after unlocking.
 */
#include "apps/mac/members.h"

#include "base/std_log.h"

namespace kuvo::mac {

void absent(std::string_view member) {
  static std::mutex mu;
  static std::set<std::string, std::less<>> said;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (said.contains(member)) return;
    said.emplace(member);
  }
  base::Printf("kuvo: {} is not built in this version; its part is left out", member);
}

}  // namespace kuvo::mac
