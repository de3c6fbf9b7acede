// Fetching a 64 MiB reply over loopback through the libcurl transport, against
// reading the same reply from the same server with plain socket reads into a
// buffer of the same size, which is the floor of any HTTP client. The server
// runs in the benchmark itself and writes each reply from one buffer with
// large sends, so both sides measure the client. At the end the run prints
// both throughputs in MB/s and the transport's throughput as a fraction of the
// plain read's (at least 0.5 is the goal).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/http.h"
#include "base/http_curl.h"
#include "bench/support/ratio_reporter.h"

namespace {

constexpr size_t kReplyBytes = size_t{64} << 20;
// What a reader of a large reply hands to each read, on both sides.
constexpr size_t kReadBuffer = 256 * 1024;

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Answers every request on every connection with the same reply, until the
// process ends; keep-alive connections serve one request after another.
class ReplyServer {
 public:
  ReplyServer() : body_(kReplyBytes, 'r') {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0) {
      std::perror("http_fetch_bench: listen");
      std::abort();
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    header_ = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
              std::to_string(kReplyBytes) + "\r\n\r\n";
    std::thread([this] { acceptLoop(); }).detach();
  }

  int port() const { return port_; }
  const std::string& header() const { return header_; }

 private:
  void acceptLoop() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::thread([this, fd] { serve(fd); }).detach();
    }
  }

  void serve(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string pending;
    char piece[4096];
    for (;;) {
      size_t end;
      while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          ::close(fd);
          return;
        }
        pending.append(piece, static_cast<size_t>(n));
      }
      pending.erase(0, end + 4);
      if (!sendAll(fd, header_) || !sendAll(fd, body_)) {
        ::close(fd);
        return;
      }
    }
  }

  const std::string body_;
  std::string header_;
  int listener_ = -1;
  int port_ = 0;
};

ReplyServer& server() {
  static ReplyServer* s = new ReplyServer();
  return *s;
}

std::string url() { return "http://127.0.0.1:" + std::to_string(server().port()) + "/reply"; }

// One request on a new connection, header and body read with recv into a
// buffer of kReadBuffer bytes; the body's size.
size_t plainFetch(std::vector<char>& buffer) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(server().port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      !sendAll(fd, "GET /reply HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) {
    ::close(fd);
    return 0;
  }
  const size_t total = server().header().size() + kReplyBytes;
  size_t got = 0;
  while (got < total) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got - std::min(got, server().header().size());
}

void BM_PlainSocketRead(benchmark::State& state) {
  std::vector<char> buffer(kReadBuffer);
  for (auto _ : state) {
    if (plainFetch(buffer) != kReplyBytes) {
      state.SkipWithError("short reply");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReplyBytes));
}
BENCHMARK(BM_PlainSocketRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_CurlFetch(benchmark::State& state) {
  base::CurlTransportCounts counts;
  std::shared_ptr<base::HttpTransport> transport = base::NewCurlTransport({.counts = &counts});
  std::vector<char> buffer(kReadBuffer);
  for (auto _ : state) {
    base::HttpRequest request;
    request.url = url();
    base::Result<base::HttpResponse> reply =
        transport->RoundTrip(base::Background(), std::move(request));
    if (!reply) {
      state.SkipWithError(reply.error().Message().c_str());
      return;
    }
    size_t total = 0;
    for (;;) {
      base::Result<size_t> count = reply->body->Read(std::span<char>(buffer.data(), buffer.size()));
      if (!count) {
        state.SkipWithError(count.error().Message().c_str());
        return;
      }
      if (*count == 0) break;
      total += *count;
    }
    if (total != kReplyBytes) {
      state.SkipWithError("short reply");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReplyBytes));
  const auto perFetch = [&](const std::atomic<int64_t>& count) {
    return static_cast<double>(count.load()) / static_cast<double>(state.iterations());
  };
  state.counters["waits"] = perFetch(counts.waits);
  state.counters["wakes"] = perFetch(counts.deliveries);
}
BENCHMARK(BM_CurlFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddSummary([](const bench::RatioReporter::Times& times, std::ostream& out) {
    const double megabytes = static_cast<double>(kReplyBytes) / 1e6;
    for (const auto& [name, seconds] : times) {
      out << name << ": " << megabytes / seconds << " MB/s\n";
    }
  });
  // Times in the inverse order: the transport's throughput as a fraction of
  // the plain read's.
  reporter.AddRatio("curl fetch throughput / plain read throughput",
                    "BM_PlainSocketRead/min_time:2.000/real_time",
                    "BM_CurlFetch/min_time:2.000/real_time");
  // The server and its reply are made before the clock runs.
  server();
  return bench::RunBenchmarks(argc, argv, reporter);
}
