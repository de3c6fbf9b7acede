// This Mac's device name and the zone part of the region rule.

#include "apps/mac/cloud_account.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/hooks.h"
#include "apps/mac/internal/cloud/nodes.h"
#include "apps/mac/internal/cloud/session.h"
#include "apps/mac/internal/credfile/blob.h"
#include "apps/mac/internal/zibapi/device_key.h"
#include "apps/mac/locales/deferred.h"
#include "base/filepath.h"
#include "base/files.h"

namespace kuvo::mac {
namespace cloud_account_test {

// The cases pin the order of the steps in deviceNameFrom: trim, drop the ending, trim again, then
// cut. A name that is empty after any trim falls back to the localized text, as does a failed
// lookup.
TEST(DeviceName, TheHostNameLosesLocalAndIsCutToFortyCodePoints) {
  const std::string thisMac = locales::Text(locales::Message("devicesThisMac"));
  const std::string fifty(50, 'm');
  std::string wide;
  // Each character takes three bytes, so the 135 bytes must be cut to 120. A limit counted in
  // bytes would keep 13 characters and split the next one.
  for (int i = 0; i < 45; ++i) wide += "\xE5\xB1\xB1";  // 山
  struct Case {
    std::string name;
    base::Result<std::string> host;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"plain", std::string("studio"), "studio"},
      {"local ending", std::string("Anns-MacBook.local"), "Anns-MacBook"},
      {"spaces around", std::string("  desk \n"), "desk"},
      {"local in another case stays", std::string("desk.LOCAL"), "desk.LOCAL"},
      {"only local", std::string(".local"), thisMac},
      {"spaces before local", std::string("   .local"), thisMac},
      {"only spaces", std::string("   "), thisMac},
      {"empty", std::string(), thisMac},
      {"unreadable", base::Fail(base::Error::New("no name")), thisMac},
      {"fifty ASCII", fifty, std::string(40, 'm')},
      {"forty-five wide", wide, wide.substr(0, 40 * 3)},
      {"exactly forty", std::string(40, 'x'), std::string(40, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceNameFrom(c.host), c.want) << c.name;
}

// Joins zoneOfLink to cloud::Region without reading this machine's settings. Either a Chinese
// locale or a Chinese zone is enough for "cn". A link without "zoneinfo/" gives an empty zone,
// which leaves the decision to the locale, and a relative link works because the marker is
// searched for anywhere in the target.
TEST(MacRegion, TheZoneComesFromTheLinkAndJoinsTheLocaleRule) {
  struct Case {
    std::string locale;
    std::string link;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"zh_CN", "/var/db/timezone/zoneinfo/Europe/Paris", "cn"},
      {"en_US", "/var/db/timezone/zoneinfo/Asia/Shanghai", "cn"},
      {"en_US", "/usr/share/zoneinfo/Europe/Berlin", "intl"},
      {"en_US", "/etc/somewhere", "intl"},
      {"", "", "intl"},
      {"", "../usr/share/zoneinfo/PRC", "cn"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cloud::Region(c.locale, zoneOfLink(c.link)), c.want) << c.locale << " " << c.link;
  }
  // Everything after the marker is kept, including the slash inside the zone name.
  EXPECT_EQ(zoneOfLink("/usr/share/zoneinfo/America/New_York"), "America/New_York");
}

// Tests the decision alone, so neither the real home folder nor the Keychain is touched. An empty
// or relative home is refused even with the switch on.
TEST(CloudBlob, TheFileServesOnlyWithTheSwitchOnAndAnAbsoluteHome) {
  struct Case {
    bool fileStores;
    std::string home;
    bool want;
  };
  const std::vector<Case> cases = {
      {true, "/Users/ann", true},
      {true, "", false},
      {true, "Users/ann", false},
      {false, "/Users/ann", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sessionInFile(c.fileStores, c.home), c.want) << c.fileStores << " " << c.home;
  }
}

// The DER of a key, to compare two keys.
std::string derOf(const zibapi::DeviceKey& key) {
  // A key that can't be encoded gives an empty string, which is why the tests check for emptiness
  // as well as comparing.
  base::Result<std::string> der = zibapi::MarshalPrivateKey(key);
  return der ? *der : std::string();
}

// One closure is called three times while the file behind it changes, which shows that cloudKey
// reads the blob on every call and not when it is built.
TEST(CloudKey, TheStoredSessionsKeyServesElseANewOne) {
  base::Result<std::string> folder = base::MkdirTemp("", "cloud-key-*");
  ASSERT_TRUE(folder);
  auto blob = std::make_shared<credfile::Blob>(base::filepath::Join({*folder, "cloud.json"}));
  std::function<base::Result<zibapi::DeviceKey>()> key = cloudKey(blob);

  base::Result<zibapi::DeviceKey> none = key();  // nothing stored
  ASSERT_TRUE(none);
  EXPECT_FALSE(derOf(*none).empty());

  base::Result<zibapi::DeviceKey> made = zibapi::GenerateKey();
  ASSERT_TRUE(made);
  // The session stores the key as the same DER that derOf returns, so the later comparison is byte
  // for byte.
  cloud::Session session{
      .Account = "a1", .Device = "d1", .Key = derOf(*made), .Name = "desk", .Region = "intl"};
  ASSERT_TRUE(cloud::SaveSession(*blob, session));
  base::Result<zibapi::DeviceKey> stored = key();
  ASSERT_TRUE(stored);
  EXPECT_EQ(derOf(*stored), derOf(*made));

  // The session itself still loads; only ParseKey fails. The closure must then generate a key
  // instead of passing the error on, and that key must differ from the one stored earlier.
  session.Key = "not a key";
  ASSERT_TRUE(cloud::SaveSession(*blob, session));
  base::Result<zibapi::DeviceKey> fresh = key();
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(derOf(*fresh).empty());
  EXPECT_NE(derOf(*fresh), derOf(*made));
  (void)base::RemoveAll(*folder);
}

}  // namespace cloud_account_test
}  // namespace kuvo::mac
