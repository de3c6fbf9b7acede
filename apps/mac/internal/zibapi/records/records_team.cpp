// Field tables of the agent team and AI-source records (records_team.h).

#include "apps/mac/internal/zibapi/records/records_team.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kOrNull;
using detail::RecordTable;

// The unnamed pointer only selects the overload by record type and is never read, so its value
// does not matter. The other overloads work the same way, and the returned reference stays valid
// for the whole run because the table is static.
const RecordTable& TableOf(const Team*) {
  using R = Team;
  // Each Key ties a member pointer to its JSON spelling. Renaming a member without updating its
  // entry fails to compile, but a misspelled key string still compiles and simply stops matching
  // the engine's JSON. The draftOn entry carries kOrNull and dispatchOn does not, so the two
  // switches are not interchangeable.
  static constexpr auto kFields =
      fields<R>(Key<&R::Preference>{"preference"}, Key<&R::Guards, kOrNull>{"guards"},
                Key<&R::Rules, kOrNull>{"rules"}, Key<&R::Fallback, kOrNull>{"fallback"},
                Key<&R::FallbackOwned, kOrNull>{"fallbackOwned"},
                Key<&R::FallbackLabel>{"fallbackLabel"}, Key<&R::UpdatedAt>{"updatedAt"},
                Key<&R::DispatchOn>{"dispatchOn"}, Key<&R::DraftOn, kOrNull>{"draftOn"},
                Key<&R::DispatchNote>{"dispatchNote"}, Key<&R::Recent, kOrNull>{"recent"});
  // Both statics are constexpr, so the table is built at compile time: the first call has no
  // set-up to run and no initialization order to depend on. The string names the record and has to
  // be changed by hand if the type is renamed.
  static constexpr RecordTable kTable{"zibapi.Team", kFields};
  return kTable;
}

const RecordTable& TableOf(const TeamRule*) {
  using R = TeamRule;
  // Of the two times, only lastUsedAt is marked kOrNull; updatedAt is a plain value.
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::Revision>{"revision"}, Key<&R::Kind>{"kind"},
                Key<&R::Lane>{"lane"}, Key<&R::Seats, kOrNull>{"seats"}, Key<&R::Origin>{"origin"},
                Key<&R::Uses>{"uses"}, Key<&R::LastUsedAt, kOrNull>{"lastUsedAt"},
                Key<&R::UpdatedAt>{"updatedAt"});
  static constexpr RecordTable kTable{"zibapi.TeamRule", kFields};
  return kTable;
}

const RecordTable& TableOf(const RecentPick*) {
  using R = RecentPick;
  // The pick is a nested record, the TeamPick that a task also carries, so a change to its keys
  // shows up in both places.
  static constexpr auto kFields =
      fields<R>(Key<&R::TaskID>{"taskId"}, Key<&R::Title>{"title"}, Key<&R::Pick>{"pick"});
  static constexpr RecordTable kTable{"zibapi.RecentPick", kFields};
  return kTable;
}

const RecordTable& TableOf(const RuleDraft*) {
  using R = RuleDraft;
  static constexpr auto kFields =
      fields<R>(Key<&R::Kind>{"kind"}, Key<&R::Lane>{"lane"}, Key<&R::Seats, kOrNull>{"seats"},
                Key<&R::Error>{"error"});
  static constexpr RecordTable kTable{"zibapi.RuleDraft", kFields};
  return kTable;
}

const RecordTable& TableOf(const AIs*) {
  using R = AIs;
  // A record with a single member keeps the list under its own "sources" key, so the JSON is an
  // object and not a bare array.
  static constexpr auto kFields = fields<R>(Key<&R::Sources, kOrNull>{"sources"});
  static constexpr RecordTable kTable{"zibapi.AIs", kFields};
  return kTable;
}

const RecordTable& TableOf(const AISource*) {
  using R = AISource;
  // The quota and its time are separate members, and only the quota is marked kOrNull.
  static constexpr auto kFields =
      fields<R>(Key<&R::QuotaAt>{"quotaAt"}, Key<&R::ID>{"id"}, Key<&R::Label>{"label"},
                Key<&R::Kind>{"kind"}, Key<&R::Vendor>{"vendor"}, Key<&R::Trusted>{"trusted"},
                Key<&R::CreditsMode>{"creditsMode"}, Key<&R::Quota, kOrNull>{"quota"},
                Key<&R::Paused>{"paused"}, Key<&R::Models, kOrNull>{"models"});
  static constexpr RecordTable kTable{"zibapi.AISource", kFields};
  return kTable;
}

const RecordTable& TableOf(const AIModel*) {
  using R = AIModel;
  // The paused flag and the pause reason are independent entries, and nothing in this table ties
  // one to the other.
  static constexpr auto kFields = fields<R>(
      Key<&R::Seat>{"seat"}, Key<&R::Source>{"source"}, Key<&R::Maker, kOrNull>{"maker"},
      Key<&R::Label>{"label"}, Key<&R::Cost, kOrNull>{"cost"}, Key<&R::CostLabel>{"costLabel"},
      Key<&R::CanWrite>{"canWrite"}, Key<&R::ReadOnly>{"readOnly"},
      Key<&R::Dispatchable>{"dispatchable"}, Key<&R::State>{"state"}, Key<&R::Paused>{"paused"},
      Key<&R::PauseReason, kOrNull>{"pauseReason"}, Key<&R::UsedBy, kOrNull>{"usedBy"},
      Key<&R::Recent, kOrNull>{"recent"});
  static constexpr RecordTable kTable{"zibapi.AIModel", kFields};
  return kTable;
}

const RecordTable& TableOf(const AIRecent*) {
  using R = AIRecent;
  // The dispatch entry is marked kOrNull, and the keys of its object come from the
  // AIRecentDispatch table below.
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::Title>{"title"}, Key<&R::Dispatch, kOrNull>{"dispatch"});
  static constexpr RecordTable kTable{"zibapi.AIRecent", kFields};
  return kTable;
}

const RecordTable& TableOf(const AIRecentDispatch*) {
  using R = AIRecentDispatch;
  static constexpr auto kFields =
      fields<R>(Key<&R::Owner>{"owner"}, Key<&R::State>{"state"}, Key<&R::StartedAt>{"startedAt"});
  static constexpr RecordTable kTable{"zibapi.AIRecentDispatch", kFields};
  return kTable;
}

// These explicit instantiations emit the codec members for each record in this source file. A
// record added above needs its own line here, or code that relies on the codec being instantiated
// elsewhere may fail to link.
template struct detail::RecordCodec<Team>;
template struct detail::RecordCodec<TeamRule>;
template struct detail::RecordCodec<RecentPick>;
template struct detail::RecordCodec<RuleDraft>;
template struct detail::RecordCodec<AIs>;
template struct detail::RecordCodec<AISource>;
template struct detail::RecordCodec<AIModel>;
template struct detail::RecordCodec<AIRecent>;
template struct detail::RecordCodec<AIRecentDispatch>;

}  // namespace kuvo::zibapi
