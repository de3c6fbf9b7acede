/*
 * Runs real system programs, many of them small shell scripts, through the process API and checks
 * exit statuses, error texts, environment, input, output and signals. Most tests build a Command,
 * often with shell, and pass it to mustRun, which turns a failed start into a test failure. Tests
 * that must act while the child lives call Process::Start and finish with Wait. Timing tests put a
 * FakeClock behind the context, so grace and delay periods pass when the test advances the clock;
 * they first wait for the child or its timers to be ready.
 */
#include "base/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/context.h"

namespace base {
namespace {

using namespace std::chrono_literals;

// Both outputs are captured by default; a test that needs another sink overwrites the field before
// running the command.
Command shell(std::string script) {
  Command cmd;
  cmd.Path = "/bin/sh";
  cmd.Args = {"-c", std::move(script)};
  cmd.Stdout = Output::Capture();
  cmd.Stderr = Output::Capture();
  return cmd;
}

ProcessResult mustRun(Command cmd, const Context& ctx = Background()) {
  Result<ProcessResult> run = base::Run(ctx, std::move(cmd));
  // ADD_FAILURE does not end the test, so the caller gets a default result. Its exit code of -1
  // keeps it from passing as a success.
  if (!run) ADD_FAILURE() << "start failed: " << run.error().Message();
  return run ? *std::move(run) : ProcessResult{};
}

TEST(Process, ExitStatusAndItsError) {
  struct Case {
    std::string script;
    int code;
    int signal;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"exit 0", 0, 0, ""},
      {"exit 3", 3, 0, "exit status 3"},
      {"kill -TERM $$", -1, SIGTERM, "signal: terminated"},
      {"kill -KILL $$", -1, SIGKILL, "signal: killed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ProcessResult result = mustRun(shell(c.script));
    EXPECT_EQ(result.Status.Code, c.code);
    EXPECT_EQ(result.Status.Signal, c.signal);
    Error err = result.Err();
    EXPECT_EQ(err.Message(), c.text);
    if (!c.text.empty()) {
      const ExitError* exit = As<ExitError>(err);
      ASSERT_NE(exit, nullptr);
      EXPECT_EQ(exit->Status.Signal, c.signal);
    }
  }
}

TEST(Process, StartFailuresSayWhy) {
  // A bare name goes through the PATH search and a path does not. The texts therefore differ,
  // while both errors wrap ErrNotFound.
  Result<ProcessResult> missing = base::Run(Background(), Command{.Path = "kuvo-no-such-program"});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(Is(missing.error(), ErrNotFound()));
  EXPECT_EQ(missing.error().Message(),
            "exec: \"kuvo-no-such-program\": executable file not found in $PATH");

  Result<ProcessResult> absent = base::Run(Background(), Command{.Path = "/nonexistent/kuvo-tool"});
  ASSERT_FALSE(absent);
  EXPECT_TRUE(Is(absent.error(), ErrNotFound()));
  EXPECT_EQ(absent.error().Message(),
            "exec: \"/nonexistent/kuvo-tool\": no such file or directory");

  std::string plain = ::testing::TempDir() + "kuvo-not-executable";
  FILE* file = fopen(plain.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("#!/bin/sh\n", file);
  fclose(file);
  // Without any execute bit the kernel refuses to run the file, even for root.
  chmod(plain.c_str(), 0644);
  Result<ProcessResult> denied = base::Run(Background(), Command{.Path = plain});
  ASSERT_FALSE(denied);
  EXPECT_TRUE(Is(denied.error(), ErrPermission()));
  EXPECT_EQ(denied.error().Message(), fmt::format("exec: {:?}: permission denied", plain));
  unlink(plain.c_str());

  Result<ProcessResult> noDir =
      base::Run(Background(), Command{.Path = "/bin/true", .Dir = "/nonexistent/dir"});
  ASSERT_FALSE(noDir);
  EXPECT_EQ(noDir.error().Message(), "exec: chdir \"/nonexistent/dir\": no such file or directory");

  auto [ctx, cancel] = WithCancel(Background());
  // Cancelled before Run, so the start itself must fail with the context's error.
  cancel();
  Result<ProcessResult> late = base::Run(ctx, Command{.Path = "/bin/true"});
  ASSERT_FALSE(late);
  EXPECT_TRUE(Is(late.error(), ErrCanceled()));
}

TEST(Process, ANulByteAnywhereIsRefusedBeforeAnythingRuns) {
  const std::string marker = ::testing::TempDir() + "kuvo-nul-ran";
  // Removes a marker left by an earlier run, which would look as if a child had run.
  unlink(marker.c_str());
  // The explicit length matters: built from the literal alone, the string would stop at the NUL
  // and hold just "a".
  const std::string nul("a\0b", 3);
  auto touching = [&] { return Command{.Path = "/bin/sh", .Args = {"-c", "touch " + marker}}; };
  std::vector<std::pair<std::string, Command>> cases;
  cases.emplace_back("argument", touching());
  // The script comes before this argument, so a child started with the argument cut to "a" would
  // still create the marker.
  cases.back().second.Args.push_back(nul);
  cases.emplace_back("variable", touching());
  cases.back().second.Env = Environment::InheritWith({"KUVO_NUL=" + nul});
  cases.emplace_back("folder", touching());
  cases.back().second.Dir = "/" + nul;
  cases.emplace_back("program", touching());
  // Nine bytes: seven for "/bin/sh", then the NUL and "x". Cut at the NUL, this would name a real
  // shell and run the script.
  cases.back().second.Path = std::string("/bin/sh\0x", 9);
  for (auto& [what, cmd] : cases) {
    SCOPED_TRACE(what);
    Result<ProcessResult> run = base::Run(Background(), std::move(cmd));
    ASSERT_FALSE(run);
    EXPECT_TRUE(run.error().Message().ends_with(": invalid argument")) << run.error().Message();
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
  }
}

TEST(Process, LookPathFindsProgramsInPath) {
  Result<std::string> sh = LookPath("sh");
  ASSERT_TRUE(sh) << sh.error().Message();
  EXPECT_EQ(sh->front(), '/');
  EXPECT_TRUE(sh->ends_with("/sh"));
  EXPECT_TRUE(Is(LookPath("kuvo-no-such-program").error(), ErrNotFound()));
  EXPECT_EQ(*LookPath("/bin/sh"), "/bin/sh");
}

TEST(Process, EnvironmentIsInheritedReplacedOrAdjusted) {
  setenv("KUVO_TEST_KEEP", "kept", 1);
  setenv("KUVO_TEST_DROP", "dropped", 1);

  Command inherit = shell("printf '%s,%s' \"$KUVO_TEST_KEEP\" \"$KUVO_TEST_DROP\"");
  EXPECT_EQ(mustRun(std::move(inherit)).Stdout, "kept,dropped");

  // A is given twice: the later value wins, and the expected output has one entry for it, ahead of
  // B.
  Command replace{.Path = "/usr/bin/env", .Env = Environment::Replace({"A=1", "B=x", "A=2"})};
  replace.Stdout = Output::Capture();
  EXPECT_EQ(mustRun(std::move(replace)).Stdout, "A=2\nB=x\n");

  // "${NAME-unset}" without a colon prints "unset" for a missing variable but not for an empty
  // one, so this tells removal from blanking.
  Command adjusted =
      shell("printf '%s,%s,%s' \"$KUVO_TEST_KEEP\" \"${KUVO_TEST_DROP-unset}\" \"$KUVO_TEST_NEW\"");
  adjusted.Env =
      Environment::InheritWith({"KUVO_TEST_DROP", "KUVO_TEST_NEW=new", "KUVO_TEST_KEEP=changed"});
  EXPECT_EQ(mustRun(std::move(adjusted)).Stdout, "changed,unset,new");

  // Later children inherit this process's environment, so the variables must not outlast the test.
  unsetenv("KUVO_TEST_KEEP");
  unsetenv("KUVO_TEST_DROP");
}

TEST(Process, WorkingFolder) {
  Command cmd{.Path = "/bin/pwd", .Dir = "/"};
  cmd.Stdout = Output::Capture();
  EXPECT_EQ(mustRun(std::move(cmd)).Stdout, "/\n");
}

TEST(Process, StdinBytesComeBackThroughStdout) {
  std::string input;
  // Three MiB is far more than a pipe normally holds. cat stops reading once its output pipe is
  // full, so feeding all the input before draining the output would deadlock.
  for (int i = 0; input.size() < (3 << 20); ++i) input += fmt::format("line {}\n", i);
  Command cmd{.Path = "/bin/cat", .Stdin = Input::Bytes(input)};
  cmd.Stdout = Output::Capture();
  ProcessResult result = mustRun(std::move(cmd));
  EXPECT_TRUE(result.Status.Success());
  EXPECT_EQ(result.Stdout.size(), input.size());
  // Compared as a bool, so a mismatch does not print two strings of 3 MiB.
  EXPECT_TRUE(result.Stdout == input);
  EXPECT_FALSE(result.StdoutTruncated);
}

TEST(Process, StdinPipeWrittenByTheCaller) {
  Command cmd{.Path = "/bin/cat", .Stdin = Input::Pipe()};
  cmd.Stdout = Output::Capture();
  Result<std::unique_ptr<Process>> process = Process::Start(Background(), std::move(cmd));
  ASSERT_TRUE(process) << process.error().Message();
  EXPECT_GT((*process)->Pid(), 0);
  ASSERT_TRUE((*process)->WriteStdin("hello "));
  ASSERT_TRUE((*process)->WriteStdin("world"));
  (*process)->CloseStdin();
  EXPECT_FALSE((*process)->WriteStdin("late"));
  ProcessResult result = (*process)->Wait();
  EXPECT_EQ(result.Stdout, "hello world");
  EXPECT_FALSE((*process)->Signal(SIGTERM)) << "a finished child takes no signals";
}

TEST(Process, WritingToAChildThatStoppedReadingFailsWithoutSignal) {
  Command cmd{.Path = "/bin/true", .Stdin = Input::Pipe()};
  Result<std::unique_ptr<Process>> process = Process::Start(Background(), std::move(cmd));
  ASSERT_TRUE(process);
  // One MiB is more than a pipe holds by default, so the write cannot succeed by merely filling
  // the buffer before the child exits.
  std::string big(1 << 20, 'x');
  // The child exits without reading; the write ends in EPIPE, not SIGPIPE.
  Result<void> written = (*process)->WriteStdin(big);
  EXPECT_FALSE(written);
  EXPECT_TRUE((*process)->Wait().Status.Success());
}

TEST(Process, CaptureStopsAtItsLimitAndDrainsTheRest) {
  Command cmd{.Path = "/usr/bin/head", .Args = {"-c", "5000000", "/dev/zero"}};
  // The first 1000 bytes are kept and the rest of the 5000000 is read and dropped. head can thus
  // write everything and exit with success.
  cmd.Stdout = Output::Capture(1000);
  ProcessResult result = mustRun(std::move(cmd));
  EXPECT_TRUE(result.Status.Success());
  EXPECT_EQ(result.Stdout.size(), 1000u);
  EXPECT_TRUE(result.StdoutTruncated);
}

TEST(Process, LinesArriveOneByOne) {
  std::vector<std::string> lines;
  Command cmd = shell("printf 'a\\nb\\r\\n\\nlong-line-here\\nend'");
  cmd.Stdout =
      Output::Lines([&](std::string_view line) { lines.emplace_back(line); }, /*maxLine=*/5);
  EXPECT_TRUE(mustRun(std::move(cmd)).Status.Success());
  // "b" has lost its "\r", the empty line still arrives, the 14-byte line comes in pieces of at
  // most 5, and "end" is delivered at end of file without a newline.
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "long-", "line-", "here", "end"}));
}

