// Field tables of the output, highlight, search and pick records (records_outputs.h).

#include "apps/mac/internal/zibapi/records/records_outputs.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

// Size and modifiedAt stay in the JSON as null when they have no value, so an unknown size does
// not read as 0 bytes. Missing is written just when it is true.
const RecordTable& TableOf(const Output*) {
  using R = Output;
  static constexpr auto kFields = fields<R>(
      Key<&R::Task>{"task"}, Key<&R::Title>{"title"}, Key<&R::Ref>{"ref"}, Key<&R::At>{"at"},
      Key<&R::Path>{"path"}, Key<&R::Name>{"name"}, Key<&R::Folder>{"folder"},
      Key<&R::Size, kOrNull>{"size"}, Key<&R::ModifiedAt, kOrNull>{"modifiedAt"},
      Key<&R::Missing, kOmitEmpty>{"missing"});
  static constexpr RecordTable kTable{"zibapi.Output", kFields};
  return kTable;
}

// Pending is a plain key, so it is written even when nothing is open; the two lists may be null.
const RecordTable& TableOf(const Highlights*) {
  using R = Highlights;
  static constexpr auto kFields =
      fields<R>(Key<&R::Pending>{"pending"}, Key<&R::Digests, kOrNull>{"digests"},
                Key<&R::Records, kOrNull>{"records"});
  static constexpr RecordTable kTable{"zibapi.Highlights", kFields};
  return kTable;
}

// The cards are PendingItem records, whose table is in records_pending.cpp, so a change there
// alters this JSON too.
const RecordTable& TableOf(const HighlightsPending*) {
  using R = HighlightsPending;
  static constexpr auto kFields =
      fields<R>(Key<&R::Live, kOrNull>{"live"}, Key<&R::Alerts, kOrNull>{"alerts"},
                Key<&R::Cards, kOrNull>{"cards"});
  static constexpr RecordTable kTable{"zibapi.HighlightsPending", kFields};
  return kTable;
}

// Line and text carry no kOmitEmpty, so an item with just a time still writes both as "". An event
// number or task of 0 counts as none and is left out.
const RecordTable& TableOf(const HighlightItem*) {
  using R = HighlightItem;
  static constexpr auto kFields =
      fields<R>(Key<&R::EventID, kOmitEmpty>{"eventId"}, Key<&R::CreatedAt>{"createdAt"},
                Key<&R::Title, kOmitEmpty>{"title"}, Key<&R::Line>{"line"}, Key<&R::Text>{"text"},
                Key<&R::Task, kOmitEmpty>{"task"}, Key<&R::Ref, kOmitEmpty>{"ref"});
  static constexpr RecordTable kTable{"zibapi.HighlightItem", kFields};
  return kTable;
}

const RecordTable& TableOf(const AppSearch*) {
  using R = AppSearch;
  static constexpr auto kFields =
      fields<R>(Key<&R::Hits, kOrNull>{"hits"}, Key<&R::Total>{"total"});
  static constexpr RecordTable kTable{"zibapi.AppSearch", kFields};
  return kTable;
}

// A chat hit sends id and a task hit sends task; the unused one is 0 in the struct and left out of
// the JSON, so 0 can't stand for a real number in either.
const RecordTable& TableOf(const SearchHit*) {
  using R = SearchHit;
  static constexpr auto kFields =
      fields<R>(Key<&R::Kind>{"kind"}, Key<&R::ID, kOmitEmpty>{"id"},
                Key<&R::Task, kOmitEmpty>{"task"}, Key<&R::Title, kOmitEmpty>{"title"},
                Key<&R::At>{"at"}, Key<&R::Who>{"who"}, Key<&R::Text>{"text"});
  static constexpr RecordTable kTable{"zibapi.SearchHit", kFields};
  return kTable;
}

// An empty intros map is left out, so {} in the input does not come back.
const RecordTable& TableOf(const GitHubDay*) {
  using R = GitHubDay;
  static constexpr auto kFields =
      fields<R>(Key<&R::Date>{"date"}, Key<&R::Text>{"text"}, Key<&R::CreatedAt>{"createdAt"},
                Key<&R::Intros, kOmitEmpty>{"intros"});
  static constexpr RecordTable kTable{"zibapi.GitHubDay", kFields};
  return kTable;
}

// The reference wins when both are set: Ref "alert:1" with event 7 gives "alert:1", and event 7
// without a reference gives "event:7".
std::string HighlightItem::Key() const {
  if (!Ref.empty()) return Ref;
  return "event:" + std::to_string(EventID);
}

template struct detail::RecordCodec<Output>;
template struct detail::RecordCodec<Highlights>;
template struct detail::RecordCodec<HighlightsPending>;
template struct detail::RecordCodec<HighlightItem>;
template struct detail::RecordCodec<AppSearch>;
template struct detail::RecordCodec<SearchHit>;
template struct detail::RecordCodec<GitHubDay>;

}  // namespace kuvo::zibapi
