#include "base/http.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/http_curl.h"
#include "base/testing/loopback_port.h"
#include "base/url.h"

namespace base {
namespace {

using namespace std::chrono_literals;

// Pieces that a test hands, one at a time, to a server handler waiting for
// them, so that the test decides when the server writes. Close ends the feed
// and releases a handler that still waits.
class Feed {
 public:
  void Push(std::string piece) {
    std::lock_guard lock(mu_);
    pieces_.push_back(std::move(piece));
    changed_.notify_all();
  }
  void Close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    changed_.notify_all();
  }
  // The next piece; nullopt once the feed is closed and empty.
  std::optional<std::string> Pop() {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return !pieces_.empty() || closed_; });
    if (pieces_.empty()) return std::nullopt;
    std::string piece = std::move(pieces_.front());
    pieces_.pop_front();
    return piece;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  bool closed_ = false;
};

// A body source that gives `size` patterned bytes in uneven pieces and may
// announce a length other than what it gives.
class PatternSource final : public HttpBodySource {
 public:
  PatternSource(size_t size, std::optional<int64_t> announced)
      : size_(size), announced_(announced) {}

  Result<size_t> Read(std::span<char> buffer) override {
    const size_t piece = std::min({buffer.size(), size_ - offset_, 1 + (offset_ * 7919) % 9000});
    for (size_t i = 0; i < piece; ++i) buffer[i] = Pattern(offset_ + i);
    offset_ += piece;
    return piece;
  }
  std::optional<int64_t> Length() const override { return announced_; }

  static char Pattern(size_t index) { return static_cast<char>('a' + index % 23); }
  static std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = Pattern(i);
    return bytes;
  }

 private:
  size_t size_;
  std::optional<int64_t> announced_;
  size_t offset_ = 0;
};

BASE_DEFINE_ERROR(ErrDiskGone, "test: disk gone");

class FailingSource final : public HttpBodySource {
 public:
  Result<size_t> Read(std::span<char>) override { return Fail(ErrDiskGone()); }
  std::optional<int64_t> Length() const override { return 10; }
};

// A chunked body source whose end waits for the test: it gives "abc", then
// reports on `reached` and holds back the end until `release` is closed.
class HeldSource final : public HttpBodySource {
 public:
  HeldSource(std::shared_ptr<Feed> reached, std::shared_ptr<Feed> release)
      : reached_(std::move(reached)), release_(std::move(release)) {}

  Result<size_t> Read(std::span<char> buffer) override {
    if (!sentFirst_) {
      sentFirst_ = true;
      std::memcpy(buffer.data(), "abc", 3);
      return 3;
    }
    reached_->Push("end");
    release_->Pop();
    return 0;
  }
  std::optional<int64_t> Length() const override { return std::nullopt; }

 private:
  std::shared_ptr<Feed> reached_;
  std::shared_ptr<Feed> release_;
  bool sentFirst_ = false;
};

// Claims to have read one byte more than the buffer it was given.
class OverrunningSource final : public HttpBodySource {
 public:
  Result<size_t> Read(std::span<char> buffer) override { return buffer.size() + 1; }
  std::optional<int64_t> Length() const override { return std::nullopt; }
};

class HttpTest : public ::testing::Test {
 protected:
  HttpTest() {
    server_.new_task_queue = [] { return new httplib::ThreadPool(24); };
    server_.set_keep_alive_timeout(1);
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~HttpTest() override {
    for (const std::shared_ptr<Feed>& feed : feeds_) feed->Close();
    server_.stop();
    thread_.join();
  }

  std::shared_ptr<Feed> NewFeed() { return feeds_.emplace_back(std::make_shared<Feed>()); }

  std::string Url(std::string_view path) const {
    return fmt::format("http://127.0.0.1:{}{}", port_, path);
  }

  HttpRequest Request(std::string method, std::string_view path) const {
    HttpRequest request;
    request.method = std::move(method);
    request.url = Url(path);
    return request;
  }

  // Serves the feed's pieces at `path` as a chunked body, each as soon as the
  // test pushes it; the body ends when the feed is closed.
  void ServeStream(const std::string& path, std::shared_ptr<Feed> feed) {
    server_.Get(path, [feed](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/event-stream",
                                       [feed](size_t, httplib::DataSink& sink) {
                                         std::optional<std::string> piece = feed->Pop();
                                         if (!piece) {
                                           sink.done();
                                           return true;
                                         }
                                         return sink.write(piece->data(), piece->size());
                                       });
    });
  }

