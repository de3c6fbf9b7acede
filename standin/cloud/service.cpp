#include "standin/cloud/service.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <ranges>
#include <set>
#include <thread>

#include "apps/mac/internal/cloud/distribution.h"
#include "base/ascii.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/random.h"
#include "standin/zib/engine.h"
#include "standin/zib/signature_check.h"
#include "standin/zib/state.h"
#include "standin/zib/state_edit.h"

namespace standin::cloud {

namespace {

using namespace std::chrono_literals;

// How far a signed request's timestamp may lie from the clock, in either direction.
constexpr auto kWindow = 5min;
constexpr int64_t kDeviceCodeSeconds = 600;

int64_t millisOf(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Hashes the random bytes and keeps two hex digits for each byte asked for, so randomHex(6) gives
// 12. A SHA-256 digest has 64 digits, which makes 32 the largest useful argument.
std::string randomHex(size_t bytes) {
  return zib::Sha256Hex(*base::RandomBytes(bytes)).substr(0, 2 * bytes);
}

// A missing key and a value that is not a string both give an empty string, so callers check for
// both at once.
std::string text(const base::Json& doc, const char* key) {
  auto found = doc.find(key);
  return found != doc.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Stays in the devices map after a revocation, which keeps its key known and lets users list it
// with the time.
struct DeviceRecord {
  std::string id;
  std::string account;
  std::string name;
  std::string kind;
  std::string platform;
  std::string point;  // the registered public key
  // Milliseconds since the epoch, like revokedAt.
  int64_t added = 0;
  bool revoked = false;
  int64_t revokedAt = 0;
};

struct AccountRecord {
  std::string id;
  std::string region;
  std::vector<std::string> identities;
};

// A sign-in that was started and not yet finished. An e-mail flow has a code and no result, a
// provider's flow a result and no code.
struct FlowRecord {
  std::string node;
  std::string kind;
  std::string to;
  std::string code;    // e-mail
  std::string result;  // OAuth
};

// Stored under the secret that the asking device polls with; the approving device knows only
// userCode. An empty approvedBy means that nobody has approved it yet.
struct DeviceCodeRecord {
  std::string node;
  std::string userCode;
  base::TimePoint expires;
  DeviceRecord device;     // the asking device, registered on approval
  std::string approvedBy;  // the approving account
};

struct InviteRecord {
  std::string code;
  std::string note;
  int64_t expires = 0;
  int64_t added = 0;
  // The identity that signed in with it; empty while the invite can still be used.
  std::string usedBy;
};

// Left as it is, an empty answer with status 200, which is what a rename or a removal returns.
struct Reply {
  int status = 200;
  std::string body;
  std::string location;
};

Reply json(const base::Json& doc) { return {.body = doc.dump()}; }
Reply refusal(int status, std::string_view code) {
  base::Json doc = base::Json::object();
  doc["error"] = std::string(code);
  return {.status = status, .body = doc.dump()};
}

// The users page's times are RFC 3339 text, in UTC.
std::string utcText(int64_t ms) {
  // Rounds down to whole seconds: 1999 ms prints as second 1.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm t{};
  gmtime_r(&seconds, &t);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &t);
  return out;
}

}  // namespace

struct Service::State {
  // The clock is kept by reference, so one passed in the options must outlive the service.
  explicit State(ServiceOptions options)
      : options(options), clock(options.clock ? *options.clock : base::RealClock()) {}

  Reply dispatch(const std::string& node, const httplib::Request& req);
  Reply signedCall(const std::string& node, const httplib::Request& req, const DeviceRecord& device,
                   const base::Json& body);
  // The signing device, or the refusal.
  std::optional<DeviceRecord> checkSigned(const std::string& node, const httplib::Request& req);
  bool checkProof(const base::Json& device, std::string_view message, std::string_view sig);
  Reply login(const std::string& identity, const base::Json& device, const std::string& region,
              const std::string& invite);
  // Puts a device that signed in to the linked engine's account on the
  // engine's waiting list. Without the lock.
  void waitOnEngine(const DeviceRecord& device);
  // The engine's host device for an enrolment code.
  base::Result<zib::CloudMembership> redeem(const std::string& code, const std::string& trust);
  bool revoked(const std::string& device) const;
  // Every account with its identities and devices, as the engine's account
  // users page lists them.
  base::Json users() const;
  // The account world's desk for an engine in another process.
  Reply worldDesk(const httplib::Request& req, const base::Json& body);

