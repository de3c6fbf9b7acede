// Downloading, hashing and verifying a 200 MB archive from a loopback mirror,
// next to hashing the same bytes alone; applying a delta that carries a
// 200 MB bundle, next to inflating the same data blocks alone. Throughputs
// are printed in MB/s with the ratios.

#include <benchmark/benchmark.h>

#include <array>

#include "base/files.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/internal/update/archive_test_support.h"
#include "orvo/internal/update/delta.h"
#include "orvo/internal/update/delta_test_support.h"
#include "orvo/internal/update/inflate.h"
#include "orvo/internal/update/signature.h"
#include "orvo/netproxy/transport.h"
#include "orvo/selfupdate/http_get.h"
#include "standin/updates/mirror.h"

namespace {

// 200 MiB is 209,715,200 bytes, which splits into 25 files of exactly 8,388,608. A total that
// kFiles doesn't divide would leave a tail that the archive holds and the delta lacks, while both
// are still counted as kTotal.
constexpr size_t kTotal = 200 << 20;
constexpr size_t kFiles = 25;

// Bytes that compress about as well as a program's files do.
std::string payload(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t x = seed;
  for (char& c : out) {
    // Unsigned arithmetic wraps modulo 2^32, as the generator needs. The character is picked from
    // the top byte because the low bits of such a generator repeat after short periods.
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>("abcdefghijklmnopqrstuvwxyz0123456789 \n\t{}();=+-*/"[(x >> 24) % 50]);
  }
  return out;
}

// Built on the first call and kept for the whole process, so the reference stays valid and the
// download and the plain hash work on identical bytes.
const std::string& archiveBytes() {
  static const std::string* bytes = new std::string(payload(kTotal, 1));
  return *bytes;
}

// Members initialize in declaration order: mirror must precede transport, whose initializer asks
// it for the CA file.
struct Fixture {
  standin::updates::Mirror mirror;
  orvo::update::testing::KeyPair key = orvo::update::testing::NewKeyPair();
  std::string signature;
  std::shared_ptr<base::HttpTransport> transport = orvo::netproxy::NewTransport(
      orvo::netproxy::ProcessSelector(), {.extraCAFile = mirror.caFile()});
  std::string dir = *base::MkdirTemp("", "update-bench-*");
  std::string delta;
  std::vector<std::string> blocks;

  Fixture() {
    mirror.Put("/dl/kuvo/kuvo-2.0.0-darwin-arm64.tar.gz", archiveBytes());
    signature = orvo::update::testing::SignFile(key, archiveBytes());
    std::vector<orvo::update::testing::DeltaEntry> entries;
    for (size_t i = 0; i < kFiles; ++i) {
      // The last slice, i = 24, starts at 201,326,592 and ends exactly at kTotal.
      std::string content = archiveBytes().substr(i * (kTotal / kFiles), kTotal / kFiles);
      entries.push_back(
          orvo::update::testing::NewFileEntry("Contents/f" + std::to_string(i), content));
      // Copied, since MakeDelta still needs the entry. BM_InflateOnly thus decompresses the very
      // blocks the delta carries.
      blocks.push_back(entries.back().block);
    }
    // The two versions must match those BM_ApplyDelta passes. Every entry is a new file, so
    // Old.app can stay empty.
    delta = orvo::update::testing::MakeDelta("1.0", "2.0", entries);
    (void)base::MkdirAll(dir + "/Old.app", 0755);
  }
  ~Fixture() { (void)base::RemoveAll(dir); }
};

// Benchmarks call this before their timed loop, which keeps the costly setup out of the figures.
Fixture& fixture() {
  static Fixture* f = new Fixture();
  return *f;
}

void BM_DownloadHashVerify(benchmark::State& state) {
  Fixture& f = fixture();
  // Reused by every iteration. At 256 KiB a full body takes at least 800 reads.
  std::vector<char> buffer(256 * 1024);
  for (auto _ : state) {
    base::Result<std::unique_ptr<orvo::update::Stream>> body =
        orvo::httpGetVia(*f.transport, base::Background(),
                         f.mirror.httpsURL("/dl/kuvo/kuvo-2.0.0-darwin-arm64.tar.gz"));
    if (!body) state.SkipWithError(body.error().Message().c_str());
    base::Result<base::File> file = base::File::Create(f.dir + "/update.tar.gz", 0666);
    orvo::update::Sha256 sha;
    for (;;) {
      base::Result<size_t> n = (*body)->Read(buffer);
      // A failed read ends the loop like the end of the body; a body cut short then shows up as a
      // digest that Verify rejects.
      if (!n || *n == 0) break;
      // A read may fill only part of the buffer, so just the first *n bytes count.
      sha.Update({buffer.data(), *n});
      (void)file->Write({buffer.data(), *n});
    }
    (void)file->Close();
    (*body)->Close();
    if (!orvo::update::Verify(f.key.publicKey, sha.Finish(), f.signature))
      state.SkipWithError("not verified");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
// Wall time includes waiting on the loopback connection, which the thread's CPU time would miss.
// UseRealTime also appends "/real_time" to the benchmark's name.
BENCHMARK(BM_DownloadHashVerify)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HashOnly(benchmark::State& state) {
  const std::string& bytes = archiveBytes();
  for (auto _ : state) benchmark::DoNotOptimize(orvo::update::Sha256Of(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_HashOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyDelta(benchmark::State& state) {
  Fixture& f = fixture();
  orvo::update::BytesReaderAt reader(f.delta);
  for (auto _ : state) {
    // Each iteration starts without the previous result, and the removal stays untimed.
    state.PauseTiming();
    (void)base::RemoveAll(f.dir + "/New.app");
    state.ResumeTiming();
    base::Result<void> applied =
        orvo::update::ApplyDelta(reader, static_cast<int64_t>(f.delta.size()), "1.0", "2.0",
                                 f.dir + "/Old.app", f.dir + "/New.app");
    if (!applied) state.SkipWithError(applied.error().Message().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_ApplyDelta)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InflateOnly(benchmark::State& state) {
  Fixture& f = fixture();
  std::array<char, 32 * 1024> buffer;
  for (auto _ : state) {
    for (const std::string& block : f.blocks) {
      orvo::update::BytesReaderAt reader(block);
      // Each block is a compressed stream of its own, so it gets a fresh Inflater starting at
      // offset 0.
      orvo::update::Inflater in(reader, 0, static_cast<int64_t>(block.size()));
      for (;;) {
        base::Result<size_t> n = in.Read(buffer);
        if (!n || *n == 0) break;
        benchmark::DoNotOptimize(buffer.data());
      }
    }
  }
  // Counts the inflated bytes, not the compressed input, to compare directly with BM_ApplyDelta.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  // The names need the suffix UseRealTime adds, or they would not match the reported runs.
  reporter.AddRatio("download, hash and verify / hash alone", "BM_DownloadHashVerify/real_time",
                    "BM_HashOnly/real_time");
  reporter.AddRatio("apply delta / inflate alone", "BM_ApplyDelta/real_time",
                    "BM_InflateOnly/real_time");
  reporter.AddSummary([](const bench::RatioReporter::Times& times, std::ostream& out) {
    for (const auto& [name, seconds] : times) {
      // One constant serves all four benchmarks, as each handles kTotal bytes per iteration. MB is
      // decimal here: 209.7 MB in 0.5 s prints about 419.4 MB/s.
      out << name << ": " << (static_cast<double>(kTotal) / 1e6) / seconds << " MB/s\n";
    }
  });
  return bench::RunBenchmarks(argc, argv, reporter);
}
