// The Devices tab: the words of its rows (device lines and counts, the
// signed-in identity, the main-Mac and account-pool matrices) and the tab
// in headless frames, signed out, signed in and without an account service,
// with Unpair against the stand-in engine.

#include "apps/mac/account/devices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/account/cloud_test_support.h"
#include "apps/mac/locales/catalog.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/settings/settings_frames_test_support.h"
#include "base/testing/time_zone.h"
#include "orvo/i18n/catalog.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"

namespace kuvo::mac {
namespace ui_devices_test {

namespace ui = orvo::ui;

// 2024-03-05 12:00 UTC.
constexpr int64_t kAddedMs = 1709640000000;

// Builds a device from the fields the word tests vary. Added stays 0 unless given, and the
// expected lines show that 0 as no date at all.
cloud::Device device(std::string id, std::string kind, std::string platform, bool self = false,
                     bool online = false, int64_t added = 0) {
  return cloud::Device{.ID = std::move(id),
                       .Kind = std::move(kind),
                       .Platform = std::move(platform),
                       .Name = "",
                       .Added = added,
                       .Self = self,
                       .Online = online};
}

// Pins the order of the counting rules: this app's own device is a Mac before its platform is
// looked at, then come iOS as a phone and a host or Mac platform as a Mac, and only a device with
// no platform counts as other.
TEST(DeviceWords, CountsTakeTheFirstRuleThatMatches) {
  locales::ScopedLocale language{"en"};
  struct Case {
    std::string name;
    std::vector<cloud::Device> devices;
    std::string want;
  };
  // In the second case device 1 is the phone, 2 is a Mac by its host kind, 3 a Mac by its platform
  // and 4 the other one. Once there is a device, phones and Macs are told even at zero, while the
  // other part appears only above zero. The trailing space is wanted, since the note continues
  // after the counts.
  const std::vector<Case> cases = {
      {"none", {}, ""},
      {"phone, two Macs, other",
       {device("1", "", "ios"), device("2", "host", ""), device("3", "", "mac"),
        device("4", "", "")},
       "1 iPhone, 2 Macs, 1 other device. "},
      {"no other device", {device("1", "", "ios"), device("2", "", "mac")}, "1 iPhone, 1 Mac. "},
      {"an unknown platform counts nowhere",
       {device("1", "", "ios"), device("2", "", "android")},
       "1 iPhone, 0 Macs. "},
      {"this app counts as a Mac whatever its platform",
       {device("1", "", "ios", /*self=*/true), device("2", "", ""), device("3", "", "")},
       "0 iPhones, 1 Mac, 2 other devices. "},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceCounts(c.devices), c.want) << c.name;
}

TEST(DeviceWords, LinesShowOnlineForHostsAndTheAddedDate) {
  locales::ScopedLocale language{"en"};
  // The expected dates are local ones, so the zone is pinned. The last case falls at 15:04 UTC on
  // 2 January 3000, which a zone nine hours ahead would already call 3 January.
  base::testing::ScopedTimeZone zone;
  struct Case {
    cloud::Device device;
    std::string want;
  };
  // Online is told for hosts alone: the third device is online too, but as an iPhone its line
  // leaves that out. A device with neither kind nor platform gets the wording that covers both.
  const std::vector<Case> cases = {
      {device("1", "host", "mac", false, true, kAddedMs),
       "Mac · Phones can connect · Online · added 2024-03-05"},
      {device("2", "host", "", false, false, 0), "Mac · Phones can connect"},
      {device("3", "", "ios", false, true, kAddedMs), "iPhone · added 2024-03-05"},
      {device("4", "", "mac", false, false, 0), "Mac"},
      {device("5", "", "", false, false, 0), "Kuvo (iPhone or Mac)"},
      // Past the years a nanosecond clock holds (1677 to 2262), as a time in
      // microseconds where milliseconds belong: the date it names.
      {device("6", "", "mac", false, false, 32'503'820'640'000), "Mac · added 3000-01-02"},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceLine(c.device), c.want) << c.device.ID;
}

TEST(DeviceWords, TheIdentityAndTheSignInMethod) {
  locales::ScopedLocale language{"en"};
  // The approval text as another language words it, while the test runs in English. Given as who,
  // it must still be recognised and come back in English.
  const std::string chineseApproved =
      locales::AppCatalog()->Format("zh-Hans", "cloudApproveOtherDevice");
  struct Case {
    std::vector<std::string> identities;
    std::string who;
    std::string identity;
    std::optional<std::string> method;
  };
  // The method is left out in two ways: an identity already names who, as "ann" does once "github:
  // " is taken off, or there are no identities, in which case who itself becomes the identity.
  // With both empty, the fixed "Signed in" remains.
  const std::vector<Case> cases = {
      {{"google: Ann Lee", "github: ann"},
       "device-code",
       "Ann Lee、ann",
       "Approved on another device"},
      {{"google: Ann Lee"}, chineseApproved, "Ann Lee", "Approved on another device"},
      {{"google: Ann Lee", "github: ann"}, "ann", "Ann Lee、ann", std::nullopt},
      {{"ann@example.com"}, "GitHub", "ann@example.com", "GitHub"},
      {{}, "GitHub", "GitHub", std::nullopt},
      {{}, "", "Signed in", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accountIdentity(c.identities, c.who), c.identity) << c.who;
    EXPECT_EQ(signInMethod(c.identities, c.who), c.method) << c.who;
  }
}

// Puts one status through all three functions, so that the word, the note and the offered action
// cannot drift apart.
TEST(MainMacWords, TheHostWordNoteAndActionFollowTheStatus) {
  locales::ScopedLocale language{"en"};
  struct Case {
    std::string name;
    appstate::StandbyStatus s;
    bool switching;
    std::string word;
    std::string note;
    mainMacAction action;
  };
  // Fields not named in a case are false or empty. An unreachable peer does not stop this Mac from
  // becoming host, but it does stop a hand-over, which needs the other side. With ThisRuns set the
  // word names this Mac even when Main is empty. Switching changes the note and the action but
  // leaves the word as it was.
  const std::vector<Case> cases = {
      {"neither runs, peer reachable",
       {.This = "Air", .Peer = "Studio", .PeerReachable = true},
       false,
       "Neither Mac is the host",
       "Make this Mac the host, with Studio on standby.",
       mainMacAction::makeMain},
      {"neither runs, peer away",
       {.This = "Air", .Peer = "Studio"},
       false,
       "This Mac isn’t running, and Studio is unreachable",
       "Make this Mac the host, with Studio on standby.",
       mainMacAction::makeMain},
      {"the peer is the named host",
       {.This = "Air", .Peer = "Studio", .Main = "Studio", .PeerReachable = true, .PeerRuns = true},
       false,
       "Studio",
       "Make this Mac the host, with Studio on standby.",
       mainMacAction::makeMain},
      {"this Mac runs, peer reachable",
       {.This = "Air", .Peer = "Studio", .Main = "Air", .ThisRuns = true, .PeerReachable = true},
       false,
       "Air (this Mac)",
       "Tasks run on the host. If it loses power or its connection, set the other Mac as host. "
       "Switching is manual.",
       mainMacAction::handOver},
      {"this Mac runs, peer away",
       {.This = "Air", .Peer = "Studio", .ThisRuns = true},
       false,
       "Air (this Mac)",
       "This Mac is the host. Studio is unreachable, so it can’t take over yet.",
       mainMacAction::none},
      {"switching",
       {.This = "Air", .Peer = "Studio", .ThisRuns = true, .PeerReachable = true},
       true,
       "Air (this Mac)",
       "Switching hosts. This takes a minute or two…",
       mainMacAction::spinner},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mainWord(c.s), c.word) << c.name;
    EXPECT_EQ(mainMacNote(c.s, c.switching), c.note) << c.name;
    EXPECT_EQ(mainMacOffer(c.s, c.switching), c.action) << c.name;
  }
}

TEST(MainMacWords, TheTakeOverDetailAndThePoolWord) {
  locales::ScopedLocale language{"en"};
  // A running peer hands over its latest history, so the sync time is left out although one is
  // given.
  EXPECT_EQ(makeMainDetail({.Peer = "Studio", .PeerRuns = true, .SyncedAt = "09:00"}),
            "Studio will hand over its latest history. This Mac becomes the host again, and "
            "Studio stops and goes on standby.");
  // With the peer not running, the data is only as fresh as the last sync, and the question says
  // how old that is.
  EXPECT_EQ(makeMainDetail({.Peer = "Studio", .SyncedAt = "09:00"}),
            "Make this Mac the host using the last data synced from Studio (as of 09:00). Studio "
            "won’t start automatically when it comes back.");
  // With no sync time the bracketed part goes as a whole, leaving no empty "as of".
  EXPECT_EQ(makeMainDetail({.Peer = "Studio"}),
            "Make this Mac the host using the last data synced from Studio. Studio won’t start "
            "automatically when it comes back.");
  // Host is set in each case, but only the remote mode may show it.
  for (const auto& [mode, want] :
       std::vector<std::pair<std::string, std::string>>{{"home", "This Mac (permanent)"},
                                                        {"local", "This Mac (temporary)"},
                                                        {"remote", "Studio (via tunnel)"},
                                                        {"paused", "Not in use"}}) {
    EXPECT_EQ(zevPoolWord({.Mode = mode, .Host = "Studio"}), want) << mode;
  }
}

// The Devices tab of app in a headless window over snap.
class DevicesTab : public testing::cloudEngineFixture {
 protected:
  // The fixture's own set-up runs first, because the page draws through app. The lambda reads snap
  // anew on each frame, so a test changes snap and calls frame() to see the result. Drawing goes
  // through devicesTab, which builds every row, so no assertion depends on what is scrolled into
  // view.
  void SetUp() override {
    cloudEngineFixture::SetUp();
    page = std::make_unique<testing::settingsFrames>(
        [this](const ui::Context& ctx) { app->devicesTab(ctx, snap); });
  }
  void TearDown() override {
    // The page goes before the fixture is torn down, since its lambda still points to app.
    page.reset();
    cloudEngineFixture::TearDown();
  }
  void frame() { page->frame(); }
  std::vector<ui::node*> nodes(const std::string& text) { return page->nodes(text); }
  bool drew(const std::string& text) { return page->drew(text); }
  void click(const ui::node* n) { page->click(n); }

