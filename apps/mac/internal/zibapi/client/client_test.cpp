/*
 * Runs the client against a scripted local HTTP server and checks both what it returns and what
 * the server received. Most tests use the ClientTest fixture: they script an answer, send a
 * request through get or a public call, then look at the result and the recorded requests. Tests
 * of retry waits run on a fake clock that the test thread advances while the request runs on
 * another thread. The rest call helpers such as pairingOrigin, responseError and validClientID
 * directly, without a server.
 */
#include "apps/mac/internal/zibapi/client/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/client/scripted_server_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/origin.h"

namespace kuvo::zibapi {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedServer;

// Answers every request with this status, body and headers.
ScriptedServer::Handler answer(int status, std::string body,
                               std::vector<std::pair<std::string, std::string>> headers = {}) {
  // Captures by copy because the server calls the handler after answer() has returned and its
  // parameters are gone.
  return [=](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    for (const auto& [name, value] : headers) res.set_header(name, value);
    res.set_content(body, "application/json");
  };
}

// Joins a client, its signer and a server for one test. The client and signer_ share one Signer,
// so a test can change the signer after construction and the next request shows it. Members are
// destroyed in reverse order, which ends the client before the server it talks to.
class ClientTest : public ::testing::Test {
 protected:
  ClientTest() {
    signer_ = NewSigner(*GenerateKey());
    signer_->DeviceID = "dev-1";
    client_ = std::move(*NewClient(server_.Origin(), signer_));
  }

  base::Result<detail::Reply> get(const base::Context& ctx,
                                  const detail::RequestOptions& options = {}) {
    // Goes straight to perform, so tests see the raw reply and can set any option without a record
    // being decoded.
    return detail::perform(*client_, ctx, "GET", "/api/x", nullptr, options);
  }

  // Runs a GET on a context that lives on the fake clock and returns the
  // waits between its attempts, as the clock saw them, and its result.
  std::pair<std::vector<base::Duration>, base::Result<detail::Reply>> waitsOf(
      const detail::RequestOptions& options, size_t expectedWaits) {
    // The timeout is there to tie the context to fake_. It must lie beyond all the waits of a test
    // together, at most three of 60 s here, or advancing the clock would end the context.
    auto [ctx, cancel] = base::WithTimeout(base::Background(), 24h, &fake_);
    // Needs its own thread: the call blocks in its retry wait until this thread moves the clock.
    auto call = std::async(std::launch::async, [&, ctx = ctx] { return get(ctx, options); });
    std::vector<base::Duration> waits;
    for (size_t i = 0; i < expectedWaits; ++i) {
      // With only the deadline pending, AdvanceToNext would jump the full 24 hours and end the
      // context, so the retry wait has to be registered first.
      fake_.BlockUntilPending(2);  // the context's deadline and the wait
      waits.push_back(fake_.AdvanceToNext());
    }
    // Returns only if expectedWaits was high enough; a further wait would block here, as nobody
    // advances the clock any more.
    base::Result<detail::Reply> result = call.get();
    cancel();
    return {waits, std::move(result)};
  }

