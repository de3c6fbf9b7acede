/*
 * Checks the seat records, and the session records along with them, by decoding JSON and encoding
 * it again. Two large texts fill nearly every key, and the status text serves both the round trip
 * and a test of single members. The other tests pin down rules a round trip can miss: where
 * inherited keys stand, how null differs from zero, and which members must stay out of the JSON in
 * both directions.
 */
#include "apps/mac/internal/zibapi/records/records_seats.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/records/record_fixtures_test_support.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"

namespace kuvo::zibapi {
namespace {

using testing::Fixture;
using testing::MustDecode;
using testing::RoundTrips;

// The first seat has a "short" key and the second has none, covering both sides of
// omit-when-empty. The lanes cover a filled, an empty and a null list, and the model map holds one
// null entry.
constexpr std::string_view kSeats =
    R"({"seats":[{"name":"claude-1","label":"Claude 1","short":"C1","adapter":"claude",)"
    R"("model":"opus","effort":null,"cost":"high","private":true,"canMain":true,"canLead":true,)"
    R"("local":true},{"name":"zoz","label":"Zoz","adapter":"zoz","model":null,"effort":null,)"
    R"("cost":"","private":false,"canMain":false,"canLead":false,"local":false}],)"
    R"("main":{"seat":"claude-1","label":"Claude 1","model":"opus","effort":"high"},)"
    R"("roles":{"write":["claude-1"],"review":[],"draft":null},)"
    R"("models":{"claude":[{"id":"opus","label":"Opus","efforts":["low","max"],)"
    R"("defaultEffort":"high"}],"codex":null,"seats":{"claude-1":[{"id":"opus","label":"O",)"
    R"("efforts":null,"defaultEffort":null}],"zoz":null}},)"
    R"("recommended":{"write":["claude-1"],"review":["codex-1"],"draft":[]},)"
    R"("suggested":["codex-2"]})";

// The failed dispatch carries all its optional keys and the running one none of them. The two
// seats do the same with values and nulls.
constexpr std::string_view kStatus =
    R"({"dispatches":[{"owner":{"kind":"task","task":42},"seat":"codex-1","repo":"/w/p",)"
    R"("ro":true,"state":"failed","startedAt":1,"timeout":90.5,"endedAt":2,"error":"boom"},)"
    R"({"owner":{"kind":"session","session":"0123456789abcdef"},"seat":"s","repo":"",)"
    R"("ro":false,"state":"running","startedAt":3}],)"
    R"("dispatchToday":[{"owner":{"kind":"main"},"count":4,"failed":1}],)"
    R"("seats":[{"name":"codex-1","state":"cooling","working":2,"error":"rate limited",)"
    R"("errorAt":5,"until":6,"disabled":false,"switchable":true},{"name":"x","state":"",)"
    R"("working":0,"error":null,"errorAt":null,"until":null,"disabled":true,"switchable":false}],)"
    R"("dispatch":{"off":true,"until":null},)"
    R"("quota":[{"name":"claude","at":7,"windows":[{"window":"5h","used":42.5,"resetsAt":8},)"
    R"({"window":"week","used":0,"resetsAt":null}]}]})";

TEST(SeatRecords, RoundTripTable) {
  // The bare case shows which keys remain when nothing is set: lists and main become null, while
  // roles and models stay objects.
  const Fixture fixtures[] = {
      {"seats", &RoundTrips<SeatsResponse>, kSeats},
      {"seats, bare", &RoundTrips<SeatsResponse>,
       R"({"seats":null,"main":null,"roles":{"write":null,"review":null,"draft":null},)"
       R"("models":{"claude":null,"codex":null,"seats":null}})"},
      {"seat model", &RoundTrips<SeatModelResponse>,
       R"({"name":"s","model":"m","effort":"e","zoz":true})"},
      {"seat status", &RoundTrips<SeatStatusResponse>, kStatus},
      {"dispatch switch", &RoundTrips<DispatchState>, R"({"off":false,"until":1718000000000})"},
      {"sessions", &RoundTrips<SessionsResponse>,
       R"({"sessions":[{"id":"0123456789abcdef","host":"mini","agent":"claude","repo":"/w/p",)"
       R"("state":"waiting","since":1,"tool":"AskUserQuestion","summary":"asks","seen":false,)"
       R"("terminal":"zezur","title":"T"},{"id":"1","host":"","agent":"codex","repo":"",)"
       R"("state":"done","since":0,"tool":"","summary":"","seen":true}],"unreachable":["far"]})"},
      {"session messages", &RoundTrips<SessionMessages>,
       R"({"messages":[{"seq":1,"at":2,"role":"agent","text":"hi","ref":"r","images":2},)"
       R"({"seq":2,"at":3,"role":"owner","text":""}],"unavailable":"terminal closed"})"},
  };
  // "seats" is named as a map key because under "models" it holds an object keyed by seat name,
  // not by fields.
  testing::ExpectFixturesRoundTrip(fixtures, {.mapKeys = {"seats"}});
}

TEST(SeatRecords, PlanKeysStandAtTheTopLevel) {
  // The mixed-case keys must still match, while the unknown "plan" object must be ignored; its
  // "nested" values would show up in the checks below if it were read.
  const SeatsResponse seats = MustDecode<SeatsResponse>(
      R"({"Recommended":{"write":["a"]},"SUGGESTED":["b"],)"
      R"("plan":{"recommended":{"write":["nested"]},"suggested":["nested"]}})");
  ASSERT_TRUE(seats.Recommended);
  EXPECT_EQ(seats.Recommended->Write, std::vector<std::string>{"a"});
  EXPECT_EQ(seats.Suggested, std::vector<std::string>{"b"});
  base::Result<std::string> text = EncodeRecord(seats);
  ASSERT_TRUE(text);
  // Only "write" was given, so the other two lanes come back as null. Matching the end of the text
  // also fixes the order, with the advice last.
  EXPECT_TRUE(text->ends_with(
      R"("recommended":{"write":["a"],"review":null,"draft":null},"suggested":["b"]})"))
      << *text;
  // The unknown key is dropped on decoding, not carried through to the output.
  EXPECT_EQ(text->find("plan"), std::string::npos);
  // Without advice, neither key is written.
  EXPECT_EQ(EncodeRecord(SeatsResponse{})->find("recommended"), std::string::npos);
}

TEST(SeatRecords, StatusKeepsNullApartFromZero) {
  const SeatStatusResponse status = MustDecode<SeatStatusResponse>(kStatus);
  const auto seats = Items(status.Seats);
  ASSERT_EQ(seats.size(), 2u);
  // Comparing an optional with a plain value also fails when the optional is unset, so no separate
  // presence check is needed.
  EXPECT_EQ(seats[0].Error, "rate limited");
  EXPECT_EQ(seats[0].Until, 6);
  EXPECT_FALSE(seats[1].Error);
  // The input is null; a value of 0 would count as set and fail here.
  EXPECT_FALSE(seats[1].ErrorAt);
  const auto dispatches = Items(status.Dispatches);
  ASSERT_EQ(dispatches.size(), 2u);
  EXPECT_EQ(dispatches[0].Timeout, 90.5);
  EXPECT_TRUE(dispatches[0].RO);
  // Here the keys are missing altogether rather than null, and the members must be unset all the
  // same.
  EXPECT_FALSE(dispatches[1].Timeout);
  EXPECT_FALSE(dispatches[1].EndedAt);
  EXPECT_EQ(dispatches[1].Owner.Session, "0123456789abcdef");
  EXPECT_TRUE(status.Dispatch.Off);
  EXPECT_FALSE(status.Dispatch.Until);
  EXPECT_FALSE(Items(status.Quota)[0].Windows->at(1).ResetsAt);
}

TEST(SeatRecords, SessionMessagesNeverTakeTagOrMarkFromTheBody) {
  // Several spellings are tried because keys match regardless of case; none of them may reach ETag
  // or NotModified.
  const SessionMessages messages = MustDecode<SessionMessages>(
      R"({"messages":[],"ETag":"\"abc\"","etag":"x","eTag":"y","notModified":true,)"
      R"("NotModified":true})");
  EXPECT_EQ(messages.ETag, "");
  EXPECT_FALSE(messages.NotModified);
  // The opposite direction: both members are set, yet neither may be written.
  SessionMessages filled;
  filled.ETag = "\"abc\"";
  filled.NotModified = true;
  // Exact text, so any extra key fails. The unset message list is written as null, and the empty
  // "unavailable" is left out.
  EXPECT_EQ(*EncodeRecord(filled), R"({"messages":null})");
}

}  // namespace
}  // namespace kuvo::zibapi
