// The Toolkit page: the versions of the agents' tools per Mac as a table,
// the Macs that could not be checked, the number of upgrades, and the
// button that asks an agent to do them.

#include "apps/mac/review/toolkit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/review/review.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// The record of a toolkit check is turned into texts by free functions, which the pane and the
// table then draw. toolkitCell is where a cell's state becomes its texts and behind flags, and
// both the row order and the colors follow those flags. The summary counts with Upgrades(), while
// the request's lines come from toolkitUpgradeItems, which visits listed machines alone, so the
// two numbers can differ. The pane reads toolkitAsk, which askToolkitUpgrade writes, to choose
// between asking, opening the task and showing a failure.
constexpr std::string_view kNoCell = "—";

// Cells are keyed by machine name. The result points into the tool's own map, so it must not
// outlive the tool. A missing map and a missing entry both give null, which toolkitCell shows as a
// dash.
const zibapi::ToolkitCell* cellOf(const zibapi::ToolkitTool& tool, const std::string& machine) {
  if (!tool.Cells) return nullptr;
  auto found = tool.Cells->find(machine);
  return found == tool.Cells->end() ? nullptr : &found->second;
}

// Looks at the cells of unlisted machines too, so a tool can sort to the top although no column
// shows why.
bool toolMarked(const zibapi::ToolkitTool& tool) {
  if (!tool.Cells) return false;
  for (const auto& [machine, cell] : *tool.Cells) {
    toolkitCellText text = toolkitCell(&cell);
    if (text.behind || text.forkBehind) return true;
  }
  return false;
}

// The static empty list gives the reference something to refer to when the record has none.
// Otherwise the result refers into toolkit and lives only as long as it does.
const std::vector<zibapi::ToolkitMachine>& machinesOf(const zibapi::Toolkit& toolkit) {
  static const std::vector<zibapi::ToolkitMachine> none;
  return toolkit.Machines ? *toolkit.Machines : none;
}

}  // namespace

toolkitCellText toolkitCell(const zibapi::ToolkitCell* cell) {
  toolkitCellText out;
  if (cell == nullptr) {
    out.main = kNoCell;
    return out;
  }
  // "?" says the tool has a cell there but its version is unknown, unlike the dash for no cell at
  // all.
  out.main = cell->Version.empty() ? "?" : cell->Version;
  out.tooltip = cell->Note;
  // A state outside these four, such as "ok", adds nothing: version 1.2 with note "n" stays "1.2"
  // with that tooltip.
  if (cell->State == "manual") {
    out.badge = locales::ToolkitManual();
  } else if (cell->State == "pinned") {
    out.badge = locales::ToolkitPinned();
    // The pin takes the note's place, since a cell has one tooltip.
    out.tooltip = cell->Pinned;
  } else if (cell->State == "behind") {
    out.main =
        cell->Version + " → " + (cell->Latest.empty() ? locales::ToolkitNewer() : cell->Latest);
    out.behind = true;
  } else if (cell->State == "failed") {
    out.badge = locales::ToolkitFailed();
  }
  // Tested apart from the chain above because the fork has its own state: a pinned cell keeps its
  // badge and still gets the fork line.
  if (cell->Fork && cell->Fork->State == "behind") {
    out.fork = locales::ToolkitFork(cell->Fork->Behind);
    out.forkBehind = true;
  }
  return out;
}

std::vector<zibapi::ToolkitTool> toolkitRows(const zibapi::Toolkit& toolkit) {
  std::vector<zibapi::ToolkitTool> rows =
      toolkit.Tools.value_or(std::vector<zibapi::ToolkitTool>{});
  // The comparison is true only for a marked tool against an unmarked one, so equals keep their
  // order: jq, my tool, git, gone with only jq unmarked becomes my tool, git, gone, jq.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const zibapi::ToolkitTool& a, const zibapi::ToolkitTool& b) {
                     return toolMarked(a) && !toolMarked(b);
                   });
  return rows;
}

std::string toolkitSummary(const zibapi::Toolkit& toolkit) {
  int64_t upgrades = toolkit.Upgrades();
  return upgrades == 0 ? locales::ToolkitCurrent() : locales::ToolkitUpgrades(upgrades);
}

