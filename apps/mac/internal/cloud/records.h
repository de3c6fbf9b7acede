#pragma once

// The records the account service answers with, and those the client hands
// its callers (flows, codes, the new device). JSON members are named beside
// each field; every member is optional on input.
//
// Thread contract: plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/cloud/nodes.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "base/clock.h"
#include "base/error.h"

namespace kuvo::cloud {

// The account as the service describes it (a member may not share its
// record's name in C++, hence the name).
struct AccountReply {
  std::string Account;                  // "account"
  std::string Region;                   // "region"
  std::vector<std::string> Identities;  // "identities"
  std::string Device;                   // "device": this device's id
};

struct Device {
  std::string ID;        // "id"
  std::string Kind;      // "kind"
  std::string Platform;  // "platform", left out when empty
  std::string Name;      // "name"
  int64_t Added = 0;     // "added", Unix milliseconds
  bool Self = false;     // "self": the device that asks
  bool Online = false;   // "online"
  std::string HostKey;   // "hostKey": bytes (standard base64), left out when empty
};

struct Invite {
  std::string Note;     // "note"
  int64_t Expires = 0;  // "expires", Unix seconds
  int64_t Added = 0;    // "added"
  std::string UsedBy;   // "usedBy", left out when empty
  int64_t UsedAt = 0;   // "usedAt", Unix milliseconds, left out when zero
};

struct MethodList {
  std::vector<std::string> Methods;
  cloud::Node Node;  // the node that answered
};

struct Enrolment {
  std::string Code;
  cloud::Node Node;  // the node that answered
};

// The device that signs in.
struct NewDevice {
  std::string Name;       // the Mac's name
  zibapi::DeviceKey Key;  // its P-256 key
  std::string Invite;     // an invitation code; may be empty

  // The uncompressed public point (65 bytes); "cloud: no key" without a key.
  [[nodiscard]] base::Result<std::string> publicKey() const;
};

// A started e-mail or OAuth sign-in; later steps go to Node only.
struct Flow {
  cloud::Node Node;
  std::string ID;
  std::string Kind;    // "email", "github" or "google"
  std::string To;      // the e-mail address
  int64_t Resend = 0;  // seconds until another code may be asked for
  std::string URL;     // the provider's sign-in page (OAuth)
};

// A started device-code sign-in.
struct DeviceCode {
  cloud::Node Node;
  std::string Code;      // the secret code the new Mac polls with
  std::string UserCode;  // the short code shown to the user
  std::optional<base::TimePoint> Expires;
  base::Duration Interval{0};
};

// A device that asks to be approved.
struct Asking {
  cloud::Node Node;  // where the code was found (not part of the JSON)
  std::string Device;
  std::string Kind;
  std::string Platform;
  std::string Name;
};

// A finished sign-in.
struct Login {
  std::string Account;  // "account"
  std::string Device;   // "device"
  bool New = false;     // "new": the account was made by this sign-in
};

struct NewInvite {
  std::string Code;
  base::TimePoint Expires;  // shown in the local zone
};

}  // namespace kuvo::cloud
