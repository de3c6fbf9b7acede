// The upload against the loopback report endpoint: what is sent, how each
// status is sorted, the size limit, and which failures move on to the next
// endpoint.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "apps/mac/internal/report/clean.h"
#include "apps/mac/internal/report/report.h"
#include "base/http.h"
#include "base/http_curl.h"
#include "standin/reports/endpoint.h"

namespace kuvo::report {
namespace {

using standin::reports::Endpoint;

// Starts a loopback endpoint that gives this answer. A bare start() has to give one that Send
// takes as success, since the tests use it as the endpoint that works. The caller owns the
// endpoint, and its port is served only while the pointer lives.
std::unique_ptr<Endpoint> start(standin::reports::Answer answer = {}) {
  base::Result<std::unique_ptr<Endpoint>> endpoint = Endpoint::Start();
  EXPECT_TRUE(endpoint) << endpoint.error().Message();
  (*endpoint)->SetAnswer(std::move(answer));
  return std::move(*endpoint);
}

// An endpoint nobody listens on: the port of an endpoint already stopped.
std::string closedEndpoint() { return start()->URL(); }

// Model, Message and Log stay empty, so the encoding holds "model":"" and no message or log key.
// Calls give equal reports, which lets a test encode a second one to compare with what arrived.
Report crash() {
  return Report{.Kind = "crash",
                .App = "kuvo 1.2.3 (abc) darwin/arm64",
                .OS = "macOS 15.1",
                .Files = {{.Name = "20261215-crash.log", .Text = "goroutine 1 [running]:"}}};
}

TEST(Report, EncodesItsKeysInOrderAndLeavesOutEmptyOptionalOnes) {
  Report full{.Kind = "feedback",
              .App = "a",
              .OS = "o",
              .Model = "m",
              .Message = "<hi>",
              .Files = {{.Name = "n", .Text = "t"}},
              .Log = "l"};
  EXPECT_EQ(*EncodeReport(full),
            R"({"kind":"feedback","app":"a","os":"o","model":"m","message":"\u003chi\u003e",)"
            R"("files":[{"name":"n","text":"t"}],"log":"l"})");
  // The system values stay even when empty; the optional ones go.
  EXPECT_EQ(*EncodeReport({.Kind = "crash", .App = "a"}),
            R"({"kind":"crash","app":"a","os":"","model":""})");
}

TEST(Send, PostsTheReportAsJSONWithItsHeaders) {
  std::unique_ptr<Endpoint> endpoint = start();
  ASSERT_TRUE(Send(base::Background(), endpoint->URL(), crash()));
  std::vector<standin::reports::Received> got = endpoint->Requests();
  // One request for one Send: a silent repeat would show here as a second entry.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].path, "/v1/reports");
  EXPECT_EQ(got[0].headers["content-type"], "application/json");
  EXPECT_EQ(got[0].headers["user-agent"], "Kuvo");
  EXPECT_EQ(got[0].body, *EncodeReport(crash()));
}

TEST(Send, SortsEveryStatusIntoItsKind) {
  // The rows cover the edges of fromStatus: only 200 is a success, so 201 and 204 are refusals;
  // 404 and 405 count as unreachable although they lie below 500; 503 is told apart from its
  // neighbours 502 and 504.
  const struct {
    int status;
    const base::Error* kind;  // null: success
  } cases[] = {
      {200, nullptr},        {201, &ErrRejected()},    {204, &ErrRejected()},
      {301, &ErrRejected()}, {302, &ErrRejected()},    {400, &ErrRejected()},
      {403, &ErrRejected()}, {404, &ErrUnreachable()}, {405, &ErrUnreachable()},
      {429, &ErrTooMany()},  {500, &ErrUnreachable()}, {502, &ErrUnreachable()},
      {503, &ErrBusy()},     {504, &ErrUnreachable()},
  };
  std::unique_ptr<Endpoint> endpoint = start();
  for (const auto& c : cases) {
    // A redirect's target would also answer 200: it must not be followed.
    endpoint->SetAnswer({.status = c.status, .location = endpoint->URL() + "/elsewhere"});
    // The endpoint is shared by the cases and its list keeps growing, so the count is taken
    // relative to this. A followed redirect would add a second request, for /elsewhere, and make
    // it before + 2.
    const size_t before = endpoint->Requests().size();
    base::Result<void> sent = Send(base::Background(), endpoint->URL(), crash());
    EXPECT_EQ(endpoint->Requests().size(), before + 1) << c.status;
    if (c.kind == nullptr) {
      EXPECT_TRUE(sent) << c.status << " " << sent.error().Message();
      continue;
    }
    ASSERT_FALSE(sent) << c.status;
    EXPECT_TRUE(base::Is(sent.error(), *c.kind)) << c.status << " " << sent.error().Message();
    // The detail is the bare status, so 502 reads "report: the relay could not be reached: 502".
    EXPECT_EQ(sent.error().Message(), c.kind->Message() + ": " + std::to_string(c.status));
  }
}

TEST(Send, NoAnswerIsUnreachableWithTheFailureAndAMalformedURLIsItsOwnError) {
  base::Result<void> refused = Send(base::Background(), closedEndpoint(), crash());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(base::Is(refused.error(), ErrUnreachable()));
  // The 2 is the ": " between the kind and its detail; being longer than that means some detail
  // really follows.
  EXPECT_GT(refused.error().Message().size(), ErrUnreachable().Message().size() + 2);
  // The client's words reach the log's cleaned form.
  EXPECT_EQ(cleanLogErr(refused.error().Message()),
            "report: the relay could not be reached (connection refused)")
      << refused.error().Message();

  // SendOver hands this error on unchanged instead of wrapping it as unreachable, so SendFirst
  // would stop at such an address and not try the next one.
  base::Result<void> malformed = Send(base::Background(), "not a url", crash());
  ASSERT_FALSE(malformed);
  EXPECT_TRUE(base::Is(malformed.error(), base::ErrHttpInvalidRequest()));
  EXPECT_FALSE(base::Is(malformed.error(), ErrUnreachable()));
}

TEST(Send, ALimitSizedReportIsSentAndOneByteMoreIsRefusedUnsent) {
  Report report = crash();
  report.Log = "x";
  // The size of the encoding without the log's text. One x is needed to measure it, because an
  // empty Log drops its key and quotes too. An x is not escaped, so each one added below is one
  // byte more.
  const size_t bare = EncodeReport(report)->size() - 1;
  report.Log.assign(kMaxReportBytes - bare, 'x');
  ASSERT_EQ(EncodeReport(report)->size(), kMaxReportBytes);

  std::unique_ptr<Endpoint> first = start();
  std::unique_ptr<Endpoint> second = start();
  ASSERT_TRUE(Send(base::Background(), first->URL(), report));
  EXPECT_EQ(first->Requests().at(0).body.size(), kMaxReportBytes);

  // Now the encoding is one byte over the limit, 2097152 + 1, which is the number in the message
  // below.
  report.Log += "x";
  base::Result<void> tooBig = SendFirst(base::Background(), {first->URL(), second->URL()}, report);
  ASSERT_FALSE(tooBig);
  EXPECT_TRUE(base::Is(tooBig.error(), ErrRejected()));
  EXPECT_EQ(tooBig.error().Message(), "report: the relay did not take it: 2097153 bytes");
  // The single request is the accepted one from above. The size is checked before a request is
  // built, and the refusal is not an unreachable kind, so the second endpoint is not asked either.
  EXPECT_EQ(first->Requests().size(), 1u);
  EXPECT_TRUE(second->Requests().empty());
}

// A transport that counts the reply bytes its caller read.
class CountingTransport : public base::HttpTransport {
 public:
  // The sum over the replies of this transport. The bodies keep a reference to it, so the
  // transport must outlive them.
  std::atomic<size_t> read{0};

