// This Mac's device name and the zone part of the region rule.

#include "apps/mac/cloud_account.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/cloud/nodes.h"
#include "apps/mac/locales/deferred.h"

namespace kuvo::mac {
namespace cloud_account_test {

TEST(DeviceName, TheHostNameLosesLocalAndIsCutToFortyCodePoints) {
  const std::string thisMac = locales::Text(locales::Message("devicesThisMac"));
  const std::string fifty(50, 'm');
  std::string wide;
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
  EXPECT_EQ(zoneOfLink("/usr/share/zoneinfo/America/New_York"), "America/New_York");
}

}  // namespace cloud_account_test
}  // namespace kuvo::mac
