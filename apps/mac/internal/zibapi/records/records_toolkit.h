#pragma once

// The toolkit of installed tools across the machines the engine checks.
// Keys and rules as in records_tasks.h. A ToolkitTool whose "cells" object is
// empty is a tool known on no machine.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_values.h"

namespace kuvo::zibapi {

struct ToolkitMachine {
  std::string Name;
  int64_t CheckedAt = 0;
  std::string Manager;  // omitted when empty: its package manager
  int64_t TriedAt = 0;  // omitted when empty: when an upgrade was last tried
  std::string Error;    // omitted when empty: why the last check or upgrade failed
};

struct ToolkitFork {
  std::string State;   // "behind" or another state
  int64_t Behind = 0;  // omitted when empty: versions behind
  std::string Latest;  // omitted when empty
  std::string Note;    // omitted when empty
};

struct ToolkitCell {
  std::string Version;              // installed
  std::string State;                // "behind", "pinned", "manual", "failed", or another state
  std::string Latest;               // omitted when empty
  std::string Pinned;               // omitted when empty: the version it is pinned to
  std::string Note;                 // omitted when empty
  std::optional<ToolkitFork> Fork;  // may be absent
};

struct ToolkitTool {
  std::string Name;
  std::optional<std::map<std::string, ToolkitCell>> Cells;  // per machine name
};

struct Toolkit {
  int64_t CheckedAt = 0;
  std::optional<std::vector<ToolkitMachine>> Machines;
  std::optional<std::vector<ToolkitTool>> Tools;

  // The upgrades waiting: every cell whose state is "behind", and every
  // cell's fork whose state is "behind" (a cell and its fork can count 2).
  int64_t Upgrades() const;
};

}  // namespace kuvo::zibapi
