#include "apps/mac/internal/zibcli/cloud.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "apps/mac/internal/zibcli/cli_test_support.h"
#include "standin/zib/engine.h"

namespace kuvo::zibcli {
namespace {

// Swaps the package's runner for one test.
class RunnerSwap {
 public:
  // The member initializer runs before the body, so saved_ holds the earlier runner by the time
  // the new one is assigned.
  explicit RunnerSwap(CloudRunner runner) : saved_(CloudRun()) { CloudRun() = std::move(runner); }
  // Runs on an early return from a failed ASSERT too, so a lambda with references to dead locals
  // is not left behind for the next test.
  ~RunnerSwap() { CloudRun() = saved_; }

 private:
  CloudRunner saved_;
};

TEST(CloudCLI, LastJSONLine) {
  // The third case breaks an object across lines: seen from the end, the line with "joined" does
  // not start with "{", so only the lone "{" comes back.
  const struct {
    const char* output;
    const char* want;
  } cases[] = {
      {"progress\n {\"joined\":true} \ndone\n", "{\"joined\":true}"},
      {"{\"a\":1}\n{\"b\":2}\n", "{\"b\":2}"},
      {"{\n\"joined\":true}\n", "{"},
      {"no json here", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LastJSONLine(c.output), c.want) << c.output;
}

TEST(CloudCLI, StatusReadsTheLastJSONLine) {
  std::vector<std::string> ran;
  // The lambda captures output by reference, so assigning to it later changes the next reply. Both
  // locals are declared before swap and thus outlive the runner that uses them.
  std::string output =
      "checking…\n{\"joined\":true,\"account\":\"a1\",\"device\":\"d1\",\"extra\":1}\ndone\n";
  RunnerSwap swap(
      [&](const base::Context&, const std::vector<std::string>& args) -> base::Result<std::string> {
        ran = args;
        return output;
      });
  base::Result<CloudStatus> status = CloudState(base::Background());
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(ran, (std::vector<std::string>{"status", "--json"}));
  EXPECT_TRUE(status->Joined);
  EXPECT_EQ(status->Account, "a1");
  EXPECT_EQ(status->Device, "d1");

  // The only line starting with "{" is now half an object, which fails to parse although the whole
  // output would be valid JSON across its two lines.
  output = "checking…\n{\"joined\":true,\n\"account\":\"a1\"}\n";
  EXPECT_EQ(MessageKey(CloudState(base::Background()).error()), "cloudCLIInvalidResponse");
}

TEST(CloudCLI, JoinArgumentsAndReplies) {
  std::vector<std::string> ran;
  std::string output = "{\"account\":\"acct\",\"device\":\"dev\"}";
  RunnerSwap swap(
      [&](const base::Context&, const std::vector<std::string>& args) -> base::Result<std::string> {
        ran = args;
        return output;
      });
  base::Result<CloudStatus> joined =
      CloudJoin(base::Background(), "E-1", "KEY", {"https://a?node=cn", "https://b?node=intl"});
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(ran, (std::vector<std::string>{"join", "E-1", "--trust", "KEY", "--api",
                                           "https://a?node=cn", "--api", "https://b?node=intl"}));
  // The reply has no "joined" member; the value comes from CloudJoin itself.
  EXPECT_TRUE(joined->Joined);
  EXPECT_EQ(joined->Account, "acct");

  output = "{\"device\":\"dev\"}";
  EXPECT_EQ(MessageKey(CloudJoin(base::Background(), "E", "K", {"a"}).error()),
            "cloudCLIAccountMissing");
  // Forgets the arguments of the successful joins, so that the final check sees only calls made
  // from here on.
  ran.clear();
  EXPECT_EQ(MessageKey(CloudJoin(base::Background(), "", "K", {"a"}).error()),
            "cloudCLIEnrollParameters");
  EXPECT_EQ(MessageKey(CloudJoin(base::Background(), "E", "K", {}).error()),
            "cloudCLIEnrollParameters");
  EXPECT_TRUE(ran.empty());
}

TEST(CloudCLI, JoinRunsNothingForACodeThatReadsAsAnOption) {
  // The runner would answer with a valid account, so a failure below can come only from the check
  // on the code. Even a lone "-" is refused.
  std::vector<std::vector<std::string>> ran;
  RunnerSwap swap(
      [&](const base::Context&, const std::vector<std::string>& args) -> base::Result<std::string> {
        ran.push_back(args);
        return std::string("{\"account\":\"acct\",\"device\":\"dev\"}");
      });
  for (const char* code : {"--trust=OTHER", "--api=https://elsewhere", "-h", "-"}) {
    base::Result<CloudStatus> joined = CloudJoin(base::Background(), code, "KEY", {"https://a"});
    ASSERT_FALSE(joined.has_value()) << code;
    EXPECT_EQ(MessageKey(joined.error()), "cloudCLIEnrollCodeUnusable") << code;
  }
  EXPECT_TRUE(ran.empty());
}

// The default runner finds the engine through the process environment and
// runs the command-line stand-in against the stand-in engine.
TEST(CloudCLI, StandInEngineJoinsAndReports) {
  base::Result<std::unique_ptr<standin::zib::Engine>> engine = standin::zib::Engine::Start({});
  ASSERT_TRUE(engine.has_value());
  TempFolder folder;
  const std::string repo = folder.path() + "/repo";
  ASSERT_TRUE((*engine)->ServeCommandLine(repo).has_value());
  setenv("ZIB_MAC_REPO", repo.c_str(), /*overwrite=*/1);
  base::Result<CloudStatus> before = CloudState(base::Background());
  base::Result<CloudStatus> joined =
      CloudJoin(base::Background(), "E7", "KEY", {"http://127.0.0.1:9?node=cn"});
  // Asks the engine afresh. The node list checked below must come from here, since CloudJoin
  // leaves Nodes empty in its own result.
  base::Result<CloudStatus> after = CloudState(base::Background());
  // Unset before the first ASSERT on the results, because a failing ASSERT returns at once and
  // would leave the variable set for later tests.
  unsetenv("ZIB_MAC_REPO");
  ASSERT_TRUE(before.has_value()) << before.error().Message();
  EXPECT_FALSE(before->Joined);
  ASSERT_TRUE(joined.has_value()) << joined.error().Message();
  EXPECT_EQ(joined->Account, "acct-E7");
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(after->Joined);
  EXPECT_EQ(after->Nodes, std::vector<std::string>{"http://127.0.0.1:9?node=cn"});
}

TEST(CloudCLI, FailuresOfTheCommand) {
  TempFolder folder;
  // Exits with 4 and prints nothing, so there is no error line to pass on and the general
  // "cloudCLIExited" is expected.
  const std::string node = folder.Write("node", "#!/bin/sh\nexit 4\n", 0755);
  setenv("ZIB_MAC_NODE", node.c_str(), 1);
  const base::Result<std::string> silent = RunCloudCLI(base::Background(), {"status"});
  // Replaces the script at the same path, so the variable still points to it. This time the line
  // on standard error becomes the error text.
  folder.Write("node", "#!/bin/sh\necho 'not joined yet' >&2\nexit 4\n", 0755);
  const base::Result<std::string> spoken = RunCloudCLI(base::Background(), {"status"});
  // Nothing exists at this path, so the process cannot start and the launch message is expected
  // instead of the exit one.
  setenv("ZIB_MAC_NODE", (folder.path() + "/missing").c_str(), 1);
  const base::Result<std::string> missing = RunCloudCLI(base::Background(), {"status"});
  unsetenv("ZIB_MAC_NODE");
  EXPECT_EQ(MessageKey(silent.error()), "cloudCLIExited");
  EXPECT_EQ(spoken.error().Message(), "not joined yet");
  EXPECT_EQ(MessageKey(missing.error()), "cloudCLILaunchFailed");
}

}  // namespace
}  // namespace kuvo::zibcli