TEST(Process, StreamsAndCombinedOutput) {
  std::string streamed;
  Command stream = shell("echo one; echo two >&2");
  // Chunk borders are arbitrary, so the pieces are joined before comparing.
  stream.Stdout = Output::Stream([&](std::string_view chunk) { streamed.append(chunk); });
  ProcessResult separate = mustRun(std::move(stream));
  EXPECT_EQ(streamed, "one\n");
  EXPECT_EQ(separate.Stderr, "two\n");

  Command combined = shell("echo out; echo err >&2; echo out2");
  combined.Stderr = Output::SameAsStdout();
  EXPECT_EQ(mustRun(std::move(combined)).Stdout, "out\nerr\nout2\n");
}

TEST(Process, DeadlineKillsTheChild) {
  auto [ctx, cancel] = WithTimeout(Background(), 50ms);
  // exec replaces the shell with sleep, so the SIGTERM sent to the child reaches sleep itself. It
  // ends within the default grace of 3 seconds, hence no SIGKILL.
  ProcessResult result = mustRun(shell("exec sleep 60"), ctx);
  cancel();
  EXPECT_TRUE(result.Terminated);
  EXPECT_FALSE(result.Killed);
  EXPECT_EQ(result.Status.Signal, SIGTERM);
  EXPECT_TRUE(Is(result.ContextErr, ErrDeadlineExceeded()));
  // The unsuccessful status takes precedence over ContextErr in Err.
  EXPECT_EQ(result.Err().Message(), "signal: terminated");
}

