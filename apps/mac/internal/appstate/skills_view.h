#pragma once

// What the state model shows of the skills: the list the engine last gave,
// the plan waiting for the user's go-ahead, and the short codes of the last
// failed read and change, which the skills page turns into messages.
//
// Thread contract: plain values, safe anywhere.

#include <memory>
#include <optional>
#include <string>

#include "apps/mac/internal/zibapi/records/records_skills.h"
#include "base/error.h"

namespace kuvo::appstate {

struct SkillsView {
  bool Loading = false;  // a read is running
  bool Busy = false;     // a change (plan, apply, switch, remove) is running
  // The last list read successfully; null before the first one.
  std::shared_ptr<const zibapi::SkillsResponse> List;
  std::optional<zibapi::SkillPlan> Plan;  // waiting for the user to confirm
  std::string Error;                      // code of the last change; empty after a success
  std::string ReadError;                  // code of the last read; empty after a success
};

// The short code of a skills failure: an engine refusal with one of the
// codes the skills page knows keeps it, any other refusal is "failed", a
// failure without an engine answer (transport, cancelled) is "network", and
// no failure is empty.
std::string SkillErrorCode(const base::Error& err);

}  // namespace kuvo::appstate