  // Answers GET and POST at `path` only once `gate` is closed, after
  // reporting on `arrived` (when given) that the request is in.
  void ServeHeld(const std::string& path, std::shared_ptr<Feed> gate,
                 std::shared_ptr<Feed> arrived = nullptr) {
    auto held = [gate, arrived](const httplib::Request&, httplib::Response& res) {
      if (arrived) arrived->Push("in");
      gate->Pop();
      res.set_content("late", "text/plain");
    };
    server_.Get(path, held);
    server_.Post(path, held);
  }

  // Reads exactly `size` bytes, in as many pieces as they come.
  static Result<std::string> ReadExactly(HttpBody& body, size_t size) {
    std::string bytes(size, '\0');
    size_t held = 0;
    while (held < size) {
      Result<size_t> count = body.Read(std::span<char>(bytes.data() + held, size - held));
      if (!count) return Fail(count.error());
      if (*count == 0) return Fail(Error::New("test: body ended early"));
      held += *count;
    }
    return bytes;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::vector<std::shared_ptr<Feed>> feeds_;
};

// A safety net so that a broken transport fails a test instead of hanging it.
std::pair<Context, CancelFunc> Guard() { return WithTimeout(Background(), 60s); }

TEST_F(HttpTest, GetSendsHeadersAndReturnsTheReply) {
  server_.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
    std::string tags;
    for (size_t i = 0; i < req.get_header_value_count("X-Tag"); ++i) {
      tags += (i ? "," : "") + req.get_header_value("X-Tag", i);
    }
    res.set_header("X-Seen-Tags", tags);
    res.set_header("X-Seen-Agent", req.get_header_value("User-Agent"));
    res.set_header("X-Seen-Accept", req.has_header("Accept") ? "yes" : "no");
    res.set_header("X-Multi", "a");
    res.set_header("X-Multi", "b");
    res.set_content("hi", "text/plain");
  });
  HttpClient client(NewCurlTransport(), {.userAgent = "kuvo-test/1"});
  HttpRequest request = Request("GET", "/hello");
  request.headers.Add("X-Tag", "a");
  request.headers.Add("x-tag", "b");

  Result<HttpResponse> reply = client.Do(Background(), std::move(request));
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->headers.Get("x-seen-tags"), "a,b");
  EXPECT_EQ(reply->headers.Get("X-Seen-Agent"), "kuvo-test/1");
  EXPECT_EQ(reply->headers.Get("X-Seen-Accept"), "no");
  EXPECT_EQ(reply->headers.Values("x-multi"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(reply->headers.Get("Content-Type"), "text/plain");
  Result<std::string> body = ReadAll(*reply->body, 1024);
  ASSERT_TRUE(body) << body.error().Message();
  EXPECT_EQ(*body, "hi");
}

TEST_F(HttpTest, MethodsSendTheirBodies) {
  auto echo = [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Method", req.method);
    res.set_header("X-Length", req.get_header_value("Content-Length"));
    res.set_content(req.body, req.get_header_value("Content-Type"));
  };
  server_.Post("/echo", echo);
  server_.Put("/echo", echo);
  server_.Patch("/echo", echo);
  server_.Delete("/echo", echo);
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::string length;
  };
  const Case cases[] = {
      {"POST", R"({"a":1})", "7"},
      {"PUT", std::nullopt, "0"},
      {"PATCH", "x", "1"},
      {"DELETE", std::nullopt, ""},
  };
  std::shared_ptr<HttpTransport> transport = NewCurlTransport();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    HttpRequest request = Request(c.method, "/echo");
    request.headers.Set("Content-Type", "application/json");
    if (c.body) request.body = NewBytesBody(*c.body);
    Result<HttpResponse> reply = transport->RoundTrip(Background(), std::move(request));
    ASSERT_TRUE(reply) << reply.error().Message();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->headers.Get("X-Method"), c.method);
    EXPECT_EQ(reply->headers.Get("X-Length"), c.length);
    EXPECT_EQ(ReadAll(*reply->body, 100).value_or("?"), c.body.value_or(""));
  }
}

