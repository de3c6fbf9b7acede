#pragma once

// The AI team on a task's page: the rules of the model chip (which seats a
// locked task may switch to, which effort a model change keeps) and of the
// rule offers the engine makes after watching a task.
//
//   std::vector<zibapi::Seat> leads = lockedLead(seats, makers, options, task.Seat);
//   body["expectedRevision"] = offerRevision(policy, offer);
//
// Thread contract: pure functions of their arguments; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "apps/mac/internal/zibapi/records/records_team.h"

namespace kuvo::mac {

// The seats that are current or lead for one of the makers; only current
// without lock options.
std::vector<zibapi::Seat> lockedLead(const std::vector<zibapi::Seat>& seats,
                                     const std::vector<std::string>& makers,
                                     const std::optional<zibapi::TaskLockOptions>& options,
                                     std::string_view current);
// The task's effort, else the seat's, when the option lists it; else the
// option's default or first effort; else empty.
std::string pickEffort(const zibapi::ModelOption& option, std::string_view taskEffort,
                       std::string_view seatEffort);
// "Use {name} for {step} on “{kind}” work from now on?"
std::string ruleOfferQuestion(const zibapi::RuleOffer& offer);
// The JSON of the revision an accepted offer expects: the last rule of the
// offer's kind and lane, or null.
std::string offerRevision(const zibapi::Team* policy, const zibapi::RuleOffer& offer);

}  // namespace kuvo::mac
