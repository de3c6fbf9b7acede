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

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace standin::zib {
class Engine;
}

namespace standin::cloud {

struct ServiceOptions {
  // Signature windows and code expiry; null: RealClock(). Borrowed.
  base::Clock* clock = nullptr;
  // The "interval" of new device codes, in seconds.
  int deviceCodeInterval = 0;
  // A sign-in that makes a new account needs an unused invitation code
  // (else 403 "invite-required").
  bool invitesRequired = false;
  // The sign-in identities (an e-mail address, "google: <name>") whose
  // accounts may manage invitations; the others are refused with 403
  // "forbidden". Empty: every account may.
  std::set<std::string> admins;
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
  // Called on the serving thread before the request is answered (outside the
  // service's lock); a test blocks in it to hold the request until it
  // chooses. With `answer` false the service then answers as usual.
  std::function<void()> hold;
  bool answer = true;
};

// A request as one node received it.
struct Received {
  std::string method;
  std::string path;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
};

// A device of an account, as the service keeps it.
struct AccountDevice {
  std::string id;
  std::string account;
  std::string kind;  // "client", or "host" for an engine that joined
  std::string name;
  std::string point;  // the registered public key (65 bytes)
  bool revoked = false;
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

  // Every device ever signed in, in id order, revoked ones included.
  std::vector<AccountDevice> Devices() const;
  // Revokes a device as another device of its account would; false when
  // there is none.
  bool Revoke(std::string_view device);

  // One world with the stand-in engine: "app cloud join" redeems this
  // service's enrolment codes and adds the engine as a "host" device of the
  // account; revoking that device makes "app cloud status" say "revoked";
  // a device that signs in to the engine's account afterwards waits on the
  // engine ("/api/cloud/pending"). The engine must outlive the service.
  void LinkEngine(standin::zib::Engine& engine);

  struct State;

 private:
  explicit Service(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace standin::cloud