std::optional<std::string> toolkitMachineLine(const zibapi::ToolkitMachine& machine) {
  if (machine.Error.empty()) return std::nullopt;
  // Only this code is respelled for the message. Other errors pass as they are, and one the
  // message doesn't know, such as "odd", gets its general wording.
  std::string reason = machine.Error == "no-use" ? "noUse" : machine.Error;
  const bool tried = machine.TriedAt > 0;
  const bool checked = machine.CheckedAt > 0;
  // "some" and "none" choose the wording. A time that is not above zero is passed as an empty
  // text, so it is never formatted as a date.
  return locales::ToolkitMachine(
      machine.Name, reason, tried ? "some" : "none", tried ? toolkitTime(machine.TriedAt) : "",
      checked ? "some" : "none", checked ? toolkitTime(machine.CheckedAt) : "");
}

std::string toolkitTime(int64_t ms) { return skeletonDate(ms, "MMMdjm"); }

// The word is kept whole or dropped whole, never shortened or cleaned up: "my tool" gives an empty
// text. Each byte of a non-ASCII letter fails the ranges, so "café" is dropped as well. Callers
// must put something in place of an empty result.
std::string toolkitWord(std::string_view text) {
  if (text.size() > 40) return "";
  for (char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '+' || c == '-';
    if (!kept) return "";
  }
  return std::string(text);
}

std::vector<std::string> toolkitUpgradeItems(const zibapi::Toolkit& toolkit) {
  std::vector<std::string> items;
  for (const zibapi::ToolkitTool& tool : toolkitRows(toolkit)) {
    for (const zibapi::ToolkitMachine& machine : machinesOf(toolkit)) {
      const zibapi::ToolkitCell* cell = cellOf(tool, machine.Name);
      if (cell == nullptr) continue;
      std::string toolWord = toolkitWord(tool.Name);
      std::string machineWord = toolkitWord(machine.Name);
      // One unusable name blanks both, giving "- ? on ?: 1 → 2". The line itself stays, so the
      // number of items still includes the upgrade.
      if (toolWord.empty() || machineWord.empty()) toolWord = machineWord = "?";
      std::string version = toolkitWord(cell->Version);
      if (version.empty()) version = "?";
      if (cell->State == "behind") {
        std::string latest = toolkitWord(cell->Latest);
        if (latest.empty()) latest = locales::ToolkitNewer();
        items.push_back(locales::ToolkitAskBehind(machineWord, toolWord, version, latest));
      }
      // Not an else: a cell whose tool and fork are both behind gives two lines, the tool's first.
      if (cell->Fork && cell->Fork->State == "behind") {
        items.push_back(
            locales::ToolkitAskFork(cell->Fork->Behind, machineWord, toolWord, version));
      }
    }
  }
  return items;
}

std::string toolkitUpgradePrompt(const zibapi::Toolkit& toolkit) {
  std::vector<std::string> items = toolkitUpgradeItems(toolkit);
  std::string joined;
  for (const std::string& item : items) {
    if (!joined.empty()) joined += "\n";
    joined += item;
  }
  // The number is that of the lines in the prompt, not Upgrades(), so it agrees with the list
  // below it.
  return locales::ToolkitAskPrompt(static_cast<int64_t>(items.size()), joined);
}

