// The places where the stream and the initial load reach areas of the state
// that arrive with their own work: the highlights and to-dos, and what Unpair
// clears of the areas. The sessions, seat status, agent team, skills and AI accounts
// have theirs in sessions.cpp, team.cpp, skills.cpp and accounts.cpp, the
// review section and highlights in review.cpp and highlights.cpp, the
// feedback drafts in account_link.cpp.

#include "apps/mac/internal/appstate/state.h"

namespace kuvo::appstate {

void State::markHighlightsStale(const base::Context& ctx) { highlightsStale(&ctx); }

void State::refreshTodos(const base::Context& ctx) { RefreshTodos(ctx); }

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
  // The AI accounts were the engine's; the standby and pool views are this
  // Mac's and stay.
  accountsArea_.list.reset();
  accountsArea_.working.clear();
  accountsArea_.err.clear();
  accountsArea_.watching = false;
}

}  // namespace kuvo::appstate
