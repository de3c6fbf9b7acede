// The main-thread queue: posts per second from 1, 4 and 8 threads, and the
// round trip of onMain from a background thread, each next to a plain queue
// of closures under a mutex and a condition variable that notifies on every
// push.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "orvo/app.h"
#include "orvo/internal/platform/testbackend/test_backend.h"

namespace {

constexpr int kPostsPerRound = 100000;

// The framework's queue, drained by a consumer thread standing in for the
// main thread: the queue's signal wakes it, and it drains until empty.
class FrameworkQueue {
 public:
  FrameworkQueue() : loop_([this] { wake(); }), consumer_([this] { consume(); }) {}
  ~FrameworkQueue() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_one();
    consumer_.join();
  }
  void Post(std::function<void()> fn) { loop_.post(std::move(fn)); }

 private:
  void wake() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      signalled_ = true;
    }
    cv_.notify_one();
  }
  void consume() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return signalled_ || done_; });
        if (done_) return;
        signalled_ = false;
      }
      loop_.drain();
    }
  }

  orvo::MainLoop loop_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool signalled_ = false;
  bool done_ = false;
  std::thread consumer_;
};

// The plain queue: a deque under a mutex, a notification on every push.
class PlainQueue {
 public:
  PlainQueue() : consumer_([this] { consume(); }) {}
  ~PlainQueue() {
    Post(nullptr);
    consumer_.join();
  }
  void Post(std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      items_.push_back(std::move(fn));
    }
    cv_.notify_one();
  }

 private:
  void consume() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return !items_.empty(); });
        fn = std::move(items_.front());
        items_.pop_front();
      }
      if (!fn) return;
      fn();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> items_;
  std::thread consumer_;
};

// One round: `threads` producers post kPostsPerRound closures in all; the
// round ends when the last one has run.
template <class Queue>
void postRound(Queue& queue, int threads) {
  std::promise<void> allRan;
  std::atomic<int> remaining = kPostsPerRound;
  std::vector<std::thread> producers;
  for (int t = 0; t < threads; ++t) {
    producers.emplace_back([&] {
      for (int i = 0; i < kPostsPerRound / threads; ++i) {
        queue.Post([&] {
          if (remaining.fetch_sub(1) == 1) allRan.set_value();
        });
      }
    });
  }
  for (std::thread& producer : producers) producer.join();
  allRan.get_future().wait();
}

template <class Queue>
void BM_Posts(benchmark::State& state) {
  Queue queue;
  int threads = static_cast<int>(state.range(0));
  for (auto _ : state) postRound(queue, threads);
  state.SetItemsProcessed(state.iterations() * kPostsPerRound);
}
BENCHMARK(BM_Posts<FrameworkQueue>)->Name("Posts/framework")->Arg(1)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(BM_Posts<PlainQueue>)->Name("Posts/plain")->Arg(1)->Arg(4)->Arg(8)->UseRealTime();

// An application over the test backend, running on a thread of its own,
// which is its main thread.
class RunningApp {
 public:
  RunningApp() {
    std::promise<orvo::Application*> made;
    main_ = std::thread([&] {
      orvo::Application::Options options;
      options.newBackend = [] {
        return std::make_unique<orvo::platform::testbackend::TestBackend>();
      };
      orvo::Application app(std::move(options));
      app.backend();
      app.WhenReady([&] { made.set_value(&app); });
      (void)app.Run();
    });
    app_ = made.get_future().get();
  }
  ~RunningApp() {
    app_->Quit();
    main_.join();
  }
  orvo::Application& app() { return *app_; }

 private:
  std::thread main_;
  orvo::Application* app_ = nullptr;
};

void BM_OnMainRoundTrip(benchmark::State& state) {
  RunningApp running;
  for (auto _ : state) running.app().onMain([] {});
}
BENCHMARK(BM_OnMainRoundTrip)->Name("RoundTrip/onMain")->UseRealTime();

void BM_PlainRoundTrip(benchmark::State& state) {
  PlainQueue queue;
  for (auto _ : state) {
    std::promise<void> done;
    queue.Post([&] { done.set_value(); });
    done.get_future().wait();
  }
}
BENCHMARK(BM_PlainRoundTrip)->Name("RoundTrip/plain")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
