#pragma once

// Output files of tasks, highlights, the search over tasks and chat, and the
// daily GitHub picks. Keys and rules as in records_tasks.h.
//
// Output::Size and Output::ModifiedAt are std::nullopt when the engine sent
// null, which is not the same as 0.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_pending.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "base/versioned_text.h"

namespace kuvo::zibapi {

struct Output {
  int64_t Task = 0;   // the task that produced it
  std::string Title;  // that task's title
  std::string Ref;    // the timeline reference that produced it
  int64_t At = 0;
  std::string Path;  // on the engine's machine; begins with "/"; used to fetch it
  std::string Name;
  bool Folder = false;
  std::optional<int64_t> Size;        // or null: bytes
  std::optional<int64_t> ModifiedAt;  // or null
  bool Missing = false;               // omitted when empty: the file no longer exists
};

// A highlight; identified by its reference, or "event:%d" with its event.
struct HighlightItem {
  int64_t EventID = 0;  // omitted when empty: the chat event it comes from
  int64_t CreatedAt = 0;
  std::string Title;         // omitted when empty
  std::string Line;          // one line to show
  base::VersionedText Text;  // the full text, markdown
  int64_t Task = 0;          // omitted when empty
  std::string Ref;           // omitted when empty: identifies the item when present

  // The reference when there is one, else "event:" and the event number.
  std::string Key() const;
};

struct HighlightsPending {
  std::optional<std::vector<Alert>> Live;            // the engine's current alerts
  std::optional<std::vector<HighlightItem>> Alerts;  // alert items
  std::optional<std::vector<PendingItem>> Cards;     // items waiting for the user
};

struct Highlights {
  HighlightsPending Pending;  // what is open now
  std::optional<std::vector<HighlightItem>> Digests;
  std::optional<std::vector<HighlightItem>> Records;
};

struct SearchHit {
  std::string Kind;   // a task, a chat message and the like
  int64_t ID = 0;     // omitted when empty: the event of a chat match
  int64_t Task = 0;   // omitted when empty: the task of a task match
  std::string Title;  // omitted when empty
  int64_t At = 0;
  std::string Who;
  std::string Text;

  bool operator==(const SearchHit&) const = default;
};

struct AppSearch {
  std::optional<std::vector<SearchHit>> Hits;
  int64_t Total = 0;
};

// One day of GitHub picks.
struct GitHubDay {
  std::string Date;          // year-month-day
  base::VersionedText Text;  // the picks, as text the pages parse into entries
  int64_t CreatedAt = 0;
  std::map<std::string, std::string> Intros;  // omitted when empty: per repository
};

}  // namespace kuvo::zibapi
