#pragma once

// Client is the application's one client of the account service: it sends each
// request to the service's nodes in turn until one gives a usable answer,
// asking first the node that answered last, and signs the requests of a
// signed-in device with its key. The sign-in flows (signin.h) and the
// session's device and invitation operations (session.h) are its methods.
//
//   cloud::Client client({.Nodes = cloud::Order(*nodes, region)});
//   base::Result<cloud::Methods> methods = client.Methods(ctx);
//
// A node that does not answer within Wait (4 seconds), refuses the
// connection, breaks off or answers 502, 503 or 504 is skipped at once; every
// other answer is final for the call, a refusal included. When no node
// answers, the failure tests as ErrNoAnswer and names the last node's failure.
//
// Thread contract: thread-safe; calls run from many tasks at once. mu guards
// only `last`.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/cloud/errors.h"
#include "apps/mac/internal/cloud/nodes.h"
#include "apps/mac/internal/cloud/records.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "base/http.h"

namespace kuvo::cloud {

// What a signed request needs: the account's id of this device and its key.
struct Signer {
  std::string Device;
  zibapi::DeviceKey Key;
};

struct ClientOptions {
  std::vector<Node> Nodes;                 // in their preferred order
  std::shared_ptr<base::HttpClient> HTTP;  // null: a fresh client that follows no redirects
  base::Duration Wait{0};                  // per request and node; 0 or less: 4 seconds
  base::Clock* Now = nullptr;              // signatures and device-code expiry; null: real
};

class Client {
 public:
  explicit Client(ClientOptions options);

  // The ID of the node that answered last; empty at first.
  std::string Last() const;
  const std::vector<Node>& Nodes() const { return options_.Nodes; }
  // What the client was made with; a second client made from it shares the
  // transport but not the memory of the last node.
  const ClientOptions& Options() const { return options_; }

  // --- Sign-in (signin.cpp) ------------------------------------------------
  [[nodiscard]] base::Result<MethodList> Methods(const base::Context& ctx) const;
  [[nodiscard]] base::Result<Flow> StartCode(const base::Context& ctx,
                                             std::string_view address) const;
  [[nodiscard]] base::Result<Login> FinishCode(const base::Context& ctx, const Flow& flow,
                                               std::string_view code,
                                               const NewDevice& device) const;
  [[nodiscard]] base::Result<Flow> OAuthStart(const base::Context& ctx,
                                              std::string_view method) const;
  [[nodiscard]] base::Result<Login> OAuthFinish(const base::Context& ctx, const Flow& flow,
                                                std::string_view result,
                                                const NewDevice& device) const;
  [[nodiscard]] base::Result<DeviceCode> StartDeviceCode(const base::Context& ctx,
                                                         const NewDevice& device) const;
  // Polls until approved, refused, expired ({410, "flow-gone"}, sent no
  // more) or ctx ends; waits Interval on the client's clock between polls.
  [[nodiscard]] base::Result<Login> DeviceCodeLogin(const base::Context& ctx,
                                                    const DeviceCode& code) const;
  [[nodiscard]] base::Result<Asking> ShowDeviceCode(const base::Context& ctx, const Signer& signer,
                                                    std::string_view userCode) const;
  [[nodiscard]] base::Result<void> ApproveDeviceCode(const base::Context& ctx, const Signer& signer,
                                                     std::string_view userCode,
                                                     const Asking& asking) const;

  // --- The signed-in device (session.cpp) ----------------------------------
  [[nodiscard]] base::Result<AccountReply> Account(const base::Context& ctx,
                                                   const Signer& signer) const;
  [[nodiscard]] base::Result<std::vector<Device>> Devices(const base::Context& ctx,
                                                          const Signer& signer) const;
  [[nodiscard]] base::Result<void> Rename(const base::Context& ctx, const Signer& signer,
                                          std::string_view device, std::string_view name) const;
  [[nodiscard]] base::Result<void> Revoke(const base::Context& ctx, const Signer& signer,
                                          std::string_view device) const;
  // The enrolment code and the node that gave it; "cloud: no enrolment code"
  // for an answer without one.
  [[nodiscard]] base::Result<Enrolment> Enroll(const base::Context& ctx,
                                               const Signer& signer) const;
  [[nodiscard]] base::Result<NewInvite> MakeInvite(const base::Context& ctx, const Signer& signer,
                                                   int64_t days, std::string_view note) const;
  [[nodiscard]] base::Result<std::vector<Invite>> Invites(const base::Context& ctx,
                                                          const Signer& signer) const;

  // One request to one node, as a call makes it (call.cpp).
  struct Request {
    std::string method;
    std::string path;
    std::optional<std::string> body;  // JSON; none: no body
    const Signer* signer = nullptr;   // null: anonymous
    bool record = true;               // a 2xx body, when not empty, must be a JSON object
  };
  struct Answer {
    Node node;         // the node that gave it
    std::string body;  // the reply body (at most 1 MiB)
  };
  // The request over `nodes` in order, with the failover rules above.
  [[nodiscard]] base::Result<Answer> call(const base::Context& ctx, const std::vector<Node>& nodes,
                                          const Request& request) const;
  // The configured nodes, the last one to answer first.
  std::vector<Node> order() const;
  base::TimePoint now() const;
  base::Clock& clock() const;

 private:
  struct Sent;
  Sent send(const base::Context& ctx, const Node& node, const Request& request) const;
  void answered(const Node& node) const;

  ClientOptions options_;
  std::shared_ptr<base::HttpClient> http_;
  mutable std::mutex mu_;  // guards last_
  mutable std::string last_;
};

}  // namespace kuvo::cloud
