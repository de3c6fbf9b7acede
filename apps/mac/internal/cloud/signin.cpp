// The three ways of signing in (e-mail code, browser, device code) and the
// approving side of the device code.

#include "apps/mac/internal/cloud/signin.h"

#include <algorithm>
#include <chrono>

#include "apps/mac/internal/cloud/client.h"
#include "apps/mac/internal/cloud/reply_json.h"
#include "apps/mac/internal/cloud/signing.h"
#include "base/ascii.h"
#include "base/base64.h"
#include "base/url.h"

namespace kuvo::cloud {

namespace {

using namespace std::chrono_literals;

// Returned by NewDevice::publicKey before any request is built, so a device without a key never
// reaches a node.
BASE_DEFINE_ERROR(ErrNoKey, "cloud: no key");
// Covers a wrong scheme, a wrong target and an error value that OAuthResult does not know.
BASE_DEFINE_ERROR(ErrNotSignInLink, "cloud: not a sign-in link");
BASE_DEFINE_ERROR(ErrWhoSignedIn, "cloud: the node did not say who signed in");
// An approval is checked against the device shown; without one it would
// check nothing.
BASE_DEFINE_ERROR(ErrWhichDevice, "cloud: the node did not say which device asks");

// The "device" member of every sign-in body.
base::Json deviceDescription(const NewDevice& device, std::string_view publicKey, bool withInvite) {
  base::Json doc = base::Json::object();
  doc["kind"] = "client";
  doc["platform"] = "mac";
  doc["name"] = device.Name;
  // The public key is raw bytes, which JSON text cannot carry, hence the base64.
  doc["key"] = base::base64::Encode(publicKey, base::base64::kStd);
  // Trimmed before the emptiness test, so an invite of "   " counts as none and the member is left
  // out.
  const std::string_view invite = base::TrimASCIISpace(device.Invite);
  if (withInvite && !invite.empty()) doc["invite"] = std::string(invite);
  return doc;
}

// A successful answer is not yet a login: without both ids there is nothing to build a session
// from, so it becomes a failure. Shared by finish and DeviceCodeLogin.
base::Result<Login> loginOf(std::string_view body) {
  const base::Json doc = detail::replyObject(body);
  Login login{.Account = detail::text(doc, "account"),
              .Device = detail::text(doc, "device"),
              .New = detail::boolean(doc, "new")};
  if (login.Account.empty() || login.Device.empty()) return base::Fail(ErrWhoSignedIn());
  return login;
}

// The query value of `key` (the first one), decoded.
std::string queryValue(std::string_view query, std::string_view key) {
  // Each pass cuts one pair off the front. For "r=x&r=y" and key "r" the first pass sees "r=x" and
  // returns "x"; the second pair is never read.
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The npos case needs its own branch: npos + 1 wraps to 0, so substr would give back the whole
    // query and the loop would not end.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // A pair without '=' is a name with an empty value. The name is compared as written, without
    // decoding.
    const size_t eq = pair.find('=');
    std::string name(pair.substr(0, eq));
    if (name != key) continue;
    std::string value(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    // Must come before the percent decoding, or an encoded plus would turn into a space too:
    // "a+b%2Bc" becomes "a b+c".
    for (char& c : value) c = c == '+' ? ' ' : c;
    base::Result<std::string> decoded = base::PathUnescape(value);
    // A value that cannot be decoded reads the same as a missing key, so a broken "r" ends as a
    // link without a result.
    return decoded ? *decoded : std::string();
  }
  return {};
}

}  // namespace

// Callers put these same bytes into the message they sign and into the device description they
// send, so both speak of one key.
base::Result<std::string> NewDevice::publicKey() const {
  if (Key.IsAbsent()) return base::Fail(ErrNoKey());
  return zibapi::PublicKeyX963(Key);
}

base::Result<std::string> OAuthResult(std::string_view link) {
  base::Result<base::URL> url = base::ParseURL(link);
  if (!url || url->Scheme != "kuvo") return base::Fail(ErrNotSignInLink());
  std::string_view opaque = url->Opaque;
  while (opaque.starts_with('/')) opaque.remove_prefix(1);
  while (opaque.ends_with('/')) opaque.remove_suffix(1);
  if (url->Host != "login" && opaque != "login") return base::Fail(ErrNotSignInLink());
  // Read before "r", so a link carrying both, such as "error=flow-gone&r=x", is a refusal and its
  // result is ignored.
  const std::string error = queryValue(url->RawQuery, "error");
  if (error.empty()) {
    std::string result = queryValue(url->RawQuery, "r");
    if (result.empty())
      return base::Fail(base::Error::New("cloud: the sign-in link has no result"));
    return result;
  }
  // These two become the same kind of error as a node's refusal, so callers can test them with
  // Code(). The 400 is set here; no request was made.
  if (error == "flow-gone" || error == "provider") {
    return base::Fail(NewError({.Status = 400, .Code = error}));
  }
  return base::Fail(ErrNotSignInLink());
}

base::Result<MethodList> Client::Methods(const base::Context& ctx) const {
  base::Result<Answer> answer = call(ctx, order(), {.method = "GET", .path = "/v1/auth/methods"});
  if (!answer) return base::Fail(answer.error());
  const base::Json doc = detail::replyObject(answer->body);
  MethodList methods{.Methods = detail::texts(doc, "methods"), .Node = answer->node};
  auto via = doc.find("via");
  // Adds providers listed under "via" that "methods" does not already name: ["email"] with a "via"
  // holding "github" gives ["email", "github"]. The check against the list prevents duplicates.
  for (const char* provider : {"github", "google"}) {
    // The order of the tests matters: the iterator may be read only once it is known not to be
    // end().
    const bool offered = via != doc.end() && via->is_object() && via->contains(provider);
    if (offered && std::find(methods.Methods.begin(), methods.Methods.end(), provider) ==
                       methods.Methods.end()) {
      methods.Methods.push_back(provider);
    }
  }
  return methods;
}

base::Result<Flow> Client::StartCode(const base::Context& ctx, std::string_view address) const {
  // The trimmed address is both sent and kept in the flow, so what the user is shown is what the
  // node was given.
  const std::string to(base::TrimASCIISpace(address));
  base::Json body = base::Json::object();
  body["kind"] = "email";
  body["to"] = to;
  base::Result<Answer> answer =
      call(ctx, order(), {.method = "POST", .path = "/v1/auth/code/start", .body = body.dump()});
  if (!answer) return base::Fail(answer.error());
  const base::Json doc = detail::replyObject(answer->body);
  // The answering node is recorded because finish sends the second request to that node alone.
  return Flow{.Node = answer->node,
              .ID = detail::text(doc, "flow"),
              .Kind = "email",
              .To = to,
              .Resend = detail::integer(doc, "resend")};
}

namespace {

// The finishing step shared by the e-mail and OAuth ways.
base::Result<Login> finish(const Client& client, const base::Context& ctx, const Flow& flow,
                           std::string_view path, base::Json body, const NewDevice& device) {
  // Key and signature come first, so a device that cannot sign fails before anything is sent. The
  // signature covers the flow id and the public key, tying this key to this flow; a signature made
  // for one flow does not fit another.
  base::Result<std::string> publicKey = device.publicKey();
  if (!publicKey) return base::Fail(publicKey.error());
  base::Result<std::string> sig = SignMessage(device.Key, JoinMessage(flow.ID, *publicKey));
  if (!sig) return base::Fail(sig.error());
  body["flow"] = flow.ID;
  body["sig"] = base::base64::Encode(*sig, base::base64::kStd);
  body["device"] = deviceDescription(device, *publicKey, /*withInvite=*/true);
  // The list holds just the flow's node, not order(): the flow was started there, and no other
  // node is tried if it stays silent.
  base::Result<Client::Answer> answer = client.call(
      ctx, {flow.Node}, {.method = "POST", .path = std::string(path), .body = body.dump()});
  if (!answer) return base::Fail(answer.error());
  return loginOf(answer->body);
}

}  // namespace

base::Result<Login> Client::FinishCode(const base::Context& ctx, const Flow& flow,
                                       std::string_view code, const NewDevice& device) const {
  base::Json body = base::Json::object();
  // Spaces picked up when the code is pasted or typed are dropped; inner characters stay as they
  // are.
  body["code"] = std::string(base::TrimASCIISpace(code));
  return finish(*this, ctx, flow, "/v1/auth/code/finish", std::move(body), device);
}

base::Result<Flow> Client::OAuthStart(const base::Context& ctx, std::string_view method) const {
  const Node* intl = nullptr;
  for (const Node& node : Nodes()) {
    if (node.ID == "intl") intl = &node;
  }
  // Browser sign-in goes to the "intl" node alone. A client configured without it gets this
  // refusal locally, with no request to the other nodes.
  if (!intl) return base::Fail(NewError({.Status = 404, .Code = "method"}));
  // Escaping keeps the method within one path segment, even if it contains a slash.
  base::Result<Answer> answer =
      call(ctx, {*intl},
           {.method = "POST", .path = "/v1/auth/oauth/" + base::PathEscape(method) + "/start"});
  if (!answer) return base::Fail(answer.error());
  const base::Json doc = detail::replyObject(answer->body);
  Flow flow{.Node = answer->node,
            .ID = detail::text(doc, "flow"),
            .Kind = std::string(method),
            .URL = detail::text(doc, "url")};
  // The address comes from the reply and is meant to be opened in a browser, so just web schemes
  // pass. A missing "url" reads as empty and fails here too.
  base::Result<base::URL> page = base::ParseURL(flow.URL);
  if (!page || (page->Scheme != "https" && page->Scheme != "http")) {
    return base::Fail(base::Error::New("cloud: the node gave no sign-in page"));
  }
  return flow;
}

base::Result<Login> Client::OAuthFinish(const base::Context& ctx, const Flow& flow,
                                        std::string_view result, const NewDevice& device) const {
  base::Json body = base::Json::object();
  // Passed on as OAuthResult decoded it, without the trimming that an e-mail code gets.
  body["result"] = std::string(result);
  return finish(*this, ctx, flow, "/v1/auth/oauth/finish", std::move(body), device);
}

base::Result<DeviceCode> Client::StartDeviceCode(const base::Context& ctx,
                                                 const NewDevice& device) const {
  base::Result<std::string> publicKey = device.publicKey();
  if (!publicKey) return base::Fail(publicKey.error());
  // There is no flow id yet, so the signature covers the public key under the "devicecode" kind.
  // The two empty arguments still take up their lines in the message.
  base::Result<std::string> sig =
      SignMessage(device.Key, HostMessage("devicecode", "", *publicKey, ""));
  if (!sig) return base::Fail(sig.error());
  base::Json body = base::Json::object();
  // An invite held by the device is not sent this way, even when it is set.
  body["device"] = deviceDescription(device, *publicKey, /*withInvite=*/false);
  body["sig"] = base::base64::Encode(*sig, base::base64::kStd);
  base::Result<Answer> answer =
      call(ctx, order(), {.method = "POST", .path = "/v1/auth/device/start", .body = body.dump()});
  if (!answer) return base::Fail(answer.error());
  const base::Json doc = detail::replyObject(answer->body);
  DeviceCode code{.Node = answer->node,
                  .Code = detail::text(doc, "deviceCode"),
                  .UserCode = detail::text(doc, "userCode")};
  // Both are needed: DeviceCodeLogin polls with the first, and the approving side identifies the
  // request by the second.
  if (code.Code.empty() || code.UserCode.empty()) {
    return base::Fail(base::Error::New("cloud: the node gave no code"));
  }
  // The code lives at most a day, and the poll waits 1 s to 5 min between
  // requests, whatever the reply says: the numbers become clock times and the
  // pace at which this Mac asks the service.
  constexpr int64_t kLongestCodeLife = 24 * 60 * 60;
  constexpr int64_t kSlowestPoll = 5 * 60;
  // The value is held to its range before the addition, which keeps the clock arithmetic from
  // overflowing. A life of -100 becomes 0 and expires at once; 86401 becomes 86400.
  code.Expires =
      now() + std::chrono::seconds(detail::integerIn(doc, "expiresIn", 0, kLongestCodeLife));
  // A missing, zero or negative interval gives the 1 s floor, since polling without a pause would
  // flood the node. 5 stays 5 s and 301 becomes 300 s.
  const int64_t interval = detail::integer(doc, "interval");
  code.Interval = interval > 0
                      ? base::Duration(std::chrono::seconds(std::min(interval, kSlowestPoll)))
                      : base::Duration(1s);
  return code;
}

base::Result<Login> Client::DeviceCodeLogin(const base::Context& ctx,
                                            const DeviceCode& code) const {
  base::Json body = base::Json::object();
  body["deviceCode"] = code.Code;
  const std::string text = body.dump();
  for (;;) {
    // Checked before every poll, so an expired code sends nothing. The error has the code
    // "flow-gone", which callers can test like a node's refusal. With no Expires set, only an
    // answer, a final refusal or the context ends the loop.
    if (code.Expires && now() >= *code.Expires) {
      return base::Fail(NewError({.Status = 410, .Code = "flow-gone"}));
    }
    base::Result<Answer> answer =
        call(ctx, {code.Node}, {.method = "POST", .path = "/v1/auth/device/poll", .body = text});
    if (answer) return loginOf(answer->body);
    // A node that does not answer is treated like one that says "pending", so a short outage does
    // not lose the sign-in. Any other refusal is final.
    const bool again = Code(answer.error()) == "pending" || base::Is(answer.error(), ErrNoAnswer());
    // The context is looked at first: a cancelled request can itself look like a failed one, and
    // the caller should learn of the cancellation.
    if (!again || ctx.Done()) return base::Fail(ctx.Done() ? ctx.Err() : answer.error());
    // The wait takes the context as well, and a failed wait ends the login instead of leading to
    // another poll.
    if (base::Error waited = clock().Sleep(ctx, code.Interval)) return base::Fail(waited);
  }
}

base::Result<Asking> Client::ShowDeviceCode(const base::Context& ctx, const Signer& signer,
                                            std::string_view userCode) const {
  base::Json body = base::Json::object();
  body["userCode"] = std::string(userCode);
  const std::string text = body.dump();
  bool silent = false;
  base::Error lastFailure;
  // The user code does not tell which node issued it, so nodes are asked one at a time. Calling
  // each separately keeps "not here" apart from "no answer".
  for (const Node& node : order()) {
    base::Result<Answer> answer =
        call(ctx, {node},
             {.method = "POST", .path = "/v1/auth/device/show", .body = text, .signer = &signer});
    if (answer) {
      const base::Json doc = detail::replyObject(answer->body);
      // Keeps the node that knew the code, because ApproveDeviceCode sends its request there.
      Asking asking{.Node = node,
                    .Device = detail::text(doc, "device"),
                    .Kind = detail::text(doc, "kind"),
                    .Platform = detail::text(doc, "platform"),
                    .Name = detail::text(doc, "name")};
      if (asking.Device.empty()) return base::Fail(ErrWhichDevice());
      return asking;
    }
    if (ctx.Done()) return base::Fail(ctx.Err());
    const std::string code = Code(answer.error());
    const bool noAnswer = base::Is(answer.error(), ErrNoAnswer());
    // Just "flow-gone", "not-found" and silence let the search go on; any other refusal would not
    // be cured by asking another node.
    if (code != "flow-gone" && code != "not-found" && !noAnswer) return base::Fail(answer.error());
    silent = silent || noAnswer;
    lastFailure = answer.error();
  }
  // One silent node outweighs the refusals of the others, since the code may live there:
  // "not-found" then silence gives ErrNoAnswer, while "not-found" from both gives the last
  // refusal. An empty node list also ends here, with no failure recorded.
  if (silent || !lastFailure) return base::Fail(ErrNoAnswer());
  return base::Fail(lastFailure);
}

base::Result<void> Client::ApproveDeviceCode(const base::Context& ctx, const Signer& signer,
                                             std::string_view userCode,
                                             const Asking& asking) const {
  // Refused before the request, because the comparison below needs a device to compare with.
  if (asking.Device.empty()) return base::Fail(ErrWhichDevice());
  base::Json body = base::Json::object();
  body["userCode"] = std::string(userCode);
  base::Result<Answer> answer = call(ctx, {asking.Node},
                                     {.method = "POST",
                                      .path = "/v1/auth/device/approve",
                                      .body = body.dump(),
                                      .signer = &signer});
  if (!answer) return base::Fail(answer.error());
  // The node is asked by user code, so its reply is held against the device the user was shown. A
  // reply without a device fails as well. The approval request has already been sent by then; this
  // reports the mismatch and sends nothing further.
  if (detail::text(detail::replyObject(answer->body), "device") != asking.Device) {
    return base::Fail(base::Error::New("cloud: the node approved another device"));
  }
  return base::Ok();
}

}  // namespace kuvo::cloud
