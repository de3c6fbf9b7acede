#include "apps/mac/internal/applog/startup.h"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/files.h"

#if defined(__APPLE__)
#include <sys/sysctl.h>
#endif

namespace kuvo::applog {

StartupPhases::StartupPhases(base::Logger log, base::TimePoint started, base::Clock* clock)
    : log_(std::move(log)), started_(started), clock_(clock ? clock : &base::RealClock()) {}

void StartupPhases::Reached(std::string_view phase) {
  {
    std::lock_guard lock(mu_);
    if (!reached_.emplace(phase).second) return;
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->Now() - started_);
  log_.Debug("startup", "phase", phase, "ms", static_cast<int64_t>(ms.count()));
}

base::TimePoint ProcessStart() {
  base::TimePoint now = base::RealClock().Now();
#if defined(__APPLE__)
  int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, getpid()};
  struct kinfo_proc info {};
  size_t size = sizeof info;
  if (sysctl(mib, 4, &info, &size, nullptr, 0) != 0 || size == 0) return now;
  const timeval& t = info.kp_proc.p_starttime;
  return base::TimePoint(std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec));
#else
  // Field 22 of /proc/self/stat: the start in clock ticks after boot, on the
  // clock that counts suspended time too. The command name (field 2) may
  // hold spaces and parentheses, so fields are counted after its last ")".
  base::Result<std::string> stat = base::ReadFile("/proc/self/stat");
  if (!stat) return now;
  size_t close = stat->rfind(')');
  if (close == std::string::npos) return now;
  std::string_view rest = std::string_view(*stat).substr(close + 1);
  unsigned long long ticks = 0;
  for (int field = 3; field <= 22; ++field) {
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return now;
    rest.remove_prefix(start);
    size_t end = rest.find(' ');
    std::string_view word = rest.substr(0, end);
    if (field == 22 &&
        std::from_chars(word.data(), word.data() + word.size(), ticks).ec != std::errc()) {
      return now;
    }
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  long hz = sysconf(_SC_CLK_TCK);
  if (hz <= 0) return now;
  // The wall clock is read between two readings of the boot clock, and the
  // pair read closest together is kept: a thread preempted between the two
  // clocks on a busy machine would otherwise move the start by as long as it
  // waited.
  auto bootNow = []() -> std::optional<std::chrono::nanoseconds> {
    timespec t{};
    if (clock_gettime(CLOCK_BOOTTIME, &t) != 0) return std::nullopt;
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  std::chrono::nanoseconds sinceBoot{};
  std::optional<std::chrono::nanoseconds> narrowest;
  for (int i = 0; i < 3; ++i) {
    std::optional<std::chrono::nanoseconds> before = bootNow();
    base::TimePoint wall = base::RealClock().Now();
    std::optional<std::chrono::nanoseconds> after = bootNow();
    if (!before || !after) return now;
    if (!narrowest || *after - *before < *narrowest) {
      narrowest = *after - *before;
      now = wall;
      sinceBoot = *before + (*after - *before) / 2;
    }
  }
  auto startedAfterBoot =
      std::chrono::nanoseconds(static_cast<int64_t>(ticks) * 1'000'000'000 / hz);
  if (startedAfterBoot > sinceBoot) return now;
  return now - (sinceBoot - startedAfterBoot);
#endif
}

base::Result<base::Level> ParseLevel(std::string_view text) {
  static constexpr std::pair<std::string_view, base::Level> kLevels[] = {
      {"debug", base::Level::Debug},
      {"info", base::Level::Info},
      {"warn", base::Level::Warn},
      {"error", base::Level::Error}};
  for (const auto& [name, level] : kLevels) {
    if (base::EqualFoldASCII(text, name)) return level;
  }
  return base::Fail(
      base::Errorf("applog: unknown log level \"{}\" (debug, info, warn or error)", text));
}

}  // namespace kuvo::applog
