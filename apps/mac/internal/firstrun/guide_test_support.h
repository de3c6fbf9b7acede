#pragma once

// A Mac for the guide's tests: a temporary home with the application at
// <home>/Applications/Kuvo.app, whose bundled engine is the stand-in node
// (standin/tools/node) with an empty entry script, a tools folder
// (<home>/.local/bin) and a folder of fake programs placed before the system
// ones on the search path. The folder is removed when the Mac is destroyed,
// which also stops a stand-in engine that "setup --start" left listening.

#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/firstrun/guide.h"

namespace kuvo::firstrun::testing {

class fakeMac {
 public:
  fakeMac();
  ~fakeMac();
  fakeMac(const fakeMac&) = delete;
  fakeMac& operator=(const fakeMac&) = delete;

  const std::string& home() const { return home_; }
  zibcli::Where where() const;
  // Options with this Mac's Where and search path and short pauses.
  Options options() const;

  // Links a stand-in tool ("claude", "codex") into ~/.local/bin.
  void linkTool(std::string_view name) const;
  // An executable zezur-core in ~/.local/bin.
  void addCore() const;
  // A fake program in the fakes folder (found first on the search path).
  void fake(std::string_view name, std::string_view script) const;
  // A file under home, folders made as needed.
  void write(std::string_view relative, std::string_view text, int mode = 0644) const;
  std::string read(std::string_view relative) const;
  // The JSON lines that the stand-ins recorded.
  std::vector<std::string> calls() const;

 private:
  std::string home_;
};

// Whether a connection to 127.0.0.1:port is refused, nothing listening there.
bool refused(int port);

// Waits (up to base::testing::Patience()) until pred holds; false when it
// never did.
bool eventually(const std::function<bool()>& pred);

}  // namespace kuvo::firstrun::testing
