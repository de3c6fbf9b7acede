#pragma once

// The Highlights page's texts and small views: an item's label, its quote
// for the main chat and its new-task draft, whether its task still takes
// replies, and the section heading, empty note and live-alert row the page
// is built of. App::highlightsPane draws the page with them.
//
//   std::string q = highlightQuote(item, highlightLabel(item, "alert"), app.highlightDay(at));
//
// Thread contract: the texts are pure functions of their arguments and the
// catalog (any thread); the views run in a build on the UI thread.

#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/records/records_outputs.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "orvo/ui/core/element.h"

namespace kuvo::mac {

// The item's title, or the section's word ("Reminder", "Briefing",
// "History") when it has none; kind is "alert", "digest" or "record".
std::string highlightLabel(const zibapi::HighlightItem& item, std::string_view kind);
// The previewOpen key of an item's expansion: "hl/<kind>/" + its key.
std::string highlightOpenKey(const zibapi::HighlightItem& item, std::string_view kind);
// Whether a reply can still reach the task: "idle", "running", "closing" or
// "stopping".
bool highlightTaskActive(const zibapi::Task& task);
// The quote of the item for the main chat, trimmed.
std::string highlightQuote(const zibapi::HighlightItem& item, const std::string& label,
                           const std::string& day);
// The new-task draft of the item, ending in a blank line for the user's words.
std::string highlightTaskPrompt(const zibapi::HighlightItem& item, const std::string& label,
                                const std::string& day);

// A section heading with its count (none when 0).
void highlightsHeading(const orvo::ui::Context& ctx, std::string_view title, int count);
// A section's note when it has nothing.
void emptyLine(const orvo::ui::Context& ctx, std::string_view text);
// One of the engine's current alerts; it has no actions.
void liveAlertRow(const orvo::ui::Context& ctx, const std::string& key, const std::string& level,
                  const std::string& title, const std::string& fix, int64_t since);

}  // namespace kuvo::mac
