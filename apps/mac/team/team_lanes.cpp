/*
 * Describes who does which kind of work: the lanes with a fixed order, the picks worth showing,
 * and one AI's part in the team. The functions read the policy through laneOrder, which makes a
 * missing order an empty one, and go through laneKeys so that the lanes come out in the same
 * order. Labels come from aiLabel, and the pieces are joined by joinTeamParts. aiJob brings most
 * of this together, adding the main seat, the availability of the seats and the rules.
 */
#include "apps/mac/team/team_lanes.h"

#include <algorithm>
#include <set>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/hooks.h"
#include "apps/mac/task/task_model.h"

namespace kuvo::mac {

namespace {

// The lanes' long names, as the role summary writes them.
std::string laneLongName(std::string_view lane) {
  if (lane == "write") return locales::TeamSplitWrite();
  if (lane == "review") return locales::TeamReview();
  // Any key other than the first two gets the draft name, so callers must pass a lane key.
  return locales::TeamSplitDraft();
}

// A missing map, a missing lane and a stored false all mean no.
bool laneKeptByLeader(const zibapi::Team& team, std::string_view lane) {
  if (!team.FallbackOwned) return false;
  auto it = team.FallbackOwned->find(std::string(lane));
  return it != team.FallbackOwned->end() && it->second;
}

std::string joinTeamParts(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    // Looks at the text so far and not at the position, so an empty first part adds no separator:
    // "" and "b" give "b".
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

}  // namespace

// Callers look lanes up with at(), which throws for a key that is not in this map.
std::map<std::string, std::string> laneVerb() {
  return {{"write", locales::TeamDo()},
          {"review", locales::TeamReview()},
          {"draft", locales::TeamDraft()}};
}

// Returns a copy, so the result does not depend on team afterwards.
std::vector<std::string> laneOrder(const zibapi::Team& team, std::string_view lane) {
  if (!team.Fallback) return {};
  auto it = team.Fallback->find(std::string(lane));
  if (it == team.Fallback->end() || !it->second) return {};
  return *it->second;
}

int fixedLanes(const zibapi::Team& team) {
  return static_cast<int>(std::ranges::count_if(laneKeys, [&](std::string_view lane) {
    // A lane that has an order and is also kept by the leader counts once.
    return !laneOrder(team, lane).empty() || laneKeptByLeader(team, lane);
  }));
}

std::string fixedNote(int count) {
  if (count <= 0) return "";
  if (count >= 3) return locales::TeamAllFixed();
  return locales::TeamSomeFixed();
}

// The first phrase counts anywhere in the reason, the second only as the whole reason. An empty
// reason is a default too, so nothing blank is shown as an explanation.
bool defaultReason(const zibapi::PickLane& pick) {
  return pick.ByDefault || pick.Reason.empty() ||
         pick.Reason.find("默认分工") != std::string::npos || pick.Reason == "沿用原有分工";
}

std::vector<zibapi::RecentPick> unusualPicks(const std::vector<zibapi::RecentPick>& recent) {
  std::vector<zibapi::RecentPick> out;
  for (const zibapi::RecentPick& pick : recent) {
    const std::string& by = pick.Pick.By;
    // These two kinds are kept whatever their lanes say. "off" is never kept, and any other kind
    // needs at least one lane with a reason of its own.
    bool keep = by == "named" || by == "rule";
    if (!keep && by != "off" && pick.Pick.Lanes) {
      keep = std::ranges::any_of(*pick.Pick.Lanes,
                                 [](const auto& lane) { return !defaultReason(lane.second); });
    }
    if (keep) out.push_back(pick);
  }
  return out;
}

pickLine recentPickLine(const appstate::TeamView& team, const zibapi::RecentPick& pick) {
  const std::map<std::string, std::string> verbs = laneVerb();
  std::vector<std::string> who;
  std::vector<std::string> why;
  for (std::string_view lane : laneKeys) {
    // A lane the pick leaves out stays at the defaults: no seat and an empty reason, so it adds to
    // neither list.
    zibapi::PickLane chosen;
    if (pick.Pick.Lanes) {
      auto it = pick.Pick.Lanes->find(std::string(lane));
      if (it != pick.Pick.Lanes->end()) chosen = it->second;
    }
    const std::string& verb = verbs.at(std::string(lane));
    if (chosen.Seat) who.push_back(aiLabel(team, *chosen.Seat) + " " + verb);
    if (!defaultReason(chosen)) why.push_back(verb + "：" + chosen.Reason);
  }
  return {.line = pick.Title + "：" + joinTeamParts(who, "｜"),
          .reasons = joinTeamParts(why, "；")};
}

std::string laneOrderLine(const appstate::TeamView& team, std::string_view lane,
                          const std::vector<std::string>& seats, bool unfolded) {
  const std::string work = laneVerb().at(std::string(lane));
  // A single seat is shown by name alone, folded or not. An empty order goes on to the next line
  // and reads as "None".
  if (seats.size() == 1) return locales::TeamLaneOrder(work, aiLabel(team, seats.front()));
  if (unfolded || seats.size() < 2) return locales::TeamLaneOrder(work, ruleOrderText(team, seats));
  // Only folded orders of two or more seats get here. Three seats give the first one's label and a
  // count of 2.
  return locales::TeamBackupSummary(work, aiLabel(team, seats.front()),
                                    static_cast<int64_t>(seats.size()) - 1);
}

// The parts come in a fixed sequence: chatting, then the lanes, then the kinds of work that rules
// name the seat for.
std::string aiJob(std::string_view seat, const appstate::Snapshot& snap) {
  std::vector<std::string> parts;
  if (snap.MainSeat != nullptr && snap.MainSeat->Seat == seat) {
    parts.push_back(locales::TeamChatting());
  }
  const zibapi::Team* team = snap.Team.Policy.get();
  // Without a policy the answer is the chatting part or an empty text, not a claim that the AI has
  // no work.
  if (team == nullptr) return joinTeamParts(parts, "；");
  // Becomes true when some lane has neither an order nor the leader in charge. It matters only if
  // no other part was found.
  bool mayChoose = false;
  for (std::string_view lane : laneKeys) {
    const std::vector<std::string> order = laneOrder(*team, lane);
    if (order.empty() && !laneKeptByLeader(*team, lane)) mayChoose = true;
    // Seats that cannot work now are left out, so the next one moves up: with a, b and a
    // unavailable, b is responsible and a is merely enabled.
    std::vector<std::string> open;
    for (const std::string& s : order) {
      if (!unavailable(snap, s)) open.push_back(s);
    }
    const std::string work = laneLongName(lane);
    auto at = std::ranges::find(open, seat);
    // The second test is needed for an empty list, where begin and end are the same and the seat
    // would seem to be first.
    if (at == open.begin() && at != open.end()) {
      parts.push_back(locales::TeamResponsible(work));
    } else if (at != open.end()) {
      parts.push_back(locales::TeamBackup(work));
    } else if (std::ranges::find(order, seat) != order.end()) {
      parts.push_back(locales::TeamEnabledWork(work));
    }
  }
  // Each kind once, in the rules' order; the set keeps a long list of
  // rules from searching the kinds before for each.
  std::vector<std::string> kinds;
  // Holds views and not copies, so the rules' Kind strings must stay in place while the loop runs.
  std::set<std::string_view> named;
  for (const zibapi::TeamRule& rule : zibapi::Items(team->Rules)) {
    if (!rule.Seats || std::ranges::find(*rule.Seats, seat) == rule.Seats->end()) continue;
    if (named.insert(rule.Kind).second) kinds.push_back(rule.Kind);
  }
  if (!kinds.empty())
    parts.push_back(locales::TeamNamed(joinTeamParts(kinds, locales::TeamKindSeparator())));
  if (!parts.empty()) return joinTeamParts(parts, "；");
  return mayChoose ? locales::TeamMayUse() : locales::TeamNoWork();
}

}  // namespace kuvo::mac