TEST_F(HttpTest, StreamedRequestBodyArrivesWhole) {
  server_.Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Length", req.get_header_value("Content-Length"));
    res.set_header("X-Encoding", req.get_header_value("Transfer-Encoding"));
    res.set_content(req.body, "application/octet-stream");
  });
  constexpr size_t kSize = 300 * 1000 + 17;
  const std::string expected = PatternSource::Bytes(kSize);
  std::shared_ptr<HttpTransport> transport = NewCurlTransport();
  for (const bool known : {true, false}) {
    SCOPED_TRACE(known ? "known length" : "unknown length");
    HttpRequest request = Request("POST", "/upload");
    request.body = std::make_unique<PatternSource>(
        kSize, known ? std::optional<int64_t>(kSize) : std::nullopt);
    Result<HttpResponse> reply = transport->RoundTrip(Background(), std::move(request));
    ASSERT_TRUE(reply) << reply.error().Message();
    EXPECT_EQ(reply->headers.Get("X-Length"), known ? std::to_string(kSize) : "");
    EXPECT_EQ(reply->headers.Get("X-Encoding"), known ? "" : "chunked");
    Result<std::string> echoed = ReadAll(*reply->body, kSize);
    ASSERT_TRUE(echoed) << echoed.error().Message();
    EXPECT_TRUE(*echoed == expected);
  }
}

TEST_F(HttpTest, BodySourceThatBreaksItsWordFailsTheRequest) {
  server_.Post("/upload", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });
  std::shared_ptr<HttpTransport> transport = NewCurlTransport();
  struct Case {
    const char* name;
    std::function<std::unique_ptr<HttpBodySource>()> source;
    const Error& want;
  };
  const Case cases[] = {
      {"shorter", [] { return std::make_unique<PatternSource>(5, 10); }, ErrHttpInvalidRequest()},
      {"longer", [] { return std::make_unique<PatternSource>(10, 5); }, ErrHttpInvalidRequest()},
      {"failing", [] { return std::make_unique<FailingSource>(); }, ErrDiskGone()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = Request("POST", "/upload");
    request.body = c.source();
    Result<HttpResponse> reply = transport->RoundTrip(Background(), std::move(request));
    ASSERT_FALSE(reply);
    EXPECT_TRUE(Is(reply.error(), c.want)) << reply.error().Message();
  }
}

TEST_F(HttpTest, ReplyStreamsInPiecesAsTheServerWritesThem) {
  std::shared_ptr<Feed> feed = NewFeed();
  ServeStream("/events", feed);
  feed->Push("data: one\n\n");
  auto [ctx, cancel] = Guard();
  Result<HttpResponse> reply = NewCurlTransport()->RoundTrip(ctx, Request("GET", "/events"));
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(reply->headers.Get("Content-Type"), "text/event-stream");

  // Each piece is readable before the server has written the next one.
  EXPECT_EQ(ReadExactly(*reply->body, 11).value_or("?"), "data: one\n\n");
  feed->Push("data: two\n\n");
  EXPECT_EQ(ReadExactly(*reply->body, 11).value_or("?"), "data: two\n\n");
  feed->Close();
  char rest[8];
  EXPECT_EQ(reply->body->Read(rest).value_or(99), 0u);
  cancel();
}

