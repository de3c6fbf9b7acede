/*
 * Checks the property-list reader on texts made in memory, and the search for the engine on
 * folders built for each test. The Locate tests write a launch agent, an application bundle or
 * neither into a temporary folder that serves as the home, then compare the node and the source
 * folder that come back. WhereWith passes the environment in, so the variables under test are the
 * ones each test lists.
 */
#include "apps/mac/internal/zibcli/where.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/zibcli/cli_test_support.h"
#include "base/files.h"
#include "base/testing/source_dir.h"

namespace kuvo::zibcli {
namespace {

// Puts the body inside plist and dict, behind an XML instruction and a DOCTYPE, so every list made
// here also takes the reader through both kinds of skipped markup.
std::string plistWith(std::string_view body) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>)") +
         std::string(body) + "</dict></plist>\n";
}

TEST(ProgramArguments, ReadsTheArrayAfterItsKey) {
  using Args = std::vector<std::string>;
  // An empty result stands both for a list without the array and for a malformed one, as the
  // reader does not tell them apart.
  const struct {
    const char* what;
    std::string plist;
    Args want;
  } cases[] = {
      {"plain",
       plistWith("<key>Label</key><string>x</string><key>ProgramArguments</key>"
                 "<array><string>/usr/bin/node</string><string>/r/src/cli.ts</string></array>"),
       Args{"/usr/bin/node", "/r/src/cli.ts"}},
      {"entities, comments and white space",
       plistWith("<!-- c --><key>ProgramArguments</key>\n  <array>\n <string>a &amp; b</string>"
                 "<string>&#x41;&lt;</string>\n</array>"),
       Args{"a & b", "A<"}},
      {"another element after the key disarms it",
       plistWith("<key>ProgramArguments</key><string>x</string><array><string>no</string></array>"),
       Args{}},
      {"another key after the key disarms it",
       plistWith("<key>ProgramArguments</key><key>Other</key><array><string>no</string></array>"),
       Args{}},
      {"only direct string children count",
       plistWith(
           "<key>ProgramArguments</key><array><string>a</string><dict><string>b</string></dict>"
           "<string>c</string></array>"),
       Args{"a", "c"}},
      {"no such key", plistWith("<key>Program</key><string>/bin/x</string>"), Args{}},
      {"mismatched tags", plistWith("<key>ProgramArguments</key><array><string>a</array>"), Args{}},
      {"an unknown entity",
       plistWith("<key>ProgramArguments</key><array><string>&nope;</string></array>"), Args{}},
      {"not XML at all", "{\"ProgramArguments\": [\"a\"]}", Args{}},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramArguments(c.plist), c.want) << c.what;
}

