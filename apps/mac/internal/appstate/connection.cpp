/*
 * Keeps the application linked to its engine: it loads the stored credentials, builds a client for
 * the chosen route and runs a background loop that asks for the device's standing, holds the event
 * stream while the device is active, and waits between attempts. Start and SetRoute put a new
 * client in place under mu_ and then call connect, which cancels the old loop and spawns the next
 * under a context of its own. The link's fields are guarded by mu_, which is released before
 * changed() is called.
 */
#include <algorithm>
#include <utility>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/relay/transport.h"
#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;

constexpr base::Duration kBackoffCap = 30s;
// Limits the factor to 32, so a long run of failures cannot shift past the width of the integer.
constexpr int kMaxShift = 5;
constexpr std::string_view kLockPrefix = "account-";

// The result is taken from err, so use it only while err is alive.
const zibapi::Error* refusal403(const base::Error& err) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  return engine != nullptr && engine->Status == 403 ? engine : nullptr;
}

// The lock reason of an "account-<reason>" refusal; empty for anything else.
std::string lockedError(const base::Error& err) {
  const zibapi::Error* engine = refusal403(err);
  // A bare "account-" names no reason and counts as an ordinary failure; "account-unjoined" gives
  // "unjoined".
  if (engine == nullptr || engine->Code.size() <= kLockPrefix.size() ||
      !engine->Code.starts_with(kLockPrefix)) {
    return "";
  }
  return engine->Code.substr(kLockPrefix.size());
}

bool refusedWith(const base::Error& err, std::string_view code) {
  const zibapi::Error* engine = refusal403(err);
  return engine != nullptr && engine->Code == code;
}

}  // namespace

// With a 1 s wait, attempt 3 gives 8 s and attempt 5 gives 32 s, cut to 30 s. With 100 ms the
// factor stops first, at 3.2 s.
base::Duration Backoff(base::Duration retryWait, int attempt) {
  const int shift = std::clamp(attempt, 0, kMaxShift);
  return std::min(retryWait * (int64_t{1} << shift), kBackoffCap);
}

void State::Start(const base::Context& ctx) {
  {
    // Kept because connect derives each later loop's context from it, also when SetRoute starts
    // the loop.
    std::lock_guard lock(mu_);
    linkArea_.base = ctx;
    linkArea_.hasBase = true;
  }
  base::Result<zibapi::Credentials> credentials = deps_.Store->Load();
  // Credentials that exist but cannot be read end the start with an error to show; automatic
  // pairing begins only further down.
  if (!credentials && !base::Is(credentials.error(), zibapi::ErrNoCredentials())) {
    {
      std::lock_guard lock(mu_);
      linkArea_.pairingError = locales::Message("startCredentialsUnreadable");
      linkArea_.connection = Connection::Unpaired;
      linkArea_.note.clear();
    }
    changed();
    return;
  }
  // Starts out as a failure, so that absent credentials and credentials no client can be built
  // from share the unpaired path below.
  base::Result<std::shared_ptr<API>> client = base::Fail(zibapi::ErrNoCredentials());
  if (credentials) client = clientFor(*credentials);
  if (!client) {
    {
      std::lock_guard lock(mu_);
      linkArea_.connection = Connection::Unpaired;
      linkArea_.note.clear();
    }
    changed();
    startAutoPairing(ctx, deps_.DeviceName());
    return;
  }
  {
    std::lock_guard lock(mu_);
    linkArea_.api = std::move(*client);
    linkArea_.deviceName.clear();
    linkArea_.baseURL = credentials->URL;
    linkArea_.connection = Connection::Connecting;
    linkArea_.note.clear();
  }
  changed();
  noteRoute(*credentials);
  connect();
}

void State::StartInBackground(const base::Context& ctx) {
  spawn("start", [this, ctx] { Start(ctx); });
}

