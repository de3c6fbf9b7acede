// Fetching a 256 MiB reply from the stand-in engine through the relay tunnel
// (the stand-in relay in the middle, the engine's host half at the far end,
// everything encrypted end to end) against fetching it straight over loopback
// HTTP, and the per-request time of the who-am-I call both ways. At the end
// the run prints both throughputs in MB/s and the tunnel's times as multiples
// of the direct ones. Pin it to one core (taskset) on a shared machine.

#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <string>

#include "apps/mac/internal/relay/transport.h"
#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/paired_engine_test_support.h"
#include "base/base64.h"
#include "base/http_body.h"
#include "base/http_curl.h"
#include "bench/support/ratio_reporter.h"
#include "standin/relay/relay.h"
#include "standin/zib/engine.h"
#include "standin/zib/relay_host.h"

namespace {

constexpr size_t kOutputBytes = size_t{256} << 20;
constexpr char kAccount[] = "acct0123456789abcdefgh";
constexpr char kToken[] = "relay-token-0123456789abcdefghijklmnop";

// The engine, the relay and a client for each route, made once.
struct Setup {
  Setup() {
    paired = kuvo::zibapi::testing::StartPairedEngine();
    auto output = std::make_shared<const std::string>(kOutputBytes, 'o');
    paired.engine->Route("GET", "/bench/output", [output](const standin::zib::Call&) {
      return standin::zib::Answer{.body = *output, .contentType = "application/octet-stream"};
    });
    relay = std::move(*standin::relay::Relay::Start({}));
    relay->AddAccount(kAccount, kToken);
    host = std::move(*standin::zib::RelayHost::Start(
        *paired.engine, {.url = relay->URL(), .account = kAccount, .token = kToken}));
    kuvo::zibapi::RelayInfo info = **paired.client->Relay(base::Background());
    tunnel = info.Transport();
    relayed = std::move(*kuvo::zibapi::NewClient(paired.client->BaseURL, paired.client->Signer));
    relayed->UseTransport(tunnel);
    direct = base::NewCurlTransport();
  }

  // Reads the whole output through `transport`; its size.
  size_t fetch(base::HttpTransport& transport) {
    base::HttpRequest request;
    request.url = paired.client->BaseURL + "/bench/output";
    request.headers = *paired.client->Signer->Headers("GET", "/bench/output", "");
    base::Result<base::HttpResponse> reply =
        transport.RoundTrip(base::Background(), std::move(request));
    if (!reply) return 0;
    std::string buffer(1 << 20, '\0');
    size_t total = 0;
    for (;;) {
      base::Result<size_t> n = reply->body->Read(buffer);
      if (!n || *n == 0) break;
      total += *n;
    }
    return total;
  }

  kuvo::zibapi::testing::PairedEngine paired;
  std::unique_ptr<standin::relay::Relay> relay;
  std::unique_ptr<standin::zib::RelayHost> host;
  std::shared_ptr<kuvo::relay::Transport> tunnel;
  std::unique_ptr<kuvo::zibapi::Client> relayed;
  std::shared_ptr<base::HttpTransport> direct;
};

Setup& setup() {
  static Setup* made = new Setup();
  return *made;
}

void fetchWith(benchmark::State& state, base::HttpTransport& transport) {
  for (auto _ : state) {
    const size_t got = setup().fetch(transport);
    if (got != kOutputBytes) state.SkipWithError("short reply");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutputBytes));
}

void BM_FetchDirect(benchmark::State& state) { fetchWith(state, *setup().direct); }
void BM_FetchTunnel(benchmark::State& state) { fetchWith(state, *setup().tunnel); }

void BM_MeDirect(benchmark::State& state) {
  for (auto _ : state) {
    if (!setup().paired.client->Me(base::Background())) state.SkipWithError("Me failed");
  }
}

void BM_MeTunnel(benchmark::State& state) {
  for (auto _ : state) {
    if (!setup().relayed->Me(base::Background())) state.SkipWithError("Me failed");
  }
}

BENCHMARK(BM_FetchDirect)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_FetchTunnel)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_MeDirect)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MeTunnel)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddSummary([](const bench::RatioReporter::Times& times, std::ostream& out) {
    const double megabytes = static_cast<double>(kOutputBytes) / 1e6;
    for (const char* name : {"BM_FetchDirect", "BM_FetchTunnel"}) {
      auto found = times.find(name);
      if (found != times.end()) out << name << ": " << megabytes / found->second << " MB/s\n";
    }
  });
  reporter.AddRatio("256 MiB fetch, tunnel / direct", "BM_FetchTunnel", "BM_FetchDirect");
  reporter.AddRatio("Me, tunnel / direct", "BM_MeTunnel", "BM_MeDirect");
  return bench::RunBenchmarks(argc, argv, reporter);
}
