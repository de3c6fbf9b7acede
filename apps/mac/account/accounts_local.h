#pragma once

// The agents' command-line tools that the engine found on this Mac, as the
// add-source panel of the AIs tab lists them: a status for each, and
// whether it can be added as an AI source sharing its Terminal sign-in.
//
// Thread contract: pure; texts in the current language.

#include <string>

#include "apps/mac/internal/zibapi/records/records_accounts.h"

namespace kuvo::mac {

struct localCLIState {
  std::string text;
  bool canAdd = false;
};

// The first rule that applies: added, no version, too old, sign-in unknown,
// signed in (the only one that can be added), signed out.
localCLIState localCLIStatus(const zibapi::LocalCLI& tool);

}  // namespace kuvo::mac
