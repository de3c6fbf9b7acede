// The account users page: rows and folded devices, the time words and
// presence, and the reads from the stand-in engine with its kept copy.

#include "apps/mac/account/cloud_users.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app_test_support.h"
#include "base/json.h"
#include "base/testing/time_zone.h"
#include "standin/zib/engine.h"
#include "standin/zib/state.h"
#include "standin/zib/state_edit.h"

namespace kuvo::mac {
namespace cloud_users_test {

using namespace std::chrono_literals;

// Unix seconds of 2024-03-05 12:00:00 UTC.
constexpr int64_t kNoon = 1709640000;

base::TimePoint atSeconds(int64_t seconds) {
  return base::TimePoint(std::chrono::seconds(seconds));
}

zibapi::TimeText timeAt(int64_t seconds) { return zibapi::TimeText::FromTime(atSeconds(seconds)); }

zibapi::CloudUserDevice record(std::string id, std::string name, std::string kind,
                               std::string platform, int64_t added,
                               std::optional<int64_t> seen = std::nullopt, bool revoked = false) {
  zibapi::CloudUserDevice d{.ID = std::move(id),
                            .Kind = std::move(kind),
                            .Platform = std::move(platform),
                            .Name = std::move(name),
                            .Added = timeAt(added)};
  if (seen) d.LastSeen = timeAt(*seen);
  // The fold looks only at whether a revocation time is present, so one second after `added`
  // serves as well as any other time.
  if (revoked) d.Revoked = timeAt(added + 1);
  return d;
}

// English, in UTC; both restored afterwards.
class Words : public ::testing::Test {
 protected:
  // Through the zone setting, so that local times kept between frames are
  // read again.
  base::testing::ScopedTimeZone zone{"UTC0"};
  locales::ScopedLocale language{"en"};
};

// Six records under four names: "Air" mixes revoked and live ones, "Studio" has a single live one,
// and the old phone and the nameless device have only revoked ones. That leaves two devices and
// two removed names.
TEST_F(Words, DevicesFoldByNameIntoTheLiveAndTheRemoved) {
  const foldedDevices f = foldUserDevices(
      {
          record("a1", "Air", "", "mac", kNoon - 300, kNoon - 600, /*revoked=*/true),
          record("a2", "Air", "", "ios", kNoon - 200, kNoon - 900),
          record("a3", "Air", "", "mac", kNoon - 100, kNoon - 60),
          record("p1", "Old phone", "", "ios", kNoon, std::nullopt, true),
          record("h1", "Studio", "host", "", kNoon),
          record("x1", "", "", "", kNoon, std::nullopt, true),
      },
      {"h1"});
  ASSERT_EQ(f.devices.size(), 2u);
  EXPECT_EQ(f.devices[0].name, "Air") << "seen first";
  EXPECT_EQ(f.devices[0].kind, "Mac") << "a Mac record wins over an iPhone one";
  // The revoked a1 was added earlier still, at noon - 300, but does not count; of the live a2 and
  // a3, a2 at noon - 200 is the earlier.
  EXPECT_EQ(f.devices[0].added, atSeconds(kNoon - 200)) << "the earlier of the live records";
  // a2 was seen at noon - 900 and a3 at noon - 60, so a3 decides.
  EXPECT_EQ(f.devices[0].seen, atSeconds(kNoon - 60)) << "the later of the live records";
  EXPECT_FALSE(f.devices[0].self);
  EXPECT_EQ(f.devices[1].name, "Studio");
  EXPECT_TRUE(f.devices[1].host);
  // "h1" is the one ID passed as the user's own, and its record is live.
  EXPECT_TRUE(f.devices[1].self);
  EXPECT_EQ(f.devices[1].line(), "Host · added 03-05");
  EXPECT_EQ(f.removed, (std::vector<std::string>{"Old phone", "Unnamed"}));
}

// The accounts go in as never-old, seen, me, never-new, an order that breaks each sorting rule, so
// the expected titles can only come from the sort.
TEST_F(Words, RowsNameTheAccountAndPutTheSignedInOneFirst) {
  std::vector<zibapi::CloudUser> accounts = {
      {.ID = "never-old", .Created = timeAt(kNoon - 86400 * 3)},
      {.ID = "seen",
       .Created = timeAt(kNoon),
       .Identities =
           std::vector<std::string>{"google: Ann Lee", "ann@example.com", "github: ann lee"},
       .Devices = std::vector<zibapi::CloudUserDevice>{record("d1", "iPhone", "", "ios", kNoon,
                                                              kNoon - 30)}},
      {.ID = "me",
       .Created = timeAt(kNoon),
       .Identities = std::vector<std::string>{"me@example.com"}},
      {.ID = "never-new", .Created = timeAt(kNoon - 86400)},
  };
  const std::vector<cloudUserRow> rows = cloudUserRows(accounts, "me", {});
  std::vector<std::string> titles;
  for (const cloudUserRow& row : rows) titles.push_back(row.title);
  // "Ann Lee" appears once although the GitHub identity spells it in lower case, and the two never
  // seen accounts stand newest first by creation.
  EXPECT_EQ(titles, (std::vector<std::string>{"me@example.com", "Ann Lee、ann@example.com",
                                              "never-new", "never-old"}));
  EXPECT_TRUE(rows[0].self);
  // The labels follow the order of the identities, and the GitHub one is kept even though its name
  // was dropped as a duplicate.
  EXPECT_EQ(rows[1].signIn,
            (std::vector<std::string>{"Google sign-in", "Email sign-in", "GitHub sign-in"}));
  // The phone was seen at noon - 30 and the line is read at noon + 30, so 60 seconds have passed,
  // still under the two minutes of "Just now".
  EXPECT_EQ(rows[1].line(atSeconds(kNoon + 30)), "Last online: Just now · joined 03-05");
  EXPECT_EQ(rows[1].devices.front().kind, "iPhone") << "left out of the tags by the page";
  EXPECT_EQ(inviteUserIn(zibapi::CloudUsers{.Accounts = accounts}, "seen"),
            "Ann Lee、ann@example.com");
  EXPECT_EQ(inviteUserIn(zibapi::CloudUsers{.Accounts = accounts}, "gone"), "");
  EXPECT_EQ(inviteUserIn(std::nullopt, "seen"), "");
}

TEST_F(Words, AgoTextAndPresenceBoundaries) {
  const base::TimePoint now = atSeconds(kNoon);
  struct Case {
    std::chrono::seconds ago;
    std::string text;
    bool online;
  };
  // The cases lie on both sides of each limit: 119 and 120 seconds around the first minute count,
  // 4 and 6 minutes around the end of presence, 59:59 and 2 hours around the hour. A negative
  // value is a time ahead of now. 13 hours before noon is 11 PM the day before, hence a date.
  const std::vector<Case> cases = {
      {-30s, "Just now", true},       {119s, "Just now", true},
      {120s, "2 minutes ago", true},  {4min, "4 minutes ago", true},
      {6min, "6 minutes ago", false}, {59min + 59s, "59 minutes ago", false},
      {2h, "Today 10:00 AM", false},  {13h, "03-04 11:00 PM", false},
  };
  for (const Case& c : cases) {
    const base::TimePoint t = now - c.ago;
    EXPECT_EQ(agoText(t, now), c.text) << c.ago.count();
    EXPECT_EQ(recentlyOnline(t, now), c.online) << c.ago.count();
  }
  EXPECT_EQ(seenText(std::nullopt, now), "Never online");
  EXPECT_FALSE(recentlyOnline(std::nullopt, now));
}

// Where a device's or account's line next reads otherwise, for the page's
// frame then: the words and the presence hold until the turn and not past
// it; a date and never seen stay as they are.
TEST_F(Words, SeenLinesTurnExactlyWhereTheyReadOtherwise) {
  const base::TimePoint now = atSeconds(kNoon);
  // Each of these has a turn to come: 119 s turns one second later at two minutes, 120 s after a
  // further minute, 59:59 after one second at the hour, and 2 h at midnight. The time 30 seconds
  // ahead turns 150 seconds from now, two minutes after itself.
  const std::chrono::seconds agos[] = {-30s, 119s, 120s, 4min, 6min, 59min + 59s, 2h};
  auto line = [](const std::optional<base::TimePoint>& t, base::TimePoint when) {
    // Joins words and presence in one string, so a change in either shows up as a difference.
    return seenText(t, when) + (recentlyOnline(t, when) ? " online" : "");
  };
  for (std::chrono::seconds ago : agos) {
    const std::optional<base::TimePoint> t = now - ago;
    const std::optional<base::TimePoint> turn = seenTurn(t, now);
    ASSERT_TRUE(turn) << ago.count();
    // A turn at or before now would ask the page for a frame that is already due.
    EXPECT_GT(*turn, now) << ago.count();
    // One millisecond before the turn the line still reads as now, and on the turn it differs.
    // Together the two checks catch a turn that comes too early or too late.
    EXPECT_EQ(line(t, *turn - 1ms), line(t, now)) << ago.count();
    EXPECT_NE(line(t, *turn), line(t, now)) << ago.count();
  }
  EXPECT_EQ(seenTurn(now - 13h, now), std::nullopt) << "a date stays";
  EXPECT_EQ(seenTurn(std::nullopt, now), std::nullopt);
}

// Go writes a time never set as year 1, which the records read as the
// clock's first instant; one past its last instant is read as that.
TEST_F(Words, TimesAtTheClocksEndsReadAsLongAgoOrAhead) {
  const base::TimePoint now = atSeconds(kNoon);
  base::Result<zibapi::TimeText> unset = zibapi::TimeText::Parse("0001-01-01T00:00:00Z");
  ASSERT_TRUE(unset);
  const base::TimePoint first = unset->Time();
  ASSERT_EQ(first, base::TimePoint::min());
  // The earliest instant of a 64-bit nanosecond clock falls at 00:12 on 21 September 1677 in UTC,
  // and the stamp leaves the year out. Now minus that instant overflows, so seenAgo gives the
  // longest span and the text falls through to a date.
  EXPECT_EQ(agoText(first, now), "09-21 12:12 AM");
  EXPECT_FALSE(recentlyOnline(first, now));
  EXPECT_EQ(seenTurn(first, now), std::nullopt);

  const base::TimePoint last = base::TimePoint::max();
  EXPECT_EQ(agoText(last, now), "Just now");
  EXPECT_TRUE(recentlyOnline(last, now));
  // Both t + 2 min and t + 5 min lie past the clock's last instant, so seenAfter gives none for
  // each and no turn is left.
  EXPECT_EQ(seenTurn(last, now), std::nullopt) << "it reads so while the clock runs";
}

TEST_F(Words, TheSyncRemarkIsWordedOnlyForADisagreement) {
  EXPECT_EQ(cloudUsersSyncNote("注意：cn节点比intl节点多2个账号，还没同步齐"),
            "The two servers haven’t fully synced yet: cn比intl多2个账号");
  // A remark without the leading notice gives an empty string, and the page then draws no note.
  EXPECT_EQ(cloudUsersSyncNote("已同步"), "");
  EXPECT_EQ(cloudUsersSyncNote(""), "");
}

// The reads against a paired stand-in engine.
class UsersPage : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    // Comes after make(), which creates the `app->state` that is given the client of the paired
    // engine here.
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
  }
  void TearDown() override {
    // The refresh tasks hold the App's `this`, so they are run to their end before the base
    // fixture tears it down.
    joinTasks();
    appFixture::TearDown();
  }
  // Sets both answers of the engine: `fresh` for the full read and `kept` for the last copy. A
  // null in their place stands for an engine without the page.
  void users(const base::Json& fresh, const base::Json& kept) {
    standin.engine->Data().Edit([&](standin::zib::StateEdit& edit) {
      edit.Member("cloudUsers") = fresh;
      edit.Member("cloudUsersKept") = kept;
    });
  }

