/*
 * Runs a loopback HTTP server that pairs devices, checks their signed requests and answers them
 * from scripts or registered routes. Requests from a socket and from Engine::Serve meet in
 * State::dispatch, which tries the desk and the streams, then checks gateway headers, device and
 * signature, and last looks for a script and a route. State holds everything the threads share;
 * its mutex is released before a delay, a hold or a handler runs. Start creates the desk before
 * the server listens, because dispatch uses it on each request.
 */
#include "standin/zib/engine.h"

#include <httplib.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "base/ascii.h"
#include "base/base64.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/random.h"
#include "standin/zib/answer_stream.h"
#include "standin/zib/command_line.h"
#include "standin/zib/events.h"
#include "standin/zib/privacy_desk.h"
#include "standin/zib/serve.h"
#include "standin/zib/signature_check.h"
#include "standin/zib/state.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

// A held call, a delayed script or an open stream keeps its server thread until it ends, so eight
// of them at once leave none for other requests.
constexpr int kServerThreads = 8;
constexpr size_t kMaxReceived = 4096;

int64_t millisOf(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

Answer refusal(int status, std::string code) { return Refusal(status, code); }

// The chunked body of a streamed answer. Returning false drops the
// connection without the closing chunk, so the client sees a broken stream.
httplib::ContentProviderWithoutLength streamProvider(
    std::function<StreamStep(std::string& out)> stream) {
  return [stream = std::move(stream)](size_t, httplib::DataSink& sink) {
    std::string out;
    const StreamStep step = stream(out);
    // Output is written before the step is acted on, so bytes handed over together with kEnd or
    // kBreak still reach the client.
    if (!out.empty() && !sink.write(out.data(), out.size())) return false;
    switch (step) {
      case StreamStep::kMore:
        return true;
      case StreamStep::kEnd:
        sink.done();
        return true;
      case StreamStep::kBreak:
        return false;
    }
    return false;
  };
}

std::string pathOf(std::string_view target) {
  return std::string(target.substr(0, target.find('?')));
}

// Starts past the leading slash and keeps empty segments: "/api/tasks/" gives "api", "tasks" and
// "", so a trailing slash makes a different path. The views point into `path`, which must outlive
// them.
std::vector<std::string_view> segmentsOf(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t start = 1;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

// The params of `path` when it matches `pattern`, else nullopt.
std::optional<std::vector<std::string>> matchPattern(std::string_view pattern,
                                                     std::string_view path) {
  const std::vector<std::string_view> want = segmentsOf(pattern);
  const std::vector<std::string_view> got = segmentsOf(path);
  // A final "*" takes one or more remaining segments.
  const bool tail = !want.empty() && want.back() == "*";
  if (tail ? got.size() < want.size() : want.size() != got.size()) return std::nullopt;
  std::vector<std::string> params;
  for (size_t i = 0; i < want.size(); ++i) {
    if (tail && i + 1 == want.size()) break;
    if (want[i] == "{}") {
      if (got[i].empty()) return std::nullopt;
      // Decoding comes after the split, so an id holding "%2F" stays one segment instead of
      // becoming two.
      params.push_back(PercentDecoded(got[i], Plus::kKept));
    } else if (want[i] != got[i]) {
      return std::nullopt;
    }
  }
  return params;
}

// An empty method or path in the script matches any call; the query plays no part.
bool scriptMatches(const ScriptedAnswer& script, const Call& call) {
  return (script.method.empty() || script.method == call.method) &&
         (script.path.empty() || script.path == call.path());
}

// A code that was issued and not yet used. An empty fingerprint lets any device use it.
struct PairingCode {
  base::TimePoint expiry;
  std::string fingerprint;
  bool awaitConfirmation = false;
};

struct SeenNonce {
  std::string nonce;
  base::TimePoint seen;
};

}  // namespace

// The order of the members matters: clock is bound from the stored options, data takes clock,
// events takes data, and streams takes both. The constructor reads this->options because its
// parameter of the same name has already been moved from.
struct Engine::State {
  explicit State(EngineOptions options)
      : options(std::move(options)),
        clock(this->options.clock ? *this->options.clock : base::RealClock()),
        data(clock) {}

  Answer dispatch(const httplib::Request& req);
  Answer pair(const httplib::Request& req);
  // Null when the request is signed by the key of `point` within the window
  // with a fresh nonce (which is then remembered); else the refusal.
  std::optional<Answer> checkSigned(const httplib::Request& req, std::string_view point);
  Answer refuse(int status, std::string code);
  std::optional<Device> findDevice(const std::string& id) const;
  // Whether the engine belongs to an account world it has not joined, or
  // whose account revoked it.
  bool worldLocked() const;
  // Applies change to the device with this id; false when there is none.
  bool changeDevice(const std::string& id, const std::function<void(Device&)>& change);
  // The route for a call, filling its params; empty when none serves it.
  RouteHandler findRoute(Call& call);
  // The scripted answer for a call, after its delay; nullopt to go on.
  std::optional<Answer> scripted(const Call& call);

  const EngineOptions options;
  base::Clock& clock;
  EngineState data;
  EventStream events{data};
  AnswerStreams streams{data, events};
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mu;  // guards the fields below; routes run without it
  std::vector<Device> devices;
  std::map<std::string, PairingCode> codes;
  std::map<std::string, base::TimePoint> nonces;
  // The nonces of the map above in the order they were accepted, so the old ones can be dropped
  // from the front without a search.
  std::deque<SeenNonce> nonceOrder;
  std::map<std::pair<std::string, std::string>, RouteHandler> routes;
  std::map<std::string, int> refusals;
  std::deque<ScriptedAnswer> scripts;
  std::vector<Call> received;
  std::shared_ptr<AccountWorld> world;
  // Set before the server serves, never changed after.
  std::unique_ptr<CommandLineDesk> desk;
  std::unique_ptr<PrivacyDesk> privacy;  // with a home only
};

// The world is copied out first, so that this mutex is not held while the desk takes its own. An
// engine without a world is not locked.
bool Engine::State::worldLocked() const {
  std::shared_ptr<AccountWorld> joined;
  {
    std::lock_guard lock(mu);
    joined = world;
  }
  if (!joined) return false;
  const CloudMembership cloud = desk->Cloud();
  return !cloud.joined || joined->Revoked(cloud.device);
}

RouteHandler Engine::State::findRoute(Call& call) {
  const std::string path = call.path();
  std::lock_guard lock(mu);
  auto exact = routes.find({call.method, path});
  if (exact != routes.end()) return exact->second;
  for (const auto& [key, handler] : routes) {
    const bool pattern = key.second.find("{}") != std::string::npos || key.second.ends_with("/*");
    if (key.first != call.method || !pattern) continue;
    std::optional<std::vector<std::string>> params = matchPattern(key.second, path);
    if (!params) continue;
    call.params = std::move(*params);
    return handler;
  }
  return nullptr;
}

std::optional<Answer> Engine::State::scripted(const Call& call) {
  std::optional<ScriptedAnswer> script;
  {
    std::lock_guard lock(mu);
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
      if (!scriptMatches(*it, call)) continue;
      script = *it;
      // A script with times 2 answers two calls and is then dropped; one with times 0 still
      // answers once, because the count is tested after it is lowered.
      if (--it->times <= 0) scripts.erase(it);
      break;
    }
  }
  if (!script) return std::nullopt;
  // The lock is released by now; otherwise one delayed or held call would stop the other requests,
  // which need the same mutex.
  if (script->delay > base::Duration::zero()) std::this_thread::sleep_for(script->delay);
  if (script->hold) script->hold(call);
  return script->answer;
}

