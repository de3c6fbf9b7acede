// Field tables of the seat records (records_seats.h).

#include "apps/mac/internal/zibapi/records/records_seats.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kMayBeAbsent;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

const RecordTable& TableOf(const SeatsResponse*) {
  using R = SeatsResponse;
  // Recommended and Suggested are inherited from SeatPlan, but listing them here puts their keys
  // at the top level with no wrapping object. Keys are written in table order, so the advice comes
  // last. Without advice both keys vanish, while an unset Seats or Main is written as null.
  static constexpr auto kFields = fields<R>(
      Key<&R::Seats, kOrNull>{"seats"}, Key<&R::Main, kOrNull>{"main"}, Key<&R::Roles>{"roles"},
      Key<&R::Models>{"models"}, Key<&R::Recommended, kMayBeAbsent>{"recommended"},
      Key<&R::Suggested, kOmitEmpty>{"suggested"});
  static constexpr RecordTable kTable{"zibapi.SeatsResponse", kFields};
  return kTable;
}

const RecordTable& TableOf(const Seat*) {
  using R = Seat;
  // A seat without a short name writes no "short" key, whereas an unset model or effort is still
  // written as null. Code that reads the output must expect both forms of "nothing".
  static constexpr auto kFields = fields<R>(
      Key<&R::Name>{"name"}, Key<&R::Label>{"label"}, Key<&R::Short, kOmitEmpty>{"short"},
      Key<&R::Adapter>{"adapter"}, Key<&R::Model, kOrNull>{"model"},
      Key<&R::Effort, kOrNull>{"effort"}, Key<&R::Cost>{"cost"}, Key<&R::Private>{"private"},
      Key<&R::CanMain>{"canMain"}, Key<&R::CanLead>{"canLead"}, Key<&R::Local>{"local"});
  static constexpr RecordTable kTable{"zibapi.Seat", kFields};
  return kTable;
}

const RecordTable& TableOf(const MainSeat*) {
  using R = MainSeat;
  // "seat" holds a seat's name as a string, such as "claude-1", not a nested Seat record; the
  // matching entry is found by Name in the seat list.
  static constexpr auto kFields =
      fields<R>(Key<&R::Seat>{"seat"}, Key<&R::Label>{"label"}, Key<&R::Model, kOrNull>{"model"},
                Key<&R::Effort, kOrNull>{"effort"});
  static constexpr RecordTable kTable{"zibapi.MainSeat", kFields};
  return kTable;
}

const RecordTable& TableOf(const SeatRoles*) {
  using R = SeatRoles;
  // An empty lane and an unset lane differ: "review":[] decodes to an empty vector, "draft":null
  // to no value. A lane missing from the input also ends up unset and is written as null.
  static constexpr auto kFields =
      fields<R>(Key<&R::Write, kOrNull>{"write"}, Key<&R::Review, kOrNull>{"review"},
                Key<&R::Draft, kOrNull>{"draft"});
  static constexpr RecordTable kTable{"zibapi.SeatRoles", kFields};
  return kTable;
}

const RecordTable& TableOf(const SeatModels*) {
  using R = SeatModels;
  // "seats" is a map from seat name to a list that may itself be null. {"zoz":null} therefore
  // keeps an entry for zoz without a list, which is not the same as having no entry. The map's
  // keys are data, not field names.
  static constexpr auto kFields =
      fields<R>(Key<&R::Claude, kOrNull>{"claude"}, Key<&R::Codex, kOrNull>{"codex"},
                Key<&R::Seats, kOrNull>{"seats"});
  static constexpr RecordTable kTable{"zibapi.SeatModels", kFields};
  return kTable;
}

const RecordTable& TableOf(const ModelOption*) {
  using R = ModelOption;
  // Nothing here ties DefaultEffort to Efforts: a model may list "low" and "max" and still give
  // "high" as its default, so callers should not assume the default is in the list.
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::Label>{"label"}, Key<&R::Efforts, kOrNull>{"efforts"},
                Key<&R::DefaultEffort, kOrNull>{"defaultEffort"});
  static constexpr RecordTable kTable{"zibapi.ModelOption", kFields};
  return kTable;
}

const RecordTable& TableOf(const SeatPlan*) {
  using R = SeatPlan;
  // These two keys and their flags are repeated in the SeatsResponse table, so a change to one
  // must be made in both. A plan with no advice encodes as {}.
  static constexpr auto kFields = fields<R>(Key<&R::Recommended, kMayBeAbsent>{"recommended"},
                                            Key<&R::Suggested, kOmitEmpty>{"suggested"});
  static constexpr RecordTable kTable{"zibapi.SeatPlan", kFields};
  return kTable;
}

const RecordTable& TableOf(const SeatModelResponse*) {
  using R = SeatModelResponse;
  // Model and Effort are plain strings here, unlike in Seat, so an unset one is written as "" and
  // not as null.
  static constexpr auto kFields = fields<R>(Key<&R::Name>{"name"}, Key<&R::Model>{"model"},
                                            Key<&R::Effort>{"effort"}, Key<&R::Zoz>{"zoz"});
  static constexpr RecordTable kTable{"zibapi.SeatModelResponse", kFields};
  return kTable;
}

