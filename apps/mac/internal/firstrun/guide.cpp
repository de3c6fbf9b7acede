/*
 * Takes a Mac from a fresh install to a listening engine in steps that run on a background task
 * while the UI reads a Snapshot. Choose, ChooseAPI, ChooseFree, Retry and a configured Begin all
 * reach choose, which admits one run at a time and spawns flow. Flow calls steps, which prepares
 * key, tools and sign-in, then start, which writes the configuration and waits for the port.
 * Progress returns through update, which edits the snapshot under mu and calls OnChange after
 * releasing it. A configuration already on disk outranks the user's pick: its agent lands in
 * Fixed, and choose refuses another one.
 */
#include "apps/mac/internal/firstrun/guide.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "apps/mac/locales/deferred.h"
#include "base/ascii.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/print_once.h"

namespace kuvo::firstrun {

namespace {

using namespace std::chrono_literals;

constexpr int kDefaultPort = 8790;

// Whether ~/.zib/config.json exists at all (any kind of entry).
std::string configPath(std::string_view home) {
  return base::filepath::Join({home, ".zib", "config.json"});
}

// A TCP connection to 127.0.0.1:port opens within a second.
bool listening(int port) {
  // The socket is made non-blocking so that connect cannot hold the caller for the system's own
  // long timeout; poll sets the limit of 1000 ms instead.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 1000) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      // A failed connect also ends the wait, so a ready socket proves nothing yet. SO_ERROR tells
      // the cases apart: 0 means connected, ECONNREFUSED means nobody listens.
      ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
  }
  ::close(fd);
  return ok;
}

bool isAgent(std::string_view a) { return a == "claude" || a == "codex"; }

// Whether the application runs from an Applications folder, the system's or
// the user's own.
bool placed(const zibcli::Where& where, std::string_view home) {
  std::string program = where.Program();
  // The trailing slash in both prefixes matters: without it a program under ~/ApplicationsOld/
  // would pass as one under ~/Applications.
  return program.starts_with("/Applications/") ||
         program.starts_with(base::filepath::Join({home, "Applications"}) + "/");
}

}  // namespace

const Tool& CoreTool() {
  // Static, because steps keeps the address of the returned tool while it loops, and the same
  // holds for the tools of ToolOf.
  static const Tool t{"zezur-core", "zezur-core", KUVO_FIRSTRUN_CORE_SCRIPT, "/bin/sh"};
  return t;
}

const Tool& ToolOf(std::string_view agent) {
  static const Tool claude{"claude", "Claude Code", KUVO_FIRSTRUN_CLAUDE_SCRIPT, "/bin/bash"};
  static const Tool codex{"codex", "Codex", KUVO_FIRSTRUN_CODEX_SCRIPT, "/bin/sh"};
  return agent == "codex" ? codex : claude;
}

const FreeSourceInfo& FreeSource() {
  static const FreeSourceInfo f{
      "zev", "小浣熊", "/Applications/商汤小浣熊.app", KUVO_FIRSTRUN_FREE_SITE,
      base::filepath::Join(
          {"Library", "Application Support", "office-raccoon", "agent", "config", "auth.json"})};
  return f;
}