// Locks mu itself, so code that already holds mu must raise the count directly and call refusal
// instead.
Answer Engine::State::refuse(int status, std::string code) {
  {
    std::lock_guard lock(mu);
    ++refusals[code];
  }
  return refusal(status, std::move(code));
}

// Returns a copy, so a request is judged by the device as it was when looked up; a later change
// applies from the next request.
std::optional<Device> Engine::State::findDevice(const std::string& id) const {
  std::lock_guard lock(mu);
  for (const Device& device : devices) {
    if (device.id == id) return device;
  }
  return std::nullopt;
}

// The change runs under mu and must not call anything that locks mu again.
bool Engine::State::changeDevice(const std::string& id,
                                 const std::function<void(Device&)>& change) {
  std::lock_guard lock(mu);
  for (Device& device : devices) {
    if (device.id != id) continue;
    change(device);
    return true;
  }
  return false;
}

std::optional<Answer> Engine::State::checkSigned(const httplib::Request& req,
                                                 std::string_view point) {
  const std::string timestamp = req.get_header_value("X-Zib-Timestamp");
  const std::string nonce = req.get_header_value("X-Zib-Nonce");
  const std::string signature = req.get_header_value("X-Zib-Signature");
  if (timestamp.empty() || nonce.empty() || signature.empty()) return refuse(401, "unsigned");

  int64_t sent = 0;
  // Eighteen digits always fit in 64 bits, so stoll cannot overflow, and the digit test keeps out
  // signs and blanks.
  const bool digits =
      timestamp.size() <= 18 && timestamp.find_first_not_of("0123456789") == std::string::npos;
  if (digits) sent = std::stoll(timestamp);
  const base::TimePoint now = clock.Now();
  const int64_t window =
      std::chrono::duration_cast<std::chrono::milliseconds>(options.window).count();
  // The distance counts both ways: with a window of 60000 ms, a timestamp 60000 ms behind or ahead
  // passes and one 60001 ms off is stale.
  if (!digits || std::llabs(millisOf(now) - sent) > window) return refuse(401, "stale-request");

  base::Result<std::string> der = base::base64::Decode(signature, base::base64::kStd);
  // The target goes in with its query, as it was received; a client has to sign the same text.
  const std::string text = SignedText(req.method, req.target, timestamp, nonce, req.body);
  if (!der || !VerifySignature(point, text, *der)) return refuse(401, "bad-signature");

  // The nonce is recorded only after the signature holds, so a badly signed request does not use
  // it up.
  std::lock_guard lock(mu);
  // Nonces older than twice the window can never come back inside it.
  while (!nonceOrder.empty() && now - nonceOrder.front().seen > 2 * options.window) {
    // Map and queue must lose the same nonce together, or a dropped one would still be refused.
    nonces.erase(nonceOrder.front().nonce);
    nonceOrder.pop_front();
  }
  // Test and insert are one step under the lock, so of two equal requests arriving together only
  // one passes. The nonces of all devices share this map.
  if (!nonces.emplace(nonce, now).second) {
    ++refusals["replayed-nonce"];
    return refusal(401, "replayed-nonce");
  }
  nonceOrder.push_back({nonce, now});
  return std::nullopt;
}

