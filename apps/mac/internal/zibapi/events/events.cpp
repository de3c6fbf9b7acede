/*
 * Keeps one event stream going on the caller's own task until the context ends or the engine
 * refuses for good. Client::Events loops over streamOnce, which makes a single connection and
 * feeds its bytes to a fresh parser; handleFrame then sorts the frames to the handlers. The
 * outcome that streamOnce returns decides whether the loop stops and how long it pauses. One
 * Position is passed by reference through all the rounds, so an id seen on one connection becomes
 * the "Last-Event-ID" of the next.
 */
#include "apps/mac/internal/zibapi/events/events.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/events/sse_parser.h"
#include "apps/mac/internal/zibapi/record_codec.h"
#include "base/http_body.h"

namespace kuvo::zibapi {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kEventsPath = "/api/events";
constexpr size_t kReadPiece = 32768;
constexpr size_t kErrorBodyBytes = 4096;
constexpr base::Duration kStreamStartingWait = 1s;
constexpr base::Duration kUptimeThatResets = 5s;
constexpr base::Duration kFirstPause = 1s;
constexpr base::Duration kLongestPause = 30s;
constexpr int kMostDoublings = 5;

// Where the stream stands; lives for one call of Events.
struct Position {
  int64_t lastEventID = 0;
  bool known = false;
};

struct StreamOutcome {
  bool accepted = false;
  base::Duration up{0};
  std::optional<base::Duration> wait;  // asked for by the engine
  base::Error failure;
};

// A failure without an Error payload, as when no reply came, counts as passing. Among the 403
// refusals, "account-suspended" matches by its prefix and ends the stream, while "access-denied"
// is retried.
bool isFatal(const base::Error& err) {
  const Error* engine = base::As<Error>(err);
  if (engine == nullptr) return false;
  switch (engine->Status) {
    case 400:
    case 404:
    case 410:
      return true;
    case 403:
      return engine->Code == "revoked" || engine->Code == "pending" ||
             engine->Code.starts_with("account-");
    default:
      return false;
  }
}

base::Duration streamBackoff(int attempt) {
  // The clamp bounds the shift however long the retries go on. Attempt 4 gives 16 seconds; attempt
  // 5 gives 32, cut to 30, and so does each later one.
  const int doublings = std::clamp(attempt, 0, kMostDoublings);
  return std::min(kFirstPause * (int64_t{1} << doublings), kLongestPause);
}

// A decimal integer of 0 or more, without sign or other characters.
std::optional<int64_t> eventNumber(std::string_view id) {
  if (id.empty() || !std::ranges::all_of(id, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t number = 0;
  auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
  // Digits alone are not enough: 9223372036854775808 does not fit in int64_t, from_chars reports
  // an error, and the id counts as no number.
  if (ec != std::errc() || end != id.data() + id.size()) return std::nullopt;
  return number;
}

void handleFrame(const SSEFrame& frame, Position& position, const EventHandlers& handlers) {
  if (!frame.HasID) {
    if (frame.Event == "reset") {
      position = Position();
      if (handlers.Reset) handlers.Reset();
      return;
    }
    if (handlers.Frame)
      handlers.Frame(StreamFrame{std::string(frame.Event), std::string(frame.Data)});
    return;
  }
  // The position moves before the event is decoded, so a payload that fails to decode is not asked
  // for again after a reconnection. It also moves for frames with an id that go to no handler.
  if (std::optional<int64_t> number = eventNumber(frame.ID)) {
    position.lastEventID = *number;
    position.known = true;
  }
  if (frame.Event != "event" || frame.Data.empty() || !handlers.Event) return;
  base::Result<Event> event = DecodeRecord<Event>(frame.Data);
  if (!event) {
    if (handlers.Undecodable) handlers.Undecodable(std::string(frame.Event), event.error());
    return;
  }
  const int64_t id = event->ID;
  handlers.Event(StreamEvent{id, std::move(*event)});
}

void logStream(const Client& client, int status, base::Duration took, const base::Error& failure) {
  if (client.Log) client.Log("GET", kEventsPath, status, took, failure);
}

StreamOutcome streamOnce(const Client& client, const base::Context& ctx, Position& position,
                         const EventHandlers& handlers) {
  detail::RequestOptions options;
  options.accept = "text/event-stream";
  options.extraHeaders.emplace_back("X-Zib-Client", "mac");
  if (position.known) {
    options.extraHeaders.emplace_back("Last-Event-ID", std::to_string(position.lastEventID));
  }
  base::Result<base::HttpRequest> request =
      detail::buildRequest(client, *client.Signer, "GET", kEventsPath, nullptr, options);
  if (!request) return StreamOutcome{.failure = request.error()};

  base::Clock& clock = ctx.clock();
  const base::TimePoint start = clock.Now();
  base::Result<base::HttpResponse> reply = client.StreamHTTP.Do(ctx, std::move(*request));
  if (!reply) {
    // Cancelling can make the request fail too. The context is tested first so that this is
    // neither logged nor returned as a transport failure.
    if (ctx.Done()) return StreamOutcome{.failure = ctx.Err()};
    base::Error failure = NewTransportError(reply.error());
    logStream(client, 0, clock.Since(start), failure);
    return StreamOutcome{.failure = failure};
  }

  if (reply->status != 200) {
    logStream(client, reply->status, clock.Since(start), base::Error());
    base::Result<std::string> bytes = base::ReadUpTo(*reply->body, kErrorBodyBytes);
    reply->body->Close();
    Error engine =
        detail::responseError(reply->status, bytes ? *bytes : std::string(), reply->headers);
    StreamOutcome outcome;
    if (engine.Code == "starting") {
      // A "Retry-After" of 5 gives 5 seconds, and an absent one, read as zero, gives 1 second. The
      // cap then bounds what the engine can ask for.
      const base::Duration asked =
          engine.RetryAfter > base::Duration::zero() ? engine.RetryAfter : kStreamStartingWait;
      outcome.wait = std::min(asked, detail::maxRetryWait(client));
    }
    outcome.failure = NewEngineError(std::move(engine));
    return outcome;
  }

  if (handlers.Connection) handlers.Connection(true);
  Parser parser = NewParser();
  std::string buffer(kReadPiece, '\0');
  base::Error readFailure;
  while (true) {
    base::Result<size_t> got = reply->body->Read(std::span<char>(buffer.data(), buffer.size()));
    if (!got) {
      readFailure = got.error();
      break;
    }
    if (*got == 0) break;
    for (const SSEItem& item : parser.Feed(std::string_view(buffer.data(), *got))) {
      if (item.kind == SSEItem::Kind::kFrame) handleFrame(item.frame, position, handlers);
    }
    // An engine that never ends a line or an event: drop the connection and
    // reconnect as after any broken stream.
    if (parser.Failure()) {
      readFailure = parser.Failure();
      break;
    }
  }
  reply->body->Close();
  StreamOutcome outcome{.accepted = true, .up = clock.Since(start)};
  // Cancellation wins over a read error that it may have caused. A clean end sets no failure at
  // all, and Events still pauses before it reconnects.
  if (ctx.Done()) {
    outcome.failure = ctx.Err();
  } else if (readFailure) {
    outcome.failure = NewTransportError(readFailure);
  }
  return outcome;
}

}  // namespace

base::Error Client::Events(const base::Context& ctx, const EventHandlers& handlers) const {
  Position position;
  int attempt = 0;
  while (true) {
    if (ctx.Done()) return ctx.Err();
    StreamOutcome outcome = streamOnce(*this, ctx, position, handlers);
    if (handlers.Connection) handlers.Connection(false);
    if (outcome.failure) {
      if (isFatal(outcome.failure)) return outcome.failure;
      if (ctx.Done()) return ctx.Err();
    }
    // The reset must come before the pause is computed: after a stream that was up 6 seconds the
    // next pause is 1 second, whatever the count was. The increment follows the sleep, so the
    // first pause uses attempt 0.
    if (outcome.accepted && outcome.up >= kUptimeThatResets) attempt = 0;
    const base::Duration pause = outcome.wait ? *outcome.wait : streamBackoff(attempt);
    if (base::Error ended = detail::sleep(*this, ctx, pause)) return ended;
    ++attempt;
  }
}

}  // namespace kuvo::zibapi
