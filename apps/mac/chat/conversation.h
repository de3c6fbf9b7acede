#pragma once

// The transcript of an agent session as a conversation: messages grouped
// into blocks (runs of shell commands and of thinking fold together, only
// the last agent reply before the user's next message shows its time), the
// quote format of replies, the sends still waiting for the transcript, and
// the small text functions the session pane uses for its terminal lines.
// The views that draw these are methods of App (conversation_view.cpp).
//
//   for (const conversationBlock& b : conversationBlocks(messages)) ...
//   std::string sent = withQuote(app.sessionQuote[id], typed);
//
// Thread contract: pure functions and plain values, any thread; quoteView
// only in a build.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/views/palette.h"
#include "base/clock.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/motion/motion.h"

namespace kuvo::mac {

// Runs of these roles fold into one block.
inline constexpr std::string_view kRoleCommand = "command";
inline constexpr std::string_view kRoleThinking = "thinking";
inline constexpr std::string_view kRoleOwner = "owner";
inline constexpr std::string_view kRoleNote = "note";

// A quote longer than this many runes is cut and ends in "…".
inline constexpr size_t kQuoteMaxRunes = 600;

struct conversationBlock {
  std::string role;
  std::vector<zibapi::SessionMessage> messages;  // at least one, in order
  bool stamp = false;                            // draw the time under this agent reply
};

// A message the session pane sent that the transcript may not show yet.
struct pendingSend {
  std::string text;    // exactly as sent
  base::TimePoint at;  // when it was sent, by the wall clock
  bool sent = false;   // the engine accepted it
};

std::vector<conversationBlock> conversationBlocks(
    const std::vector<zibapi::SessionMessage>& messages);

// How long an accepted send stays pending without the transcript showing it.
inline constexpr std::chrono::seconds kPendingSendKept{120};
// The pending sends still to show at now: those the transcript holds (an
// owner message with the same trimmed text, at most 60 s older than the
// send) are gone, and so are accepted ones more than kPendingSendKept old.
std::vector<pendingSend> stillPending(const std::vector<pendingSend>& pending,
                                      const std::vector<zibapi::SessionMessage>& messages,
                                      base::TimePoint now);

// The message after the quote's lines as "> " lines and a blank line; the
// message alone for a blank quote.
std::string withQuote(std::string_view quote, std::string_view message);
// (quote, body): the leading ">" lines of text without their marks, and the
// trimmed rest; no quote unless text begins with ">".
std::pair<std::string, std::string> splitQuote(std::string_view text);

// Each message's text after prefix, joined by separator.
std::string joinTexts(const std::vector<zibapi::SessionMessage>& messages, std::string_view prefix,
                      std::string_view separator);

// Terminal lines without trailing blanks and trailing empty lines.
std::string terminalText(const std::vector<std::string>& lines);
// What the agent in the terminal is doing now, from its last 12 lines;
// empty when no line says.
std::string activityLine(const std::vector<std::string>& lines);
// The note shown instead of a transcript that could not be loaded.
std::string conversationNote(std::string_view reason, bool sessionDone);

// A quoted text in a box of at most three lines (UI thread, in a build).
orvo::ui::Element quoteView(const orvo::ui::Context& ctx, std::string_view text, const palette& p);

// The follow animation of the chat, task and session lists.
const orvo::ui::Animation& followSpring();

}  // namespace kuvo::mac