TEST_F(HttpTest, SlowReaderGetsALargeBodyIntact) {
  constexpr size_t kSize = 3 * 1024 * 1024 + 5;
  server_.Get("/large", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [](size_t offset, httplib::DataSink& sink) {
                                       if (offset >= kSize) {
                                         sink.done();
                                         return true;
                                       }
                                       const size_t piece = std::min<size_t>(65536, kSize - offset);
                                       std::string bytes(piece, '\0');
                                       for (size_t i = 0; i < piece; ++i) {
                                         bytes[i] = PatternSource::Pattern(offset + i);
                                       }
                                       return sink.write(bytes.data(), bytes.size());
                                     });
  });
  // The smallest buffer, so the transfer pauses and resumes many times.
  auto [ctx, cancel] = Guard();
  Result<HttpResponse> reply =
      NewCurlTransport({.bufferSize = 1})->RoundTrip(ctx, Request("GET", "/large"));
  ASSERT_TRUE(reply) << reply.error().Message();
  std::string received;
  char piece[1000];
  for (;;) {
    Result<size_t> count = reply->body->Read(piece);
    ASSERT_TRUE(count) << count.error().Message();
    if (*count == 0) break;
    received.append(piece, *count);
  }
  EXPECT_EQ(received.size(), kSize);
  EXPECT_TRUE(received == PatternSource::Bytes(kSize));
  cancel();
}

TEST_F(HttpTest, LargeReplyMovesInFewWaits) {
  // libcurl hands a read over in pieces of at most 16 KiB; waking the reader
  // for each piece cost a thread switch per 16 KiB. Reads now take up to half
  // the reply buffer and wake the reader once each: a reply needs about one
  // wait and one wake per half buffer, two with a reader slow enough to pause
  // the transfer each time. The bound is twice that, still half the wakes of
  // one per piece.
  constexpr size_t kSize = 16 << 20;
  constexpr size_t kBufferSize = 256 * 1024;
  const std::string content = PatternSource::Bytes(kSize);
  server_.Get("/large", [&content](const httplib::Request&, httplib::Response& res) {
    res.set_content(content, "application/octet-stream");
  });
  CurlTransportCounts counts;
  auto [ctx, cancel] = Guard();
  Result<HttpResponse> reply = NewCurlTransport({.bufferSize = kBufferSize, .counts = &counts})
                                   ->RoundTrip(ctx, Request("GET", "/large"));
  ASSERT_TRUE(reply) << reply.error().Message();
  std::string received;
  std::vector<char> piece(64 * 1024);
  for (;;) {
    Result<size_t> count = reply->body->Read(piece);
    ASSERT_TRUE(count) << count.error().Message();
    if (*count == 0) break;
    received.append(piece.data(), *count);
  }
  EXPECT_TRUE(received == content);
  const int64_t bound = 4 * static_cast<int64_t>(kSize / (kBufferSize / 2));
  EXPECT_LE(counts.waits.load(), bound);
  EXPECT_LE(counts.deliveries.load(), bound);
  cancel();
}

TEST_F(HttpTest, ExplicitProxyCarriesRequestsToOtherHosts) {
  // The test server plays the proxy: a request through it names the whole
  // URL of a host that does not exist.
  server_.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Host") + " " + req.target, "text/plain");
  });
  HttpClient client(NewCurlTransport({.proxy = "http://127.0.0.1:" + std::to_string(port_)}));
  HttpRequest request;
  request.url = "http://updates.example.invalid/feed.json";
  Result<HttpResponse> reply = client.Do(Background(), std::move(request));
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(*ReadAll(*reply->body, 1024),
            "updates.example.invalid http://updates.example.invalid/feed.json");
}

TEST_F(HttpTest, RedirectIsHandedBackNotFollowed) {
  int followed = 0;
  server_.Get("/old", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/new");
  });
  server_.Get("/new", [&](const httplib::Request&, httplib::Response& res) {
    ++followed;
    res.set_content("new", "text/plain");
  });
  Result<HttpResponse> reply = NewCurlTransport()->RoundTrip(Background(), Request("GET", "/old"));
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(reply->status, 302);
  EXPECT_EQ(reply->headers.Get("Location"), "/new");
  reply->body->Close();
  EXPECT_EQ(followed, 0);
}

