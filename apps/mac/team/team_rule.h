#pragma once

// The team rule dialog's form and the checks behind it. A rule sends one
// kind of work to an ordered list of seats before the default order; the
// engine drafts it from one sentence, the user checks it and saves it. The
// dialog itself is App's (teamRuleModal, saveTeamForm in app.h).
//
//   teamForm = newRuleForm(snap.Team);      // first step: the sentence
//   teamForm = editRuleForm(rule);          // straight to the draft
//   std::string who = ruleSeatsOff(snap.Team, teamForm.lane, teamForm.seats);
//
// Thread contract: the form is UI-thread state; the functions are pure.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/records/records_team.h"

namespace kuvo::mac {

// One request's identity: a fresh object per request, compared by address,
// so that only the newest request's answer changes the form.
using requestToken = std::shared_ptr<const int>;

struct teamRuleForm {
  // The team's rules when a new rule was started: a new rule of an existing
  // kind and lane updates that rule. Empty when editing.
  std::vector<zibapi::TeamRule> baseRules;
  requestToken requestID;  // the request in flight; null: none
  bool open = false;
  bool ready = false;  // the draft is shown; false: the sentence
  bool busy = false;
  bool draftFailed = false;
  std::string text;  // the sentence
  std::string kind;
  std::string lane;  // "write", "review" or "draft"
  std::string err;
  std::vector<std::string> seats;   // first choice, then backups
  int64_t id = 0;                   // the rule edited; 0: a new one
  std::optional<int64_t> revision;  // sent as "expectedRevision"; none: null
};

// The dialog at its first step for a new rule in the coding lane.
teamRuleForm newRuleForm(const appstate::TeamView& team);
// The dialog at its second step on a copy of rule.
teamRuleForm editRuleForm(const zibapi::TeamRule& rule);

// Why the model cannot take the lane's work; empty when it can.
std::string ruleSeatOff(std::string_view lane, const zibapi::AIModel& model);
// The first seat that cannot take the lane's work (a seat bound to no model
// cannot), judged by the last model bound to it; empty when all can or the
// AIs are not read yet.
std::string ruleSeatsOff(const appstate::TeamView& team, std::string_view lane,
                         const std::vector<std::string>& seats);

}  // namespace kuvo::mac
