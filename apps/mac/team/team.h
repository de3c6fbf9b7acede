#pragma once

// The AI team's vocabulary, shared by the team views, the AIs tab and the
// rule dialog: the three lanes and their words, the name an AI goes by, an
// order in words, the notes of the team preferences, and the lane orders the
// summary's swap menus may change.
//
//   for (const teamLane& lane : splitLanes()) ...
//   std::string who = aiLabel(snap.Team, seat);   // "Claude · Paused"
//   if (std::optional<laneOrders> orders = swapOrders(snap)) ...
//
// Thread contract: pure functions of their arguments and the current
// language; any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/state.h"

namespace kuvo::mac {

// A lane key ("write", "review", "draft") and its words.
struct teamLane {
  std::string key;
  std::string label;
};
// The lanes in their fixed order, with short words ("Coding")...
std::vector<teamLane> teamLanes();
// ...and with long ones ("Coding and changes").
std::vector<teamLane> splitLanes();

// The label of the first AI model bound to seat, as "{name} · Paused" when it
// or its source is paused; the seat name itself when no model is bound to it
// or the AIs are not read yet.
std::string aiLabel(const appstate::TeamView& team, std::string_view seat);
// "None", or "Try A, then B, then C" over the seats' AI labels.
std::string ruleOrderText(const appstate::TeamView& team, const std::vector<std::string>& seats);
// One AI account with models that all run on its subscription.
bool singleSubscription(const appstate::Snapshot& snap);
// From a team preference to its note, in the current language.
std::map<std::string, std::string> preferenceNotes();

// The lanes' default orders by lane key, each kept to the seats the engine
// lists, without repeats.
using laneOrders = std::map<std::string, std::vector<std::string>>;
// The orders the swap menus may change; none while the team is not read, or
// when a lane's order is empty or longer than a menu can reorder.
std::optional<laneOrders> swapOrders(const appstate::Snapshot& snap);
// The most seats a lane's order may hold.
inline constexpr size_t kLaneOrderMax = 10;

// The lane's order with seat moved to its front.
std::vector<std::string> swappedOrder(const std::vector<std::string>& order, std::string_view seat);

}  // namespace kuvo::mac