// Reads leniently: a missing, malformed or mistyped part leaves that field at its default, and no
// error is reported. For example agent {kind: "claude", account: "a1"} with accounts {a1: {kind:
// "api"}} and app {port: 9000} gives agent claude, api true, free false, port 9000.
zibConfig readConfig(std::string_view home) {
  zibConfig c;
  // Read on the UI thread at start: anything but a regular file (or a link
  // to one) is no configuration, where opening a pipe would wait for a writer.
  std::string path = configPath(home);
  if (!base::IsRegularFile(path)) return c;
  base::Result<std::string> text = base::ReadFile(path);
  if (!text) return c;
  // The false argument turns parse exceptions off; broken JSON gives a discarded value, which
  // is_object rejects on the next line.
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object()) return c;
  std::string account;
  if (auto a = j.find("agent"); a != j.end() && a->is_object()) {
    // An unknown kind leaves agent empty, which Begin takes as no configured agent and start
    // reports as firstrunAgentMissing.
    if (auto k = a->find("kind"); k != a->end() && k->is_string() && isAgent(k->get<std::string>()))
      c.agent = k->get<std::string>();
    if (auto k = a->find("account"); k != a->end() && k->is_string())
      account = k->get<std::string>();
  }
  // The account name links the two sections: api and free come from the entry the agent points to,
  // not from other accounts in the file.
  if (auto as = j.find("accounts"); !account.empty() && as != j.end() && as->is_object()) {
    if (auto acc = as->find(account); acc != as->end() && acc->is_object()) {
      if (auto k = acc->find("kind"); k != acc->end() && k->is_string())
        c.api = k->get<std::string>() == "api";
      if (auto f = acc->find("free"); f != acc->end() && f->is_string())
        c.free = !f->get<std::string>().empty();
    }
  }
  if (auto app = j.find("app"); app != j.end() && app->is_object()) {
    if (auto p = app->find("port"); p != app->end() && p->is_number_integer()) {
      int64_t port = p->get<int64_t>();
      // A port outside the range, such as 0 or 70000, is ignored and 8790 stays. The check comes
      // before the narrowing to int, and listening relies on the range when it casts to uint16_t.
      if (port >= 1 && port <= 65535) c.port = static_cast<int>(port);
    }
  }
  return c;
}

bool Needed(const zibcli::Where& where) {
  if (!where.Bundled()) return false;
  std::string home = where.HomeDir();
  // Either file missing means setup did not get to its end, so the guide is needed whatever the
  // other one says.
  if (!base::PathExists(configPath(home)) || !base::PathExists(zibcli::DaemonPlist(home))) {
    return true;
  }
  // A free account needs one thing more than the two files: it counts as set up once the probe-ok
  // marker exists.
  if (!readConfig(home).free) return false;
  return !base::PathExists(base::filepath::Join({home, ".zib", "free", "probe-ok"}));
}

std::shared_ptr<Guide> New(Options options) { return std::make_shared<Guide>(std::move(options)); }

// Fills in what the caller left empty or not positive, so the rest of the class can use the
// options without checking them. The home folder comes first because the default search path is
// built from it.
Guide::Guide(Options options) : o(std::move(options)) {
  home = o.Where.HomeDir();
  if (o.Path.empty()) {
    o.Path = base::filepath::Join({home, ".local", "bin"}) +
             ":/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
  }
  if (o.Poll <= base::Duration::zero()) o.Poll = 2s;
  if (o.Wait <= base::Duration::zero()) o.Wait = 90s;
  if (o.Again <= base::Duration::zero()) o.Again = 3s;
  if (o.Registry.empty()) o.Registry = KUVO_FIRSTRUN_REGISTRY;
  if (o.Codesign.empty()) o.Codesign = "/usr/bin/codesign";
}

Guide::~Guide() {
  {
    // Cancel before joining, or the destructor would sit through a whole install or the wait for a
    // sign-in. The lock is released before Join because a running flow needs mu to finish.
    std::lock_guard lock(mu);
    if (cancel) cancel();
  }
  Join();
}

void Guide::Join() {
  // Threads are joined without tasksMu held, so a task may be added meanwhile; the loop goes round
  // until it finds the list empty.
  for (;;) {
    std::vector<task> mine;
    {
      std::lock_guard lock(tasksMu);
      mine.swap(tasks);
    }
    if (mine.empty()) return;
    for (task& t : mine) t.thread.join();
  }
}

// Runs fn on its own thread and records it for Join. The ended flag is set as the thread's last
// act, so a task found ended can be joined almost at once.
void Guide::spawn(std::function<void()> fn) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::vector<task> finished;
  {
    std::lock_guard lock(tasksMu);
    // Tasks that have ended are joined here, so a long session of retries
    // does not keep their threads.
    auto keep = std::partition(tasks.begin(), tasks.end(), [](const task& t) { return !*t.ended; });
    std::move(keep, tasks.end(), std::back_inserter(finished));
    tasks.erase(keep, tasks.end());
    tasks.push_back({std::thread([fn = std::move(fn), ended] {
                       fn();
                       *ended = true;
                     }),
                     ended});
  }
  // Joined after the lock is gone, so other callers of spawn and Join do not wait for it.
  for (task& t : finished) t.thread.join();
}

