#include "apps/mac/internal/zibcli/pair.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "apps/mac/internal/zibcli/cli_test_support.h"
#include "apps/mac/locales/deferred.h"
#include "base/files.h"
#include "orvo/i18n/catalog.h"
#include "standin/zib/engine.h"

namespace kuvo::zibcli {
namespace {

constexpr std::string_view kLine = "zibapp:1:eyJ1cmwiOiJodHRwOi8vMTI3LjAuMC4xOjEifQ";

// A pair command played by a shell script in place of the engine's node.
class PairFixture : public ::testing::Test {
 protected:
  // The failure texts are compared word for word, so the language is fixed to English for the test
  // and given back in TearDown.
  void SetUp() override {
    orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
  }
  void TearDown() override { orvo::i18n::SetLocaleFunc(nullptr); }
  // Writes the body as an executable file named "node" and points ZIB_MAC_NODE at it. The source
  // folder need not exist: Locate takes both variables unchecked, and the script receives the path
  // of cli.ts as a plain argument. A second call in the same test replaces the first script.
  PairOptions script(std::string_view body) {
    const std::string node = folder_.Write("node", "#!/bin/sh\n" + std::string(body), 0755);
    return PairOptions{
        .Where = WhereWith(folder_.path(), {{"ZIB_MAC_NODE", node}, {"ZIB_MAC_REPO", repo()}})};
  }
  std::string repo() const { return folder_.path() + "/repo"; }