  const ServiceOptions options;
  base::Clock& clock;
  struct Node {
    std::string id;
    httplib::Server server;
    std::thread thread;
    int port = 0;
  };
  std::vector<std::unique_ptr<Node>> nodes;

  mutable std::mutex mu;  // guards everything below
  // Wakes the requests that a silent script holds; stopping is the condition they wait for.
  std::condition_variable released;
  bool stopping = false;
  std::map<std::string, std::deque<Script>> scripts;
  std::map<std::string, std::vector<Received>> received;
  std::map<std::string, AccountRecord> accounts;
  std::map<std::string, std::string> identityAccounts;
  std::map<std::string, DeviceRecord> devices;
  std::map<std::string, FlowRecord> flows;
  std::map<std::string, DeviceCodeRecord> deviceCodes;
  std::map<std::string, std::vector<InviteRecord>> invites;
  std::map<std::string, std::string> emailCodes;
  // The nonces of all accepted signed requests, whichever device sent them.
  std::set<std::string> nonces;
  std::string newestUserCode;
  std::set<std::string> revokedKeys;              // points of revoked devices
  std::map<std::string, std::string> enrolments;  // code -> account
  // Not owned: the engine has to stay alive as long as sign-ins can arrive.
  zib::Engine* engine = nullptr;
};

namespace {

// The service as the linked engine's account world.
class linkedWorld final : public zib::AccountWorld {
 public:
  // A weak reference lets the service go away while the engine still holds this object. Redeem and
  // Users then fail with not-found, and Revoked answers false.
  explicit linkedWorld(std::weak_ptr<Service::State> state) : state_(std::move(state)) {}
  base::Result<zib::CloudMembership> Redeem(const std::string& code,
                                            const std::string& trust) override {
    std::shared_ptr<Service::State> state = state_.lock();
    if (!state) return base::Fail(base::Error::New("not-found"));
    return state->redeem(code, trust);
  }
  bool Revoked(const std::string& device) override {
    std::shared_ptr<Service::State> state = state_.lock();
    return state && state->revoked(device);
  }
  base::Result<base::Json> Users() override {
    std::shared_ptr<Service::State> state = state_.lock();
    if (!state) return base::Fail(base::Error::New("not-found"));
    return state->users();
  }