  // Pins English for the whole test, because the assertions mix literal English with texts looked
  // up through locales.
  locales::ScopedLocale language{"en"};
  base::testing::ScopedTimeZone zone;
  appstate::Snapshot snap;
  std::unique_ptr<testing::settingsFrames> page;
};

TEST_F(DevicesTab, WithoutAnAccountServiceTheTabShowsThisMacAndTheConnection) {
  // Without cloud no devices are listed, so the tab is a single row with the plain account note in
  // place of the sign-in body.
  app->cloud = nullptr;
  snap.DeviceName = "Studio";
  // Not missing, yet without a status: the state in which the main-Mac rows are there but have
  // nothing to tell.
  snap.Standby.Missing = false;
  frame();
  EXPECT_TRUE(drew(locales::DevicesNoAccountService()));
  EXPECT_TRUE(drew(locales::DevicesAddPhoneHint()));
  EXPECT_TRUE(drew("Studio"));
  EXPECT_TRUE(drew(locales::CommonLoading())) << "the main-Mac rows wait for a status";
  EXPECT_TRUE(drew(appstate::Label(snap.Connection)));
  EXPECT_FALSE(drew(locales::SettingsRoute())) << "no relay known";
  EXPECT_FALSE(drew(locales::DevicesAddress()));

  snap.Standby.Missing = true;
  snap.DeviceName.clear();
  // The node comes from the frame drawn before, and the next frame() shows the details that the
  // click unfolded.
  click(nodes(locales::DevicesAdvanced()).front());
  frame();
  EXPECT_FALSE(drew(locales::MainMacCurrentHost()));
  EXPECT_EQ(nodes(locales::DevicesThisMac()).size(), 2u) << "label and stand-in name";
  EXPECT_TRUE(drew(locales::DevicesDisconnected()));
  EXPECT_FALSE(drew(locales::DevicesFingerprint()));
  // No second click is needed: connAdvanced stays set between frames, so the address and
  // fingerprint appear in the details that are already open.
  snap.BaseURL = "http://127.0.0.1:7001";
  snap.Fingerprint = "ab:cd";
  snap.RelayKnown = true;
  frame();
  EXPECT_TRUE(drew("http://127.0.0.1:7001"));
  EXPECT_TRUE(drew("ab:cd"));
  EXPECT_TRUE(drew(locales::SettingsRoute()));
}

TEST_F(DevicesTab, SignedOutTheTabHoldsTheSignInBodyAndThisMac) {
  // No session is set, so the service is there but signed out. Neither Mac runs in this status,
  // which is what brings up the offer to make this one the host.
  snap.Standby.Status = appstate::StandbyStatus{.This = "Air", .Peer = "Studio"};
  frame();
  EXPECT_TRUE(drew(locales::CloudSignInAccount()));
  EXPECT_TRUE(drew(locales::DevicesMyDevices()));
  EXPECT_TRUE(drew(locales::MainMacMakeHost()));
  EXPECT_TRUE(drew(locales::MainMacRefresh())) << "the tab's own Refresh";
  EXPECT_FALSE(drew(locales::CloudSignOut()));
}

TEST_F(DevicesTab, SignedInTheEnginesDeviceIsNeitherListedNorCountedAndThisMacIsTagged) {
  // Joined together with ZibDevice "eng" is what takes the first device below out of the list and
  // the counts.
  c().session = cloud::Session{
      .Account = "a1", .Device = "me", .Who = "device-code", .Joined = true, .ZibDevice = "eng"};
  c().account.Identities = {"google: Ann Lee", "github: ann"};
  // The phone stands before this app's own device on purpose, so the position check further down
  // passes only if the rows were reordered.
  c().devices = {
      {.ID = "eng", .Kind = "host", .Platform = "mac", .Name = "Engine of Air", .Added = kAddedMs},
      {.ID = "phone", .Platform = "ios", .Name = "Ann's iPhone", .Added = kAddedMs},
      {.ID = "me", .Platform = "mac", .Name = "Air", .Added = kAddedMs, .Self = true},
  };
  // ThisRuns is passed on to the device rows and lets this Mac's row carry the host tag.
  snap.Standby.Status = appstate::StandbyStatus{
      .This = "Air", .Peer = "Studio", .Main = "Air", .ThisRuns = true, .PeerReachable = true};
  frame();
  EXPECT_TRUE(drew("Ann Lee、ann"));
  EXPECT_TRUE(drew(locales::CloudApproveOtherDevice()));
  EXPECT_FALSE(drew("Engine of Air"));
  // Counting the engine's device as well would give 2 Macs here.
  EXPECT_TRUE(drew(locales::CloudDevicesNote("1 iPhone, 1 Mac. ")));
  EXPECT_TRUE(drew(locales::CloudThis()));
  EXPECT_TRUE(drew(locales::CloudHost()));
  EXPECT_TRUE(drew(locales::CloudDeviceAdded(locales::CloudReachable(), "2024-03-05")));
  EXPECT_TRUE(drew(locales::MainMacHandTo("Studio")));
  EXPECT_EQ(nodes(locales::CloudRefresh()).size(), 1u) << "the list's Refresh serves both";
  EXPECT_EQ(nodes(locales::CommonRemove()).size(), 1u) << "this app's own row has none";
  // These two stop the test when a name was not drawn, because front() on an empty vector is
  // undefined.
  ASSERT_FALSE(nodes("Air").empty());
  ASSERT_FALSE(nodes("Ann's iPhone").empty());
  EXPECT_LT(nodes("Air").front()->Bounds().Y, nodes("Ann's iPhone").front()->Bounds().Y)
      << "this app's own device comes first";

  // Rename on one row, then on the other: the editor moves with its name.
  click(nodes(locales::CloudRename()).front());
  frame();
  EXPECT_EQ(c().renaming, "me");
  EXPECT_EQ(c().renameText, "Air");
  // The same expression now finds the other row: the first one is being edited and no longer has a
  // Rename button, so the front button belongs to the phone.
  click(nodes(locales::CloudRename()).front());
  frame();
  EXPECT_EQ(c().renaming, "phone");
  EXPECT_EQ(c().renameText, "Ann's iPhone");
  EXPECT_TRUE(drew(locales::CommonSave()));
}

// Goes through the question twice, refusing and then agreeing, to show that the click alone does
// not unpair.
TEST_F(DevicesTab, UnpairAsksAndUnpairsAtTheEngine) {
  connect();
  std::vector<std::string> asked;
  bool yes = false;
  // Holds asked and yes by reference, so the answer can be changed later without setting ask
  // again.
  app->ask = [&](const std::string& title, const std::string& message, const std::string& detail,
                 const std::string& button) {
    asked = {title, message, detail, button};
    return yes;
  };
  // Draws the app's real state instead of a handmade snapshot. This is a copy, so later changes at
  // the engine do not show in it, and the checks below take a new snapshot each time.
  snap = app->state->Snapshot();
  frame();
  click(nodes(locales::DevicesUnpair()).front());
  // Lets the work started by the click finish first; otherwise the check that nothing was unpaired
  // could pass merely because it came too early.
  joinTasks();
  EXPECT_EQ(asked, (std::vector<std::string>{locales::MainUnpair(), locales::MainUnpairQuestion(),
                                             locales::MainUnpairDetail(), locales::MainUnpair()}));
  EXPECT_NE(app->state->Snapshot().Connection, appstate::Connection::Unpaired);
  yes = true;
  // Draws again so that the second click goes to a node of the current frame.
  frame();
  click(nodes(locales::DevicesUnpair()).front());
  joinTasks();
  EXPECT_EQ(app->state->Snapshot().Connection, appstate::Connection::Unpaired);
}

}  // namespace ui_devices_test
}  // namespace kuvo::mac
