#pragma once

// The stand-in zib engine: a loopback HTTP server that answers the way the
// engine does, for the tests and the demo. It checks every signed request as
// the engine would, from the request as received: it rebuilds the signing
// string itself, verifies the ECDSA P-256 signature with the device's
// registered public key, refuses a timestamp outside its window and a nonce it
// has already seen (401). It issues one-time pairing strings ("zibapp:1:"),
// registers the devices that claim them ("POST /api/pair") and tells a device
// who it is ("GET /api/me"). It serves the engine's endpoints from its
// in-memory world (Data(), state.h); more routes are added with Route.
// Tests script answers (Script: fail the next calls with a status, or delay
// them) and read back every verified call (Received).
//
//   auto engine = standin::zib::Engine::Start({});
//   base::Result<std::string> line = (*engine)->IssuePairing({});
//   ...  // a client pairs with *line, then calls (*engine)->Origin() + "/api/me"
//
// Thread contract: thread-safe; requests are served on the server's own
// threads, and routes run there (they must be thread-safe too). The engine
// stops when it is destroyed.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/json.h"

namespace standin::zib {

// A program's macOS privacy permissions as the engine's check finds them.
struct PrivacyRecord {
  std::string responsible;  // the path of the program macOS holds responsible
  // Permission key ("fullDiskAccess", "screenRecording", "accessibility") to
  // state: "granted", "denied", or another word for a state the check could
  // not read.
  std::map<std::string, std::string> permissions;
};

// What a new engine's check finds: the terminal core, which has its
// permissions, and the node run time at `node`, with one permission granted,
// one denied and one the check could not read.
std::vector<PrivacyRecord> DemoPrivacy(std::string node);

// A token that an access gateway in front of the engine demands.
struct GatewayToken {
  std::string id;
  std::string secret;
};

struct EngineOptions {
  // Loopback only: "127.0.0.1" or "localhost".
  std::string host = "127.0.0.1";
  // 0: any free port.
  int port = 0;
  // Time of the signature window and of code expiry; null: RealClock().
  // Borrowed: it must outlive the engine.
  base::Clock* clock = nullptr;
  // How far a request's timestamp may be from the engine's time.
  base::Duration window = std::chrono::minutes(5);
  // The status a device gets when it pairs ("active", or "pending" for an
  // engine that approves devices by hand).
  std::string pairedStatus = "active";
  // When set, every request must carry it in "Cf-Access-Client-Id" and
  // "Cf-Access-Client-Secret" (else 403 "access-denied"), and pairing strings
  // carry it.
  std::optional<GatewayToken> gateway;
  // The engine's home folder; empty: none. With one, the engine records its
  // programs' privacy permissions, one JSON file each, in the folder
  // "privacy" there: when it starts, and again whenever the file ".refresh"
  // appears in that folder (see SetPrivacy).
  std::string home;
  // What the engine's permission checks find until SetPrivacy changes it.
  std::vector<PrivacyRecord> privacy = DemoPrivacy("/usr/local/bin/node");
  // Fingerprints that the command line asks about are confirmed at once, as
  // a user at the terminal would (for the demo); else a test answers them
  // with ConfirmFingerprint.
  bool confirmPairings = false;
};

// The engine's account membership, as its command line reports it.
struct CloudMembership {
  bool joined = false;
  std::string account;
  std::string device;
  bool revoked = false;
  std::vector<std::string> nodes;
};

// The account service an engine joins through its command line ("app cloud
// join"): it redeems enrolment codes and says whether it revoked the engine's
// own device in the account.
class AccountWorld {
 public:
  virtual ~AccountWorld() = default;
  // The account and the engine's device for the enrolment code, given the
  // engine's trusted key; the refusal's code as the failure's text.
  [[nodiscard]] virtual base::Result<CloudMembership> Redeem(const std::string& code,
                                                             const std::string& trust) = 0;
  virtual bool Revoked(const std::string& device) = 0;
  // Every account of the service with its identities and devices, as the
  // engine's account users page lists them ({"at", "accounts"}).
  [[nodiscard]] virtual base::Result<base::Json> Users() = 0;
};

// The account world of a stand-in account service that runs in another
// process, for the demo's separate programs: reached over loopback HTTP at
// `origin` (one of the service's nodes, "http://127.0.0.1:PORT"), on the
// desk that standin/cloud serves under "/standin/world/". A service that
// cannot be reached redeems nothing ("unreachable") and revokes nothing.
std::shared_ptr<AccountWorld> AccountWorldAt(std::string origin);

// That desk, needing no signature: POST kWorldRedeemPath with {"code",
// "trust"} answers {"account", "device"} or the refusal {"error": code};
// GET kWorldRevokedPath with the query "device=ID" answers {"revoked": bool};
// GET kWorldUsersPath answers the account users ({"at", "accounts"}).
inline constexpr std::string_view kWorldRedeemPath = "/standin/world/redeem";
inline constexpr std::string_view kWorldRevokedPath = "/standin/world/revoked";
inline constexpr std::string_view kWorldUsersPath = "/standin/world/users";

// A paired device as the engine keeps it.
struct Device {
  std::string id;
  std::string name;
  std::string fingerprint;
  std::string status;     // "active" or "pending"
  std::string locked;     // the lock reason, empty when not locked
  std::string publicKey;  // the X9.63 point (65 bytes)
};

struct PairingRequest {
  // How long the code stays valid.
  base::Duration ttl = std::chrono::minutes(10);
  // When set, only the key with this fingerprint may claim the code.
  std::string fingerprint;
  // The device that claims the code stays "pending" until its fingerprint
  // is confirmed (ConfirmFingerprint), as with the command line's pairing.
  bool awaitConfirmation = false;
};

// A verified request handed to a route.
struct Call {
  std::string method;
  std::string target;  // path and query as sent
  std::string body;
  std::multimap<std::string, std::string> headers;  // names in lower case
  Device device;                                    // the signing device
  // The segments that matched the route's "{}" places, percent-decoded.
  std::vector<std::string> params;

