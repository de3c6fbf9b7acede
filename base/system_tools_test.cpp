#include "base/system_tools.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/context.h"
#include "base/process.h"

namespace base {
namespace {

// A scratch folder with a stand-in call log, removed afterwards.
class SystemTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the string must be writable and holds the real
    // folder name afterwards.
    std::string pattern = ::testing::TempDir() + "kuvo-tools-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    log_ = dir_ + "/calls.log";
  }
  void TearDown() override {
    ASSERT_TRUE(base::Run(Background(), Command{.Path = "/bin/rm", .Args = {"-rf", dir_}}));
  }

  // Runs a tool by its macOS path with the call log and preferences here.
  ProcessResult tool(std::string path, std::vector<std::string> args) {
    Command cmd{.Path = std::move(path), .Args = std::move(args)};
    // These settings go to the one command, not to the test process. Variables a test sets with
    // setenv, such as KUVO_STANDIN_FAIL, reach the tool through the inherited part.
    cmd.Env = Environment::InheritWith(
        {"KUVO_STANDIN_LOG=" + log_, "XDG_CONFIG_HOME=" + dir_ + "/config"});
    cmd.Stdout = Output::Capture();
    cmd.Stderr = Output::Capture();
    Result<ProcessResult> run = base::Run(Background(), std::move(cmd));
    // A command that could not run is a non-fatal failure with an empty result, so the caller's
    // own checks still run.
    if (!run) ADD_FAILURE() << run.error().Message();
    return run ? *std::move(run) : ProcessResult{};
  }

  // Reads the whole log anew on each call; a log that does not exist yet gives an empty string.
  std::string calls() {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_;
  std::string log_;
};

TEST_F(SystemTools, OnlyTheMacToolsAreMapped) {
  ASSERT_TRUE(StandinToolsDir().has_value());
  EXPECT_EQ(SystemToolPath("/usr/bin/defaults"), *StandinToolsDir() + "/defaults");
  EXPECT_TRUE(IsStandinTool("/bin/chmod"));
  EXPECT_FALSE(IsStandinTool("/bin/sh"));
  EXPECT_FALSE(IsStandinTool("defaults"));
  EXPECT_EQ(SystemToolPath("/bin/sh"), "/bin/sh");
}

TEST_F(SystemTools, ChmodRemovesAnAclAndAcceptsAFileWithout) {
  std::string file = dir_ + "/file";
  std::ofstream(file) << "x";
  ProcessResult none = tool("/bin/chmod", {"-N", file});
  EXPECT_TRUE(none.Status.Success()) << none.Stderr;

  // Needs setfacl to make an ACL, so this half is skipped where the program is not installed.
  if (access("/usr/bin/setfacl", X_OK) == 0) {
    ASSERT_TRUE(base::Run(Background(),
                          Command{.Path = "/usr/bin/setfacl", .Args = {"-m", "u:nobody:r", file}}));
    // With no buffer and size 0, getxattr returns the attribute's size; more than 0 proves there
    // is an ACL for chmod to remove.
    ASSERT_GT(getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0), 0);
    ProcessResult cleared = tool("/bin/chmod", {"-N", file});
    EXPECT_TRUE(cleared.Status.Success()) << cleared.Stderr;
    EXPECT_LT(getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0), 0);
    // Tells a removed attribute from any other getxattr failure. Nothing that could change errno
    // may come between the two checks.
    EXPECT_EQ(errno, ENODATA);
  }

  ProcessResult missing = tool("/bin/chmod", {"-N", dir_ + "/absent"});
  EXPECT_EQ(missing.Status.Code, 1);
  EXPECT_NE(calls().find("\"tool\": \"chmod\""), std::string::npos);
}

