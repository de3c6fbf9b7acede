#pragma once

// Opening a task's live terminal session in a terminal application on this
// Mac: the command that attaches to it (or why it cannot be opened here), a
// small self-deleting zsh script around that command, and its launch in
// Ghostty when installed, else in Terminal.
//
//   auto [command, problem] = attachCommand(record, localHost());
//   if (problem.empty()) err = openInTerminal(command, record.Terminal, dir);
//
// Problems and failures are deferred texts, shown in the language current
// when they are drawn. Thread contract: any thread; openInTerminal blocks
// for the launch and belongs on a background task.

#include <string>
#include <string_view>
#include <utility>

#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::mac {

// (command, problem): exactly one is empty.
std::pair<std::string, std::string> attachCommand(const zibapi::TaskTerminal& record,
                                                  std::string_view localHost);
// This Mac's host name without a trailing ".local"; empty when unknown.
std::string localHost();
// The script's text: it deletes itself, leaves the terminal variables of
// the agent's session, enters the folder when it exists, titles the window
// and runs command.
std::string attachScript(std::string_view command, std::string_view terminal,
                         std::string_view folder);
// Writes the script to a new temporary file and opens it; a failed launch
// removes the file again.
base::Error openInTerminal(const base::Context& ctx, std::string_view command,
                           std::string_view terminal, std::string_view folder);
// The AppleScript that opens a new Ghostty window from its arguments (the
// folder, or empty, and the script's path).
std::string_view ghosttyScript();

}  // namespace kuvo::mac
