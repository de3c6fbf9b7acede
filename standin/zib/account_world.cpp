// The account world of a stand-in account service in another process.

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/json.h"
#include "base/json_read.h"
#include "standin/zib/engine.h"

namespace standin::zib {
namespace {

using namespace std::chrono_literals;

// Separate limits for reaching the service and for waiting on its reply. When either runs out,
// httplib hands back an empty result.
constexpr auto kWorldConnectWait = 2s;
constexpr auto kWorldReplyWait = 10s;

// Accepts plain http origins on this machine only. The colon is part of each prefix, so a longer
// host name that merely starts like one does not match, and a bare prefix with no port text after
// it is refused.
bool loopbackOrigin(const std::string& origin) {
  for (std::string_view host : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"}) {
    if (origin.starts_with(host) && origin.size() > host.size()) return true;
  }
  return false;
}

// Holds nothing but the origin. Each call checks it again and opens its own client, so calls share
// no connection.
class remoteWorld final : public AccountWorld {
 public:
  explicit remoteWorld(std::string origin) : origin_(std::move(origin)) {}

  base::Result<CloudMembership> Redeem(const std::string& code, const std::string& trust) override {
    // Checked before the client exists, so the code and trust values are not sent to another host.
    if (!loopbackOrigin(origin_)) return base::Fail(base::Error::New("unreachable"));
    httplib::Client http = client();
    const base::Json ask = {{"code", code}, {"trust", trust}};
    httplib::Result reply =
        http.Post(std::string(kWorldRedeemPath), ask.dump(), "application/json");
    if (!reply) return base::Fail(base::Error::New("unreachable"));
    base::Result<base::Json> doc = base::ParseJSON(reply->body);
    // The body is parsed before the status is looked at, because a refusal carries its reason in
    // the same JSON form.
    if (!doc || !doc->is_object()) return base::Fail(base::Error::New("invalid"));
    if (reply->status != 200) {
      // Kept when the refusal names no error.
      std::string refused = "failed";
      (void)base::Read(*doc, "error", refused);
      return base::Fail(base::Error::New(refused));
    }
    CloudMembership joined{.joined = true};
    // Reading an absent key is not an error and leaves the field empty, hence the extra emptiness
    // checks.
    if (!base::Read(*doc, "account", joined.account) ||
        !base::Read(*doc, "device", joined.device) || joined.account.empty() ||
        joined.device.empty()) {
      return base::Fail(base::Error::New("invalid"));
    }
    return joined;
  }

  // Only a 200 reply with a true "revoked" counts. An unreachable service or an unreadable reply
  // answers false.
  bool Revoked(const std::string& device) override {
    if (!loopbackOrigin(origin_)) return false;
    httplib::Client http = client();
    httplib::Result reply =
        http.Get(std::string(kWorldRevokedPath), httplib::Params{{"device", device}}, {});
    if (!reply || reply->status != 200) return false;
    base::Result<base::Json> doc = base::ParseJSON(reply->body);
    bool revoked = false;
    return doc && doc->is_object() && base::Read(*doc, "revoked", revoked) && revoked;
  }

  base::Result<base::Json> Users() override {
    if (!loopbackOrigin(origin_)) return base::Fail(base::Error::New("unreachable"));
    httplib::Client http = client();
    httplib::Result reply = http.Get(std::string(kWorldUsersPath));
    if (!reply) return base::Fail(base::Error::New("unreachable"));
    base::Result<base::Json> doc = base::ParseJSON(reply->body);
    // Unlike Redeem, a refusal's own error word is not passed on.
    if (reply->status != 200 || !doc || !doc->is_object()) {
      return base::Fail(base::Error::New("invalid"));
    }
    return std::move(*doc);
  }

 private:
  httplib::Client client() const {
    httplib::Client http(origin_);
    http.set_connection_timeout(kWorldConnectWait);
    http.set_read_timeout(kWorldReplyWait);
    return http;
  }

  const std::string origin_;
};

}  // namespace

std::shared_ptr<AccountWorld> AccountWorldAt(std::string origin) {
  return std::make_shared<remoteWorld>(std::move(origin));
}

}  // namespace standin::zib
