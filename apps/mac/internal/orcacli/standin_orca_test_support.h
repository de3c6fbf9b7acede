#pragma once

// Test helpers: the stand-in Orca (standin/tools/orca and orca_runtime) over a
// world file of terminals in a temporary folder, with the runtime's metadata
// under a home folder of the test's own.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/orcacli/client.h"
#include "base/process.h"

namespace kuvo::orcacli {

// One send as the stand-in terminal received it.
struct Typed {
  std::string text;
  bool enter = false;
  bool operator==(const Typed&) const = default;
};

class StandinOrca {
 public:
  // Writes the world: `terminals` is the JSON object of the terminals (see
  // standin/tools/standin_orca.py). A failure stops the test program.
  explicit StandinOrca(std::string_view terminals, std::string_view runtimeID = "rt-standin");
  ~StandinOrca();
  StandinOrca(const StandinOrca&) = delete;
  StandinOrca& operator=(const StandinOrca&) = delete;

  // Starts the runtime socket server and waits until its metadata is written.
  void StartRuntime();

  // A client that runs the stand-in command line on this world; with the
  // runtime's metadata path when `socket`.
  Client MakeClient(bool socket = true) const;
  // The runner that gives the stand-in command line this world.
  Runner MakeRunner() const;

  // The terminal's member `key` as JSON text ("null" when absent).
  std::string Member(std::string_view handle, std::string_view key) const;
  // Replaces the terminal's member `key` with the JSON text `value`.
  void Set(std::string_view handle, std::string_view key, std::string_view value);
  std::vector<Typed> TypedInto(std::string_view handle) const;

  const std::string& home() const { return home_; }
  const std::string& world() const { return world_; }
  std::string metadata() const;
  // The stand-in command line's path.
  static std::string Program();

 private:
  std::string folder_;
  std::string home_;
  std::string world_;
  std::unique_ptr<base::Process> runtime_;
};

}  // namespace kuvo::orcacli
