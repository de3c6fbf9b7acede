// Field tables of the pending items and their answers (records_pending.h).

#include "apps/mac/internal/zibapi/records/records_pending.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kMayBeAbsent;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

// A missing list is written as null rather than dropped, so the items key is there in either case.
const RecordTable& TableOf(const PendingList*) {
  using R = PendingList;
  static constexpr auto kFields = fields<R>(Key<&R::Items, kOrNull>{"items"});
  static constexpr RecordTable kTable{"zibapi.PendingList", kFields};
  return kTable;
}

// kMayBeAbsent drops the key when the optional has no value, not when the value is 0: a question
// with index 0 keeps its key, while an approval without an index has none. Nothing in the table
// ties approval or question to the target.
const RecordTable& TableOf(const PendingItem*) {
  using R = PendingItem;
  static constexpr auto kFields = fields<R>(
      Key<&R::Target>{"target"}, Key<&R::ID>{"id"}, Key<&R::Index, kMayBeAbsent>{"index"},
      Key<&R::Outlet>{"outlet"}, Key<&R::CreatedAt>{"createdAt"}, Key<&R::ExpiresAt>{"expiresAt"},
      Key<&R::EventID>{"eventId"}, Key<&R::Approval, kMayBeAbsent>{"approval"},
      Key<&R::Question, kMayBeAbsent>{"question"}, Key<&R::Answered>{"answered"});
  static constexpr RecordTable kTable{"zibapi.PendingItem", kFields};
  return kTable;
}

// Task and detail use kMayBeAbsent, so their absence is a state of its own; summary, label and why
// use kOmitEmpty, where a missing key and an empty string end up the same.
const RecordTable& TableOf(const Approval*) {
  using R = Approval;
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::Tool>{"tool"}, Key<&R::Preview>{"preview"},
                Key<&R::ExpiresAt>{"expiresAt"}, Key<&R::Task, kMayBeAbsent>{"task"},
                Key<&R::Summary, kOmitEmpty>{"summary"}, Key<&R::Label, kOmitEmpty>{"label"},
                Key<&R::Why, kOmitEmpty>{"why"}, Key<&R::Detail, kMayBeAbsent>{"detail"});
  static constexpr RecordTable kTable{"zibapi.Approval", kFields};
  return kTable;
}

// Index is a plain key here, unlike in PendingItem, so it is written at 0 too.
const RecordTable& TableOf(const Question*) {
  using R = Question;
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::Index>{"index"}, Key<&R::Kind>{"kind"},
                Key<&R::Item>{"item"}, Key<&R::ExpiresAt>{"expiresAt"});
  static constexpr RecordTable kTable{"zibapi.Question", kFields};
  return kTable;
}

// Options may be null, which stays apart from an empty list; multiSelect is written even when
// false.
const RecordTable& TableOf(const QuestionItem*) {
  using R = QuestionItem;
  static constexpr auto kFields =
      fields<R>(Key<&R::Question>{"question"}, Key<&R::Header, kOmitEmpty>{"header"},
                Key<&R::Options, kOrNull>{"options"}, Key<&R::MultiSelect>{"multiSelect"});
  static constexpr RecordTable kTable{"zibapi.QuestionItem", kFields};
  return kTable;
}

const RecordTable& TableOf(const QuestionOption*) {
  using R = QuestionOption;
  static constexpr auto kFields =
      fields<R>(Key<&R::Label>{"label"}, Key<&R::Description, kOmitEmpty>{"description"});
  static constexpr RecordTable kTable{"zibapi.QuestionOption", kFields};
  return kTable;
}

// An answer without a reason sends just the decision, such as {"decision":"reject"}.
const RecordTable& TableOf(const ApprovalAnswer*) {
  using R = ApprovalAnswer;
  static constexpr auto kFields =
      fields<R>(Key<&R::Decision>{"decision"}, Key<&R::Reason, kOmitEmpty>{"reason"});
  static constexpr RecordTable kTable{"zibapi.ApprovalAnswer", kFields};
  return kTable;
}

// Approve has three states: unset gives {"index":0}, while false gives
// {"index":0,"approve":false}, so a refusal is not taken for silence. An empty selection, text or
// attachment list is left out.
const RecordTable& TableOf(const QuestionAnswer*) {
  using R = QuestionAnswer;
  static constexpr auto kFields =
      fields<R>(Key<&R::Index>{"index"}, Key<&R::Selected, kOmitEmpty>{"selected"},
                Key<&R::Text, kOmitEmpty>{"text"}, Key<&R::Approve, kMayBeAbsent>{"approve"},
                Key<&R::Attachments, kOmitEmpty>{"attachments"});
  static constexpr RecordTable kTable{"zibapi.QuestionAnswer", kFields};
  return kTable;
}

// Each record with a table above has its line here, in the same order; the line emits that
// record's codec into this object file.
template struct detail::RecordCodec<PendingList>;
template struct detail::RecordCodec<PendingItem>;
template struct detail::RecordCodec<Approval>;
template struct detail::RecordCodec<Question>;
template struct detail::RecordCodec<QuestionItem>;
template struct detail::RecordCodec<QuestionOption>;
template struct detail::RecordCodec<ApprovalAnswer>;
template struct detail::RecordCodec<QuestionAnswer>;

}  // namespace kuvo::zibapi
