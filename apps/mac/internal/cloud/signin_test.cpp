// The three ways of signing in and the approving side, against the stand-in
// service.

#include "apps/mac/internal/cloud/signin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "apps/mac/internal/cloud/client.h"
#include "apps/mac/internal/cloud/cloud_test_support.h"
#include "base/http_curl.h"
#include "base/json.h"

namespace kuvo::cloud {
namespace {

using namespace std::chrono_literals;
using testing::ServiceFixture;

// Each call generates a new key, so every call stands for a different device.
NewDevice newMac(std::string invite = {}) {
  return NewDevice{.Name = "New Mac", .Key = *zibapi::GenerateKey(), .Invite = std::move(invite)};
}

TEST_F(ServiceFixture, EmailCodeSignsInAndAnInviteOfSpacesIsNotSent) {
  std::unique_ptr<Client> client = NewClient();
  base::Result<Flow> flow = client->StartCode(base::Background(), "  bob@example.com ");
  ASSERT_TRUE(flow) << flow.error().Message();
  EXPECT_EQ(flow->To, "bob@example.com");
  EXPECT_EQ(flow->Node.ID, "cn");
  EXPECT_EQ(flow->Resend, 60);

  const NewDevice device = newMac("   ");
  // The wrong code is tried first on purpose: the same flow must still accept the right one
  // afterwards.
  base::Result<Login> wrong = client->FinishCode(base::Background(), *flow, "000000x", device);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(Code(wrong.error()), "bad-code");
  // The leading space stands for a sloppy paste; FinishCode trims it.
  base::Result<Login> login = client->FinishCode(
      base::Background(), *flow, " " + service_->EmailCode("bob@example.com"), device);
  ASSERT_TRUE(login) << login.error().Message();
  EXPECT_TRUE(login->New);
  EXPECT_FALSE(login->Account.empty());
  // The last request "cn" received is the successful finish, so this is the body with the device
  // description.
  const base::Json sent = base::Json::parse(service_->ReceivedBy("cn").back().body);
  EXPECT_EQ(sent["device"]["platform"], "mac");
  EXPECT_FALSE(sent["device"].contains("invite"));
  // A flow started on "cn" is finished there; the other node sees neither step.
  EXPECT_TRUE(service_->ReceivedBy("intl").empty());
}

TEST_F(ServiceFixture, BrowserSignInFollowsTheProvidersRedirect) {
  std::unique_ptr<Client> client = NewClient();
  base::Result<Flow> flow = client->OAuthStart(base::Background(), "github");
  ASSERT_TRUE(flow) << flow.error().Message();
  EXPECT_EQ(flow->Node.ID, "intl");

  // A separate plain HTTP client plays the browser. It must hand back the 302 itself, because the
  // Location header holds the application's link, which HTTP cannot follow.
  base::HttpClient browser(base::NewCurlTransport());
  base::HttpRequest page;
  page.url = flow->URL;
  base::Result<base::HttpResponse> redirect = browser.Do(base::Background(), std::move(page));
  ASSERT_TRUE(redirect);
  EXPECT_EQ(redirect->status, 302);
  base::Result<std::string> result = OAuthResult(redirect->headers.Get("Location"));
  ASSERT_TRUE(result) << result.error().Message();
  base::Result<Login> login = client->OAuthFinish(base::Background(), *flow, *result, newMac());
  ASSERT_TRUE(login) << login.error().Message();
  EXPECT_TRUE(login->New);

  // With just the first node configured there is no "intl" to ask, so the refusal is made without
  // a request.
  Client withoutIntl({.Nodes = {nodes_[0]}});
  base::Result<Flow> none = withoutIntl.OAuthStart(base::Background(), "google");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(), "cloud: 404 method");
  // Counts the whole test, so it also shows that the successful browser flow never touched "cn".
  EXPECT_EQ(service_->ReceivedBy("cn").size(), 0u);
}

TEST(SignIn, OAuthResultTable) {
  // One column holds either the decoded result or the error message. The rows with a repeated "r"
  // and with "error" beside "r" pin down which one wins; "kuvo:/login" fails because there "login"
  // is a path, neither host nor opaque part.
  const struct {
    const char* link;
    const char* outcome;
  } cases[] = {
      {"kuvo://login?r=abc", "abc"},
      {"kuvo:login?r=abc%20d", "abc d"},
      {"kuvo:login/?r=x&r=y", "x"},
      {"kuvo:/login?r=x", "cloud: not a sign-in link"},
      {"kuvo://login?error=provider", "cloud: 400 provider"},
      {"kuvo://login?error=flow-gone&r=x", "cloud: 400 flow-gone"},
      {"kuvo://login?error=other", "cloud: not a sign-in link"},
      {"kuvo://login", "cloud: the sign-in link has no result"},
      {"kuvo://logout?r=abc", "cloud: not a sign-in link"},
      {"https://login?r=abc", "cloud: not a sign-in link"},
  };
  for (const auto& c : cases) {
    base::Result<std::string> result = OAuthResult(c.link);
    EXPECT_EQ(result ? *result : result.error().Message(), c.outcome) << c.link;
  }
}

TEST_F(ServiceFixture, DeviceCodeIsApprovedByASignedInMac) {
  std::unique_ptr<Client> approver = NewClient();
  const Signer signer = SignIn(*approver, "carol@example.com");

  base::FakeClock clock;
  // The client that polls runs on the fake clock, so its expiry and its waits move only when the
  // test advances it.
  std::unique_ptr<Client> fresh = NewClient(base::Duration::zero(), &clock);
  base::Result<DeviceCode> code = fresh->StartDeviceCode(base::Background(), newMac());
  ASSERT_TRUE(code) << code.error().Message();
  EXPECT_EQ(code->Interval, 1s);  // the service said 0
  EXPECT_EQ(*code->Expires, clock.Now() + 600s);

  // The first poll meets a node that does not answer; it is retried.
  service_->ScriptNode(code->Node.ID, {.path = "/v1/auth/device/poll", .status = 503});
  // Counts the poll requests that reached the issuing node, including the one scripted to fail;
  // each match adds 1.
  auto polls = [&] {
    int n = 0;
    for (const auto& seen : service_->ReceivedBy(code->Node.ID))
      n += seen.path == "/v1/auth/device/poll";
    return n;
  };
  // DeviceCodeLogin blocks in its wait between polls, so it runs on another thread while this one
  // advances the clock and approves.
  auto login = std::async(std::launch::async,
                          [&] { return fresh->DeviceCodeLogin(base::Background(), *code); });
  // Waits until the login sleeps on the clock. Advancing earlier could pass before the sleep
  // begins, and the login would then wait for a step that never comes.
  clock.BlockUntilPending(1);
  EXPECT_EQ(polls(), 1);
  // Exactly the poll interval, so one advance releases one more poll.
  clock.Advance(1s);
  clock.BlockUntilPending(1);
  EXPECT_EQ(polls(), 2);  // answered "pending"

  base::Result<Asking> asking =
      approver->ShowDeviceCode(base::Background(), signer, code->UserCode);
  ASSERT_TRUE(asking) << asking.error().Message();
  EXPECT_EQ(asking->Name, "New Mac");
  // Approved while the login is still asleep, so the third poll is the first that can find the
  // approval.
  ASSERT_TRUE(approver->ApproveDeviceCode(base::Background(), signer, code->UserCode, *asking));
  // No wait for a sleeper is needed here: the login has been asleep since the second poll.
  clock.Advance(1s);
  base::Result<Login> done = login.get();
  ASSERT_TRUE(done) << done.error().Message();
  // Both sides must name the same device: the one that polled and the one the approver was shown.
  EXPECT_EQ(done->Device, asking->Device);
  EXPECT_EQ(polls(), 3);

  // A code past its expiry sends nothing more.
  DeviceCode expired = *code;
  // One second in the past, so the expiry test fires before the first poll and the count below
  // stays at 3.
  expired.Expires = clock.Now() - 1s;
  base::Result<Login> gone = fresh->DeviceCodeLogin(base::Background(), expired);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().Message(), "cloud: 410 flow-gone");
  EXPECT_EQ(polls(), 3);
}

