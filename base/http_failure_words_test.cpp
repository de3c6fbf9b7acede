// The failure wording table, and each fault that loopback can produce carrying
// its phrase through the libcurl transport.

#include "base/http_failure_words.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/http.h"
#include "base/http_curl.h"

namespace base {
namespace {

using namespace std::chrono_literals;

// Walks both lookups of TransportFaultWords: the handshake time-out is decided first, then the
// system error number, and the libcurl code is consulted only when neither gave a phrase.
TEST(TransportFaultWords, EachFaultHasItsPhrase) {
  struct Case {
    TransportFault fault;
    std::string_view words;
  };
  // The rows that set two sources pin the precedence. CURLE_SEND_ERROR alone would read "broken
  // pipe", but with ECONNRESET the errno entry wins and the phrase is "connection reset by peer".
  // ETIMEDOUT alone reads "i/o timeout", yet with inHandshake set the handshake's phrase comes
  // before the errno table is searched.
  const Case cases[] = {
      {{.curlCode = CURLE_COULDNT_CONNECT, .osError = ECONNREFUSED}, "connection refused"},
      {{.curlCode = CURLE_RECV_ERROR, .osError = ECONNRESET}, "connection reset by peer"},
      {{.curlCode = CURLE_COULDNT_CONNECT, .osError = ETIMEDOUT}, "i/o timeout"},
      {{.curlCode = CURLE_OPERATION_TIMEDOUT}, "i/o timeout"},
      {{.curlCode = CURLE_OPERATION_TIMEDOUT, .inHandshake = true}, "TLS handshake timeout"},
      {{.curlCode = CURLE_OPERATION_TIMEDOUT, .osError = ETIMEDOUT, .inHandshake = true},
       "TLS handshake timeout"},
      {{.curlCode = CURLE_COULDNT_RESOLVE_HOST}, "no such host"},
      {{.curlCode = CURLE_COULDNT_CONNECT, .osError = ENETUNREACH}, "network is unreachable"},
      {{.curlCode = CURLE_COULDNT_CONNECT, .osError = EHOSTUNREACH}, "no route to host"},
      {{.curlCode = CURLE_COULDNT_CONNECT, .osError = EHOSTDOWN}, "host is down"},
      {{.curlCode = CURLE_PEER_FAILED_VERIFICATION}, "certificate problem"},
      {{.curlCode = CURLE_SSL_CACERT_BADFILE}, "certificate problem"},
      {{.curlCode = CURLE_SEND_ERROR, .osError = EPIPE}, "broken pipe"},
      {{.curlCode = CURLE_SEND_ERROR, .osError = ECONNRESET}, "connection reset by peer"},
      {{.curlCode = CURLE_PARTIAL_FILE}, "unexpected EOF"},
      {{.curlCode = CURLE_GOT_NOTHING}, "unexpected EOF"},
      // Nothing the table knows: the library's text stands alone.
      {{.curlCode = CURLE_COULDNT_CONNECT}, ""},
      {{.curlCode = CURLE_WEIRD_SERVER_REPLY, .osError = EACCES}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransportFaultWords(c.fault), c.words)
        << c.fault.curlCode << " errno " << c.fault.osError;
  }
}

// ErrnoNamedIn searches the text for each table entry's system description, so libcurl's prefix
// does not matter but the description's spelling and case do. A resolver failure holds none of
// them and gives 0.
TEST(TransportFaultWords, TheErrnoIsReadBackFromTheLibrarysText) {
  EXPECT_EQ(ErrnoNamedIn("Recv failure: Connection reset by peer"), ECONNRESET);
  EXPECT_EQ(ErrnoNamedIn("Send failure: Broken pipe"), EPIPE);
  EXPECT_EQ(ErrnoNamedIn("Failed to connect: No route to host"), EHOSTUNREACH);
  EXPECT_EQ(ErrnoNamedIn("Could not resolve host: example"), 0);
  EXPECT_EQ(TransportFailureText("GET http://h/", {.curlCode = CURLE_COULDNT_RESOLVE_HOST},
                                 "Could not resolve host: h"),
            "http: GET http://h/: no such host: Could not resolve host: h");
  // CURLE_COULDNT_CONNECT without an errno has no phrase, so the label is followed directly by the
  // detail, with no empty part between two colons.
  EXPECT_EQ(TransportFailureText("GET http://h/", {.curlCode = CURLE_COULDNT_CONNECT}, "odd"),
            "http: GET http://h/: odd");
}

// One connection at a time on 127.0.0.1, each handed to the test's handler
// on the server's thread. The handler owns the descriptor.
class RawServer {
 public:
  // The address is zeroed, so bind gets port 0 and the kernel picks a free one; getsockname then
  // reads it back for url(). The thread starts last, once the listener is set up. A failure is
  // recorded with ADD_FAILURE because a fatal gtest assertion cannot be used in a constructor.
  explicit RawServer(std::function<void(int fd)> handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_, 8) != 0) {
      ADD_FAILURE() << "loopback listener: " << strerrordesc_np(errno);
    }
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        // The handler runs on the accepting thread, so a later connection waits in the listen
        // queue until this one returns.
        handler_(fd);
      }
    });
  }
  // Shutting the listener down makes the blocked accept fail, which ends the loop. The join also
  // waits for a handler still running, so a handler such as holdOpen must see its peer leave
  // before the server can be destroyed.
  ~RawServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string url(std::string_view scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/";
  }

 private:
  std::function<void(int)> handler_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Reads until the end of the request's headers (or of the connection).
