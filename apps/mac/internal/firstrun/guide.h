#pragma once

// The first-run guide: sets a new Mac up for the application. It checks that
// the application runs from an Applications folder, installs the terminal
// core (zezur-core) and the chosen agent's command line, signs the agent in
// (or uses an API key or the free AI), writes the engine's configuration
// through the engine's own command line, starts the engine and waits until
// it listens.
//
//   auto guide = firstrun::New({.OnChange = redraw, .OnDone = startState});
//   guide->Begin(ctx);
//   ... each frame: firstrun::Snapshot s = guide->Snap();
//   ... buttons: guide->Choose(ctx, "claude"), guide->Retry(ctx), guide->Back()
//
// The guide draws nothing. Every slow step runs on a background task of its
// own; the operations the screens call return at once.
//
// Thread contract: Choose, ChooseAPI, ChooseFree, Retry, Back, Snap and Begin
// are called on the UI thread; Answer from any thread. One mutex guards all
// state; OnChange and OnDone are always called without it, from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "apps/mac/internal/zibcli/where.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"

namespace base {
class Process;
struct HttpResponse;
class HttpTransport;
}  // namespace base

namespace kuvo::firstrun {

// Build settings: the install-script hosts and the npm mirror.
#ifndef KUVO_FIRSTRUN_CORE_SCRIPT
#define KUVO_FIRSTRUN_CORE_SCRIPT "https://get.zezur.dev/core/install.sh"
#endif
#ifndef KUVO_FIRSTRUN_CLAUDE_SCRIPT
#define KUVO_FIRSTRUN_CLAUDE_SCRIPT "https://claude.ai/install.sh"
#endif
#ifndef KUVO_FIRSTRUN_CODEX_SCRIPT
#define KUVO_FIRSTRUN_CODEX_SCRIPT "https://openai.com/codex/install.sh"
#endif
#ifndef KUVO_FIRSTRUN_REGISTRY
#define KUVO_FIRSTRUN_REGISTRY "https://registry.npmmirror.com"
#endif
#ifndef KUVO_FIRSTRUN_FREE_SITE
#define KUVO_FIRSTRUN_FREE_SITE "https://xiaohuanxiong.com"
#endif

struct mirror;

// The most a mirror's archive may be; a mirror that sends more is cut off as
// the download crosses it, whatever length it announced.
inline constexpr int64_t kMirrorArchiveLimit = int64_t(1) << 30;

// "claude" or "codex".
using Agent = std::string;

// One tool the guide installs. Name is also the executable looked for.
struct Tool {
  std::string_view Name;
  std::string_view Label;
  std::string_view Script;  // the vendor's install script, https
  std::string_view Shell;   // what runs the script
};
const Tool& CoreTool();
// The tool of an agent: "codex" gives Codex, anything else Claude Code.
const Tool& ToolOf(std::string_view agent);

// The free AI source.
struct FreeSourceInfo {
  std::string_view Kind;
  std::string_view Label;
  std::string_view App;
  std::string_view Site;
  std::string Auth;  // relative to the home folder
};
const FreeSourceInfo& FreeSource();

// What the API-key form hands to ChooseAPI.
struct APIChoice {
  Agent agent;
  std::string Provider;  // a provider id, or empty for a relay address
  std::string BaseURL;
  std::string Model;
  std::string Key;
};

// The setup that an accepted key gives the engine's "init".
struct APISetup {
  std::string Base;
  std::string Model;
  std::string SmallModel;
  std::string Key;
  std::string Via;  // how the accepting endpoint answered
};

struct Options {
  zibcli::Where Where;
  std::string Path;  // search path of tools and PATH of children
  base::Duration Poll{};
  base::Duration Wait{};
  base::Duration Again{};
  std::string FreeApp;
  std::string Registry;
  std::string Codesign;
  // npm's registry keys by id; empty: the built-in one.
  std::map<std::string, std::string> RegistryKeys;
  // Carries the registry mirror's requests; null: the built-in HTTPS client.
  // Tests give one that trusts their loopback server's authority.
  std::shared_ptr<base::HttpTransport> RegistryTransport;
  // Carries the API-key check's probes; null: the check's own HTTPS client.
  // Tests give one that trusts their loopback provider's authority.
  std::shared_ptr<base::HttpTransport> APITransport;
  std::function<void()> OnChange;
  std::function<void()> OnDone;
  // Checks an API key; empty: the built-in check (connect).
  std::function<base::Result<APISetup>(const base::Context&, const APIChoice&,
                                       std::function<void(std::string)> progress)>
      Connect;
};

// Step shown: 0 misplaced, 1 choose, 2 install, 3 sign in, 4 start, 5 done.
using Step = int;

struct Snapshot {
  Step step = 0;
  Agent agent;
  std::map<std::string, bool> Have;
  std::map<Agent, bool> Signed;
  bool Running = false;
  std::string Installing;
  std::string Line;
  std::string Error;
  std::string LoginURL;
  bool AsksCode = false;
  Agent Fixed;
  bool FixedAPI = false;
  bool API = false;
  std::string Via;
  bool Free = false;
  bool FreeApp = false;
  bool FreeSigned = false;
  bool Trying = false;
  bool FixedFree = false;
};

// The engine's configuration as the guide reads it.
struct zibConfig {
  Agent agent;       // "claude", "codex" or empty
  bool api = false;  // the agent's account is an API-key one
  bool free = false;
  int port = 8790;
};
zibConfig readConfig(std::string_view home);

class Guide {
 public:
  explicit Guide(Options options = {});
  virtual ~Guide();
  Guide(const Guide&) = delete;
  Guide& operator=(const Guide&) = delete;

