#pragma once

// The agent session page's plain parts: the note that replaces the approval
// buttons after a decision, and what the page makes of the watched terminal
// for one session (whether its screen can be read, the prompt on it, and
// whether Claude Code's approval buttons show). The page itself is
// App::ownerSessionPane (ui_session_page.cpp).
//
//   sessionPromptState s = sessionPromptOf(term, session, app.sessionNotes);
//   if (s.buttons) app.sessionApproval(ctx, *s.prompt, session, snap);
//
// Thread contract: pure functions and plain values; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "apps/mac/internal/appstate/agent_records.h"
#include "apps/mac/internal/orcacli/client.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"

namespace kuvo::mac {

// What a decision left for one waiting episode of a session.
struct sessionNote {
  int64_t since = 0;  // the episode: the session's since when it was written
  std::string text;   // a deferred text
};

struct sessionPromptState {
  bool readable = false;                  // the watched screen is this session's and was read
  std::optional<orcacli::Prompt> prompt;  // the choice prompt on it; none when not readable
  const sessionNote* note = nullptr;      // the note of the current episode; null when none
  bool buttons = false;                   // Approve, Always allow and Reject show
};

// term is the watched terminal as the snapshot has it, whoever it belongs to.
sessionPromptState sessionPromptOf(const appstate::TerminalView& term,
                                   const zibapi::OwnerSession& session,
                                   const std::map<std::string, sessionNote>& notes);

// "Last reply", or the label saying only the first 120 characters came.
std::string lastReplyLabel(std::string_view summary);

}  // namespace kuvo::mac