  // Built with the fixture object, before SetUp runs, so the credentials are ready when SetUp
  // needs them.
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  locales::ScopedLocale language{"en"};
};

TEST_F(UsersPage, AKeptCopyShowsOnlyWhenNewerThanWhatIsShown) {
  const base::Json fresh = {{"at", 2000},
                            {"accounts", {{{"id", "fresh"}, {"created", "2024-03-05T12:00:00Z"}}}}};
  // The kept copy has an At of 0 and is passed over, so the 2000 expected below can only come from
  // the full read.
  users(fresh, {{"at", 0}, {"accounts", nullptr}});
  app->refreshCloudUsers(false);
  joinTasks();
  ASSERT_TRUE(app->cloudUsers.shown);
  ASSERT_TRUE(app->cloudUsers.data);
  EXPECT_EQ(app->cloudUsers.data->At, 2000);

  // Only the kept copy answers now: an older one is ignored, a newer one shows.
  struct Case {
    int64_t keptAt;
    int64_t shownAt;
  };
  for (const Case& c : std::vector<Case>{{1000, 2000}, {3000, 3000}}) {
    users(fresh, {{"at", c.keptAt}, {"accounts", nullptr}});
    app->cloudUsers.loading = true;
    // Called directly, so no full read follows to hide the result. False means the page exists,
    // and it is returned whether the copy was taken or ignored.
    EXPECT_FALSE(app->cloudUsersLast(base::Background()));
    app->cloudUsers.loading = false;
    EXPECT_EQ(app->cloudUsers.data->At, c.shownAt) << c.keptAt;
  }
}

TEST_F(UsersPage, TheTabGoesWhenTheEngineHasNoUsersPage) {
  users({{"at", 1}, {"accounts", nullptr}}, {{"at", 0}, {"accounts", nullptr}});
  app->refreshCloudUsers(true);
  joinTasks();
  // Makes sure the tab was listed beforehand; otherwise the checks after the second refresh would
  // pass without anything having been taken away.
  ASSERT_TRUE(app->cloudUsers.shown);
  users(nullptr, nullptr);
  app->refreshCloudUsers(false);
  joinTasks();
  EXPECT_FALSE(app->cloudUsers.shown);
  EXPECT_FALSE(app->cloudUsers.data);
  // Whichever of the two reads meets the missing page, it replaces the whole view, and that is
  // what clears this flag.
  EXPECT_FALSE(app->cloudUsers.loading);
  EXPECT_EQ(app->cloudUsers.err, "");
}

}  // namespace cloud_users_test
}  // namespace kuvo::mac