TEST_F(HttpTest, ReplyHeaderLimitFiresWhileWaitingAndEndsWithTheHeaders) {
  std::shared_ptr<Feed> gate = NewFeed();
  ServeHeld("/slow", gate);
  std::shared_ptr<Feed> feed = NewFeed();
  ServeStream("/events", feed);
  FakeClock clock;
  std::shared_ptr<HttpTransport> transport =
      NewCurlTransport({.replyHeaderTimeout = 60s, .clock = &clock});

  auto waiting = std::async(std::launch::async, [&] {
    return transport->RoundTrip(Background(), Request("GET", "/slow"));
  });
  clock.BlockUntilPending(1);  // the request went out and the limit runs
  clock.Advance(60s);
  Result<HttpResponse> reply = waiting.get();
  ASSERT_FALSE(reply);
  EXPECT_TRUE(Is(reply.error(), ErrHttpHeaderTimeout())) << reply.error().Message();
  const TransportError* transportError = As<TransportError>(reply.error());
  ASSERT_NE(transportError, nullptr);
  EXPECT_EQ(transportError->kind, TransportErrorKind::kTimeout);
  gate->Close();

  // Once the headers are in, the limit no longer applies to the body.
  feed->Push("a");
  Result<HttpResponse> stream = transport->RoundTrip(Background(), Request("GET", "/events"));
  ASSERT_TRUE(stream) << stream.error().Message();
  EXPECT_EQ(clock.Pending(), 0);
  clock.Advance(600s);
  feed->Push("b");
  EXPECT_EQ(ReadExactly(*stream->body, 2).value_or("?"), "ab");
}

TEST_F(HttpTest, ReplyHeaderLimitStartsOnceTheBodyIsSent) {
  std::shared_ptr<Feed> gate = NewFeed();
  ServeHeld("/slow", gate);
  std::shared_ptr<Feed> reached = NewFeed();
  std::shared_ptr<Feed> release = NewFeed();
  FakeClock clock;
  std::shared_ptr<HttpTransport> transport =
      NewCurlTransport({.replyHeaderTimeout = 60s, .clock = &clock});
  HttpRequest request = Request("POST", "/slow");
  request.body = std::make_unique<HeldSource>(reached, release);

  auto waiting = std::async(std::launch::async,
                            [&] { return transport->RoundTrip(Background(), std::move(request)); });
  reached->Pop();
  EXPECT_EQ(clock.Pending(), 0);  // still sending: the limit has not started
  release->Close();
  clock.BlockUntilPending(1);
  clock.Advance(60s);
  Result<HttpResponse> reply = waiting.get();
  ASSERT_FALSE(reply);
  EXPECT_TRUE(Is(reply.error(), ErrHttpHeaderTimeout())) << reply.error().Message();
}

TEST_F(HttpTest, ClientTimeLimitCoversReadingTheBody) {
  std::shared_ptr<Feed> feed = NewFeed();
  ServeStream("/events", feed);
  feed->Push("first");
  FakeClock clock;
  HttpClient client(NewCurlTransport(), {.timeout = 30s, .clock = &clock});

  Result<HttpResponse> reply = client.Do(Background(), Request("GET", "/events?token=secret"));
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(ReadExactly(*reply->body, 5).value_or("?"), "first");
  clock.Advance(30s);
  char rest[8];
  Result<size_t> count = reply->body->Read(rest);
  ASSERT_FALSE(count);
  EXPECT_TRUE(Is(count.error(), ErrHttpTimeout())) << count.error().Message();
  EXPECT_TRUE(Is(count.error(), ErrDeadlineExceeded()));
  EXPECT_EQ(count.error().Message().find("secret"), std::string::npos) << count.error().Message();
}

TEST_F(HttpTest, ClientTimeLimitCoversWaitingForTheReply) {
  std::shared_ptr<Feed> gate = NewFeed();
  ServeHeld("/slow", gate);
  FakeClock clock;
  HttpClient client(NewCurlTransport(), {.timeout = 30s, .clock = &clock});
  auto waiting = std::async(std::launch::async,
                            [&] { return client.Do(Background(), Request("GET", "/slow")); });
  clock.BlockUntilPending(1);
  clock.Advance(30s);
  Result<HttpResponse> reply = waiting.get();
  ASSERT_FALSE(reply);
  EXPECT_TRUE(Is(reply.error(), ErrHttpTimeout())) << reply.error().Message();
}