TEST_F(ServiceFixture, DeviceCodeLifeAndPollPaceAreHeldToSaneRanges) {
  base::FakeClock clock;
  std::unique_ptr<Client> fresh = NewClient(base::Duration::zero(), &clock);
  struct Case {
    const char* expiresIn;
    const char* interval;
    base::Duration life;
    base::Duration pace;
  };
  // The rows cover an ordinary reply, negatives, the 64-bit extremes and values one past each
  // upper bound: 86401 gives 24 h and 301 gives 5 min.
  for (const Case& c : std::vector<Case>{
           {"900", "5", 900s, 5s},
           {"-100", "-5", 0s, 1s},
           // Past what nanoseconds hold: a storm of polls before.
           {"9223372037", "9223372037", 24h, 5min},
           {"9223372036854775807", "9223372036854775807", 24h, 5min},
           {"-9223372036854775808", "-9223372036854775808", 0s, 1s},
           {"86401", "301", 24h, 5min},
       }) {
    SCOPED_TRACE(fmt::format("expiresIn {} interval {}", c.expiresIn, c.interval));
    // Scripted anew for each row. The numbers go in as raw digits, so the extremes meet the same
    // JSON reading as a real reply.
    service_->ScriptNode(
        "cn", {.path = "/v1/auth/device/start",
               .body = fmt::format(
                   R"({{"deviceCode":"dc","userCode":"UC","expiresIn":{},"interval":{}}})",
                   c.expiresIn, c.interval)});
    base::Result<DeviceCode> code = fresh->StartDeviceCode(base::Background(), newMac());
    ASSERT_TRUE(code) << code.error().Message();
    EXPECT_EQ(code->Interval, c.pace);
    // The fake clock stands still between the request and this line, so the expiry can be compared
    // exactly.
    EXPECT_EQ(*code->Expires, clock.Now() + c.life);
  }
}