void readHead(int fd) {
  // Collected over all reads, since the blank line that ends the headers may be split between two
  // of them.
  std::string seen;
  char buffer[4096];
  while (seen.find("\r\n\r\n") == std::string::npos) {
    ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got <= 0) return;
    seen.append(buffer, static_cast<size_t>(got));
  }
}

// Holds the connection open until the peer goes.
void holdOpen(int fd) {
  char buffer[4096];
  // Reads and discards without ever answering; the loop ends on the peer's close (0) or on an
  // error (-1).
  while (read(fd, buffer, sizeof(buffer)) > 0) {
  }
  close(fd);
}

// Returns the error text of whichever stage failed: RoundTrip, or reading the body after the
// headers arrived. The transport is a temporary that is gone before the body is read, which its
// contract allows. "no failure" contains none of the expected phrases, so an exchange that
// succeeds fails the calling test.
std::string failureOf(const Context& ctx, const std::string& url,
                      CurlTransportOptions options = {}) {
  HttpRequest request;
  request.url = url;
  Result<HttpResponse> reply = NewCurlTransport(options)->RoundTrip(ctx, std::move(request));
  if (!reply) return reply.error().Message();
  Result<std::string> body = ReadAll(*reply->body, 1 << 20);
  return body ? "no failure" : body.error().Message();
}

bool holds(const std::string& text, std::string_view words) {
  return text.find(words) != std::string::npos;
}

TEST(TransportFailureOnLoopback, ARefusedConnection) {
  std::string url;
  {
    // The server is a temporary destroyed at the end of this statement, so its port was just in
    // use and is now closed.
    url = RawServer([](int fd) { close(fd); }).url("http");
  }  // nobody listens there now
  std::string failure = failureOf(Background(), url);
  EXPECT_TRUE(holds(failure, "connection refused")) << failure;
}

