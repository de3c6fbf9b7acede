// One call over the nodes: the failover rules, the request to one node, and
// its signature.

#include <fmt/format.h>

#include <chrono>

#include "apps/mac/internal/cloud/client.h"
#include "apps/mac/internal/cloud/signing.h"
#include "base/base64.h"
#include "base/http_body.h"
#include "base/http_curl.h"
#include "base/json.h"
#include "base/random.h"

namespace kuvo::cloud {

namespace {

using namespace std::chrono_literals;

// Walks a list of nodes in order until one attempt settles the call. call() runs the loop and
// send() makes a single attempt, handing back a Sent whose next flag decides whether the loop may
// go on. A signed attempt gets its own timestamp, nonce and signature, because the signed text
// holds the node's ID. The ID of the node that answered is kept in last_ under mu_, and order()
// reads it to arrange the nodes of a later call.
constexpr base::Duration kDefaultWait = 4s;
constexpr size_t kMaxReply = 1 << 20;
constexpr size_t kNonceBytes = 18;

// The "error" and "node" members of a refusal's body; empty when absent or
// when the body is not a JSON object.
std::pair<std::string, std::string> refusalMembers(std::string_view body) {
  base::Result<base::Json> doc = base::ParseJSON(body);
  if (!doc || !doc->is_object()) return {};
  // A missing key and a value that is not a string both read as empty, so {"error":5} gives no
  // code.
  auto text = [&](const char* key) {
    auto found = doc->find(key);
    return found != doc->end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  return {text("error"), text("node")};
}

}  // namespace

struct Client::Sent {
  base::Result<std::string> result;
  // False by default, so an outcome is final unless send() marks it otherwise.
  bool next = false;  // the next node may be tried
};

Client::Client(ClientOptions options) : options_(std::move(options)) {
  http_ =
      options_.HTTP ? options_.HTTP : std::make_shared<base::HttpClient>(base::NewCurlTransport());
}

std::string Client::Last() const {
  std::lock_guard lock(mu_);
  return last_;
}

base::Clock& Client::clock() const { return options_.Now ? *options_.Now : base::RealClock(); }
base::TimePoint Client::now() const { return clock().Now(); }

std::vector<Node> Client::order() const {
  // Last() copies the ID under the lock and releases it before the nodes are arranged.
  const std::string last = Last();
  return Order(options_.Nodes, last);
}

void Client::answered(const Node& node) const {
  std::lock_guard lock(mu_);
  last_ = node.ID;
}

base::Result<Client::Answer> Client::call(const base::Context& ctx, const std::vector<Node>& nodes,
                                          const Request& request) const {
  base::Error lastFailure;
  for (const Node& node : nodes) {
    Sent sent = send(ctx, node, request);
    if (!sent.next) {
      // A refusal with a code counts as an answer too, while the error for an unreadable body has
      // no code and leaves last_ as it was.
      if (sent.result || !Code(sent.result.error()).empty()) answered(node);
      if (!sent.result) return base::Fail(sent.result.error());
      return Answer{.node = node, .body = std::move(*sent.result)};
    }
    lastFailure = sent.result.error();
    // Once the caller's context has ended no further node is tried, and its error replaces the
    // node's.
    if (ctx.Done()) return base::Fail(ctx.Err());
  }
  if (nodes.empty()) return base::Fail(ErrNoAnswer());
  // Wrapping keeps the failure testable as ErrNoAnswer while the text gains the last node's
  // message, as in "cloud: no node answered (cloud: 503 busy)".
  return base::Fail(base::Error::Wrapping(
      fmt::format("{} ({})", ErrNoAnswer().Message(), lastFailure.Message()), ErrNoAnswer()));
}

Client::Sent Client::send(const base::Context& ctx, const Node& node,
                          const Request& request) const {
  const base::Duration wait = options_.Wait > base::Duration::zero() ? options_.Wait : kDefaultWait;
  // The limit is for this node alone and spans reading the body, since cancel() comes only after
  // ReadUpTo.
  auto [limited, cancel] = base::WithTimeout(ctx, wait);
  base::HttpRequest http;
  http.method = request.method;
  http.url = node.API + request.path;
  http.headers.Set("Content-Type", "application/json");
  // An absent body is signed as the empty string; otherwise the same bytes are sent and signed.
  const std::string body = request.body.value_or(std::string());
  if (request.body) http.body = base::NewBytesBody(body);
  if (request.signer) {
    base::Result<std::string> random = base::RandomBytes(kNonceBytes);
    if (!random) {
      cancel();
      return {.result = base::Fail(random.error())};
    }
    const std::string nonce = base::base64::Encode(*random, base::base64::kRawURL);
    const std::string timestamp = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count());
    base::Result<std::string> signature =
        SignMessage(request.signer->Key,
                    SignedString(node.ID, request.method, request.path, timestamp, nonce, body));
    if (!signature) {
      cancel();
      return {.result = base::Fail(signature.error())};
    }
    http.headers.Set("X-Kuvo-Device", request.signer->Device);
    http.headers.Set("X-Kuvo-Timestamp", timestamp);
    http.headers.Set("X-Kuvo-Nonce", nonce);
    http.headers.Set("X-Kuvo-Signature", base::base64::Encode(*signature, base::base64::kStd));
  }

  base::Result<base::HttpResponse> reply = http_->Do(limited, std::move(http));
  if (!reply) {
    cancel();
    // ctx is the caller's and limited is this attempt's, so a mere timeout here leaves ctx live
    // and lets the next node be tried.
    if (ctx.Done()) return {.result = base::Fail(ctx.Err())};
    return {.result = base::Fail(reply.error()), .next = true};
  }
  base::Result<std::string> bytes = base::ReadUpTo(*reply->body, kMaxReply);
  reply->body->Close();
  cancel();
  if (!bytes) {
    if (ctx.Done()) return {.result = base::Fail(ctx.Err())};
    return {.result = base::Fail(bytes.error()), .next = true};
  }
  const int status = reply->status;
  if (status == 502 || status == 503 || status == 504) {
    return {
        .result = base::Fail(NewError({.Status = status, .Code = refusalMembers(*bytes).first})),
        .next = true};
  }
  if (status >= 200 && status <= 299) {
    // An empty body skips the check, so a caller that needs a member has to test for it.
    if (request.record && !bytes->empty()) {
      base::Result<base::Json> doc = base::ParseJSON(*bytes);
      if (!doc || !doc->is_object()) {
        return {.result = base::Fail(base::Errorf("cloud: unreadable answer from {}", node.ID))};
      }
    }
    return {.result = std::move(*bytes)};
  }
  auto [code, named] = refusalMembers(*bytes);
  // Without a code call() would not count the node as having answered, so the status stands in: a
  // bare 404 gets the code "404".
  if (code.empty()) code = std::to_string(status);
  return {.result = base::Fail(NewError({.Status = status, .Code = code, .Node = named}))};
}

}  // namespace kuvo::cloud