TEST(ProgramArguments, ManyCommentsAndInstructionsBeforeTheKey) {
  // Under the megabyte a launch agent may have, and once a stack frame each.
  std::string skipped;
  // Each round adds 8 + 5 = 13 characters, so 70,000 rounds make 910,000 bytes and 140,000 pieces
  // of markup to skip, still below the cap of 1,048,576.
  for (int i = 0; i < 70'000; ++i) skipped += "<!-- --><?p?>";
  EXPECT_EQ(ProgramArguments(plistWith(skipped + "<key>ProgramArguments</key><array>"
                                                 "<string>n</string><string>c</string></array>")),
            (std::vector<std::string>{"n", "c"}));
}

// A launch agent as the engine installs it, with the home folder filled in.
std::string agentFixture(const std::string& home) {
  const std::string path =
      base::testing::SourcePath("apps/mac/internal/zibcli/testdata/launch_agent.plist");
  std::string text = base::ReadFile(path).value();
  // Each search starts again at the front of the text, so the loop ends only if the home path does
  // not contain "@HOME@" itself.
  for (size_t at = text.find("@HOME@"); at != std::string::npos; at = text.find("@HOME@"))
    text.replace(at, 6, home);
  return text;
}

TEST(WhereLocate, InstalledLaunchAgent) {
  TempFolder home;
  const std::string plist = agentFixture(home.path());
  // The folder name comes back with a plain "&", which XML text can hold only in escaped form. The
  // third argument is returned as well, though Locate has no use for it.
  EXPECT_EQ(ProgramArguments(plist),
            (std::vector<std::string>{home.path() + "/.local/node/bin/node",
                                      home.path() + "/code/zib & co/src/cli.ts", "daemon"}));
  home.Write("Library/LaunchAgents/" + std::string(kAgentLabel) + ".plist", plist);
  // Used only once both the node and the command line are files.
  EXPECT_EQ(WhereWith(home.path(), {}).Locate().Node, "/opt/homebrew/bin/node");
  // Empty files are enough, because Locate checks that they are regular files and does not run
  // them.
  home.Write(".local/node/bin/node", "", 0755);
  home.Write("code/zib & co/src/cli.ts", "");
  const Engine found = WhereWith(home.path(), {}).Locate();
  EXPECT_EQ(found.Node, home.path() + "/.local/node/bin/node");
  EXPECT_EQ(found.Repo, home.path() + "/code/zib & co");
}

TEST(WhereLocate, DaemonPlistPath) {
  EXPECT_EQ(DaemonPlist("/Users/a"),
            "/Users/a/Library/LaunchAgents/" + std::string(kAgentLabel) + ".plist");
}

// The launch agent names the engine; the environment replaces each part on
// its own; an agent whose second argument is no "src/cli.ts" is not used.
TEST(WhereLocate, LaunchAgentThenEnvironment) {
  TempFolder home;
  const std::string node = home.Write("bin/node", "#!/bin/sh\n", 0755);
  home.Write("engine/src/cli.ts", "");
  home.Write("elsewhere/lib/cli.ts", "");
  const std::string repo = home.path() + "/engine";
  // Writes the same file again on each call. The next Locate sees the new content because nothing
  // is kept between calls.
  auto agent = [&](std::string_view second) {
    home.Write("Library/LaunchAgents/" + std::string(kAgentLabel) + ".plist",
               plistWith("<key>ProgramArguments</key><array><string>" + node + "</string><string>" +
                         std::string(second) + "</string><string>daemon</string></array>"));
  };
  agent(repo + "/src/cli.ts");
  Engine found = WhereWith(home.path(), {}).Locate();
  EXPECT_EQ(found.Node, node);
  EXPECT_EQ(found.Repo, repo);
  EXPECT_EQ(found.CLI(), repo + "/src/cli.ts");

  // The node given by the variable replaces the agent's without a check that it exists, and the
  // source folder still comes from the agent.
  found = WhereWith(home.path(), {{"ZIB_MAC_NODE", "/opt/node"}}).Locate();
  EXPECT_EQ(found.Node, "/opt/node");
  EXPECT_EQ(found.Repo, repo);

  // This cli.ts does exist, so the agent is turned down for the folder name "lib" alone. Its node
  // is dropped with it, although that file is usable, and the default node comes back.
  agent(home.path() + "/elsewhere/lib/cli.ts");
  found = WhereWith(home.path(), {{"ZIB_MAC_REPO", "/srv/zib"}}).Locate();
  EXPECT_EQ(found.Node, "/opt/homebrew/bin/node");
  EXPECT_EQ(found.Repo, "/srv/zib");
}

TEST(WhereLocate, DefaultsWithoutAnAgentOrABundle) {
  TempFolder home;
  // One argument is less than the two that are needed, so the agent is passed over before any file
  // is looked at.
  home.Write("Library/LaunchAgents/" + std::string(kAgentLabel) + ".plist",
             plistWith("<key>ProgramArguments</key><array><string>/bin/node</string></array>"));
  // The executable given next names an application that was never written, so the bundle has no
  // engine files either and both defaults are left.
  Where where = WhereWith(home.path(), {});
  where.Executable = home.path() + "/Kuvo.app/Contents/MacOS/Kuvo";
  const Engine found = where.Locate();
  EXPECT_EQ(found.Node, "/opt/homebrew/bin/node");
  EXPECT_EQ(found.Repo, home.path() + "/code/ai/zib");
}

TEST(WhereLocate, BundledEngineInsideTheApplication) {
  TempFolder app;
  const std::string executable = app.Write("Kuvo.app/Contents/MacOS/Kuvo", "", 0755);
  // The same folder serves as the home and holds no launch agent, so Locate moves on to the
  // bundle.
  Where where = WhereWith(app.path(), {});
  where.Executable = executable;
  // The application exists but has no engine yet, which must read as no bundle and not as a broken
  // one.
  EXPECT_FALSE(where.Bundled().has_value());
  app.Write("Kuvo.app/Contents/Resources/engine/node", "", 0755);
  app.Write("Kuvo.app/Contents/Resources/engine/zib/src/cli.ts", "");
  const std::optional<Engine> bundled = where.Bundled();
  ASSERT_TRUE(bundled.has_value());
  // Only the end of the path is compared, because Program resolves symbolic links and the
  // temporary folder may itself be reached through one.
  EXPECT_TRUE(bundled->Node.ends_with("/Kuvo.app/Contents/Resources/engine/node")) << bundled->Node;
  EXPECT_TRUE(bundled->CLI().ends_with("/Kuvo.app/Contents/Resources/engine/zib/src/cli.ts"))
      << bundled->CLI();
  // The bundle must win over the default source folder under the home.
  EXPECT_EQ(where.Locate().Repo, bundled->Repo);
}

}  // namespace
}  // namespace kuvo::zibcli