  ScriptedServer server_;
  base::FakeClock fake_;
  std::shared_ptr<Signer> signer_;
  std::unique_ptr<Client> client_;
};

// Gives null when the error is not an engine Error, so tests that are unsure of the kind check the
// pointer before reading it.
const Error* engineError(const base::Error& err) { return base::As<Error>(err); }

// The scheme is lowercased, the host keeps its case, and a single trailing "/" is dropped. A path,
// a query, a fragment, user info, an empty host or a port that is not a number refuses the
// address, as does any scheme but http and https.
TEST(Origin, NormalisesOrRefusesBaseAddresses) {
  struct Case {
    std::string_view address;
    std::optional<std::string_view> origin;
  } cases[] = {
      {"HTTP://Engine.Local:8080/", "http://Engine.Local:8080"},
      {"https://engine.example", "https://engine.example"},
      {"http://127.0.0.1:7070", "http://127.0.0.1:7070"},
      {"http://[::1]:7070", "http://[::1]:7070"},
      {"http://h/api", std::nullopt},
      {"http://h//", std::nullopt},
      {"http://h?x=1", std::nullopt},
      {"http://h#top", std::nullopt},
      {"http://user@h", std::nullopt},
      {"http://", std::nullopt},
      {"http://:8080", std::nullopt},
      {"http://h:port", std::nullopt},
      {"http://h h", std::nullopt},
      {"ws://h", std::nullopt},
      {"ftp://h", std::nullopt},
      {"h:8080", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::pairingOrigin(c.address), c.origin) << c.address;
  }
  std::shared_ptr<Signer> signer = NewSigner(*GenerateKey());
  // The signer is valid here, so the error can only come from the address; the two checks after it
  // turn this round.
  EXPECT_EQ(NewClient("ws://h", signer).error().Message(),
            "zibapi: base URL must be an http(s) origin");
  // Both a missing signer and one made without NewSigner, hence without a key, are refused at
  // construction and not at the first request.
  EXPECT_TRUE(base::Is(NewClient("http://h", nullptr).error(), ErrInvalidDeviceKey()));
  EXPECT_TRUE(
      base::Is(NewClient("http://h", std::make_shared<Signer>()).error(), ErrInvalidDeviceKey()));
}

TEST_F(ClientTest, MeSendsASignedGetAndReadsTheReply) {
  // Covers three rules of reading a record: keys match whatever their case ("DeviceId", "NAME"),
  // an unknown key is ignored, and an absent one leaves its field empty, as Locked shows.
  server_.Answer(answer(
      200, R"({"DeviceId":"dev-1","NAME":"Mac","fingerprint":"F","status":"active","extra":1})"));
  base::Result<MeResponse> me = client_->Me(base::Background());
  ASSERT_TRUE(me) << me.error().Message();
  EXPECT_EQ(me->DeviceID, "dev-1");
  EXPECT_EQ(me->Name, "Mac");
  EXPECT_EQ(me->Status, "active");
  EXPECT_EQ(me->Locked, "");
  std::vector<testing::Received> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/me");
  for (const char* name : {"X-Zib-Timestamp", "X-Zib-Nonce", "X-Zib-Signature", "X-Zib-Device"}) {
    EXPECT_EQ(requests[0].headers.count(name), 1u) << name;
  }
}

TEST_F(ClientTest, MeRefusesAReplyThatIsNotTheRecord) {
  // Valid JSON with a number where the record wants text, so it is decoding that fails and not
  // parsing.
  server_.Answer(answer(200, R"({"deviceId":7})"));
  base::Result<MeResponse> me = client_->Me(base::Background());
  ASSERT_FALSE(me);
  EXPECT_TRUE(base::Is(me.error(), ErrMalformedResponse()));
  EXPECT_TRUE(
      me.error().Message().starts_with("zibapi: malformed response: json: cannot unmarshal"));
}

TEST_F(ClientTest, StartingEngineIsRetriedOnTheClock) {
  // Each case pairs a "Retry-After" with the wait it must cause: 600 s is cut to the 60 s default
  // maximum, spaces around a fraction are trimmed, and a missing header or the date form falls
  // back to 1 s.
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    base::Duration wait;
  } cases[] = {{{{"Retry-After", "2"}}, 2s},
               {{{"Retry-After", "600"}}, 60s},
               {{}, 1s},
               {{{"Retry-After", " 0.5 "}}, 500ms},
               {{{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}, 1s}};
  for (const Case& c : cases) {
    server_.Answer(answer(503, R"({"error":"starting"})", c.headers));
    // The server keeps counting across the cases, so each one compares with its own starting
    // point.
    const size_t before = server_.Count();
    auto [waits, result] = waitsOf({}, 3);
    // The engine never recovers and names the same wait each time, so the three default retries
    // give three equal waits and, below, four requests.
    EXPECT_EQ(waits, std::vector<base::Duration>(3, c.wait));
    ASSERT_FALSE(result);
    const Error* engine = engineError(result.error());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->Status, 503);
    EXPECT_EQ(engine->Code, "starting");
    EXPECT_EQ(result.error().Message(), "zibapi: server returned 503 starting");
    EXPECT_EQ(server_.Count() - before, 4u);
  }
}