 private:
  std::weak_ptr<Service::State> state_;
};

}  // namespace

base::Result<zib::CloudMembership> Service::State::redeem(const std::string& code,
                                                          const std::string& trust) {
  base::Result<std::string> point = base::base64::Decode(trust, base::base64::kStd);
  std::lock_guard lock(mu);
  auto found = enrolments.find(code);
  if (found == enrolments.end()) return base::Fail(base::Error::New("not-found"));
  // Checked before the code is used up, so an enrolment with a bad key can be tried again with the
  // same code.
  if (!point || !zib::IsP256Point(*point)) return base::Fail(base::Error::New("invalid"));
  DeviceRecord host{.id = "host-" + randomHex(6),
                    .account = found->second,
                    .name = "Mac engine",
                    .kind = "host",
                    .point = *point,
                    .added = millisOf(clock.Now())};
  devices[host.id] = host;
  // Each code enrols one host; a second try finds nothing.
  enrolments.erase(found);
  return zib::CloudMembership{.joined = true, .account = host.account, .device = host.id};
}

bool Service::State::revoked(const std::string& device) const {
  std::lock_guard lock(mu);
  auto found = devices.find(device);
  // A device that is not known counts as not revoked.
  return found != devices.end() && found->second.revoked;
}

base::Json Service::State::users() const {
  std::lock_guard lock(mu);
  base::Json list = base::Json::array();
  for (const auto& [id, account] : accounts) {
    base::Json owned = base::Json::array();
    int64_t created = 0;
    for (const auto& [deviceID, device] : devices) {
      if (device.account != id) continue;
      // An account keeps no creation time of its own, so the earliest device stands in for it,
      // revoked ones included: devices added at 3000 and 2000 give 2000. 0 means that none has
      // been seen yet.
      if (created == 0 || device.added < created) created = device.added;
      base::Json item = {{"id", device.id},
                         {"kind", device.kind},
                         {"platform", device.platform},
                         {"name", device.name},
                         {"added", utcText(device.added)}};
      if (device.revoked) item["revoked"] = utcText(device.revokedAt);
      owned.push_back(std::move(item));
    }
    list.push_back({{"id", id},
                    {"region", account.region},
                    {"created", utcText(created)},
                    {"identities", account.identities},
                    {"devices", std::move(owned)}});
  }
  return {{"at", millisOf(clock.Now())}, {"sync", ""}, {"accounts", std::move(list)}};
}

// Gives over HTTP what linkedWorld gives within the process, from the same methods. The message of
// a failed redeem becomes the error code of the refusal.
Reply Service::State::worldDesk(const httplib::Request& req, const base::Json& body) {
  if (req.method == "POST" && req.path == zib::kWorldRedeemPath) {
    base::Result<zib::CloudMembership> host = redeem(text(body, "code"), text(body, "trust"));
    if (!host) return refusal(400, host.error().Message());
    base::Json doc = {{"account", host->account}, {"device", host->device}};
    return json(doc);
  }
  if (req.method == "GET" && req.path == zib::kWorldRevokedPath) {
    base::Json doc = {{"revoked", revoked(req.get_param_value("device"))}};
    return json(doc);
  }
  if (req.method == "GET" && req.path == zib::kWorldUsersPath) return json(users());
  return refusal(404, "not-found");
}

void Service::State::waitOnEngine(const DeviceRecord& device) {
  // The pointer is copied under the lock and the engine called after it. An engine that asked
  // revoked while mu was held would deadlock.
  zib::Engine* linked = nullptr;
  {
    std::lock_guard lock(mu);
    linked = engine;
  }
  if (linked == nullptr) return;
  const zib::CloudMembership cloud = linked->Cloud();
  // Devices of other accounts are none of this engine's concern, nor is any device before the
  // engine has joined an account.
  if (!cloud.joined || cloud.account != device.account) return;
  linked->Data().Edit([&](zib::StateEdit& edit) {
    edit.Member("cloudPending")
        .push_back({{"device", "pd-" + device.id},
                    {"cloud", device.id},
                    {"name", device.name},
                    {"since", device.added}});
  });
}

// Finds the device, then checks the time, the signature and the nonce, in that order. Every
// failure gives nullopt, so the caller cannot tell which check refused. A revoked device still
// passes here and is turned away by dispatch.
std::optional<DeviceRecord> Service::State::checkSigned(const std::string& node,
                                                        const httplib::Request& req) {
  const std::string device = req.get_header_value("X-Kuvo-Device");
  const std::string timestamp = req.get_header_value("X-Kuvo-Timestamp");
  const std::string nonce = req.get_header_value("X-Kuvo-Nonce");
  base::Result<std::string> der =
      base::base64::Decode(req.get_header_value("X-Kuvo-Signature"), base::base64::kStd);
  std::lock_guard lock(mu);
  auto found = devices.find(device);
  if (found == devices.end() || !der || nonce.size() != 24) return std::nullopt;
  // std::stoll throws on text without digits and on numbers too large for it; at most 18 digits
  // always fit in 64 bits.
  const bool digits = !timestamp.empty() && timestamp.size() <= 18 &&
                      timestamp.find_first_not_of("0123456789") == std::string::npos;
  // Five minutes are 300,000 ms: a timestamp that far off still passes, and one at 300,001 does
  // not, whether early or late.
  if (!digits || std::llabs(millisOf(clock.Now()) - std::stoll(timestamp)) >
                     std::chrono::duration_cast<std::chrono::milliseconds>(kWindow).count()) {
    return std::nullopt;
  }
  // Over the whole target as sent, query included, so that nothing can be
  // added to a signed request on its way.
  const std::string signedText = "kuvo-cloud-v1\n" + node + "\n" + req.method + "\n" + req.target +
                                 "\n" + timestamp + "\n" + nonce + "\n" + zib::Sha256Hex(req.body);
  // The signed text names the node, so a request signed for one node does not verify on the other.
  if (!zib::VerifySignature(found->second.point, signedText, *der)) return std::nullopt;
  // Comes last, so that only a request with a valid signature uses up its nonce. insert reports
  // false for one seen before, which refuses a repeated request.
  if (!nonces.insert(nonce).second) return std::nullopt;
  return found->second;
}

// Shows that the sender holds the private half of the key it presents. The key comes from the
// request itself, since the device is not registered yet.
bool Service::State::checkProof(const base::Json& device, std::string_view message,
                                std::string_view sig) {
  base::Result<std::string> point = base::base64::Decode(text(device, "key"), base::base64::kStd);
  base::Result<std::string> der = base::base64::Decode(sig, base::base64::kStd);
  return point && der && zib::IsP256Point(*point) && zib::VerifySignature(*point, message, *der);
}

// The device must have passed checkProof: its key is decoded below with no check for failure. Each
// call registers a new device, even for an identity and a key that are already known.
Reply Service::State::login(const std::string& identity, const base::Json& device,
                            const std::string& region, const std::string& invite) {
  std::unique_lock lock(mu);
  const std::string point = *base::base64::Decode(text(device, "key"), base::base64::kStd);
  // Looked at again because mu was free between the same check in dispatch and this one.
  if (revokedKeys.contains(point)) return refusal(403, "key-revoked");
  bool fresh = false;
  auto known = identityAccounts.find(identity);
  // An identity that already has an account needs no invite, even when invites are required.
  if (known == identityAccounts.end() && options.invitesRequired) {
    InviteRecord* usable = nullptr;
    const int64_t now = millisOf(clock.Now()) / 1000;
    // Any account's invite will do, provided it is unused and has not expired; one that expires in
    // this very second no longer counts.
    for (auto& [account, list] : invites) {
      for (InviteRecord& record : list) {
        if (record.code == invite && record.usedBy.empty() && record.expires > now)
          usable = &record;
      }
    }
    if (invite.empty() || usable == nullptr) return refusal(403, "invite-required");
    // Marked under the same lock as the search, so two sign-ins at once cannot share an invite.
    usable->usedBy = identity;
  }
  if (known == identityAccounts.end()) {
    const std::string id = "acct-" + randomHex(6);
    accounts[id] = AccountRecord{.id = id, .region = region, .identities = {identity}};
    known = identityAccounts.emplace(identity, id).first;
    fresh = true;
  }
  DeviceRecord record{.id = "dev-" + randomHex(6),
                      .account = known->second,
                      .name = text(device, "name"),
                      .kind = text(device, "kind"),
                      .platform = text(device, "platform"),
                      .point = point,
                      .added = millisOf(clock.Now())};
  devices[record.id] = record;
  // waitOnEngine takes mu itself.
  lock.unlock();
  waitOnEngine(record);
  base::Json doc = base::Json::object();
  doc["account"] = record.account;
  doc["device"] = record.id;
  doc["new"] = fresh;
  return json(doc);
}

// Answers every request on both nodes. mu is taken in short stretches, because scripts may block
// and the helpers lock for themselves.
Reply Service::State::dispatch(const std::string& node, const httplib::Request& req) {
  std::optional<Script> chosen;
  {
    std::unique_lock lock(mu);
    // Recorded before anything is checked, so ReceivedBy also shows refused and scripted requests.
    // Header names are stored in lower case, and of a repeated header the last value stays.
    Received seen{.method = req.method, .path = req.path, .body = req.body};
    for (const auto& [name, value] : req.headers) seen.headers[base::ToLowerASCII(name)] = value;
    received[node].push_back(std::move(seen));
    std::deque<Script>& queue = scripts[node];
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      // A script without a path fits any request. The first that fits is taken, in the order they
      // were added.
      if (!it->path.empty() && it->path != req.path) continue;
      // Copied, because the next line may erase the script. With times at 2 it serves two requests
      // and is gone after the second.
      chosen = *it;
      if (--it->times <= 0) queue.erase(it);
      if (chosen->silent) {
        // Leaves the client without an answer until the service is destroyed. The wait releases
        // mu, so other requests go on meanwhile.
        released.wait(lock, [&] { return stopping; });
        return refusal(503, "stopping");
      }
      break;
    }
  }
  if (chosen) {
    // Runs without the lock, so a hold that blocks stops this request alone and may itself call
    // the service.
    if (chosen->hold) chosen->hold();
    // A script with no answer only delays or observes: the request then goes on to the normal
    // handling.
    if (chosen->answer) return {.status = chosen->status, .body = chosen->body};
  }

