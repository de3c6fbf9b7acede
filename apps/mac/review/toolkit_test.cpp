// The Toolkit page's texts and the upgrade request's item lines.

#include "apps/mac/review/toolkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_codec.h"
#include "apps/mac/locales/locale_test_support.h"

namespace kuvo::mac {
namespace {

// Small records, written in code or decoded from JSON here, go through the page's text functions,
// and the results are compared with exact texts. JSON that fails to decode is reported with its
// text, and the test goes on with an empty record. Tests that read the catalog hold a ScopedLocale
// while they run, because the expected texts are English. Nothing is drawn, so the pane and the
// table are not covered.
zibapi::Toolkit toolkitOf(std::string_view json) {
  base::Result<zibapi::Toolkit> toolkit = zibapi::DecodeRecord<zibapi::Toolkit>(json);
  EXPECT_TRUE(toolkit) << json;
  return toolkit ? *toolkit : zibapi::Toolkit{};
}

TEST(ToolkitPage, CellTexts) {
  locales::ScopedLocale english("en");
  using zibapi::ToolkitCell;
  using zibapi::ToolkitFork;
  // A field left out of want is empty or false, and all six are compared below, so each case also
  // shows that nothing else was set.
  struct {
    const char* name;
    std::optional<ToolkitCell> cell;
    toolkitCellText want;
  } cases[] = {
      {"no cell", std::nullopt, {.main = "—"}},
      {"current",
       ToolkitCell{.Version = "1.2", .State = "ok", .Note = "n"},
       {.main = "1.2", .tooltip = "n"}},
      {"no version", ToolkitCell{.State = "ok"}, {.main = "?"}},
      {"behind",
       ToolkitCell{.Version = "1.2", .State = "behind", .Latest = "1.4"},
       {.main = "1.2 → 1.4", .behind = true}},
      {"behind, latest unknown",
       ToolkitCell{.Version = "1.2", .State = "behind"},
       {.main = "1.2 → newer", .behind = true}},
      {"manual", ToolkitCell{.Version = "3", .State = "manual"}, {.main = "3", .badge = "Manual"}},
      {"failed", ToolkitCell{.Version = "3", .State = "failed"}, {.main = "3", .badge = "Failed"}},
      {"pinned fork three behind",
       ToolkitCell{.Version = "2.0",
                   .State = "pinned",
                   .Pinned = "ours@abc",
                   .Note = "n",
                   .Fork = ToolkitFork{.State = "behind", .Behind = 3}},
       {.main = "2.0",
        .badge = "Pinned fork",
        .fork = "fork 3 behind",
        .tooltip = "ours@abc",
        .forkBehind = true}},
  };
  for (const auto& c : cases) {
    // An absent cell has to arrive as a null pointer, the form cellOf gives for a machine without
    // one.
    toolkitCellText got = toolkitCell(c.cell ? &*c.cell : nullptr);
    EXPECT_EQ(got.main, c.want.main) << c.name;
    EXPECT_EQ(got.badge, c.want.badge) << c.name;
    EXPECT_EQ(got.fork, c.want.fork) << c.name;
    EXPECT_EQ(got.tooltip, c.want.tooltip) << c.name;
    EXPECT_EQ(got.behind, c.want.behind) << c.name;
    EXPECT_EQ(got.forkBehind, c.want.forkBehind) << c.name;
  }
}

TEST(ToolkitPage, WordsKeptInTheRequest) {
  // The two runs of "x" stand on either side of the limit: 40 bytes are kept, 41 are dropped.
  struct {
    std::string text;
    const char* want;
  } cases[] = {
      {"node-22.1_b+2", "node-22.1_b+2"},
      {"my tool", ""},
      {"a/b", ""},
      {"", ""},
      {std::string(40, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
      {std::string(41, 'x'), ""},
      {"café", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toolkitWord(c.text), c.want) << c.text;
}

TEST(ToolkitPage, RowsSummaryAndItems) {
  locales::ScopedLocale english("en");
  // The machine "mini" has a cell but is missing from the list of machines, which sets the count
  // and the item lines apart. "my tool" has a space, so its names cannot appear in a line.
  zibapi::Toolkit toolkit = toolkitOf(R"({"checkedAt": 5,
    "machines": [{"name": "studio"}, {"name": "air"}],
    "tools": [
      {"name": "jq", "cells": {"studio": {"version": "1.7", "state": "ok"}}},
      {"name": "my tool", "cells": {"studio": {"version": "1", "state": "behind", "latest": "2"}}},
      {"name": "git", "cells": {
        "studio": {"version": "2.4", "state": "behind", "latest": "2.5",
                   "fork": {"state": "behind", "behind": 1}},
        "air": {"version": "2.5", "state": "pinned", "fork": {"state": "behind", "behind": 3}}}},
      {"name": "gone", "cells": {"mini": {"version": "1", "state": "behind", "latest": "2"}}}
    ]})");
  std::vector<std::string> order;
  for (const zibapi::ToolkitTool& tool : toolkitRows(toolkit)) order.push_back(tool.Name);
  // Only jq has no marked cell, so it moves from first to last while the other three keep their
  // order.
  EXPECT_EQ(order, (std::vector<std::string>{"my tool", "git", "gone", "jq"}));
  // One for my tool, two for git on studio (tool and fork), one for git's fork on air and one for
  // gone on mini make five.
  EXPECT_EQ(toolkitSummary(toolkit), "5 upgrades available") << "the unlisted machine counts";
  // Four lines for five upgrades, as the one on mini is left out. Git on studio gives two lines,
  // and git on air only the fork's, since a pinned tool is not itself behind.
  EXPECT_EQ(toolkitUpgradeItems(toolkit),
            (std::vector<std::string>{
                "- ? on ?: 1 → 2",
                "- git on studio: 2.4 → 2.5",
                "- git on studio (pinned fork, 2.4): the fork is 1 commit behind upstream",
                "- git on air (pinned fork, 2.5): the fork is 3 commits behind upstream",
            }));
  // A cell without a state counts as no upgrade.
  EXPECT_EQ(toolkitSummary(toolkitOf(R"({"tools": [{"name": "a", "cells": {"m": {}}}]})")),
            "All up to date");

  // Upgrades only on an unlisted machine: counted, yet nothing to ask for.
  zibapi::Toolkit unlisted = toolkitOf(R"({"checkedAt": 5, "machines": [{"name": "studio"}],
    "tools": [{"name": "gone", "cells": {"mini": {"version": "1", "state": "behind"}}}]})");
  EXPECT_EQ(toolkitSummary(unlisted), "1 upgrade available");
  EXPECT_TRUE(toolkitUpgradeItems(unlisted).empty());
}

TEST(ToolkitPage, PromptHoldsTheItemLines) {
  locales::ScopedLocale english("en");
  zibapi::Toolkit toolkit = toolkitOf(R"({"checkedAt": 5, "machines": [{"name": "studio"}],
    "tools": [{"name": "git", "cells": {"studio": {"version": "2.4", "state": "behind"}}}]})");
  std::string prompt = toolkitUpgradePrompt(toolkit);
  // The cell names no latest version, so the line ends in "newer". Matching the start through the
  // blank line also shows that a single item gets no extra line break.
  EXPECT_TRUE(
      prompt.starts_with("The Toolkit has 1 upgrade available:\n- git on studio: 2.4 → "
                         "newer\n\nPlease bring it up to date. Upgrade ordinary tools"))
      << prompt;
  // The sentence about forks is expected even though this record has none.
  EXPECT_NE(prompt.find("A tool marked \"pinned fork\" is our own fork"), std::string::npos);
}

TEST(ToolkitPage, MachineLines) {
  locales::ScopedLocale english("en");
  struct {
    zibapi::ToolkitMachine machine;
    std::optional<std::string> want;
  } cases[] = {
      {{.Name = "studio", .CheckedAt = 5}, std::nullopt},
      {{.Name = "air", .Error = "unreachable"}, "air didn't answer; never checked"},
      {{.Name = "mini", .Error = "no-use"}, "mini has no use command; never checked"},
      {{.Name = "pro", .Error = "odd"}, "pro couldn't be checked; never checked"},
  };
  for (const auto& c : cases) EXPECT_EQ(toolkitMachineLine(c.machine), c.want) << c.machine.Name;
  // With both times set the line tells when the machine was last tried and which check is still
  // being shown.
  std::optional<std::string> tried = toolkitMachineLine(
      {.Name = "air", .CheckedAt = 1000, .TriedAt = 2000, .Error = "unreachable"});
  // Stops the test here when there is no line, since the next step reads the optional's value.
  ASSERT_TRUE(tried);
  // The expected times are made with toolkitTime too, so the result does not depend on the time
  // zone of the machine running the test.
  EXPECT_EQ(*tried, "air didn't answer at " + toolkitTime(2000) + "; showing " + toolkitTime(1000));
}

}  // namespace
}  // namespace kuvo::mac
