// The main bundle: the application bundle an executable sits in, and its
// identifier read from Info.plist when nobody named one.

#include "standin/appkit/app_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "standin/appkit/appkit.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/runtime.h"
#include "standin/darwin/test_support.h"

namespace standin::appkit {
namespace {

TEST(MainBundle, IsTheApplicationBundleAroundContentsMacOS) {
  struct Case {
    std::string folder, bundle;
  };
  const Case cases[] = {
      {"/build/apps/mac/Kuvo.app/Contents/MacOS", "/build/apps/mac/Kuvo.app"},
      {"/build/apps/mac", "/build/apps/mac"},
      {"/build/Kuvo/Contents/MacOS", "/build/Kuvo/Contents/MacOS"},
      {"/build/Kuvo.app/MacOS", "/build/Kuvo.app/MacOS"},
      {"/build/Kuvo.app/Contents/Resources", "/build/Kuvo.app/Contents/Resources"},
  };
  for (const Case& c : cases) EXPECT_EQ(MainBundleFolderOf(c.folder), c.bundle) << c.folder;
}

TEST(MainBundle, TheIdentifierComesFromInfoPlistUnlessNamed) {
  Install();
  char pattern[] = "/tmp/main-bundle-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::path bundle = std::filesystem::path(pattern) / "Kuvo.app";
  std::filesystem::create_directories(bundle / "Contents");
  std::ofstream(bundle / "Contents" / "Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>CFBundleIdentifier</key>\n\t<string>app.kuvo.mac</string>\n</dict>\n</plist>\n";
  darwin::testing::ScopedPool pool;
  Id main = darwin::Send<Id>(darwin::GetRuntime().FindClass("NSBundle")->AsId(), "mainBundle");
  SetMainBundle(bundle.string(), {}, "");
  std::string read = darwin::TextOf(darwin::Send<Id>(main, "bundleIdentifier"));
  SetMainBundle(bundle.string(), {}, "app.kuvo.named");
  std::string named = darwin::TextOf(darwin::Send<Id>(main, "bundleIdentifier"));
  SetMainBundle(MainBundleFolderOf(std::filesystem::read_symlink("/proc/self/exe").parent_path()),
                {}, "");
  std::filesystem::remove_all(pattern);
  EXPECT_EQ(read, "app.kuvo.mac");
  EXPECT_EQ(named, "app.kuvo.named");
}

}  // namespace
}  // namespace standin::appkit
