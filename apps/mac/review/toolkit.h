#pragma once

// The Toolkit page's plain pieces: the texts of a cell, the order of the
// tools, the summary and machine lines, and the item lines and prompt of
// the upgrade request. The page and the request are App::toolkitPane and
// App::askToolkitUpgrade.
//
//   toolkitCellText cell = toolkitCell(found ? &cells.at(machine) : nullptr);
//   std::string prompt = toolkitUpgradePrompt(record);
//
// Thread contract: pure functions of their arguments and the catalog; any
// thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_toolkit.h"

namespace orvo::ui {
class Context;
}

namespace kuvo::mac {

// The upgrade request of this run: whether one is being made, whether the
// last one failed, and the task made for the check of checkedAt (0: none).
struct toolkitRequest {
  bool asking = false;
  bool failed = false;
  int64_t checkedAt = 0;
  int64_t task = 0;
};

// What one table cell shows.
struct toolkitCellText {
  std::string main;
  std::string badge;
  std::string fork;
  std::string tooltip;
  bool behind = false;
  bool forkBehind = false;
};
// The cell's texts; null: the tool has no cell for that machine ("—").
toolkitCellText toolkitCell(const zibapi::ToolkitCell* cell);

// The table of tools by machine, and one cell of it. UI thread, in a build.
void toolkitTable(const orvo::ui::Context& ctx, const zibapi::Toolkit& toolkit);
void toolkitCellView(const orvo::ui::Context& ctx, const toolkitCellText& cell);

// The tools with a marked cell first, the record's order otherwise kept.
std::vector<zibapi::ToolkitTool> toolkitRows(const zibapi::Toolkit& toolkit);
// "All up to date", or the number of upgrades over every cell.
std::string toolkitSummary(const zibapi::Toolkit& toolkit);
// Why the machine could not be checked; none when it could.
std::optional<std::string> toolkitMachineLine(const zibapi::ToolkitMachine& machine);
// The instant as month, day and time of day in the current language.
std::string toolkitTime(int64_t ms);

// The text when it is at most 40 bytes of ASCII letters, digits and
// ".", "_", "+", "-"; else empty.
std::string toolkitWord(std::string_view text);
// One line per upgrade of a listed machine, tools in row order.
std::vector<std::string> toolkitUpgradeItems(const zibapi::Toolkit& toolkit);
std::string toolkitUpgradePrompt(const zibapi::Toolkit& toolkit);

}  // namespace kuvo::mac
