#pragma once

// Test support: a loopback stand-in for a model provider or relay. It answers
// the probe requests of the API-key check with what the test scripts (status,
// headers, body) and records every request it received.

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kuvo::firstrun::testing {

struct Probe {
  std::string path;
  std::string body;
  httplib::Headers headers;
};

class ProviderServer {
 public:
  using Script = std::function<void(const httplib::Request&, httplib::Response&)>;

  ProviderServer();
  ~ProviderServer();
  ProviderServer(const ProviderServer&) = delete;
  ProviderServer& operator=(const ProviderServer&) = delete;

  // Answers every later request; the default answers 200 with a messages reply.
  void Answer(Script script);
  // Answers every later request with one status and body.
  void Answer(int status, std::string body, std::string contentType = "application/json");
  std::string Origin() const;  // "http://127.0.0.1:<port>"
  std::vector<Probe> Probes() const;

 private:
  mutable std::mutex mu_;
  Script script_;              // guarded by mu_
  std::vector<Probe> probes_;  // guarded by mu_
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace kuvo::firstrun::testing
