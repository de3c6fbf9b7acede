// How the guide runs outside programs: a clean environment, its own process
// group held by a placeholder, a bounded shutdown, output turned into
// progress lines, the install scripts with their retries, the sign-ins, and
// Claude Code's onboarding flag.

#include <re2/re2.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <nlohmann/json.hpp>

#include "apps/mac/internal/firstrun/guide.h"
#include "apps/mac/internal/firstrun/mirror.h"
#include "apps/mac/locales/deferred.h"
#include "base/ascii.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/json_raw.h"
#include "base/print_once.h"
#include "base/process.h"
#include "base/random.h"
#include "base/url.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::firstrun {

namespace {

using namespace std::chrono_literals;

constexpr size_t kMaxLine = 256 << 10;
constexpr size_t kKeptLines = 12;

// The install script. "$1" is the script address, "$2" the shell that runs
// it. Only HTTPS is accepted, for the first request and every redirect, with
// certificate checks on: the fetched script runs with nothing else to vouch
// for it.
constexpr std::string_view kInstallScript = R"sh(set -o pipefail
case "$1" in
  https://*) ;;
  *) echo "kuvo: $1 is not an https address" >&2; exit 64 ;;
esac
script=$(curl -fsSL --proto '=https' --proto-redir '=https' "$1") || exit $?
case "$script" in
  '#!'*) ;;
  *) echo "kuvo: $1 gave a web page, not an installer" >&2; exit 65 ;;
esac
printf '%s\n' "$script" | "$2"
exit $?
)sh";

bool containsFold(std::string_view hay, std::string_view needle) {
  return base::ToLowerASCII(hay).find(needle) != std::string::npos;
}

// "a" followed somewhere by "b", ignoring case.
bool followedBy(const std::string& lower, std::string_view a, std::string_view b) {
  size_t at = lower.find(a);
  return at != std::string::npos && lower.find(b, at + a.size()) != std::string::npos;
}

}  // namespace

// ---- output lines ----

std::string cleanLine(std::string_view raw) {
  static const re2::RE2 escapes(
      "\x1b\\[[0-9;?]*[ -/]*[@-~]|\x1b\\][^\x07\x1b]*(?:\x07|\x1b\\\\)|\x1b[()][A-Za-z0-9]");
  std::string s(raw);
  re2::RE2::GlobalReplace(&s, escapes, "");
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x08 || (u >= 0x0B && u <= 0x1F) || u == 0x7F) continue;
    out.push_back(c);
  }
  return std::string(base::TrimASCIISpace(out));
}

void lineReader::feed(std::string_view bytes) {
  if (overflow_) return;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      flush();
      continue;
    }
    pending_.push_back(c);
    if (pending_.size() > kMaxLine) {
      // A line past the limit stops the reader; the rest is read and dropped.
      overflow_ = true;
      pending_.clear();
      return;
    }
  }
}

void lineReader::finish() {
  if (!overflow_) flush();
}

void lineReader::flush() {
  std::string cleaned = cleanLine(pending_);
  pending_.clear();
  if (!cleaned.empty()) emit_(std::move(cleaned));
}

// ---- child processes ----

std::vector<std::string> Guide::env() const {
  std::vector<std::string> out;
  for (std::string& entry : base::Environ()) {
    std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    if (name == "PATH" || name == "HOME" || name == "ZIB_HOME" || name == "ZIB_AGENT_TOKEN" ||
        name == "ZIB_LANG" || name.starts_with("HC_") || name.starts_with("NODE_")) {
      continue;
    }
    out.push_back(std::move(entry));
  }
  std::string locale = orvo::i18n::Locale();
  out.push_back("HOME=" + home);
  out.push_back("PATH=" + o.Path);
  out.push_back("CODEX_NON_INTERACTIVE=1");
  out.push_back(std::string("ZIB_LANG=") +
                (locale.size() >= 2 && locale.starts_with("en") ? "en" : "zh-Hans"));
  return out;
}

