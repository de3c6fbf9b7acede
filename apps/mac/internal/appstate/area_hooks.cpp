// The places where the stream and the initial load reach areas of the state
// that arrive with their own work: the highlights, to-dos, sessions, seat
// status, agent team, AI accounts, skills and feedback drafts, and what
// Unpair clears of them. Each area fills its function here;
// until then the call does nothing and the state shows what it already has.

#include "apps/mac/internal/appstate/state.h"

namespace kuvo::appstate {

void State::markHighlightsStale(const base::Context&) {}

void State::refreshTodos(const base::Context&) {}

void State::applySessions(const zibapi::SessionsResponse&, const base::Error&, int64_t) {}

void State::sessionsPoll(const base::Context&) {}

void State::applySeatStatus(std::string_view) {}

void State::loadSeatStatus(const base::Context&) {}

void State::readTeam(const base::Context&) {}

void State::readAccounts(const base::Context&) {}

void State::readSkills(const base::Context&) {}

void State::handFeedback(std::string_view) {}

void State::forgetLinkAreasLocked() {
  // The main chat's rows went to the engine of the forgotten link. The local
  // task messages and the search view stay.
  chatArea_.outgoing.clear();
}

}  // namespace kuvo::appstate