  // The path without the query, as sent (not decoded).
  std::string path() const;
  // The raw query after "?", empty when there is none.
  std::string query() const;
  // A header's value (name in any case); empty when absent.
  std::string header(std::string_view name) const;
};

// How a streamed body goes on after one step (see Answer::stream).
enum class StreamStep {
  kMore,   // call again for the next bytes
  kEnd,    // the body ends cleanly after these bytes
  kBreak,  // the connection is dropped, as a crashed engine would drop it
};

// What a route answers.
struct Answer {
  int status = 200;
  std::string body;  // JSON unless contentType says otherwise
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  // Set: the body is written while the connection lasts instead of `body`.
  // Called again and again on the serving thread, it appends the next bytes
  // to `out` (waiting a little for them, never for long) and says how the body
  // goes on. Bytes appended before kEnd or kBreak are still sent.
  std::function<StreamStep(std::string& out)> stream;
};

using RouteHandler = std::function<Answer(const Call& call)>;

// The engine's refusal: `status` with the body {"error": code}.
Answer Refusal(int status, std::string_view code);

// An answer a test puts in front of the routes.
struct ScriptedAnswer {
  std::string method;  // empty: any method
  std::string path;    // empty: any path; else exactly this path (query aside)
  int times = 1;       // how many matching calls it answers
  // Given: the call gets this answer instead of the route's.
  std::optional<Answer> answer;
  // Waited (real time) before answering; the route still answers when no
  // answer is given.
  base::Duration delay{0};
  // Called on the serving thread before the call is answered; a test blocks
  // in it to hold the call until it chooses (the route still answers
  // afterwards when no answer is given, from the world as it is then).
  std::function<void(const Call& call)> hold;
};

// An agent answering as it writes: a main-chat reply and a task's report
// that grow by a chunk at a time, pushed on the event stream as a real
// engine's agent would push them. The chat reply is one event, sent again
// under its number as it grows, between a "progress" frame "working" and
// one "done"; the report is one timeline entry of kind "report", and every
// chunk changes the task list ("tasks"); once complete it becomes the task's
// latest report, unseen, and the task is done.
struct AnswerStreamRequest {
  std::string markdown;  // the whole answer; valid UTF-8, not empty
  bool chat = true;      // written as a reply in the main chat
  int64_t task = 0;      // written as this task's report; 0: none
  // Bytes a chunk holds at most; a chunk ends at a character boundary, after
  // a blank when there is one in its second half.
  int64_t chunkBytes = 32;
  double perSecond = 20;  // chunks per second, on the engine's clock
  // The first chunk waits until a client follows the event stream (the
  // demo's answer, started with the engine, begins once the application is
  // online).
  bool awaitFollower = false;
};

struct AnswerStreamStatus {
  int id = 0;
  int64_t chunks = 0;  // in all
  int64_t sent = 0;    // so far
  bool done = false;
  int64_t event = 0;  // the chat reply's number, once it has one
  int64_t task = 0;
};

// Loopback control requests, needing no signature, for the checks and
// benchmarks to start an answer at the moment they choose: POST
// kStreamControlPath with {"markdown" or "file" (a path on this machine),
// "chat", "task", "chunkBytes", "perSecond"} answers {"stream": id,
// "chunks": n} or {"error": why} (400); GET kStreamsControlPath answers
// {"streams": [{"id", "chunks", "sent", "done", "event", "task"}]}.
inline constexpr std::string_view kStreamControlPath = "/standin/control/stream";
inline constexpr std::string_view kStreamsControlPath = "/standin/control/streams";

class EngineState;
class EventStream;

class Engine {
 public:
  // Listens on options.host (loopback only) and starts serving.
  [[nodiscard]] static base::Result<std::unique_ptr<Engine>> Start(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // "http://127.0.0.1:PORT".
  std::string Origin() const;
  int Port() const;

  // A new one-time pairing code as a pairing string for this engine.
  [[nodiscard]] base::Result<std::string> IssuePairing(const PairingRequest& request);

  // Serves `method` at `path` (the query aside) for signed requests of active
  // devices; replaces a route of the same method and path. A "{}" segment in
  // `path` matches any one non-empty segment, handed over in Call::params, and
  // a final "*" any one or more segments; routes without either win.
  void Route(std::string method, std::string path, RouteHandler handler);

  // The world the built-in routes serve. Valid as long as the engine.
  EngineState& Data();
  // The event stream ("GET /api/events") with its test controls. Valid as
  // long as the engine.
  EventStream& Events();

  // Starts an answer stream (AnswerStreamRequest); its number, or why the
  // request cannot be streamed (no such task, an empty or broken text, a
  // rate or chunk out of range).
  [[nodiscard]] base::Result<int> StreamAnswer(AnswerStreamRequest request);
  // Every answer stream started, in order.
  std::vector<AnswerStreamStatus> StreamedAnswers() const;

  // Scripts answers in front of the routes; scripts are used in the order
  // given, each for its number of matching calls.
  void Script(ScriptedAnswer script);
  // The calls that passed the signature and device checks, in arrival order
  // (the latest 4096).
  std::vector<Call> Received() const;
  // Serves one request as if it had arrived over HTTP, gateway and signature
  // checks included: the relay host side (relay_host.h) hands its streams
  // here. Header names in any letter case.
  Answer Serve(std::string method, std::string target,
               const std::vector<std::pair<std::string, std::string>>& headers, std::string body);
  void ClearReceived();

  // The paired devices, in pairing order.
  std::vector<Device> Devices() const;
  // Changes a device's standing; false when there is no such device.
  bool SetDeviceStatus(const std::string& id, std::string status);
  bool SetDeviceLocked(const std::string& id, std::string reason);
  // Forgets a device: its requests are refused with 403 "revoked".
  bool RemoveDevice(const std::string& id);

  // --- The engine's command line ----------------------------------------
  // The command-line stand-in (standin/tools/node, run as
  // "node <repo>/src/cli.ts app ...") reaches this engine through the file
  // <repo>/standin-engine.json; this writes it, with <repo>/src/cli.ts, so
  // that the command line is found where the program looks for it.
  [[nodiscard]] base::Result<void> ServeCommandLine(const std::string& repo);
  // The fingerprints whose pair commands wait for a confirmation, in order.
  std::vector<std::string> AwaitingConfirmation() const;
  // Answers the confirmation of `fingerprint` as the user at the terminal
  // would: confirmed, its device becomes active and the pair command exits
  // cleanly; refused, the device is forgotten and the command fails. False
  // when no pair command asked about it.
  bool ConfirmFingerprint(const std::string& fingerprint, bool confirmed);
  // What "app cloud status" reports; "app cloud join" changes it.
  CloudMembership Cloud() const;
  // The engine's clock (its options' or the real one).
  base::Clock& Clock() const;
  void SetCloud(CloudMembership membership);

  // Makes the engine a member of world's accounts: "app cloud join" redeems
  // its enrolment codes, "app cloud status" reports the device it revoked,
  // and while the engine is not joined (or was revoked) every device is
  // locked with the reason "unjoined".
  void JoinWorld(std::shared_ptr<AccountWorld> world);
  std::shared_ptr<AccountWorld> World() const;

  // --- Privacy records (with a home) -----------------------------------
  // What the next permission check finds, as a user changing a permission in
  // System Settings changes macOS's answers. The records on disk change only
  // when the check runs: it writes every program's record with the time of
  // the check ("checkedAt", Unix milliseconds of the engine's clock), removes
  // the records of programs no longer listed and then ".refresh", so a reader
  // that sees ".refresh" gone finds the new records.
  void SetPrivacy(std::vector<PrivacyRecord> records);

  // How many requests each refusal answered, by error code ("bad-signature",
  // "replayed-nonce", ...), for tests.
  std::map<std::string, int> Refusals() const;

  struct State;  // defined in engine.cpp

 private:
  explicit Engine(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace standin::zib
