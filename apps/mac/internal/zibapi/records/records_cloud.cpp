// Field tables of the account-link and feedback-draft records (records_cloud.h).

#include "apps/mac/internal/zibapi/records/records_cloud.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

// The parameter is unnamed and never read: its type alone picks the overload. Both constants are
// static because the caller gets a reference to kTable that must outlive the call. A wrong member
// name fails to compile, but a wrong quoted key does not and silently changes the JSON.
const RecordTable& TableOf(const CloudPending*) {
  using R = CloudPending;
  static constexpr auto kFields =
      fields<R>(Key<&R::Device>{"device"}, Key<&R::Cloud, kOmitEmpty>{"cloud"},
                Key<&R::Name>{"name"}, Key<&R::Since>{"since"});
  static constexpr RecordTable kTable{"zibapi.CloudPending", kFields};
  return kTable;
}

// kOrNull keeps the key and writes null for a missing list, so null and [] stay different values.
const RecordTable& TableOf(const CloudUsers*) {
  using R = CloudUsers;
  static constexpr auto kFields =
      fields<R>(Key<&R::At>{"at"}, Key<&R::Ops>{"ops"}, Key<&R::Sync>{"sync"},
                Key<&R::Accounts, kOrNull>{"accounts"});
  static constexpr RecordTable kTable{"zibapi.CloudUsers", kFields};
  return kTable;
}

const RecordTable& TableOf(const CloudUser*) {
  using R = CloudUser;
  // Created has no flag, so a zero time is written in full as 0001-01-01T00:00:00Z.
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::Region>{"region"}, Key<&R::Created>{"created"},
                Key<&R::Identities, kOrNull>{"identities"}, Key<&R::Devices, kOrNull>{"devices"});
  static constexpr RecordTable kTable{"zibapi.CloudUser", kFields};
  return kTable;
}

const RecordTable& TableOf(const CloudUserDevice*) {
  using R = CloudUserDevice;
  // An active device sends revoked as null and not as a missing key, which is what kOrNull gives
  // and kOmitEmpty would not.
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::Kind>{"kind"}, Key<&R::Platform>{"platform"},
                Key<&R::Name>{"name"}, Key<&R::Added>{"added"},
                Key<&R::Revoked, kOrNull>{"revoked"}, Key<&R::LastSeen, kOrNull>{"lastSeen"});
  static constexpr RecordTable kTable{"zibapi.CloudUserDevice", kFields};
  return kTable;
}

const RecordTable& TableOf(const FeedbackFrame*) {
  using R = FeedbackFrame;
  static constexpr auto kFields = fields<R>(Key<&R::Drafts, kOrNull>{"drafts"});
  static constexpr RecordTable kTable{"zibapi.FeedbackFrame", kFields};
  return kTable;
}

const RecordTable& TableOf(const FeedbackDraft*) {
  using R = FeedbackDraft;
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::CreatedAt>{"createdAt"}, Key<&R::Text>{"text"});
  static constexpr RecordTable kTable{"zibapi.FeedbackDraft", kFields};
  return kTable;
}

// Explicit instantiation puts the codec's code for these six records into this object file, where
// the tables above are in view.
template struct detail::RecordCodec<CloudPending>;
template struct detail::RecordCodec<CloudUsers>;
template struct detail::RecordCodec<CloudUser>;
template struct detail::RecordCodec<CloudUserDevice>;
template struct detail::RecordCodec<FeedbackFrame>;
template struct detail::RecordCodec<FeedbackDraft>;

}  // namespace kuvo::zibapi
