/*
 * Finds the node executable and the source folder of the engine. Locate tries the launch agent,
 * then the bundle, then fixed defaults, and last lets two environment variables replace either
 * part. The first two sources count only as a pair, when both the node and cli.ts are regular
 * files; the defaults and the variables are taken unchecked. A wrong path from those therefore
 * shows only when the engine is run.
 */
#include "apps/mac/internal/zibcli/where.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "base/filepath.h"
#include "base/files.h"
#include "base/user_dirs.h"

namespace kuvo::zibcli {
namespace {

// A launch agent's list that cannot be read within 1 MiB counts as no launch agent.
constexpr size_t kMaxPlistBytes = 1 << 20;

// The folder the process started in, for relative executable paths.
const std::string& startFolder() {
  // Read at the first call and kept, so a later change of the working folder does not move the
  // result.
  static const std::string folder = [] {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string("/");
  }();
  return folder;
}

std::string ownExecutable() {
  char buffer[PATH_MAX];
  // readlink writes no ending zero, so the string is built from the length it returns.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  // realpath fails when a part of the path does not exist; the path then stays as given.
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

bool usable(const Engine& engine) {
  return base::IsRegularFile(engine.Node) && base::IsRegularFile(engine.CLI());
}

// The engine named by the launch agent: its program arguments are the node
// and a "src/cli.ts".
std::optional<Engine> fromLaunchAgent(const std::string& home) {
  base::Result<std::string> plist = base::ReadFileCapped(DaemonPlist(home), kMaxPlistBytes);
  if (!plist) return std::nullopt;
  const std::vector<std::string> args = ProgramArguments(*plist);
  // The node and the command line are needed; further arguments, such as "daemon", are ignored.
  if (args.size() < 2) return std::nullopt;
  const std::string& cli = args[1];
  if (base::filepath::Base(cli) != "cli.ts" ||
      base::filepath::Base(base::filepath::Dir(cli)) != "src") {
    return std::nullopt;
  }
  // Two folders up from the command line: "/r/src/cli.ts" gives the source folder "/r", from which
  // CLI builds the same path again.
  Engine engine{.Node = args[0], .Repo = base::filepath::Dir(base::filepath::Dir(cli))};
  if (!usable(engine)) return std::nullopt;
  return engine;
}

}  // namespace

std::string Engine::CLI() const { return base::filepath::Join({Repo, "src", "cli.ts"}); }

std::string Where::HomeDir() const {
  if (!Home.empty()) return Home;
  base::Result<std::string> home = base::UserHomeDir();
  return home ? *home : std::string();
}

std::string Where::Program() const {
  std::string path = Executable.empty() ? ownExecutable() : Executable;
  if (!base::filepath::IsAbs(path)) {
    std::string_view relative = path;
    if (relative.starts_with("./")) relative.remove_prefix(2);
    path = base::filepath::Join({startFolder(), relative});
  }
  return resolved(path);
}

std::optional<Engine> Where::Bundled() const {
  // From "Kuvo.app/Contents/MacOS/Kuvo" the first Dir gives the MacOS folder and the second gives
  // Contents.
  const std::string contents = base::filepath::Dir(base::filepath::Dir(Program()));
  const std::string folder = base::filepath::Join({contents, "Resources", "engine"});
  Engine engine{.Node = base::filepath::Join({folder, "node"}),
                .Repo = base::filepath::Join({folder, "zib"})};
  if (!usable(engine)) return std::nullopt;
  return engine;
}

Engine Where::Locate() const {
  const std::string home = HomeDir();
  std::optional<Engine> found = fromLaunchAgent(home);
  if (!found) found = Bundled();
  Engine engine = found ? *found
                        : Engine{.Node = "/opt/homebrew/bin/node",
                                 .Repo = base::filepath::Join({home, "code", "ai", "zib"})};
  auto variable = [this](std::string_view name) -> std::string {
    // Once Getenv is set the process environment is not asked, even for a variable Getenv gives as
    // empty.
    if (Getenv) return Getenv(name);
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::string(value) : std::string();
  };
  // A variable that is set but empty changes nothing.
  if (std::string node = variable("ZIB_MAC_NODE"); !node.empty()) engine.Node = std::move(node);
  if (std::string repo = variable("ZIB_MAC_REPO"); !repo.empty()) engine.Repo = std::move(repo);
  return engine;
}

std::string DaemonPlist(std::string_view home) {
  const std::string file = std::string(kAgentLabel) + ".plist";
  return base::filepath::Join({home, "Library", "LaunchAgents", file});
}

}  // namespace kuvo::zibcli
