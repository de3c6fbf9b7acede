#pragma once

// CFNetwork as the stand-in answers it, as far as the program's proxy lookup
// calls it: the system's proxy settings, the proxies those settings give for a
// URL, and proxy auto-configuration (PAC). Settings are what a test set, or
// none (CFNetworkCopySystemProxySettings answers NULL, as when the settings
// cannot be read). A PAC run does not fetch or evaluate anything: its
// run-loop source calls back with the answer a test registered for that
// script or file URL and target, with an error when none was registered, or
// never. Install() also adds the Core Foundation calls of the lookup that
// the rest of the stand-in lacks (type identifiers, C strings, URLs, the
// current thread's run loop and running it in a mode for a time limit on the
// loop's clock).
//
//   standin::darwin::SetSystemProxySettings(SystemProxySettings{.https = {{"proxy", 8443}}});
//   standin::darwin::SetAutoConfigAnswer("function ...", "https://a.example/", {.proxies = ...});
//
// A thread other than the main one gets a run loop of its own on first use,
// on the main run loop's clock of that moment.
//
// Thread contract: thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin::darwin {

struct ProxyServer {
  std::string host;
  int port = 0;
};

// The settings as the system's network preferences hold them.
struct SystemProxySettings {
  std::optional<ProxyServer> http;
  std::optional<ProxyServer> https;
  std::optional<ProxyServer> socks;
  std::string autoConfigURL;     // a PAC file's URL; empty: off
  std::string autoConfigScript;  // a PAC script; empty: off
  // Hosts reached directly: a name ("intranet", "10.1.2.3") or a domain
  // pattern ("*.example.com", which also covers example.com itself).
  std::vector<std::string> exceptions;
  bool excludeSimpleHostnames = false;  // names without a dot reached directly
};

// nullopt: the system has no settings to give.
void SetSystemProxySettings(std::optional<SystemProxySettings> settings);

enum class ProxyKind { None, HTTP, HTTPS, SOCKS };

struct ProxyEntry {
  ProxyKind kind = ProxyKind::None;
  std::string host;
  int port = 0;
};

struct AutoConfigAnswer {
  enum class Outcome { Proxies, Error, Never };
  Outcome outcome = Outcome::Proxies;
  std::vector<ProxyEntry> proxies;
};

// What a PAC run for target (the URL as the caller gives it) answers under
// the script or file URL pac.
void SetAutoConfigAnswer(std::string_view pac, std::string_view target, AutoConfigAnswer answer);

// Forgets the settings and every registered answer.
void ResetCFNetwork();

// Adds CFNetwork and the Core Foundation calls above to the framework table;
// later calls return at once.
void InstallCFNetwork();

}  // namespace standin::darwin
