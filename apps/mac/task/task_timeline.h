#pragma once

// One entry of a task's timeline as the task page draws it: the user's
// message as a bubble with a link to what it answered, the engine's note as
// a quiet line with a link to the chat message behind it, and every other
// entry as a labelled block (reports and reviews with their pictures,
// outputs, quick replies and the button that hands a proposed command to
// Kuvo). The drawing is App::timelineEntry; these are its words.
//
//   entryBadge b = entryState(entry.Status);  // "Working on this", strong
//   causeText(entry.Cause);                   // "· You said this in chat at 14:05"
//
// Thread contract: pure functions of their arguments and the catalog.

#include <optional>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/records/records_task_detail.h"

namespace kuvo::mac {

// The small badge of an entry's status; no label: no badge.
struct entryBadge {
  std::string label;
  std::string tooltip;
  bool strong = false;
};
entryBadge entryState(std::string_view status);

// Where the hand-off of one entry stands; kept per entry reference.
struct handoffState {
  bool sending = false;
  bool sent = false;
  std::string err;
};

// The note of the engine in words: what it added, or how it changed roles.
std::string zibNoteText(const zibapi::TaskTimelineEntry& entry);
// "· You said this in chat" with the time when known; empty without a
// chat event behind the note.
std::string causeText(const std::optional<zibapi::TimelineCause>& cause);
// The padding around a labelled block: 8 for reports and reviews, else 5.
float timelinePadding(std::string_view kind);

}  // namespace kuvo::mac
