// What the account service answers: every call of the account client, its
// answer served by a transport that gives the input's status and body. The
// first byte picks the call, the second the status; the rest is the body.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "apps/mac/internal/cloud/client.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "base/http.h"
#include "base/http_body.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

// Serves its bytes over successive reads. at_ never passes bytes_.size(), so the subtraction in
// Read cannot wrap around.
class StringBody final : public base::HttpBody {
 public:
  explicit StringBody(std::string bytes) : bytes_(std::move(bytes)) {}
  base::Result<size_t> Read(std::span<char> buffer) override {
    // A ten-byte body read through a four-byte buffer gives 4, 4 and 2 bytes, then 0 on each read
    // after that.
    size_t n = std::min(buffer.size(), bytes_.size() - at_);
    std::memcpy(buffer.data(), bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  // Moving to the end makes any read after closing return 0 instead of leftover bytes.
  void Close() override { at_ = bytes_.size(); }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// Every request gets the same answer.
class Answering final : public base::HttpTransport {
 public:
  Answering(int status, std::string body) : status_(status), body_(std::move(body)) {}
  base::Result<base::HttpResponse> RoundTrip(const base::Context&, base::HttpRequest) override {
    base::HttpResponse reply;
    reply.status = status_;
    reply.headers.Set("Content-Type", "application/json");
    reply.contentLength = static_cast<int64_t>(body_.size());
    // Reading uses a body up, so each request gets a new one with its own copy of the bytes; a
    // call that sends several requests sees the full body each time.
    reply.body = std::make_unique<StringBody>(body_);
    return reply;
  }

 private:
  int status_;
  std::string body_;
};

// Picked by the second byte modulo the size: 13 gives index 1, so 201. Reordering or adding
// entries changes what existing inputs replay.
constexpr std::array kStatuses = {200, 201, 204, 400, 401, 403, 404, 409, 410, 429, 500, 503};

// The key is generated on the first call and kept for the process, so later inputs don't pay for
// it again.
const zibapi::DeviceKey& deviceKey() {
  static const zibapi::DeviceKey key = [] {
    base::Result<zibapi::DeviceKey> made = zibapi::GenerateKey();
    if (!made) base::Fatal("fuzz cloud: " + made.error().Message());
    return std::move(*made);
  }();
  return key;
}

}  // namespace

std::string cloudReply(std::string_view input) {
  if (input.size() < 2) return "";
  // Through unsigned char, byte 0xFF is 255 and picks case 3 (255 % 14); a signed char would give
  // a negative remainder and land in the default.
  const auto call = static_cast<unsigned char>(input[0]);
  const int status = kStatuses[static_cast<unsigned char>(input[1]) % kStatuses.size()];
  auto transport = std::make_shared<Answering>(status, std::string(input.substr(2)));
  cloud::Client client({.Nodes = {{.ID = "intl", .API = "https://intl.example"}},
                        .HTTP = std::make_shared<base::HttpClient>(transport)});
  const base::Context ctx = base::Background();
  const cloud::Signer signer{.Device = "dev_1", .Key = deviceKey()};
  const cloud::NewDevice device{.Name = "Mac", .Key = deviceKey(), .Invite = ""};
  // Built by hand, so the finishing calls run without a start call having to succeed first.
  const cloud::Flow flow{.Node = client.Nodes()[0], .ID = "flow_1", .Kind = "email"};
  // Remainder 13 takes the default branch. A new case needs a larger modulus, or it is never
  // reached.
  switch (call % 14) {
    case 0:
      (void)client.Methods(ctx);
      break;
    case 1:
      (void)client.StartCode(ctx, "a@example.com");
      break;
    case 2:
      (void)client.FinishCode(ctx, flow, "123456", device);
      break;
    case 3:
      (void)client.OAuthStart(ctx, "github");
      break;
    case 4:
      (void)client.OAuthFinish(ctx, flow, "result", device);
      break;
    case 5: {
      base::Result<cloud::DeviceCode> code = client.StartDeviceCode(ctx, device);
      if (code && code->Interval < base::Duration::zero())
        return "a device code asks to poll at a negative interval";
      break;
    }
    case 6: {
      // Approving needs what showing returned, so it runs only when that succeeded, and is
      // answered with the same status and body.
      base::Result<cloud::Asking> asking = client.ShowDeviceCode(ctx, signer, "ABCD-EFGH");
      if (asking) (void)client.ApproveDeviceCode(ctx, signer, "ABCD-EFGH", *asking);
      break;
    }
    case 7:
      (void)client.Account(ctx, signer);
      break;
    case 8:
      (void)client.Devices(ctx, signer);
      break;
    case 9:
      (void)client.Rename(ctx, signer, "dev_2", "Other Mac");
      break;
    case 10:
      (void)client.Revoke(ctx, signer, "dev_2");
      break;
    case 11:
      (void)client.Enroll(ctx, signer);
      break;
    case 12:
      (void)client.MakeInvite(ctx, signer, 7, "note");
      break;
    default:
      (void)client.Invites(ctx, signer);
      break;
  }
  // A call that returns an error also ends here: refusing an answer is an accepted outcome.
  return "";
}

}  // namespace kuvo::fuzz::detail
