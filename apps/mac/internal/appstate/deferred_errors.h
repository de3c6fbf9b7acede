#pragma once

// Deferred errors: the state model keeps the failures of engine calls without
// a language and words them only when a snapshot is taken, so a stored error
// follows a later language switch.
//
//   task_error = appstate::KeepError("describe", err);   // stored
//   ...
//   ui::Text(appstate::Localized(task_error));           // worded now
//
// The stored form is the zero byte, "error:" and the JSON object
// {"Kind","Status","Code","Found","Content"}. The kind names the describer
// that words it (kinds below); an unknown kind is worded by the generic one.
//
// Thread contract: pure functions over the read-only catalog; any thread.

#include <string>
#include <string_view>

#include "base/error.h"

namespace kuvo::appstate {

// Describer kinds.
inline constexpr std::string_view kDescribe = "describe";
inline constexpr std::string_view kDescribePairing = "describePairing";
inline constexpr std::string_view kDescribeAccount = "describeAccount";
inline constexpr std::string_view kDescribeSwitch = "describeSwitch";
inline constexpr std::string_view kDescribeReview = "describeReview";
inline constexpr std::string_view kDescribeResearch = "research";
inline constexpr std::string_view kDescribeGitHub = "github";
inline constexpr std::string_view kDescribeToolkit = "toolkit";
inline constexpr std::string_view kDescribeTeam = "team";

// The deferred form of `err`, to be worded by the describer of `kind`.
std::string KeepError(std::string_view kind, const base::Error& err);

// Any stored text in the current language: a deferred error, a deferred
// catalog message, or plain text (returned unchanged).
std::string Localized(std::string_view stored);

// A deferred catalog message with every text argument passed through
// Localized, so a deferred error given as an argument is shown in words;
// anything else unchanged.
std::string ResolveErrors(std::string_view stored);

// The deferred catalog message for a task status ("running", "idle", ...).
std::string TaskStatusMessage(std::string_view status);

// The describers, applied to a live error; Localized uses them on the error it
// rebuilds from storage. Exposed for actions that word a failure at once.
std::string Describe(std::string_view kind, const base::Error& err);

}  // namespace kuvo::appstate
