#pragma once

// The stand-in account service: two loopback nodes, "cn" and "intl", over one
// in-memory world of accounts, devices, sign-in flows, device codes and
// invitations, answering every request the account client makes. Signed
// requests are checked from the request as received: the signed string is
// rebuilt here, the ECDSA P-256 signature verified with the device's
// registered key, the timestamp held to a 5-minute window and each nonce
// taken once (else 401 "unauthorized").
//
//   auto service = standin::cloud::Service::Start({});
//   setenv("KUVO_CLOUD_NODES", (*service)->NodesText().c_str(), 1);
//   ... (*service)->EmailCode("bob@example.com")   // the code "sent" by e-mail
//
// Tests script each node (silence, a status with a body), read back the
// requests each node received, read e-mail codes, follow the OAuth provider's
// page to its "kuvo://login" redirect, and approve or expire device codes by
// the service's clock.
//
// Thread contract: thread-safe; requests are served on the nodes' own
// threads. The service stops when it is destroyed.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace standin::cloud {

struct ServiceOptions {
  // Signature windows and code expiry; null: RealClock(). Borrowed.
  base::Clock* clock = nullptr;
  // The "interval" of new device codes, in seconds.
  int deviceCodeInterval = 0;
};

// An answer a test puts in front of one node.
struct Script {
  std::string path;  // empty: any path
  int times = 1;
  // The node keeps the request without answering until the service stops
  // or the client gives up.
  bool silent = false;
  int status = 200;
  std::string body;
};

// A request as one node received it.
struct Received {
  std::string method;
  std::string path;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
};

class Service {
 public:
  [[nodiscard]] static base::Result<std::unique_ptr<Service>> Start(ServiceOptions options);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // "cn=http://127.0.0.1:P,intl=http://127.0.0.1:Q", for KUVO_CLOUD_NODES.
  std::string NodesText() const;
  // The address of node "cn" or "intl".
  std::string API(std::string_view node) const;

  void ScriptNode(std::string_view node, Script script);
  std::vector<Received> ReceivedBy(std::string_view node) const;

  // The last code "e-mailed" to `address`; empty when none.
  std::string EmailCode(std::string_view address) const;
  // The user code of the newest pending device code.
  std::string PendingUserCode() const;

  struct State;

 private:
  explicit Service(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace standin::cloud