  base::Result<base::HttpResponse> RoundTrip(const base::Context& ctx,
                                             base::HttpRequest request) override {
    base::Result<base::HttpResponse> reply = inner_->RoundTrip(ctx, std::move(request));
    // The wrapper takes over the real body, and a failed exchange passes through as it is.
    if (reply) reply->body = std::make_unique<Counted>(std::move(reply->body), read);
    return reply;
  }

 private:
  // Forwards to the real body and counts only the bytes of reads that succeeded.
  class Counted : public base::HttpBody {
   public:
    Counted(std::unique_ptr<base::HttpBody> inner, std::atomic<size_t>& read)
        : inner_(std::move(inner)), read_(read) {}
    base::Result<size_t> Read(std::span<char> buffer) override {
      base::Result<size_t> n = inner_->Read(buffer);
      if (n) read_ += *n;
      return n;
    }
    void Close() override { inner_->Close(); }

   private:
    std::unique_ptr<base::HttpBody> inner_;
    std::atomic<size_t>& read_;
  };
  std::shared_ptr<base::HttpTransport> inner_ = base::NewCurlTransport();
};

TEST(Send, ReadsAtMost512BytesOfALongAnswer) {
  std::unique_ptr<Endpoint> endpoint = start({.body = std::string(4 << 20, 'a')});
  auto counting = std::make_shared<CountingTransport>();
  // SendOver is called directly because Send makes its own transport and leaves no place for the
  // counting one. The answer is 4 MiB, so stopping at 512 can only come from the caller's limit.
  ASSERT_TRUE(detail::SendOver(base::Background(), counting, endpoint->URL(), crash()));
  EXPECT_EQ(counting->read.load(), 512u);
}

TEST(SendFirst, MovesOnOnlyFromAnEndpointNotReached) {
  const struct {
    int status;  // of the first endpoint; 0: nobody listens there
    bool secondTried;
    const base::Error* kind;  // of the result; null: success
  } cases[] = {
      {0, true, nullptr},           {404, true, nullptr},        {405, true, nullptr},
      {502, true, nullptr},         {429, false, &ErrTooMany()}, {503, false, &ErrBusy()},
      {400, false, &ErrRejected()},
  };
  for (const auto& c : cases) {
    // In the row with status 0 this endpoint is started but not asked; a closed address takes its
    // place.
    std::unique_ptr<Endpoint> first = start({.status = c.status});
    std::unique_ptr<Endpoint> second = start();
    const std::string firstURL = c.status == 0 ? closedEndpoint() : first->URL();
    base::Result<void> sent = SendFirst(base::Background(), {firstURL, second->URL()}, crash());
    // The second endpoint answers with success, so the rows that reach it end well and the others
    // keep the first one's error.
    EXPECT_EQ(second->Requests().size(), c.secondTried ? 1u : 0u) << c.status;
    if (c.kind == nullptr) {
      EXPECT_TRUE(sent) << c.status << " " << sent.error().Message();
    } else {
      ASSERT_FALSE(sent) << c.status;
      EXPECT_TRUE(base::Is(sent.error(), *c.kind)) << c.status;
    }
  }
}

TEST(SendFirst, EveryEndpointUnreachedGivesTheLastFailureAndNoneGivesNowhereToSend) {
  std::unique_ptr<Endpoint> busy = start({.status = 502});
  // Both attempts fail as unreachable but with different details; the 502 in the message shows
  // that the later failure replaced the earlier one.
  base::Result<void> all = SendFirst(base::Background(), {closedEndpoint(), busy->URL()}, crash());
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().Message(), "report: the relay could not be reached: 502");