  base::Json body = base::Json::object();
  // No body counts as an empty object, so the routes read missing fields as empty text. A body
  // that is not a JSON object is refused for every route.
  if (!req.body.empty()) {
    base::Result<base::Json> doc = base::ParseJSON(req.body);
    if (!doc || !doc->is_object()) return refusal(400, "invalid");
    body = std::move(*doc);
  }
  const std::string& path = req.path;
  const std::string region = node;
  if (path.starts_with("/standin/world/")) return worldDesk(req, body);
  if (req.method == "GET" && path == "/v1/auth/methods") {
    return json(
        base::Json::parse(R"({"methods":["email"],"via":{"github":"intl","google":"intl"}})"));
  }
  if (req.method == "POST" && path == "/v1/auth/code/start") {
    const std::string to = text(body, "to");
    if (text(body, "kind") != "email" || to.find('@') == std::string::npos)
      return refusal(400, "invalid");
    const std::string id = "flow-" + randomHex(8);
    const std::string digits = *base::RandomBytes(4);
    uint32_t value = 0;
    // Joins the four random bytes into one 32-bit number, whose last six digits are the code,
    // padded with zeros: 4,294,000,042 gives 000042.
    for (char c : digits) value = (value << 8) | static_cast<unsigned char>(c);
    const std::string code = fmt::format("{:06d}", value % 1000000);
    std::lock_guard lock(mu);
    flows[id] = FlowRecord{.node = node, .kind = "email", .to = to, .code = code};
    // Only the newest code for an address is kept here for EmailCode, while each older flow still
    // finishes with its own.
    emailCodes[to] = code;
    base::Json doc = base::Json::object();
    doc["flow"] = id;
    doc["resend"] = 60;
    return json(doc);
  }
  if (req.method == "POST" && path.starts_with("/v1/auth/oauth/") && path.ends_with("/start")) {
    // 15 and 6 are the lengths of the text before and after the name, so
    // /v1/auth/oauth/github/start gives github. With no name at all the length wraps round and the
    // rest, start, is refused as an unknown method.
    const std::string method = path.substr(15, path.size() - 15 - 6);
    if (method != "github" && method != "google") return refusal(404, "method");
    const std::string id = "flow-" + randomHex(8);
    {
      std::lock_guard lock(mu);
      flows[id] = FlowRecord{.node = node, .kind = method, .result = "result-" + randomHex(8)};
    }
    base::Json doc = base::Json::object();
    doc["flow"] = id;
    // Built from the Host header, so the browser comes back to the server that was asked.
    doc["url"] = "http://" + req.get_header_value("Host") + "/provider/" + method + "?flow=" + id;
    return json(doc);
  }
  // Takes the place of the provider's sign-in page: it redirects at once, with the flow's result
  // for the application to send to the finish route.
  if (req.method == "GET" && path.starts_with("/provider/")) {
    std::lock_guard lock(mu);
    auto flow = flows.find(req.get_param_value("flow"));
    if (flow == flows.end()) return {.status = 302, .location = "kuvo://login?error=flow-gone"};
    return {.status = 302, .location = "kuvo://login?r=" + flow->second.result};
  }
  if (req.method == "POST" && (path == "/v1/auth/code/finish" || path == "/v1/auth/oauth/finish")) {
    const std::string id = text(body, "flow");
    const base::Json device = body.contains("device") ? body["device"] : base::Json::object();
    FlowRecord flow;
    {
      std::lock_guard lock(mu);
      auto found = flows.find(id);
      if (found == flows.end()) return refusal(410, "flow-gone");
      // Copied, because the lock ends here and another request may erase the flow while the proof
      // is checked.
      flow = found->second;
    }
    const bool email = path == "/v1/auth/code/finish";
    // A wrong code or a failed proof leaves the flow in place, so the client can try again.
    if (email && text(body, "code") != flow.code) return refusal(400, "bad-code");
    if (!email && text(body, "result") != flow.result) return refusal(400, "provider");
    // The signature covers the flow as well as the key, so a proof made for one flow does not
    // finish another.
    const std::string proof = "kuvo-cloud-v1 join\n" + id + "\n" + text(device, "key");
    if (!checkProof(device, proof, text(body, "sig"))) return refusal(400, "invalid");
    {
      // A revoked key is refused before the flow is used up, so that the
      // same flow finishes under a new key.
      std::lock_guard lock(mu);
      const std::string point = *base::base64::Decode(text(device, "key"), base::base64::kStd);
      if (revokedKeys.contains(point)) return refusal(403, "key-revoked");
      // From here the flow is used up: finishing it again gives flow-gone, even if login then
      // refuses for want of an invite.
      flows.erase(id);
    }
    // As the account service writes identities: the address itself for an
    // e-mail sign-in, "google: " or "github: " and a name for a provider's.
    return login(email ? flow.to : flow.kind + ": user", device, region, text(device, "invite"));
  }
  if (req.method == "POST" && path == "/v1/auth/device/start") {
    const base::Json device = body.contains("device") ? body["device"] : base::Json::object();
    const std::string proof = "kuvo-cloud-v1 devicecode\n\n" + text(device, "key") + "\n";
    // The device will join the account of whoever approves it, and a request that brings an invite
    // is refused.
    if (!checkProof(device, proof, text(body, "sig")) || device.contains("invite")) {
      return refusal(400, "invalid");
    }
    const std::string secret = "dc-" + randomHex(12);
    // Two names for one request: the long secret for polling and eight upper-case hex digits for a
    // person to type in.
    DeviceCodeRecord record{.node = node,
                            .userCode = base::ToUpperASCII(randomHex(4)),
                            .expires = clock.Now() + std::chrono::seconds(kDeviceCodeSeconds)};
    record.device =
        DeviceRecord{.id = "dev-" + randomHex(6),
                     .name = text(device, "name"),
                     .kind = text(device, "kind"),
                     .platform = text(device, "platform"),
                     .point = *base::base64::Decode(text(device, "key"), base::base64::kStd)};
    base::Json doc = base::Json::object();
    doc["deviceCode"] = secret;
    doc["userCode"] = record.userCode;
    doc["expiresIn"] = kDeviceCodeSeconds;
    doc["interval"] = options.deviceCodeInterval;
    std::lock_guard lock(mu);
    newestUserCode = record.userCode;
    // The record is moved from here, so the reply and newestUserCode have to take the user code
    // first.
    deviceCodes[secret] = std::move(record);
    return json(doc);
  }
  if (req.method == "POST" && path == "/v1/auth/device/poll") {
    std::unique_lock lock(mu);
    auto found = deviceCodes.find(text(body, "deviceCode"));
    // The code is gone at the exact moment it expires, 600 seconds after the start.
    if (found == deviceCodes.end() || found->second.expires <= clock.Now())
      return refusal(410, "flow-gone");
    // The client is meant to poll again on this answer; the code stays until it is approved or
    // expires.
    if (found->second.approvedBy.empty()) return refusal(400, "pending");
    DeviceRecord device = found->second.device;
    device.account = found->second.approvedBy;
    device.added = millisOf(clock.Now());
    devices[device.id] = device;
    // The approved code works once. device is a copy, so it can still be used for the reply.
    deviceCodes.erase(found);
    lock.unlock();
    waitOnEngine(device);
    base::Json doc = base::Json::object();
    doc["account"] = device.account;
    doc["device"] = device.id;
    doc["new"] = false;
    return json(doc);
  }
  // Every path not handled above needs a signature, so an unknown path sent without one gets 401
  // and not 404.
  std::optional<DeviceRecord> signer = checkSigned(node, req);
  if (!signer) return refusal(401, "unauthorized");
  // The record of a revoked device stays, and its signatures still verify, so it has to be refused
  // here. The answer is the same as for a bad signature.
  if (signer->revoked) return refusal(401, "unauthorized");
  return signedCall(node, req, *signer, body);
}

// Holds mu to the end, so nothing in here may call a helper that locks it, such as redeem or
// waitOnEngine. device is the caller's copy and does not show changes made below.
Reply Service::State::signedCall(const std::string& node, const httplib::Request& req,
                                 const DeviceRecord& device, const base::Json& body) {
  (void)node;
  const std::string& path = req.path;
  std::lock_guard lock(mu);
  if (path == "/v1/auth/device/show" || path == "/v1/auth/device/approve") {
    const std::string userCode = text(body, "userCode");
    // Searched one by one, as the map is ordered by the polling secret. A code is found only on
    // the node where it was started.
    for (auto& [secret, code] : deviceCodes) {
      if (code.userCode != userCode || code.node != node) continue;
      if (code.expires <= clock.Now()) return refusal(410, "flow-gone");
      base::Json doc = base::Json::object();
      doc["device"] = code.device.id;
      if (path.ends_with("/approve")) {
        // Only notes the account; the device is registered when it polls next.
        code.approvedBy = device.account;
        return json(doc);
      }
      doc["kind"] = code.device.kind;
      doc["platform"] = code.device.platform;
      doc["name"] = code.device.name;
      return json(doc);
    }
    return refusal(404, "not-found");
  }
  if (req.method == "GET" && path == "/v1/account") {
    const AccountRecord& account = accounts[device.account];
    base::Json doc = base::Json::object();
    doc["account"] = account.id;
    doc["region"] = account.region;
    doc["identities"] = account.identities;
    doc["device"] = device.id;
    return json(doc);
  }
  if (req.method == "GET" && path == "/v1/devices") {
    base::Json list = base::Json::array();
    for (const auto& [id, other] : devices) {
      if (other.account != device.account || other.revoked) continue;
      base::Json item = base::Json::object();
      item["id"] = other.id;
      item["kind"] = other.kind;
      item["platform"] = other.platform;
      item["name"] = other.name;
      item["added"] = other.added;
      // Lets the client pick itself out of the list.
      item["self"] = other.id == device.id;
      item["online"] = false;
      list.push_back(std::move(item));
    }
    base::Json doc = base::Json::object();
    doc["devices"] = std::move(list);
    return json(doc);
  }
  if (path.starts_with("/v1/devices/")) {
    // 12 is the length of /v1/devices/ and 5 that of /name, so /v1/devices/dev-1/name gives dev-1.
    std::string id = path.substr(12);
    const bool rename = req.method == "POST" && id.ends_with("/name");
    if (rename) id.resize(id.size() - 5);
    auto found = devices.find(id);
    // Another account's device is answered like one that does not exist.
    if (found == devices.end() || found->second.account != device.account ||
        found->second.revoked) {
      return refusal(404, "not-found");
    }
    if (rename) {
      found->second.name = text(body, "name");
      return {};
    }
    if (req.method == "DELETE") {
      // Kept as revoked: its key may not sign in again.
      found->second.revoked = true;
      found->second.revokedAt = millisOf(clock.Now());
      // login and the finish routes look here, so this key cannot sign in again under a new device
      // id.
      revokedKeys.insert(found->second.point);
      return {};
    }
  }
  if (req.method == "POST" && path == "/v1/hosts/enroll") {
    const std::string code = "enroll-" + randomHex(8);
    // redeem looks up the account here when the host presents the code, and removes the entry.
    enrolments[code] = device.account;
    base::Json doc = base::Json::object();
    doc["code"] = code;
    return json(doc);
  }
  if (path == "/v1/admin/invites") {
    // With no administrators set, any signed-in device manages its own account's invites.
    // Otherwise one of the account's identities has to be listed.
    if (!options.admins.empty()) {
      const std::vector<std::string>& ids = accounts[device.account].identities;
      const bool admin = std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
        return options.admins.contains(id);
      });
      if (!admin) return refusal(403, "forbidden");
    }
    std::vector<InviteRecord>& list = invites[device.account];
    if (req.method == "POST") {
      auto days = body.find("days");
      if (days == body.end() || !days->is_number_integer()) return refusal(400, "invalid");
      // The list gives the expiry in seconds but the creation in milliseconds.
      const int64_t added = millisOf(clock.Now());
      // Whole days are added in seconds: made at 5000 ms for 1 day, an invite expires at 5 +
      // 86,400 = 86,405.
      InviteRecord invite{.code = "inv-" + randomHex(6),
                          .note = text(body, "note"),
                          .expires = added / 1000 + days->get<int64_t>() * 86400,
                          .added = added};
      list.push_back(invite);
      base::Json doc = base::Json::object();
      doc["code"] = invite.code;
      doc["expires"] = invite.expires;
      return json(doc);
    }
    // Newest first, as an administrator reads them.
    base::Json items = base::Json::array();
    // The entries leave the code out; it is given only in the reply that creates the invite.
    for (const InviteRecord& invite : std::views::reverse(list)) {
      base::Json item = base::Json::object();
      item["note"] = invite.note;
      item["expires"] = invite.expires;
      item["added"] = invite.added;
      items.push_back(std::move(item));
    }
    base::Json doc = base::Json::object();
    doc["invites"] = std::move(items);
    return json(doc);
  }
  return refusal(404, "not-found");
}

