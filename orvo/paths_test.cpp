/*
 * Checks the default locations, explicit paths and the choice of the resource folder. Most lookups
 * go through Application::Path and so may create folders, which is why tests redirect the home
 * folder or call defaultPath and resourcesDir directly.
 */
#include "orvo/paths.h"

#include <gtest/gtest.h>

#include "base/filepath.h"
#include "base/files.h"
#include "orvo/app_test_support.h"

namespace orvo {
namespace {

using testing::FrameworkApp;
using testing::ScopedEnv;
using testing::TempHome;

// Folds a failure into the text, so one comparison covers both a path and an error message.
std::string pathOf(Application& app, std::string_view name) {
  base::Result<std::string> path = app.Path(name);
  return path ? *path : "error: " + path.error().Message();
}

TEST(Paths, DefaultsFollowTheTable) {
  TempHome home;
  FrameworkApp t;
  t.app().SetName("Kuvo");
  const std::string& h = home.path();

  EXPECT_EQ(pathOf(t.app(), "appData"), h + "/.config");
  // This has to come before "userData" is asked for: making ".config/Kuvo" also makes its parent,
  // and ".config" would then exist.
  EXPECT_FALSE(base::PathExists(h + "/.config"));
  EXPECT_EQ(pathOf(t.app(), "userData"), h + "/.config/Kuvo");
  EXPECT_TRUE(base::IsDirectory(h + "/.config/Kuvo"));
  EXPECT_EQ(pathOf(t.app(), "cache"), h + "/.cache/Kuvo");
  EXPECT_TRUE(base::IsDirectory(h + "/.cache/Kuvo"));
  EXPECT_EQ(pathOf(t.app(), "logs"), h + "/Library/Logs/Kuvo");
  EXPECT_TRUE(base::IsDirectory(h + "/Library/Logs/Kuvo"));
  EXPECT_EQ(pathOf(t.app(), "home"), h);

  const std::pair<std::string_view, std::string_view> folders[] = {
      {"desktop", "Desktop"}, {"documents", "Documents"}, {"downloads", "Downloads"},
      {"music", "Music"},     {"pictures", "Pictures"},   {"videos", "Movies"},
  };
  for (const auto& [name, folder] : folders) {
    EXPECT_EQ(pathOf(t.app(), name), h + "/" + std::string(folder));
    EXPECT_FALSE(base::PathExists(h + "/" + std::string(folder)));
  }
}

TEST(Paths, TempFollowsTMPDIR) {
  FrameworkApp t;
  {
    // The inner scope ends this override before the next one starts, so the two do not overlap.
    ScopedEnv tmp("TMPDIR", "");
    EXPECT_EQ(pathOf(t.app(), "temp"), "/tmp");
  }
  ScopedEnv tmp("TMPDIR", "/var/tmp/");
  EXPECT_EQ(pathOf(t.app(), "temp"), "/var/tmp");
}

TEST(Paths, AnExplicitPathIsReturnedAsItIs) {
  TempHome home;
  FrameworkApp t;
  std::string logs = home.path() + "/elsewhere/logs";
  t.app().SetPath("logs", logs);
  EXPECT_EQ(pathOf(t.app(), "logs"), logs);
  // "logs" is a location whose default gets created, so the missing folder shows that an explicit
  // path skips that step.
  EXPECT_FALSE(base::PathExists(logs));
}

TEST(Paths, NamesAreCaseSensitive) {
  FrameworkApp t;
  EXPECT_EQ(pathOf(t.app(), "Documents"), "error: orvo: unknown path \"Documents\"");
  EXPECT_EQ(pathOf(t.app(), ""), "error: orvo: unknown path \"\"");
}

TEST(Paths, WithoutAHomeFolderSomeFailAndOthersAreRelative) {
  FrameworkApp t;
  t.app().SetName("Kuvo");
  // With HOME empty and both XDG variables unset, the configuration and cache folders have nothing
  // to start from, so those lookups fail.
  ScopedEnv home("HOME", "");
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
  EXPECT_FALSE(t.app().Path("userData").has_value());
  EXPECT_FALSE(t.app().Path("cache").has_value());
  // Asked through defaultPath because Path would create the relative "Library/Logs/Kuvo" below the
  // test's working folder.
  base::Result<DefaultPath> logs = defaultPath("logs", "Kuvo");
  ASSERT_TRUE(logs.has_value());
  EXPECT_EQ(logs->Path, "Library/Logs/Kuvo");
  EXPECT_EQ(defaultPath("videos", "Kuvo")->Path, "Movies");
}

// The paths need not exist, as an unresolvable one is used as it stands. "/opt/kuvo/bin/kuvo" has
// neither the bundle layout nor a build folder among "bin", "kuvo" and "opt", so its own folder is
// the answer.
TEST(Paths, ResourcesOfABundleADevelopmentBuildAndAPlainFolder) {
  EXPECT_EQ(resourcesDir("/Applications/Kuvo.app/Contents/MacOS/Kuvo", "/w"),
            "/Applications/Kuvo.app/Contents/Resources");
  EXPECT_EQ(resourcesDir("/opt/kuvo/bin/kuvo", "/w"), "/opt/kuvo/bin");
  EXPECT_EQ(resourcesDir("/src/kuvo/build/apps/mac/kuvo", "/src/kuvo"), "/src/kuvo/resources");
  EXPECT_EQ(resourcesDir("/src/kuvo/build-asan/kuvo", "/src/kuvo"), "/src/kuvo/resources");
}

TEST(Paths, ResourcesFollowALinkToTheBundle) {
  TempHome home;
  std::string macos = home.path() + "/Kuvo.app/Contents/MacOS";
  ASSERT_TRUE(base::MkdirAll(macos, 0755).has_value());
  // The link's target must be a real file, or the link would not resolve and the answer would be
  // the folder that holds the link.
  ASSERT_TRUE(base::WriteFile(macos + "/Kuvo", "", 0755).has_value());
  std::string link = home.path() + "/kuvo";
  ASSERT_EQ(symlink((macos + "/Kuvo").c_str(), link.c_str()), 0);
  // resourcesDir returns a resolved path, so this comparison needs home.path() to be free of links
  // itself.
  EXPECT_EQ(resourcesDir(link, "/w"), home.path() + "/Kuvo.app/Contents/Resources");
}

}  // namespace
}  // namespace orvo
