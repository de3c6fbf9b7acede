/*
 * Writes the engine's privacy records into one folder and rewrites them on request. Start runs the
 * first check itself, so a folder that cannot be made or written fails the start; then it hands
 * over to the watch thread, which polls for the request file and runs the same check. Set swaps
 * the list in memory alone, and the files follow at the next check. mu_ covers the list and the
 * stop flag, checkMu_ the disk work, and the two are not held together.
 */
#include "standin/zib/privacy_desk.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/atomic_write.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/json.h"

namespace standin::zib {
namespace {

using namespace std::chrono_literals;

// How often the watch looks for ".refresh"; the application reads again
// 1.5 seconds after asking.
constexpr auto kRefreshPoll = 50ms;
constexpr size_t kRefreshLimit = 4096;

// "node.json" for ".../bin/node"; a second program of the same name gets
// "node-2.json", and a path without a usable name "program.json".
std::string recordName(const std::string& responsible, std::vector<std::string>& taken) {
  std::string stem = base::filepath::Base(responsible);
  if (stem.empty() || stem.starts_with('.') || stem.find('/') != std::string::npos) {
    stem = "program";
  }
  std::string name = stem + ".json";
  // "/a/node" and "/b/node" in one check become "node.json" and "node-2.json", so the order of the
  // records decides which gets the plain name.
  for (int n = 2; std::ranges::find(taken, name) != taken.end(); ++n) {
    name = stem + "-" + std::to_string(n) + ".json";
  }
  taken.push_back(name);
  return name;
}

}  // namespace

std::vector<PrivacyRecord> DemoPrivacy(std::string node) {
  return {
      {.responsible = "/Applications/Zezur.app/Contents/MacOS/zezur-core",
       .permissions = {{"fullDiskAccess", "granted"},
                       {"screenRecording", "granted"},
                       {"accessibility", "granted"}}},
      {.responsible = std::move(node),
       .permissions = {{"fullDiskAccess", "granted"},
                       {"screenRecording", "denied"},
                       {"accessibility", "unknown"}}},
  };
}

PrivacyDesk::PrivacyDesk(std::string folder, base::Clock& clock, std::vector<PrivacyRecord> records)
    : folder_(std::move(folder)), clock_(clock), records_(std::move(records)) {}

PrivacyDesk::~PrivacyDesk() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  // Not joinable when Start failed or was not called; join() would throw then.
  if (thread_.joinable()) thread_.join();
}

base::Result<void> PrivacyDesk::Start() {
  if (base::Result<void> made = base::MkdirAll(folder_, 0700); !made) return made;
  if (base::Result<void> checked = check(); !checked) return checked;
  thread_ = std::thread([this] { watch(); });
  return base::Ok();
}

void PrivacyDesk::Set(std::vector<PrivacyRecord> records) {
  std::lock_guard lock(mu_);
  records_ = std::move(records);
}

base::Result<void> PrivacyDesk::check() {
  std::vector<PrivacyRecord> records;
  {
    // Copied, so that Set does not wait for the disk.
    std::lock_guard lock(mu_);
    records = records_;
  }
  const int64_t at =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now().time_since_epoch())
          .count();
  std::lock_guard lock(checkMu_);
  // The folder is the engine's; an application may have removed it.
  if (base::Result<void> made = base::MkdirAll(folder_, 0700); !made) return made;
  std::vector<std::string> names;
  for (const PrivacyRecord& record : records) {
    const base::Json doc = {{"responsible", record.responsible},
                            {"checkedAt", at},
                            {"permissions", record.permissions}};
    const std::string path = base::filepath::Join({folder_, recordName(record.responsible, names)});
    // Whole or not at all: the application may read while the engine writes.
    if (base::Result<void> wrote = base::WriteFileAtomic(path, doc.dump() + "\n"); !wrote) {
      return wrote;
    }
  }
  // Candidates are the names this desk wrote itself, so other files in the folder stay. A failed
  // write returns above and leaves written_ as it was, and the next full check still works from
  // those names.
  for (const std::string& old : written_) {
    if (std::ranges::find(names, old) == names.end()) {
      (void)base::Remove(base::filepath::Join({folder_, old}));
    }
  }
  written_ = std::move(names);
  return base::Ok();
}

void PrivacyDesk::watch() {
  const std::string refresh = base::filepath::Join({folder_, ".refresh"});
  std::unique_lock lock(mu_);
  while (!stopCv_.wait_for(lock, kRefreshPoll, [this] { return stopping_; })) {
    // check() locks mu_ itself and would deadlock if it were still held here. Letting go also lets
    // the destructor set stopping_ while a check runs.
    lock.unlock();
    base::Result<std::string> asked = base::ReadFileCapped(refresh, kRefreshLimit);
    // A failed check leaves the request in place, so the next round tries again.
    if (asked && check()) {
      // A request written while the check ran stays for the next round.
      base::Result<std::string> now = base::ReadFileCapped(refresh, kRefreshLimit);
      if (now && *now == *asked) (void)base::Remove(refresh);
    }
    lock.lock();
  }
}

}  // namespace standin::zib
