// Field tables of the AI-account records (records_accounts.h).

#include "apps/mac/internal/zibapi/records/records_accounts.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

const RecordTable& TableOf(const AccountsResponse*) {
  using R = AccountsResponse;
  // The lists and the two nested records use kOrNull, so a missing one is written as null and its
  // key stays. An empty list is a different value from a missing one.
  static constexpr auto kFields =
      fields<R>(Key<&R::Local, kOrNull>{"local"}, Key<&R::Configured>{"configured"},
                Key<&R::Accounts, kOrNull>{"accounts"}, Key<&R::ClaudeTaken>{"claudeTaken"},
                Key<&R::Login, kOrNull>{"login"}, Key<&R::Restarting>{"restarting"},
                Key<&R::Dispatch, kOrNull>{"dispatch"});
  static constexpr RecordTable kTable{"zibapi.AccountsResponse", kFields};
  return kTable;
}

const RecordTable& TableOf(const LocalCLI*) {
  using R = LocalCLI;
  // "signedIn" has three states: true, false, and null when the engine can not tell. "version"
  // disappears when empty, while "minVersion" is written even then.
  static constexpr auto kFields = fields<R>(
      Key<&R::Kind>{"kind"}, Key<&R::CLI>{"cli"}, Key<&R::Found>{"found"},
      Key<&R::Version, kOmitEmpty>{"version"}, Key<&R::SignedIn, kOrNull>{"signedIn"},
      Key<&R::TooOld>{"tooOld"}, Key<&R::Added>{"added"}, Key<&R::MinVersion>{"minVersion"});
  static constexpr RecordTable kTable{"zibapi.LocalCLI", kFields};
  return kTable;
}

const RecordTable& TableOf(const Account*) {
  using R = Account;
  // "local" is a plain flag here, written only when true, unlike the list under the same key in
  // AccountsResponse. "disabled" and "main" are written even when false.
  static constexpr auto kFields = fields<R>(
      Key<&R::Name>{"name"}, Key<&R::Kind>{"kind"}, Key<&R::Label>{"label"},
      Key<&R::Disabled>{"disabled"}, Key<&R::Agent, kOmitEmpty>{"agent"},
      Key<&R::BaseURL, kOmitEmpty>{"baseUrl"}, Key<&R::SignedIn, kOrNull>{"signedIn"},
      Key<&R::Seats, kOrNull>{"seats"}, Key<&R::Main>{"main"}, Key<&R::Local, kOmitEmpty>{"local"});
  static constexpr RecordTable kTable{"zibapi.Account", kFields};
  return kTable;
}

const RecordTable& TableOf(const AccountSeat*) {
  using R = AccountSeat;
  static constexpr auto kFields = fields<R>(Key<&R::Name>{"name"}, Key<&R::Label>{"label"});
  static constexpr RecordTable kTable{"zibapi.AccountSeat", kFields};
  return kTable;
}

const RecordTable& TableOf(const AccountLogin*) {
  using R = AccountLogin;
  // No field carries a flag, so a first sign-in still writes "again":false and a zero time still
  // writes "at":0.
  static constexpr auto kFields = fields<R>(Key<&R::Name>{"name"}, Key<&R::Again>{"again"},
                                            Key<&R::State>{"state"}, Key<&R::At>{"at"});
  static constexpr RecordTable kTable{"zibapi.AccountLogin", kFields};
  return kTable;
}

const RecordTable& TableOf(const AccountDispatch*) {
  using R = AccountDispatch;
  // Done and Total are written even at 0, so a reader sees both numbers before any progress; only
  // an empty error is left out.
  static constexpr auto kFields = fields<R>(
      Key<&R::Needed>{"needed"}, Key<&R::Ready>{"ready"}, Key<&R::State>{"state"},
      Key<&R::Done>{"done"}, Key<&R::Total>{"total"}, Key<&R::Error, kOmitEmpty>{"error"});
  static constexpr RecordTable kTable{"zibapi.AccountDispatch", kFields};
  return kTable;
}

const RecordTable& TableOf(const NewAccount*) {
  using R = NewAccount;
  // Only "kind" has no flag, so a default NewAccount is written as {"kind":""}. In the last entry
  // the outer Key is the table's template and R::Key the record's member. That entry puts the API
  // key into the encoded body, so the encoded text needs the same secrecy as the record.
  static constexpr auto kFields =
      fields<R>(Key<&R::Local, kOmitEmpty>{"local"}, Key<&R::Kind>{"kind"},
                Key<&R::Label, kOmitEmpty>{"label"}, Key<&R::Agent, kOmitEmpty>{"agent"},
                Key<&R::BaseURL, kOmitEmpty>{"baseUrl"},
                Key<&R::SmallModel, kOmitEmpty>{"smallModel"}, Key<&R::Key, kOmitEmpty>{"key"});
  static constexpr RecordTable kTable{"zibapi.NewAccount", kFields};
  return kTable;
}

// These instantiations follow the tables above one for one; a new record needs both its TableOf
// overload and a line here.
template struct detail::RecordCodec<AccountsResponse>;
template struct detail::RecordCodec<LocalCLI>;
template struct detail::RecordCodec<Account>;
template struct detail::RecordCodec<AccountSeat>;
template struct detail::RecordCodec<AccountLogin>;
template struct detail::RecordCodec<AccountDispatch>;
template struct detail::RecordCodec<NewAccount>;

}  // namespace kuvo::zibapi