base::Result<void> Guide::exec(const base::Context& ctx, const Child& child,
                               std::function<void(std::string_view)> onOutput,
                               std::function<void(base::Process*)> started) {
  if (ctx.Done()) return base::Fail(ctx.Err());
  // The placeholder leads the group and lives until its input closes, so the
  // group outlives the child and everything the child left behind.
  base::Result<std::unique_ptr<base::Process>> holder =
      base::Process::Start(base::Background(), base::Command{.Path = "/bin/cat",
                                                             .Env = base::Environment::Replace({}),
                                                             .Stdin = base::Input::Pipe(),
                                                             .Group = base::ProcessGroup::New});
  if (!holder) return base::Fail(holder.error());
  auto releaseHolder = [&] {
    (*holder)->CloseStdin();
    (void)(*holder)->Wait();
  };
  base::Command cmd{.Path = child.Path,
                    .Args = child.Args,
                    .Env = base::Environment::Replace(env()),
                    .Dir = home,
                    .Group = base::ProcessGroup::Join,
                    .GroupID = (*holder)->Pid(),
                    .KillGrace = base::Duration::zero(),
                    .WaitDelay = 2s};
  if (child.pipe) {
    cmd.Stdin = base::Input::Pipe();
  } else if (!child.Stdin.empty()) {
    cmd.Stdin = base::Input::Bytes(child.Stdin);
  }
  if (onOutput) {
    cmd.Stdout = base::Output::Stream(onOutput);
    if (!child.stdoutOnly) cmd.Stderr = base::Output::SameAsStdout();
  }
  base::Result<std::unique_ptr<base::Process>> proc =
      base::Process::Start(base::Background(), std::move(cmd));
  if (!proc) {
    releaseHolder();
    return base::Fail(proc.error());
  }
  base::Process* p = proc->get();
  if (started) started(p);

  struct slot {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<base::Error> result;
  };
  auto done = std::make_shared<slot>();
  std::thread waiter([p, done] {
    base::ProcessResult r = p->Wait();
    std::lock_guard lock(done->mu);
    done->result = r.Err();
    done->cv.notify_all();
  });
  auto stopWatch = ctx.AfterDone([done] {
    std::lock_guard lock(done->mu);
    done->cv.notify_all();
  });
  auto finished = [&](std::unique_lock<std::mutex>& lock, std::optional<base::Duration> limit) {
    if (!limit) {
      done->cv.wait(lock, [&] { return done->result.has_value(); });
      return true;
    }
    return done->cv.wait_for(lock, *limit, [&] { return done->result.has_value(); });
  };
  base::Error answer;
  {
    std::unique_lock lock(done->mu);
    done->cv.wait(lock, [&] { return done->result.has_value() || ctx.Done(); });
    if (done->result && !ctx.Done()) {
      answer = *done->result;
      if (answer && base::Is(answer, base::ErrWaitDelay())) answer = base::Error();
    } else {
      lock.unlock();
      (void)(*holder)->SignalGroup(SIGTERM);
      lock.lock();
      if (!finished(lock, 3s)) {
        lock.unlock();
        (void)(*holder)->SignalGroup(SIGKILL);
        lock.lock();
        finished(lock, std::nullopt);
      }
      lock.unlock();
      (void)(*holder)->SignalGroup(SIGKILL);
      answer = ctx.Err();
    }
  }
  stopWatch();
  waiter.join();
  // The process goes with this function: whoever was handed it lets go
  // first, as a run's last output line is read out only after this returns.
  if (started) started(nullptr);
  releaseHolder();
  if (answer) return base::Fail(answer);
  return base::Ok();
}

base::Result<void> Guide::run(const base::Context& ctx, const Child& child,
                              std::function<void(const std::string&)> onLine,
                              std::function<void(base::Process*)> started) {
  {
    std::lock_guard lock(mu);
    lines.clear();
  }
  lineReader reader([&](std::string l) {
    {
      std::lock_guard lock(mu);
      lines.push_back(l);
      if (lines.size() > kKeptLines) lines.erase(lines.begin());
    }
    if (onLine) onLine(l);
  });
  base::Result<void> r = exec(
      ctx, child, [&](std::string_view chunk) { reader.feed(chunk); }, std::move(started));
  // The output has closed (or its delay ran out) once exec returns.
  reader.finish();
  return r;
}