void Guide::update(const std::function<void(Snapshot&)>& change) {
  {
    std::lock_guard lock(mu);
    change(snap);
  }
  // Called without mu, since OnChange may well call Snap, which takes the same non-recursive
  // mutex.
  if (o.OnChange) o.OnChange();
}

base::Result<void> Guide::sleep(const base::Context& ctx, base::Duration d) {
  // WaitFor returning true means the context ended during the pause; callers pass that error up,
  // which is how a cancelled run leaves its polling loops.
  if (ctx.WaitFor(d)) return base::Fail(ctx.Err());
  return base::Ok();
}

// Returns the first regular file with an execute bit, or an empty string. The core is looked for
// in ~/.local/bin alone, so a copy elsewhere on the search path does not count as installed.
std::string Guide::find(const Tool& tool) const {
  std::vector<std::string> folders;
  if (tool.Name == CoreTool().Name) {
    folders.push_back(base::filepath::Join({home, ".local", "bin"}));
  } else {
    std::string_view rest = o.Path;
    for (;;) {
      // With "/a:/b" the first round takes "/a" and drops three characters; the second finds no
      // colon, takes the whole rest "/b" and stops.
      size_t colon = rest.find(':');
      folders.emplace_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const std::string& folder : folders) {
    std::string candidate = base::filepath::Join({folder, tool.Name});
    base::Result<base::FileInfo> info = base::Stat(candidate);
    if (info && info->IsRegular() && (info->Permissions() & 0111) != 0) return candidate;
  }
  return "";
}

void Guide::Begin(const base::Context& ctx) {
  // Outside an Applications folder the guide stays at step 0: no tool is looked up and no task
  // starts.
  if (!placed(o.Where, home)) {
    update([](Snapshot& s) { s.step = 0; });
    return;
  }
  bool haveCore = !find(CoreTool()).empty();
  bool haveClaude = !find(ToolOf("claude")).empty();
  bool haveCodex = !find(ToolOf("codex")).empty();
  zibConfig c = readConfig(home);
  update([&](Snapshot& s) {
    s.step = 1;
    s.Have["zezur-core"] = haveCore;
    s.Have["claude"] = haveClaude;
    s.Have["codex"] = haveCodex;
  });
  // A configured agent needs no choice, so the run starts by itself. The Fixed fields must be set
  // first because choose reads them, and c.free is handed on because choose refuses a non-free run
  // on a free configuration.
  if (!c.agent.empty()) {
    update([&](Snapshot& s) {
      s.Fixed = c.agent;
      s.FixedAPI = c.api;
      s.FixedFree = c.free;
    });
    choose(ctx, c.agent, std::nullopt, c.free);
    return;
  }
  // Asking whether an agent is signed in can be slow, so it happens off the UI thread, and each
  // answer appears as it arrives. The task uses the caller's ctx, not the cancel function that
  // choose sets.
  spawn([this, ctx] {
    for (const char* agent : {"claude", "codex"}) {
      if (ctx.Done()) return;
      if (signedIn(ctx, agent)) update([&](Snapshot& s) { s.Signed[agent] = true; });
    }
  });
}

void Guide::Choose(const base::Context& ctx, const Agent& agent) {
  choose(ctx, agent, std::nullopt, false);
}

void Guide::ChooseAPI(const base::Context& ctx, const APIChoice& c) {
  choose(ctx, c.agent, c, false);
}

void Guide::ChooseFree(const base::Context& ctx) { choose(ctx, "claude", std::nullopt, true); }

void Guide::choose(const base::Context& ctx, const Agent& agent, std::optional<APIChoice> given,
                   bool freeFlag) {
  base::Context child;
  bool api = false, free = false;
  {
    std::lock_guard lock(mu);
    // Until flow clears running, further choices are dropped without an error. Back cancels the
    // run but leaves this flag to flow, so two runs cannot overlap.
    if (running) return;
    if (!snap.Fixed.empty()) {
      // These refusals keep the run in line with the file on disk, which start would not rewrite:
      // another agent, an API key over a subscription, or a non-free run over a free account.
      if (agent != snap.Fixed) return;
      if (given && !snap.FixedAPI) return;
      if (snap.FixedFree && !freeFlag) return;
    }
    free = freeFlag || snap.FixedFree;
    // A key from the form means API. Without one the configuration decides: FixedAPI gives true,
    // except in a free run, which is shown as Free and not as API.
    api = given ? true : (snap.FixedAPI ? !free : false);
    // The configuration already holds an account with a key, so the one from the form is dropped
    // and steps skips checking it.
    if (snap.FixedAPI) given.reset();
    auto [c, cancelFn] = base::WithCancel(ctx);
    child = c;
    running = true;
    cancel = cancelFn;
    // Kept so that Retry can repeat the run without asking for the key again; flow erases it on
    // success.
    choice = given;
    failure = base::Error();
    snap.agent = agent;
    snap.API = api;
    snap.Free = free;
    snap.Error.clear();
    snap.Running = true;
  }
  if (o.OnChange) o.OnChange();
  spawn([this, child, agent, given, api, free] { flow(child, agent, given, api, free); });
}

void Guide::flow(const base::Context& ctx, Agent agent, std::optional<APIChoice> given, bool api,
                 bool free) {
  base::Result<void> r = steps(ctx, agent, given, api, free);
  {
    std::lock_guard lock(mu);
    running = false;
    cancel = nullptr;
    answer = nullptr;
    // After a failure the choice stays for Retry; after success there is no reason to keep a key
    // in memory.
    if (r) choice.reset();
    snap.Running = false;
    snap.Installing.clear();
    snap.AsksCode = false;
    if (r) {
      snap.step = 5;
    } else if (!ctx.Done()) {
      failure = r.error();
      snap.Error.clear();
    }
  }
  if (o.OnChange) o.OnChange();
  if (r && o.OnDone) o.OnDone();
}

base::Result<void> Guide::steps(const base::Context& ctx, const Agent& agent,
                                const std::optional<APIChoice>& given, bool api, bool free) {
  std::optional<APISetup> setup;
  // The key is checked before anything is installed, so a wrong one fails at once and not after
  // long downloads.
  if (given) {
    base::Result<APISetup> got = o.Connect
                                     ? o.Connect(ctx, *given, [this](std::string l) { line(l); })
                                     : connect(ctx, *given);
    if (!got) return base::Fail(got.error());
    setup = *got;
    update([&](Snapshot& s) {
      s.Via = setup->Via;
      s.Line.clear();
    });
  }
  for (const Tool* tool : {&CoreTool(), &ToolOf(agent)}) {
    std::string name(tool->Name);
    // Tools already present are skipped, so a retry picks up after the last one that was
    // installed.
    if (!find(*tool).empty()) {
      update([&](Snapshot& s) { s.Have[name] = true; });
      continue;
    }
    update([&](Snapshot& s) {
      s.step = 2;
      s.Installing = name;
      s.Line.clear();
    });
    if (base::Result<void> r = install(ctx, *tool); !r) return r;
    // An installer can report success and still put the program where find does not look, so the
    // result is checked again here.
    if (find(*tool).empty()) {
      return base::Fail(locales::NewError("firstrunInstalledMissing", std::string(tool->Label)));
    }
    update([&](Snapshot& s) {
      s.Have[name] = true;
      s.Installing.clear();
    });
  }
  auto stepTo = [&](Step n) {
    update([&](Snapshot& s) {
      s.step = n;
      s.Line.clear();
    });
  };
  if (free) {
    stepTo(3);
    if (auto r = waitFree(ctx); !r) return r;
    if (auto r = claudeOnboarded(home); !r) return r;
    stepTo(4);
    // The api argument is true because start expects a free configuration's account to be of kind
    // api as well; passing false would end in firstrunExistingAPI.
    if (auto r = start(ctx, agent, std::nullopt, true, true); !r) return r;
    return tryFree(ctx);
  }
  if (api) {
    if (agent == "claude") {
      if (auto r = claudeOnboarded(home); !r) return r;
    }
    stepTo(4);
    // Here setup is empty when the account came from an existing configuration; start then has no
    // need of it, since it skips init.
    return start(ctx, agent, setup, true, false);
  }
  stepTo(3);
  if (auto r = signIn(ctx, agent); !r) return r;
  update([&](Snapshot& s) {
    s.step = 4;
    s.Line.clear();
    s.LoginURL.clear();
    s.Signed[agent] = true;
  });
  return start(ctx, agent, std::nullopt, false, false);
}

base::Result<void> Guide::start(const base::Context& ctx, const Agent& agent,
                                const std::optional<APISetup>& setup, bool api, bool free) {
  std::optional<zibcli::Engine> engine = o.Where.Bundled();
  if (!engine) return base::Fail(locales::NewError("firstrunPackageIncomplete"));
  auto lineTo = [this](const std::string& l) { line(l); };
  // An existing configuration is left as it is; init runs just for a Mac without one. The checks
  // further down then decide whether the file fits this run.
  if (!base::PathExists(configPath(home))) {
    Child init{.Path = engine->Node, .Args = {engine->CLI(), "init", "--agent", agent}};
    if (free) {
      init.Args.push_back("--free");
      init.Args.emplace_back(FreeSource().Kind);
    }
    if (setup) {
      init.Args.insert(init.Args.end(), {"--api-base", setup->Base});
      if (!setup->Model.empty()) init.Args.insert(init.Args.end(), {"--model", setup->Model});
      if (!setup->SmallModel.empty())
        init.Args.insert(init.Args.end(), {"--small-model", setup->SmallModel});
      // The key goes through standard input because command arguments can be seen in the process
      // list.
      init.Args.push_back("--api-key-stdin");
      init.Stdin = setup->Key + "\n";
    }
    if (base::Result<void> r = run(ctx, init, lineTo); !r) {
      if (ctx.Done()) return base::Fail(ctx.Err());
      return base::Fail(locales::NewError("firstrunConfigWriteFailed", why()));
    }
  }
  // Reads back what is really on disk, whether init wrote it now or it was there before, and
  // publishes it so that later choices are held to it.
  zibConfig c = readConfig(home);
  update([&](Snapshot& s) {
    s.Fixed = c.agent;
    s.FixedAPI = c.api;
    s.FixedFree = c.free;
  });
  // The free mismatch is tested first because it has its own messages; tested later, it could
  // surface as a less telling agent or account mismatch.
  if (c.free != free) {
    if (c.free)
      return base::Fail(locales::NewError("firstrunConfigIsFree", std::string(FreeSource().Label)));
    return base::Fail(locales::NewError("firstrunConfigNotFree"));
  }
  if (c.agent.empty()) return base::Fail(locales::NewError("firstrunAgentMissing"));
  if (c.agent != agent) {
    return base::Fail(
        locales::NewError("firstrunAgentMismatch", std::string(ToolOf(c.agent).Label)));
  }
  if (c.api != api) {
    return base::Fail(
        locales::NewError(c.api ? "firstrunExistingAPI" : "firstrunExistingSubscription"));
  }
  // A failed setup does not end the run here. If the port opens anyway the engine is up and that
  // counts as success; the reason is kept for the message in case it does not.
  base::Result<void> setupRun =
      run(ctx, Child{.Path = engine->Node, .Args = {engine->CLI(), "setup", "--start"}}, lineTo);
  if (ctx.Done()) return base::Fail(ctx.Err());
  std::string setupWhy = setupRun ? "" : why();
  int port = readConfig(home).port;
  base::TimePoint deadline = ctx.clock().Now() + o.Wait;
  // The port is tried before the deadline is looked at, so even a very short Wait gets one
  // attempt. With the default of 90 s and pauses of 500 ms there are at most about 180 rounds.
  for (;;) {
    if (listening(port)) return base::Ok();
    if (ctx.clock().Now() >= deadline) break;
    if (auto r = sleep(ctx, 500ms); !r) return r;
  }
  if (!setupRun) return base::Fail(locales::NewError("firstrunStartFailed", setupWhy));
  return base::Fail(locales::NewError("firstrunStartTimeout"));
}

void Guide::Retry(const base::Context& ctx) {
  Snapshot s = Snap();
  Agent agent = s.Fixed.empty() ? s.agent : s.Fixed;
  std::optional<APIChoice> stored;
  {
    std::lock_guard lock(mu);
    stored = choice;
  }
  // The stored choice carries provider, address and key, so the check runs again in full. Without
  // it the agent and the free flag are enough.
  if (s.API && stored) {
    choose(ctx, stored->agent, stored, false);
  } else {
    choose(ctx, agent, std::nullopt, s.Free);
  }
}

void Guide::Back() {
  {
    std::lock_guard lock(mu);
    // The run ends on its own task a little later; this call does not wait for it. Fixed, Have and
    // Signed are kept because they describe the Mac and not the run.
    if (cancel) cancel();
    failure = base::Error();
    snap.step = 1;
    snap.Error.clear();
    snap.Installing.clear();
    snap.Line.clear();
    snap.LoginURL.clear();
    snap.AsksCode = false;
    snap.API = false;
    snap.Via.clear();
    snap.Free = false;
    snap.Trying = false;
  }
  if (o.OnChange) o.OnChange();
}

base::Result<void> Guide::Answer(std::string_view code) {
  std::function<base::Result<void>(std::string_view)> fn;
  {
    std::lock_guard lock(mu);
    // Copied under the lock and called after it, so the callback may take mu itself. Outside a run
    // it is empty, and the caller gets firstrunCodeNotNeeded.
    fn = answer;
  }
  std::string_view trimmed = base::TrimASCIISpace(code);
  if (fn && !trimmed.empty()) return fn(trimmed);
  return base::Fail(locales::NewError("firstrunCodeNotNeeded"));
}

Snapshot Guide::Snap() {
  std::lock_guard lock(mu);
  Snapshot s = snap;
  // Errors and progress are stored in deferred form and turned into text on this copy, so the
  // stored values stay as they were.
  if (failure) s.Error = locales::ErrorText(failure);
  s.Line = locales::Text(s.Line);
  return s;
}

// ---- the free AI ----

bool Guide::freeApp() const {
  return base::PathExists(o.FreeApp.empty() ? std::string(FreeSource().App) : o.FreeApp);
}

bool Guide::freeSigned() const {
  base::Result<base::File> f =
      base::File::OpenRegularNoFollow(base::filepath::Join({home, FreeSource().Auth}));
  if (!f) return false;
  base::Result<std::string> text = f->ReadAll(65536);
  if (!text) return false;
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object()) return false;
  auto t = j.find("access_token");
  if (t == j.end() || !t->is_string()) return false;
  // A token of blanks counts as signed out. Nothing here asks the service whether the token still
  // works; that shows in tryFree.
  return !base::TrimASCIISpace(t->get<std::string>()).empty();
}

