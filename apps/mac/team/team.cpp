/*
 * Turns the team part of a snapshot into words and into the lane orders that a swap may start
 * from. The functions hold no state: each reads the snapshot it is given and treats data that is
 * not there as an ordinary case, with a fallback text, false or nullopt. Order texts are built
 * from aiLabel, seat by seat. For a swap, swapOrders gives the cleaned orders of the lanes and
 * swappedOrder puts the chosen seat first in one of them.
 */
#include "apps/mac/team/team.h"

#include <algorithm>
#include <set>

#include "apps/mac/locales/messages.h"

namespace kuvo::mac {

namespace {

// Null stands both for a lane that is not there and for one without an order. The pointer leads
// into team and is good only as long as team lives unchanged.
const std::vector<std::string>* fallbackOf(const zibapi::Team& team, const std::string& lane) {
  if (!team.Fallback) return nullptr;
  auto it = team.Fallback->find(lane);
  if (it == team.Fallback->end() || !it->second) return nullptr;
  return &*it->second;
}

}  // namespace

std::vector<teamLane> teamLanes() {
  return {{"write", locales::TeamWrite()},
          {"review", locales::TeamReview()},
          {"draft", locales::TeamDraft()}};
}

std::vector<teamLane> splitLanes() {
  return {{"write", locales::TeamSplitWrite()},
          {"review", locales::TeamReview()},
          {"draft", locales::TeamSplitDraft()}};
}

std::string aiLabel(const appstate::TeamView& team, std::string_view seat) {
  if (team.AIs == nullptr || !team.AIs->Sources) return std::string(seat);
  for (const zibapi::AISource& source : *team.AIs->Sources) {
    if (!source.Models) continue;
    for (const zibapi::AIModel& m : *source.Models) {
      if (m.Seat != seat) continue;
      // The first match ends the search, so a later binding of the same seat has no say in the
      // name or the pause.
      return source.Paused || m.Paused ? locales::TeamPaused(m.Label) : m.Label;
    }
  }
  return std::string(seat);
}

std::string ruleOrderText(const appstate::TeamView& team, const std::vector<std::string>& seats) {
  if (seats.empty()) return locales::TeamNone();
  std::string names;
  for (const std::string& seat : seats) {
    // The joining word goes in front of each name but the first.
    if (!names.empty()) names += locales::TeamNext();
    names += aiLabel(team, seat);
  }
  return locales::TeamOrder(names);
}

bool singleSubscription(const appstate::Snapshot& snap) {
  if (snap.Team.AIs == nullptr || !snap.Team.AIs->Sources) return false;
  const std::vector<zibapi::AISource>& sources = *snap.Team.AIs->Sources;
  if (sources.size() != 1 || sources[0].Kind != "account") return false;
  // all_of is true for an empty list, so an account without models has to be ruled out here.
  if (!sources[0].Models || sources[0].Models->empty()) return false;
  // A model without a Cost counts as not on the subscription.
  return std::ranges::all_of(*sources[0].Models, [](const zibapi::AIModel& m) {
    return m.Cost.value_or("") == "subscription";
  });
}

std::map<std::string, std::string> preferenceNotes() {
  return {{"thrifty", locales::TeamThriftyNote()},
          {"balanced", locales::TeamBalancedNote()},
          {"quality", locales::TeamQualityNote()}};
}

std::optional<laneOrders> swapOrders(const appstate::Snapshot& snap) {
  if (snap.Team.Policy == nullptr) return std::nullopt;
  std::set<std::string> known;
  if (snap.Seats != nullptr) {
    for (const zibapi::Seat& s : *snap.Seats) known.insert(s.Name);
  }
  laneOrders out;
  for (const teamLane& lane : teamLanes()) {
    std::vector<std::string> kept;
    if (const std::vector<std::string>* order = fallbackOf(*snap.Team.Policy, lane.key)) {
      for (const std::string& seat : *order) {
        if (known.contains(seat) && std::ranges::find(kept, seat) == kept.end()) {
          kept.push_back(seat);
        }
        // Past the most a menu reorders the lane swaps not at all, and the
        // repeats are looked for among the seats kept: walking on made an
        // order of 100,000 known seats cost the square of its length.
        if (kept.size() > kLaneOrderMax) return std::nullopt;
      }
    }
    // A lane without an order, with an empty one or with only unlisted seats ends here, and the
    // other lanes are given up with it.
    if (kept.empty()) return std::nullopt;
    out[lane.key] = std::move(kept);
  }
  return out;
}

std::vector<std::string> swappedOrder(const std::vector<std::string>& order,
                                      std::string_view seat) {
  // The seat is put first whether or not the order holds it: "x" on {"a"} gives x, a.
  std::vector<std::string> out{std::string(seat)};
  for (const std::string& s : order) {
    if (s != seat) out.push_back(s);
  }
  return out;
}

}  // namespace kuvo::mac
