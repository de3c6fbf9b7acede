/*
 * Sends one signed request to the engine and repeats it while the engine answers that it is
 * starting or, where the options allow, busy. performAs holds the loop: attempt has buildRequest
 * make and sign a new request, sends it through one of the client's three HTTP clients and reads
 * the reply up to a fixed size. A status that is not accepted goes through responseError, whose
 * code and wait decide between another pass and a final engine error. A failure to build, send or
 * read ends the loop at once, with no retry. The retry counters live in performAs, so nothing
 * carries over between calls.
 */
#include "apps/mac/internal/zibapi/client/client_core.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "apps/mac/internal/zibapi/origin.h"
#include "base/http_body.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/unicode_space.h"
#include "base/url.h"
#include "base/utf8.h"

namespace kuvo::zibapi::detail {

namespace {

using namespace std::chrono_literals;

// Counts repeats, not requests: with 3, an engine that stays "starting" is asked four times.
constexpr int kDefaultRetries = 3;
constexpr base::Duration kDefaultMaxRetryWait = 60s;
// Used when a "starting" reply names no readable wait above zero.
constexpr base::Duration kStartingWait = 1s;
// The first busy wait; each further one doubles it, giving 250 ms, 500 ms, 1 s.
constexpr base::Duration kFirstBusyWait = 250ms;
constexpr size_t kMaxHintRunes = 200;
// Longer waits than this are not worth reading exactly (and would overflow).
constexpr double kMaxRetryAfterSeconds = 1e9;

// 200 passes whatever the list holds. Any other status, 201 and 204 included, is an engine error
// unless the caller names it.
bool isAccepted(int status, const RequestOptions& options) {
  return status == 200 ||
         std::ranges::find(options.acceptedStatuses, status) != options.acceptedStatuses.end();
}

bool hasControlByte(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    // char may be signed; without the cast a UTF-8 byte such as 0xC3 would be negative and count
    // as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// "Retry-After" in seconds: a decimal number, fractions allowed; nullopt for
// the date form and anything else.
std::optional<base::Duration> parseRetryAfter(std::string_view header) {
  const std::string_view text = base::TrimSpace(header);
  if (text.empty()) return std::nullopt;
  // Without a dot, find gives npos and substr(0, npos) takes the whole text, so "2" has whole "2"
  // and an empty fraction.
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  auto allDigits = [](std::string_view part) {
    return std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  };
  // Checked before from_chars, which would also take "-1", "1e5", "inf" and "nan". ".5" and "5."
  // pass, "." has no digit, and "1.2.3" fails because its fraction "2.3" still holds a dot.
  if (!allDigits(whole) || !allDigits(fraction) || (whole.empty() && fraction.empty())) {
    return std::nullopt;
  }
  double seconds = 0;
  const std::string number(text);
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), seconds);
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(seconds)) {
    // A number of 400 digits is well formed but too large for a double. It is a very long wait,
    // not an unreadable one, so it takes the ceiling instead of nullopt.
    if (ec != std::errc::result_out_of_range) return std::nullopt;
    seconds = kMaxRetryAfterSeconds;
  }
  // Must come before the cast to an integer duration: even in nanoseconds 1e9 s is 1e18, which
  // fits 64 bits.
  seconds = std::min(seconds, kMaxRetryAfterSeconds);
  return std::chrono::duration_cast<base::Duration>(std::chrono::duration<double>(seconds));
}

