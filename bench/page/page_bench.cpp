// The page bridge's two hot paths, on the test backend's recording page:
//
// - 10,000 events queued in one main-loop turn leave in one batch: the cost
//   per message of enqueue plus flush, next to concatenating the same bytes
//   into one reserved string (the floor of any batching).
// - A channel streaming 64 KiB values to a page that acknowledges what it
//   consumed after each batch: throughput in MB/s, next to writing the same
//   values as JSON alone.
// - A scheme handler streaming 64 MiB through the response writer to a
//   responder that only counts: throughput in MB/s, next to a plain memcpy
//   of the same bytes.
//
// At the end the run prints each figure and the ratios to their floors.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/http_body.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/app.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/testbackend/test_window.h"
#include "orvo/internal/tsgen/codec.h"
#include "orvo/services/channel.h"
#include "orvo/window/channel_impl.h"
#include "orvo/window/page_state.h"
#include "orvo/window/protocol.h"
#include "orvo/window/window.h"

namespace {

using orvo::platform::testbackend::TestBackend;
using orvo::platform::testbackend::TestWindow;

// Events per iteration. The summary in main divides an iteration's time by this count to get the
// cost of one message.
constexpr int kEvents = 10000;
constexpr size_t kValueBytes = 64 * 1024;
constexpr int kValues = 512;  // 32 MiB per round

// Points into the backend that the Application owns. It is set when main's factory runs, so the
// benchmarks may use it only while the app lives.
TestBackend* backend = nullptr;
std::shared_ptr<orvo::Window> window;

// Takes the first native window, which relies on main creating a single window before the
// benchmarks run.
TestWindow& native() { return *backend->windows().front(); }

// The string is allocated once and never freed, so no destructor runs for it at exit.
const std::string& payload() {
  static const std::string* text = new std::string(R"({"id":123456,"state":"running"})");
  return *text;
}

// The messages are built before the timed loop, so an iteration covers the sizing pass, one
// reservation and the appends.
void BM_ConcatenateSameBytes(benchmark::State& state) {
  std::vector<orvo::message> messages;
  for (int i = 0; i < kEvents; ++i)
    messages.push_back(orvo::eventMessage("orvo:task-changed", payload()));
  for (auto _ : state) {
    // The 64 bytes leave room for the wrapper, which takes 16 characters in front and 2 behind.
    // Each message adds 1 for its comma, so the appends below never outgrow the reservation.
    size_t size = 64;
    for (const orvo::message& m : messages) size += m.len() + 1;
    std::string batch;
    batch.reserve(size);
    batch += "__orvo.receive([";
    for (const orvo::message& m : messages) {
      batch += m.head;
      batch += m.value;
      batch += m.tail;
      batch += ',';
    }
    batch += "])";
    benchmark::DoNotOptimize(batch.data());
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_ConcatenateSameBytes)->Unit(benchmark::kMicrosecond);

// Unlike the concatenation, each iteration here also builds its 10,000 messages inside the timed
// part.
void BM_EnqueueAndFlush(benchmark::State& state) {
  orvo::Window& w = *window;
  for (auto _ : state) {
    for (int i = 0; i < kEvents; ++i)
      orvo::enqueue(w, orvo::eventMessage("orvo:task-changed", payload()), /*hold=*/false);
    orvo::flush(w);
    state.PauseTiming();
    // The flush posted by the first enqueue finds nothing; the batch the
    // recording page kept is dropped.
    orvo::App().loop().drain();
    // Without this the recorded scripts would grow by a batch of 10,000 events with every
    // iteration.
    native().page().scripts.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_EnqueueAndFlush)->Unit(benchmark::kMicrosecond);

// The enqueue half alone, to tell the two halves apart.
void BM_EnqueueOnly(benchmark::State& state) {
  orvo::Window& w = *window;
  for (auto _ : state) {
    for (int i = 0; i < kEvents; ++i)
      orvo::enqueue(w, orvo::eventMessage("orvo:task-changed", payload()), /*hold=*/false);
    // The flush still has to happen, untimed, so that the next iteration does not start with this
    // one's 10,000 events queued.
    state.PauseTiming();
    orvo::flush(w);
    orvo::App().loop().drain();
    native().page().scripts.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EnqueueOnly)->Unit(benchmark::kMicrosecond);

void BM_EncodeValuesAlone(benchmark::State& state) {
  const std::string value(kValueBytes, 'v');
  for (auto _ : state) {
    for (int i = 0; i < kValues; ++i) {
      base::Result<std::string> json =
          orvo::tsgen::Encode(orvo::tsgen::TypeOf<std::string>(), &value);
      benchmark::DoNotOptimize(json->data());
    }
  }
  state.SetBytesProcessed(state.iterations() * kValues * kValueBytes);
}
BENCHMARK(BM_EncodeValuesAlone)->Unit(benchmark::kMillisecond);

// Counts the channel values in the batches the page received since `seen`.
int64_t delivered(size_t& seen) {
  int64_t values = 0;
  std::vector<std::string>& scripts = native().page().scripts;
  for (; seen < scripts.size(); ++seen) {
    const std::string& batch = scripts[seen];
    // Each search resumes one character past the last match, so a batch holding three values adds
    // 3. The values sent here are runs of 'v' and cannot contain the marker themselves.
    for (size_t at = batch.find(R"({"t":"chan")"); at != std::string::npos;
         at = batch.find(R"({"t":"chan")", at + 1))
      ++values;
  }
  // The clear and the reset belong together: an index kept past the clear would skip the batches
  // that arrive next.
  scripts.clear();
  seen = 0;
  return values;
}

// A sender thread pushes 512 values while this thread runs the main loop, counts what reached the
// page and acknowledges it.
void BM_ChannelToAcknowledgingPage(benchmark::State& state) {
  orvo::Window& w = *window;
  int64_t id = 0;
  for (auto _ : state) {
    base::Context pageCtx;
    {
      // The lock covers only the read of the page's context and is released before the channel is
      // made.
      std::lock_guard<std::mutex> lock(w.ps().mu);
      pageCtx = w.ps().pageCtx;
    }
    auto [callCtx, cancel] = base::WithCancel(pageCtx);
    std::shared_ptr<orvo::channel> ch = orvo::newChannel(w, pageCtx, callCtx, cancel, ++id, "K");
    orvo::Channel<std::string> typed;
    typed.init(ch);
    // Atomic because the sender thread sets it while the loop below reads it.
    std::atomic<bool> done = false;
    std::thread sender([&] {
      const std::string value(kValueBytes, 'v');
      for (int i = 0; i < kValues; ++i)
        if (typed.Send(value)) break;
      done = true;
      // Posted after done is set, so that a Step waiting for work gets a task and the loop can
      // then see the flag. In the opposite order the task could run while done is still false.
      orvo::App().post([] {});
    });
    size_t seen = 0;
    int64_t consumed = 0;
    while (!done) {
      backend->Step();
      consumed += delivered(seen);
      // The acknowledgement is a running total, not the latest batch's count: batches of 3 and
      // then 2 values give ack(3) and ack(5).
      ch->ack(consumed);
    }
    // The sender uses typed and done by reference, so it must end before they go out of scope.
    sender.join();
    ch->close(orvo::closeReason::kApplication);
    cancel();
    // The sender's empty task may still be queued if the loop saw done first; draining keeps it
    // out of the next iteration.
    orvo::App().loop().drain();
    native().page().scripts.clear();
  }
  state.SetBytesProcessed(state.iterations() * kValues * kValueBytes);
}
// Wall time is measured because the work is split over two threads. It also adds "/real_time" to
// the benchmark's name, which the lookups in main must include.
BENCHMARK(BM_ChannelToAcknowledgingPage)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr size_t kStreamBytes = 64 << 20;
// Divides kStreamBytes evenly into 1,024 pieces, so the copy loop ends exactly at the end of its
// buffer.
constexpr size_t kStreamPiece = 64 << 10;

const std::string& streamPiece() {
  static const std::string* piece = new std::string(kStreamPiece, 's');
  return *piece;
}

void BM_MemcpySameBytes(benchmark::State& state) {
  // Filled with zeros on construction, so the memory has been written once before timing starts.
  std::vector<char> to(kStreamBytes);
  const std::string& piece = streamPiece();
  for (auto _ : state) {
    for (size_t at = 0; at < kStreamBytes; at += kStreamPiece)
      std::memcpy(to.data() + at, piece.data(), kStreamPiece);
    benchmark::DoNotOptimize(to.data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the copies.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kStreamBytes);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

// Takes the response on the main thread and keeps only its size.
class countingResponder final : public orvo::platform::SchemeResponder {
 public:
  void Respond(int, const orvo::platform::HeaderMap&) override {}
  void Write(const orvo::platform::Bytes& bytes) override { received += bytes.size(); }
  void Finish() override { finished = true; }
  // A failure also ends the wait in the benchmark; the byte count checked afterwards then shows
  // what is missing.
  void Fail(base::Error) override { finished = true; }
  size_t received = 0;
  bool finished = false;
};

void BM_SchemeHandlerStream(benchmark::State& state) {
  orvo::httpserve::Handler handler = [](orvo::httpserve::ResponseWriter& w,
                                        orvo::httpserve::Request&) {
    w.Header().Set("Content-Type", "application/octet-stream");
    for (size_t at = 0; at < kStreamBytes; at += kStreamPiece) w.Write(streamPiece());
  };
  for (auto _ : state) {
    auto responder = std::make_shared<countingResponder>();
    auto request = std::make_shared<orvo::platform::SchemeRequest>(
        orvo::platform::SchemeRequest{.Context = base::Background(),
                                      .Method = "GET",
                                      .URL = "orvo://localhost/stream",
                                      .Responder = responder});
    // The thread shares ownership of the request and moves its contents out. The handler is
    // captured by reference, which holds because the thread is joined within the iteration.
    std::thread task([&, request] { orvo::serveScheme(window, handler, std::move(*request)); });
    while (!responder->finished) backend->Step();
    task.join();
    if (responder->received != kStreamBytes) state.SkipWithError("the response lost bytes");
  }
  state.SetBytesProcessed(state.iterations() * kStreamBytes);
}
BENCHMARK(BM_SchemeHandlerStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  orvo::Application::Options options;
  options.newBackend = [] {
    auto made = std::make_unique<TestBackend>();
    // Keeps a plain pointer before ownership passes to the application.
    backend = made.get();
    return made;
  };
  orvo::Application app(std::move(options));
  orvo::ScopedApp scoped(app);
  int status = 0;
  // The benchmarks run inside this callback, once the app is ready, and step or drain its loop
  // themselves. Run returns after the Quit at the end.
  app.WhenReady([&] {
    window = orvo::NewWindow({});
    bench::RatioReporter reporter;
    reporter.AddSummary([](const bench::RatioReporter::Times& times, std::ostream& out) {
      // A benchmark left out by a filter has no entry, and its line is skipped. Times are seconds
      // per iteration: 1 ms over 10,000 events prints 100 ns.
      if (auto at = times.find("BM_EnqueueAndFlush"); at != times.end())
        out << "enqueue + flush: " << at->second / kEvents * 1e9 << " ns per message\n";
      if (auto at = times.find("BM_ConcatenateSameBytes"); at != times.end())
        out << "concatenation: " << at->second / kEvents * 1e9 << " ns per message\n";
      // Decimal megabytes: 512 values of 65,536 bytes make about 33.55, so an iteration of 0.1 s
      // prints about 335.5 MB/s.
      const double megabytes = static_cast<double>(kValues) * kValueBytes / 1e6;
      if (auto at = times.find("BM_ChannelToAcknowledgingPage/real_time"); at != times.end())
        out << "channel to an acknowledging page: " << megabytes / at->second << " MB/s\n";
      if (auto at = times.find("BM_EncodeValuesAlone"); at != times.end())
        out << "JSON encoding alone: " << megabytes / at->second << " MB/s\n";
    });
    reporter.AddSummary([](const bench::RatioReporter::Times& times, std::ostream& out) {
      const double megabytes = static_cast<double>(kStreamBytes) / 1e6;
      if (auto at = times.find("BM_SchemeHandlerStream/real_time"); at != times.end())
        out << "scheme handler stream: " << megabytes / at->second << " MB/s\n";
      if (auto at = times.find("BM_MemcpySameBytes"); at != times.end())
        out << "memcpy of the same bytes: " << megabytes / at->second << " MB/s\n";
    });
    reporter.AddRatio("scheme stream / memcpy", "BM_SchemeHandlerStream/real_time",
                      "BM_MemcpySameBytes");
    reporter.AddRatio("enqueue + flush / concatenation", "BM_EnqueueAndFlush",
                      "BM_ConcatenateSameBytes");
    reporter.AddRatio("channel / encoding alone", "BM_ChannelToAcknowledgingPage/real_time",
                      "BM_EncodeValuesAlone");
    status = bench::RunBenchmarks(argc, argv, reporter);
    // The global pointer would otherwise hold the window until after main has destroyed the app,
    // so it is released here, before Quit.
    window->Destroy();
    window.reset();
    app.Quit();
  });
  base::Result<void> ran = app.Run();
  // A failed run of the app gives 1, whatever status the benchmarks returned.
  if (!ran) return 1;
  return status;
}
