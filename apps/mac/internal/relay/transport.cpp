/*
 * Runs HTTP exchanges over one shared tunnel. RoundTrip first makes sure the body can be replayed,
 * then takes the live tunnel from get, which dials if there is none, and goes round once more if
 * the first attempt ends in ErrRelayClosed. The lock covers choosing and dialling the tunnel, not
 * the exchange, so exchanges can overlap.
 */
#include "apps/mac/internal/relay/transport.h"

#include <chrono>
#include <utility>

#include "base/http_body.h"

namespace kuvo::relay {

namespace {

using namespace std::chrono_literals;

constexpr base::Duration kDialLimit = 15s;
constexpr size_t kReadStep = 64 << 10;

// Reads a body that cannot start over into memory, so that it can be sent
// twice.
base::Result<std::unique_ptr<base::HttpBodySource>> buffered(base::HttpBodySource& body) {
  std::string bytes;
  std::string step(kReadStep, '\0');
  for (;;) {
    base::Result<size_t> n = body.Read(step);
    if (!n) return base::Fail(n.error());
    if (*n == 0) break;
    // Only the first *n bytes are new; the rest of step may be left from an earlier, longer read.
    bytes.append(step, 0, *n);
  }
  return base::NewBytesBody(std::move(bytes));
}

}  // namespace

Transport::Transport(Config config, ConnOptions options)
    : config(std::move(config)), options_(std::move(options)) {}

Transport::~Transport() {
  // Current copies the pointer under mu_ and releases the lock, so Close runs without it.
  std::shared_ptr<Conn> conn = Current();
  if (conn) conn->Close();
}

std::shared_ptr<Conn> Transport::Current() const {
  std::lock_guard lock(mu_);
  return conn_;
}

base::Result<std::shared_ptr<Conn>> Transport::get(const base::Context& ctx) {
  std::lock_guard lock(mu_);
  if (conn_ && !conn_->Done().Done()) return conn_;
  // If the dial below fails, conn_ stays null and the next request dials again.
  conn_.reset();
  base::Clock& clock = options_.Clock ? *options_.Clock : base::RealClock();
  auto [dialCtx, cancel] = base::WithTimeout(ctx, kDialLimit, &clock);
  base::Result<std::shared_ptr<Conn>> conn = Dial(dialCtx, config, options_);
  cancel();
  if (!conn) return conn;
  conn_ = *conn;
  return conn;
}

base::Result<base::HttpResponse> Transport::RoundTrip(const base::Context& ctx,
                                                      base::HttpRequest request) {
  // Taken out of the request and owned here, because both attempts borrow the same body.
  std::unique_ptr<base::HttpBodySource> body = std::move(request.body);
  // Asking a fresh body to start over tells whether it can; one that cannot
  // is the only kind read into memory.
  if (body && !body->Rewind()) {
    base::Result<std::unique_ptr<base::HttpBodySource>> held = buffered(*body);
    if (!held) return base::Fail(held.error());
    body = std::move(*held);
  }
  for (int attempt = 0;; ++attempt) {
    base::Result<std::shared_ptr<Conn>> conn = get(ctx);
    if (!conn) return base::Fail(conn.error());
    // The first attempt may have read part of the body, so the second must start from its first
    // byte.
    if (attempt > 0 && body && !body->Rewind()) {
      return base::Fail(base::Error::New("relay: the request body cannot be sent again"));
    }
    base::Result<base::HttpResponse> response = (*conn)->RoundTripWith(ctx, request, body.get());
    // Any other error, such as a reply that failed for its own reasons, is returned at once, as is
    // whatever the second attempt gives.
    if (response || attempt > 0 || !base::Is(response.error(), ErrRelayClosed())) return response;
  }
}

}  // namespace kuvo::relay
