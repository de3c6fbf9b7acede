// standin_relay: the stand-in relay service on its own, for people and scripts.
//
//   standin_relay [--port N] [--account A --token T]...
//
// Listens on 127.0.0.1 (any free port without --port) until interrupted or
// terminated; its address goes to standard error. Each --account/--token pair
// lets that account's clients and hosts in.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/relay/relay.h"

namespace {

int usage() {
  std::fputs("usage: standin_relay [--port N] [--account A --token T]...\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  standin::relay::RelayOptions options;
  std::vector<std::pair<std::string, std::string>> accounts;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      const long port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return usage();
      options.port = static_cast<int>(port);
    } else if (arg == "--account" && i + 3 < argc && std::string_view(argv[i + 2]) == "--token") {
      accounts.emplace_back(argv[i + 1], argv[i + 3]);
      i += 3;
    } else {
      return usage();
    }
  }

  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  base::Result<std::unique_ptr<standin::relay::Relay>> relay =
      standin::relay::Relay::Start(options);
  if (!relay) {
    std::fprintf(stderr, "%s\n", relay.error().Message().c_str());
    return 1;
  }
  for (auto& [account, token] : accounts) (*relay)->AddAccount(account, token);
  std::fprintf(stderr, "standin_relay: listening on %s\n", (*relay)->URL().c_str());

  int signal = 0;
  sigwait(&stops, &signal);
  return 0;
}
