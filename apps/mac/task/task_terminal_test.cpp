// Opening a task's terminal: the attach command and its refusals, the
// script to the byte, the script run by zsh, and the launch in Terminal or
// Ghostty through the stand-ins of open and osascript.

#include "apps/mac/task/task_terminal.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "apps/mac/locales/deferred.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_test_engine.h"
#include "base/files.h"
#include "base/json.h"
#include "base/process.h"

namespace kuvo::mac {
namespace {

// A record that attachCommand accepts as it stands when the local host is studio and bin fits the
// path pattern. Without Machine it counts as a task on this Mac.
zibapi::TaskTerminal liveRecord(std::string bin) {
  return zibapi::TaskTerminal{
      .State = "live",
      .Terminal = "t1",
      .Host = "studio",
      .Attach = zibapi::TaskTerminalAttach{.Session = "s1", .Bin = std::move(bin)}};
}

// Sets an environment variable for the life of the object.
class scopedEnv {
 public:
  scopedEnv(const char* name, const std::string& value) : name_(name) {
    // old_ stays empty only if the variable was unset, so the destructor can tell unset from set
    // to an empty text.
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~scopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<std::string> filesIn(const std::string& dir) {
  // -A lists dot files too but not the folder's own . and .. entries. An empty result can also
  // mean that ls could not be run.
  base::Result<base::ProcessResult> ls = base::Run(
      base::Background(),
      base::Command{.Path = "/bin/ls", .Args = {"-A", dir}, .Stdout = base::Output::Capture()});
  std::vector<std::string> out;
  if (!ls) return out;
  size_t start = 0;
  while (start < ls->Stdout.size()) {
    size_t nl = ls->Stdout.find('\n', start);
    out.push_back(ls->Stdout.substr(start, nl - start));
    // ls ends each name with a newline, so the step past the last one reaches the end of the text
    // and stops the loop.
    start = nl + 1;
  }
  return out;
}

TEST(AttachCommand, CommandsAndProblems) {
  // Problems are deferred texts that locales::Text puts into words, so the language must be fixed
  // for the comparisons.
  locales::ScopedLocale english{"en"};
  struct attachCase {
    const char* name;
    // Each case changes one working record, so a refusal can be traced to that change.
    std::function<void(zibapi::TaskTerminal&)> change;
    std::string local;
    std::string wantCommand;
    std::string wantProblem;
  };
  std::vector<attachCase> cases{
      {"on this Mac", [](zibapi::TaskTerminal&) {}, "studio",
       "exec env HC_SESSION=s1 /opt/zz/bin/zz attach t1", ""},
      {"an upper-case host", [](zibapi::TaskTerminal& r) { r.Host = "STUDIO"; }, "studio",
       "exec env HC_SESSION=s1 /opt/zz/bin/zz attach t1", ""},
      {"over SSH",
       [](zibapi::TaskTerminal& r) {
         // Machine makes the task remote and SSH says how to reach it. Dropping SSH, or giving it
         // a leading dash, leads to the "no longer set up" problem in later cases.
         r.Machine = "box";
         r.Attach->SSH = "box.lan";
       },
       "studio", "exec /usr/bin/ssh -t box.lan 'HC_SESSION=s1 /opt/zz/bin/zz attach t1'", ""},
      {"a Bin with a space", [](zibapi::TaskTerminal& r) { r.Attach->Bin = "/opt/z z/zz"; },
       "studio", "", "Cannot open it here: Kuvo did not say how to attach to it."},
      {"no Bin", [](zibapi::TaskTerminal& r) { r.Attach->Bin.reset(); }, "studio", "",
       "Cannot open it here: Kuvo did not say how to attach to it."},
      {"a session name with a quote", [](zibapi::TaskTerminal& r) { r.Attach->Session = "s'1"; },
       "studio", "", "Cannot open it here: Kuvo did not say how to attach to it."},
      {"another host", [](zibapi::TaskTerminal&) {}, "laptop", "",
       "Cannot open it here: it runs on another Mac (studio); open it in Kuvo on that Mac."},
      {"a machine without an alias", [](zibapi::TaskTerminal& r) { r.Machine = "box"; }, "studio",
       "", "Cannot open it here: box is no longer set up for task sessions."},
      {"an alias that is not one",
       [](zibapi::TaskTerminal& r) {
         r.Machine = "box";
         r.Attach->SSH = "-oProxyCommand=x";
       },
       "studio", "", "Cannot open it here: box is no longer set up for task sessions."},
  };
  for (const attachCase& c : cases) {
    // A fresh record each time keeps one case's change out of the next.
    zibapi::TaskTerminal r = liveRecord("/opt/zz/bin/zz");
    c.change(r);
    auto [command, problem] = attachCommand(r, c.local);
    EXPECT_EQ(command, c.wantCommand) << c.name;
    EXPECT_EQ(locales::Text(problem), c.wantProblem) << c.name;
  }
}

class AttachScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new folder for each test, removed with its contents in TearDown.
    base::Result<std::string> made = base::MkdirTemp("", "kuvo-term-*");
    ASSERT_TRUE(made);
    dir = *made;
  }
  void TearDown() override { (void)base::RemoveAll(dir); }
  locales::ScopedLocale english{"en"};
  std::string dir;
};

TEST_F(AttachScript, GoldenBytes) {
  // The quote and the space test two encodings of one folder: cd gets it'\''s here for zsh, the
  // file URL gets it%27s%20here.
  std::string quoted = dir + "/it's here";
  ASSERT_TRUE(base::MkdirAll(quoted, 0700));
  // The head and tail are the same in each script below; only the folder line between them and the
  // command at the end vary.
  std::string head =
      "#!/bin/zsh\n"
      "rm -f \"$0\"\n"
      "unset HC_SCOPE HC_TERMINAL_ID HC_TERMINAL_SOCKET HC_SESSION\n";
  std::string tail =
      "printf '\\e]0;%s\\a' t1\n"
      "echo 'Ctrl+\\ detaches; the task goes on.'\n";
  std::string local = "exec env HC_SESSION=s1 /opt/zz/bin/zz attach t1";
  EXPECT_EQ(attachScript(local, "t1", dir), head + "cd '" + dir +
                                                "' && printf '\\e]7;file://%s%s\\a' \"$HOST\" '" +
                                                dir + "'\n" + tail + local + "\n");
  EXPECT_EQ(attachScript(local, "t1", quoted),
            head + "cd '" + dir + "/it'\\''s here' && printf '\\e]7;file://%s%s\\a' \"$HOST\" '" +
                dir + "/it%27s%20here'\n" + tail + local + "\n");
  std::string remote = "exec /usr/bin/ssh -t box.lan 'HC_SESSION=s1 /opt/zz/bin/zz attach t1'";
  // An empty folder, a missing one and a relative one all give the script without its folder line,
  // not an error.
  EXPECT_EQ(attachScript(remote, "t1", ""), head + tail + remote + "\n");
  EXPECT_EQ(attachScript(local, "t1", dir + "/missing"), head + tail + local + "\n");
  EXPECT_EQ(attachScript(local, "t1", "relative/folder"), head + tail + local + "\n");
}

TEST_F(AttachScript, ZshRunsItAndItDeletesItself) {
  if (!base::IsRegularFile("/bin/zsh")) GTEST_SKIP() << "zsh is not installed (tools/setup)";
  std::string program = dir + "/bin/zz";
  ASSERT_TRUE(base::MkdirAll(dir + "/bin", 0700));
  // Stands for the real program and prints its arguments and session, which shows what the command
  // passed through zsh and env.
  ASSERT_TRUE(base::WriteFile(program, "#!/bin/sh\necho \"args=$* session=$HC_SESSION\"\n", 0700));
  // The program path must fit the pattern in attachCommand, so the temporary folder's path may
  // hold only letters, digits, dots, slashes, underscores and hyphens.
  zibapi::TaskTerminal r = liveRecord(program);
  auto [command, problem] = attachCommand(r, "studio");
  ASSERT_EQ(problem, "");
  std::string script = dir + "/attach.command";
  ASSERT_TRUE(base::WriteFile(script, attachScript(command, "t1", dir), 0700));
  base::Command zsh{.Path = "/bin/zsh", .Args = {script}, .Stdout = base::Output::Capture()};
  // Imitates a launch from inside another session. The program must still see s1 and not outer.
  zsh.Env = base::Environment::InheritWith({"HC_SESSION=outer", "HC_SCOPE=outer"});
  base::Result<base::ProcessResult> ran = base::Run(base::Background(), std::move(zsh));
  ASSERT_TRUE(ran);
  EXPECT_FALSE(ran->Err()) << ran->Stdout;
  EXPECT_NE(ran->Stdout.find("\x1b]0;t1\a"), std::string::npos) << "the title";
  EXPECT_NE(ran->Stdout.find("\x1b]7;file://"), std::string::npos) << "the folder";
  EXPECT_NE(ran->Stdout.find("Ctrl+\\ detaches; the task goes on.\n"), std::string::npos);
  EXPECT_NE(ran->Stdout.find("args=attach t1 session=s1\n"), std::string::npos) << ran->Stdout;
  // The script's first command removed it, although the shell was later replaced through exec.
  EXPECT_FALSE(base::PathExists(script)) << "the script deletes itself";
}

TEST_F(AttachScript, LaunchInGhosttyOrTerminal) {
  std::string log = dir + "/calls.jsonl";
  std::string tmp = dir + "/tmp";
  ASSERT_TRUE(base::MkdirAll(tmp, 0700));
  // Sends the script files into a folder of their own, so the files left behind can be counted.
  scopedEnv tmpdir("TMPDIR", tmp);
  scopedEnv calls("KUVO_STANDIN_LOG", log);
  {
    // Set for this block only: the first launch finds Ghostty, the second does not and goes to
    // Terminal.
    scopedEnv apps("KUVO_STANDIN_APPS", "/Applications/Ghostty.app");
    ASSERT_FALSE(openInTerminal(base::Background(), "exec env X", "t1", ""));
  }
  base::Error failed;
  {
    scopedEnv fail("KUVO_STANDIN_FAIL", "open");
    failed = openInTerminal(base::Background(), "exec env X", "t1", "/w");
  }
  // The exit status comes first, then the tool's trimmed output, joined by a space.
  EXPECT_EQ(failed.Message(), "exit status 1 open: failed as told (KUVO_STANDIN_FAIL)");
  std::vector<std::string> left = filesIn(tmp);
  ASSERT_EQ(left.size(), 1u) << "a failed launch leaves no script behind";
  EXPECT_TRUE(left[0].starts_with("kuvo-attach-t1-") && left[0].ends_with(".command")) << left[0];

  base::Result<std::string> text = base::ReadFile(log);
  ASSERT_TRUE(text);
  std::vector<std::vector<std::string>> args;
  size_t start = 0;
  // The log holds one JSON object on each line. Each becomes a list with the tool's name first and
  // its arguments after it.
  while (start < text->size()) {
    size_t nl = text->find('\n', start);
    base::Result<base::Json> line = base::ParseJSON(text->substr(start, nl - start));
    ASSERT_TRUE(line);
    std::vector<std::string> a{(*line)["tool"].get<std::string>()};
    for (const base::Json& v : (*line)["args"]) a.push_back(v.get<std::string>());
    args.push_back(a);
    start = nl + 1;
  }
  ASSERT_EQ(args.size(), 2u);
  // The empty text is the folder and the last entry the script, matching items 1 and 2 of argv in
  // ghosttyScript.
  EXPECT_EQ(args[0], (std::vector<std::string>{"osascript", "-e", std::string(ghosttyScript()), "",
                                               tmp + "/" + left[0]}))
      << "a remote task gives Ghostty the empty folder";
  // The folder /w is not among the arguments: Terminal gets only the script.
  ASSERT_EQ(args[1].size(), 4u);
  EXPECT_EQ((std::vector<std::string>{args[1][0], args[1][1], args[1][2]}),
            (std::vector<std::string>{"open", "-a", "Terminal"}));
  // The path handed to open is known only from the log, and its file must be gone after the
  // failure.
  EXPECT_FALSE(base::PathExists(args[1][3]));
}

class TaskTerminalOpen : public testing::taskViews {};

TEST_F(TaskTerminalOpen, ProblemsBecomeTheTasksMessage) {
  // No terminal is set on the engine yet, so reading the record itself fails. The checks right
  // after the call rely on the fixture finishing the background task before it returns.
  app->openTaskTerminal(7, "/w");
  EXPECT_EQ(locales::Text(app->taskTermErr),
            "Could not read the task's terminal: zibapi: engine unreachable");
  EXPECT_EQ(app->taskTermErrID, 7);
  // The opening marker is cleared after a failure as well.
  EXPECT_EQ(app->taskTermOpening, 0);

  // Any state other than live stops before attachCommand, so this record needs no host or attach
  // data.
  engine->terminal = zibapi::TaskTerminal{.State = "ended", .Status = "closed"};
  app->openTaskTerminal(8, "/w");
  EXPECT_TRUE(locales::Text(app->taskTermErr).starts_with("No terminal running for this task ("))
      << locales::Text(app->taskTermErr);
  EXPECT_EQ(app->taskTermErrID, 8);

  // The record's host is studio, whatever this Mac is called. The program path is checked before
  // the host, so the message is the same on each machine.
  engine->terminal = liveRecord("/opt/z z/zz");
  app->openTaskTerminal(9, "/w");
  EXPECT_EQ(locales::Text(app->taskTermErr),
            "Cannot open it here: Kuvo did not say how to attach to it.");
}

TEST_F(TaskTerminalOpen, ARemoteTaskOpensInGhosttyWithoutAFolder) {
  // An unknown host name would make attachCommand refuse the record, and the rest of the test
  // would say nothing about the folder.
  ASSERT_NE(localHost(), "");
  base::Result<std::string> dir = base::MkdirTemp("", "kuvo-term-*");
  ASSERT_TRUE(dir);
  scopedEnv tmpdir("TMPDIR", *dir);
  scopedEnv calls("KUVO_STANDIN_LOG", *dir + "/calls.jsonl");
  scopedEnv apps("KUVO_STANDIN_APPS", "/Applications/Ghostty.app");
  zibapi::TaskTerminal r = liveRecord("/opt/zz/bin/zz");
  // openTaskTerminal compares with the real host name, so the record must carry it even though the
  // task runs on box.
  r.Host = localHost();
  r.Machine = "box";
  r.Attach->SSH = "box";
  engine->terminal = r;
  // A folder that exists is passed on purpose: if it were not dropped for a remote task, the
  // script would gain a cd line.
  app->openTaskTerminal(10, *dir);
  EXPECT_EQ(app->taskTermErr, "");
  EXPECT_EQ(app->taskTermOpening, 0);
  base::Result<std::string> log = base::ReadFile(*dir + "/calls.jsonl");
  ASSERT_TRUE(log);
  base::Result<base::Json> call = base::ParseJSON(log->substr(0, log->find('\n')));
  ASSERT_TRUE(call);
  EXPECT_EQ((*call)["tool"], "osascript");
  // Arguments 0 and 1 are -e and the AppleScript, so 2 is the folder and 3 the script's path.
  EXPECT_EQ((*call)["args"][2], "") << "the folder names one on this Mac, not on the machine";
  base::Result<std::string> script = base::ReadFile((*call)["args"][3].get<std::string>());
  ASSERT_TRUE(script);
  EXPECT_TRUE(
      script->ends_with("\nexec /usr/bin/ssh -t box 'HC_SESSION=s1 /opt/zz/bin/zz attach t1'\n"));
  EXPECT_EQ(script->find("\ncd "), std::string::npos);
  (void)base::RemoveAll(*dir);
}

}  // namespace
}  // namespace kuvo::mac
