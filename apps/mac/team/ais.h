#pragma once

// The rules of the AIs tab that sort and count the engine's AI sources and
// word their models, apart from the tab's views, which wait for the AI team
// sections they are drawn between:
//
//   aiGroupLists g = aiGroups(snap);       // mine, free, idle
//   tag(ctx, aiCost(model)); tag(ctx, aiState(model, source));
//
// Thread contract: pure; texts in the current language.

#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/records/records_team.h"
#include "base/clock.h"

namespace kuvo::mac {

struct aiGroupLists {
  std::vector<zibapi::AISource> mine;
  std::vector<zibapi::AISource> free;  // only among four sources or more
  std::vector<zibapi::AISource> idle;  // paused, or every model paused
};

// The sources in the engine's order: idle wins over free; a source serving
// the chat seat is never free.
aiGroupLists aiGroups(const appstate::Snapshot& snap);
// The AIs in the sources: their models, a source without any counting one.
int aiCount(const std::vector<zibapi::AISource>& sources);
// The single-subscription form of the team sections: with a report
// endpoint, one AI account whose every model runs on its subscription.
bool aiSimple(const appstate::TeamView& team, bool hasReports);

// "Free", "Subscription quota", "Credits", "Metered", else "Unverified".
std::string aiCost(const zibapi::AIModel& model);
// "Paused" when the model or its source is; else by the model's state.
std::string aiState(const zibapi::AIModel& model, const zibapi::AISource& source);

// A source's quota line: the window, " · ", the usage, the reset and the
// reading's age, with no gaps where a part is empty.
std::string quotaLine(const zibapi::QuotaWindow& quota, int64_t readAt, base::TimePoint now);

// Where the account-pool section goes among the groups: after the source
// that offers the pool's seat when its group shows, nowhere when that group
// is folded or the pool program is missing, else after the groups.
struct poolSpot {
  enum class place { none, afterSource, afterGroups };
  place at = place::none;
  int group = 0;      // 0 mine, 1 free, 2 idle
  size_t source = 0;  // within the group
};
poolSpot poolPlacement(const aiGroupLists& groups, bool freeOpen, bool idleOpen, bool missing);

// The seat of the account pool.
inline constexpr std::string_view kPoolSeat = "zev";

}  // namespace kuvo::mac