TEST_F(SystemTools, DefaultsWritesAndReadsBack) {
  EXPECT_TRUE(
      tool("/usr/bin/defaults", {"write", "com.example.kuvo", "Name", "a value"}).Status.Success());
  EXPECT_TRUE(tool("/usr/bin/defaults", {"write", "com.example.kuvo", "Count", "-int", "7"})
                  .Status.Success());
  EXPECT_TRUE(tool("/usr/bin/defaults", {"write", "com.example.kuvo", "On", "-bool", "YES"})
                  .Status.Success());
  // Every call is a process of its own, so the values must have been stored between them; the
  // boolean written as YES comes back as 1.
  EXPECT_EQ(tool("/usr/bin/defaults", {"read", "com.example.kuvo", "Name"}).Stdout, "a value\n");
  EXPECT_EQ(tool("/usr/bin/defaults", {"read", "com.example.kuvo", "Count"}).Stdout, "7\n");
  EXPECT_EQ(tool("/usr/bin/defaults", {"read", "com.example.kuvo", "On"}).Stdout, "1\n");

  EXPECT_TRUE(tool("/usr/bin/defaults", {"delete", "com.example.kuvo", "Name"}).Status.Success());
  ProcessResult gone = tool("/usr/bin/defaults", {"read", "com.example.kuvo", "Name"});
  EXPECT_EQ(gone.Status.Code, 1);
  EXPECT_NE(gone.Stderr.find("(com.example.kuvo, Name) does not exist"), std::string::npos)
      << gone.Stderr;

  ProcessResult locale = tool("/usr/bin/defaults", {"read", "-g", "AppleLocale"});
  EXPECT_TRUE(locale.Status.Success());
  EXPECT_FALSE(locale.Stdout.empty());
  EXPECT_NE(calls().find("\"args\": [\"read\", \"-g\", \"AppleLocale\"]"), std::string::npos)
      << calls();
}

TEST_F(SystemTools, StandinsKeepTheirLogUnderAReplacedEnvironment) {
  setenv("KUVO_STANDIN_LOG", log_.c_str(), 1);
  Command cmd{
      .Path = "/usr/bin/osascript", .Args = {"-e", "beep"}, .Env = Environment::Replace({})};
  cmd.Stdout = Output::Capture();
  Result<ProcessResult> run = base::Run(Background(), std::move(cmd));
  // Unset before the assertion below, which leaves the test when it fails and would otherwise
  // leave the variable to later tests.
  unsetenv("KUVO_STANDIN_LOG");
  ASSERT_TRUE(run) << run.error().Message();
  EXPECT_TRUE(run->Status.Success());
  EXPECT_EQ(run->Stdout, "");
  EXPECT_NE(calls().find("\"tool\": \"osascript\", \"args\": [\"-e\", \"beep\"]"),
            std::string::npos)
      << calls();
}

TEST_F(SystemTools, InstalledApplicationsAndToldFailures) {
  EXPECT_TRUE(SystemAppPresent(dir_)) << "a folder that is there";
  EXPECT_FALSE(SystemAppPresent(dir_ + "/None.app"));
  // The first entry does not match and is cut off with its colon; the second then equals the path
  // asked for, though no such folder exists.
  setenv("KUVO_STANDIN_APPS", ("/Applications/Other.app:" + dir_ + "/Ghostty.app").c_str(), 1);
  EXPECT_TRUE(SystemAppPresent(dir_ + "/Ghostty.app"));
  EXPECT_FALSE(SystemAppPresent("/Applications/Ghostty"));
  unsetenv("KUVO_STANDIN_APPS");
  // Without the list only the file system decides, and this folder was never made.
  EXPECT_FALSE(SystemAppPresent(dir_ + "/Ghostty.app"));

  setenv("KUVO_STANDIN_FAIL", "open", 1);
  ProcessResult open = tool("/usr/bin/open", {"-a", "Terminal", "x.command"});
  ProcessResult script = tool("/usr/bin/osascript", {"-e", "beep"});
  unsetenv("KUVO_STANDIN_FAIL");
  EXPECT_FALSE(open.Status.Success());
  EXPECT_EQ(open.Stderr, "open: failed as told (KUVO_STANDIN_FAIL)\n");
  EXPECT_TRUE(script.Status.Success()) << "only the tools named fail";
  EXPECT_NE(calls().find("\"args\": [\"-a\", \"Terminal\", \"x.command\"]"), std::string::npos)
      << "a failing call is still recorded";
}

}  // namespace
}  // namespace base
