#pragma once

// The pairing string: the one line that the engine's command line prints for
// a device to claim, "zibapp:1:" followed by base64url of a JSON object with
// the engine's address, a one-time code, the code's expiry and, optionally, an
// access-gateway token and the engine's relay details.
//
//   base::Result<zibapi::Pairing> pairing = zibapi::ParsePairing(line, clock.Now());
//   client = zibapi::NewClient(pairing->Origin, signer);
//   base::Result<zibapi::PairResponse> paired = client->Pair(ctx, pairing->Code, name);
//
// White space anywhere in the string (a line broken by a terminal, spaces
// pasted into the payload) is ignored.
// Thread contract: pure functions.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "base/clock.h"
#include "base/error.h"

namespace kuvo::zibapi {

struct Pairing {
  std::string Origin;  // the engine's normalised http(s) origin
  std::string Code;    // the one-time code, [A-Za-z0-9_-]+
  base::TimePoint Expiry;
  std::shared_ptr<const AccessToken> Access;  // null: none
  std::optional<RelayInfo> Relay;             // none also when the string's details were not valid
};

// Checks the string and returns what it carries. Failures: ErrMalformedPairing
// (bare, or detailed with what is wrong), ErrPairingVersion, ErrPairingAddress,
// ErrPairingExpired (an expiry not later than now).
[[nodiscard]] base::Result<Pairing> ParsePairing(std::string_view text, base::TimePoint now);

}  // namespace kuvo::zibapi