TEST(TransportFailureOnLoopback, AResetConnection) {
  RawServer server([](int fd) {
    readHead(fd);
    // Lingering on with zero seconds makes close send a reset instead of an orderly end of stream.
    linger abort{.l_onoff = 1, .l_linger = 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    close(fd);
  });
  std::string failure = failureOf(Background(), server.url("http"));
  EXPECT_TRUE(holds(failure, "connection reset by peer")) << failure;
}

TEST(TransportFailureOnLoopback, TimeOutsDeadlinesAndCancellations) {
  RawServer server([](int fd) { holdOpen(fd); });
  std::string waited = failureOf(Background(), server.url("http"), {.replyHeaderTimeout = 100ms});
  EXPECT_TRUE(holds(waited, "i/o timeout")) << waited;
  EXPECT_TRUE(holds(waited, ErrHttpHeaderTimeout().Message())) << waited;

  // The server accepts the TCP connection but never answers the client's TLS greeting, so the
  // limit runs out with the handshake begun and unfinished.
  std::string handshake = failureOf(Background(), server.url("https"), {.connectTimeout = 200ms});
  EXPECT_TRUE(holds(handshake, "TLS handshake timeout")) << handshake;

  // A listener whose queue is full lets no connection finish.
  int full = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(bind(full, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(full, 0), 0);
  getsockname(full, reinterpret_cast<sockaddr*>(&address), &length);
  std::vector<int> queued;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, so that connect returns at once even when the queue has no room left; the
    // results are ignored because these sockets only fill it.
    queued.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    connect(queued.back(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  std::string connecting =
      failureOf(Background(), "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/",
                {.connectTimeout = 200ms});
  for (int fd : queued) close(fd);
  close(full);
  EXPECT_TRUE(holds(connecting, "i/o timeout")) << connecting;
  // The URL is https, but TCP never connected, so no handshake had begun and the plain time-out
  // phrase applies.
  EXPECT_FALSE(holds(connecting, "TLS")) << connecting;

  auto [timed, stop] = WithTimeout(Background(), 100ms);
  std::string deadline = failureOf(timed, server.url("http"));
  stop();
  EXPECT_TRUE(holds(deadline, "context deadline exceeded")) << deadline;

  auto [cancelled, cancel] = WithCancel(Background());
  // failureOf blocks this thread, so the cancellation has to come from another one, delayed to let
  // the exchange get under way.
  std::thread canceller([cancel = cancel] {
    std::this_thread::sleep_for(50ms);
    cancel();
  });
  std::string canceled = failureOf(cancelled, server.url("http"));
  canceller.join();
  EXPECT_TRUE(holds(canceled, "context canceled")) << canceled;
}

TEST(TransportFailureOnLoopback, AReplyThatEndsEarly) {
  RawServer nothing([](int fd) {
    // The request is read first because closing a socket with unread data can send a reset, which
    // would give a different phrase.
    readHead(fd);
    close(fd);
  });
  std::string failure = failureOf(Background(), nothing.url("http"));
  EXPECT_TRUE(holds(failure, "unexpected EOF")) << failure;

  RawServer cut([](int fd) {
    readHead(fd);
    // Promises 10 bytes and sends 3, so the headers arrive whole and the failure shows up while
    // the body is read.
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
    (void)!write(fd, reply.data(), reply.size());
    close(fd);
  });
  failure = failureOf(Background(), cut.url("http"));
  EXPECT_TRUE(holds(failure, "unexpected EOF")) << failure;
}

// A peer that closes before reading: the request body runs into a
// connection that is gone.
TEST(TransportFailureOnLoopback, ABrokenPipe) {
  RawServer server([](int fd) {
    shutdown(fd, SHUT_RDWR);
    close(fd);
  });
  HttpRequest request;
  request.method = "POST";
  request.url = server.url("http");
  // 16 MiB is meant to exceed what the socket buffers absorb, so that sending is still going on
  // when the connection is gone.
  request.body = NewBytesBody(std::string(16 << 20, 'x'));
  std::string failure;
  Result<HttpResponse> reply = NewCurlTransport()->RoundTrip(Background(), std::move(request));
  failure = reply ? "no failure" : reply.error().Message();
  EXPECT_TRUE(holds(failure, "broken pipe")) << failure;
}

// One deleter overloaded for the three OpenSSL types, so each unique_ptr below releases its object
// with the matching call.
struct sslFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(X509* cert) const { X509_free(cert); }
};

// A TLS server whose certificate signs itself, so no client trusts it.
TEST(TransportFailureOnLoopback, AnUntrustedCertificate) {
  std::unique_ptr<EVP_PKEY, sslFree> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, sslFree> cert(X509_new());
  // X.509 versions are numbered from zero, so 2 means version 3.
  X509_set_version(cert.get(), 2);
  // Valid from an hour ago to an hour ahead, so that the dates are not what the client rejects.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equals subject, which with the certificate's own key makes it self-signed. Signing
  // comes last because the signature covers every field set above.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
  ASSERT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);
  std::unique_ptr<SSL_CTX, sslFree> tls(SSL_CTX_new(TLS_server_method()));
  ASSERT_EQ(SSL_CTX_use_certificate(tls.get(), cert.get()), 1);
  ASSERT_EQ(SSL_CTX_use_PrivateKey(tls.get(), key.get()), 1);
  // The handler borrows tls by reference. The server is declared after it and so destroyed first,
  // joining its thread before the context is freed.
  RawServer server([&](int fd) {
    SSL* ssl = SSL_new(tls.get());
    SSL_set_fd(ssl, fd);
    SSL_accept(ssl);  // the client gives up on the certificate
    SSL_free(ssl);
    // SSL_set_fd leaves the descriptor with the caller, so SSL_free does not close it.
    close(fd);
  });
  std::string failure = failureOf(Background(), server.url("https"));
  EXPECT_TRUE(holds(failure, "certificate")) << failure;
}

}  // namespace
}  // namespace base
