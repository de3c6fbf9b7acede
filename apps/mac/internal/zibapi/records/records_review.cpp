// Field tables of the review and research records (records_review.h).

#include "apps/mac/internal/zibapi/records/records_review.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

// The pointer parameter is unnamed and unread; its type alone picks the overload, so a caller
// needs no object. The table is returned by reference, so it must be static.
const RecordTable& TableOf(const TodoList*) {
  using R = TodoList;
  // With kOrNull, null and [] stay distinct. In {"items":[],"pages":null}, Items becomes an empty
  // vector and Pages stays unset, and both are written back as they came.
  static constexpr auto kFields =
      fields<R>(Key<&R::Items, kOrNull>{"items"}, Key<&R::Pages, kOrNull>{"pages"});
  static constexpr RecordTable kTable{"zibapi.TodoList", kFields};
  return kTable;
}

const RecordTable& TableOf(const Todo*) {
  using R = Todo;
  // No key has a flag, so defaults are written too: an open to-do carries "closedAt":0 and
  // "closeNote":"" rather than leaving them out.
  static constexpr auto kFields = fields<R>(
      Key<&R::ID>{"id"}, Key<&R::Title>{"title"}, Key<&R::Detail>{"detail"},
      Key<&R::Origin>{"origin"}, Key<&R::CreatedAt>{"createdAt"}, Key<&R::UpdatedAt>{"updatedAt"},
      Key<&R::ClosedAt>{"closedAt"}, Key<&R::CloseNote>{"closeNote"});
  static constexpr RecordTable kTable{"zibapi.Todo", kFields};
  return kTable;
}

const RecordTable& TableOf(const ReviewInfo*) {
  using R = ReviewInfo;
  // A default ReviewInfo writes "machines":null but "at":"", since only the list has a null form.
  static constexpr auto kFields =
      fields<R>(Key<&R::Machines, kOrNull>{"machines"}, Key<&R::At>{"at"});
  static constexpr RecordTable kTable{"zibapi.ReviewInfo", kFields};
  return kTable;
}

const RecordTable& TableOf(const ReviewSearch*) {
  using R = ReviewSearch;
  // Total is carried as sent and not derived from Hits: one hit may come with "total":40.
  static constexpr auto kFields =
      fields<R>(Key<&R::Hits, kOrNull>{"hits"}, Key<&R::Total>{"total"});
  static constexpr RecordTable kTable{"zibapi.ReviewSearch", kFields};
  return kTable;
}

const RecordTable& TableOf(const ReviewHit*) {
  using R = ReviewHit;
  static constexpr auto kFields =
      fields<R>(Key<&R::Source>{"source"}, Key<&R::Date>{"date"}, Key<&R::Header>{"header"},
                Key<&R::Line>{"line"}, Key<&R::Snippet>{"snippet"});
  static constexpr RecordTable kTable{"zibapi.ReviewHit", kFields};
  return kTable;
}

const RecordTable& TableOf(const Project*) {
  using R = Project;
  // Both times are plain keys, so a Project whose times are unset still writes "createdAt":0 and
  // "updatedAt":0.
  static constexpr auto kFields =
      fields<R>(Key<&R::Path>{"path"}, Key<&R::Name>{"name"}, Key<&R::Summary>{"summary"},
                Key<&R::Resources>{"resources"}, Key<&R::CreatedAt>{"createdAt"},
                Key<&R::UpdatedAt>{"updatedAt"});
  static constexpr RecordTable kTable{"zibapi.Project", kFields};
  return kTable;
}

const RecordTable& TableOf(const ResearchReport*) {
  using R = ResearchReport;
  // Body alone is omitted when empty. After decoding, a report sent without "body" and one sent
  // with "body":"" look the same, and neither writes the key.
  static constexpr auto kFields = fields<R>(
      Key<&R::Slug>{"slug"}, Key<&R::Title>{"title"}, Key<&R::Question>{"question"},
      Key<&R::Status>{"status"}, Key<&R::Created>{"created"}, Key<&R::Published>{"published"},
      Key<&R::Tweet>{"tweet"}, Key<&R::URL>{"url"}, Key<&R::Body, kOmitEmpty>{"body"});
  static constexpr RecordTable kTable{"zibapi.ResearchReport", kFields};
  return kTable;
}

const RecordTable& TableOf(const ResearchSaved*) {
  using R = ResearchSaved;
  // The nested report goes through the ResearchReport table, so its "body" is left out here too
  // when empty.
  static constexpr auto kFields =
      fields<R>(Key<&R::Report>{"report"}, Key<&R::Changed>{"changed"},
                Key<&R::Deployed>{"deployed"}, Key<&R::Warning>{"warning"});
  static constexpr RecordTable kTable{"zibapi.ResearchSaved", kFields};
  return kTable;
}

const RecordTable& TableOf(const ResearchTakedown*) {
  using R = ResearchTakedown;
  // OK needs no presence flag: a missing "ok" leaves the member at false, which is how a reply
  // without it is told apart.
  static constexpr auto kFields =
      fields<R>(Key<&R::OK>{"ok"}, Key<&R::Deployed>{"deployed"}, Key<&R::Site>{"site"},
                Key<&R::Expires>{"expires"}, Key<&R::Warning>{"warning"});
  static constexpr RecordTable kTable{"zibapi.ResearchTakedown", kFields};
  return kTable;
}

const RecordTable& TableOf(const ResearchPublished*) {
  using R = ResearchPublished;
  // The two flags are independent: {"ok":true,"live":false} means published but not readable yet.
  static constexpr auto kFields =
      fields<R>(Key<&R::OK>{"ok"}, Key<&R::Live>{"live"}, Key<&R::Warning>{"warning"});
  static constexpr RecordTable kTable{"zibapi.ResearchPublished", kFields};
  return kTable;
}

// Explicit instantiations generate the codec members for these records in this translation unit. A
// new record needs both a TableOf overload above and a line here.
template struct detail::RecordCodec<TodoList>;
template struct detail::RecordCodec<Todo>;
template struct detail::RecordCodec<ReviewInfo>;
template struct detail::RecordCodec<ReviewSearch>;
template struct detail::RecordCodec<ReviewHit>;
template struct detail::RecordCodec<Project>;
template struct detail::RecordCodec<ResearchReport>;
template struct detail::RecordCodec<ResearchSaved>;
template struct detail::RecordCodec<ResearchTakedown>;
template struct detail::RecordCodec<ResearchPublished>;

}  // namespace kuvo::zibapi
