/*
 * Checks how launch arguments are filtered and delivered, and where the package information comes
 * from. The filters are called directly, with real files in a temporary home for the document
 * cases. Delivery and the application's name go through a test application, whose main-thread work
 * is passed to runWith.
 */
#include "orvo/launch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "base/files.h"
#include "orvo/app_test_support.h"

namespace orvo {
namespace {

using testing::FrameworkApp;
using testing::TempHome;

TEST(Launch, URLArgumentsOfTheApplicationsSchemesInAnyCase) {
  // Near misses sit among the matches: "c:\x" has a one-letter scheme, "kuvox" only begins like
  // the wanted one, and "9kuvo" starts with a digit. "a+b" is well formed and passes only once the
  // list names it.
  std::vector<std::string> args = {"KUVO://auth/callback?code=1",
                                   "https://example.com",
                                   "c:\\x",
                                   "kuvo:",
                                   "kuvox:y",
                                   "9kuvo:z",
                                   "Kuvo:plain",
                                   "a+b:c"};
  EXPECT_EQ(urlArgs(args, "kuvo"),
            (std::vector<std::string>{"KUVO://auth/callback?code=1", "kuvo:", "Kuvo:plain"}));
  // The empty entries are ignored, and "A+B" matches "a+b" because case does not count.
  EXPECT_EQ(
      urlArgs(args, ",A+B,,kuvo"),
      (std::vector<std::string>{"KUVO://auth/callback?code=1", "kuvo:", "Kuvo:plain", "a+b:c"}));
  EXPECT_TRUE(urlArgs(args, "").empty());
  EXPECT_TRUE(handlesScheme("KuVo", "kuvo"));
  EXPECT_FALSE(handlesScheme("https", "kuvo"));
}

TEST(Launch, DocumentArgumentsNameExistingFilesOfTheDeclaredExtensions) {
  TempHome home;
  const std::string& start = home.path();
  ASSERT_TRUE(base::MkdirAll(start + "/notes", 0755).has_value());
  ASSERT_TRUE(base::WriteFile(start + "/notes/A.MD", "# a", 0644).has_value());
  ASSERT_TRUE(base::WriteFile(start + "/b.txt", "b", 0644).has_value());
  // A folder with a document's extension, to show that the name alone is not enough.
  ASSERT_TRUE(base::MkdirAll(start + "/x.md", 0755).has_value());
  ASSERT_EQ(symlink((start + "/b.txt").c_str(), (start + "/link.txt").c_str()), 0);
  // Only the first two qualify. The rest are a folder, a missing file, a link, an extension not in
  // the list, and a URL of another scheme that ends in ".md" but names no file.
  std::vector<std::string> args = {
      "notes/A.MD", "file://" + start + "/b.txt", "x.md", "missing.md", "link.txt", "notes/A.pdf",
      "kuvo://x.md"};
  EXPECT_EQ(fileArgs(args, start, "md,txt"),
            (std::vector<std::string>{start + "/notes/A.MD", start + "/b.txt"}));
  EXPECT_TRUE(fileArgs(args, start, "").empty());
}

TEST(Launch, DeliveryFiresURLsThenFilesAndSkipsTheProgramPath) {
  TempHome home;
  FrameworkApp t;
  ASSERT_TRUE(base::WriteFile(home.path() + "/doc.md", "", 0644).has_value());
  std::vector<std::string> seen;
  t.app().OnOpenURL([&](const std::string& url) { seen.push_back("url " + url); });
  t.app().OnOpenFile([&](const std::string& path) { seen.push_back("file " + path); });
  BuildInfo build{.URLSchemes = "kuvo", .DocumentExtensions = "md"};
  t.runWith([&] {
    // The first entry would count as a URL if the program path were not skipped. The document
    // stands before the URL here yet is expected after it, since all URLs are fired first.
    deliverArgs(t.app(), {"kuvo://program", "doc.md", "https://a", "kuvo://signin"}, home.path(),
                build);
    deliverArgs(t.app(), {}, home.path(), build);
  });
  EXPECT_EQ(seen,
            (std::vector<std::string>{"url kuvo://signin", "file " + home.path() + "/doc.md"}));
}

TEST(Launch, PackageInformationPrefersTheBundleThenTheBuild) {
  platform::PackageInfo bundle{
      .Name = "Kuvo Beta", .Version = "2.0.0", .Identifier = "app.kuvo.beta"};
  BuildInfo build{.Name = "Kuvo", .Version = "1.0.0", .Identifier = "app.kuvo.mac"};
  EXPECT_EQ(packageInfo(bundle, build)->Identifier, "app.kuvo.beta");
  EXPECT_EQ(packageInfo(std::nullopt, build)->Version, "1.0.0");
  // A name without an identifier does not count as package information.
  EXPECT_FALSE(packageInfo(std::nullopt, BuildInfo{.Name = "Kuvo"}).has_value());
}

TEST(Launch, ThisProgramIsBuiltAsKuvo) {
  EXPECT_EQ(buildInfo().Name, "Kuvo");
  EXPECT_EQ(buildInfo().URLSchemes, "kuvo");
  EXPECT_FALSE(buildInfo().Version.empty());
  EXPECT_FALSE(buildInfo().Identifier.empty());
  EXPECT_EQ(buildInfo().DocumentExtensions, "");

  FrameworkApp t;
  EXPECT_EQ(t.app().Name(), "Kuvo");
  EXPECT_EQ(t.app().Version(), buildInfo().Version);
  // Replaces the package the platform reports, so the name read next must come from the bundle and
  // no longer from the build.
  t.backend().controller().package =
      platform::PackageInfo{.Name = "Bundled", .Version = "9", .Identifier = "x.y"};
  std::string name;
  t.runWith([&] { name = t.app().Name(); });
  EXPECT_EQ(name, "Bundled");
  // Off the main thread, the bundle's last answer.
  std::string fromThread;
  std::thread([&] { fromThread = t.app().appID(); }).join();
  EXPECT_EQ(fromThread, "x.y");
}

}  // namespace
}  // namespace orvo
