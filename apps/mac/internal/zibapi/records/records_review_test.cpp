/*
 * Checks the review and research records by decoding JSON and encoding it again. The fixture table
 * pairs each JSON text with the round-trip function of its record type, and one helper runs them
 * all. Separate tests cover what a round trip alone does not show: the default left by a missing
 * key, and key matching that ignores case.
 */
#include "apps/mac/internal/zibapi/records/records_review.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/records/record_fixtures_test_support.h"

namespace kuvo::zibapi {
namespace {

using testing::Fixture;
using testing::MustDecode;
using testing::RoundTrips;

// Has no "body" key; shared by the round-trip table and the test of omission.
constexpr std::string_view kListedReport =
    R"({"slug":"fast-json","title":"Fast JSON","question":"How fast?","status":"published",)"
    R"("created":"2025-03-01","published":"2025-03-02","tweet":"t","url":"https://r/fast-json"})";

TEST(ReviewRecords, RoundTripTable) {
  // In the format string, {{ and }} yield single braces and {} takes the report. The report is
  // passed as an argument, so its own braces need no doubling.
  static const std::string kSaved = fmt::format(
      R"({{"report":{},"changed":true,"deployed":false,"warning":"w"}})",
      R"({"slug":"s","title":"","question":"","status":"draft","created":"","published":"",)"
      R"("tweet":"","url":"","body":"# Findings\n\nFast."})");
  const Fixture fixtures[] = {
      {"to-dos", &RoundTrips<TodoList>,
       R"({"items":[{"id":1,"title":"Check CI","detail":"d","origin":"task 42",)"
       R"("createdAt":1,"updatedAt":2,"closedAt":0,"closeNote":""},{"id":2,"title":"","detail":)"
       R"("","origin":"","createdAt":0,"updatedAt":0,"closedAt":3,"closeNote":"done"}],)"
       R"("pages":["outputs","research"]})"},
      {"to-dos, none", &RoundTrips<TodoList>, R"({"items":[],"pages":null})"},
      {"review info", &RoundTrips<ReviewInfo>,
       R"({"machines":["mini","air"],"at":"2025-03-01 09:30"})"},
      {"review search", &RoundTrips<ReviewSearch>,
       R"({"hits":[{"source":"2025-03-01.md","date":"2025-03-01","header":"## Build",)"
       R"("line":12,"snippet":"fixed the build"}],"total":40})"},
      {"project", &RoundTrips<Project>,
       R"({"path":"/w/p","name":"P","summary":"s","resources":"r","createdAt":1,)"
       R"("updatedAt":2})"},
      {"listed report", &RoundTrips<ResearchReport>, kListedReport},
      {"saved report", &RoundTrips<ResearchSaved>, kSaved},
      {"taken down", &RoundTrips<ResearchTakedown>,
       R"({"ok":true,"deployed":true,"site":"cached","expires":"2025-03-01T10:00:00Z",)"
       R"("warning":""})"},
      {"published", &RoundTrips<ResearchPublished>, R"({"ok":true,"live":false,"warning":"slow"})"},
  };
  testing::ExpectFixturesRoundTrip(fixtures);
}

TEST(ReviewRecords, ListedReportHasNoBodyAndWritesNone) {
  const ResearchReport listed = MustDecode<ResearchReport>(kListedReport);
  EXPECT_EQ(listed.Body, "");
  // Looks for the key itself, because "body":"" would also decode to an empty Body.
  EXPECT_EQ(EncodeRecord(listed)->find("body"), std::string::npos);
  EXPECT_EQ(MustDecode<ResearchReport>(R"({"body":"text"})").Body, "text");
}

TEST(ReviewRecords, TakedownWithoutOkReadsAsNotDone) {
  // The endpoint treats this as an error; the record only has to tell it apart.
  EXPECT_FALSE(MustDecode<ResearchTakedown>(R"({"deployed":true})").OK);
  // The upper-case key still sets the member, so the false above comes from the missing key.
  EXPECT_TRUE(MustDecode<ResearchTakedown>(R"({"OK":true})").OK);
}

}  // namespace
}  // namespace kuvo::zibapi
