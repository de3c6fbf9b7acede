// The places where the stream and the initial load reach areas of the state
// that arrive with their own work: the highlights, to-dos and AI accounts,
// and what Unpair clears of the areas. Each area fills its
// function here; until then the call says once in the log that the area is
// not built and the state shows what it already has. The sessions, seat
// status, agent team and skills have theirs in sessions.cpp, team.cpp and
// skills.cpp, the review section and highlights in review.cpp and
// highlights.cpp, the feedback drafts in account_link.cpp.

#include "apps/mac/internal/appstate/state.h"
#include "base/print_once.h"

namespace kuvo::appstate {

void State::markHighlightsStale(const base::Context& ctx) { highlightsStale(&ctx); }

void State::refreshTodos(const base::Context& ctx) { RefreshTodos(ctx); }

void State::readAccounts(const base::Context&) {
  base::PrintOnce("appstate: the AI accounts read is not built in this version");
}

void State::forgetLinkAreasLocked() {
  // The main chat's rows went to the engine of the forgotten link. The local
  // task messages and the search view stay.
  chatArea_.outgoing.clear();
  // The sessions and the watched terminal belong to the engine's Macs.
  sessionsArea_.closedSessions.clear();
  sessionsArea_.sessionsAt = 0;
  dropTerminalLocked();
  teamArea_ = detail::TeamArea{};
  // The review section and the highlights were the forgotten engine's.
  resetReviewLocked();
}

}  // namespace kuvo::appstate