TEST_F(ClientTest, BusyEngineIsRetriedOnlyWhereAllowed) {
  server_.Answer(answer(503, R"({"error":"busy"})"));
  // Without busyRetry no wait takes place, so a context on the real clock does not slow the test.
  base::Result<detail::Reply> once = get(base::Background());
  ASSERT_FALSE(once);
  EXPECT_EQ(engineError(once.error())->Code, "busy");
  EXPECT_EQ(server_.Count(), 1u);

  std::vector<int> statuses;
  // Called on the thread that runs the request. Reading `statuses` below is free of a race because
  // waitsOf has collected that thread's result first.
  client_->Log = [&](std::string_view, std::string_view, int status, base::Duration,
                     const base::Error&) { statuses.push_back(status); };
  auto [waits, result] = waitsOf({.busyRetry = true}, 3);
  // Doubles from 250 ms: factors 1, 2 and 4. The fourth refusal finds the three retries spent and
  // is returned.
  EXPECT_EQ(waits, (std::vector<base::Duration>{250ms, 500ms, 1000ms}));
  ASSERT_FALSE(result);
  EXPECT_EQ(engineError(result.error())->Status, 503);
  EXPECT_EQ(engineError(result.error())->Code, "busy");
  EXPECT_EQ(statuses, std::vector<int>(4, 503));
}

TEST_F(ClientTest, SuccessAfterAStartingReply) {
  // Atomic because the handler runs on a thread of the server, not of the test.
  std::atomic<int> calls = 0;
  server_.Answer([&](const httplib::Request&, httplib::Response& res) {
    if (calls++ == 0) {
      res.status = 503;
      res.set_content(R"({"error":"starting"})", "application/json");
      return;
    }
    res.set_content("{}", "application/json");
  });
  auto [waits, result] = waitsOf({}, 1);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  std::vector<testing::Received> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The repeat is a newly signed request, not the first one sent again, so its nonce must differ.
  EXPECT_NE(requests[0].headers.find("X-Zib-Nonce")->second,
            requests[1].headers.find("X-Zib-Nonce")->second);
}

TEST_F(ClientTest, CancelDuringStartingWaitEndsAtOnce) {
  server_.Answer(answer(503, R"({"error":"starting"})", {{"Retry-After", "30"}}));
  // Two layers: the outer context puts the wait on the fake clock, the inner one can be cancelled
  // by hand.
  auto [deadlined, stop] = base::WithTimeout(base::Background(), 24h, &fake_);
  auto [ctx, cancel] = base::WithCancel(deadlined);
  auto call = std::async(std::launch::async, [&, ctx = ctx] { return get(ctx); });
  // Waits until the retry wait is registered beside the deadline, so the cancel below strikes
  // during the wait and not during the exchange. The clock is never advanced, which leaves the
  // cancel as the only thing that can end the call.
  fake_.BlockUntilPending(2);
  cancel();
  base::Result<detail::Reply> result = call.get();
  ASSERT_FALSE(result);
  // The context's own error must come back as it is, not wrapped in a TransportError or replaced
  // by the engine's 503.
  EXPECT_TRUE(result.error().SameAs(base::ErrCanceled()));
  EXPECT_EQ(server_.Count(), 1u);
  stop();
}

TEST_F(ClientTest, PlainTextErrorHasNoCode) {
  // The body is not JSON, so no code is found: the message ends after the status, and nothing
  // matches a retry rule.
  server_.Answer([](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("internal trouble", "text/plain");
  });
  base::Result<detail::Reply> result = get(base::Background());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Message(), "zibapi: server returned 500");
  EXPECT_EQ(engineError(result.error())->Code, "");
}

TEST_F(ClientTest, ReplyIsCappedAtSixteenMebibytes) {
  // Tests both sides of the limit: exactly 16 MiB is read whole, one byte more is refused.
  for (size_t size : {detail::kMaxReplyBytes, detail::kMaxReplyBytes + 1}) {
    // Streamed from one shared piece: the reply's bytes are copied only on
    // their way to the client, which keeps the test quick under sanitizers.
    server_.Answer([size](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(size, "application/octet-stream",
                               [](size_t, size_t length, httplib::DataSink& sink) {
                                 // The server asks repeatedly with the length still to send. 256
                                 // pieces of 64 KiB make up the 16 MiB, and the larger reply has
                                 // one byte left over, which the min keeps from growing to a full
                                 // piece.
                                 static const std::string piece(64 << 10, 'x');
                                 return sink.write(piece.data(), std::min(length, piece.size()));
                               });
    });
    base::Result<detail::Reply> result = get(base::Background());
    if (size == detail::kMaxReplyBytes) {
      ASSERT_TRUE(result);
      EXPECT_EQ(result->body.size(), size);
      continue;
    }
    ASSERT_FALSE(result);
    // An oversized reply counts as malformed, not as a transport failure, although it shows while
    // the body is being read.
    EXPECT_EQ(result.error().Message(), "zibapi: malformed response: response too large");
    EXPECT_TRUE(base::Is(result.error(), ErrMalformedResponse()));
  }
}

