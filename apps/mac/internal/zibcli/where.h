#pragma once

// Where the local zib engine is and how to run its command line. The engine is
// a Node.js program; its command line is "src/cli.ts" in the engine's source
// folder, run by a node executable. Locate finds the pair in this order: the
// engine's launch agent (its property list's "ProgramArguments"), the copy
// bundled inside the application, and the defaults; then "ZIB_MAC_NODE" and
// "ZIB_MAC_REPO" replace the node and the source folder, each on its own.
// Nothing is cached: every command locates the engine again.
//
//   zibcli::Engine engine = zibcli::Where{}.Locate();
//   // run engine.Node with engine.CLI(), "app", ...
//
// Thread contract: plain values; Locate reads files and the environment.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvo::zibcli {

// The engine's launch-agent label: the file name of its property list
// without ".plist". A build setting.
#ifndef KUVO_ZIB_AGENT_LABEL
#define KUVO_ZIB_AGENT_LABEL "dev.zib.engine"
#endif
inline constexpr std::string_view kAgentLabel = KUVO_ZIB_AGENT_LABEL;

struct Engine {
  std::string Node;  // the node executable to run
  std::string Repo;  // the engine's source folder

  // The command-line entry: Repo/src/cli.ts.
  std::string CLI() const;
};

// Where to look. The zero value describes the running application.
struct Where {
  std::string Home;        // empty: the user's home folder
  std::string Executable;  // empty: this process's executable
  // A variable's value; empty: the process environment.
  std::function<std::string(std::string_view name)> Getenv;

  std::string HomeDir() const;
  // The application's executable, absolute, with symbolic links resolved
  // (unresolved when that fails).
  std::string Program() const;
  // The engine copy inside the application: Contents/Resources/engine with
  // "node" and "zib"; found only when both the node and the command line are
  // regular files.
  std::optional<zibcli::Engine> Bundled() const;
  // The engine to run; always gives one.
  zibcli::Engine Locate() const;
};

// home/Library/LaunchAgents/<label>.plist.
std::string DaemonPlist(std::string_view home);

// The texts of the "ProgramArguments" array of an XML property list, in
// order; empty when there is none or the document does not read.
std::vector<std::string> ProgramArguments(std::string_view plist);

}  // namespace kuvo::zibcli
