#pragma once

// Test support: a loopback stand-in for a model provider or relay. It answers
// the probe requests of the API-key check with what the test scripts (status,
// headers, body) and records every request it received. It speaks HTTPS with
// a certificate from an authority made for it, as providers do; a relay on a
// local network may also be reached over plain HTTP.

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "standin/tls/authority.h"

namespace base {
class HttpTransport;
}

namespace kuvo::firstrun::testing {

struct Probe {
  std::string path;
  std::string body;
  httplib::Headers headers;
};

class ProviderServer {
 public:
  using Script = std::function<void(const httplib::Request&, httplib::Response&)>;
  enum class Scheme { https, http };

  explicit ProviderServer(Scheme scheme = Scheme::https);
  ~ProviderServer();
  ProviderServer(const ProviderServer&) = delete;
  ProviderServer& operator=(const ProviderServer&) = delete;

  // Answers every later request; the default answers 200 with a messages reply.
  void Answer(Script script);
  // Answers every later request with one status and body.
  void Answer(int status, std::string body, std::string contentType = "application/json");
  std::string Origin() const;    // "https://127.0.0.1:<port>" or "http://…"
  std::string HostPort() const;  // "127.0.0.1:<port>", the name the check reports
  // A direct transport that trusts this server's certificate.
  std::shared_ptr<base::HttpTransport> Transport() const { return transport_; }
  std::vector<Probe> Probes() const;

 private:
  mutable std::mutex mu_;
  Script script_;              // guarded by mu_
  std::vector<Probe> probes_;  // guarded by mu_
  Scheme scheme_;
  std::optional<standin::tls::Authority> authority_;  // over HTTPS
  std::unique_ptr<httplib::Server> server_;
  std::shared_ptr<base::HttpTransport> transport_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace kuvo::firstrun::testing
