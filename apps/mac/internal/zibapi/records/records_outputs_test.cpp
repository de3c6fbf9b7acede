/*
 * Round-trips the output, highlight, search, pick and toolkit records, then checks by field what
 * absence means. kToolkit serves both the round trip and the last test, which relies on its three
 * tools and their order.
 */
#include "apps/mac/internal/zibapi/records/records_outputs.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/records/record_fixtures_test_support.h"
#include "apps/mac/internal/zibapi/records/records_toolkit.h"

namespace kuvo::zibapi {
namespace {

using testing::Fixture;
using testing::MustDecode;
using testing::RoundTrips;

// The tools differ in their cells: node has two, orphan an empty object and unknown null. Within
// node, air stands before mini although the machines list has mini first, because the cells are in
// key order.
constexpr std::string_view kToolkit =
    R"({"checkedAt":5,"machines":[{"name":"mini","checkedAt":4,"manager":"brew",)"
    R"("triedAt":3,"error":"locked"},{"name":"air","checkedAt":0}],)"
    R"("tools":[{"name":"node","cells":{"air":{"version":"20.1","state":"pinned",)"
    R"("pinned":"20"},"mini":{"version":"22.0","state":"behind","latest":"22.4",)"
    R"("note":"n","fork":{"state":"behind","behind":2,"latest":"1.2","note":"x"}}}},)"
    R"({"name":"orphan","cells":{}},{"name":"unknown","cells":null}]})";

TEST(OutputRecords, RoundTripTable) {
  const Fixture fixtures[] = {
      {"output", &RoundTrips<Output>,
       R"({"task":42,"title":"T","ref":"report:3","at":1,"path":"/w/p/out.pdf",)"
       R"("name":"out.pdf","folder":false,"size":2048,"modifiedAt":2,"missing":true})"},
      {"output, unknown size", &RoundTrips<Output>,
       R"({"task":0,"title":"","ref":"","at":0,"path":"/d","name":"d","folder":true,)"
       R"("size":null,"modifiedAt":null})"},
      {"highlights", &RoundTrips<Highlights>,
       R"({"pending":{"live":[{"key":"k","level":"error","title":"t","fix":"f","since":1}],)"
       R"("alerts":[{"eventId":7,"createdAt":2,"title":"T","line":"l","text":"x","task":42,)"
       R"("ref":"alert:1"}],"cards":[{"target":"approval","id":"a","outlet":"app",)"
       R"("createdAt":3,"expiresAt":4,"eventId":5,"answered":false}]},)"
       R"("digests":[{"createdAt":6,"line":"","text":""}],"records":null})"},
      {"search", &RoundTrips<AppSearch>,
       R"({"hits":[{"kind":"event","id":900,"title":"T","at":1,"who":"owner","text":"hi"},)"
       R"({"kind":"task","task":42,"at":2,"who":"","text":""}],"total":2})"},
      {"GitHub day", &RoundTrips<GitHubDay>,
       R"({"date":"2025-03-01","text":"1. o/r - fast","createdAt":3,)"
       R"("intros":{"a/b":"B","o/r":"Fast things"}})"},
      {"GitHub day, no intros", &RoundTrips<GitHubDay>,
       R"({"date":"2025-03-01","text":"","createdAt":0})"},
      {"toolkit", &RoundTrips<Toolkit>, kToolkit},
  };
  // Intros and cells are objects whose keys are data, such as "o/r" or "mini", and not field names
  // from a table.
  testing::ExpectFixturesRoundTrip(fixtures, {.mapKeys = {"intros", "cells"}});
}

// Null and a missing key both read as no value; an explicit 0 is a size of zero bytes.
TEST(OutputRecords, NullSizeIsAbsentNotZero) {
  EXPECT_FALSE(MustDecode<Output>(R"({"size":null,"modifiedAt":null})").Size);
  EXPECT_FALSE(MustDecode<Output>("{}").Size);
  EXPECT_EQ(MustDecode<Output>(R"({"size":0})").Size, 0);
  EXPECT_FALSE(MustDecode<Output>(R"({"size":null})").ModifiedAt);
  // The second argument is the expected output: the empty intros map is dropped, while date, text
  // and createdAt appear with empty values though the input lacks them.
  EXPECT_TRUE(RoundTrips<GitHubDay>(R"({"intros":{}})", R"({"date":"","text":"","createdAt":0})"));
}

TEST(OutputRecords, ToolWithEmptyCellsIsKnownOnNoMachine) {
  const Toolkit toolkit = MustDecode<Toolkit>(kToolkit);
  const auto tools = Items(toolkit.Tools);
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(tools.size(), 3u);
  EXPECT_EQ(tools[0].Cells->size(), 2u);
  EXPECT_EQ(tools[0].Cells->at("mini").Fork->Behind, 2);
  EXPECT_FALSE(tools[0].Cells->at("air").Fork);
  // Cells is an optional map, so a tool known on no machine has a map that is present and empty,
  // which differs from null.
  ASSERT_TRUE(tools[1].Cells);
  EXPECT_TRUE(tools[1].Cells->empty());
  EXPECT_FALSE(tools[2].Cells);
}

}  // namespace
}  // namespace kuvo::zibapi
