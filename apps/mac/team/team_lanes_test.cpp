// The AI team's lane rules: how many lanes are fixed and what that says of
// the preference, which recent picks are worth showing and how they read,
// one lane of the default roles, the job of an AI, and which seat of a rule
// cannot take its lane's work.

#include "apps/mac/team/team_lanes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/team/team_rule.h"

namespace kuvo::mac {
namespace ui_team_lanes_test {

using names = std::vector<std::string>;
using laneMap = std::map<std::string, std::optional<std::vector<std::string>>>;

// Builds a team record from the three fields these cases vary. A lane mapped to nullopt and a lane
// mapped to an empty list are different inputs, and the first case of the fixed note test passes
// both to show that neither counts as an order. Leaving out owned sets FallbackOwned to an empty
// map rather than leaving it unset.
zibapi::Team teamOf(laneMap fallback, std::map<std::string, bool> owned = {},
                    std::vector<zibapi::TeamRule> rules = {}) {
  zibapi::Team t;
  t.Fallback = std::move(fallback);
  t.FallbackOwned = std::move(owned);
  t.Rules = std::move(rules);
  return t;
}

// Makes one lane of a pick. A seat of nullopt is a lane that nobody took, and byDefault stays
// false unless asked for, so that the reason alone decides whether the lane counts as having
// followed its default.
zibapi::PickLane lanePick(std::optional<std::string> seat, std::string reason,
                          bool byDefault = false) {
  return {.Seat = std::move(seat), .Reason = std::move(reason), .ByDefault = byDefault};
}

// Makes a recent pick with by on the pick as a whole and the reasons on its lanes. The lanes
// arrive in a std::map, which sorts them as draft, review, write whatever order a case lists them
// in. Text that comes out as write, review, draft therefore got its order from the lane rules, not
// from the map.
zibapi::RecentPick recent(std::string title, std::string by,
                          std::map<std::string, zibapi::PickLane> lanes) {
  zibapi::RecentPick r{.Title = std::move(title)};
  r.Pick.By = std::move(by);
  r.Pick.Lanes = std::move(lanes);
  return r;
}

// The flags are adjacent bools, so swapping dispatchable and canWrite at a call still compiles and
// quietly tests something else. The parameters run in the other order from the fields, which have
// to be named in the order the struct declares them.
zibapi::AIModel model(std::string seat, bool dispatchable, bool canWrite, bool paused = false) {
  return {.Seat = std::move(seat),
          .Label = "model",
          .CanWrite = canWrite,
          .Dispatchable = dispatchable,
          .Paused = paused};
}

// Turns each inner list into one source, with the IDs s0, s1 and so on, and keeps the order of the
// lists and of their models. That order matters to
// RuleSeatsOffNamesTheFirstSeatThatCannotTakeTheWork, where a later model on the same seat
// overrides an earlier one.
std::shared_ptr<const zibapi::AIs> aisOf(std::vector<std::vector<zibapi::AIModel>> sources) {
  auto ais = std::make_shared<zibapi::AIs>();
  // The list has to be set, even though empty, before the loop reaches through it with push_back.
  ais->Sources = std::vector<zibapi::AISource>{};
  for (size_t i = 0; i < sources.size(); ++i) {
    zibapi::AISource s{.ID = "s" + std::to_string(i)};
    s.Models = std::move(sources[i]);
    ais->Sources->push_back(std::move(s));
  }
  return ais;
}

class TeamLanes : public ::testing::Test {
 protected:
  // The expected texts below are the English ones. As a member it is in force for the whole body
  // of a test, and gtest makes a new fixture for the next.
  locales::ScopedLocale english{"en"};
};

// Count and note are checked together because the note is made from the count: 0 gives no text, 1
// and 2 share one note and 3 has its own. With an order for write and draft owned, the count is 2.
// An owner marked false adds nothing, so the same order then counts 1.
TEST_F(TeamLanes, FixedNoteFollowsTheLanesWithAnOrderOrAnOwner) {
  struct Case {
    std::string name;
    zibapi::Team team;
    int fixed;
    std::string note;
  };
  const std::string some = "Work with AIs assigned above follows those assignments.";
  const std::vector<Case> cases = {
      {"none", teamOf({{"write", names{}}, {"review", std::nullopt}}), 0, ""},
      {"an order and an owned lane", teamOf({{"write", names{"a"}}}, {{"draft", true}}), 2, some},
      {"an owner marked false does not count", teamOf({{"write", names{"a"}}}, {{"draft", false}}),
       1, some},
      {"all three", teamOf({{"write", names{"a"}}, {"review", names{"b"}}}, {{"draft", true}}), 3,
       "This doesn’t apply while every role has assigned AIs above. Choose “Let Kuvo choose” "
       "under Advanced to use this preference."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixedLanes(c.team), c.fixed) << c.name;
    EXPECT_EQ(fixedNote(fixedLanes(c.team)), c.note) << c.name;
  }
}

// Four of the nine picks stay. "ruled" has no lanes and is kept for its By alone, while "off" goes
// although its lane has a reason of its own. A reason has to equal one of the engine's phrases to
// count as the default: the kept phrase with more words after it is shown. In the last pick a
// single lane off its default is enough, though write followed its own.
TEST_F(TeamLanes, UnusualPicksKeepNamedRuledAndThoseLeavingTheDefault) {
  const std::vector<zibapi::RecentPick> picks = {
      recent("named", "named", {{"write", lanePick("a", "", true)}}),
      recent("ruled", "rule", {}),
      recent("off", "off", {{"write", lanePick("a", "user wanted it")}}),
      recent("flagged default", "auto", {{"write", lanePick("a", "cheaper", true)}}),
      recent("no reason", "auto", {{"review", lanePick("b", "")}}),
      recent("engine's default phrase", "auto", {{"write", lanePick("a", "按默认分工处理")}}),
      recent("engine's kept phrase", "auto", {{"write", lanePick("a", "沿用原有分工")}}),
      recent("kept phrase with more", "auto", {{"write", lanePick("a", "沿用原有分工，但更快")}}),
      recent("one lane left it", "auto",
             {{"write", lanePick("a", "", true)}, {"draft", lanePick("c", "free quota")}}),
  };
  std::vector<std::string> kept;
  // Titles are gathered as a list, not a set, so the comparison also fails if the picks change
  // their order.
  for (const zibapi::RecentPick& p : unusualPicks(picks)) kept.push_back(p.Title);
  EXPECT_EQ(kept, (names{"named", "ruled", "kept phrase with more", "one lane left it"}));
}

// The team view is empty, so a seat reads as its bare key, "a Coding". The first case lists draft
// first and still expects write, review, draft. Its write lane is in the line but not among the
// reasons, because it followed the default. The second has no seat to put after the title, yet its
// reason must not be lost.
TEST_F(TeamLanes, RecentPickLineUsesTheFullWidthSeparators) {
  appstate::TeamView team;
  struct Case {
    std::string name;
    zibapi::RecentPick pick;
    std::string line, reasons;
  };
  const std::vector<Case> cases = {
      {"lanes in lane order, reasons only off the default",
       recent("Fix login", "auto",
              {{"draft", lanePick("c", "free quota")},
               {"write", lanePick("a", "", true)},
               {"review", lanePick("b", "another vendor")}}),
       "Fix login：a Coding｜b Review｜c Drafting", "Review：another vendor；Drafting：free quota"},
      {"a lane without a seat still gives its reason",
       recent("Notes", "rule", {{"review", lanePick(std::nullopt, "nobody free")}}), "Notes：",
       "Review：nobody free"},
  };
  for (const Case& c : cases) {
    const pickLine got = recentPickLine(team, c.pick);
    EXPECT_EQ(got.line, c.line) << c.name;
    EXPECT_EQ(got.reasons, c.reasons) << c.name;
  }
}

// The backups are the seats after the first: three seats give "2 backups", two give the singular
// "1 backup". A single seat reads the same folded or unfolded, since there is nothing to hide.
TEST_F(TeamLanes, LaneOrderLineNamesOneSeatAloneAndCountsBackupsWhileFolded) {
  appstate::TeamView team;
  EXPECT_EQ(laneOrderLine(team, "write", {"a"}, false), "Coding: a");
  EXPECT_EQ(laneOrderLine(team, "write", {"a"}, true), "Coding: a") << "no toggle for one seat";
  EXPECT_EQ(laneOrderLine(team, "review", {"a", "b", "c"}, false), "Review: a, 2 backups");
  EXPECT_EQ(laneOrderLine(team, "draft", {"a", "b"}, false), "Drafting: a, 1 backup");
}

TEST_F(TeamLanes, AIJobSaysWhatTheSeatDoes) {
  struct Case {
    std::string name;
    zibapi::Team team;
    std::string chat;
    std::vector<std::string> offSeats;
    std::string job;
  };
  // With every lane given to another seat, what is said of "a" in the case that uses this can come
  // from the rules alone.
  const laneMap allSet = {{"write", names{"x"}}, {"review", names{"x"}}, {"draft", names{"x"}}};
  // The asked seat is "a" throughout, and the cases vary the record around it. In the second, b is
  // on, so a is a backup for write; in review the seat before it is off, so a moves up and handles
  // the lane. In the third a is off itself and keeps its place with "when enabled". The last two
  // differ in whether a lane is still open: an empty review order leaves one to Kuvo, whereas
  // orders for two lanes and an owned third leave none.
  const std::vector<Case> cases = {
      {"chats and leads coding, in that order",
       teamOf({{"write", names{"a", "b"}}, {"review", names{"x"}}, {"draft", names{"x"}}}),
       "a",
       {},
       "Chats with you；Handles Coding and changes"},
      {"a backup, and first once the one before is off",
       teamOf({{"write", names{"b", "a"}}, {"review", names{"off", "a"}}, {"draft", names{"x"}}}),
       "",
       {"off"},
       "Backup for Coding and changes；Handles Review"},
      {"listed but itself off",
       teamOf({{"write", names{"a"}}, {"review", names{"x"}}, {"draft", names{"x"}}}),
       "",
       {"a"},
       "Handles Coding and changes when enabled"},
      {"named by rules, each kind once",
       teamOf(allSet, {},
              {{.Kind = "tests", .Seats = names{"b", "a"}},
               {.Kind = "docs", .Seats = names{"a"}},
               {.Kind = "tests", .Seats = names{"a"}},
               {.Kind = "other", .Seats = names{"b"}}}),
       "",
       {},
       "Assigned by rules: “tests”, “docs”"},
      {"nowhere while a lane is left to Kuvo",
       teamOf({{"write", names{"x"}}, {"review", names{}}}, {{"draft", true}}),
       "",
       {},
       "Not assigned; Kuvo may choose it"},
      {"nowhere while every lane is set or owned",
       teamOf({{"write", names{"x"}}, {"review", names{"x"}}}, {{"draft", true}}),
       "",
       {},
       "No work assigned to it"},
  };
  for (const Case& c : cases) {
    appstate::Snapshot snap;
    snap.Team.Policy = std::make_shared<const zibapi::Team>(c.team);
    // Without a chat seat the record stays unset, rather than being set with an empty seat.
    if (!c.chat.empty())
      snap.MainSeat = std::make_shared<zibapi::MainSeat>(zibapi::MainSeat{.Seat = c.chat});
    auto status = std::make_shared<zibapi::SeatStatusResponse>();
    status->Seats = std::vector<zibapi::SeatStatus>{};
    // Just the seats that are off get a status. The others, such as b and x, are missing from the
    // list and have to count as on.
    for (const std::string& s : c.offSeats) status->Seats->push_back({.Name = s, .Disabled = true});
    snap.SeatStatus = status;
    EXPECT_EQ(aiJob("a", snap), c.job) << c.name;
  }
  // The chat part comes from MainSeat and needs no team record. A seat with nothing to say of it
  // then gets an empty text, not "Not assigned", since without the record that isn't known.
  appstate::Snapshot unread;
  unread.MainSeat = std::make_shared<zibapi::MainSeat>(zibapi::MainSeat{.Seat = "a"});
  EXPECT_EQ(aiJob("a", unread), "Chats with you") << "without a team record";
  EXPECT_EQ(aiJob("b", unread), "");
}

// Here no seat status is set, so the pause in the AI list has to be enough. Seat a keeps its lane
// with "when enabled", and b, next in the order, is worded as handling the lane now instead of as
// a backup.
TEST_F(TeamLanes, AIJobCountsAPausedAIAsUnavailable) {
  appstate::Snapshot snap;
  snap.Team.Policy = std::make_shared<const zibapi::Team>(
      teamOf({{"write", names{"a", "b"}}, {"review", names{"x"}}, {"draft", names{"x"}}}));
  snap.Team.AIs = aisOf({{model("a", true, true, /*paused=*/true), model("b", true, true)}});
  EXPECT_EQ(aiJob("a", snap), "Handles Coding and changes when enabled");
  EXPECT_EQ(aiJob("b", snap), "Handles Coding and changes");
}

// The AIs tab words the job of every AI it lists in each frame, as here of
// 50,000 AIs on as many seats, two lanes of ten in order: whether a seat is
// off was worked out again from the whole seat status and AI list for each
// seat of each lane, which kept such a frame for half an hour.
TEST_F(TeamLanes, AIJobOfEveryAIInALongListReadsTheSeatsOnce) {
  constexpr int kSeats = 50'000;
  auto seat = [](int i) { return "s" + std::to_string(i); };
  // Seats s1 to s10 take write and s11 to s20 take review. Draft gets an empty order, which leaves
  // it to Kuvo and so decides the text for the seats listed nowhere.
  names write, review;
  for (int i = 1; i <= 10; ++i) {
    write.push_back(seat(i));
    review.push_back(seat(10 + i));
  }
  appstate::Snapshot snap;
  snap.Team.Policy = std::make_shared<const zibapi::Team>(
      teamOf({{"write", write}, {"review", review}, {"draft", names{}}}));
  auto status = std::make_shared<zibapi::SeatStatusResponse>();
  status->Seats = std::vector<zibapi::SeatStatus>{};
  std::vector<zibapi::AIModel> models;
  for (int i = 0; i < kSeats; ++i) {
    // The first seat of write is off through the seat status, and the first of review, s11,
    // through the pause of its model, so both sources are read at this size.
    status->Seats->push_back({.Name = seat(i), .State = "idle", .Disabled = i == 1});
    models.push_back(model(seat(i), true, true, /*paused=*/i == 11));
  }
  snap.SeatStatus = status;
  snap.Team.AIs = aisOf({std::move(models)});
  // One lane shows the pattern: s1 is off and keeps its place, s2 behind it handles the work, and
  // s3 is a backup.
  const std::map<std::string, std::string> jobs = {
      {seat(1), "Handles Coding and changes when enabled"},
      {seat(2), "Handles Coding and changes"},
      {seat(3), "Backup for Coding and changes"},
      {seat(11), "Handles Review when enabled"},
      {seat(12), "Handles Review"},
      {seat(20), "Backup for Review"},
  };
  int unassigned = 0;
  for (int i = 0; i < kSeats; ++i) {
    const std::string job = aiJob(seat(i), snap);
    if (auto it = jobs.find(seat(i)); it != jobs.end()) {
      EXPECT_EQ(job, it->second) << seat(i);
    }
    if (job == "Not assigned; Kuvo may choose it") ++unassigned;
  }
  // The table checks six seats word for word, and this count covers those in no order: s0 and s21
  // to s49999, which makes 49,980.
  EXPECT_EQ(unassigned, kSeats - 20);
}

// Eight AIs that 200,000 rules of as many kinds name have each kind said
// once, in the rules' order: each kind was looked for among all the kinds
// before it, so that the AIs tab took more than a quarter of an hour to word
// the eight jobs of a frame.
TEST_F(TeamLanes, AIJobNamesEachKindOfManyRulesOnce) {
  constexpr int kRules = 200'000;
  const names seats = {"a", "b", "c", "d", "e", "f", "g", "h"};
  // Pads the number on the left with k to 256 characters, so 7 becomes 255 times k and then 7. The
  // kinds differ just in their last digits, which makes comparing two of them as slow as it can be
  // for their length.
  auto kind = [](int i) { return fmt::format("{:k>256}", i); };
  std::vector<zibapi::TeamRule> rules;
  for (int i = 0; i < kRules; ++i) rules.push_back({.Kind = kind(i), .Seats = seats});
  // Two rules that must leave the text unchanged: one repeats the first kind, the other names a
  // seat that isn't asked about.
  rules.push_back({.Kind = kind(0), .Seats = seats});
  rules.push_back({.Kind = "elsewhere", .Seats = names{"x"}});
  appstate::Snapshot snap;
  snap.Team.Policy = std::make_shared<const zibapi::Team>(
      teamOf({{"write", names{"x"}}, {"review", names{"x"}}, {"draft", names{"x"}}}, {},
             std::move(rules)));
  std::string want = "Assigned by rules: “" + kind(0);
  for (int i = 1; i < kRules; ++i) want += "”, “" + kind(i);
  want += "”";
  for (const std::string& seat : seats) EXPECT_EQ(aiJob(seat, snap), want) << seat;
}

TEST_F(TeamLanes, RuleSeatsOffNamesTheFirstSeatThatCannotTakeTheWork) {
  struct Case {
    std::string name;
    std::shared_ptr<const zibapi::AIs> ais;
    std::string lane;
    names seats;
    std::string off;
  };
  // Two seats are bound twice, in opposite directions. "rebound" can't take work in the first
  // source but can in the second, so it passes; "later-off" can in the second and can't in the
  // third, so it fails.
  const auto ais = aisOf({
      {model("ok", true, true), model("reader", true, false), model("rebound", false, true)},
      {model("rebound", true, true), model("later-off", true, true)},
      {model("later-off", false, true)},
  });
  // While the AIs are unread nothing is reported, not even a seat that doesn't exist, because its
  // absence can't be told yet. Once they are read, a seat without a model is off. In ok, ghost,
  // reader for review the answer is ghost, as a reader may review; for write the reader itself is
  // the one named.
  const std::vector<Case> cases = {
      {"AIs not read yet", nullptr, "write", {"ghost"}, ""},
      {"all can", ais, "write", {"ok", "rebound"}, ""},
      {"a seat no model is bound to", ais, "review", {"ok", "ghost", "reader"}, "ghost"},
      {"a reader cannot code", ais, "write", {"ok", "reader"}, "reader"},
      {"a reader can review", ais, "review", {"reader"}, ""},
      {"the last model bound decides", ais, "review", {"later-off"}, "later-off"},
  };
  for (const Case& c : cases) {
    appstate::TeamView team;
    team.AIs = c.ais;
    EXPECT_EQ(ruleSeatsOff(team, c.lane, c.seats), c.off) << c.name;
  }
  // Checks the reason given for one model, where the test above it asks which seat of a list is
  // off. Taking no work rules a model out even for draft, and write also needs CanWrite.
  EXPECT_EQ(ruleSeatOff("draft", model("n", false, true)), "Can’t take work from another AI");
  EXPECT_EQ(ruleSeatOff("write", model("r", true, false)), "Can read but can’t make changes");
}

}  // namespace ui_team_lanes_test
}  // namespace kuvo::mac