  virtual void Begin(const base::Context& ctx);
  void Choose(const base::Context& ctx, const Agent& agent);
  void ChooseAPI(const base::Context& ctx, const APIChoice& choice);
  void ChooseFree(const base::Context& ctx);
  void Retry(const base::Context& ctx);
  void Back();
  base::Result<void> Answer(std::string_view code);
  Snapshot Snap();

  // Waits for the running setup's task and the sign-in check to end (tests,
  // and the guide's own destructor).
  void Join();

  // ---- the commands (commands.cpp) ----
  struct Child {
    std::string Path;
    std::vector<std::string> Args;
    std::string Stdin;  // bytes for standard input; empty: none
    bool pipe = false;  // a pipe the guide writes
    // Only standard output reaches the output callback; standard error is
    // dropped (an answer read as JSON, where a warning would spoil it).
    bool stdoutOnly = false;
  };
  std::vector<std::string> env() const;
  // `started` gets the child's process once it runs and null before the
  // process is gone.
  base::Result<void> exec(const base::Context& ctx, const Child& child,
                          std::function<void(std::string_view)> onStdout = nullptr,
                          std::function<void(base::Process*)> started = nullptr);
  base::Result<void> run(const base::Context& ctx, const Child& child,
                         std::function<void(const std::string&)> onLine,
                         std::function<void(base::Process*)> started = nullptr);
  void line(const std::string& text);
  std::string why();
  std::optional<std::string> trouble();
  base::Result<void> install(const base::Context& ctx, const Tool& tool);
  base::Result<void> installOnce(const base::Context& ctx, const Tool& tool);
  bool signedIn(const base::Context& ctx, const Agent& agent);
  base::Result<void> signIn(const base::Context& ctx, const Agent& agent);
  base::Result<void> login(const base::Context& ctx, const Agent& agent);
  std::string find(const Tool& tool) const;
  // ---- the npm registry mirror (mirror.cpp) ----
  base::Result<void> fromMirror(const base::Context& ctx, const Tool& tool, const mirror& m);
  base::Result<base::HttpResponse> get(const base::Context& ctx, std::string_view address);
  // `limit`: the most bytes the archive may have; the mirror's own is
  // kMirrorArchiveLimit, and tests lower it rather than stream that much.
  base::Result<void> download(const base::Context& ctx, std::string_view address,
                              std::string_view file, std::string_view digest,
                              int64_t limit = kMirrorArchiveLimit);
  base::Result<void> signedBy(const base::Context& ctx, std::string_view program, const mirror& m);
  // The built-in API-key check; progress goes, deferred, into the line.
  base::Result<APISetup> connect(const base::Context& ctx, const APIChoice& choice);

 private:
  void choose(const base::Context& ctx, const Agent& agent, std::optional<APIChoice> choice,
              bool free);
  void flow(const base::Context& ctx, Agent agent, std::optional<APIChoice> choice, bool api,
            bool free);
  base::Result<void> steps(const base::Context& ctx, const Agent& agent,
                           const std::optional<APIChoice>& choice, bool api, bool free);
  base::Result<void> start(const base::Context& ctx, const Agent& agent,
                           const std::optional<APISetup>& setup, bool api, bool free);
  base::Result<void> waitFree(const base::Context& ctx);
  base::Result<void> tryFree(const base::Context& ctx);
  bool freeApp() const;
  bool freeSigned() const;
  base::Result<void> sleep(const base::Context& ctx, base::Duration d);
  void update(const std::function<void(Snapshot&)>& change);
  void spawn(std::function<void()> fn);

  Options o;
  std::string home;
  std::mutex mu;
  Snapshot snap;
  std::function<void()> cancel;
  std::function<base::Result<void>(std::string_view)> answer;
  std::vector<std::string> lines;
  bool running = false;
  base::Error failure;
  std::optional<APIChoice> choice;

  struct task {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::mutex tasksMu;
  std::vector<task> tasks;
};

// Whether the engine inside the application still needs setting up.
bool Needed(const zibcli::Where& where = {});
std::shared_ptr<Guide> New(Options options);

// ---- plain functions of the commands ----

// "refused", "network", "server", or nothing.
std::optional<std::string> downloadTrouble(std::string_view line);
// The host of a tool's script address; the whole address when it has none.
std::string host(const Tool& tool);
// Splits output into cleaned lines; feeds whole lines to `emit`.
class lineReader {
 public:
  explicit lineReader(std::function<void(std::string)> emit) : emit_(std::move(emit)) {}
  void feed(std::string_view bytes);
  void finish();

 private:
  void flush();
  std::function<void(std::string)> emit_;
  std::string pending_;
  bool overflow_ = false;
};
// A line without terminal escape sequences and control characters, trimmed.
std::string cleanLine(std::string_view line);
// Marks Claude Code's own first-run questions as answered.
base::Result<void> claudeOnboarded(std::string_view home);

}  // namespace kuvo::firstrun