// Starts a shell that ignores SIGTERM and announces it, on a context whose
// grace timer runs on `clock`; returns once the shell is ready.
std::unique_ptr<Process> startStubborn(const Context& ctx, ProcessGroup group) {
  // Shared with the callback, which is stored with the child's output sink and may outlive this
  // function.
  auto ready = std::make_shared<std::promise<void>>();
  // An ignored signal stays ignored across exec, so sleep is as deaf to SIGTERM as the shell was.
  Command cmd = shell("trap '' TERM; echo ready; exec sleep 60");
  cmd.Group = group;
  cmd.Stdout = Output::Lines([ready](std::string_view line) {
    if (line == "ready") ready->set_value();
  });
  Result<std::unique_ptr<Process>> process = Process::Start(ctx, std::move(cmd));
  if (!process) return nullptr;
  // Without this wait, a cancel could deliver SIGTERM before the trap is set and end the shell at
  // once.
  ready->get_future().wait();
  return *std::move(process);
}

TEST(Process, CancelSendsTermThenKillAfterGraceOnTheContextClock) {
  FakeClock clock;
  // The cancellable context below takes its clock from this parent. The one-hour deadline lies far
  // beyond the 3 seconds advanced, so the context ends by cancel alone.
  auto [timed, stop] = WithTimeout(Background(), 1h, &clock);
  auto [ctx, cancel] = WithCancel(timed);
  std::unique_ptr<Process> process = startStubborn(ctx, ProcessGroup::New);
  ASSERT_NE(process, nullptr);
  cancel();  // SIGTERM, which the shell ignores; the grace timer is now armed
  // Exactly the default KillGrace, so the timer expires and SIGKILL follows.
  clock.Advance(3s);
  ProcessResult result = process->Wait();
  stop();
  EXPECT_TRUE(result.Terminated);
  EXPECT_TRUE(result.Killed);
  EXPECT_EQ(result.Status.Signal, SIGKILL);
  EXPECT_TRUE(Is(result.ContextErr, ErrCanceled()));
}

