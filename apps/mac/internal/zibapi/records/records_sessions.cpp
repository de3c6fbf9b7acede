// Field tables of the agent-session records (records_sessions.h).

#include "apps/mac/internal/zibapi/records/records_sessions.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

// Maps the session records to their JSON objects: one TableOf overload per record pairs C++
// members with keys and an optional mode, and the codecs for the same records are instantiated at
// the end. The overload is chosen by the pointer's type alone; the argument has no name, so its
// value is not read. Both statics are constexpr, so they are built at compile time and the
// returned reference stays valid after the call.
const RecordTable& TableOf(const SessionsResponse*) {
  using R = SessionsResponse;
  static constexpr auto kFields = fields<R>(Key<&R::Sessions, kOrNull>{"sessions"},
                                            Key<&R::Unreachable, kOrNull>{"unreachable"});
  static constexpr RecordTable kTable{"zibapi.SessionsResponse", kFields};
  return kTable;
}

const RecordTable& TableOf(const OwnerSession*) {
  using R = OwnerSession;
  // Keys without a mode are written even when empty: with no tool the object still has "tool":"",
  // while an empty Title leaves no "title" key at all.
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::Host>{"host"}, Key<&R::Agent>{"agent"},
                Key<&R::Repo>{"repo"}, Key<&R::State>{"state"}, Key<&R::Since>{"since"},
                Key<&R::Tool>{"tool"}, Key<&R::Summary>{"summary"}, Key<&R::Seen>{"seen"},
                Key<&R::Terminal, kOmitEmpty>{"terminal"}, Key<&R::Title, kOmitEmpty>{"title"});
  static constexpr RecordTable kTable{"zibapi.OwnerSession", kFields};
  return kTable;
}

const RecordTable& TableOf(const SessionMessages*) {
  using R = SessionMessages;
  // ETag and NotModified have no Key here, and that alone keeps them out of the JSON.
  static constexpr auto kFields = fields<R>(Key<&R::Messages, kOrNull>{"messages"},
                                            Key<&R::Unavailable, kOmitEmpty>{"unavailable"});
  static constexpr RecordTable kTable{"zibapi.SessionMessages", kFields};
  return kTable;
}

const RecordTable& TableOf(const SessionMessage*) {
  using R = SessionMessage;
  static constexpr auto kFields = fields<R>(
      Key<&R::Seq>{"seq"}, Key<&R::At>{"at"}, Key<&R::Role>{"role"}, Key<&R::Text>{"text"},
      Key<&R::Ref, kOmitEmpty>{"ref"}, Key<&R::Images, kOmitEmpty>{"images"});
  static constexpr RecordTable kTable{"zibapi.SessionMessage", kFields};
  return kTable;
}

// An explicit instantiation may appear only once in the whole program, so these lines can't be
// repeated in another source file.
template struct detail::RecordCodec<SessionsResponse>;
template struct detail::RecordCodec<OwnerSession>;
template struct detail::RecordCodec<SessionMessages>;
template struct detail::RecordCodec<SessionMessage>;

}  // namespace kuvo::zibapi
