/*
 * Stores and restores the signed-in session, masks addresses for display, and carries out the
 * requests a signed-in device makes. A session goes to a Blob as JSON, comes back through
 * LoadSession, and yields a Signer that the client operations take. Those operations share one
 * path: call sends the signed request to the nodes from order(), an error goes back to the caller
 * as it is, and the reply is read with the lenient detail readers. Values an operation cannot do
 * without are checked after reading.
 */
#include "apps/mac/internal/cloud/session.h"

#include <openssl/evp.h>

#include <chrono>

#include "apps/mac/internal/cloud/reply_json.h"
#include "base/ascii.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/url.h"
#include "base/utf8.h"

namespace kuvo::cloud {

namespace {

BASE_DEFINE_ERROR(ErrUnreadableSession, "cloud: the stored session is unreadable");

// An invite's expiry is shown as a time: from the epoch to 2200-01-01, well
// inside what a nanosecond time point holds, whatever the reply says.
constexpr int64_t kLatestInviteExpiry = 7258118400;

}  // namespace

// The key is left out, so printing a session does not reveal the private key.
std::string Session::String() const {
  return fmt::format("Session(account={}, device={})", Account, Device);
}

// The key is parsed here at each call, not when the session is loaded. A session can therefore
// load and still fail at this point.
base::Result<Signer> Session::Signer() const {
  base::Result<zibapi::DeviceKey> key = ParseKey(Key);
  if (!key) return base::Fail(key.error());
  // Inside Session the plain name Signer means this method, so the type has to be qualified.
  return cloud::Signer{.Device = Device, .Key = std::move(*key)};
}

// Accepts one DER private key that fills the whole input and is on P-256.
base::Result<zibapi::DeviceKey> ParseKey(std::string_view der) {
  const auto* data = reinterpret_cast<const unsigned char*>(der.data());
  // On success d2i_AutoPrivateKey moves data past the bytes it used, which lets the next check
  // refuse trailing bytes.
  EVP_PKEY* parsed = d2i_AutoPrivateKey(nullptr, &data, static_cast<long>(der.size()));
  if (!parsed || data != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
    // Reached with null after a failed parse, or with a key when extra bytes follow it;
    // EVP_PKEY_free accepts both.
    EVP_PKEY_free(parsed);
    return base::Fail(base::Error::New("cloud: the stored key is unreadable"));
  }
  // The parsed key is handed over here, which is why the refusal below has no EVP_PKEY_free.
  zibapi::DeviceKey key = zibapi::DeviceKey::Adopt(parsed);
  if (!zibapi::detail::IsP256(key))
    return base::Fail(base::Error::New("cloud: the stored key is not P-256"));
  return key;
}

// Has three outcomes: a session, an empty optional when nothing is stored, and an error when
// loading fails or the stored data is unusable. Callers must tell the last two apart, as only the
// empty optional means there is no session.
base::Result<std::optional<Session>> LoadSession(Blob& blob) {
  base::Result<std::string> bytes = blob.Load();
  if (!bytes) return base::Fail(bytes.error());
  if (bytes->empty()) return std::optional<Session>();
  base::Result<base::Json> doc = base::ParseJSON(*bytes);
  if (!doc || !doc->is_object()) return base::Fail(ErrUnreadableSession());
  Session session{.Account = detail::text(*doc, "account"),
                  .Device = detail::text(*doc, "device"),
                  .Key = detail::bytes(*doc, "key"),
                  .Name = detail::text(*doc, "name"),
                  .Who = detail::text(*doc, "who"),
                  .Region = detail::text(*doc, "region"),
                  .Joined = detail::boolean(*doc, "joined"),
                  .ZibDevice = detail::text(*doc, "zibDevice")};
  // The other members may be absent. A key that is not valid base64 decodes to an empty string, so
  // it is refused here as well.
  if (session.Account.empty() || session.Device.empty() || session.Key.empty()) {
    return base::Fail(ErrUnreadableSession());
  }
  return std::optional<Session>(std::move(session));
}

// The member names have to match those LoadSession reads. After a rename, sessions stored earlier
// would lose that value, or be refused if it is the account, device or key.
base::Result<void> SaveSession(Blob& blob, const Session& session) {
  base::Json doc = base::Json::object();
  doc["account"] = session.Account;
  doc["device"] = session.Device;
  // The key is binary DER, which a JSON string cannot hold as it is.
  doc["key"] = base::base64::Encode(session.Key, base::base64::kStd);
  doc["name"] = session.Name;
  doc["who"] = session.Who;
  doc["region"] = session.Region;
  // This and zibDevice are written only when set; LoadSession reads their absence as false and
  // empty.
  if (session.Joined) doc["joined"] = true;
  if (!session.ZibDevice.empty()) doc["zibDevice"] = session.ZibDevice;
  base::Result<std::string> bytes = base::EncodeJSON(doc);
  // Returns before Save, so a failed encoding leaves the stored session untouched.
  if (!bytes) return base::Fail(bytes.error());
  return blob.Save(*bytes);
}

// Keeps the first character and the domain. The three stars do not depend on the length of what
// they replace, so "a@b" becomes "a***@b".
std::string Mask(std::string_view address) {
  const std::string_view trimmed = base::TrimASCIISpace(address);
  const size_t at = trimmed.find('@');
  // With no local part there is nothing to hide, and the address goes back as given, surrounding
  // spaces included.
  if (at == std::string_view::npos || at == 0) return std::string(address);
  const std::string_view local = trimmed.substr(0, at);
  size_t first = 1;
  const auto lead = static_cast<unsigned char>(local[0]);
  // The lead byte of a UTF-8 character tells its length, so the cut does not split it. 张 starts
  // with 0xE5, which is below 0xF0 and at least 0xE0, and so keeps three bytes.
  if (lead >= 0xF0) {
    first = 4;
  } else if (lead >= 0xE0) {
    first = 3;
  } else if (lead >= 0xC0) {
    first = 2;
  }
  // A truncated character can announce more bytes than there are: a lone 0xE5 before the "@" gives
  // 3, held to 1 here.
  first = std::min(first, local.size());
  return std::string(local.substr(0, first)) + "***@" + std::string(trimmed.substr(at + 1));
}

// --- The signed-in device's operations --------------------------------------

base::Result<AccountReply> Client::Account(const base::Context& ctx, const Signer& signer) const {
  base::Result<Answer> answer =
      call(ctx, order(), {.method = "GET", .path = "/v1/account", .signer = &signer});
  // The error is passed on unchanged, so Code and Describe can still find a refusal in it.
  if (!answer) return base::Fail(answer.error());
  const base::Json doc = detail::replyObject(answer->body);
  return AccountReply{.Account = detail::text(doc, "account"),
                      .Region = detail::text(doc, "region"),
                      .Identities = detail::texts(doc, "identities"),
                      .Device = detail::text(doc, "device")};
}

base::Result<std::vector<Device>> Client::Devices(const base::Context& ctx,
                                                  const Signer& signer) const {
  base::Result<Answer> answer =
      call(ctx, order(), {.method = "GET", .path = "/v1/devices", .signer = &signer});
  if (!answer) return base::Fail(answer.error());
  const base::Json doc = detail::replyObject(answer->body);
  std::vector<Device> devices;
  auto list = doc.find("devices");
  // A reply without a device list counts as no devices, not as a failure.
  if (list == doc.end() || !list->is_array()) return devices;
  for (const base::Json& item : *list) {
    // The readers look members up by key, so anything but an object is skipped.
    if (!item.is_object()) continue;
    devices.push_back(Device{.ID = detail::text(item, "id"),
                             .Kind = detail::text(item, "kind"),
                             .Platform = detail::text(item, "platform"),
                             .Name = detail::text(item, "name"),
                             .Added = detail::integer(item, "added"),
                             .Self = detail::boolean(item, "self"),
                             .Online = detail::boolean(item, "online"),
                             .HostKey = detail::bytes(item, "hostKey")});
  }
  return devices;
}

base::Result<void> Client::Rename(const base::Context& ctx, const Signer& signer,
                                  std::string_view device, std::string_view name) const {
  base::Json body = base::Json::object();
  body["name"] = std::string(name);
  // The id becomes one path segment and is escaped, since a "/" in it would otherwise address a
  // different path.
  base::Result<Answer> answer = call(ctx, order(),
                                     {.method = "POST",
                                      .path = "/v1/devices/" + base::PathEscape(device) + "/name",
                                      .body = body.dump(),
                                      .signer = &signer,
                                      .record = false});
  if (!answer) return base::Fail(answer.error());
  return base::Ok();
}

// The signer is the device that asks and `device` the one to remove. Nothing here compares them,
// so a caller can also name the signing device itself.
base::Result<void> Client::Revoke(const base::Context& ctx, const Signer& signer,
                                  std::string_view device) const {
  base::Result<Answer> answer = call(ctx, order(),
                                     {.method = "DELETE",
                                      .path = "/v1/devices/" + base::PathEscape(device),
                                      .signer = &signer,
                                      .record = false});
  if (!answer) return base::Fail(answer.error());
  return base::Ok();
}

base::Result<Enrolment> Client::Enroll(const base::Context& ctx, const Signer& signer) const {
  base::Result<Answer> answer =
      call(ctx, order(), {.method = "POST", .path = "/v1/hosts/enroll", .signer = &signer});
  if (!answer) return base::Fail(answer.error());
  // The answering node is kept with the code, so the caller knows which node issued it.
  Enrolment enrolment{.Code = detail::text(detail::replyObject(answer->body), "code"),
                      .Node = answer->node};
  // A missing, mistyped or empty code all read as empty, and an accepted request without a code is
  // of no use to the caller.
  if (enrolment.Code.empty()) return base::Fail(base::Error::New("cloud: no enrolment code"));
  return enrolment;
}

base::Result<NewInvite> Client::MakeInvite(const base::Context& ctx, const Signer& signer,
                                           int64_t days, std::string_view note) const {
  base::Json body = base::Json::object();
  // Sent as given; limits on the number of days are not checked here.
  body["days"] = days;
  body["note"] = std::string(note);
  base::Result<Answer> answer =
      call(ctx, order(),
           {.method = "POST", .path = "/v1/admin/invites", .body = body.dump(), .signer = &signer});
  if (!answer) return base::Fail(answer.error());
  const base::Json doc = detail::replyObject(answer->body);
  // The expiry is clamped before it becomes a time point: -5 turns into 0, and a value past the
  // limit into the limit. A missing expiry also reads as 0, the epoch, and is not an error.
  NewInvite invite{.Code = detail::text(doc, "code"),
                   .Expires = base::TimePoint(std::chrono::seconds(
                       detail::integerIn(doc, "expires", 0, kLatestInviteExpiry)))};
  if (invite.Code.empty()) return base::Fail(base::Error::New("cloud: no invite code"));
  return invite;
}

base::Result<std::vector<Invite>> Client::Invites(const base::Context& ctx,
                                                  const Signer& signer) const {
  base::Result<Answer> answer =
      call(ctx, order(), {.method = "GET", .path = "/v1/admin/invites", .signer = &signer});
  if (!answer) return base::Fail(answer.error());
  const base::Json doc = detail::replyObject(answer->body);
  std::vector<Invite> invites;
  auto list = doc.find("invites");
  if (list == doc.end() || !list->is_array()) return invites;
  for (const base::Json& item : *list) {
    if (!item.is_object()) continue;
    // Expires stays a plain integer and is not clamped, unlike in MakeInvite. Code that turns it
    // into a time point has to bound it first.
    invites.push_back(Invite{.Note = detail::text(item, "note"),
                             .Expires = detail::integer(item, "expires"),
                             .Added = detail::integer(item, "added"),
                             .UsedBy = detail::text(item, "usedBy"),
                             .UsedAt = detail::integer(item, "usedAt")});
  }
  return invites;
}

}  // namespace kuvo::cloud