TEST_F(ClientTest, RedirectIsNotFollowed) {
  server_.Answer([](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/elsewhere");
  });
  base::Result<detail::Reply> result = get(base::Background());
  ASSERT_FALSE(result);
  EXPECT_EQ(engineError(result.error())->Status, 302);
  // A followed redirect would have reached this same server as a second request.
  EXPECT_EQ(server_.Count(), 1u);
}

TEST_F(ClientTest, OnlyAcceptedStatusesSucceed) {
  // The same 201 reply is asked for twice: it is an error while unlisted and a success once
  // acceptedStatuses names it.
  server_.Answer(answer(201, R"({"id":"a"})"));
  base::Result<detail::Reply> refused = get(base::Background());
  ASSERT_FALSE(refused);
  EXPECT_EQ(engineError(refused.error())->Status, 201);

  base::HttpHeaders replyHeaders;
  base::Result<detail::Reply> accepted =
      get(base::Background(), {.acceptedStatuses = {201}, .replyHeaders = &replyHeaders});
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 201);
  EXPECT_EQ(accepted->body, R"({"id":"a"})");
  EXPECT_EQ(replyHeaders.Get("Content-Type"), "application/json");
}

TEST(ResponseError, FoundHintIsCleanedOnlyForPromptSecret) {
  // The "\\t" here and the \n in the raw string are JSON escapes, so they become control
  // characters only when the body is parsed. The hint is then two spaces, 150 a, a tab, 149 b and
  // a newline.
  const std::string body = R"({"error":"prompt-secret","found":")" + std::string("  ") +
                           std::string(150, 'a') + "\\t" + std::string(149, 'b') + R"(\n"})";
  Error engine = detail::responseError(400, body, {});
  EXPECT_EQ(engine.Code, "prompt-secret");
  // Trimming leaves 150 + 1 + 149 = 300 characters. The first 200 are 150 a, the tab as a space
  // and 49 b; the "…" comes on top of them.
  EXPECT_EQ(engine.Found, std::string(150, 'a') + " " + std::string(49, 'b') + "…");

  const std::string other = R"({"error":"other","found":"visible"})";
  EXPECT_EQ(detail::responseError(400, other, {}).Found, "");
  // The last two bytes before the final space are U+0085, which counts as white space and is
  // trimmed with it. U+0001 is no white space, so it survives the trim and turns into the one
  // trailing space. The two bytes of "é" stay together.
  EXPECT_EQ(detail::foundHint(" caf\xc3\xa9\x01\xc2\x85 "), "caf\xc3\xa9 ");
}