Service::Service(std::shared_ptr<State> state) : state_(std::move(state)) {}

// The order matters: requests held by silent scripts must return before the server threads can
// end, so stopping is set and announced first. Joining without that would wait forever.
Service::~Service() {
  {
    std::lock_guard lock(state_->mu);
    state_->stopping = true;
  }
  state_->released.notify_all();
  // Every server is told to stop before the first join, so none takes new requests while another
  // winds down.
  for (auto& node : state_->nodes) node->server.stop();
  for (auto& node : state_->nodes) {
    if (node->thread.joinable()) node->thread.join();
  }
}

base::Result<std::unique_ptr<Service>> Service::Start(ServiceOptions options) {
  auto state = std::make_shared<State>(options);
  // A plain pointer, because the servers belong to the state: a shared one in their handlers would
  // keep the state alive forever. It stays valid because the destructor joins the threads before
  // it lets the state go.
  State* raw = state.get();
  for (std::string_view id : {kuvo::cloud::kChinaNode, kuvo::cloud::kInternationalNode}) {
    auto node = std::make_unique<State::Node>();
    node->id = std::string(id);
    const std::string nodeID = node->id;
    auto serve = [raw, nodeID](const httplib::Request& req, httplib::Response& res) {
      Reply reply = raw->dispatch(nodeID, req);
      res.status = reply.status;
      if (!reply.location.empty()) res.set_header("Location", reply.location);
      res.set_content(reply.body, "application/json");
    };
    // All paths of the three methods lead to dispatch, which sorts them out itself.
    node->server.Get(".*", serve);
    node->server.Post(".*", serve);
    node->server.Delete(".*", serve);
    node->port = node->server.bind_to_any_port("127.0.0.1");
    if (node->port <= 0)
      return base::Fail(base::Error::New("standin_cloud: cannot listen on 127.0.0.1"));
    // The Node sits on the heap, so this address stays right when its unique_ptr moves into the
    // list.
    httplib::Server* server = &node->server;
    node->thread = std::thread([server] { server->listen_after_bind(); });
    while (!node->server.is_running()) std::this_thread::yield();
    state->nodes.push_back(std::move(node));
  }
  return std::unique_ptr<Service>(new Service(std::move(state)));
}