// Has no deadline of its own, since it waits for the user to install the app and sign in; it ends
// when both are seen or the context is cancelled.
base::Result<void> Guide::waitFree(const base::Context& ctx) {
  for (;;) {
    bool app = freeApp(), signedNow = freeSigned();
    update([&](Snapshot& s) {
      s.FreeApp = app;
      s.FreeSigned = signedNow;
    });
    if (app && signedNow) return base::Ok();
    if (auto r = sleep(ctx, o.Poll); !r) return r;
  }
}

base::Result<void> Guide::tryFree(const base::Context& ctx) {
  std::optional<zibcli::Engine> engine = o.Where.Bundled();
  if (!engine) return base::Fail(locales::NewError("firstrunPackageIncomplete"));
  update([](Snapshot& s) {
    s.Trying = true;
    s.Line.clear();
  });
  std::string kept;
  (void)run(ctx, Child{.Path = engine->Node, .Args = {engine->CLI(), "free", "probe"}},
            [&](const std::string& l) {
              // Output may mix progress with the answer, so the last line that starts with a brace
              // is taken as the JSON.
              if (l.starts_with("{")) kept = l;
            });
  update([](Snapshot& s) { s.Trying = false; });
  if (ctx.Done()) return base::Fail(ctx.Err());
  // The exit status was ignored, so this answer alone decides. {"ok":false,"why":"busy"} gives
  // firstrunFreeTryFailed with "busy"; with no such line, kept is empty, parsing is discarded and
  // the error is firstrunFreeTryNotRun.
  nlohmann::json j = nlohmann::json::parse(kept, nullptr, false);
  bool shaped = j.is_object() && j.contains("ok") && j["ok"].is_boolean() && j.contains("why") &&
                j["why"].is_string();
  if (!shaped) {
    std::string w = why();
    if (w.empty()) w = locales::Text(locales::Message("firstrunNoDetail"));
    return base::Fail(locales::NewError("firstrunFreeTryNotRun", w));
  }
  if (j["ok"].get<bool>()) return base::Ok();
  return base::Fail(locales::NewError("firstrunFreeTryFailed", j["why"].get<std::string>()));
}

}  // namespace kuvo::firstrun