  TempFolder folder_;
};

TEST_F(PairFixture, RunsTheCommandLineAndHandsOverTheLine) {
  // The script records its arguments, then prints one line before the pairing line and one after
  // it, so the search has to pass over the first and ignore the last.
  PairOptions options = script(fmt::format(
      "echo \"$@\" > \"{}/args\"\necho working\necho {}\necho more\n", folder_.path(), kLine));
  base::Result<std::shared_ptr<PairProcess>> run = RunPairCLI(base::Background(), "AB-12", options);
  ASSERT_TRUE(run.has_value()) << run.error().Message();
  EXPECT_EQ((*run)->PairingString(), kLine);
  // A null error is false: the command exited with status 0.
  EXPECT_FALSE((*run)->Wait());
  EXPECT_EQ(base::ReadFile(folder_.path() + "/args").value(),
            repo() + "/src/cli.ts app pair --local --confirm-fingerprint AB-12\n");
  EXPECT_EQ(fmt::format("{}", **run), "PairProcess(<redacted>)");
}

TEST_F(PairFixture, HowTheCommandEnds) {
  // The line has 1,100,000 bytes, more than the limit of 1 << 20 = 1,048,576, and the echo ends it
  // so that the pairing line stands on a line of its own.
  const std::string longLine = "head -c 1100000 /dev/zero | tr '\\\\0' x; echo; ";
  // In the case with the line on error output, the complete line is forgotten and the unfinished
  // "zibapp:" after it hides the rest. The summary is therefore empty, and the key is
  // "pairCLIExited" without a detail.
  const struct {
    const char* what;
    std::string body;
    bool caught;
    std::string key;   // of the failure: from RunPairCLI when not caught, else from Wait
    std::string text;  // in English
  } cases[] = {
      {"line then status 1", fmt::format("echo {}\nexit 1\n", kLine), true, "pairCLIExited",
       "Kuvo exited: exit status 1"},
      {"line then status 1 with error output",
       fmt::format("echo {}\necho 'no terminal' >&2\nexit 1\n", kLine), true, "pairCLIExitDetail",
       "Kuvo exited: exit status 1: no terminal"},
      {"a line with leading spaces is not caught", fmt::format("echo '  {}'\n", kLine), false,
       "pairCLIConnectionMissing", "Kuvo didn’t provide connection details."},
      {"a line on error output is not caught, nor summarised",
       fmt::format("echo {} >&2\nprintf 'zibapp:' >&2\nexit 3\n", kLine), false, "pairCLIExited",
       "Kuvo exited: exit status 3"},
      {"a line after one over 1 MiB is not caught", longLine + fmt::format("echo {}\n", kLine),
       false, "pairCLIConnectionMissing", "Kuvo didn’t provide connection details."},
      {"a failure before any line", "echo 'cannot reach engine' >&2\nexit 2\n", false,
       "pairCLIExitDetail", "Kuvo exited: exit status 2: cannot reach engine"},
  };
  for (const auto& c : cases) {
    base::Result<std::shared_ptr<PairProcess>> run =
        RunPairCLI(base::Background(), "AB", script(c.body));
    // A caught line moves the failure from RunPairCLI's result to Wait, so both are read into one
    // variable and compared alike.
    base::Error failure = run ? (*run)->Wait() : run.error();
    EXPECT_EQ(run.has_value(), c.caught) << c.what;
    EXPECT_EQ(MessageKey(failure), c.key) << c.what;
    EXPECT_EQ(locales::ErrorText(failure), c.text) << c.what;
  }
}

TEST_F(PairFixture, ProgramThatCannotStart) {
  // Locate does not check what ZIB_MAC_NODE names, so the missing file shows only when the process
  // is started.
  PairOptions options{
      .Where = WhereWith(folder_.path(), {{"ZIB_MAC_NODE", folder_.path() + "/missing"}})};
  base::Result<std::shared_ptr<PairProcess>> run = RunPairCLI(base::Background(), "AB", options);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(MessageKey(run.error()), "cloudCLILaunchFailed");
}

TEST_F(PairFixture, NoLineWithinFifteenSeconds) {
  base::FakeClock clock;
  // exec puts sleep in the place of the shell, so stopping the command's process stops the sleep
  // too and leaves no child behind.
  PairOptions options = script("exec sleep 60\n");
  options.Clock = &clock;
  std::thread advance([&] {
    // The clock may move only once RunPairCLI has set its timer. Moved earlier, it would leave the
    // timer a full 15 seconds still to run, and the test would hang until the sleep ended.
    clock.BlockUntilPending(1);
    clock.Advance(kPairLineLimit);
  });
  base::Result<std::shared_ptr<PairProcess>> run = RunPairCLI(base::Background(), "AB", options);
  advance.join();
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(MessageKey(run.error()), "pairCLITimeout");
}

TEST_F(PairFixture, CallerCancelsBeforeTheLine) {
  auto [ctx, cancel] = base::WithCancel(base::Background());
  PairOptions options =
      script(fmt::format("echo started > \"{}/started\"\nexec sleep 60\n", folder_.path()));
  // The file shows that the script is running, so the cancellation meets a live command and not
  // one still being started.
  std::thread canceller([&, cancel = cancel] {
    while (!base::PathExists(folder_.path() + "/started")) std::this_thread::yield();
    cancel();
  });
  base::Result<std::shared_ptr<PairProcess>> run = RunPairCLI(ctx, "AB", options);
  canceller.join();
  ASSERT_FALSE(run.has_value());
  // The cancellation also ends the command, yet the error must name the cancellation and not an
  // exit.
  EXPECT_EQ(MessageKey(run.error()), "stateConnectionCanceled");
}

// The command-line stand-in against the stand-in engine: the confirmation
// given at the engine decides how the command exits.
TEST_F(PairFixture, StandInEngineConfirmationDecidesTheExit) {
  base::Result<std::unique_ptr<standin::zib::Engine>> engine = standin::zib::Engine::Start({});
  ASSERT_TRUE(engine.has_value());
  ASSERT_TRUE((*engine)->ServeCommandLine(repo()).has_value());
  // Only the source folder is replaced here; the node comes from the other places Locate looks in.
  const PairOptions options{.Where = WhereWith(folder_.path(), {{"ZIB_MAC_REPO", repo()}})};
  for (bool confirmed : {true, false}) {
    const std::string fingerprint = confirmed ? "AAAA-1111" : "BBBB-2222";
    base::Result<std::shared_ptr<PairProcess>> run =
        RunPairCLI(base::Background(), fingerprint, options);
    ASSERT_TRUE(run.has_value()) << run.error().Message();
    EXPECT_TRUE((*run)->PairingString().starts_with("zibapp:1:"));
    // The list holds this round's fingerprint alone, so in the second round the confirmed one must
    // be gone from it.
    EXPECT_EQ((*engine)->AwaitingConfirmation(), std::vector<std::string>{fingerprint});
    ASSERT_TRUE((*engine)->ConfirmFingerprint(fingerprint, confirmed));
    if (!confirmed) {
      const base::Error failure = (*run)->Wait();
      EXPECT_EQ(MessageKey(failure), "pairCLIExitDetail");
      // The words come from the command's last line of error output, which "pairCLIExitDetail"
      // puts at the end of its text.
      EXPECT_NE(locales::ErrorText(failure).find("not confirmed"), std::string::npos);
      continue;
    }
    // A confirmed fingerprint waits for its device to claim the code; the
    // caller stops the command here instead.
    EXPECT_TRUE((*engine)->AwaitingConfirmation().empty());
  }
}

}  // namespace
}  // namespace kuvo::zibcli