Answer Engine::State::pair(const httplib::Request& req) {
  base::Result<base::Json> doc = base::ParseJSON(req.body);
  std::string code, name, publicKey;
  if (!doc || !doc->is_object() || !base::Read(*doc, "code", code) ||
      !base::Read(*doc, "name", name) || !base::Read(*doc, "publicKey", publicKey)) {
    return refuse(400, "bad-request");
  }
  base::Result<std::string> point = base::base64::Decode(publicKey, base::base64::kStd);
  if (!point || !IsP256Point(*point)) return refuse(400, "invalid-key");
  // The request is signed with the very key it brings, which shows that the sender holds the
  // private half. The code is looked at only after that.
  if (std::optional<Answer> refused = checkSigned(req, *point)) return *refused;

  const std::string fingerprint = FingerprintOf(*point);
  base::Result<std::string> idBytes = base::RandomBytes(8);
  if (!idBytes) return refuse(500, "internal");
  // The id is "dev-" and the first 16 hex digits of a hash of the random bytes. The device joins
  // the list only once its code is accepted.
  Device device{.id = "dev-" + Sha256Hex(*idBytes).substr(0, 16),
                .name = name,
                .fingerprint = fingerprint,
                .status = options.pairedStatus,
                .publicKey = *point};
  {
    std::lock_guard lock(mu);
    auto found = codes.find(code);
    if (found == codes.end()) {
      ++refusals["invalid-code"];
      return refusal(400, "invalid-code");
    }
    // A code whose expiry equals the current time is already expired. It is erased here, so a
    // second try is told "invalid-code".
    if (found->second.expiry <= clock.Now()) {
      codes.erase(found);
      ++refusals["expired-code"];
      return refusal(400, "expired-code");
    }
    // The code stays in place after a mismatch, so the device it was issued for can still use it.
    if (!found->second.fingerprint.empty() && found->second.fingerprint != fingerprint) {
      ++refusals["fingerprint-mismatch"];
      return refusal(403, "fingerprint-mismatch");
    }
    // This overrides the configured status; the device stays pending until the desk's confirmation
    // sets it active.
    if (found->second.awaitConfirmation) device.status = "pending";
    // Code and device change hands under one lock, so two requests with the same code cannot both
    // pair.
    codes.erase(found);
    devices.push_back(device);
  }
  base::Json body = base::Json::object();
  body["deviceId"] = device.id;
  body["fingerprint"] = device.fingerprint;
  body["status"] = device.status;
  return Answer{.body = body.dump()};
}

