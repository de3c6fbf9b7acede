/*
 * Reads stored credentials and their nested records from JSON, and writes the two nested records
 * back. Each ReadValue passes its name table to readObject, which deals with null and wrong kinds
 * and then hands over the members in table order; readFields or explicit steps store them. Reading
 * updates the record in place: absent members keep their old values, and a failure leaves the
 * members read before it changed. A caller that needs all or nothing must therefore read into a
 * copy.
 */
#include "apps/mac/internal/zibapi/identity/records_json.h"

#include <array>
#include <functional>
#include <span>

#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/json_read.h"

namespace kuvo::zibapi {

namespace {

using Members = std::span<const Json* const>;

// Reads an object into a record as Go does: null leaves it as it was, any
// other kind than an object is a type error, and `fill` gets the members
// matched to `names` (null where absent).
template <size_t N>
base::Result<void> readObject(const Json& value, std::string_view field, std::string_view type,
                              const std::array<std::string_view, N>& names,
                              const std::function<base::Result<void>(Members)>& fill) {
  if (value.is_null()) return base::Ok();
  if (!value.is_object()) return base::Fail(base::detail::TypeError(value, field, type));
  const std::vector<const Json*> members = base::MatchFields(value, names);
  return fill(members);
}

// Reads each present member into its field, in order; the first failure ends it.
template <class... Fields>
base::Result<void> readFields(Members members,
                              const std::array<std::string_view, sizeof...(Fields)>& names,
                              Fields&... fields) {
  base::Result<void> result = base::Ok();
  // Pairs fields with names by position; the fold below runs from left to right, so arguments must
  // follow the order of `names`.
  size_t i = 0;
  auto readOne = [&](auto& out) {
    // Taken before the early return so that an absent member still uses up its position. For
    // {"secret":"s"} the id is skipped at 0 and the secret is read at 1.
    const size_t index = i++;
    if (!result || members[index] == nullptr) return;
    result = base::ReadValue(*members[index], out, names[index]);
  };
  (readOne(fields), ...);
  return result;
}

// A []byte member: standard base64 in a string, null for none.
base::Result<void> readBytes(const Json& value, std::string& out, std::string_view field) {
  // Null empties the bytes here, whereas a null record leaves its target alone.
  if (value.is_null()) {
    out.clear();
    return base::Ok();
  }
  if (!value.is_string()) return base::Fail(base::detail::TypeError(value, field, "[]uint8"));
  base::Result<std::string> bytes =
      base::base64::Decode(value.get_ref<const std::string&>(), base::base64::kStd);
  if (!bytes) return base::Fail(bytes.error());
  // Assigned only after decoding has succeeded, so bad base64 leaves the old bytes in place.
  out = std::move(*bytes);
  return base::Ok();
}

// The order in these tables is part of the code: the readers below match it by argument position
// or by index.
constexpr std::array<std::string_view, 2> kAccessNames{"id", "secret"};
constexpr std::array<std::string_view, 5> kRelayNames{"url", "account", "host", "key", "token"};
constexpr std::array<std::string_view, 6> kCredentialNames{"url",    "deviceId", "privateKey",
                                                           "access", "relay",    "route"};

}  // namespace

base::Result<void> ReadValue(const Json& value, AccessToken& out, std::string_view field) {
  return readObject(value, field, "zibapi.AccessToken", kAccessNames, [&](Members members) {
    return readFields(members, kAccessNames, out.ID, out.Secret);
  });
}

base::Result<void> ReadValue(const Json& value, RelayInfo& out, std::string_view field) {
  return readObject(value, field, "zibapi.RelayInfo", kRelayNames, [&](Members members) {
    return readFields(members, kRelayNames, out.URL, out.Account, out.Host, out.Key, out.Token);
  });
}

base::Result<void> ReadValue(const Json& value, Credentials& out, std::string_view field) {
  return readObject(value, field, "zibapi.Credentials", kCredentialNames, [&](Members members) {
    // readFields wants exactly one name per field, so the two plain text members get a table of
    // their own.
    std::array<std::string_view, 2> textNames{kCredentialNames[0], kCredentialNames[1]};
    base::Result<void> read = readFields(members.subspan(0, 2), textNames, out.URL, out.DeviceID);
    if (read && members[2] != nullptr)
      read = readBytes(*members[2], out.PrivateKey, kCredentialNames[2]);
    if (read && members[3] != nullptr) {
      // An explicit null removes the token, while an absent member keeps it.
      if (members[3]->is_null()) {
        out.Access.reset();
      } else {
        // The shared token is const and may have other holders, so a copy is changed and then
        // swapped in. With {a, b} stored, {"secret":"c"} gives {a, c}; a failed read keeps the old
        // pointer.
        AccessToken token = out.Access ? *out.Access : AccessToken{};
        read = ReadValue(*members[3], token, kCredentialNames[3]);
        if (read) out.Access = std::make_shared<const AccessToken>(std::move(token));
      }
    }
    if (read && members[4] != nullptr)
      read = base::ReadValue(*members[4], out.Relay, kCredentialNames[4]);
    if (read && members[5] != nullptr)
      read = base::ReadValue(*members[5], out.Route, kCredentialNames[5]);
    return read;
  });
}

// Json is an ordered type, so members are written in the order of these assignments. Empty values
// are written too.
void to_json(Json& out, const AccessToken& token) {
  out = Json::object();
  out["id"] = token.ID;
  out["secret"] = token.Secret;
}

void to_json(Json& out, const RelayInfo& relay) {
  out = Json::object();
  out["url"] = relay.URL;
  out["account"] = relay.Account;
  out["host"] = relay.Host;
  out["key"] = relay.Key;
  out["token"] = relay.Token;
}

}  // namespace kuvo::zibapi
