/*
 * Turns a task's terminal record into an open terminal window. openTaskTerminal reads the record
 * on a background task, attachCommand builds the shell command or gives the reason for refusing,
 * and openInTerminal writes attachScript's text to a fresh temporary file and hands it to Ghostty
 * or Terminal. The names, program path and SSH alias enter the command without escaping, so the
 * patterns below must accept them first. The outcome comes back through uiUpdate into the taskTerm
 * fields of App.
 */
#include "apps/mac/task/task_terminal.h"

#include <re2/re2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "apps/mac/locales/deferred.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav_words.h"
#include "apps/mac/shell/app.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/os_error.h"
#include "base/process.h"
#include "base/system_tools.h"
#include "base/unicode_space.h"
#include "base/url.h"

namespace kuvo::mac {

namespace {

// Up to 32 characters from a lower-case letter on: t1 passes, T1 and s'1 do not. Allowing spaces
// or quotes here would change how the shell splits the command.
const RE2& terminalNamePattern() {
  static const RE2* re = new RE2("[a-z][a-z0-9_-]{0,31}");
  return *re;
}
// Absolute paths without spaces or quotes: /opt/zz/bin/zz passes, /opt/z z/zz does not.
const RE2& programPathPattern() {
  static const RE2* re = new RE2("/[A-Za-z0-9._/-]+");
  return *re;
}
// The first character must be a letter or digit, so ssh cannot read the alias as an option such as
// -oProxyCommand=x.
const RE2& sshAliasPattern() {
  static const RE2* re = new RE2("[A-Za-z0-9][A-Za-z0-9._-]{0,62}");
  return *re;
}

// FullMatch anchors both ends; a partial match would accept "t1 x" for its first two characters.
bool wholeMatch(std::string_view text, const RE2& re) { return RE2::FullMatch(text, re); }

std::string lowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A text in single quotes for zsh; a quote inside closes, escapes and reopens.
std::string singleQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The folder as the path of a file URL: each segment escaped, slashes kept.
std::string urlPath(std::string_view folder) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t slash = folder.find('/', start);
    out += base::PathEscape(
        folder.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

std::string tempFolder() {
  // An empty TMPDIR counts as unset, since it would make the script's path relative.
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && *dir != 0) return dir;
  return "/tmp";
}

// A script file that did not exist before, made as mkstemps makes one; its
// open descriptor is written and closed, the name never opened again.
struct scriptFile {
  int fd = -1;
  std::string path;
};

base::Result<scriptFile> newScriptFile(std::string_view terminal) {
  constexpr std::string_view kSuffix = ".command";
  std::string name = base::filepath::Join(
      {tempFolder(), "kuvo-attach-" + std::string(terminal) + "-XXXXXX" + std::string(kSuffix)});
  // mkstemps replaces the six X in place, so it needs a writable, zero-ended copy. The suffix
  // length of 8 makes it leave .command alone.
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back(0);
  int fd = ::mkstemps(buf.data(), static_cast<int>(kSuffix.size()));
  if (fd < 0) return base::Fail(base::NewOSError("open", name, errno));
  return scriptFile{fd, std::string(buf.data())};
}

base::Error writeAll(const scriptFile& f, std::string_view bytes) {
  // write may take only part of the bytes, so the loop goes on with the rest and repeats a call
  // that a signal interrupted.
  while (!bytes.empty()) {
    ssize_t n = ::write(f.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::NewOSError("write", f.path, errno);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace

std::pair<std::string, std::string> attachCommand(const zibapi::TaskTerminal& record,
                                                  std::string_view localHost) {
  const std::optional<zibapi::TaskTerminalAttach>& a = record.Attach;
  if (!a || !a->Bin || !wholeMatch(record.Terminal, terminalNamePattern()) ||
      !wholeMatch(a->Session, terminalNamePattern()) ||
      !wholeMatch(*a->Bin, programPathPattern())) {
    return {"", locales::Message("taskTerminalNoAttach")};
  }
  // Holds for tasks on a remote machine too, as Machine is looked at only later. An empty record
  // host is refused even if localHost is also empty: two unknown names are not a match.
  if (record.Host.empty() || lowerASCII(record.Host) != lowerASCII(localHost)) {
    return {"", locales::Message("taskTerminalOtherMac", record.Host)};
  }
  std::string inner = "HC_SESSION=" + a->Session + " " + *a->Bin + " attach " + record.Terminal;
  // exec expects a program, not an assignment, so env sets HC_SESSION here. Over SSH the remote
  // shell reads the assignment itself.
  if (!record.Machine) return {"exec env " + inner, ""};
  if (a->SSH && wholeMatch(*a->SSH, sshAliasPattern())) {
    // -t requests a terminal, which ssh does not allocate by default for a command. None of the
    // checked parts of inner can hold a quote that would end the quoting.
    return {"exec /usr/bin/ssh -t " + *a->SSH + " '" + inner + "'", ""};
  }
  return {"", locales::Message("taskTerminalMachineGone", *record.Machine)};
}

std::string localHost() {
  // The last byte is kept out of the size passed on, so a cut name still ends in zero.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  std::string host(name);
  if (host.size() > 5 && host.ends_with(".local")) host.resize(host.size() - 6);
  return host;
}

std::string attachScript(std::string_view command, std::string_view terminal,
                         std::string_view folder) {
  std::string s = "#!/bin/zsh\n";
  // Removal comes first because the command at the end replaces the shell through exec, and no
  // later line would run.
  s += "rm -f \"$0\"\n";
  s += "unset HC_SCOPE HC_TERMINAL_ID HC_TERMINAL_SOCKET HC_SESSION\n";
  // A relative or missing folder drops the whole line and the command still runs. The && reports
  // the folder to the terminal only after cd has worked.
  if (folder.starts_with('/') && base::IsDirectory(folder)) {
    s += "cd " + singleQuoted(folder) + " && printf '\\e]7;file://%s%s\\a' \"$HOST\" " +
         singleQuoted(urlPath(folder)) + "\n";
  }
  s += "printf '\\e]0;%s\\a' " + std::string(terminal) + "\n";
  s += "echo " + singleQuoted(locales::TaskTerminalDetachHint()) + "\n";
  s += std::string(command) + "\n";
  return s;
}

std::string_view ghosttyScript() {
  // Folder and script path arrive as arguments, so neither needs AppleScript quoting. An empty
  // folder leaves Ghostty's own default in place.
  return "on run argv\n"
         "\ttell application \"Ghostty\"\n"
         "\t\tset cfg to new surface configuration\n"
         "\t\tif item 1 of argv is not \"\" then set initial working directory of cfg to item 1 "
         "of argv\n"
         "\t\tset command of cfg to item 2 of argv\n"
         "\t\tnew window with configuration cfg\n"
         "\t\tactivate\n"
         "\tend tell\n"
         "end run";
}

base::Error openInTerminal(const base::Context& ctx, std::string_view command,
                           std::string_view terminal, std::string_view folder) {
  // The name becomes part of the file name and stands unquoted in the script's title line.
  if (!wholeMatch(terminal, terminalNamePattern())) {
    return base::Error::New("invalid terminal name");
  }
  base::Result<scriptFile> made = newScriptFile(terminal);
  if (!made) return made.error();
  const std::string& path = made->path;
  if (base::Error err = writeAll(*made, attachScript(command, terminal, folder))) {
    ::close(made->fd);
    (void)base::Remove(path);
    return err;
  }
  // Closed before the launch so the script is complete when it runs; close can also report a
  // failed write.
  if (::close(made->fd) != 0) {
    base::Error err = base::NewOSError("close", path, errno);
    (void)base::Remove(path);
    return err;
  }
  // mkstemps creates the file without execute permission, which running it needs.
  if (::chmod(path.c_str(), 0700) != 0) {
    base::Error err = base::NewOSError("chmod", path, errno);
    (void)base::Remove(path);
    return err;
  }
  std::string script = base::filepath::Clean(path);
  base::Command cmd{.Path = "/usr/bin/open", .Args = {"-a", "Terminal", script}};
  if (base::SystemAppPresent("/Applications/Ghostty.app")) {
    std::string dir = folder.starts_with('/') ? std::string(folder) : "";
    cmd = base::Command{.Path = "/usr/bin/osascript",
                        .Args = {"-e", std::string(ghosttyScript()), dir, script}};
  }
  cmd.Stdout = base::Output::Capture();
  cmd.Stderr = base::Output::SameAsStdout();
  base::Result<base::ProcessResult> ran = base::Run(ctx, std::move(cmd));
  base::Error err = ran ? ran->Err() : ran.error();
  // After a successful launch the file stays, because the tool may return before the script has
  // started; the script removes itself.
  if (!err) return {};
  (void)base::Remove(path);
  std::string output = ran ? std::string(base::TrimSpace(ran->Stdout)) : "";
  return base::Errorf("{} {}", err.Message(), output);
}

void App::openTaskTerminal(int64_t taskID, const std::string& dir) {
  if (state == nullptr) return;
  taskTermOpening = taskID;
  taskTermErrID = 0;
  taskTermErr.clear();
  run([this, taskID, dir] {
    base::Context ctx = context();
    std::string message;
    base::Result<zibapi::TaskTerminal> record = state->ReadTaskTerminal(ctx, taskID);
    if (!record) {
      message = locales::Message("taskTerminalReadFailed", record.error().Message());
    } else if (record->State != "live") {
      message = locales::Message("taskTerminalNotRunning", taskStatusWord(record->Status));
    } else {
      auto [command, problem] = attachCommand(*record, localHost());
      message = problem;
      if (problem.empty()) {
        // dir is a folder on this Mac and means nothing on a remote machine.
        std::string folder = record->Machine ? "" : dir;
        if (base::Error err = openInTerminal(ctx, command, record->Terminal, folder)) {
          message = locales::Message("taskTerminalOpenFailed", err.Message());
        }
      }
    }
    uiUpdate([this, taskID, message] {
      // Another task's launch may have taken over the marker meanwhile, so only the launch that
      // still owns it clears it.
      if (taskTermOpening == taskID) taskTermOpening = 0;
      if (message.empty()) return;
      taskTermErrID = taskID;
      taskTermErr = message;
    });
  });
}

}  // namespace kuvo::mac
