/*
 * Answers the command line's requests: it issues a pairing line for a fingerprint, tells whether
 * that fingerprint was confirmed, and reads or sets the account membership. Pairing files a
 * decision under the fingerprint; Confirm settles it from another thread and wakes the request
 * waiting in confirmation, which then activates the device. The desk's mutex is let go before the
 * engine is called, since the engine locks its own.
 */
#include "standin/zib/command_line.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/json.h"
#include "base/json_read.h"
#include "standin/zib/serve.h"

namespace standin::zib {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kDeskPrefix = "/standin/cli/";
// How long one confirmation request waits for an answer before it tells the
// command to ask again.
constexpr auto kConfirmationWait = 1s;

std::optional<base::Json> objectOf(const std::string& body) {
  base::Result<base::Json> doc = base::ParseJSON(body);
  if (!doc || !doc->is_object()) return std::nullopt;
  return std::move(*doc);
}

}  // namespace

std::optional<Answer> CommandLineDesk::Serve(const std::string& method, const std::string& path,
                                             const std::string& query, const std::string& body) {
  if (!path.starts_with(kDeskPrefix)) return std::nullopt;
  const std::string what = path.substr(kDeskPrefix.size());
  if (method == "POST" && what == "pair") return pairing(body);
  if (method == "GET" && what == "confirmation") {
    // The value runs to the end of the query, so the fingerprint must be the last parameter.
    const std::string key = "fingerprint=";
    const size_t at = query.find(key);
    if (at == std::string::npos) return Refusal(400, "bad-request");
    return confirmation(PercentDecoded(query.substr(at + key.size()), Plus::kAsBlank));
  }
  if (method == "GET" && what == "cloud") {
    CloudMembership cloud = Cloud();
    std::shared_ptr<AccountWorld> world = engine_.World();
    // Revocation is asked of the world on each read and set on this copy alone; the stored
    // membership keeps its own flag.
    if (world && cloud.joined && world->Revoked(cloud.device)) cloud.revoked = true;
    base::Json status = {{"joined", cloud.joined},
                         {"account", cloud.account},
                         {"device", cloud.device},
                         {"revoked", cloud.revoked},
                         {"nodes", cloud.nodes}};
    return JSONAnswer(status);
  }
  if (method == "POST" && what == "cloud/join") return join(body);
  return Refusal(404, "not-found");
}

Answer CommandLineDesk::pairing(const std::string& body) {
  std::optional<base::Json> doc = objectOf(body);
  std::string fingerprint;
  if (!doc || !base::Read(*doc, "fingerprint", fingerprint) || fingerprint.empty()) {
    return Refusal(400, "bad-request");
  }
  base::Result<std::string> line =
      engine_.IssuePairing({.fingerprint = fingerprint, .awaitConfirmation = true});
  if (!line) return Refusal(500, "internal");
  {
    std::lock_guard lock(mu_);
    // Asking again for the same fingerprint starts over with a fresh decision, whatever was
    // decided before.
    decisions_[fingerprint] = Decision{.decided = confirmAtOnce_, .confirmed = confirmAtOnce_};
    if (!confirmAtOnce_) awaiting_.push_back(fingerprint);
  }
  return JSONAnswer(base::Json{{"line", *line}});
}

// Answers once the fingerprint is decided and, when confirmed, its device has
// claimed the code and is active; else after a short wait, undecided.
Answer CommandLineDesk::confirmation(const std::string& fingerprint) {
  std::unique_lock lock(mu_);
  // An unknown fingerprint counts as ready too, so it is refused at once and does not use up the
  // wait.
  auto ready = [&] {
    auto found = decisions_.find(fingerprint);
    return found == decisions_.end() || found->second.decided;
  };
  decidedCv_.wait_for(lock, kConfirmationWait, ready);
  auto found = decisions_.find(fingerprint);
  if (found == decisions_.end()) return Refusal(404, "not-found");
  // Copied because the engine is called without the lock, and Confirm may change the entry
  // meanwhile.
  const Decision decision = found->second;
  lock.unlock();
  if (!decision.decided) return JSONAnswer(base::Json{{"decided", false}});
  if (decision.confirmed) {
    bool activated = false;
    for (const Device& device : engine_.Devices()) {
      if (device.fingerprint == fingerprint)
        activated = engine_.SetDeviceStatus(device.id, "active");
    }
    // No device has paired with this fingerprint yet, so the command is told to ask again and a
    // later request activates it.
    if (!activated) return JSONAnswer(base::Json{{"decided", false}});
  }
  return JSONAnswer(base::Json{{"decided", true}, {"confirmed", decision.confirmed}});
}

Answer CommandLineDesk::join(const std::string& body) {
  std::optional<base::Json> doc = objectOf(body);
  std::string code, trust;
  std::vector<std::string> apis;
  if (!doc || !base::Read(*doc, "code", code) || !base::Read(*doc, "trust", trust) ||
      !base::Read(*doc, "apis", apis) || code.empty() || trust.empty()) {
    return Refusal(400, "bad-request");
  }
  // With no world the membership is made up from the request: code "abc" gives account "acct-abc".
  CloudMembership cloud{
      .joined = true, .account = "acct-" + code, .device = "engine-1", .nodes = apis};
  if (std::shared_ptr<AccountWorld> world = engine_.World()) {
    base::Result<CloudMembership> redeemed = world->Redeem(code, trust);
    if (!redeemed) return Refusal(400, redeemed.error().Message());
    // The world supplies the account and the device; the nodes are still those the request asked
    // for.
    cloud = *redeemed;
    cloud.joined = true;
    cloud.revoked = false;
    cloud.nodes = apis;
  }
  SetCloud(cloud);
  return JSONAnswer(base::Json{{"account", cloud.account}, {"device", cloud.device}});
}

std::vector<std::string> CommandLineDesk::Awaiting() const {
  std::lock_guard lock(mu_);
  return awaiting_;
}

bool CommandLineDesk::Confirm(const std::string& fingerprint, bool confirmed) {
  {
    std::lock_guard lock(mu_);
    auto found = decisions_.find(fingerprint);
    if (found == decisions_.end()) return false;
    // A settled decision can be overturned by a later call, since the entry stays after it is
    // decided.
    found->second = Decision{.decided = true, .confirmed = confirmed};
    std::erase(awaiting_, fingerprint);
  }
  decidedCv_.notify_all();
  if (confirmed) return true;
  // A refusal also removes a device that already paired with the fingerprint. Devices returns a
  // copy, so removing inside the loop is sound.
  for (const Device& device : engine_.Devices()) {
    if (device.fingerprint == fingerprint) engine_.RemoveDevice(device.id);
  }
  return true;
}

CloudMembership CommandLineDesk::Cloud() const {
  std::lock_guard lock(mu_);
  return cloud_;
}

void CommandLineDesk::SetCloud(CloudMembership membership) {
  std::lock_guard lock(mu_);
  cloud_ = std::move(membership);
}

}  // namespace standin::zib
