// standin_cloud: the stand-in account service on its own, for the demo.
//
//   standin_cloud [--session FILE]
//
// Serves its two nodes on 127.0.0.1 until interrupted or terminated; the node
// list, as KUVO_CLOUD_NODES takes it, goes to standard error after
// "standin_cloud: nodes ". With --session, a new device signs in by e-mail
// code first and its session is written to FILE (a private file, as the
// application keeps "cloud.json"), so that the application starts signed in.

#include <signal.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "apps/mac/internal/cloud/client.h"
#include "apps/mac/internal/cloud/nodes.h"
#include "apps/mac/internal/cloud/session.h"
#include "apps/mac/internal/credfile/blob.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "standin/cloud/service.h"

namespace {

base::Result<void> signInto(const standin::cloud::Service& service, const std::string& file) {
  base::Result<std::vector<kuvo::cloud::Node>> nodes = kuvo::cloud::ParseNodes(service.NodesText());
  if (!nodes) return base::Fail(nodes.error());
  kuvo::cloud::Client client({.Nodes = *nodes});
  const std::string address = "demo@example.com";
  base::Result<kuvo::cloud::Flow> flow = client.StartCode(base::Background(), address);
  if (!flow) return base::Fail(flow.error());
  base::Result<kuvo::zibapi::DeviceKey> key = kuvo::zibapi::GenerateKey();
  if (!key) return base::Fail(key.error());
  base::Result<kuvo::cloud::Login> login = client.FinishCode(
      base::Background(), *flow, service.EmailCode(address), {.Name = "Demo Mac", .Key = *key});
  if (!login) return base::Fail(login.error());
  base::Result<std::string> der = kuvo::zibapi::MarshalPrivateKey(*key);
  if (!der) return base::Fail(der.error());
  kuvo::credfile::Blob blob(file);
  return kuvo::cloud::SaveSession(blob, {.Account = login->Account,
                                         .Device = login->Device,
                                         .Key = *der,
                                         .Name = "Demo Mac",
                                         .Who = kuvo::cloud::Mask(address),
                                         .Region = "intl"});
}

}  // namespace

int main(int argc, char** argv) {
  std::string session;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--session" && i + 1 < argc) {
      session = argv[++i];
    } else {
      std::fputs("usage: standin_cloud [--session FILE]\n", stderr);
      return 2;
    }
  }
  // Only the wait below receives the stop signals.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  base::Result<std::unique_ptr<standin::cloud::Service>> service =
      standin::cloud::Service::Start({});
  if (!service) {
    std::fprintf(stderr, "%s\n", service.error().Message().c_str());
    return 1;
  }
  if (!session.empty()) {
    if (base::Result<void> signedIn = signInto(**service, session); !signedIn) {
      std::fprintf(stderr, "standin_cloud: session: %s\n", signedIn.error().Message().c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "standin_cloud: nodes %s\n", (*service)->NodesText().c_str());
  int received = 0;
  sigwait(&stops, &received);
  std::fprintf(stderr, "standin_cloud: stopping\n");
  return 0;
}
