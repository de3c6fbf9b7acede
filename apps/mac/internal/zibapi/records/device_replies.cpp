// Field tables of the device replies (device_replies.h).

#include "apps/mac/internal/zibapi/records/device_replies.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kOmitEmpty;
using detail::RecordTable;

const RecordTable& TableOf(const MeResponse*) {
  using R = MeResponse;
  // Only "locked" is dropped when empty; an empty name or status is still written as "".
  static constexpr auto kFields = fields<R>(
      Key<&R::DeviceID>{"deviceId"}, Key<&R::Name>{"name"}, Key<&R::Fingerprint>{"fingerprint"},
      Key<&R::Status>{"status"}, Key<&R::Locked, kOmitEmpty>{"locked"});
  // Static, because the caller gets a reference that must outlive the call.
  static constexpr RecordTable kTable{"zibapi.MeResponse", kFields};
  return kTable;
}

// The pointer only selects the overload by its type; its value is not read, so a null pointer will
// do.
const RecordTable& TableOf(const PairResponse*) {
  using R = PairResponse;
  static constexpr auto kFields =
      fields<R>(Key<&R::DeviceID>{"deviceId"}, Key<&R::Fingerprint>{"fingerprint"},
                Key<&R::Status>{"status"});
  static constexpr RecordTable kTable{"zibapi.PairResponse", kFields};
  return kTable;
}

// Instantiates the codec here, below the tables; each record with a table has its own line.
template struct detail::RecordCodec<MeResponse>;
template struct detail::RecordCodec<PairResponse>;

}  // namespace kuvo::zibapi
