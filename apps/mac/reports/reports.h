#pragma once

// The report state the App keeps: the crash-report choice and offer, the
// feedback form and the card of a feedback draft the engine's agents wrote,
// all read and written on the UI thread (reports.cpp, ai_feedback.cpp).
//
//   app->rep.crashChoice = report::LoadChoice(app->rep.crashChoiceFile);
//
// Thread contract: UI thread only; background sends post back through
// App::uiUpdate.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/report/report.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::mac {

// A draft of the engine's agents shown for the user to send or decline; its
// report is built once, when the card is made.
struct aiCard {
  int64_t id = 0;
  report::Report report;
};

struct reportState {
  // How a report leaves; App::postReport unless a test replaces it.
  std::function<base::Result<void>(const base::Context&, const report::Report&)> sendReport;
  std::string build;            // the build line every report carries
  std::string logDir;           // empty when the log store did not open
  std::string crashChoiceFile;  // empty without an absolute home folder
  report::Choice crashChoice = report::kNotAsked;
  std::vector<std::string> crashOffer;  // crash files awaiting the user's answer
  bool crashOfferOpen = false;
  bool feedbackOpen = false;
  std::string feedbackDraft;  // survives closing the form, not the process
  bool feedbackDiag = true;
  bool feedbackBusy = false;
  std::string feedbackErr;  // a deferred text
  bool feedbackSent = false;
  std::optional<aiCard> card;
  bool aiBusy = false;
  std::string aiErr;  // display text
  bool aiSent = false;
  std::map<int64_t, bool> aiSettled;      // answered in this run; never shown again
  std::map<int64_t, std::string> aiOwed;  // answers the engine has not confirmed
  bool aiOwedRead = false;
};

// The crash-choice file, "crash-reports" in the preference folder; empty
// unless home is an absolute path.
std::string crashChoiceFileIn(const std::string& home);
// The same for the process's own home folder.
std::string defaultCrashChoiceFile();
// The owed answers' file beside the crash-choice file; empty without one.
std::string owedFileBeside(const std::string& crashChoiceFile);

// The primary report endpoint in force: "KUVO_REPORT_ENDPOINT" when set and
// not empty (a demo or a check naming its own stand-in), else the build's.
std::string reportEndpointText(const char* env, std::string_view built);

// The message of a failed send as a deferred text, by the report package's
// four kinds.
std::string reportTroubleMessage(const base::Error& err);
// The same in the current language.
std::string reportTrouble(const base::Error& err);

// The text of a draft's card: the message, the system details and, when the
// log holds any line, the log under its heading.
std::string aiCardText(const report::Report& r);

}  // namespace kuvo::mac
