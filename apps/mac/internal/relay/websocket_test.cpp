// The client's wss:// path against a TLS echo server on loopback (Python's
// ssl and websockets, apart from Beast): the same connection code as ws://
// but through the TLS layer, down to the closing handshake.

#include "apps/mac/internal/relay/websocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

#include "base/process.h"
#include "base/testing/patience.h"
#include "base/testing/source_dir.h"

namespace kuvo::relay {
namespace {

namespace fs = std::filesystem;

class WebSocketTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "kuvo-wss-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    const std::string cert = (dir_ / "cert.pem").string();
    const std::string key = (dir_ / "key.pem").string();
    // A self-signed certificate for 127.0.0.1 only, trusted through OpenSSL's
    // SSL_CERT_FILE, which the client's default roots read.
    base::Command make{
        .Path = "openssl",
        .Args = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-days", "1", "-subj", "/CN=kuvo test", "-addext",
                 "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert}};
    make.Stderr = base::Output::Capture();
    base::Result<base::ProcessResult> made = base::Run(base::Background(), std::move(make));
    ASSERT_TRUE(made && made->Status.Success()) << (made ? made->Stderr : made.error().Message());
    setenv("SSL_CERT_FILE", cert.c_str(), 1);

    base::Command serve{
        .Path = "/usr/bin/python3",
        .Args = {base::testing::SourcePath("apps/mac/internal/relay/testdata/tls_echo.py"), cert,
                 key}};
    auto port = std::make_shared<std::promise<std::string>>();
    serve.Stdout = base::Output::Lines([port, said = false](std::string_view line) mutable {
      if (!said) port->set_value(std::string(line));
      said = true;
    });
    serve.Stderr = base::Output::Capture();
    std::future<std::string> portLine = port->get_future();
    server_ = std::async(std::launch::async, [serve = std::move(serve)]() mutable {
      return base::Run(base::Background(), std::move(serve));
    });
    // The interpreter loads its modules first: slow under a sanitizer.
    ASSERT_EQ(portLine.wait_for(base::testing::Patience(std::chrono::seconds(90))),
              std::future_status::ready);
    port_ = portLine.get();
  }

  void TearDown() override {
    if (server_.valid()) {
      base::Result<base::ProcessResult> ran = server_.get();
      EXPECT_TRUE(ran && ran->Status.Success()) << (ran ? ran->Stderr : ran.error().Message());
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path dir_;
  std::string port_;
  std::future<base::Result<base::ProcessResult>> server_;
};

TEST_F(WebSocketTlsTest, EchoesTextAndBinaryPingsAndCloses) {
  // The certificate names 127.0.0.1 only: another name for the same server
  // fails the TLS handshake before anything is sent.
  base::Result<std::unique_ptr<WebSocket>> misnamed =
      DialWebSocket(base::Background(), "wss://localhost:" + port_ + "/");
  ASSERT_FALSE(misnamed);
  EXPECT_FALSE(base::Is(misnamed.error(), ErrWebSocketClosed())) << misnamed.error().Message();

  base::Result<std::unique_ptr<WebSocket>> ws =
      DialWebSocket(base::Background(), "wss://127.0.0.1:" + port_ + "/echo");
  ASSERT_TRUE(ws) << ws.error().Message();
  // Larger than a TLS record and than the client's write buffer.
  std::string big(300 << 10, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  const struct {
    MessageKind kind;
    std::string data;
  } messages[] = {{MessageKind::kText, "hello over TLS"},
                  {MessageKind::kBinary, big},
                  {MessageKind::kText, ""}};
  for (const auto& message : messages) {
    ASSERT_FALSE((*ws)->Write(base::Background(), message.kind, message.data));
    base::Result<Message> back = (*ws)->Read();
    ASSERT_TRUE(back) << back.error().Message();
    EXPECT_EQ(back->kind, message.kind);
    EXPECT_EQ(back->data, message.data);
  }
  auto reader = std::async(std::launch::async, [&] { return (*ws)->Read(); });
  EXPECT_FALSE((*ws)->Ping(base::Background()));
  (*ws)->Close(1000, "done");
  base::Result<Message> after = reader.get();
  ASSERT_FALSE(after);
  EXPECT_TRUE(base::Is(after.error(), ErrWebSocketClosed())) << after.error().Message();
}

// The opening request to an IPv6 literal names its host in brackets; a
// listener on the IPv6 loopback keeps the head and closes, which fails the
// dial after the head was sent.
TEST(WebSocketHead, AnIPv6HostKeepsItsBracketsInTheHostHeader) {
  int listener = socket(AF_INET6, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(listener);
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string port = std::to_string(ntohs(addr.sin6_port));
  auto head = std::async(std::launch::async, [listener] {
    std::string got;
    int conn = accept(listener, nullptr, nullptr);
    if (conn < 0) return got;
    char buf[1024];
    while (got.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(conn, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    close(conn);
    return got;
  });
  base::Result<std::unique_ptr<WebSocket>> ws =
      DialWebSocket(base::Background(), "ws://[::1]:" + port + "/tunnel");
  EXPECT_FALSE(ws);
  const std::string got = head.get();
  close(listener);
  EXPECT_NE(got.find("GET /tunnel HTTP/1.1\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("Host: [::1]:" + port + "\r\n"), std::string::npos) << got;
}

}  // namespace
}  // namespace kuvo::relay
