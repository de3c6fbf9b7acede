// This Mac's device name and the zone part of the region rule.

#include "apps/mac/account/cloud_account.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/internal/cloud/distribution.h"
#include "apps/mac/internal/cloud/nodes.h"
#include "apps/mac/internal/cloud/session.h"
#include "apps/mac/internal/credfile/blob.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "apps/mac/locales/deferred.h"
#include "apps/mac/shell/hooks.h"
#include "apps/mac/views/deferred_texts.h"
#include "base/filepath.h"
#include "base/files.h"

namespace kuvo::mac {
namespace cloud_account_test {

// Runs each helper over a table of inputs, or against a stored session that the test writes
// itself. The storage tests share one pattern: save a session, call the function under test,
// change the stored bytes and call it again. derOf makes keys comparable, idsOf shows the order of
// a state's nodes, and memoryBlob keeps the session bytes where a test can spoil them directly.
// The last test sets an environment variable of the whole process and puts the old value back at
// its end.
TEST(DeviceName, TheHostNameLosesLocalAndIsCutToFortyCodePoints) {
  const std::string thisMac = locales::Text(locales::Message("devicesThisMac"));
  const std::string fifty(50, 'm');
  std::string wide;
  // The character takes three bytes in UTF-8, so wide is 45 code points in 135 bytes. The wanted
  // cut is 40 * 3 = 120 bytes; a cut after 40 bytes would split the fourteenth character.
  for (int i = 0; i < 45; ++i) wide += "\xE5\xB1\xB1";  // 山
  struct Case {
    std::string name;
    base::Result<std::string> host;
    std::string want;
  };
  // Trimming and removing ".local" work together: "   .local" is trimmed to ".local", loses that
  // ending and is empty, so the localized text for this Mac takes over, as it does for a host name
  // that could not be read.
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

TEST(MacRegion, TheZoneComesFromTheLinkAndJoinsTheLocaleRule) {
  struct Case {
    std::string locale;
    std::string link;
    std::string want;
  };
  // Either side is enough for "cn": the Chinese locale wins with a Paris zone, and the Shanghai
  // zone wins with an American locale. A link without a zoneinfo part gives no Chinese zone, and a
  // relative link is read like an absolute one.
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
  // The zone is everything after "zoneinfo/", including its own slash.
  EXPECT_EQ(zoneOfLink("/usr/share/zoneinfo/America/New_York"), "America/New_York");
}

TEST(CloudBlob, TheFileServesOnlyWithTheSwitchOnAndAnAbsoluteHome) {
  struct Case {
    bool fileStores;
    std::string home;
    bool want;
  };
  // Both conditions must hold. "Users/ann" fails only because it lacks the leading slash.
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
  base::Result<std::string> der = zibapi::MarshalPrivateKey(key);
  // A key that cannot be marshalled gives an empty string, so the tests also expect a non-empty
  // DER from newly made keys.
  return der ? *der : std::string();
}

TEST(CloudKey, TheStoredSessionsKeyServesElseANewOne) {
  base::Result<std::string> folder = base::MkdirTemp("", "cloud-key-*");
  ASSERT_TRUE(folder);
  auto blob = std::make_shared<credfile::Blob>(base::filepath::Join({*folder, "cloud.json"}));
  // The function is made once, before any session is saved, and called three times below. It has
  // to read the blob on every call to find the session stored later.
  std::function<base::Result<zibapi::DeviceKey>()> key = cloudKey(blob);

  base::Result<zibapi::DeviceKey> none = key();  // nothing stored
  ASSERT_TRUE(none);
  EXPECT_FALSE(derOf(*none).empty());

  base::Result<zibapi::DeviceKey> made = zibapi::GenerateKey();
  ASSERT_TRUE(made);
  cloud::Session session{
      .Account = "a1", .Device = "d1", .Key = derOf(*made), .Name = "desk", .Region = "intl"};
  ASSERT_TRUE(cloud::SaveSession(*blob, session));
  base::Result<zibapi::DeviceKey> stored = key();
  ASSERT_TRUE(stored);
  EXPECT_EQ(derOf(*stored), derOf(*made));

  // These bytes do not parse as a key. The expected result is a new key, neither an error nor the
  // key returned by the call before.
  session.Key = "not a key";
  ASSERT_TRUE(cloud::SaveSession(*blob, session));
  base::Result<zibapi::DeviceKey> fresh = key();
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(derOf(*fresh).empty());
  EXPECT_NE(derOf(*fresh), derOf(*made));
  (void)base::RemoveAll(*folder);
}

std::vector<std::string> idsOf(const cloudState& c) {
  std::vector<std::string> ids;
  for (const cloud::Node& node : c.client->Nodes()) ids.push_back(node.ID);
  return ids;
}

// A blob in memory.
class memoryBlob final : public cloud::Blob {
 public:
  // After a delete, Load succeeds with an empty string and does not fail, and an empty blob counts
  // as no session.
  base::Result<void> Delete() override {
    bytes.clear();
    return {};
  }
  base::Result<std::string> Load() override { return bytes; }
  base::Result<void> Save(std::string_view b) override {
    bytes = std::string(b);
    return {};
  }
  // Public so that a test can store content that SaveSession would not write.
  std::string bytes;
};

TEST(CloudState, TheNodesOfTheRegionComeFirstAndAStoredSessionsRegionWins) {
  base::Result<std::vector<cloud::Node>> nodes =
      cloud::ParseNodes("cn=https://cn.example.com,intl=https://intl.example.com");
  ASSERT_TRUE(nodes);
  auto blob = std::make_shared<memoryBlob>();
  // The list names cn first, so intl in front shows that the region argument reordered it.
  EXPECT_EQ(idsOf(*newCloudStateFor(*nodes, blob, "intl")),
            (std::vector<std::string>{"intl", "cn"}));
  EXPECT_EQ(idsOf(*newCloudStateFor(*nodes, blob, "cn")), (std::vector<std::string>{"cn", "intl"}));
  EXPECT_FALSE(newCloudStateFor(*nodes, blob, "cn")->hasSession());

  base::Result<zibapi::DeviceKey> key = zibapi::GenerateKey();
  ASSERT_TRUE(key);
  ASSERT_TRUE(cloud::SaveSession(
      *blob, {.Account = "a1", .Device = "d1", .Key = derOf(*key), .Region = "cn"}));
  // The argument says intl, but the stored session says cn, and both the region and the node order
  // follow the session.
  std::shared_ptr<cloudState> signedIn = newCloudStateFor(*nodes, blob, "intl");
  EXPECT_TRUE(signedIn->hasSession());
  EXPECT_EQ(signedIn->region, "cn");
  EXPECT_EQ(idsOf(*signedIn), (std::vector<std::string>{"cn", "intl"}));

  blob->bytes = "{not json";
  std::shared_ptr<cloudState> unreadable = newCloudStateFor(*nodes, blob, "intl");
  EXPECT_FALSE(unreadable->hasSession()) << "an unreadable session counts as signed out";
  EXPECT_EQ(unreadable->err, "");
}

TEST(CloudState, TheNodeListComesFromTheEnvironmentAndABadOneLeavesTheInvalidNodesNote) {
  EXPECT_EQ(cloudNodesText("cn=https://a.example", "intl=https://b.example"),
            "cn=https://a.example");
  // An empty first value falls through to the second, and null and empty count alike on the way to
  // the built-in list.
  EXPECT_EQ(cloudNodesText("", "intl=https://b.example"), "intl=https://b.example");
  EXPECT_EQ(cloudNodesText(nullptr, ""), cloud::kBuiltInNodes);

  const char* old = std::getenv("KUVO_CLOUD_NODES");
  // Copied before the first setenv, which may invalidate what getenv returned. Afterwards old is
  // only compared with null.
  const std::string kept = old != nullptr ? old : "";
  struct Case {
    std::string nodes;
    std::vector<std::string> want;  // empty: the invalid-nodes note
  };
  // Plain http passes for the loopback address but not for a host name. A repeated ID or a list of
  // blanks also makes the whole text invalid.
  const std::vector<Case> cases = {
      {"cn=https://cn.example,intl=https://intl.example", {"cn", "intl"}},
      {"intl=http://127.0.0.1:9000", {"intl"}},
      {"cn=https://a.example,cn=https://b.example", {}},
      {"cn=http://cn.example", {}},
      {" , ", {}},
  };
  for (const Case& c : cases) {
    setenv("KUVO_CLOUD_NODES", c.nodes.c_str(), 1);
    std::shared_ptr<cloudState> state = newCloudState(std::make_shared<memoryBlob>());
    ASSERT_NE(state, nullptr);
    std::vector<std::string> ids = idsOf(*state);
    // The order depends on the region of the Mac that runs the test, so only the set of IDs is
    // compared.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.want) << c.nodes;
    EXPECT_EQ(state->err, c.want.empty() ? keepM1Text("cloudAccountInvalidNodes") : "") << c.nodes;
  }
  // A variable that was unset is removed again, not left behind as an empty one.
  if (old != nullptr) {
    setenv("KUVO_CLOUD_NODES", kept.c_str(), 1);
  } else {
    unsetenv("KUVO_CLOUD_NODES");
  }
}

}  // namespace cloud_account_test
}  // namespace kuvo::mac
