#pragma once

// Pieces of the agent sessions that other views share: the display name of
// an agent. The sessions' status tile, which the task rows share too, is
// App::statusTile.
//
// Thread contract: pure; any thread.

#include <string>
#include <string_view>

namespace kuvo::mac {

// "Claude" for "claude", "Codex" for "codex", any other agent as it comes.
std::string agentName(std::string_view agent);

}  // namespace kuvo::mac
