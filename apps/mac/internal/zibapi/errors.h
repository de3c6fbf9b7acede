#pragma once

// The failures of the engine client. Fixed failures are compared by identity
// (`base::Is(err, zibapi::ErrMalformedResponse())`); callers that add a detail
// wrap them, so the comparison still holds. Two typed failures carry fields
// that callers test:
//
//   if (const zibapi::Error* engine = base::As<zibapi::Error>(err)) {
//     if (engine->Status == 403 && engine->Code == "pending") ...
//   }
//   if (base::As<zibapi::TransportError>(err)) ...  // no reply at all
//
// Thread contract: plain values, safe anywhere.

#include <string>

#include "base/clock.h"
#include "base/error.h"

namespace kuvo::zibapi {

// The device key is absent, unreadable or not on P-256.
BASE_DEFINE_ERROR(ErrInvalidDeviceKey, "zibapi: invalid device key");
// The credential store holds nothing (a device that was never paired).
BASE_DEFINE_ERROR(ErrNoCredentials, "zibapi: no stored credentials");
// The request could not be built (a path without "/", a URL that cannot be made).
BASE_DEFINE_ERROR(ErrInvalidRequest, "zibapi: invalid request");
// The reply is larger than the client reads or is not the expected JSON.
BASE_DEFINE_ERROR(ErrMalformedResponse, "zibapi: malformed response");
// An engine address that is not an http(s) origin.
BASE_DEFINE_ERROR(ErrBaseURL, "zibapi: base URL must be an http(s) origin");
// Access-gateway secrets would travel in clear: plain http to a host other
// than the loopback names. The request is never sent.
BASE_DEFINE_ERROR(ErrInsecureAccess,
                  "zibapi: access token refused over plain http to a non-loopback host");

// A queued message that the engine had already delivered when it was to be
// withdrawn or sent at once.
BASE_DEFINE_ERROR(ErrAlreadySent, "zibapi: the message already went in");
// An answer whose attached file the engine can no longer send. The text is
// shown as it is, so it has no prefix.
BASE_DEFINE_ERROR(ErrAttachmentGone,
                  "an attached file can no longer be sent: remove it and attach it again");
// The engine has no account-link page of users to report (404, or 403
// "local-only").
BASE_DEFINE_ERROR(ErrNoCloudUsersPage, "no cloud users page");
// An AI-account action other than "enable", "disable", "login" and "remove".
BASE_DEFINE_ERROR(ErrUnknownAccountAction, "zibapi: unknown account action");

// The pairing string's failures.
BASE_DEFINE_ERROR(ErrMalformedPairing, "zibapi: malformed pairing string");
BASE_DEFINE_ERROR(ErrPairingVersion, "zibapi: unsupported pairing string version");
BASE_DEFINE_ERROR(ErrPairingAddress, "zibapi: pairing string address must be an http(s) origin");
BASE_DEFINE_ERROR(ErrPairingExpired, "zibapi: pairing string expired");

// The engine's refusal: a reply whose status is not a success for the call.
struct Error {
  int Status = 0;
  // The "error" member of the reply's JSON object; empty when there is none.
  std::string Code;
  // From "Retry-After" in seconds; zero when absent or unreadable.
  base::Duration RetryAfter{0};
  // The engine's cleaned hint, kept only for the code "prompt-secret".
  std::string Found;

  // "zibapi: server returned 503 busy", or without the code when it is empty.
  std::string Text() const;
};

// A base::Error whose text is engine.Text() and whose payload is `engine`.
base::Error NewEngineError(Error engine);

// The engine's refusal of an AI-account change (400, 404 or 409), with its
// code and message.
struct AccountError {
  std::string Code;
  std::string Message;

  // The message, or the code when the message is empty.
  std::string Text() const;
};

// A base::Error whose text is account.Text() and whose payload is `account`.
base::Error NewAccountError(AccountError account);

// A failure before any reply arrived: refused, reset, timed out, broken.
struct TransportError {
  base::Error Err;
};

// "zibapi: request failed: <cause>", carrying a TransportError payload and
// wrapping the cause, so Is and As see through to it.
base::Error NewTransportError(base::Error cause);

}  // namespace kuvo::zibapi