void App::toolkitPane(const ui::Context& ctx, const appstate::ReviewView& view) {
  const palette& p = colors(ctx);
  const zibapi::Toolkit record = view.Toolkit ? *view.Toolkit : zibapi::Toolkit{};
  ui::Column(ctx).Fill().Padding({24, 24, 0, 24}).Gap(14).Children([&] {
    reviewTitle(ctx, locales::ToolkitTitle(),
                record.CheckedAt <= 0 ? locales::ToolkitVersions()
                                      : locales::ToolkitChecked(toolkitTime(record.CheckedAt)));
    // Comes before the test for a check, so an error shows both without any record and above the
    // table of an earlier one.
    if (!view.ToolkitErr.empty()) ui::Text(ctx, view.ToolkitErr).FontSize(13).TextColor(p.danger);
    if (record.CheckedAt == 0) {
      // Until the view is ready the pane stays blank below the title instead of saying that
      // nothing was checked.
      if (view.ToolkitReady) {
        ui::Text(ctx, locales::ToolkitNotChecked()).FontSize(13).TextColor(p.ink2);
      }
      return;
    }
    for (const zibapi::ToolkitMachine& machine : machinesOf(record)) {
      if (std::optional<std::string> line = toolkitMachineLine(machine)) {
        ui::Text(ctx, *line).FontSize(13).TextColor(p.amber);
      }
    }
    const int64_t upgrades = record.Upgrades();
    const size_t items = toolkitUpgradeItems(record).size();
    // A task counts only for the check it was made for. A record with a newer CheckedAt brings the
    // asking button back.
    const bool taskMade = toolkitAsk.checkedAt == record.CheckedAt && toolkitAsk.task != 0;
    ui::Row(ctx).FillWidth().Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, toolkitSummary(record))
          .FontSize(14)
          .Bold()
          .TextColor(upgrades > 0 ? p.amber : p.ink2);
      // Both tests are needed: upgrades found only on unlisted machines are counted but give no
      // lines to ask for.
      if (upgrades == 0 || items == 0) return;
      if (taskMade) {
        // The same call serves both buttons, as askToolkitUpgrade opens the task when this check
        // already has one.
        if (outlineButton(ctx, locales::ToolkitAskOpen()).Clicked()) askToolkitUpgrade(record);
        return;
      }
      if (primaryButton(ctx, locales::ToolkitAsk())
              .Label(locales::ToolkitAskLabel(static_cast<int64_t>(items)))
              .Disabled(toolkitAsk.asking)
              .Clicked()) {
        askToolkitUpgrade(record);
      }
    });
    if (toolkitAsk.failed && upgrades > 0 && !taskMade) {
      ui::Text(ctx, locales::ToolkitAskFailed()).FontSize(13).TextColor(p.danger);
    }
    ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
      ui::Column(ctx).FillWidth().Gap(10).Padding({2, 0, 24, 0}).Children([&] {
        toolkitTable(ctx, record);
        ui::Text(ctx, locales::ToolkitNote()).FontSize(12.5f).TextColor(p.ink3);
      });
    });
  });
}

void toolkitCellView(const ui::Context& ctx, const toolkitCellText& cell) {
  const palette& p = colors(ctx);
  ui::Column(ctx).Grow(1).Basis(0).Gap(2).Children([&] {
    ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
      // A fork that is behind does not tint the version; only its own line below is amber.
      Color ink = cell.behind ? p.amber : cell.main == kNoCell ? p.ink3 : p.ink;
      ui::Element main = ui::Text(ctx, cell.main).FontSize(13.5f).SingleLine().Selectable();
      main.TextColor(ink);
      // The tooltip belongs to the badge when there is one, otherwise to the version text.
      if (cell.badge.empty()) {
        if (!cell.tooltip.empty()) main.Tooltip(cell.tooltip);
        return;
      }
      ui::Element badge = pill(ctx, cell.badge, /*accent=*/false);
      if (!cell.tooltip.empty()) badge.Tooltip(cell.tooltip);
    });
    if (!cell.fork.empty()) ui::Text(ctx, cell.fork).FontSize(12).TextColor(p.amber);
  });
}

void toolkitTable(const ui::Context& ctx, const zibapi::Toolkit& toolkit) {
  const palette& p = colors(ctx);
  const std::vector<zibapi::ToolkitMachine>& machines = machinesOf(toolkit);
  navGroup(ctx, [&] {
    ui::Row(ctx).FillWidth().Gap(12).Padding({10, 14}).Children([&] {
      // Name, headers and cells all use Grow(1) with Basis(0), which shares the width equally and
      // keeps the columns of separate rows aligned.
      ui::Text(ctx, locales::ToolkitTool()).FontSize(12).TextColor(p.ink3).Grow(1).Basis(0);
      for (const zibapi::ToolkitMachine& machine : machines) {
        ui::Text(ctx, machine.Name).FontSize(12).TextColor(p.ink3).Grow(1).Basis(0);
      }
    });
    for (const zibapi::ToolkitTool& tool : toolkitRows(toolkit)) {
      navRule(ctx);
      ui::Row(ctx).FillWidth().Gap(12).Padding({9, 14}).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, tool.Name).FontSize(14).TextColor(p.ink).SingleLine().Grow(1).Basis(0);
        // Walks the same list as the header row, and a missing cell still draws a dash, so no
        // later cell slips into the wrong column.
        for (const zibapi::ToolkitMachine& machine : machines) {
          toolkitCellView(ctx, toolkitCell(cellOf(tool, machine.Name)));
        }
      });
    }
  });
}

}  // namespace kuvo::mac