// The request target in the form it goes out, which is the form the
// signature must cover. libcurl would write a path byte above 0x7F as a
// percent escape of its own, so that is done here first (an escape it finds
// it sends as it stands, as the relay tunnel sends every target); it would
// also resolve a "." or ".." segment and leave out a "#" and all after it,
// which no escape of ours undoes, so such a target is refused.
base::Result<std::string> sentTarget(std::string_view path) {
  if (path.find('#') != std::string_view::npos) {
    return base::Fail(base::WithDetail(ErrInvalidRequest(), "path holds a \"#\""));
  }
  // Only the part before "?" is checked for dot segments and escaped; the query is appended
  // unchanged below.
  const std::string_view route = path.substr(0, path.find('?'));
  // substr(1) needs a path that is not empty, which newRequest has ensured by its check for a
  // leading "/". Segments are compared whole: "/a/../b" is refused at its second one, while
  // "/a/..b" passes.
  for (std::string_view rest = route.substr(1);;) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment == "." || segment == "..") {
      return base::Fail(
          base::WithDetail(ErrInvalidRequest(), "path holds a \".\" or \"..\" segment"));
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string target;
  target.reserve(path.size());
  for (char c : route) {
    if (static_cast<unsigned char>(c) > 0x7F) {
      // Works byte by byte, so the two bytes of "é" become "%C3%A9".
      target += base::PathEscape(std::string_view(&c, 1));
    } else {
      target += c;
    }
  }
  target.append(path.substr(route.size()));
  return target;
}

// The request of one attempt, not yet sent.
base::Result<base::HttpRequest> newRequest(const Client& client, const Signer& signer,
                                           std::string_view method, std::string_view path,
                                           const std::string* body, const RequestOptions& options) {
  if (!path.starts_with('/')) {
    return base::Fail(base::WithDetail(ErrInvalidRequest(), "path must start with /"));
  }
  if (hasControlByte(path)) {
    return base::Fail(
        base::WithDetail(ErrInvalidRequest(), "net/url: invalid control character in URL"));
  }
  base::Result<std::string> target = sentTarget(path);
  if (!target) return base::Fail(target.error());
  base::HttpRequest request;
  request.method = std::string(method);
  // The URL and the signature below take the same *target; signing `path` instead would differ
  // from what is sent as soon as a byte was escaped.
  request.url = client.BaseURL + *target;
  base::Result<base::HttpHeaders> signedHeaders = base::HttpHeaders();
  if (options.streamed) {
    // Opened again here because an earlier attempt may have used up its source. The digest was
    // computed beforehand, so signing does not read the body. In this branch `body` and
    // options.accept are ignored.
    base::Result<std::unique_ptr<base::HttpBodySource>> opened = options.streamed->open();
    if (!opened) return base::Fail(opened.error());
    request.body = std::move(*opened);
    request.headers.Set("Content-Type", "application/octet-stream");
    signedHeaders = signer.HeadersFor(method, *target, options.streamed->digest);
  } else {
    if (body != nullptr) {
      request.body = base::NewBytesBody(*body);
      request.headers.Set("Content-Type", "application/json");
    }
    setUnsignedHeaders(request.headers, options.accept);
    // No body and an empty body sign the same empty text, but only a non-null body brings a
    // "Content-Type".
    signedHeaders = signer.Headers(method, *target, body != nullptr ? *body : std::string_view());
  }
  if (!signedHeaders) return base::Fail(signedHeaders.error());
  for (const auto& [name, value] : signedHeaders->entries()) request.headers.Add(name, value);
  return request;
}

// A reply read in full, whatever its status; performAs judges it.
struct Attempt {
  int status = 0;
  std::string body;
  base::HttpHeaders headers;
};

// Log is optional. A status of 0 stands for an exchange that gave no reply.
void logAttempt(const Client& client, std::string_view method, std::string_view path, int status,
                std::chrono::steady_clock::time_point start, const base::Error& failure) {
  if (!client.Log) return;
  client.Log(method, path, status, std::chrono::steady_clock::now() - start, failure);
}

