#pragma once

// Package-private: the payloads of the event stream's small frames, read with
// the engine's JSON rules (member names in any letter case, unknown members
// ignored, null for the zero value). The frames that carry engine records
// ("tasks", "queue", "alerts", "sessions", "seat-status") are read with the
// records' own codecs.
//
// Thread contract: pure functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/records.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "base/error.h"

namespace kuvo::appstate::detail {

struct NoticeFrame {
  std::string Title;
  std::string Body;
};

struct SessionFrame {
  std::string State;  // "rotating", "ready", ...
  std::string Reason;
};

// "hello": the chat watermark.
[[nodiscard]] base::Result<int64_t> DecodeHelloWatermark(std::string_view data);
// "pending": the count of items waiting for the user.
[[nodiscard]] base::Result<int64_t> DecodePendingCount(std::string_view data);
// "settings": the settings revision.
[[nodiscard]] base::Result<int64_t> DecodeSettingsRev(std::string_view data);
[[nodiscard]] base::Result<NoticeFrame> DecodeNotice(std::string_view data);
[[nodiscard]] base::Result<SessionFrame> DecodeSessionFrame(std::string_view data);
[[nodiscard]] base::Result<Progress> DecodeProgress(std::string_view data);

// Whether task `task`'s queue differs between two queue records (before may
// be null): by its number of items, or by an item id at the same place.
bool TaskQueueChanged(const zibapi::Queue* before, const zibapi::Queue& after, int64_t task);

// Whether task `task`'s record differs between two task lists: it came,
// went, or some field of it changed. A "tasks" frame that leaves the open
// task's record as it was has nothing new for its page.
bool TaskChanged(const std::vector<zibapi::Task>& current,
                 const std::vector<zibapi::Task>& incoming, int64_t task);

// Whether some task of `incoming` has a non-empty latest report that differs
// from the one of the same task in `current` (a task not listed yet differs).
bool NewReports(const std::vector<zibapi::Task>& current,
                const std::vector<zibapi::Task>& incoming);
// The same of an incoming list that has current's length and equals it but
// at the places in `changed`: only those are read.
bool NewReportsAt(const std::vector<zibapi::Task>& current,
                  const std::vector<zibapi::Task>& incoming, const std::vector<size_t>& changed);

}  // namespace kuvo::appstate::detail
