// Building the three kinds of report from the log folder.

#include <string>
#include <string_view>

#include "apps/mac/internal/report/clean.h"
#include "apps/mac/internal/report/report.h"
#include "base/filepath.h"
#include "base/unicode_space.h"
#include "base/user_dirs.h"

namespace kuvo::report {
namespace {

constexpr int64_t kSystemReportBytes = 8'388'608;
constexpr int64_t kCrashFileBytes = 786'432;
constexpr size_t kCleanFileBytes = 393'216;
constexpr size_t kFilesPerReport = 3;
constexpr size_t kMessageBytes = 32'768;
constexpr size_t kAILogLines = 40;

// Sent in place of a system report that does not parse, so the report still
// says that one existed.
constexpr std::string_view kUnreadableSystemReport = "（macOS 的这份报告读不成 JSON，没有发）\n";

std::string homeFolder() {
  base::Result<std::string> home = base::UserHomeDir();
  return home ? *home : std::string();
}

Report started(std::string kind, const std::string& build) {
  const SystemInfo system = System();
  return Report{.Kind = std::move(kind), .App = build, .OS = system.OS, .Model = system.Model};
}

// The cleaned text of one crash file; nullopt when it is of no known kind or
// cannot be read.
std::optional<std::string> cleanedFile(const std::string& crashes, const std::string& name) {
  const bool system = name.ends_with(".ips");
  if ((!system && !name.ends_with("-crash.log")) || name.find('/') != std::string::npos) {
    return std::nullopt;
  }
  base::Result<std::string> text = detail::readStart(base::filepath::Join({crashes, name}),
                                                     system ? kSystemReportBytes : kCrashFileBytes);
  if (!text) return std::nullopt;
  if (!system) return detail::cleanCrash(*text);
  std::optional<std::string> cleaned = detail::cleanIPS(*text);
  return cleaned ? std::move(*cleaned) : std::string(kUnreadableSystemReport);
}

}  // namespace

Report Crash(const std::string& logDir, const std::string& build,
             const std::vector<std::string>& names) {
  const std::string home = homeFolder();
  Report report = started("crash", build);
  const std::string crashes = base::filepath::Join({logDir, "crashes"});
  for (const std::string& name : names) {
    if (report.Files.size() == kFilesPerReport) break;
    std::optional<std::string> text = cleanedFile(crashes, name);
    if (!text) continue;
    report.Files.push_back({.Name = name, .Text = Cut(Scrub(*text, home), kCleanFileBytes)});
  }
  report.Log = LogTail(logDir, home);
  return report;
}

Report Feedback(const std::string& logDir, const std::string& build, const std::string& message,
                Diagnostics diagnostics) {
  Report report = started("feedback", build);
  // The user's own words, sent as typed.
  report.Message = message;
  if (diagnostics == Diagnostics::With) report.Log = LogTail(logDir, homeFolder());
  return report;
}

Report AIFeedback(const std::string& logDir, const std::string& build, std::string_view draft) {
  const std::string home = homeFolder();
  Report report = started("feedback", build);
  // The engine wrote the draft, not the user: it is scrubbed like any file.
  report.Message = Cut(Scrub(base::TrimSpace(draft), home), kMessageBytes);
  report.Log = LastLines(LogTail(logDir, home), kAILogLines);
  return report;
}

SystemInfo System() { return detail::systemFrom(detail::sysctlValue); }

namespace detail {

SystemInfo systemFrom(const std::function<std::string(std::string_view)>& read) {
  const std::string version = read("kern.osproductversion");
  const std::string build = read("kern.osversion");
  SystemInfo info{.Model = read("hw.model")};
  if (version.empty()) return info;
  info.OS = "macOS " + version;
  if (!build.empty()) info.OS += " (" + build + ")";
  return info;
}

}  // namespace detail

}  // namespace kuvo::report