TEST_F(HttpTest, CancellingMidBodyFailsTheNextRead) {
  std::shared_ptr<Feed> feed = NewFeed();
  ServeStream("/events", feed);
  feed->Push("first");
  std::shared_ptr<HttpTransport> transport = NewCurlTransport();
  auto [ctx, cancel] = WithCancel(Background());
  Result<HttpResponse> reply = transport->RoundTrip(ctx, Request("GET", "/events"));
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(ReadExactly(*reply->body, 5).value_or("?"), "first");

  cancel();
  char rest[8];
  Result<size_t> count = reply->body->Read(rest);
  ASSERT_FALSE(count);
  EXPECT_TRUE(Is(count.error(), ErrCanceled())) << count.error().Message();
  EXPECT_EQ(count.error().Message(), "http: GET " + Url("/events") + ": context canceled");

  // The transport goes on serving other exchanges.
  server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });
  Result<HttpResponse> next = transport->RoundTrip(Background(), Request("GET", "/ok"));
  ASSERT_TRUE(next) << next.error().Message();
  EXPECT_EQ(ReadAll(*next->body, 10).value_or("?"), "ok");
}

TEST_F(HttpTest, CancellingWhileAwaitingTheReplyEndsTheRoundTrip) {
  std::shared_ptr<Feed> arrived = NewFeed();
  std::shared_ptr<Feed> gate = NewFeed();
  ServeHeld("/slow", gate, arrived);
  std::shared_ptr<HttpTransport> transport = NewCurlTransport();
  auto [ctx, cancel] = WithCancel(Background());
  auto waiting = std::async(std::launch::async,
                            [&] { return transport->RoundTrip(ctx, Request("GET", "/slow")); });
  arrived->Pop();
  cancel();
  Result<HttpResponse> reply = waiting.get();
  ASSERT_FALSE(reply);
  EXPECT_TRUE(Is(reply.error(), ErrCanceled())) << reply.error().Message();
}

TEST_F(HttpTest, FinishedExchangesLeaveNothingOnTheirContext) {
  server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });
  std::shared_ptr<Feed> feed = NewFeed();
  ServeStream("/events", feed);
  feed->Push("x");
  HttpClient client(NewCurlTransport(), {.timeout = 30s});
  auto [ctx, cancel] = WithCancel(Background());
  for (int i = 0; i < 3; ++i) {
    Result<HttpResponse> reply = client.Do(ctx, Request("GET", "/ok"));
    ASSERT_TRUE(reply) << reply.error().Message();
    EXPECT_EQ(ReadAll(*reply->body, 10).value_or("?"), "ok");
  }
  {
    Result<HttpResponse> abandoned = client.Do(ctx, Request("GET", "/events"));
    ASSERT_TRUE(abandoned) << abandoned.error().Message();
    EXPECT_EQ(ReadExactly(*abandoned->body, 1).value_or("?"), "x");
  }
  EXPECT_EQ(detail::PendingAfterDone(ctx), 0u);
  cancel();
}

TEST_F(HttpTest, ClosedBodyRefusesReads) {
  std::shared_ptr<Feed> feed = NewFeed();
  ServeStream("/events", feed);
  feed->Push("first");
  Result<HttpResponse> reply =
      NewCurlTransport()->RoundTrip(Background(), Request("GET", "/events"));
  ASSERT_TRUE(reply) << reply.error().Message();
  reply->body->Close();
  reply->body->Close();
  char rest[8];
  Result<size_t> count = reply->body->Read(rest);
  ASSERT_FALSE(count);
  EXPECT_TRUE(Is(count.error(), ErrHttpBodyClosed()));
}

