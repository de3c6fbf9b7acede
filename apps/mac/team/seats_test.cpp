// The seat texts and rules: quota windows, hand-off spans, efforts, short
// names, paused AIs and the lane orders the swap menus may change. Times are
// read in pinned zones, one of them off the hour from UTC.

#include "apps/mac/team/seats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/task/task_model.h"
#include "apps/mac/team/team.h"
#include "apps/mac/views/seat_names.h"
#include "base/testing/allocation_count.h"
#include "base/testing/time_zone.h"

namespace kuvo::mac {
namespace {

// Unix milliseconds of a local wall-clock time in the pinned zone.
int64_t seatLocalMs(int day, int hour, int minute, int second = 0) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 2;  // March
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime decide whether daylight saving applies. The third zone is on summer time in March,
  // so a fixed 0 would put its times an hour off.
  tm.tm_isdst = -1;
  // The cast comes before the multiplication, so the milliseconds are worked out in 64 bits
  // whatever the width of time_t.
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

base::TimePoint seatAt(int64_t ms) { return base::TimePoint(std::chrono::milliseconds(ms)); }

// UTC, a zone 5:45 off it, and one with daylight saving, so that a day or a
// midnight worked out in UTC or as "24 hours on" would go wrong somewhere.
constexpr const char* kZones[] = {"UTC0", "NPT-5:45", "AEST-10AEDT,M10.1.0,M4.1.0/3"};

// Runs a test body once for each zone. Both members are built before the body starts, so the texts
// are English and the zone is set by the time the first local time is computed.
class SeatTimes : public ::testing::TestWithParam<const char*> {
 protected:
  locales::ScopedLocale english{"en"};
  // mktime reads the process's zone, so seatLocalMs gives the wanted instant only while this is
  // alive.
  base::testing::ScopedTimeZone zone{GetParam()};
};

// Now is March 10, 10:00 in the pinned zone, and the resets lie on both sides of it and of the
// next two midnights.
TEST_P(SeatTimes, QuotaTexts) {
  base::TimePoint now = seatAt(seatLocalMs(10, 10, 0));
  struct quotaCase {
    const char* name;
    double used;
    std::optional<int64_t> resetsAt;
    const char* usage;
    const char* reset;
  };
  // The share is rounded to a whole percent: 41.6 reads 42, 12.4 reads 12 and 99.5 reads 100. A
  // reset time equal to now already counts as passed, and "Reset" then takes the place of the
  // usage. "Tomorrow" goes by the calendar day and not by hours: March 11, 23:59 is almost 38
  // hours ahead and still tomorrow, while six minutes later the date is written.
  const quotaCase cases[] = {
      {"no reset time", 41.6, std::nullopt, "42% used", ""},
      {"reset passed", 90, seatLocalMs(10, 9, 59), "Reset", ""},
      {"reset exactly now", 90, seatLocalMs(10, 10, 0), "Reset", ""},
      {"later today", 12.4, seatLocalMs(10, 15, 30), "12% used", "Resets 3:30 PM"},
      {"tomorrow", 50, seatLocalMs(11, 9, 5), "50% used", "Resets tomorrow 9:05 AM"},
      {"just before tomorrow ends", 50, seatLocalMs(11, 23, 59), "50% used",
       "Resets tomorrow 11:59 PM"},
      {"later", 99.5, seatLocalMs(12, 0, 5), "100% used", "Resets Mar 12 12:05 AM"},
  };
  for (const quotaCase& c : cases) {
    auto [usage, reset] =
        quotaText(zibapi::QuotaWindow{.Window = "5h", .Used = c.used, .ResetsAt = c.resetsAt}, now);
    EXPECT_EQ(usage, c.usage) << c.name;
    EXPECT_EQ(reset, c.reset) << c.name;
  }
}

// A reading gets an age note only once it is old enough to mislead, and the note names the day
// only when it was another one.
TEST_P(SeatTimes, QuotaAge) {
  base::TimePoint now = seatAt(seatLocalMs(10, 10, 0));
  struct ageCase {
    const char* name;
    int64_t readAt;
    const char* want;
  };
  // A time of 0 stands for no reading at all. Thirty minutes exactly is still fresh and 31 is not.
  // A reading ahead of now, as from a clock that runs fast, gets no note.
  const ageCase cases[] = {
      {"never read", 0, ""},
      {"30 minutes old", seatLocalMs(10, 9, 30), ""},
      {"31 minutes old", seatLocalMs(10, 9, 29), "As of 9:29 AM"},
      {"read yesterday", seatLocalMs(9, 14, 0), "As of Mar 9 2:00 PM"},
      {"a reading from the future", seatLocalMs(10, 11, 0), ""},
  };
  for (const ageCase& c : cases) EXPECT_EQ(quotaAge(c.readAt, now), c.want) << c.name;
}

// Checks the text and the picked chip's key from the same end time. Only the text depends on now,
// as spanOf takes the end alone.
TEST_P(SeatTimes, UntilAndSpan) {
  base::TimePoint now = seatAt(seatLocalMs(10, 10, 0));
  struct untilCase {
    const char* name;
    std::optional<int64_t> until;
    const char* text;
    const char* span;
  };
  // March 12, 00:00 is a midnight but not the coming one, so its text gives the date while its
  // span is still "midnight". Thirty seconds past midnight the two part the other way: the text
  // still says midnight, but the span needs the exact moment and falls to "2h". That key is the
  // answer for any set end in these cases that is not a midnight, even one 28 hours away.
  const untilCase cases[] = {
      {"until turned on", std::nullopt, "Until I turn it on", "forever"},
      {"the coming midnight", seatLocalMs(11, 0, 0), "Until midnight", "midnight"},
      {"a midnight beyond 24 hours", seatLocalMs(12, 0, 0), "Until Mar 12 12:00 AM", "midnight"},
      {"half a minute past midnight", seatLocalMs(11, 0, 0, 30), "Until midnight", "2h"},
      {"later today", seatLocalMs(10, 12, 0), "Until 12:00 PM", "2h"},
      {"tomorrow afternoon", seatLocalMs(11, 14, 0), "Until Mar 11 2:00 PM", "2h"},
  };
  for (const untilCase& c : cases) {
    EXPECT_EQ(untilText(c.until, now), c.text) << c.name;
    EXPECT_EQ(spanOf(c.until), c.span) << c.name;
  }
}

// The texts a view shows from `from` on, stepping from turn to turn: each
// turn lies ahead and the text holds until it; "∎" once none is left.
std::vector<std::string> seatTurns(
    base::TimePoint from, const std::function<std::string(base::TimePoint)>& text,
    const std::function<std::optional<base::TimePoint>(base::TimePoint)>& turn) {
  // The walk opens with the text at the start, so the first entry is what a view shows before any
  // turn.
  std::vector<std::string> shown = {text(from)};
  // The bound ends the walk if a turn function never runs out. The list then lacks its closing "∎"
  // and differs from the expected one.
  for (int i = 0; i < 8; ++i) {
    std::optional<base::TimePoint> next = turn(from);
    if (!next) {
      shown.push_back("∎");
      break;
    }
    // A turn at or before the present moment would keep the walk on the spot.
    EXPECT_GT(*next, from) << shown.back();
    // A millisecond before the turn the old text must still hold. This catches a turn that comes
    // too late, after the text has already changed.
    EXPECT_EQ(text(*next - std::chrono::milliseconds(1)), shown.back());
    from = *next;
    // A turn may come without a change of words, so only a new text is added to the list.
    if (text(from) != shown.back()) shown.push_back(text(from));
  }
  return shown;
}

// Pairs each text function with its turn function, so that a change to one without the other shows
// up as a stale text or a missing step.
TEST_P(SeatTimes, TextsTurnWhereTheyReadOtherwise) {
  using texts = std::vector<std::string>;
  const base::TimePoint now = seatAt(seatLocalMs(10, 10, 0));
  // The reset is at 9:05 the next morning. The word "tomorrow" goes at midnight, the whole text
  // becomes "Reset" at 9:05, and after that nothing is left to change.
  const zibapi::QuotaWindow quota{.Window = "5h", .Used = 50, .ResetsAt = seatLocalMs(11, 9, 5)};
  EXPECT_EQ(seatTurns(
                now,
                [&](base::TimePoint t) {
                  auto [usage, reset] = quotaText(quota, t);
                  return usage + "|" + reset;
                },
                [&](base::TimePoint t) { return quotaTextTurn(quota, t); }),
            (texts{"50% used|Resets tomorrow 9:05 AM", "50% used|Resets 9:05 AM", "Reset|", "∎"}));
  // At 10:00 this reading is 15 minutes old and has no note. The note appears once it passes the
  // half hour, gains the date at the next midnight and then stays the same.
  const int64_t readAt = seatLocalMs(10, 9, 45);
  EXPECT_EQ(seatTurns(
                now, [&](base::TimePoint t) { return quotaAge(readAt, t); },
                [&](base::TimePoint t) { return quotaAgeTurn(readAt, t); }),
            (texts{"", "As of 9:45 AM", "As of Mar 10 9:45 AM", "∎"}));
  struct untilCase {
    int64_t until;
    texts want;
  };
  // The first end is two midnights away: a date on the 10th, "midnight" throughout the 11th, a
  // bare time on the 12th itself and a date again from the 13th. The second is today at noon and
  // gains its date when the day is over. Neither text changes at the moment the end is reached
  // other than by the change of day.
  const untilCase untils[] = {
      {seatLocalMs(12, 0, 0),
       {"Until Mar 12 12:00 AM", "Until midnight", "Until 12:00 AM", "Until Mar 12 12:00 AM", "∎"}},
      {seatLocalMs(10, 12, 0), {"Until 12:00 PM", "Until Mar 10 12:00 PM", "∎"}},
  };
  for (const untilCase& c : untils) {
    EXPECT_EQ(seatTurns(
                  now, [&](base::TimePoint t) { return untilText(c.until, t); },
                  [&](base::TimePoint t) { return untilTextTurn(c.until, t); }),
              c.want);
  }
  // Without an end the text is the same at any time, so there is nothing to redraw for.
  EXPECT_EQ(untilTextTurn(std::nullopt, now), std::nullopt);
}

// Unix milliseconds of a local wall-clock time of another year in the pinned zone.
int64_t seatYearMs(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  // Months are passed as 1 to 12, while tm counts them from 0.
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

// An engine's time beyond the years a nanosecond clock names (1677 to 2262)
// reads as the time it names, and the turns stay ahead of now or are none.
TEST_P(SeatTimes, TimesBeyondTheClocksYearsReadAsTheirOwn) {
  // The far times are set against the same ordinary now as in the other tests, so any wrong date
  // comes from the far value alone.
  const base::TimePoint now = seatAt(seatLocalMs(10, 10, 0));
  const int64_t later = seatYearMs(3000, 1, 2, 9, 5);
  const int64_t earlier = seatYearMs(1500, 3, 4, 9, 5);
  const zibapi::QuotaWindow quota{.Window = "5h", .Used = 50, .ResetsAt = later};
  // The text names no year, so January 2 of the year 3000 reads like one close by. A value that
  // wrapped on its way to a finer unit would show some other day or count as already reset.
  EXPECT_EQ(quotaText(quota, now),
            (std::pair<std::string, std::string>{"50% used", "Resets Jan 2 9:05 AM"}));
  // Only the existence of a turn and its place after now are checked, not its exact moment.
  std::optional<base::TimePoint> turn = quotaTextTurn(quota, now);
  ASSERT_TRUE(turn);
  EXPECT_GT(*turn, now);
  EXPECT_EQ(untilText(later, now), "Until Jan 2 9:05 AM");
  EXPECT_EQ(untilText(earlier, now), "Until Mar 4 9:05 AM");
  // The midnight test has to work on the calendar of the year 3000 too, in each of the zones.
  EXPECT_EQ(spanOf(seatYearMs(3000, 1, 2, 0, 0)), "midnight");
  // An end on a day long past already shows its date and has no later change ahead.
  EXPECT_EQ(untilTextTurn(earlier, now), std::nullopt);
  // The lowest value the field can carry. Scaling it from milliseconds to a finer unit would
  // overflow, so it has to be handled before such a step.
  EXPECT_EQ(untilTextTurn(std::numeric_limits<int64_t>::min(), now), std::nullopt);
  turn = untilTextTurn(later, now);
  ASSERT_TRUE(turn);
  EXPECT_GT(*turn, now);
  // The far time is used here as the moment of reading, which puts it in the future and leaves the
  // note empty.
  EXPECT_EQ(quotaAge(later, now), "");
  // The highest value the field can carry still gives a turn after now, although the note is empty
  // today.
  turn = quotaAgeTurn(std::numeric_limits<int64_t>::max(), now);
  ASSERT_TRUE(turn);
  EXPECT_GT(*turn, now);
}

// Each TEST_P of SeatTimes runs once for every entry of kZones; a zone added there is covered
// without further changes.
INSTANTIATE_TEST_SUITE_P(Zones, SeatTimes, ::testing::ValuesIn(kZones));

// An option of which only the efforts and the default matter. Passing nullopt for efforts means
// that the model gives no list, which is not the same value as an empty list.
zibapi::ModelOption effortOption(std::optional<std::vector<std::string>> efforts,
                                 std::optional<std::string> defaultEffort) {
  return {.ID = "m",
          .Label = "M",
          .Efforts = std::move(efforts),
          .DefaultEffort = std::move(defaultEffort)};
}

TEST(SeatRules, EffortOnAModelChange) {
  struct effortCase {
    const char* name;
    zibapi::ModelOption option;
    const char* current;
    const char* want;
  };
  // The rows follow the order of preference. "max" is not in the list, so the default "high" is
  // taken, and without a default the first entry, "low". With neither a list nor a default the
  // answer is empty, even though "high" was set before.
  const std::vector<effortCase> cases{
      {"kept when offered", effortOption(std::vector<std::string>{"low", "high"}, "high"), "low",
       "low"},
      {"else the default", effortOption(std::vector<std::string>{"low", "high"}, "high"), "max",
       "high"},
      {"else the first", effortOption(std::vector<std::string>{"low", "high"}, std::nullopt), "max",
       "low"},
      {"a default without a list", effortOption(std::nullopt, "medium"), "", "medium"},
      {"nothing to pick", effortOption(std::nullopt, std::nullopt), "high", ""},
  };
  for (const effortCase& c : cases) EXPECT_EQ(effortFor(c.option, c.current), c.want) << c.name;
}

// Checks the two names side by side, since the chip falls back to the short name in some of the
// cases where no model is set.
TEST(SeatRules, ShortNamesAndChipLabels) {
  struct nameCase {
    zibapi::Seat seat;
    const char* shortName;
    const char* chip;
  };
  locales::ScopedLocale english{"en"};
  // A Short of blanks counts as none, and the label is then cut at its " · ", so "Claude · Max"
  // gives "Claude". A blank label gives way to the seat name, cut in the same way. On the chip,
  // the "claude" and "codex" seats without a model show the short name, while the "zoz" seat asks
  // for a choice. A model ID that is not recognised, such as "r-1", is shown as it stands.
  const std::vector<nameCase> cases{
      {{.Name = "a", .Label = "Claude · Max", .Short = "Cl", .Adapter = "claude"}, "Cl", "Cl"},
      {{.Name = "a",
        .Label = "Claude · Max",
        .Short = "  ",
        .Adapter = "claude",
        .Model = "claude-opus-4-1",
        .Effort = "xhigh"},
       "Claude",
       "Opus 4.1 · Extra high"},
      {{.Name = "main · 2", .Label = " ", .Adapter = "codex", .Effort = "ultra"},
       "main",
       "main · Ultra"},
      {{.Name = "z", .Label = "Raccoon", .Adapter = "zoz"}, "Raccoon", "Choose model"},
      {{.Name = "z", .Label = "Raccoon", .Adapter = "zoz", .Model = "r-1"}, "Raccoon", "r-1"},
  };
  for (const nameCase& c : cases) {
    EXPECT_EQ(seatShort(c.seat), c.shortName) << c.seat.Name;
    // The option list is empty, so the chip's words have to come from the seat alone.
    EXPECT_EQ(modelChipLabel(c.seat, {}), c.chip) << c.seat.Name;
  }
  zibapi::Seat local{.Name = "l", .Adapter = "claude", .Model = "q", .Local = true};
  EXPECT_EQ(modelChipLabel(local, {{.ID = "q", .Label = "Qwen 7B"}}), "Qwen 7B")
      << "a local seat reads as its option's label";
}

// Fills in the AIs and nothing else: the policy and the seat list stay null, so functions that
// need those see a team that is not read.
appstate::Snapshot seatAIs(std::vector<zibapi::AISource> sources) {
  appstate::Snapshot snap;
  snap.Team.AIs = std::make_shared<const zibapi::AIs>(zibapi::AIs{.Sources = std::move(sources)});
  return snap;
}

// Binds one model to a seat. Pausing the model here is separate from pausing its source, and the
// cases below use each on its own.
zibapi::AIModel modelFor(std::string seat, bool paused = false) {
  return {.Seat = std::move(seat), .Label = "AI", .Paused = paused};
}

TEST(SeatRules, PausedAIs) {
  struct pausedCase {
    const char* name;
    appstate::Snapshot snap;
    const char* seat;
    bool paused;
  };
  // A pause on either the model or its source is enough, but only for a seat that is bound to it.
  // In the last row seat "a" appears under a running source and then under a paused one, and the
  // first decides.
  const std::vector<pausedCase> cases{
      {"no AIs read", appstate::Snapshot{}, "a", false},
      {"a seat no model is bound to",
       seatAIs({{.Paused = true, .Models = std::vector{modelFor("b")}}}), "a", false},
      {"its model paused", seatAIs({{.Models = std::vector{modelFor("a", true)}}}), "a", true},
      {"its source paused", seatAIs({{.Paused = true, .Models = std::vector{modelFor("a")}}}), "a",
       true},
      {"the first binding wins",
       seatAIs({{.Models = std::vector{modelFor("a")}},
                {.Paused = true, .Models = std::vector{modelFor("a")}}}),
       "a", false},
  };
  for (const pausedCase& c : cases) EXPECT_EQ(aiPaused(c.snap, c.seat), c.paused) << c.name;
}

TEST(TeamWords, LabelsOrdersAndTheSingleSubscription) {
  locales::ScopedLocale english{"en"};
  appstate::Snapshot snap =
      seatAIs({{.Kind = "account",
                .Models = std::vector<zibapi::AIModel>{
                    {.Seat = "a", .Label = "Alpha", .Cost = "subscription"},
                    {.Seat = "b", .Label = "Bravo", .Cost = "subscription", .Paused = true}}}});
  // The three seats cover a running model, a paused one and a seat without a model, which goes by
  // its own name.
  EXPECT_EQ(aiLabel(snap.Team, "a"), "Alpha");
  EXPECT_EQ(aiLabel(snap.Team, "b"), "Bravo · Paused");
  EXPECT_EQ(aiLabel(snap.Team, "gone"), "gone");
  EXPECT_EQ(ruleOrderText(snap.Team, {}), "None");
  EXPECT_EQ(ruleOrderText(snap.Team, {"a", "b", "gone"}),
            "Try Alpha, then Bravo · Paused, then gone");
  // Bravo is paused and still counts, because the check looks at how the models are paid for and
  // not at whether they run.
  EXPECT_TRUE(singleSubscription(snap));
  // One model on credits among the account's models is enough to make the answer false.
  appstate::Snapshot credits =
      seatAIs({{.Kind = "account",
                .Models = std::vector<zibapi::AIModel>{{.Seat = "a", .Cost = "subscription"},
                                                       {.Seat = "b", .Cost = "credits"}}}});
  EXPECT_FALSE(singleSubscription(credits));
  // "All on the subscription" would hold for an empty list as well, so a source without models
  // needs a check of its own.
  EXPECT_FALSE(singleSubscription(seatAIs({{.Kind = "account"}}))) << "no models";
}

// Lists the seats s0 up to knownSeats - 1 and takes the lanes as the policy's Fallback. A lane may
// name seats outside that range, and those count as unknown.
appstate::Snapshot laneSnapshot(
    int knownSeats, std::map<std::string, std::optional<std::vector<std::string>>> lanes) {
  appstate::Snapshot snap;
  std::vector<zibapi::Seat> seats;
  for (int i = 0; i < knownSeats; ++i) seats.push_back({.Name = "s" + std::to_string(i)});
  snap.Seats = std::make_shared<const std::vector<zibapi::Seat>>(std::move(seats));
  zibapi::Team team;
  team.Fallback = std::move(lanes);
  snap.Team.Policy = std::make_shared<const zibapi::Team>(std::move(team));
  return snap;
}

// The end is left out: seatNames(0, 3) gives s0, s1 and s2, so to - from is the length of the
// order.
std::vector<std::string> seatNames(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back("s" + std::to_string(i));
  return out;
}

TEST(SeatRules, SwapOrders) {
  // In "write", "gone" is not listed, s1 and s0 are kept in that order, and the second s1 is
  // dropped. The result is s1, s0: the first copy sets the place.
  std::optional<laneOrders> kept =
      swapOrders(laneSnapshot(3, {{"write", std::vector<std::string>{"gone", "s1", "s0", "s1"}},
                                  {"review", std::vector<std::string>{"s2"}},
                                  {"draft", std::vector<std::string>{"s0", "old"}}}));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (laneOrders{{"write", {"s1", "s0"}}, {"review", {"s2"}}, {"draft", {"s0"}}}))
      << "seats the engine no longer lists and repeats are dropped";

  struct noneCase {
    const char* name;
    appstate::Snapshot snap;
  };
  // Each of the first three rows spoils a single lane and leaves the other two usable, which shows
  // that one bad lane takes the menus from all three. Eleven seats are one over kLaneOrderMax, and
  // "x" is not listed, so its lane keeps nothing.
  const std::vector<noneCase> none{
      {"11 known seats in a lane", laneSnapshot(11, {{"write", seatNames(0, 11)},
                                                     {"review", seatNames(0, 1)},
                                                     {"draft", seatNames(0, 1)}})},
      {"a lane left empty", laneSnapshot(2, {{"write", seatNames(0, 2)},
                                             {"review", std::vector<std::string>{"x"}},
                                             {"draft", seatNames(0, 1)}})},
      {"a lane without an order",
       laneSnapshot(2, {{"write", seatNames(0, 2)}, {"draft", seatNames(0, 1)}})},
      {"the team not read", appstate::Snapshot{}},
  };
  for (const noneCase& c : none) EXPECT_FALSE(swapOrders(c.snap)) << c.name;
  EXPECT_TRUE(swapOrders(laneSnapshot(
      10, {{"write", seatNames(0, 10)}, {"review", seatNames(0, 1)}, {"draft", seatNames(0, 1)}})))
      << "ten seats still swap";
  // The chosen seat goes to the front and the rest keep their order, so this is not an exchange of
  // two places.
  EXPECT_EQ(swappedOrder({"a", "b", "c"}, "b"), (std::vector<std::string>{"b", "a", "c"}));
}

// The lane orders by their definition: the first copy of each seat the
// engine lists, none when a lane keeps no seat or more than a menu reorders.
std::optional<laneOrders> ordersByDefinition(const appstate::Snapshot& snap) {
  // A plain second way to the same answer: it filters the whole lane and looks at the size
  // afterwards, where swapOrders stops midway. Both must agree on each input.
  if (snap.Team.Policy == nullptr || !snap.Team.Policy->Fallback) return std::nullopt;
  std::set<std::string> known;
  for (const zibapi::Seat& s : seatList(snap)) known.insert(s.Name);
  laneOrders out;
  for (const char* lane : {"write", "review", "draft"}) {
    auto it = snap.Team.Policy->Fallback->find(lane);
    if (it == snap.Team.Policy->Fallback->end() || !it->second) return std::nullopt;
    std::set<std::string> seen;
    // The entry is made before the lane is known to be usable. That does no harm, as an unusable
    // lane returns nullopt and out is thrown away.
    std::vector<std::string>& kept = out[lane];
    for (const std::string& seat : *it->second) {
      // insert reports false for a name it already holds, which is how a repeat is skipped.
      if (known.contains(seat) && seen.insert(seat).second) kept.push_back(seat);
    }
    if (kept.empty() || kept.size() > kLaneOrderMax) return std::nullopt;
  }
  return out;
}

TEST(SeatRules, SwapOrdersOfRepeatsUnknownAndMissingSeatsKeepTheirDefinition) {
  // Orders of up to 16 entries drawn from twelve known seats, one the
  // engine no longer lists and an empty name: repeats, unknown seats and
  // orders around the most a menu reorders, in every lane.
  const std::vector<std::string> pool = {"s0", "s1", "s2", "s3",  "s4",  "s5",   "s6",
                                         "s7", "s8", "s9", "s10", "s11", "gone", ""};
  // A fixed start gives the same 600 cases on each run, so the case number in a failure is enough
  // to find it again.
  uint32_t draw = 12345;
  auto next = [&] {
    // Unsigned arithmetic wraps by definition, and the generator relies on it.
    draw = draw * 1103515245u + 12345u;
    // The low bits of such a generator repeat after very few draws, so they are shifted out before
    // the remainder is taken.
    return draw >> 8;
  };
  auto order = [&](size_t length) {
    std::vector<std::string> out;
    for (size_t i = 0; i < length; ++i) out.push_back(pool[next() % pool.size()]);
    return out;
  };
  int swapping = 0;
  for (int i = 0; i < 600; ++i) {
    // "write" gets 0 to 16 entries and "review" 1 to 3. With twelve known seats in the pool, a
    // long "write" can keep 11 or 12 different ones and so pass the limit of ten.
    std::map<std::string, std::optional<std::vector<std::string>>> lanes = {
        {"write", order(next() % 17)}, {"review", order(next() % 3 + 1)}};
    // Every seventh case has no "draft" lane at all; in the others it has 0 to 3 entries, so an
    // empty order occurs too.
    if (i % 7 != 0) lanes["draft"] = order(next() % 4);
    const appstate::Snapshot snap = laneSnapshot(12, lanes);
    const std::optional<laneOrders> want = ordersByDefinition(snap);
    EXPECT_EQ(swapOrders(snap), want) << "case " << i;
    if (want) ++swapping;
  }
  // Two functions that both return none would agree on everything. The count makes sure that real
  // orders are compared as well.
  EXPECT_GT(swapping, 50) << "enough of the cases swap";
}

// A lane order longer than a menu reorders makes no swap menus, and each
// seat past the most it kept cost a search of the seats kept before: an
// order of 100,000 known seats cost five billion comparisons a frame. Its
// long seat names take an allocation each as they are kept, so the seats
// kept are counted in allocations: an order four times as long keeps none
// more.
TEST(SeatRules, SwapOrdersStopAtTheMostAMenuReorders) {
  constexpr int kSeats = 20'000;
  auto name = [](int i) {
    return "a seat whose name is too long for a string's own buffer #" + std::to_string(i);
  };
  auto allocationsOf = [&](int length) {
    std::vector<std::string> write;
    for (int i = 0; i < length; ++i) write.push_back(name(i));
    appstate::Snapshot snap;
    std::vector<zibapi::Seat> seats;
    for (int i = 0; i < kSeats; ++i) seats.push_back({.Name = name(i)});
    snap.Seats = std::make_shared<const std::vector<zibapi::Seat>>(std::move(seats));
    zibapi::Team team;
    // The other two lanes hold one listed seat each, so only the length of "write" can make the
    // result none.
    team.Fallback = std::map<std::string, std::optional<std::vector<std::string>>>{
        {"write", std::move(write)},
        {"review", std::vector{name(0)}},
        {"draft", std::vector{name(1)}}};
    snap.Team.Policy = std::make_shared<const zibapi::Team>(std::move(team));
    // Counting starts once the snapshot is complete, which keeps the cost of building it out of
    // the result.
    const int64_t before = base::testing::Allocations();
    EXPECT_FALSE(swapOrders(snap)) << length;
    return base::testing::Allocations() - before;
  };
  // The orders have 5,000 and 20,000 seats, both far beyond ten. The engine's list has 20,000 in
  // both runs, so the cost of the set of known names cancels out in the difference. Keeping every
  // seat would add some 15,000 allocations to the longer run.
  const int64_t shorter = allocationsOf(kSeats / 4);
  const int64_t longer = allocationsOf(kSeats);
  EXPECT_LT(longer - shorter, 100) << shorter << " then " << longer << " allocations";
}

}  // namespace
}  // namespace kuvo::mac
