#pragma once

// Package-private: the engine's privacy records on disk. The engine owns its
// home's "privacy" folder: it writes one JSON record per program there
// ({"responsible", "checkedAt", "permissions"}, named after the program's
// file), and checks again whenever an application drops ".refresh" into the
// folder. A watch thread looks for that file a few times a second.
//
// Thread contract: thread-safe; the watch thread stops when the desk is
// destroyed.

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "standin/zib/engine.h"

namespace standin::zib {

class PrivacyDesk {
 public:
  // `clock` outlives the desk.
  PrivacyDesk(std::string folder, base::Clock& clock, std::vector<PrivacyRecord> records);
  ~PrivacyDesk();
  PrivacyDesk(const PrivacyDesk&) = delete;
  PrivacyDesk& operator=(const PrivacyDesk&) = delete;

  // Makes the folder (0700), writes the records and starts the watch.
  [[nodiscard]] base::Result<void> Start();
  // What the next check finds.
  void Set(std::vector<PrivacyRecord> records);

 private:
  // Writes every record with the check's time and removes the files of
  // programs no longer listed.
  base::Result<void> check();
  void watch();

  const std::string folder_;
  base::Clock& clock_;
  std::mutex checkMu_;  // one check at a time; guards written_
  std::vector<std::string> written_;
  mutable std::mutex mu_;  // guards the fields below
  std::condition_variable stopCv_;
  bool stopping_ = false;
  std::vector<PrivacyRecord> records_;
  std::thread thread_;
};

}  // namespace standin::zib
