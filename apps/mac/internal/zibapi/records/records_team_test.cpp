/*
 * Checks the team and AI source records against their JSON form. Whole samples go through the
 * shared round-trip fixtures, while two further tests decode with MustDecode to pin down how null,
 * missing, empty and false differ. kTeam feeds both the fixture table and the fallback test, so a
 * change to its values touches both.
 */
#include "apps/mac/internal/zibapi/records/records_team.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/records/record_fixtures_test_support.h"

namespace kuvo::zibapi {
namespace {

using testing::Fixture;
using testing::MustDecode;
using testing::RoundTrips;

// Rule 3 has each member filled, while rule 4 carries null for seats and lastUsedAt. The fallback
// object holds the three list cases side by side: null for "draft", empty for "review" and one
// seat for "write".
constexpr std::string_view kTeam =
    R"({"preference":"balanced","guards":{"noPush":true,"tests":false},)"
    R"("rules":[{"id":3,"revision":2,"kind":"repo","lane":"write","seats":["claude-1","codex-1"],)"
    R"("origin":"user","uses":9,"lastUsedAt":1718000000000,"updatedAt":1},{"id":4,"revision":0,)"
    R"("kind":"","lane":"draft","seats":null,"origin":"","uses":0,"lastUsedAt":null,)"
    R"("updatedAt":0}],"fallback":{"draft":null,"review":[],"write":["claude-1"]},)"
    R"("fallbackOwned":{"write":true},"fallbackLabel":"Claude first","updatedAt":1718000000001,)"
    R"("dispatchOn":true,"draftOn":false,"dispatchNote":"quiet hours",)"
    R"("recent":[{"taskId":42,"title":"T","pick":{"kind":null,"by":"default","rule":null,)"
    R"("lanes":{"write":{"seat":"claude-1","reason":"default","byDefault":true}}}}]})";

// The three models step through the nullable members: "recent" with a dispatch, "recent" whose
// dispatch is null, and "recent" itself null. Likewise "usedBy" is filled, then null, then empty.
constexpr std::string_view kAIs =
    R"({"sources":[{"quotaAt":5,"id":"claude-max","label":"Claude Max","kind":"subscription",)"
    R"("vendor":"anthropic","trusted":true,"creditsMode":"free-only",)"
    R"("quota":[{"window":"5h","used":12.5,"resetsAt":null}],"paused":false,)"
    R"("models":[{"seat":"claude-1","source":"claude-max","maker":"anthropic","label":"Opus",)"
    R"("cost":"high","costLabel":"$$$","canWrite":true,"readOnly":false,"dispatchable":true,)"
    R"("state":"working","paused":false,"pauseReason":null,"usedBy":["task 42"],)"
    R"("recent":{"id":42,"title":"T","dispatch":{"owner":{"kind":"task","task":42},)"
    R"("state":"running","startedAt":7}}},{"seat":"x","source":"s","maker":null,"label":"",)"
    R"("cost":null,"costLabel":"","canWrite":false,"readOnly":true,"dispatchable":false,)"
    R"("state":"paused","paused":true,"pauseReason":"by you","usedBy":null,)"
    R"("recent":{"id":1,"title":"","dispatch":null}},{"seat":"y","source":"s","maker":null,)"
    R"("label":"","cost":null,"costLabel":"","canWrite":false,"readOnly":false,)"
    R"("dispatchable":false,"state":"idle","paused":false,"pauseReason":null,"usedBy":[],)"
    R"("recent":null}]}]})";

TEST(TeamRecords, RoundTripTable) {
  const Fixture fixtures[] = {
      {"team", &RoundTrips<Team>, kTeam},
      {"team, bare", &RoundTrips<Team>,
       R"({"preference":"","guards":null,"rules":null,"fallback":null,"fallbackOwned":null,)"
       R"("fallbackLabel":"","updatedAt":0,"dispatchOn":false,"draftOn":null,"dispatchNote":"",)"
       R"("recent":null})"},
      {"rule draft", &RoundTrips<RuleDraft>,
       R"({"kind":"repo","lane":"review","seats":["codex-1"],"error":""})"},
      {"AI sources", &RoundTrips<AIs>, kAIs},
  };
  // The keys inside guards, fallback and fallbackOwned are data, such as "noPush" or "write", and
  // not member names of a record; lanes sits deeper, inside a recent pick.
  testing::ExpectFixturesRoundTrip(fixtures,
                                   {.mapKeys = {"guards", "fallback", "fallbackOwned", "lanes"}});
}

TEST(TeamRecords, DraftOnNullIsAbsentNotFalse) {
  // On an optional this tests presence, not the value: a null wrongly decoded as false would hold
  // a value and fail here.
  EXPECT_FALSE(MustDecode<Team>(R"({"draftOn":null})").DraftOn);
  EXPECT_FALSE(MustDecode<Team>("{}").DraftOn);
  // An empty optional does not equal false, so this passes only if the setting is present.
  EXPECT_EQ(MustDecode<Team>(R"({"draftOn":false})").DraftOn, false);
  EXPECT_EQ(MustDecode<Team>(R"({"DRAFTON":true})").DraftOn, true);
}

TEST(TeamRecords, FallbackListsKeepNullApartFromEmpty) {
  const Team team = MustDecode<Team>(kTeam);
  ASSERT_TRUE(team.Fallback);
  // at() throws for a missing key, so the line also proves that "draft" stays in the map although
  // its list is null.
  EXPECT_FALSE(team.Fallback->at("draft"));
  EXPECT_TRUE(team.Fallback->at("review") && team.Fallback->at("review")->empty());
  EXPECT_EQ(Items(team.Fallback->at("write")).size(), 1u);
  EXPECT_EQ(team.Guards->at("tests"), false);
  EXPECT_EQ(Items(team.Recent)[0].Pick.By, "default");
}

}  // namespace
}  // namespace kuvo::zibapi