base::Result<void> State::SetRoute(std::string_view route) {
  // Held from the load until the new client is in place, so that two route changes cannot
  // interleave.
  std::unique_lock store(credentialsMu_);
  base::Result<zibapi::Credentials> credentials = deps_.Store->Load();
  if (!credentials) return base::Fail(credentials.error());
  const bool relay = route == "relay";
  if (relay && !(credentials->Relay.has_value() && credentials->Relay->Valid())) {
    return base::Fail(base::Error::New(locales::Text(locales::Message("stateRelayMissing"))));
  }
  // Choosing the current route again saves nothing and leaves the running link alone.
  if (credentials->Route == route) return base::Ok();
  credentials->Route = std::string(route);
  // Built before the save: if it fails, the stored route and the running link stay as they were.
  base::Result<std::shared_ptr<API>> client = clientFor(*credentials);
  if (!client) return base::Fail(client.error());
  if (base::Result<void> saved = deps_.Store->Save(*credentials); !saved) return saved;
  deps_.Log.Info("route", "relay", relay);
  {
    std::lock_guard lock(mu_);
    linkArea_.api = std::move(*client);
    linkArea_.connection = Connection::Connecting;
  }
  // Released before the new loop starts, since learnRelay, which that loop spawns, takes the same
  // mutex.
  store.unlock();
  changed();
  noteRoute(*credentials);
  connect();
  return base::Ok();
}

base::Result<std::shared_ptr<API>> State::clientFor(const zibapi::Credentials& credentials) {
  base::Result<std::shared_ptr<zibapi::Signer>> signer = credentials.Signer();
  if (!signer) return base::Fail(signer.error());
  base::Result<std::shared_ptr<API>> client = deps_.NewClient(credentials.URL, std::move(*signer));
  if (!client) return client;
  zibapi::Client* engine = (*client)->engineClient();
  // A relay route without valid relay data falls back to the client's ordinary transport.
  const bool relay =
      credentials.Route == "relay" && credentials.Relay.has_value() && credentials.Relay->Valid();
  // One tunnel carries every request of the client, the event stream and
  // uploads included.
  if (engine && relay) engine->UseTransport(credentials.Relay->Transport());
  return client;
}

void State::noteRoute(const zibapi::Credentials& credentials) {
  const bool known = credentials.Relay.has_value() && credentials.Relay->Valid();
  {
    std::lock_guard lock(mu_);
    linkArea_.relayKnown = known;
    linkArea_.viaRelay = known && credentials.Route == "relay";
  }
  changed();
}

void State::connect() {
  base::Context ctx;
  {
    std::lock_guard lock(mu_);
    // Cancelling the old loop and storing the new cancel function under one lock keeps concurrent
    // calls from leaving two live loops.
    if (linkArea_.cancel) linkArea_.cancel();
    auto [loopCtx, cancel] =
        base::WithCancel(linkArea_.hasBase ? linkArea_.base : base::Background());
    ctx = loopCtx;
    linkArea_.cancel = cancel;
  }
  spawn("connection loop", [this, ctx] { run(ctx); });
}

// Returns true when the loop should go on, whether the time ran out or CheckNow cut it short, and
// false when ctx has ended.
bool State::waitOrWake(const base::Context& ctx, base::Duration d) {
  if (ctx.Done()) return false;
  if (d <= base::Duration::zero()) return true;
  // A child context, so that waking ends this wait and not the whole loop.
  auto [waiting, wake] = base::WithCancel(ctx);
  {
    std::lock_guard lock(mu_);
    linkArea_.wake = wake;
  }
  (void)deps_.Clock->Sleep(waiting, d);
  {
    // From here on CheckNow finds nothing to call, so a wake cannot carry over into the next wait.
    std::lock_guard lock(mu_);
    linkArea_.wake = nullptr;
  }
  wake();
  return !ctx.Done();
}

void State::CheckNow() {
  base::CancelFunc wake;
  {
    std::lock_guard lock(mu_);
    // Copied under the lock and called outside it. When no wait is in progress the call has no
    // effect and is not remembered.
    wake = linkArea_.wake;
  }
  if (wake) wake();
}

// Unlike waitOrWake, this wait is not registered for CheckNow, so only the clock or ctx ends it.
bool State::sleep(const base::Context& ctx, base::Duration d) {
  if (ctx.Done()) return false;
  if (d <= base::Duration::zero()) return true;
  return !deps_.Clock->Sleep(ctx, d);
}