base::Result<Attempt> attempt(const Client& client, const base::Context& ctx, const Signer& signer,
                              std::string_view method, std::string_view path,
                              const std::string* body, const RequestOptions& options) {
  // Built anew on every pass so that each attempt carries its own signature and nonce. A failure
  // here returns before anything is sent or logged.
  base::Result<base::HttpRequest> request =
      buildRequest(client, signer, method, path, body, options);
  if (!request) return base::Fail(request.error());

  // A streamed body takes precedence over `slow` when both are set.
  const base::HttpClient& http = options.streamed ? client.UploadHTTP
                                 : options.slow   ? client.SlowHTTP
                                                  : client.HTTP;
  const auto start = std::chrono::steady_clock::now();
  base::Result<base::HttpResponse> reply = http.Do(ctx, std::move(*request));
  if (!reply) {
    // A request the HTTP client itself rejects is reported as the caller's invalid request, not as
    // a transport failure. Once the context has ended, its own error wins through exchangeFailure.
    base::Error failure = base::Is(reply.error(), base::ErrHttpInvalidRequest()) && !ctx.Done()
                              ? base::WithDetail(ErrInvalidRequest(), reply.error().Message())
                              : exchangeFailure(ctx, reply.error());
    logAttempt(client, method, path, 0, start, failure);
    return base::Fail(failure);
  }
  base::Result<std::string> bytes = base::ReadAll(*reply->body, kMaxReplyBytes);
  // Logged after the read so that the elapsed time covers the reply body too.
  logAttempt(client, method, path, reply->status, start, base::Error());
  // Closed before `bytes` is examined, so the failure returns below need no close of their own.
  reply->body->Close();
  if (!bytes) {
    if (base::Is(bytes.error(), base::ErrHttpBodyTooLarge())) {
      return base::Fail(base::WithDetail(ErrMalformedResponse(), "response too large"));
    }
    return base::Fail(exchangeFailure(ctx, bytes.error()));
  }
  return Attempt{reply->status, std::move(*bytes), std::move(reply->headers)};
}

}  // namespace

base::Error exchangeFailure(const base::Context& ctx, const base::Error& cause) {
  // Asked first because ending the context can itself make the exchange fail; callers then see the
  // cancellation or timeout, not its side effect.
  if (ctx.Done()) return ctx.Err();
  return NewTransportError(cause);
}

base::Result<base::HttpRequest> buildRequest(const Client& client, const Signer& signer,
                                             std::string_view method, std::string_view path,
                                             const std::string* body,
                                             const RequestOptions& options) {
  // Comes before newRequest so that the access token is never put into headers bound for a remote
  // host over plain http.
  if (signer.Access && client.usesNetworkTransport() && isClearTextRemote(client.BaseURL)) {
    return base::Fail(base::WithDetail(ErrInsecureAccess(), client.BaseURL));
  }
  base::Result<base::HttpRequest> request = newRequest(client, signer, method, path, body, options);
  if (!request) return base::Fail(request.error());
  // Applied after signing, with Set, so these replace what newRequest chose. extraHeaders come
  // last: a "Content-Type" among them beats options.contentType.
  if (!options.contentType.empty()) request->headers.Set("Content-Type", options.contentType);
  for (const auto& [name, value] : options.extraHeaders) request->headers.Set(name, value);
  return request;
}

// Zero or less selects the default, so setting 0 does not turn retries off. busyRetries and
// maxRetryWait follow the same rule.
int startingRetries(const Client& client) {
  return client.StartingRetries > 0 ? client.StartingRetries : kDefaultRetries;
}

int busyRetries(const Client& client) {
  return client.BusyRetries > 0 ? client.BusyRetries : kDefaultRetries;
}

base::Duration maxRetryWait(const Client& client) {
  return client.MaxRetryWait > base::Duration::zero() ? client.MaxRetryWait : kDefaultMaxRetryWait;
}

base::Error sleep(const Client& client, const base::Context& ctx, base::Duration d) {
  if (d <= base::Duration::zero()) return base::Error();
  if (client.Sleep) return client.Sleep(ctx, d);
  return ctx.clock().Sleep(ctx, d);
}