  // With no endpoints the loop does not run, and the result it was prepared with comes back.
  base::Result<void> none = SendFirst(base::Background(), {}, crash());
  ASSERT_FALSE(none);
  EXPECT_TRUE(base::Is(none.error(), ErrUnreachable()));
  EXPECT_EQ(none.error().Message(), "report: the relay could not be reached: nowhere to send");
}

TEST(SendFirst, CancellingDuringTheFirstAttemptTriesNoOther) {
  std::unique_ptr<Endpoint> first = start({.silent = true});
  std::unique_ptr<Endpoint> second = start();
  auto [ctx, cancel] = base::WithCancel(base::Background());
  // The cancel waits until the request has arrived, so it falls within the first attempt and not
  // before it. The thread has its own copy of cancel.
  std::thread canceller([&, cancel = cancel] {
    first->WaitForRequests(1);
    cancel();
  });
  base::Result<void> sent = SendFirst(ctx, {first->URL(), second->URL()}, crash());
  // Joined before the first ASSERT: that one leaves the test when it fails, and destroying a
  // thread that is still joinable ends the process.
  canceller.join();
  ASSERT_FALSE(sent);
  // An unreachable kind alone would move on to the second endpoint; it is the look at ctx.Done()
  // in SendFirstOver that stops it here.
  EXPECT_TRUE(base::Is(sent.error(), ErrUnreachable()));
  EXPECT_NE(sent.error().Message().find("canceled"), std::string::npos) << sent.error().Message();
  EXPECT_TRUE(second->Requests().empty());
}

}  // namespace
}  // namespace kuvo::report
