/*
 * Checks the JSON form of the skill and account records in both directions. The table tests pair a
 * label, a typed round-trip function and a JSON text, and hand the whole array to a shared helper.
 * The other tests encode sparsely filled records, to pin which keys are left out, and decode
 * sparse JSON, to pin what missing and null values become. The fixtures list keys in the order of
 * the field tables, so a reordered table should be checked against them.
 */
#include "apps/mac/internal/zibapi/records/records_skills.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/records/record_fixtures_test_support.h"
#include "apps/mac/internal/zibapi/records/records_accounts.h"

namespace kuvo::zibapi {
namespace {

using testing::Fixture;
using testing::MustDecode;
using testing::RoundTrips;

// Put into the larger texts as a format argument, so its braces are single: fmt doesn't parse
// arguments. It holds a filled list, an empty list and a null one, which must stay distinct.
constexpr std::string_view kUses =
    R"({"scripts":["run.sh"],"network":"none","secrets":"env","declared":true,"notes":[],)"
    R"("hints":null})";

TEST(SkillRecords, RoundTripTable) {
  // This text is a format string, so a literal brace is doubled and each lone {} takes one kUses:
  // two for the installed skills, one for the catalog entry. The first skill has every optional
  // set, the second has null or no key in their place.
  static const std::string kSkills = fmt::format(
      R"({{"managed":true,"installed":[{{"name":"pdf","title":"PDF tools","description":"d",)"
      R"("dir":"/s/pdf","linked":false,"group":"docs","origin":{{"kind":"github",)"
      R"("source":{{"url":"https://github.com/o/r","owner":"o","repo":"r","commit":"abc",)"
      R"("path":"skills/pdf"}},"version":3,"sha256":"ff"}},"enabled":true,"uses":{},)"
      R"("changed":true,"problem":"too-many","update":{{"version":4}},)"
      R"("withdrawn":{{"reason":"unsafe","blocked":true}}}},{{"name":"own","title":null,)"
      R"("description":"","dir":"","linked":true,"group":"","origin":{{"kind":"own"}},)"
      R"("enabled":false,"uses":{},"changed":false,"problem":null,"update":null,)"
      R"("withdrawn":null}}],"available":[{{"name":"pdf","title":"PDF","description":"d",)"
      R"("version":4,"sha256":"00ff","bytes":1024,"uses":{},"minApi":2}}],)"
      R"("catalog":{{"fetchedAt":"2025-03-01T09:30:00Z","error":null}}}})",
      kUses, kUses, kUses);
  // The origin has no "source" or "sha256", and the replaced version is null: one record shows
  // both ways of leaving a value out.
  static const std::string kPlan = fmt::format(
      R"({{"id":"p1","name":"pdf","description":"d","origin":{{"kind":"store","version":4}},)"
      R"("files":[{{"path":"SKILL.md","bytes":10}}],"bytes":10,"uses":{},)"
      R"("replaces":{{"group":"docs","version":null,"changed":true}},"confirm":["network"]}})",
      kUses);
  // Texts written directly in this array don't pass through fmt::format, so their braces are
  // single. In "skills, none", "installed" is null but "available" is [], which fails if decoding
  // merges the two.
  const Fixture fixtures[] = {
      {"skills", &RoundTrips<SkillsResponse>, kSkills},
      {"skills, none", &RoundTrips<SkillsResponse>,
       R"({"managed":false,"installed":null,"available":[],)"
       R"("catalog":{"fetchedAt":null,"error":"offline"}})"},
      {"plan", &RoundTrips<SkillPlan>, kPlan},
      {"plan, new", &RoundTrips<SkillPlan>,
       R"({"id":"","name":"","description":"","origin":{"kind":""},"files":null,"bytes":0,)"
       R"("uses":{"scripts":null,"network":"","secrets":"","declared":false,"notes":null,)"
       R"("hints":null},"replaces":null,"confirm":null})"},
      {"plan request", &RoundTrips<SkillPlanRequest>, R"({"from":{"store":"pdf"}})"},
      {"plan request, update", &RoundTrips<SkillPlanRequest>, R"({"update":"pdf"})"},
  };
  testing::ExpectFixturesRoundTrip(fixtures);
}

TEST(SkillRecords, SourceWritesOnlyTheKeySet) {
  SkillPlanRequest request;
  request.From = SkillSource{.Github = "https://github.com/o/r"};
  EXPECT_EQ(*EncodeRecord(request), R"({"from":{"github":"https://github.com/o/r"}})");
  EXPECT_EQ(*EncodeRecord(SkillSource{.Path = "/a"}), R"({"path":"/a"})");
  // Neither member is set, so no key is left; a "from":null here would mean the wrong mode in the
  // table.
  EXPECT_EQ(*EncodeRecord(SkillPlanRequest{}), "{}");
}

TEST(AccountRecords, RoundTripTable) {
  // The codex entry has no "version" and the second account no "agent", "baseUrl" or "local", so
  // these keys must stay absent when written back. "signedIn" appears as null, false and true.
  const Fixture fixtures[] = {
      {"accounts", &RoundTrips<AccountsResponse>,
       R"({"local":[{"kind":"claude","cli":"claude","found":true,"version":"2.1.0",)"
       R"("signedIn":null,"tooOld":false,"added":true,"minVersion":"2.0.0"},{"kind":"codex",)"
       R"("cli":"codex","found":false,"signedIn":false,"tooOld":false,"added":false,)"
       R"("minVersion":"0.5"}],"configured":true,"accounts":[{"name":"work","kind":"claude",)"
       R"("label":"Work","disabled":false,"agent":"claude","baseUrl":"https://api.example",)"
       R"("signedIn":true,"seats":[{"name":"claude-1","label":"Claude 1"}],"main":true,)"
       R"("local":true},{"name":"k","kind":"openai","label":"","disabled":true,)"
       R"("signedIn":null,"seats":null,"main":false}],"claudeTaken":true,)"
       R"("login":{"name":"work","again":true,"state":"waiting","at":5},"restarting":false,)"
       R"("dispatch":{"needed":true,"ready":false,"state":"installing","done":1,"total":3,)"
       R"("error":"disk"}})"},
      {"accounts, none", &RoundTrips<AccountsResponse>,
       R"({"local":null,"configured":false,"accounts":[],"claudeTaken":false,"login":null,)"
       R"("restarting":false,"dispatch":null})"},
      {"new account", &RoundTrips<NewAccount>,
       R"({"local":true,"kind":"openai","label":"L","agent":"codex","baseUrl":"https://x",)"
       R"("smallModel":"mini","key":"sk-1"})"},
  };
  testing::ExpectFixturesRoundTrip(fixtures);
}

TEST(AccountRecords, NewAccountWritesOnlyWhatIsSet) {
  // Local is false by default and must not appear as "local":false.
  EXPECT_EQ(*EncodeRecord(NewAccount{.Kind = "claude"}), R"({"kind":"claude"})");
  EXPECT_EQ(*EncodeRecord(NewAccount{.Local = true, .Kind = "claude"}),
            R"({"local":true,"kind":"claude"})");
  // The three local entries give "signedIn" as null, as false and not at all; the other keys are
  // missing, which decoding has to accept.
  const AccountsResponse accounts = MustDecode<AccountsResponse>(
      R"({"local":[{"signedIn":null},{"signedIn":false},{}],"accounts":[{"signedIn":true}]})");
  const auto local = Items(accounts.Local);
  // ASSERT rather than EXPECT: the lines below index the list, so the test must stop here if the
  // size is wrong.
  ASSERT_EQ(local.size(), 3u);
  // Tests that no value is held, since null must not turn into a known "not signed in".
  EXPECT_FALSE(local[0].SignedIn);
  // Compares with false instead of using EXPECT_FALSE: a held false is a value, so it would count
  // as true in a plain condition.
  EXPECT_EQ(local[1].SignedIn, false);
  EXPECT_FALSE(local[2].SignedIn);
  EXPECT_EQ(Items(accounts.Accounts)[0].SignedIn, true);
}

}  // namespace
}  // namespace kuvo::zibapi