Answer Engine::State::dispatch(const httplib::Request& req) {
  const std::string target = pathOf(req.target);
  const size_t mark = req.target.find('?');
  const std::string query = mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
  // The desk and the streams come before the gateway and device checks and are passed no headers,
  // so their paths work without either.
  if (std::optional<Answer> answer = desk->Serve(req.method, target, query, req.body))
    return *answer;
  if (std::optional<Answer> answer = streams.Serve(req.method, target, req.body)) return *answer;
  if (options.gateway &&
      (req.get_header_value("Cf-Access-Client-Id") != options.gateway->id ||
       req.get_header_value("Cf-Access-Client-Secret") != options.gateway->secret)) {
    return refuse(403, "access-denied");
  }
  const std::string path = pathOf(req.target);
  if (req.method == "POST" && path == "/api/pair") return pair(req);

  const std::string deviceID = req.get_header_value("X-Zib-Device");
  if (deviceID.empty()) return refuse(401, "unsigned");
  std::optional<Device> device = findDevice(deviceID);
  // A device that was removed and one that never paired look the same here; both are told
  // "revoked".
  if (!device) return refuse(403, "revoked");
  if (std::optional<Answer> refused = checkSigned(req, device->publicKey)) return *refused;

  // A reason set on the device itself takes precedence over the engine's being unjoined.
  std::string locked = device->locked;
  if (locked.empty() && worldLocked()) locked = "unjoined";
  // Answered before the status and lock checks, so a pending or locked device can still learn its
  // own state.
  if (req.method == "GET" && path == "/api/me") {
    base::Json body = base::Json::object();
    body["deviceId"] = device->id;
    body["name"] = device->name;
    body["fingerprint"] = device->fingerprint;
    body["status"] = device->status;
    if (!locked.empty()) body["locked"] = locked;
    return Answer{.body = body.dump()};
  }
  if (device->status != "active") return refuse(403, "pending");
  // A locked value of "unjoined" goes out as "account-unjoined".
  if (!locked.empty()) return refuse(403, "account-" + locked);

  Call call{.method = req.method, .target = req.target, .body = req.body, .device = *device};
  // Names are stored in lower case because Call::header looks them up that way.
  for (const auto& [name, value] : req.headers)
    call.headers.emplace(base::ToLowerASCII(name), value);
  {
    std::lock_guard lock(mu);
    // A long-running engine keeps only the latest calls.
    if (received.size() >= kMaxReceived) received.erase(received.begin());
    // Recorded before any script or route runs, so a call still held at a gate already shows in
    // Received. Refused calls and "/api/me" do not get this far.
    received.push_back(call);
  }
  // A script goes ahead of the routes and can answer a path that has no route.
  if (std::optional<Answer> answer = scripted(call)) return *answer;
  RouteHandler handler = findRoute(call);
  // Unlike the refusals above, a missing route is not counted in Refusals.
  if (!handler) return refusal(404, "not-found");
  // Routes read the body's members as the types they expect; one of another
  // type makes the JSON library throw, which must not end the relay host's
  // thread that called Serve, nor reach the client as a bare 500.
  try {
    return handler(call);
  } catch (const base::Json::exception&) {
    return BadRequest();
  }
}

Answer Refusal(int status, std::string_view code) {
  return Answer{.status = status, .body = RefusalBody(code)};
}

std::string Call::path() const { return pathOf(target); }

