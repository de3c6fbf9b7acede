/*
 * Turns a credentials record into JSON and back, checks access tokens and relay details field by
 * field, and builds a signer from a record. Decoding does not parse the device key: its bytes are
 * only tested when Key() runs, directly or through Signer(). The validity checks are separate as
 * well, and neither encoding nor Signer() calls them here.
 */
#include "apps/mac/internal/zibapi/identity/credentials.h"

#include "apps/mac/internal/relay/handshake.h"
#include "apps/mac/internal/zibapi/identity/records_json.h"
#include "apps/mac/internal/zibapi/identity/signer.h"
#include "base/base64.h"
#include "base/json.h"

namespace kuvo::zibapi {

namespace {

constexpr size_t kMaxTokenPart = 512;
constexpr size_t kRelayKeyBytes = 32;
constexpr size_t kRelayAccountLength = 22;
constexpr size_t kMinRelayToken = 32;

// The range 0x21 to 0x7E leaves out space, control bytes and DEL. A byte of 0x80 or above fails
// whether char is signed (it is then negative) or unsigned, so UTF-8 text is refused.
bool usablePart(std::string_view part) {
  if (part.empty() || part.size() > kMaxTokenPart) return false;
  for (char c : part) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

bool isRelayAccount(std::string_view account) {
  if (account.size() != kRelayAccountLength) return false;
  for (char c : account) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string detail::RelayHostID(std::string_view key) { return relay::HostID(key); }

bool AccessToken::usable() const { return usablePart(ID) && usablePart(Secret); }

// The key is decoded first because Host must equal the id derived from the decoded bytes, not from
// the base64 text.
bool RelayInfo::Valid() const {
  base::Result<std::string> key = base::base64::Decode(Key, base::base64::kStd);
  if (!key || key->size() != kRelayKeyBytes) return false;
  const bool websocket = URL.starts_with("wss://") || URL.starts_with("ws://");
  if (!websocket || URL.ends_with("/")) return false;
  if (!isRelayAccount(Account)) return false;
  if (Host != detail::RelayHostID(*key)) return false;
  return Token.size() >= kMinRelayToken;
}

std::string RelayInfo::String() const {
  return fmt::format("RelayInfo(url={}, host={})", URL, Host);
}

base::Result<DeviceKey> Credentials::Key() const { return ParsePrivateKey(PrivateKey); }

base::Result<std::shared_ptr<zibapi::Signer>> Credentials::Signer() const {
  base::Result<DeviceKey> key = Key();
  if (!key) return base::Fail(key.error());
  std::shared_ptr<zibapi::Signer> signer = NewSigner(std::move(*key));
  signer->DeviceID = DeviceID;
  signer->Access = Access;
  return signer;
}

std::string Credentials::String() const {
  return fmt::format("Credentials(url={}, device={})", URL, DeviceID);
}

base::Result<std::string> EncodeCredentials(const Credentials& credentials) {
  base::Json doc = base::Json::object();
  doc["url"] = credentials.URL;
  doc["deviceId"] = credentials.DeviceID;
  // The DER is binary and can hold bytes that are not valid in a JSON string, hence base64.
  doc["privateKey"] = base::base64::Encode(credentials.PrivateKey, base::base64::kStd);
  if (credentials.Access) doc["access"] = *credentials.Access;
  if (credentials.Relay) doc["relay"] = *credentials.Relay;
  if (!credentials.Route.empty()) doc["route"] = credentials.Route;
  return base::EncodeJSON(doc);
}

base::Result<Credentials> DecodeCredentials(std::string_view json) {
  base::Result<base::Json> doc = base::ParseJSON(json);
  if (!doc) return base::Fail(doc.error());
  Credentials credentials{};
  base::Result<void> read = ReadValue(*doc, credentials, "");
  // Only the error leaves on a failed read, so a partly filled record is never returned.
  if (!read) return base::Fail(read.error());
  return credentials;
}

}  // namespace kuvo::zibapi