TEST_F(HttpTest, BodyLimitsAreEnforced) {
  server_.Get("/hundred", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(100, 'x'), "text/plain");
  });
  std::shared_ptr<HttpTransport> transport = NewCurlTransport();
  auto fetch = [&] {
    Result<HttpResponse> reply = transport->RoundTrip(Background(), Request("GET", "/hundred"));
    EXPECT_TRUE(reply) << reply.error().Message();
    return std::move(*reply);
  };

  HttpResponse over = fetch();
  Result<std::string> tooMuch = ReadAll(*over.body, 99);
  ASSERT_FALSE(tooMuch);
  EXPECT_TRUE(Is(tooMuch.error(), ErrHttpBodyTooLarge()));
  EXPECT_EQ(tooMuch.error().Message(), "http: reply body too large: more than 99 bytes");

  HttpResponse exact = fetch();
  EXPECT_EQ(ReadAll(*exact.body, 100).value_or("?").size(), 100u);

  HttpResponse hint = fetch();
  EXPECT_EQ(ReadUpTo(*hint.body, 10).value_or("?"), std::string(10, 'x'));
}

TEST_F(HttpTest, BrokenStreamHandsOverItsBytesThenFails) {
  server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset > 0) return false;  // drops the connection mid-body
      return sink.write("partial", 7);
    });
  });
  auto [ctx, cancel] = Guard();
  Result<HttpResponse> reply = NewCurlTransport()->RoundTrip(ctx, Request("GET", "/broken"));
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(ReadExactly(*reply->body, 7).value_or("?"), "partial");
  char rest[8];
  Result<size_t> count = reply->body->Read(rest);
  ASSERT_FALSE(count);
  const TransportError* transportError = As<TransportError>(count.error());
  ASSERT_NE(transportError, nullptr) << count.error().Message();
  EXPECT_EQ(transportError->kind, TransportErrorKind::kReceive) << count.error().Message();
  cancel();
}

TEST_F(HttpTest, RefusedConnectionIsATransportError) {
  const int port = testing::UnusedLoopbackPort();
  ASSERT_NE(port, 0);

  HttpRequest request;
  request.url = fmt::format("http://127.0.0.1:{}/", port);
  Result<HttpResponse> reply = NewCurlTransport()->RoundTrip(Background(), std::move(request));
  ASSERT_FALSE(reply);
  const TransportError* transportError = As<TransportError>(reply.error());
  ASSERT_NE(transportError, nullptr) << reply.error().Message();
  EXPECT_EQ(transportError->kind, TransportErrorKind::kConnect);
}

// Error texts name the request; a password in the URL's user information is
// a secret as much as its query is.
TEST(HttpRequestLabel, LeavesOutThePasswordQueryAndFragment) {
  struct Case {
    std::string_view url;
    std::string_view label;
  };
  const Case cases[] = {
      {"https://h/p?token=1#f", "GET https://h/p"},
      {"https://bob:s3cret@h:8443/p?q", "GET https://bob:***@h:8443/p"},
      {"https://bob:@h/", "GET https://bob:***@h/"},
      {"https://bob:pa:ss@h", "GET https://bob:***@h"},
      {"https://bob:pa@ss@h/a@b", "GET https://bob:***@h/a@b"},
      {"https://bob@h/", "GET https://bob@h/"},
      {"https://h/a:b@c", "GET https://h/a:b@c"},
      {"https://h?x=a:b@c", "GET https://h"},
  };
  for (const Case& c : cases) EXPECT_EQ(RequestLabel("GET", c.url), c.label) << c.url;

  const int port = testing::UnusedLoopbackPort();
  ASSERT_NE(port, 0);
  HttpRequest request;
  request.url = fmt::format("http://bob:s3cret@127.0.0.1:{}/", port);
  Result<HttpResponse> reply = NewCurlTransport()->RoundTrip(Background(), std::move(request));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().Message().find("s3cret"), std::string::npos) << reply.error().Message();
  EXPECT_NE(reply.error().Message().find("bob:***@127.0.0.1"), std::string::npos)
      << reply.error().Message();
}

