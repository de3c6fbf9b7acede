#pragma once

// Test support: a loopback HTTP server whose answers a test scripts, and
// which records what it received.

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kuvo::zibapi::testing {

struct Received {
  std::string method;
  std::string target;
  std::string body;
  httplib::Headers headers;
};

class ScriptedServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  ScriptedServer();
  ~ScriptedServer();

  // Answers every later request; the default answers 200 with "{}".
  void Answer(Handler handler);
  std::string Origin() const;
  std::vector<Received> Requests() const;
  size_t Count() const;

 private:
  mutable std::mutex mu_;
  Handler handler_;                 // guarded by mu_
  std::vector<Received> received_;  // guarded by mu_
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace kuvo::zibapi::testing
