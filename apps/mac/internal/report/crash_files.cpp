#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <set>

#include "apps/mac/internal/report/report.h"
#include "base/atomic_write.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/unicode_space.h"

namespace kuvo::report {
namespace {

using namespace std::chrono_literals;

constexpr base::Duration kPendingAge = 30 * 24h;
// The choice is a word and a line feed, as the other preference files are;
// the reported list names at most the twenty crash files the log keeps, and
// the owed list the few drafts still to settle. Each is read without
// following a link or waiting on a pipe: a hand-made file in their place
// reads as missing rather than stalling the start or filling memory.
constexpr int64_t kChoiceFileCap = 64 << 10;
constexpr int64_t kListFileCap = 1 << 20;

std::string crashesOf(const std::string& logDir) { return logDir + "/crashes"; }

// Replaces `path` with `bytes` through a private temporary file beside it,
// creating its folder first. A failed write leaves `path` as it was.
base::Result<void> replace(const std::string& path, const std::string& bytes, bool makeFolder) {
  if (makeFolder) {
    base::Result<void> made = base::MkdirAll(base::filepath::Dir(path), 0700);
    if (!made) return made;
  }
  return base::WriteFileAtomic(path, [&](base::File& file) -> base::Result<void> {
    base::Result<void> mode = file.Chmod(0600);
    if (!mode) return mode;
    return file.Write(bytes);
  });
}

base::Result<void> removeIfThere(const std::string& path) {
  if (!base::Lstat(path)) return base::Ok();
  return base::Remove(path);
}

std::set<std::string> reported(const std::string& logDir) {
  std::set<std::string> names;
  base::Result<std::string> text =
      base::ReadFileCapped(crashesOf(logDir) + "/.reported", kListFileCap);
  if (!text) return names;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = base::TrimSpace(rest.substr(0, end));
    if (!line.empty()) names.emplace(line);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return names;
}

bool isRegular(const std::string& path) {
  base::Result<base::FileInfo> info = base::Lstat(path);
  return info && info->IsRegular();
}

}  // namespace

Choice LoadChoice(const std::string& path) {
  base::Result<std::string> text = base::ReadFileCapped(path, kChoiceFileCap);
  if (!text) return kNotAsked;
  std::string_view word = base::TrimSpace(*text);
  if (word == "on") return kSendCrashes;
  if (word == "off") return kKeepCrashes;
  return kNotAsked;
}

base::Result<void> SaveChoice(const std::string& path, Choice choice) {
  if (choice != kSendCrashes && choice != kKeepCrashes) return removeIfThere(path);
  return replace(path, choice == kSendCrashes ? "on\n" : "off\n", /*makeFolder=*/true);
}

std::vector<std::string> Pending(const std::string& logDir, base::TimePoint now) {
  struct crash {
    std::string name;
    base::TimePoint at;
  };
  std::vector<crash> found;
  const std::set<std::string> done = reported(logDir);
  std::error_code failed;
  std::filesystem::directory_iterator it(crashesOf(logDir), failed);
  if (failed) return {};
  for (const std::filesystem::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') || done.contains(name)) continue;
    // ".reported" reads one trimmed name a line: a name it would read back as
    // another could never be marked reported, and would be offered and sent
    // again at every start.
    if (name.find('\n') != std::string::npos || base::TrimSpace(name) != name) continue;
    // The entry itself: a symbolic link to a file is not a crash file.
    base::Result<base::FileInfo> info = base::Lstat(entry.path().string());
    if (!info || !info->IsRegular()) continue;
    if (now - info->mod_time > kPendingAge) continue;
    found.push_back({name, info->mod_time});
  }
  std::ranges::sort(found, [](const crash& a, const crash& b) {
    if (a.at != b.at) return a.at > b.at;
    return a.name > b.name;
  });
  std::vector<std::string> names;
  for (crash& c : found) names.push_back(std::move(c.name));
  return names;
}

base::Result<void> Done(const std::string& logDir, const std::vector<std::string>& names) {
  std::set<std::string> all = reported(logDir);
  all.insert(names.begin(), names.end());
  const std::string crashes = crashesOf(logDir);
  std::string text;
  for (const std::string& name : all) {
    // Names of pruned files drop out, so the list never outgrows the folder.
    if (name.find('/') == std::string::npos && isRegular(crashes + "/" + name)) text += name + "\n";
  }
  // Every write is checked: a list cut short by a full disk must not replace
  // the whole one, or crash files already sent would be offered again.
  return replace(crashes + "/.reported", text, /*makeFolder=*/false);
}

std::map<int64_t, std::string> LoadOwed(const std::string& path) {
  std::map<int64_t, std::string> owed;
  base::Result<std::string> text = base::ReadFileCapped(path, kListFileCap);
  if (!text) return owed;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = base::TrimSpace(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    std::string_view id = line.substr(0, space);
    std::string_view state = line.substr(space + 1);
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), value, 10);
    if (ec != std::errc() || ptr != id.data() + id.size() || value <= 0) continue;
    if (state != "sent" && state != "dismissed") continue;
    owed[value] = std::string(state);
  }
  return owed;
}

base::Result<void> SaveOwed(const std::string& path, const std::map<int64_t, std::string>& owed) {
  if (owed.empty()) return removeIfThere(path);
  std::string text;
  for (const auto& [id, state] : owed) text += std::to_string(id) + " " + state + "\n";
  return replace(path, text, /*makeFolder=*/true);
}

}  // namespace kuvo::report
