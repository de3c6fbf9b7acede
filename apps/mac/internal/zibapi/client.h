#pragma once

// Client is the one HTTP client of the local engine. Every engine operation
// passes through its core (client_core.h): the request is built and signed
// afresh for each attempt, sent through one of four HTTP clients chosen by the
// kind of request, its reply bounded to 16 MiB, retried while the engine says
// it is starting (or, where allowed, busy), and a refusal turned into an
// engine Error (errors.h). Each attempt is reported to the Log hook.
//
//   base::Result<std::unique_ptr<zibapi::Client>> client =
//       zibapi::NewClient(creds.URL, *creds.Signer());
//   base::Result<zibapi::MeResponse> me = (*client)->Me(ctx);
//
// Redirects are never followed: a 3xx reply is an engine Error. Requests whose
// signer carries an access token are refused before sending when they would
// go over plain http to a host other than 127.0.0.1 or localhost (those
// headers are secrets); a transport put in by UseTransport (the relay tunnel,
// which encrypts end to end) is trusted with them.
//
// Thread contract: a client is shared by many tasks and has no lock; set its
// fields, SetDeviceID and UseTransport before it is shared. Log is called on
// the requesting task and must be safe for concurrent calls.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/device_replies.h"
#include "apps/mac/internal/zibapi/events.h"
#include "apps/mac/internal/zibapi/records_chat.h"
#include "apps/mac/internal/zibapi/signer.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "base/http.h"

namespace kuvo::zibapi {

// A wait of the retry loop: null when d passed, the context's error when it
// ended first.
using SleepFunc = std::function<base::Error(const base::Context& ctx, base::Duration d)>;
// Called once per attempt: status 0 with the failure when no reply came.
using LogHook = std::function<void(std::string_view method, std::string_view path, int status,
                                   base::Duration took, const base::Error& failure)>;

class Client {
 public:
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sets the signer's device id (after pairing); before first use only.
  void SetDeviceID(std::string deviceID);
  // Puts `transport` into all four HTTP clients; before first use only.
  void UseTransport(std::shared_ptr<base::HttpTransport> transport);

  // Asks the engine who this device is ("GET /api/me").
  [[nodiscard]] base::Result<MeResponse> Me(const base::Context& ctx) const;
  // Claims a pairing code with this signer's public key under `name`. Signed
  // without a device id. Fails with ErrMalformedResponse detailed "pair reply
  // has no device" when the reply lacks the device id or the fingerprint.
  [[nodiscard]] base::Result<PairResponse> Pair(const base::Context& ctx, std::string_view code,
                                                std::string_view name) const;

  // The event stream (events.h): follows "GET /api/events" through
  // StreamHTTP, reconnecting by itself, until a fatal refusal (an engine Error
  // with status 400, 404 or 410, or 403 with the code "revoked", "pending" or
  // one beginning "account-") or the end of ctx. Returns only with that
  // failure, or with a failure of Sleep.
  [[nodiscard]] base::Error Events(const base::Context& ctx, const EventHandlers& handlers) const;

  // Uploads (uploads.cpp). The streamed ones hash their content first, sign
  // with that digest and open it afresh for every attempt, so a busy retry
  // sends it again from its first byte. Every upload answers the engine's
  // Attachment, whose id must be 32 lower-case hex digits and whose size must
  // be the size sent (else ErrMalformedResponse).
  //
  // A regular file of at least one byte, sent as it was when hashed; a file
  // missing, empty, unreadable or changing length while hashed fails with
  // ErrInvalidRequest detailed "not a readable file". `name` may be empty.
  [[nodiscard]] base::Result<Attachment> UploadFile(const base::Context& ctx, std::string_view path,
                                                    std::string_view name) const;
  // Bytes held in memory; an empty buffer fails with ErrInvalidRequest.
  [[nodiscard]] base::Result<Attachment> UploadBytes(const base::Context& ctx,
                                                     std::string_view name,
                                                     std::string_view bytes) const;
  // An image of 1 to 8 MiB bytes of the kind "image/png", "image/gif",
  // "image/jpeg" or "image/webp", sent as an ordinary signed request; else
  // ErrInvalidRequest before any request. The reply must name the same kind.
  [[nodiscard]] base::Result<Attachment> UploadAttachment(const base::Context& ctx,
                                                          std::string_view kind,
                                                          std::string_view bytes) const;
  // The bytes of attachment `id` (at most 16 MiB); ErrInvalidRequest for an id
  // that is not 32 lower-case hex digits.
  [[nodiscard]] base::Result<std::string> DownloadAttachment(const base::Context& ctx,
                                                             std::string_view id) const;

  // True until UseTransport hands the exchanges to another transport.
  bool usesNetworkTransport() const { return networkTransport_; }

  std::string BaseURL;                     // the normalised engine origin
  std::shared_ptr<zibapi::Signer> Signer;  // never null
  base::HttpClient HTTP;                   // ordinary requests; 30 seconds in all
  base::HttpClient StreamHTTP;             // the event stream; no limit
  base::HttpClient UploadHTTP;     // streamed uploads; 60 seconds from sent to reply headers
  base::HttpClient SlowHTTP;       // requests marked slow; 300 seconds in all
  SleepFunc Sleep;                 // empty: wait on the context's clock
  int StartingRetries = 0;         // 0 or less: 3
  int BusyRetries = 0;             // 0 or less: 3
  base::Duration MaxRetryWait{0};  // 0 or less: 60 seconds
  LogHook Log;                     // empty: nothing is called

 private:
  Client(std::string baseURL, std::shared_ptr<zibapi::Signer> signer);
  friend base::Result<std::unique_ptr<Client>> NewClient(std::string_view baseURL,
                                                         std::shared_ptr<zibapi::Signer> signer);

  bool networkTransport_ = true;
};

// A client of the engine at baseURL (normalised as an origin) signing with
// `signer`. Fails with ErrBaseURL for an address that is not an http(s)
// origin, and ErrInvalidDeviceKey when the signer or its key is absent.
[[nodiscard]] base::Result<std::unique_ptr<Client>> NewClient(
    std::string_view baseURL, std::shared_ptr<zibapi::Signer> signer);

// A new client id for a message: a random version-4 UUID in lower case;
// "zibapi: make client id: <cause>" when the random source fails.
[[nodiscard]] base::Result<std::string> NewClientID();

namespace detail {
// True for exactly the shape NewClientID makes (lower-case, version 4,
// variant 8, 9, a or b).
bool validClientID(std::string_view id);
}  // namespace detail

}  // namespace kuvo::zibapi