TEST(ClientID, NewIdsAreValidAndTheCheckIsStrict) {
  base::Result<std::string> id = NewClientID();
  ASSERT_TRUE(id);
  EXPECT_TRUE(detail::validClientID(*id)) << *id;
  // Valid is a lowercase version 4 UUID: the third group starts with 4, and the fourth may start
  // with 8 or b but not c. The last three cases are one character short, one too long, and of the
  // right length of 36 with a hyphen missing.
  struct Case {
    std::string_view id;
    bool valid;
  } cases[] = {
      {"3f2b8c1e-9d4a-4f6b-8e2c-7a1d5b9c0e3f", true},
      {"3f2b8c1e-9d4a-4f6b-be2c-7a1d5b9c0e3f", true},
      {"3f2b8c1e-9d4a-3f6b-8e2c-7a1d5b9c0e3f", false},
      {"3f2b8c1e-9d4a-4f6b-ce2c-7a1d5b9c0e3f", false},
      {"3F2B8C1E-9D4A-4F6B-8E2C-7A1D5B9C0E3F", false},
      {"3f2b8c1e-9d4a-4f6b-8e2c-7a1d5b9c0e3", false},
      {"3f2b8c1e-9d4a-4f6b-8e2c-7a1d5b9c0e3f0", false},
      {"3f2b8c1e9d4a-4f6b-8e2c-7a1d5b9c0e3f0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::validClientID(c.id), c.valid) << c.id;
}

TEST_F(ClientTest, NoReplyIsATransportError) {
  std::shared_ptr<Signer> signer = NewSigner(*GenerateKey());
  // A port that was free a moment ago: nobody answers there.
  std::string origin;
  {
    ScriptedServer gone;
    origin = gone.Origin();
  }
  std::unique_ptr<Client> client = std::move(*NewClient(origin, signer));
  std::vector<int> statuses;
  base::Error logged;
  client->Log = [&](std::string_view, std::string_view, int status, base::Duration,
                    const base::Error& failure) {
    statuses.push_back(status);
    logged = failure;
  };
  base::Result<MeResponse> me = client->Me(base::Background());
  ASSERT_FALSE(me);
  const TransportError* transport = base::As<TransportError>(me.error());
  ASSERT_NE(transport, nullptr);
  EXPECT_TRUE(me.error().Message().starts_with("zibapi: request failed: "));
  // One entry proves there was no retry, and its status of 0 that there was no reply. The log must
  // receive the very error that the caller gets.
  EXPECT_EQ(statuses, std::vector<int>{0});
  EXPECT_TRUE(logged.SameAs(me.error()));
}

TEST_F(ClientTest, PathMustStartWithSlash) {
  base::Result<detail::Reply> result =
      detail::perform(*client_, base::Background(), "GET", "api/me", nullptr, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Message(), "zibapi: invalid request: path must start with /");
  // The path is refused while the request is being built, so nothing reaches the server.
  EXPECT_EQ(server_.Count(), 0u);
}

TEST_F(ClientTest, BodyIsSentAsJsonWithOptionsApplied) {
  const std::string body = R"({"a":1})";
  // No answer is scripted, so this relies on the server's default reply being a 200. contentType
  // must displace the "application/json" that a body brings by itself.
  base::Result<detail::Reply> result = detail::perform(
      *client_, base::Background(), "POST", "/api/y?q=1", &body,
      {.accept = "image/*", .contentType = "text/plain", .extraHeaders = {{"X-Extra", "1"}}});
  ASSERT_TRUE(result);
  testing::Received got = server_.Requests().at(0);
  EXPECT_EQ(got.target, "/api/y?q=1");
  EXPECT_EQ(got.body, body);
  EXPECT_EQ(got.headers.find("Content-Type")->second, "text/plain");
  EXPECT_EQ(got.headers.find("Accept")->second, "image/*");
  EXPECT_EQ(got.headers.find("X-Extra")->second, "1");
}

TEST(AccessHeaders, NeverTravelInClearBeyondThisMachine) {
  // Clear text to a remote host means plain http and a host other than this machine. The host name
  // is compared without regard to case, and https is never clear text.
  EXPECT_TRUE(detail::isClearTextRemote("http://10.0.0.5:7070"));
  EXPECT_TRUE(detail::isClearTextRemote("http://engine.example"));
  EXPECT_FALSE(detail::isClearTextRemote("http://127.0.0.1:7070"));
  EXPECT_FALSE(detail::isClearTextRemote("http://LocalHost:7070"));
  EXPECT_FALSE(detail::isClearTextRemote("https://engine.example"));

  std::shared_ptr<Signer> signer = NewSigner(*GenerateKey());
  signer->Access = std::make_shared<const AccessToken>(AccessToken{"id", "secret"});
  // Nothing needs to listen at this address: the request is refused before a connection is tried,
  // so the test does not depend on the network.
  std::unique_ptr<Client> remote = std::move(*NewClient("http://192.0.2.1:7070", signer));
  base::Result<MeResponse> me = remote->Me(base::Background());
  ASSERT_FALSE(me);
  EXPECT_TRUE(base::Is(me.error(), ErrInsecureAccess()));
  EXPECT_EQ(me.error().Message(),
            "zibapi: access token refused over plain http to a non-loopback host: "
            "http://192.0.2.1:7070");
}

TEST_F(ClientTest, AccessHeadersGoToLoopback) {
  // Set after the client was built; it takes effect because both hold the same Signer. The server
  // listens on loopback, so plain http is allowed here and the token's two parts travel as
  // headers.
  signer_->Access = std::make_shared<const AccessToken>(AccessToken{"id", "secret"});
  ASSERT_TRUE(client_->Me(base::Background()));
  testing::Received got = server_.Requests().at(0);
  EXPECT_EQ(got.headers.find("Cf-Access-Client-Id")->second, "id");
  EXPECT_EQ(got.headers.find("Cf-Access-Client-Secret")->second, "secret");
}

}  // namespace
}  // namespace kuvo::zibapi
