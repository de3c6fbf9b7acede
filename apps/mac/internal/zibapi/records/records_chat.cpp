// Field tables of the chat, queue and alert records (records_chat.h,
// records_queue.h), and the two operations on them.

#include "apps/mac/internal/zibapi/records/records_chat.h"

#include <string>

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kMayBeAbsent;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

// Gives the decision an event carries, or nothing when the event is of another kind or names no
// target. Since "targetId" is omitted when empty, an event read without that key also gives
// nothing.
std::optional<zibapi::Decision> Event::Decision() const {
  if (Kind != "decision" || TargetID.empty()) return std::nullopt;
  // The zibapi:: prefix is needed because inside Event the plain name Decision means this method.
  // The braces fill the record by position, so the order of these values must follow that of its
  // members.
  return zibapi::Decision{Target, TargetID, Status, Index, Answer};
}

// Looks up one task's queue and returns a copy, which stays valid when this Queue changes. A null
// task map and an unknown id both give a default view, so a caller can not tell them apart from a
// task whose view holds only defaults.
QueueView Queue::Task(int64_t id) const {
  if (!Tasks) return {};
  // JSON object keys are text, so the map is keyed by the decimal id: task 42 is found under "42".
  auto found = Tasks->find(std::to_string(id));
  if (found == Tasks->end()) return {};
  return found->second;
}

// --- Chat -------------------------------------------------------------------------

const RecordTable& TableOf(const Event*) {
  using R = Event;
  // One record serves every kind of event, so only id, kind, text and createdAt are written
  // regardless of their values. The others leave no key when they hold nothing. "index" uses
  // kMayBeAbsent, not kOmitEmpty, because 0 is a usable index and must not vanish as an empty
  // value would.
  static constexpr auto kFields = fields<R>(
      Key<&R::ID>{"id"}, Key<&R::Kind>{"kind"}, Key<&R::Outlet, kOmitEmpty>{"outlet"},
      Key<&R::Text>{"text"}, Key<&R::CreatedAt>{"createdAt"}, Key<&R::Via, kOmitEmpty>{"via"},
      Key<&R::Schedule, kOmitEmpty>{"schedule"}, Key<&R::ClientID, kOmitEmpty>{"clientId"},
      Key<&R::Handled, kOmitEmpty>{"handled"}, Key<&R::Quote, kMayBeAbsent>{"quote"},
      Key<&R::Reason, kOmitEmpty>{"reason"}, Key<&R::Type, kOmitEmpty>{"type"},
      Key<&R::Approval, kMayBeAbsent>{"approval"}, Key<&R::Question, kMayBeAbsent>{"question"},
      Key<&R::Attachments, kOmitEmpty>{"attachments"}, Key<&R::Files, kOmitEmpty>{"files"},
      Key<&R::Tasks, kOmitEmpty>{"tasks"}, Key<&R::TaskLines, kOmitEmpty>{"taskLines"},
      Key<&R::Excerpt, kOmitEmpty>{"excerpt"}, Key<&R::Took, kOmitEmpty>{"took"},
      Key<&R::Category, kOmitEmpty>{"category"}, Key<&R::Target, kOmitEmpty>{"target"},
      Key<&R::TargetID, kOmitEmpty>{"targetId"}, Key<&R::Status, kOmitEmpty>{"status"},
      Key<&R::Index, kMayBeAbsent>{"index"}, Key<&R::EventID, kOmitEmpty>{"eventId"},
      Key<&R::Answer, kOmitEmpty>{"answer"}, Key<&R::ReplyTo, kOmitEmpty>{"replyTo"});
  static constexpr RecordTable kTable{"zibapi.Event", kFields};
  return kTable;
}

const RecordTable& TableOf(const Quote*) {
  using R = Quote;
  // Unlike in Event, "index" has no flag here, so a quote of index 0 writes "index":0.
  static constexpr auto kFields =
      fields<R>(Key<&R::Target>{"target"}, Key<&R::ID>{"id"}, Key<&R::Index>{"index"});
  static constexpr RecordTable kTable{"zibapi.Quote", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskLine*) {
  using R = TaskLine;
  static constexpr auto kFields = fields<R>(Key<&R::Task>{"task"}, Key<&R::Line>{"line"});
  static constexpr RecordTable kTable{"zibapi.TaskLine", kFields};
  return kTable;
}

const RecordTable& TableOf(const Attachment*) {
  using R = Attachment;
  // Only "id" is certain to be written. A size of 0 leaves no key here, whereas FileInfo below
  // writes "size":0.
  static constexpr auto kFields = fields<R>(
      Key<&R::ID>{"id"}, Key<&R::Mime, kOmitEmpty>{"mime"}, Key<&R::Size, kOmitEmpty>{"size"},
      Key<&R::Name, kOmitEmpty>{"name"}, Key<&R::Kind, kOmitEmpty>{"kind"});
  static constexpr RecordTable kTable{"zibapi.Attachment", kFields};
  return kTable;
}

const RecordTable& TableOf(const FileInfo*) {
  using R = FileInfo;
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::Name>{"name"}, Key<&R::Size>{"size"});
  static constexpr RecordTable kTable{"zibapi.FileInfo", kFields};
  return kTable;
}

