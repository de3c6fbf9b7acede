// standin_zib: the stand-in engine on its own, for people and scripts.
//
//   standin_zib [--port N] [--print-pairing] [--pending] [--world FILE]
//               [--cli-repo DIR] [--confirm-pairings] [--log-calls] [--home DIR]
//               [--account-service ORIGIN] [--scale N [--seed S]]
//               [--stream FILE [--stream-task ID] [--stream-rate R] [--stream-chunk B]]
//
// Listens on 127.0.0.1 (any free port without --port) until interrupted or
// terminated. Its address goes to standard error; with --print-pairing a
// pairing string, valid for ten minutes, goes to standard output as one line.
// With --world, the engine starts with the tasks, chat and the rest that the
// JSON object in FILE holds (its members in the engine's wire form). With
// --cli-repo, the engine's command line run as "node DIR/src/cli.ts" reaches
// this engine (the program finds it with ZIB_MAC_REPO=DIR); with
// --confirm-pairings, the fingerprints that command asks about are confirmed
// at once. With --log-calls, every verified call is written to standard
// error as "standin_zib: METHOD PATH". With --home, the engine keeps its privacy records in
// DIR/privacy, those of the terminal core and of its node run time ($ZIB_MAC_NODE, where the
// engine's run time is); they are rewritten whenever ".refresh" appears there. With
// --account-service, "app cloud join" redeems the enrolment codes of the stand-in account service
// at ORIGIN (one of its nodes), and the engine stays locked "unjoined" until it has joined that
// service's account. With --scale, the engine's tasks, timelines, chat,
// sessions and their messages are a generated history of N tasks (after
// --world, whose other members stay), the same for the same seed, ending
// when the engine starts.
// With --stream, once a client follows the event stream an agent answers
// with FILE's markdown in the main chat and, with --stream-task, as that
// task's report, R chunks a second of at most B bytes (see
// AnswerStreamRequest); more answers are started over loopback at
// /standin/control/stream. With --dump-world, the engine writes its world
// as JSON to standard output and ends instead of serving (what a benchmark
// weighs of a generated world).

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.h"
#include "standin/zib/engine.h"
#include "standin/zib/scaled_world.h"
#include "standin/zib/state.h"

