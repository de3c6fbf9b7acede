#include "base/print_once.h"

#include <mutex>
#include <set>
#include <string>

#include "base/std_log.h"

namespace base {

bool PrintOnce(std::string_view message) {
  // Never destroyed: a thread may still log while static objects go.
  static std::mutex* mu = new std::mutex;
  static auto* said = new std::set<std::string, std::less<>>;
  {
    std::lock_guard lock(*mu);
    if (!said->emplace(message).second) return false;
  }
  Print(message);
  return true;
}

}  // namespace base
