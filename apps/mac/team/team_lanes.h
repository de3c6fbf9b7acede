#pragma once

// The AI team below the AI list: how the engine chooses when nothing fixes
// the choice, the default order of each lane, the user's rules and the
// recent tasks whose AI was not the default, and the one-line job of each AI.
// The views are App's (howToSplit, teamAdvanced and their parts in app.h);
// here are the rules they draw from.
//
//   teamText(ctx, aiJob(model.Seat, snap));
//   for (const zibapi::RecentPick& pick : unusualPicks(recent)) { ... }
//
// Thread contract: pure functions of their arguments; texts in the current
// language; any thread.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/records/records_team.h"

namespace kuvo::mac {

// The lanes' keys in the order every team view lists them.
inline constexpr std::array<std::string_view, 3> laneKeys = {"write", "review", "draft"};

// Lane key to the word for its work ("Coding", "Review", "Drafting").
std::map<std::string, std::string> laneVerb();

// The lane's default order as the engine keeps it; empty when it has none.
std::vector<std::string> laneOrder(const zibapi::Team& team, std::string_view lane);

// How many lanes have a default order or are kept with the leading AI.
int fixedLanes(const zibapi::Team& team);
// What the preference still decides with count lanes fixed: nothing to say
// for 0, a note for some, another for all three.
std::string fixedNote(int count);

// Whether a lane followed its default: flagged so, without a reason, or with
// one of the two phrases the engine writes for it.
bool defaultReason(const zibapi::PickLane& pick);
// The recent picks worth showing, in order: named or ruled ones, and others
// with a lane that left its default; never those made with hand-offs off.
std::vector<zibapi::RecentPick> unusualPicks(const std::vector<zibapi::RecentPick>& recent);

// A recent pick in words: "title：AI verb｜AI verb" and the reasons of the
// lanes that left their default, "verb：reason；verb：reason".
struct pickLine {
  std::string line;
  std::string reasons;
};
pickLine recentPickLine(const appstate::TeamView& team, const zibapi::RecentPick& pick);

// One lane of the default roles: "Coding: Claude" for one seat, the first
// seat with a count of backups while folded, else the whole order.
std::string laneOrderLine(const appstate::TeamView& team, std::string_view lane,
                          const std::vector<std::string>& seats, bool unfolded);

// What the AI on seat does in the team, parts joined by "；": chatting with
// the user, its lanes, the rules that name it; else whether the engine may
// still choose it.
std::string aiJob(std::string_view seat, const appstate::Snapshot& snap);

}  // namespace kuvo::mac
