/*
 * Turns the JSON text of small stream frames into values, and compares old and new task or queue
 * lists to tell whether something needs reading again. The decoders share one path: the text
 * becomes an object, its members are read into a local value, and the first error found is
 * returned in place of that value, so a caller does not receive a half-filled frame. The
 * comparisons work on the lists they are given and keep nothing between calls.
 */
#include "apps/mac/internal/appstate/frame_payloads.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "apps/mac/internal/appstate/task_revisions.h"
#include "apps/mac/internal/zibapi/record_codec.h"
#include "base/json.h"
#include "base/json_read.h"

namespace kuvo::appstate::detail {
namespace {

// The payload as an object; null reads as an empty one, as the engine's own
// decoder treats it.
base::Result<base::Json> frameObject(std::string_view data) {
  base::Result<base::Json> doc = base::ParseJSON(data);
  if (!doc) return base::Fail(doc.error());
  if (doc->is_null()) return base::Json::object();
  if (!doc->is_object()) return base::Fail(base::detail::TypeError(*doc, "", "object"));
  return doc;
}

// Drops the presence that Read reports: callers learn of errors but not of whether the member was
// there.
template <class T>
base::Result<void> readMember(const base::Json& object, std::string_view name, T& out) {
  base::Result<base::Presence> read = base::Read(object, name, out);
  if (!read) return base::Fail(read.error());
  return base::Ok();
}

base::Result<int64_t> decodeOneInteger(std::string_view data, std::string_view name) {
  base::Result<base::Json> doc = frameObject(data);
  if (!doc) return base::Fail(doc.error());
  // Starts at zero, so a read that sets nothing yields 0.
  int64_t value = 0;
  if (base::Result<void> read = readMember(*doc, name, value); !read)
    return base::Fail(read.error());
  return value;
}

// Holds a reference, so the target string must outlive the call that fills it.
struct TextMember {
  std::string_view name;
  std::string& out;
};

// A frame of two text members.
base::Result<void> readTwoTexts(std::string_view data, TextMember first, TextMember second) {
  base::Result<base::Json> doc = frameObject(data);
  if (!doc) return base::Fail(doc.error());
  // An error in the first member returns before the second is read. The targets may be partly
  // filled by then, so callers must drop them on failure.
  if (base::Result<void> read = readMember(*doc, first.name, first.out); !read) return read;
  return readMember(*doc, second.name, second.out);
}

}  // namespace

base::Result<int64_t> DecodeHelloWatermark(std::string_view data) {
  return decodeOneInteger(data, "watermark");
}

base::Result<int64_t> DecodePendingCount(std::string_view data) {
  return decodeOneInteger(data, "count");
}

base::Result<int64_t> DecodeSettingsRev(std::string_view data) {
  return decodeOneInteger(data, "rev");
}

base::Result<NoticeFrame> DecodeNotice(std::string_view data) {
  NoticeFrame notice;
  // The targets are the fields of the local notice, which is discarded if either read fails.
  if (base::Result<void> read = readTwoTexts(data, {"title", notice.Title}, {"body", notice.Body});
      !read) {
    return base::Fail(read.error());
  }
  return notice;
}

base::Result<SessionFrame> DecodeSessionFrame(std::string_view data) {
  SessionFrame session;
  if (base::Result<void> read =
          readTwoTexts(data, {"state", session.State}, {"reason", session.Reason});
      !read) {
    return base::Fail(read.error());
  }
  return session;
}

base::Result<Progress> DecodeProgress(std::string_view data) {
  base::Result<base::Json> doc = frameObject(data);
  if (!doc) return base::Fail(doc.error());
  Progress progress;
  const base::Json& object = *doc;
  // The braced list makes all five reads, in order, before the loop looks at the first result.
  // With several bad members, the error returned is that of the earliest in the list.
  for (base::Result<void> read : {readMember(object, "outlet", progress.Outlet),
                                  readMember(object, "startedAt", progress.StartedAt),
                                  readMember(object, "phase", progress.Phase),
                                  readMember(object, "endedAt", progress.EndedAt),
                                  readMember(object, "interrupted", progress.Interrupted)}) {
    if (!read) return base::Fail(read.error());
  }
  // An absent step and a null one are treated alike: both leave progress.Step as it was
  // constructed.
  if (const base::Json* step = base::Member(object, "step"); step != nullptr && !step->is_null()) {
    // base's writer, not nlohmann's dump: it is iterative, so a step nested as
    // deep as the parser allows cannot exhaust a small thread stack.
    base::Result<std::string> text = base::EncodeJSON(*step, {.escape_html = base::EscapeHTML::No});
    if (!text) return base::Fail(text.error());
    // The record codec takes text, so the parsed step is written out again to be decoded by the
    // same rules as other task steps.
    base::Result<zibapi::TaskStep> decoded = zibapi::DecodeRecord<zibapi::TaskStep>(*text);
    if (!decoded) return base::Fail(decoded.error());
    progress.Step = std::move(*decoded);
  }
  if (const base::Json* waiting = base::Member(object, "waiting");
      waiting != nullptr && !waiting->is_null()) {
    if (!waiting->is_object())
      return base::Fail(base::detail::TypeError(*waiting, "waiting", "object"));
    // An empty object still reaches the assignment below with default members, while null or an
    // absent member skips it.
    Waiting read;
    if (base::Result<void> r = readMember(*waiting, "summary", read.Summary); !r)
      return base::Fail(r.error());
    if (base::Result<void> r = readMember(*waiting, "approvalId", read.ApprovalID); !r)
      return base::Fail(r.error());
    progress.Waiting = std::move(read);
  }
  if (const base::Json* relays = base::Member(object, "relays");
      relays != nullptr && !relays->is_null()) {
    if (!relays->is_object())
      return base::Fail(base::detail::TypeError(*relays, "relays", "object"));
    // Read straight into progress, so without a relays object both numbers keep their defaults.
    if (base::Result<void> r = readMember(*relays, "first", progress.Relays.First); !r)
      return base::Fail(r.error());
    if (base::Result<void> r = readMember(*relays, "total", progress.Relays.Total); !r)
      return base::Fail(r.error());
  }
  return progress;
}

bool TaskQueueChanged(const zibapi::Queue* before, const zibapi::Queue& after, int64_t task) {
  // A null earlier record counts as one without items. Missing items and an empty list both count
  // 0, so going from one to the other is no change.
  const std::optional<std::vector<zibapi::QueueItem>> old =
      before != nullptr ? before->Task(task).Items : std::nullopt;
  const std::optional<std::vector<zibapi::QueueItem>> now = after.Task(task).Items;
  const size_t oldCount = old ? old->size() : 0;
  const size_t nowCount = now ? now->size() : 0;
  // Must come before the loop: equal counts above zero mean that both lists exist and that every
  // index below fits both.
  if (oldCount != nowCount) return true;
  for (size_t i = 0; i < nowCount; ++i) {
    // Order counts: ids 4, 7 becoming 7, 4 differ at the first place. An item that keeps its id
    // and place but changes otherwise is not reported.
    if ((*old)[i].ID != (*now)[i].ID) return true;
  }
  return false;
}

bool TaskChanged(const std::vector<zibapi::Task>& current,
                 const std::vector<zibapi::Task>& incoming, int64_t task) {
  auto before = std::ranges::find(current, task, &zibapi::Task::ID);
  auto after = std::ranges::find(incoming, task, &zibapi::Task::ID);
  // True when exactly one list has the task. Past this line it is in both or in neither, so the
  // next check on one iterator also covers the other.
  if ((before == current.end()) != (after == incoming.end())) return true;
  if (before == current.end()) return false;
  // The records' own JSON form compares every field, present and future;
  // a record that cannot be written is taken as changed.
  base::Result<std::string> was = zibapi::EncodeRecord(*before);
  base::Result<std::string> is = zibapi::EncodeRecord(*after);
  // The failure tests come first because a failed result has no text to compare.
  return !was || !is || *was != *is;
}

bool NewReports(const std::vector<zibapi::Task>& current,
                const std::vector<zibapi::Task>& incoming) {
  TaskBefore find(current);
  for (size_t i = 0; i < incoming.size(); i++) {
    const zibapi::Task& task = incoming[i];
    // A report that was cleared is not a new one, so an empty text is passed over whatever stood
    // there before.
    if (task.LatestReport.empty()) continue;
    const size_t same = find.Find(i, task.ID);
    // current.size() stands for an id that was not found. It is tested first because it is no
    // valid index.
    if (same == current.size() || current[same].LatestReport != task.LatestReport) return true;
  }
  return false;
}

bool NewReportsAt(const std::vector<zibapi::Task>& current,
                  const std::vector<zibapi::Task>& incoming, const std::vector<size_t>& changed) {
  // The places index both lists without a bounds check, which is why the lists must have the same
  // length. With changed holding 2 and 5, two tasks are looked at however long the lists are.
  for (const size_t i : changed) {
    const zibapi::Task& task = incoming[i];
    if (task.LatestReport.empty()) continue;
    // A task that came in another's place is looked for in the whole list.
    if (current[i].ID != task.ID) return NewReports(current, incoming);
    if (current[i].LatestReport != task.LatestReport) return true;
  }
  return false;
}

}  // namespace kuvo::appstate::detail