namespace {

constexpr size_t kMaxWorldBytes = 64 << 20;

int usage() {
  std::fputs(
      "usage: standin_zib [--port N] [--print-pairing] [--pending] [--world FILE]\n"
      "                   [--cli-repo DIR] [--confirm-pairings] [--log-calls] [--home DIR]\n"
      "                   [--account-service ORIGIN] [--scale N [--seed S]]\n"
      "                   [--stream FILE [--stream-task ID] [--stream-rate R]\n"
      "                   [--stream-chunk B]] [--dump-world]\n",
      stderr);
  return 2;
}

// A whole number of at least `least` from a command-line argument.
std::optional<int64_t> countOf(const char* text, int64_t least) {
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || value < least) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  standin::zib::EngineOptions options;
  bool printPairing = false;
  std::string world;
  std::string cliRepo;
  bool logCalls = false;
  std::string accountService;
  std::optional<standin::zib::ScaleOptions> scale;
  uint64_t seed = 1;
  std::string streamFile;
  bool dumpWorld = false;
  standin::zib::AnswerStreamRequest stream{.awaitFollower = true};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      const long port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return usage();
      options.port = static_cast<int>(port);
    } else if (arg == "--print-pairing") {
      printPairing = true;
    } else if (arg == "--world" && i + 1 < argc) {
      world = argv[++i];
    } else if (arg == "--cli-repo" && i + 1 < argc) {
      cliRepo = argv[++i];
    } else if (arg == "--home" && i + 1 < argc) {
      options.home = argv[++i];
    } else if (arg == "--account-service" && i + 1 < argc) {
      accountService = argv[++i];
    } else if (arg == "--confirm-pairings") {
      options.confirmPairings = true;
    } else if (arg == "--pending") {
      options.pairedStatus = "pending";
    } else if (arg == "--scale" && i + 1 < argc) {
      const std::optional<int64_t> tasks = countOf(argv[++i], 1);
      if (!tasks) return usage();
      scale = standin::zib::ScaleOptions{.tasks = *tasks};
    } else if (arg == "--seed" && i + 1 < argc) {
      const std::optional<int64_t> value = countOf(argv[++i], 0);
      if (!value) return usage();
      seed = static_cast<uint64_t>(*value);
    } else if (arg == "--stream" && i + 1 < argc) {
      streamFile = argv[++i];
    } else if (arg == "--stream-task" && i + 1 < argc) {
      const std::optional<int64_t> task = countOf(argv[++i], 1);
      if (!task) return usage();
      stream.task = *task;
    } else if (arg == "--stream-chunk" && i + 1 < argc) {
      const std::optional<int64_t> bytes = countOf(argv[++i], 1);
      if (!bytes) return usage();
      stream.chunkBytes = *bytes;
    } else if (arg == "--stream-rate" && i + 1 < argc) {
      char* end = nullptr;
      stream.perSecond = std::strtod(argv[++i], &end);
      if (*end != '\0') return usage();
    } else if (arg == "--dump-world") {
      dumpWorld = true;
    } else if (arg == "--log-calls") {
      logCalls = true;
    } else {
      return usage();
    }
  }

  if (const char* node = std::getenv("ZIB_MAC_NODE"); node != nullptr && *node != '\0') {
    options.privacy = standin::zib::DemoPrivacy(node);
  }

  // Block the stop signals before the server's threads start, so that only
  // the wait below receives them.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  base::Result<std::unique_ptr<standin::zib::Engine>> engine =
      standin::zib::Engine::Start(std::move(options));
  if (!engine) {
    std::fprintf(stderr, "%s\n", engine.error().Message().c_str());
    return 1;
  }
  if (!world.empty()) {
    base::Result<std::string> text = base::ReadFileCapped(world, kMaxWorldBytes);
    base::Result<void> loaded = text ? (*engine)->Data().Load(*text) : base::Fail(text.error());
    if (!loaded) {
      std::fprintf(stderr, "standin_zib: world: %s\n", loaded.error().Message().c_str());
      return 1;
    }
  }
  if (scale) {
    scale->seed = seed;
    scale->now = std::chrono::duration_cast<std::chrono::milliseconds>(
                     (*engine)->Clock().Now().time_since_epoch())
                     .count();
    if (base::Result<void> made = standin::zib::LoadScaledWorld((*engine)->Data(), *scale); !made) {
      std::fprintf(stderr, "%s\n", made.error().Message().c_str());
      return 1;
    }
  }
  if (dumpWorld) {
    std::printf("%s\n", (*engine)->Data().Dump().c_str());
    return 0;
  }
  if (!streamFile.empty()) {
    base::Result<std::string> text = base::ReadFileCapped(streamFile, kMaxWorldBytes);
    if (!text) {
      std::fprintf(stderr, "standin_zib: stream: %s\n", text.error().Message().c_str());
      return 1;
    }
    stream.markdown = std::move(*text);
    if (base::Result<int> started = (*engine)->StreamAnswer(stream); !started) {
      std::fprintf(stderr, "%s\n", started.error().Message().c_str());
      return 1;
    }
  }
  if (!accountService.empty()) {
    (*engine)->JoinWorld(standin::zib::AccountWorldAt(accountService));
  }
  if (!cliRepo.empty()) {
    if (base::Result<void> served = (*engine)->ServeCommandLine(cliRepo); !served) {
      std::fprintf(stderr, "standin_zib: command line: %s\n", served.error().Message().c_str());
      return 1;
    }
  }
  if (logCalls) {
    // Every verified call, so that a check can see what the application asked.
    (*engine)->Script(
        {.times = std::numeric_limits<int>::max(), .hold = [](const standin::zib::Call& call) {
           std::fprintf(stderr, "standin_zib: %s %s\n", call.method.c_str(), call.path().c_str());
         }});
  }
  std::fprintf(stderr, "standin_zib: listening on %s\n", (*engine)->Origin().c_str());
  if (printPairing) {
    base::Result<std::string> line = (*engine)->IssuePairing({});
    if (!line) {
      std::fprintf(stderr, "standin_zib: %s\n", line.error().Message().c_str());
      return 1;
    }
    std::printf("%s\n", line->c_str());
    std::fflush(stdout);
  }
  int received = 0;
  sigwait(&stops, &received);
  std::fprintf(stderr, "standin_zib: stopping\n");
  return 0;
}