TEST(Process, WaitDelayEndsTheWaitForOutputHeldByAGrandchild) {
  FakeClock clock;
  auto [ctx, stop] = WithTimeout(Background(), 1h, &clock);
  // The background sleep inherits the output pipes and holds them open after the shell has exited.
  Command cmd = shell("sleep 60 & echo started");
  cmd.Group = ProcessGroup::New;
  cmd.WaitDelay = 2s;
  Result<std::unique_ptr<Process>> process = Process::Start(ctx, std::move(cmd));
  ASSERT_TRUE(process);
  // Advancing before the delay is armed would start it from the later time, and with no further
  // advance Wait would not return until sleep ended.
  clock.BlockUntilPending(2);  // the deadline, then the delay armed once the shell exited
  clock.Advance(2s);
  ProcessResult result = (*process)->Wait();
  EXPECT_TRUE(result.Status.Success());
  EXPECT_EQ(result.Stdout, "started\n");
  EXPECT_TRUE(result.OutputLeftOpen);
  EXPECT_TRUE(Is(result.Err(), ErrWaitDelay()));
  // The group outlives its leader as long as sleep is in it; this signal also cleans up that
  // sleep.
  EXPECT_TRUE((*process)->SignalGroup(SIGKILL)) << "the grandchild is still in the group";
  stop();
}

TEST(Process, SignalGroupNeedsAGroupOfItsOwn) {
  Result<std::unique_ptr<Process>> process =
      Process::Start(Background(), Command{.Path = "/bin/true"});
  ASSERT_TRUE(process);
  // The child shares the test's own group, so a signal sent there would hit the test process too;
  // the call must fail instead.
  EXPECT_FALSE((*process)->SignalGroup(SIGTERM));
  (*process)->Wait();
}

}  // namespace
}  // namespace base