TEST_F(ServiceFixture, ShowingAndApprovingACodeElsewhere) {
  // Given a wait of its own because one node below never answers, and the client has to give up on
  // it.
  std::unique_ptr<Client> client = NewClient(testing::kSilentNodeWait);
  const Signer signer = SignIn(*client, "dan@example.com");

  // Not found on the first node, silent on the second: it may live there.
  service_->ScriptNode(
      "cn", {.path = "/v1/auth/device/show", .status = 404, .body = R"({"error":"not-found"})"});
  service_->ScriptNode("intl", {.path = "/v1/auth/device/show", .silent = true});
  base::Result<Asking> silent = client->ShowDeviceCode(base::Background(), signer, "ABCD1234");
  ASSERT_FALSE(silent);
  // The silence must win over the earlier "not-found", or the user would be told that a code which
  // may exist does not.
  EXPECT_TRUE(base::Is(silent.error(), ErrNoAnswer()));

  // Not found anywhere: the last node's refusal.
  base::Result<Asking> missing = client->ShowDeviceCode(base::Background(), signer, "ABCD1234");
  ASSERT_FALSE(missing);
  EXPECT_FALSE(base::Is(missing.error(), ErrNoAnswer()));
  EXPECT_EQ(Code(missing.error()), "not-found");

  // An approval that names another device fails.
  base::Result<DeviceCode> code = NewClient()->StartDeviceCode(base::Background(), newMac());
  ASSERT_TRUE(code);
  base::Result<Asking> asking = client->ShowDeviceCode(base::Background(), signer, code->UserCode);
  ASSERT_TRUE(asking) << asking.error().Message();
  // Only the approval reply is replaced; the code and the shown device are real, so the differing
  // id is the sole reason for the failure.
  service_->ScriptNode(asking->Node.ID,
                       {.path = "/v1/auth/device/approve", .body = R"({"device":"dev-other"})"});
  base::Result<void> approved =
      client->ApproveDeviceCode(base::Background(), signer, code->UserCode, *asking);
  ASSERT_FALSE(approved);
  EXPECT_EQ(approved.error().Message(), "cloud: the node approved another device");
}

TEST_F(ServiceFixture, ACodeWhoseAskingDeviceIsUnnamedIsNeitherShownNorApproved) {
  std::unique_ptr<Client> client = NewClient();
  const Signer signer = SignIn(*client, "eli@example.com");
  base::Result<DeviceCode> code = NewClient()->StartDeviceCode(base::Background(), newMac());
  ASSERT_TRUE(code);
  // Counts approval requests at the issuing node, to tell a refusal made by the client from one
  // made after asking.
  auto approvals = [&] {
    int n = 0;
    for (const auto& seen : service_->ReceivedBy(code->Node.ID))
      n += seen.path == "/v1/auth/device/approve";
    return n;
  };

  // The node shows who asks but not which device: nothing to check an
  // approval against.
  service_->ScriptNode(code->Node.ID, {.path = "/v1/auth/device/show",
                                       .body = R"({"kind":"client","name":"New Mac"})"});
  base::Result<Asking> unnamed = client->ShowDeviceCode(base::Background(), signer, code->UserCode);
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().Message(), "cloud: the node did not say which device asks");

  // An unnamed asking device is not approved, whatever the node would say.
  service_->ScriptNode(code->Node.ID, {.path = "/v1/auth/device/approve", .body = R"({})"});
  // The Asking is built by hand without a Device, since ShowDeviceCode would not return one like
  // it.
  base::Result<void> approved = client->ApproveDeviceCode(
      base::Background(), signer, code->UserCode, Asking{.Node = code->Node, .Name = "New Mac"});
  ASSERT_FALSE(approved);
  EXPECT_EQ(approved.error().Message(), "cloud: the node did not say which device asks");
  // Zero requests show that the client refused on its own and that the scripted reply was never
  // used.
  EXPECT_EQ(approvals(), 0);
}

}  // namespace
}  // namespace kuvo::cloud
