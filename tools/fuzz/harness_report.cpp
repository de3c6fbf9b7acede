// What the reports read back from disk: a system crash report (".ips") or a
// previous run's crash file, the log the report's tail comes from, and the
// list of settled AI-feedback drafts. The first byte picks the file; each is
// read through the report's own path and must leave it with known shapes
// only, within the report's size limits.

#include <map>

#include "apps/mac/internal/report/clean.h"
#include "apps/mac/internal/report/report.h"
#include "base/files.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

// One log folder for the process, its files replaced for each input, taken
// away when the process ends.
const std::string& logFolder() {
  static const scratchFolder folder("fuzz-report-*");
  static const std::string& dir = []() -> const std::string& {
    if (!base::MkdirAll(folder.dir() + "/crashes", 0700))
      base::Fatal("fuzz report: cannot make the log folder");
    return folder.dir();
  }();
  return dir;
}

std::string crashReport(std::string_view input, const std::string& name) {
  const std::string& dir = logFolder();
  (void)base::RemoveAll(dir + "/kuvo.log");
  if (!base::WriteFile(dir + "/crashes/" + name, input, 0600)) return "cannot write the crash file";
  report::Report sent = report::Crash(dir, "Kuvo 1.0 (1)", {name});
  (void)base::RemoveAll(dir + "/crashes/" + name);
  if (sent.Files.size() > 1) return "one crash file gave several";
  for (const report::File& file : sent.Files) {
    if (file.Name != name) return "a crash file came back under another name";
    if (file.Text.size() > 384 * 1024) return "a crash file over its limit";
  }
  base::Result<std::string> body = report::EncodeReport(sent);
  if (body && body->size() > report::kMaxReportBytes) return "a crash report over its limit";
  return "";
}

std::string logTail(std::string_view input) {
  const std::string& dir = logFolder();
  if (!base::WriteFile(dir + "/kuvo.log", input, 0600)) return "cannot write the log";
  std::string tail = report::LogTail(dir, "/Users/someone");
  if (tail.size() > 64 * 1024) return "a log tail over its limit";
  return "";
}

std::string owed(std::string_view input) {
  const std::string path = logFolder() + "/owed";
  if (!base::WriteFile(path, input, 0600)) return "cannot write the drafts list";
  std::map<int64_t, std::string> first = report::LoadOwed(path);
  if (!report::SaveOwed(path, first)) return "a read drafts list does not write";
  if (report::LoadOwed(path) != first) return "a written drafts list reads back otherwise";
  return "";
}

}  // namespace

std::string reportFiles(std::string_view input) {
  if (input.empty()) return "";
  std::string_view rest = input.substr(1);
  // The cleaners on their own: a line and an error text of the log.
  (void)report::detail::cleanLogLine(rest);
  (void)report::detail::cleanLogErr(rest);
  if (report::Cut(std::string(rest), 64).size() > 64) return "a cut text over its limit";
  switch (static_cast<unsigned char>(input[0]) % 4) {
    case 0:
      return crashReport(rest, "Kuvo-2025-01-02-030405.ips");
    case 1:
      return crashReport(rest, "20250102-030405-crash.log");
    case 2:
      return logTail(rest);
    default:
      return owed(rest);
  }
}

}  // namespace kuvo::fuzz::detail