// Splits at the first "?", so "/a?b?c" has the query "b?c"; without one the query is empty.
std::string Call::query() const {
  const size_t mark = target.find('?');
  return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

// An absent header and an empty one both give an empty string.
std::string Call::header(std::string_view name) const {
  auto found = headers.find(base::ToLowerASCII(name));
  return found == headers.end() ? std::string() : found->second;
}

Engine::Engine(std::unique_ptr<State> state) : state_(std::move(state)) {}

Engine::~Engine() {
  // Streams wait for news on the server's threads; they must let go first.
  state_->events.Close();
  state_->server.stop();
  // When Start fails before launching the thread there is nothing to join. Otherwise stop makes
  // the listening call return, and State may be destroyed only after that.
  if (state_->thread.joinable()) state_->thread.join();
}

base::Result<std::unique_ptr<Engine>> Engine::Start(EngineOptions options) {
  if (options.host != "127.0.0.1" && options.host != "localhost") {
    return base::Fail(base::Errorf("standin_zib: host {} is not loopback", options.host));
  }
  // Read before the options are moved into State.
  const bool confirmAtOnce = options.confirmPairings;
  auto engine = std::unique_ptr<Engine>(new Engine(std::make_unique<State>(std::move(options))));
  State* state = engine->state_.get();
  State* shared = state;
  // The desk keeps a reference to the engine, so the engine has to exist first; returning the
  // unique_ptr does not move the object itself.
  state->desk = std::make_unique<CommandLineDesk>(*engine, confirmAtOnce);
  if (!state->options.home.empty()) {
    state->privacy =
        std::make_unique<PrivacyDesk>(base::filepath::Join({state->options.home, "privacy"}),
                                      state->clock, state->options.privacy);
    // Started before a port is bound, so a failure here leaves no server behind.
    if (base::Result<void> started = state->privacy->Start(); !started) {
      return base::Fail(base::Wrap(started.error(), "standin_zib: privacy records"));
    }
  }
  httplib::Server& server = state->server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server.set_tcp_nodelay(true);
  // An idle connection occupies a pool thread while it is kept alive, so it is let go after a
  // second.
  server.set_keep_alive_timeout(1);
  auto serve = [shared](const httplib::Request& req, httplib::Response& res) {
    Answer answer = shared->dispatch(req);
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    if (answer.stream) {
      // For a streamed answer the status and headers still apply, but its body is not sent.
      res.set_chunked_content_provider(answer.contentType, streamProvider(answer.stream));
      return;
    }
    res.set_content(answer.body, answer.contentType);
  };
  // The patterns match any path, which leaves the choice of route to dispatch.
  server.Get(".*", serve);
  server.Post(".*", serve);
  server.Put(".*", serve);
  server.Patch(".*", serve);
  server.Delete(".*", serve);

  const std::string& host = state->options.host;
  // With port 0 the system picks a free port; it is stored because Origin and the pairing line
  // must name the real one.
  if (state->options.port == 0) {
    state->port = server.bind_to_any_port(host);
  } else if (server.bind_to_port(host, state->options.port)) {
    state->port = state->options.port;
  } else {
    state->port = -1;
  }
  if (state->port <= 0) {
    return base::Fail(
        base::Errorf("standin_zib: cannot listen on {}:{}", host, state->options.port));
  }
  // The port is already bound, so the thread only has to accept. Waiting until the server runs
  // means a stop from the destructor finds it running.
  state->thread = std::thread([shared] { shared->server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();
  ServeEndpoints(*engine);
  return engine;
}

std::string Engine::Origin() const {
  return "http://" + state_->options.host + ":" + std::to_string(state_->port);
}

int Engine::Port() const { return state_->port; }

base::Result<std::string> Engine::IssuePairing(const PairingRequest& request) {
  base::Result<std::string> random = base::RandomBytes(18);
  if (!random) return base::Fail(random.error());
  // 18 random bytes become 24 characters with no padding.
  const std::string code = base::base64::Encode(*random, base::base64::kRawURL);
  const base::TimePoint expiry = state_->clock.Now() + request.ttl;
  {
    std::lock_guard lock(state_->mu);
    state_->codes[code] = PairingCode{expiry, request.fingerprint, request.awaitConfirmation};
  }
  base::Json payload = base::Json::object();
  payload["url"] = Origin();
  payload["code"] = code;
  payload["exp"] = millisOf(expiry);
  // The device needs these values to pass the gateway check in dispatch, so the line carries them
  // along with the code.
  if (state_->options.gateway) {
    payload["access"] = {{"id", state_->options.gateway->id},
                         {"secret", state_->options.gateway->secret}};
  }
  return "zibapp:1:" + base::base64::Encode(payload.dump(), base::base64::kRawURL);
}

// A second registration of the same method and path replaces the first; a call already running
// keeps the handler it got.
void Engine::Route(std::string method, std::string path, RouteHandler handler) {
  std::lock_guard lock(state_->mu);
  state_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

std::vector<Device> Engine::Devices() const {
  std::lock_guard lock(state_->mu);
  return state_->devices;
}

bool Engine::SetDeviceStatus(const std::string& id, std::string status) {
  return state_->changeDevice(id, [&](Device& device) { device.status = std::move(status); });
}

// An empty reason unlocks the device, since dispatch tests only whether the text is empty.
bool Engine::SetDeviceLocked(const std::string& id, std::string reason) {
  return state_->changeDevice(id, [&](Device& device) { device.locked = std::move(reason); });
}

bool Engine::RemoveDevice(const std::string& id) {
  std::lock_guard lock(state_->mu);
  return std::erase_if(state_->devices, [&](const Device& device) { return device.id == id; }) > 0;
}

// Leaves a command-line file holding only a comment, and next to the src directory a JSON file
// with the engine's origin. Both files are readable by their owner alone. The engine must be
// listening, because the origin includes its port.
base::Result<void> Engine::ServeCommandLine(const std::string& repo) {
  const std::string src = repo + "/src";
  if (base::Result<void> made = base::MkdirAll(src, 0700); !made) return made;
  if (base::Result<void> cli =
          base::WriteFile(src + "/cli.ts", "// the stand-in engine's command line\n", 0600);
      !cli) {
    return cli;
  }
  const base::Json where = {{"origin", Origin()}};
  return base::WriteFile(repo + "/standin-engine.json", where.dump() + "\n", 0600);
}

std::vector<std::string> Engine::AwaitingConfirmation() const { return state_->desk->Awaiting(); }

bool Engine::ConfirmFingerprint(const std::string& fingerprint, bool confirmed) {
  return state_->desk->Confirm(fingerprint, confirmed);
}

CloudMembership Engine::Cloud() const { return state_->desk->Cloud(); }

base::Clock& Engine::Clock() const { return state_->clock; }

// Once a world is set, active devices are refused as "account-unjoined" until the desk holds a
// joined membership that the world has not revoked. A null world lifts that.
void Engine::JoinWorld(std::shared_ptr<AccountWorld> world) {
  std::lock_guard lock(state_->mu);
  state_->world = std::move(world);
}

std::shared_ptr<AccountWorld> Engine::World() const {
  std::lock_guard lock(state_->mu);
  return state_->world;
}

// Without a home there is no privacy desk, and the records are dropped.
void Engine::SetPrivacy(std::vector<PrivacyRecord> records) {
  if (state_->privacy) state_->privacy->Set(std::move(records));
}

void Engine::SetCloud(CloudMembership membership) { state_->desk->SetCloud(std::move(membership)); }

std::map<std::string, int> Engine::Refusals() const {
  std::lock_guard lock(state_->mu);
  return state_->refusals;
}

}  // namespace standin::zib

namespace standin::zib {

EngineState& Engine::Data() { return state_->data; }

EventStream& Engine::Events() { return state_->events; }

void Engine::Script(ScriptedAnswer script) {
  std::lock_guard lock(state_->mu);
  state_->scripts.push_back(std::move(script));
}

std::vector<Call> Engine::Received() const {
  std::lock_guard lock(state_->mu);
  return state_->received;
}

// Runs dispatch on the caller's thread without a socket, so a script's delay or hold blocks the
// caller. A streamed answer comes back with its stream not yet run; the caller has to pull it.
Answer Engine::Serve(std::string method, std::string target,
                     const std::vector<std::pair<std::string, std::string>>& headers,
                     std::string body) {
  httplib::Request req;
  req.method = std::move(method);
  req.path = pathOf(target);
  req.target = std::move(target);
  req.body = std::move(body);
  for (const auto& [name, value] : headers) req.headers.emplace(name, value);
  return state_->dispatch(req);
}

base::Result<int> Engine::StreamAnswer(AnswerStreamRequest request) {
  return state_->streams.Start(std::move(request));
}

std::vector<AnswerStreamStatus> Engine::StreamedAnswers() const { return state_->streams.List(); }

void Engine::ClearReceived() {
  std::lock_guard lock(state_->mu);
  state_->received.clear();
}

}  // namespace standin::zib
