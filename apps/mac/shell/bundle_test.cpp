// The application bundle the build lays out: its Info.plist gives the name,
// version, identifier and URL scheme the program answers with unpackaged.

#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "orvo/launch.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/property_list.h"
#include "standin/darwin/test_support.h"

namespace kuvo::mac {
namespace {

using standin::darwin::Id;
using standin::darwin::Send;
using standin::darwin::TextOf;
using standin::darwin::Word;

Id item(Id dict, const char* key) {
  return Send<Id>(dict, "objectForKey:", standin::darwin::ConstantString(key));
}

TEST(Bundle, InfoPlistGivesNameVersionIdentifierAndScheme) {
  base::Result<std::string> xml = base::ReadFile(KUVO_BUNDLE_INFO_PLIST);
  ASSERT_TRUE(xml) << xml.error().Message();
  standin::darwin::testing::ScopedPool pool;
  Id plist = standin::darwin::ReadPropertyList(*xml);
  ASSERT_NE(plist, 0u);
  EXPECT_EQ(TextOf(item(plist, "CFBundleName")), "Kuvo");
  EXPECT_EQ(TextOf(item(plist, "CFBundleExecutable")), "kuvo");
  EXPECT_EQ(TextOf(item(plist, "CFBundlePackageType")), "APPL");
  EXPECT_EQ(TextOf(item(plist, "CFBundleShortVersionString")), KUVO_PROJECT_VERSION);
  // The bundle and the unpackaged build name the program alike.
  EXPECT_EQ(TextOf(item(plist, "CFBundleIdentifier")), orvo::buildInfo().Identifier);
  EXPECT_EQ(TextOf(item(plist, "CFBundleShortVersionString")), orvo::buildInfo().Version);
  Id types = item(plist, "CFBundleURLTypes");
  ASSERT_NE(types, 0u);
  ASSERT_EQ(Send<Word>(types, "count"), 1u);
  Id schemes = item(Send<Id>(types, "objectAtIndex:", Word{0}), "CFBundleURLSchemes");
  ASSERT_NE(schemes, 0u);
  ASSERT_EQ(Send<Word>(schemes, "count"), 1u);
  EXPECT_EQ(TextOf(Send<Id>(schemes, "objectAtIndex:", Word{0})), "kuvo");
  EXPECT_EQ(orvo::buildInfo().URLSchemes, "kuvo");
  Send<void>(plist, "release");
}

}  // namespace
}  // namespace kuvo::mac
