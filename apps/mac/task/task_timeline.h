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
// Thread contract: pure functions of their arguments and the catalog; the
// kept words (taskEntryWordsMade) are the page's, UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/views/wording.h"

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

// The words of an entry's row that read the catalog, the clock layout or
// the local zone: who it is from, its badge,
// how long its turn took, its time, the line a note or a reply links with
// and that link's tooltip, and a message's text with its attachment lines.
struct taskEntryWords {
  int64_t took = 0;  // the turn's time they were made with; 0: none
  std::string label;
  entryBadge badge;
  std::string tookLine;  // "Took 1 min 5 sec"; empty without a turn time
  std::string clock;
  std::string note;    // a note's zibNoteText
  std::string cause;   // and its causeText
  std::string reply;   // "↩ " and the line of what a message answered
  std::string bubble;  // a message's text with its attachment lines
  std::string linkTip;
  // The key of the row's text scope, by task, time, kind and timeline
  // index: made with the words, as the row's own rather than per frame.
  std::string key;
};
taskEntryWords wordTaskEntry(const zibapi::TaskTimelineEntry& entry, int64_t took);

// The words of the rows the list built, by timeline index, made once per
// revision of an entry rather than on every frame its row is built. `of`
// is the detail they were made from: a new revision keeps the words of the
// entries at its start that its lineage says it keeps, so a streamed report
// words its growing row alone. Another wording (language, catalogs, zone)
// starts afresh.
struct taskEntryWordsMade {
  std::shared_ptr<const zibapi::TaskDetail> of;
  wording under;
  std::unordered_map<size_t, taskEntryWords> rows;
  taskEntryWords loose;  // the words of a row of another detail, for that row only
  int64_t made = 0;      // how many times a row's words were made, for the tests that count work
};

}  // namespace kuvo::mac