void State::run(const base::Context& ctx) {
  for (int attempt = 0;; ++attempt) {
    if (ctx.Done()) return;
    std::shared_ptr<API> api = currentAPI();
    if (api == nullptr) return;
    // Polling passes count as attempts too: after four polls, a plain failure with a 1 s base
    // waits 16 s.
    const base::Duration backoff = Backoff(deps_.RetryWait, attempt);
    base::Result<zibapi::MeResponse> me = api->Me(ctx);
    // The context may have ended during the call; its answer must then not touch the connection
    // state.
    if (ctx.Done()) return;
    base::Duration wait = backoff;
    if (!me) {
      const std::string locked = lockedError(me.error());
      if (!locked.empty()) {
        setConnection(ctx, Connection::Disabled, locked);
        wait = deps_.PollInterval;
      } else if (refusedWith(me.error(), "revoked")) {
        setConnection(ctx, Connection::Expired, locales::Message("streamDeviceRevoked"));
        // Ends the loop for good; a later connect has to start another.
        return;
      } else if (refusedWith(me.error(), "pending")) {
        setConnection(ctx, Connection::Waiting, "");
        wait = deps_.PollInterval;
      } else {
        setConnection(ctx, Connection::Reconnecting, "");
      }
    } else if (!me->Locked.empty()) {
      setDeviceInfo(ctx, *me);
      setConnection(ctx, Connection::Disabled, me->Locked);
      wait = deps_.PollInterval;
    } else if (me->Status == "active") {
      setDeviceInfo(ctx, *me);
      setConnection(ctx, Connection::Online, "");
      // Runs beside the loop so that asking for the relay does not delay the first load or the
      // stream.
      spawn("relay learning", [this, ctx, api] { learnRelay(ctx, api); });
      loadInitial(ctx);
      stream(ctx, api);
      if (ctx.Done()) return;
      setConnection(ctx, Connection::Reconnecting, "");
      // The loop's increment follows, so the next pass is attempt 1: with a 1 s base, a failure
      // there waits 2 s.
      attempt = 0;  // the counter restarts; this wait is still the one computed above
    } else if (me->Status == "pending") {
      setDeviceInfo(ctx, *me);
      setConnection(ctx, Connection::Waiting, "");
      wait = deps_.PollInterval;
    } else {
      setConnection(ctx, Connection::Reconnecting, "");
    }
    if (!waitOrWake(ctx, wait)) return;
  }
}

void State::setDeviceInfo(const base::Context& link, const zibapi::MeResponse& me) {
  {
    std::lock_guard lock(mu_);
    // Checked under mu_, so that a late answer cannot write to a link that has already ended.
    if (link.Done()) return;  // Unpair forgot the device
    // Empty fields in the answer leave the earlier values in place.
    if (!me.DeviceID.empty()) linkArea_.deviceName = me.Name;
    if (!me.Fingerprint.empty()) linkArea_.finger = me.Fingerprint;
  }
  changed();
}

void State::learnRelay(const base::Context& ctx, const std::shared_ptr<API>& api) {
  RelayReader* reader = api->relayReader();
  if (reader == nullptr) return;
  base::Result<zibapi::Credentials> credentials = deps_.Store->Load();
  // Relay data already stored is never asked for again.
  if (!credentials || (credentials->Relay.has_value() && credentials->Relay->Valid())) return;
  base::Result<std::optional<zibapi::RelayInfo>> relay = reader->Relay(ctx);
  if (!relay || !relay->has_value()) return;
  {
    std::lock_guard store(credentialsMu_);
    // Asked again after the network call and inside the lock, so that a link ended in the meantime
    // does not save its credentials.
    if (ctx.Done()) return;
    credentials->Relay = std::move(**relay);
    if (!deps_.Store->Save(*credentials)) return;
  }
  noteRoute(*credentials);
}

void State::stream(const base::Context& ctx, const std::shared_ptr<API>& api) {
  streamOpened(ctx);
  startSessionsPoll(ctx);
  // Blocks for as long as the stream is up and returns the reason it ended.
  const base::Error err = api->Events(ctx, streamHandlers(ctx));
  {
    std::lock_guard lock(mu_);
    // Comes before the check of ctx, so the sessions poll stops however the stream ended; the
    // exchange clears the function so that it is not called twice.
    if (sessionsArea_.sessionsPollCancel)
      std::exchange(sessionsArea_.sessionsPollCancel, nullptr)();
  }
  if (ctx.Done()) return;
  if (refusedWith(err, "revoked")) {
    setConnection(ctx, Connection::Expired, locales::Message("streamDeviceRevoked"));
  } else if (refusedWith(err, "pending")) {
    setConnection(ctx, Connection::Waiting, "");
  }
}

}  // namespace kuvo::appstate