// Gives id=address pairs with commas between them, which is the form ParseNodes reads.
std::string Service::NodesText() const {
  std::string out;
  for (const auto& node : state_->nodes) {
    if (!out.empty()) out += ",";
    out += node->id + "=http://127.0.0.1:" + std::to_string(node->port);
  }
  return out;
}

// An id that is not one of the nodes gives an empty string.
std::string Service::API(std::string_view id) const {
  for (const auto& node : state_->nodes) {
    if (node->id == id) return "http://127.0.0.1:" + std::to_string(node->port);
  }
  return {};
}

void Service::ScriptNode(std::string_view node, Script script) {
  std::lock_guard lock(state_->mu);
  state_->scripts[std::string(node)].push_back(std::move(script));
}

std::vector<Received> Service::ReceivedBy(std::string_view node) const {
  std::lock_guard lock(state_->mu);
  auto found = state_->received.find(std::string(node));
  return found == state_->received.end() ? std::vector<Received>() : found->second;
}

std::string Service::EmailCode(std::string_view address) const {
  std::lock_guard lock(state_->mu);
  auto found = state_->emailCodes.find(std::string(address));
  return found == state_->emailCodes.end() ? std::string() : found->second;
}

// The last code issued, kept even after it was approved or has expired; empty before the first.
std::string Service::PendingUserCode() const {
  std::lock_guard lock(state_->mu);
  return state_->newestUserCode;
}

// In the order of their ids, with revoked devices included and marked.
std::vector<AccountDevice> Service::Devices() const {
  std::lock_guard lock(state_->mu);
  std::vector<AccountDevice> out;
  for (const auto& [id, device] : state_->devices) {
    out.push_back({.id = id,
                   .account = device.account,
                   .kind = device.kind,
                   .name = device.name,
                   .point = device.point,
                   .revoked = device.revoked});
  }
  return out;
}

// Does what a DELETE from the account does, but for a device of any account. Revoking twice
// succeeds and moves the time; false means the id is unknown.
bool Service::Revoke(std::string_view device) {
  std::lock_guard lock(state_->mu);
  auto found = state_->devices.find(std::string(device));
  if (found == state_->devices.end()) return false;
  found->second.revoked = true;
  found->second.revokedAt = millisOf(state_->clock.Now());
  state_->revokedKeys.insert(found->second.point);
  return true;
}

void Service::LinkEngine(zib::Engine& engine) {
  {
    std::lock_guard lock(state_->mu);
    state_->engine = &engine;
  }
  // Called after the lock is released, since the engine may ask its new world something at once
  // and each answer takes mu.
  engine.JoinWorld(std::make_shared<linkedWorld>(state_));
}

}  // namespace standin::cloud