const RecordTable& TableOf(const HistoryPage*) {
  using R = HistoryPage;
  // A page without a list writes "events":null; both position fields are written in any case.
  static constexpr auto kFields =
      fields<R>(Key<&R::Events, kOrNull>{"events"}, Key<&R::Oldest>{"oldest"},
                Key<&R::Watermark>{"watermark"});
  static constexpr RecordTable kTable{"zibapi.HistoryPage", kFields};
  return kTable;
}

const RecordTable& TableOf(const SendResponse*) {
  using R = SendResponse;
  static constexpr auto kFields = fields<R>(Key<&R::RequestID>{"requestId"});
  static constexpr RecordTable kTable{"zibapi.SendResponse", kFields};
  return kTable;
}

// --- Send queue and alerts ------------------------------------------------------

const RecordTable& TableOf(const Queue*) {
  using R = Queue;
  // When "tasks" is null, Queue::Task gives a default view for every id.
  static constexpr auto kFields =
      fields<R>(Key<&R::Main>{"main"}, Key<&R::Tasks, kOrNull>{"tasks"});
  static constexpr RecordTable kTable{"zibapi.Queue", kFields};
  return kTable;
}

const RecordTable& TableOf(const QueueView*) {
  using R = QueueView;
  // "paused" is written even when false, while an empty "waiting" leaves no key.
  static constexpr auto kFields =
      fields<R>(Key<&R::Paused>{"paused"}, Key<&R::Waiting, kOmitEmpty>{"waiting"},
                Key<&R::Items, kOrNull>{"items"});
  static constexpr RecordTable kTable{"zibapi.QueueView", kFields};
  return kTable;
}

const RecordTable& TableOf(const QueueItem*) {
  using R = QueueItem;
  // The two lists differ: missing attachments are written as null, but empty files leave no key at
  // all. Giving both the same flag would change the written text.
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::From>{"from"}, Key<&R::Outlet>{"outlet"},
                Key<&R::ClientID, kOmitEmpty>{"clientId"}, Key<&R::Text>{"text"},
                Key<&R::Attachments, kOrNull>{"attachments"}, Key<&R::Files, kOmitEmpty>{"files"},
                Key<&R::CreatedAt>{"createdAt"});
  static constexpr RecordTable kTable{"zibapi.QueueItem", kFields};
  return kTable;
}

const RecordTable& TableOf(const Withdrawn*) {
  using R = Withdrawn;
  // Keeps the same difference between attachments and files as QueueItem; Event, by contrast,
  // omits both when empty.
  static constexpr auto kFields =
      fields<R>(Key<&R::Text>{"text"}, Key<&R::Attachments, kOrNull>{"attachments"},
                Key<&R::Files, kOmitEmpty>{"files"});
  static constexpr RecordTable kTable{"zibapi.Withdrawn", kFields};
  return kTable;
}

const RecordTable& TableOf(const AlertsFrame*) {
  using R = AlertsFrame;
  static constexpr auto kFields = fields<R>(Key<&R::Alerts, kOrNull>{"alerts"});
  static constexpr RecordTable kTable{"zibapi.AlertsFrame", kFields};
  return kTable;
}

const RecordTable& TableOf(const Alert*) {
  using R = Alert;
  // The outer Key is the table's template, while R::Key is the alert's own member. No field has a
  // flag, so an alert with an empty "fix" still writes the key.
  static constexpr auto kFields =
      fields<R>(Key<&R::Key>{"key"}, Key<&R::Level>{"level"}, Key<&R::Title>{"title"},
                Key<&R::Fix>{"fix"}, Key<&R::Since>{"since"});
  static constexpr RecordTable kTable{"zibapi.Alert", kFields};
  return kTable;
}

// One instantiation for each table above, placed after them. A record added to this family needs
// its line here as well as its table.
template struct detail::RecordCodec<Event>;
template struct detail::RecordCodec<Quote>;
template struct detail::RecordCodec<TaskLine>;
template struct detail::RecordCodec<Attachment>;
template struct detail::RecordCodec<FileInfo>;
template struct detail::RecordCodec<HistoryPage>;
template struct detail::RecordCodec<SendResponse>;
template struct detail::RecordCodec<Queue>;
template struct detail::RecordCodec<QueueView>;
template struct detail::RecordCodec<QueueItem>;
template struct detail::RecordCodec<Withdrawn>;
template struct detail::RecordCodec<AlertsFrame>;
template struct detail::RecordCodec<Alert>;

}  // namespace kuvo::zibapi