// A name from outside that reads as "." or ".." stays one segment of the
// path: the transport resolves dot segments, which would send the request to
// another resource.
TEST_F(HttpTest, EscapedDotSegmentsReachTheServerAsNames) {
  server_.Get(R"(/packs/.*)", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.target, "text/plain");
  });
  for (std::string_view name : {"..", ".", "...", "a..b"}) {
    const std::string path = "/packs/build/" + PathEscape(name) + "/retry";
    Result<HttpResponse> reply = NewCurlTransport()->RoundTrip(Background(), Request("GET", path));
    ASSERT_TRUE(reply) << reply.error().Message();
    EXPECT_EQ(ReadAll(*reply->body, 1024).value_or("?"), path) << name;
  }
}

TEST_F(HttpTest, LoopbackIgnoresProxiesFromTheEnvironment) {
  server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });
  // A proxy nobody listens on: using it would fail the request.
  setenv("http_proxy", "http://127.0.0.1:9", /*overwrite=*/1);
  Result<HttpResponse> reply = NewCurlTransport()->RoundTrip(Background(), Request("GET", "/ok"));
  unsetenv("http_proxy");
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(reply->status, 200);
}

TEST_F(HttpTest, MalformedRequestsAreRefusedBeforeSending) {
  int hits = 0;
  server_.Get("/", [&](const httplib::Request&, httplib::Response&) { ++hits; });
  struct Case {
    const char* name;
    std::function<void(HttpRequest&)> spoil;
  };
  const Case cases[] = {
      {"method with a space", [](HttpRequest& r) { r.method = "GE T"; }},
      {"empty method", [](HttpRequest& r) { r.method = ""; }},
      {"other scheme", [](HttpRequest& r) { r.url = "ftp://127.0.0.1/"; }},
      {"not a URL", [](HttpRequest& r) { r.url = "::nonsense"; }},
      {"line break in URL", [](HttpRequest& r) { r.url += "\r\nX-Evil: 1"; }},
      {"line break in value", [](HttpRequest& r) { r.headers.Add("X-A", "a\r\nX-Evil: 1"); }},
      {"bad header name", [](HttpRequest& r) { r.headers.Add("Bad Name", "v"); }},
      {"HEAD with a body",
       [](HttpRequest& r) {
         r.method = "HEAD";
         r.body = NewBytesBody("x");
       }},
  };
  std::shared_ptr<HttpTransport> transport = NewCurlTransport();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = Request("GET", "/");
    c.spoil(request);
    Result<HttpResponse> reply = transport->RoundTrip(Background(), std::move(request));
    ASSERT_FALSE(reply);
    EXPECT_TRUE(Is(reply.error(), ErrHttpInvalidRequest())) << reply.error().Message();
  }
  EXPECT_EQ(hits, 0);
}

TEST_F(HttpTest, ConcurrentExchangesShareOneTransport) {
  server_.Get(R"(/n/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(req.matches[1]), "text/plain");
  });
  std::shared_ptr<HttpTransport> transport = NewCurlTransport();
  // Four at once: the test server's listen backlog is five.
  std::vector<std::future<std::string>> results;
  for (int i = 0; i < 4; ++i) {
    results.push_back(std::async(std::launch::async, [&, i] {
      Result<HttpResponse> reply =
          transport->RoundTrip(Background(), Request("GET", fmt::format("/n/{}", i)));
      if (!reply) return reply.error().Message();
      return ReadAll(*reply->body, 10).value_or("?");
    }));
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i].get(), std::to_string(i));
}

TEST(HttpDeathTest, ClientWithoutTransportStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(HttpClient(nullptr), "http: HttpClient needs a transport");
}

TEST_F(HttpTest, SourceOverrunningItsBufferStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  server_.Post("/upload", [](const httplib::Request&, httplib::Response&) {});
  EXPECT_DEATH(
      {
        HttpRequest request = Request("POST", "/upload");
        request.body = std::make_unique<OverrunningSource>();
        (void)NewCurlTransport()->RoundTrip(Background(), std::move(request));
      },
      "http: a body source returned more bytes than its buffer holds");
}

}  // namespace
}  // namespace base