std::string foundHint(std::string_view found) {
  const std::string_view trimmed = base::TrimSpace(found);
  std::string hint;
  size_t runes = 0;
  for (const base::RuneAt& at : base::Runes(trimmed)) {
    // Tested before a rune is added: 200 runes come out whole, and a 201st turns into the "…".
    if (runes == kMaxHintRunes) {
      hint += "…";
      break;
    }
    ++runes;
    // Covers U+0000 to U+001F and U+007F to U+009F. Each becomes one space, so the rune count
    // stays the same.
    const bool control = at.rune <= 0x1F || (at.rune >= 0x7F && at.rune <= 0x9F);
    if (control) {
      hint += ' ';
    } else {
      hint.append(trimmed.substr(at.offset, static_cast<size_t>(at.width)));
    }
  }
  return hint;
}

Error responseError(int status, std::string_view body, const base::HttpHeaders& headers) {
  Error engine;
  engine.Status = status;
  // A body that is not a JSON object is no failure here: Code stays empty and the status alone
  // describes the error.
  base::Result<base::Json> doc = base::ParseJSON(body);
  if (doc && doc->is_object()) {
    const base::Json* code = base::Member(*doc, "error");
    if (code != nullptr && code->is_string()) engine.Code = code->get<std::string>();
    const base::Json* found = base::Member(*doc, "found");
    if (engine.Code == "prompt-secret" && found != nullptr && found->is_string()) {
      engine.Found = foundHint(found->get_ref<const std::string&>());
    }
  }
  if (headers.Has("Retry-After")) {
    // A header that cannot be read leaves RetryAfter at its default, and performAs then uses
    // kStartingWait.
    if (std::optional<base::Duration> wait = parseRetryAfter(headers.Get("Retry-After"))) {
      engine.RetryAfter = *wait;
    }
  }
  return engine;
}

base::Result<Reply> performAs(const Client& client, const base::Context& ctx, const Signer& signer,
                              std::string_view method, std::string_view path,
                              const std::string* body, const RequestOptions& options) {
  // Counted apart, so a request that meets both conditions can be sent up to 1 + 3 + 3 = 7 times
  // with the defaults.
  int startingDone = 0;
  int busyDone = 0;
  while (true) {
    base::Result<Attempt> reply = attempt(client, ctx, signer, method, path, body, options);
    if (!reply) return base::Fail(reply.error());
    if (isAccepted(reply->status, options)) {
      // Filled on success only; after a failure the caller's headers are untouched.
      if (options.replyHeaders != nullptr) *options.replyHeaders = std::move(reply->headers);
      return Reply{reply->status, std::move(reply->body)};
    }
    Error engine = responseError(reply->status, reply->body, reply->headers);
    base::Duration wait{0};
    if (engine.Code == "starting" && startingDone < startingRetries(client)) {
      ++startingDone;
      const base::Duration asked =
          engine.RetryAfter > base::Duration::zero() ? engine.RetryAfter : kStartingWait;
      // The engine's wish is capped: "Retry-After: 600" waits 60 s by default.
      wait = std::min(asked, maxRetryWait(client));
    } else if (reply->status == 503 && engine.Code == "busy" && options.busyRetry &&
               busyDone < busyRetries(client)) {
      // Uses the count before it is raised, so the first factor is 1. The limit of 30 keeps the
      // shift and the product within 64 bits however high BusyRetries is set.
      wait = kFirstBusyWait * (int64_t{1} << std::min(busyDone, 30));
      ++busyDone;
    } else {
      return base::Fail(NewEngineError(std::move(engine)));
    }
    // A wait that is cut short returns its own error, not the engine's last answer.
    if (base::Error ended = sleep(client, ctx, wait)) return base::Fail(ended);
  }
}

base::Result<Reply> perform(const Client& client, const base::Context& ctx, std::string_view method,
                            std::string_view path, const std::string* body,
                            const RequestOptions& options) {
  return performAs(client, ctx, *client.Signer, method, path, body, options);
}

}  // namespace kuvo::zibapi::detail