void Guide::line(const std::string& text) {
  update([&](Snapshot& s) { s.Line = text; });
}

std::string Guide::why() {
  std::lock_guard lock(mu);
  for (const std::string& l : lines) {
    if (l.find("✗") != std::string::npos || containsFold(l, "error")) return l;
  }
  if (!lines.empty()) return lines.back();
  return locales::Text(locales::Message("firstrunNoOutput"));
}

// ---- installing ----

std::optional<std::string> downloadTrouble(std::string_view line) {
  if (line.find("gave a web page, not an installer") != std::string_view::npos) return "refused";
  static const re2::RE2 curlCode(R"(curl: \((\d+)\))");
  int code = 0;
  if (!re2::RE2::PartialMatch(line, curlCode, &code)) return std::nullopt;
  switch (code) {
    case 5:
    case 6:
    case 7:
    case 28:
    case 35:
    case 52:
    case 55:
    case 56:
      return "network";
    case 22: {
      static const re2::RE2 status(R"(returned error: (\d{3}))");
      std::string st;
      if (!re2::RE2::PartialMatch(line, status, &st)) return std::nullopt;
      if (st[0] == '5') return "server";
      if (st == "403" || st == "451") return "refused";
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::string> Guide::trouble() {
  std::lock_guard lock(mu);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (std::optional<std::string> c = downloadTrouble(*it)) return c;
  }
  return std::nullopt;
}

std::string host(const Tool& tool) {
  base::Result<base::URL> u = base::ParseURL(tool.Script);
  if (!u || u->Host.empty()) return std::string(tool.Script);
  return u->Hostname();
}

namespace {

std::string installError(const Tool& tool, const std::string& why,
                         const std::optional<std::string>& cls) {
  std::string label(tool.Label);
  if (!cls) return locales::Text(locales::Message("firstrunInstallFailed", label, why));
  std::string_view key = *cls == "server"    ? "firstrunDownloadServer"
                         : *cls == "network" ? "firstrunDownloadNetwork"
                                             : "firstrunDownloadRegion";
  std::string classText = locales::Text(locales::Message(key, host(tool)));
  return locales::Text(locales::Message("firstrunInstallDetail", label, classText, why));
}

std::string mirrorError(const Tool& tool, const std::string& why, const base::Error& err,
                        bool verification) {
  std::string label(tool.Label);
  std::string text = locales::ErrorText(err);
  if (verification) {
    return locales::Text(
        locales::Message("firstrunMirrorVerificationFailed", label, host(tool), text));
  }
  return locales::Text(locales::Message("firstrunDownloadsFailed", label, host(tool), why, text));
}

}  // namespace

base::Result<void> Guide::installOnce(const base::Context& ctx, const Tool& tool) {
  auto [limited, release] = base::WithTimeout(ctx, 15min);
  base::Result<void> r = run(limited,
                             Child{.Path = "/bin/bash",
                                   .Args = {"-c", std::string(kInstallScript), "install",
                                            std::string(tool.Script), std::string(tool.Shell)}},
                             [this](const std::string& l) { line(l); });
  release();
  return r;
}

base::Result<void> Guide::install(const base::Context& ctx, const Tool& tool) {
  for (int attempt = 1;; ++attempt) {
    base::Result<void> r = installOnce(ctx, tool);
    if (r || ctx.Done()) return r;
    std::string w = why();
    std::optional<std::string> cls = downloadTrouble(w);
    if (const mirror* m = mirrorOf(tool.Name); m && trouble()) {
      base::Result<void> got = fromMirror(ctx, tool, *m);
      if (got || ctx.Done()) return got;
      if (isCheckError(got.error()))
        return base::Fail(base::Errorf("{}", mirrorError(tool, w, got.error(), true)));
      if (attempt >= 3)
        return base::Fail(base::Errorf("{}", mirrorError(tool, w, got.error(), false)));
    } else if (!cls || attempt >= 3) {
      return base::Fail(base::Errorf("{}", installError(tool, w, cls)));
    }
    int seconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(o.Again).count());
    update([&](Snapshot& s) {
      s.Line = locales::Message("firstrunInstallRetry", std::string(tool.Label), seconds,
                                attempt + 1, 3);
    });
    if (auto slept = sleep(ctx, o.Again); !slept) return slept;
  }
}

// ---- signing in ----

bool Guide::signedIn(const base::Context& ctx, const Agent& agent) {
  std::string path = find(ToolOf(agent));
  if (path.empty()) return false;
  auto [limited, release] = base::WithTimeout(ctx, 20s);
  base::Result<void> r;
  if (agent == "codex") {
    r = exec(limited, Child{.Path = path, .Args = {"login", "status"}});
    release();
    return r.has_value();
  }
  std::string out;
  std::mutex outMu;
  r = exec(limited, Child{.Path = path, .Args = {"auth", "status", "--json"}, .stdoutOnly = true},
           [&](std::string_view chunk) {
             std::lock_guard lock(outMu);
             if (out.size() < (1 << 20)) out.append(chunk);
           });
  release();
  if (limited.Done() && !ctx.Done() && !r) return false;
  base::Result<std::vector<base::RawMember>> members = base::RawMembers(out);
  if (!members) return false;
  const base::RawMember* logged = base::FindRawMember(*members, "loggedIn");
  return logged && logged->value == "true";
}

base::Result<void> Guide::signIn(const base::Context& ctx, const Agent& agent) {
  if (!signedIn(ctx, agent)) {
    if (ctx.Done()) return base::Fail(ctx.Err());
    if (auto r = login(ctx, agent); !r) return r;
  }
  if (agent == "claude") return claudeOnboarded(home);
  return base::Ok();
}

base::Result<void> Guide::login(const base::Context& ctx, const Agent& agent) {
  std::string path = find(ToolOf(agent));
  std::vector<std::string> args = agent == "codex" ? std::vector<std::string>{"login"}
                                                   : std::vector<std::string>{"auth", "login"};
  auto [limited, release] = base::WithTimeout(ctx, 15min);

  // The running command's process, for the pasted code.
  struct shared {
    std::mutex mu;
    base::Process* proc = nullptr;
    bool ended = false;
    std::condition_variable cv;
    std::optional<base::Result<void>> result;
  };
  auto sh = std::make_shared<shared>();
  {
    std::lock_guard lock(mu);
    answer = [sh](std::string_view code) -> base::Result<void> {
      std::lock_guard lock(sh->mu);
      if (!sh->proc || sh->ended) return base::Fail(base::Errorf("the sign-in has ended"));
      return sh->proc->WriteStdin(std::string(code) + "\n");
    };
  }
  std::thread task([&, sh, limited] {
    static const re2::RE2 address(R"((https://[^\s"'<>]+))");
    base::Result<void> r = run(
        limited, Child{.Path = path, .Args = args, .pipe = true},
        [&](const std::string& l) {
          std::string url;
          bool found = re2::RE2::PartialMatch(l, address, &url);
          std::string lower = base::ToLowerASCII(l);
          bool asks = followedBy(lower, "paste", "code") || followedBy(lower, "code", "paste") ||
                      followedBy(lower, "enter", "code");
          update([&](Snapshot& s) {
            s.Line = l;
            if (found) s.LoginURL = url;
            if (asks) s.AsksCode = true;
          });
        },
        [sh](base::Process* p) {
          std::lock_guard lock(sh->mu);
          sh->proc = p;
        });
    std::lock_guard lock(sh->mu);
    sh->ended = true;
    sh->proc = nullptr;
    sh->result = r;
    sh->cv.notify_all();
  });
  auto leave = [&] {
    {
      std::lock_guard lock(mu);
      answer = nullptr;
    }
    release();
    task.join();
  };
  for (;;) {
    {
      std::unique_lock lock(sh->mu);
      sh->cv.wait_for(lock, o.Poll, [&] { return sh->result.has_value(); });
      if (sh->result) break;
    }
    if (ctx.Done()) {
      leave();
      return base::Fail(ctx.Err());
    }
    if (signedIn(ctx, agent)) {
      leave();
      return base::Ok();
    }
  }
  base::Result<void> r = *sh->result;
  bool timedOut = limited.Done() && !ctx.Done();
  leave();
  if (signedIn(ctx, agent)) return base::Ok();
  if (ctx.Done()) return base::Fail(ctx.Err());
  if (timedOut) return base::Fail(locales::NewError("firstrunLoginTimeout"));
  if (r) return base::Fail(locales::NewError("firstrunLoginClosed"));
  return base::Fail(locales::NewError("firstrunLoginFailed", why()));
}

// ---- Claude Code's settings ----

base::Result<void> claudeOnboarded(std::string_view home) {
  std::string path = base::filepath::Join({home, ".claude.json"});
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    path = real;
    ::free(real);
  }
  // A pipe is not opened: that would wait for a writer, and the setup run
  // with it, past any Back.
  if (base::Result<base::FileInfo> info = base::Stat(path);
      info && !info->IsRegular() && !info->IsDirectory())
    return base::Fail(locales::NewError("firstrunClaudeConfigUnreadable"));
  base::FileMode mode = 0600;
  std::string text = "{}";
  base::Result<std::string> read = base::ReadFile(path);
  if (read) {
    text = *read;
    if (base::Result<base::FileInfo> info = base::Stat(path)) mode = info->Permissions();
  } else if (!base::Is(read.error(), base::ErrNotExist())) {
    return base::Fail(read.error());
  }
  base::Result<std::vector<base::RawMember>> members = base::RawMembers(text);
  if (!members) return base::Fail(locales::NewError("firstrunClaudeConfigUnreadable"));
  const base::RawMember* done = base::FindRawMember(*members, "hasCompletedOnboarding");
  // Only an exact member counts; FindRawMember also matches other cases.
  for (const base::RawMember& m : *members) {
    if (m.key == "hasCompletedOnboarding") done = &m;
  }
  if (done && done->key == "hasCompletedOnboarding" && done->value == "true") return base::Ok();

  // Members by name; a repeated name keeps its last value, as a decoder does.
  std::map<std::string, std::string> sorted;
  for (const base::RawMember& m : *members) {
    base::Result<std::string> compact = base::CompactJSON(m.value, base::EscapeHTML::No);
    if (!compact) return base::Fail(locales::NewError("firstrunClaudeConfigUnreadable"));
    sorted[m.key] = *compact;
  }
  sorted["hasCompletedOnboarding"] = "true";
  std::string compact = "{";
  for (const auto& [key, value] : sorted) {
    if (compact.size() > 1) compact += ",";
    nlohmann::json name = key;
    compact += name.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ":" + value;
  }
  compact += "}";
  std::string out = base::IndentJSON(compact, "", "  ") + "\n";

  std::string dir = base::filepath::Dir(path);
  base::Result<std::string> suffix = base::RandomBase32(10);
  if (!suffix) return base::Fail(suffix.error());
  std::string tmp = base::filepath::Join({dir, ".claude.json.kuvo-" + *suffix});
  base::Result<base::File> f = base::File::CreateExclusive(tmp, 0600);
  if (!f) return base::Fail(f.error());
  auto fail = [&](base::Error err) -> base::Result<void> {
    (void)base::Remove(tmp);
    return base::Fail(std::move(err));
  };
  if (auto w = f->Write(out); !w) return fail(w.error());
  if (auto c = f->Chmod(mode); !c) return fail(c.error());
  if (auto c = f->Close(); !c) return fail(c.error());
  if (auto r = base::Rename(tmp, path); !r) return fail(r.error());
  return base::Ok();
}

}  // namespace kuvo::firstrun