const RecordTable& TableOf(const SeatStatusResponse*) {
  using R = SeatStatusResponse;
  // Three keys look alike but differ in type: "dispatches" lists jobs, "dispatchToday" lists
  // counts per owner, and "dispatch" is the on/off state. The last is not optional, so a default
  // response still writes {"off":false,"until":null} for it.
  static constexpr auto kFields =
      fields<R>(Key<&R::Dispatches, kOrNull>{"dispatches"},
                Key<&R::DispatchToday, kOrNull>{"dispatchToday"}, Key<&R::Seats, kOrNull>{"seats"},
                Key<&R::Dispatch>{"dispatch"}, Key<&R::Quota, kOrNull>{"quota"});
  static constexpr RecordTable kTable{"zibapi.SeatStatusResponse", kFields};
  return kTable;
}

const RecordTable& TableOf(const SeatStatus*) {
  using R = SeatStatus;
  // The unset optionals are written as null, which keeps "no error" apart from an empty error text
  // and "no time" apart from time 0.
  static constexpr auto kFields =
      fields<R>(Key<&R::Name>{"name"}, Key<&R::State>{"state"}, Key<&R::Working>{"working"},
                Key<&R::Error, kOrNull>{"error"}, Key<&R::ErrorAt, kOrNull>{"errorAt"},
                Key<&R::Until, kOrNull>{"until"}, Key<&R::Disabled>{"disabled"},
                Key<&R::Switchable>{"switchable"});
  static constexpr RecordTable kTable{"zibapi.SeatStatus", kFields};
  return kTable;
}

const RecordTable& TableOf(const Dispatch*) {
  using R = Dispatch;
  // Unset optionals drop their keys here instead of writing null as SeatStatus does. A running job
  // with no limit thus ends at "startedAt", with no "timeout", "endedAt" or "error".
  static constexpr auto kFields =
      fields<R>(Key<&R::Owner>{"owner"}, Key<&R::Seat>{"seat"}, Key<&R::Repo>{"repo"},
                Key<&R::RO>{"ro"}, Key<&R::State>{"state"}, Key<&R::StartedAt>{"startedAt"},
                Key<&R::Timeout, kMayBeAbsent>{"timeout"},
                Key<&R::EndedAt, kMayBeAbsent>{"endedAt"}, Key<&R::Error, kMayBeAbsent>{"error"});
  static constexpr RecordTable kTable{"zibapi.Dispatch", kFields};
  return kTable;
}

const RecordTable& TableOf(const DispatchOwner*) {
  using R = DispatchOwner;
  // Zero and empty text count as empty, so the main chat is written as just {"kind":"main"}. A
  // task number of 0 cannot be written, as its key would be dropped.
  static constexpr auto kFields =
      fields<R>(Key<&R::Kind>{"kind"}, Key<&R::Task, kOmitEmpty>{"task"},
                Key<&R::Session, kOmitEmpty>{"session"});
  static constexpr RecordTable kTable{"zibapi.DispatchOwner", kFields};
  return kTable;
}

const RecordTable& TableOf(const DispatchToday*) {
  using R = DispatchToday;
  static constexpr auto kFields =
      fields<R>(Key<&R::Owner>{"owner"}, Key<&R::Count>{"count"}, Key<&R::Failed>{"failed"});
  static constexpr RecordTable kTable{"zibapi.DispatchToday", kFields};
  return kTable;
}

const RecordTable& TableOf(const DispatchState*) {
  using R = DispatchState;
  // Off with "until":null is a valid state: dispatch is off and no time is given for switching on
  // again.
  static constexpr auto kFields = fields<R>(Key<&R::Off>{"off"}, Key<&R::Until, kOrNull>{"until"});
  static constexpr RecordTable kTable{"zibapi.DispatchState", kFields};
  return kTable;
}

const RecordTable& TableOf(const Quota*) {
  using R = Quota;
  // The "windows" list may be null, which stays distinct from an empty list.
  static constexpr auto kFields =
      fields<R>(Key<&R::Name>{"name"}, Key<&R::At>{"at"}, Key<&R::Windows, kOrNull>{"windows"});
  static constexpr RecordTable kTable{"zibapi.Quota", kFields};
  return kTable;
}

const RecordTable& TableOf(const QuotaWindow*) {
  using R = QuotaWindow;
  // Used is a double, so a share such as 42.5 keeps its fraction. An unset ResetsAt is written as
  // null, never as 0.
  static constexpr auto kFields = fields<R>(Key<&R::Window>{"window"}, Key<&R::Used>{"used"},
                                            Key<&R::ResetsAt, kOrNull>{"resetsAt"});
  static constexpr RecordTable kTable{"zibapi.QuotaWindow", kFields};
  return kTable;
}

// Nested records such as DispatchOwner and QuotaWindow are instantiated as well as the top-level
// replies, so each type with a table above has its line here.
template struct detail::RecordCodec<SeatsResponse>;
template struct detail::RecordCodec<Seat>;
template struct detail::RecordCodec<MainSeat>;
template struct detail::RecordCodec<SeatRoles>;
template struct detail::RecordCodec<SeatModels>;
template struct detail::RecordCodec<ModelOption>;
template struct detail::RecordCodec<SeatPlan>;
template struct detail::RecordCodec<SeatModelResponse>;
template struct detail::RecordCodec<SeatStatusResponse>;
template struct detail::RecordCodec<SeatStatus>;
template struct detail::RecordCodec<Dispatch>;
template struct detail::RecordCodec<DispatchOwner>;
template struct detail::RecordCodec<DispatchToday>;
template struct detail::RecordCodec<DispatchState>;
template struct detail::RecordCodec<Quota>;
template struct detail::RecordCodec<QuotaWindow>;

}  // namespace kuvo::zibapi
