#pragma once

// The agreement gate's record: "agreement.json" in the preference folder
// holds the version of the licence agreement the user accepted and when, as
// {"version":"2026-11-10","at":<Unix seconds>} and a newline. The file is
// read once per run; accepting rewrites it with the current version. The
// gate's screen is App::agreementView.
//
//   if (app->agreement->needed()) app->agreementView(ctx);
//
// Thread contract: needed and agree are safe on any thread (the flag is under
// a mutex, the file read once); the view runs on the UI thread.

#include <mutex>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"

namespace kuvo::mac {

// The agreement version of this build; also named in the agreement's text.
inline constexpr std::string_view kAgreementVersion = "2026-11-10";

// The record's path under home; empty when home is not an absolute path.
std::string defaultAgreementFile(const std::string& home);

class agreementGate {
 public:
  // An empty path records nothing: accepting lasts for the run.
  explicit agreementGate(std::string path) : path_(std::move(path)) {}

  // Whether the gate must show: the first call reads the record; later calls
  // only ask the flag, so the file changing on disk shows at the next start.
  bool needed();
  // Removes the gate for this run, then records the acceptance at now. The
  // error of making the folder or writing the file is returned.
  [[nodiscard]] base::Result<void> agree(base::TimePoint now);

 private:
  std::string path_;
  std::once_flag read_;
  std::mutex mu_;
  bool agreed_ = false;  // guarded by mu_
};

}  // namespace kuvo::mac
