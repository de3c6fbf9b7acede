#pragma once

// The stand-in report endpoint: one loopback HTTP server answering
// "POST /v1/reports" with what a test scripted (a status, a body of any
// length, a redirect, or no answer until the client gives up), and recording
// every request it received.
//
//   auto endpoint = standin::reports::Endpoint::Start();
//   (*(*endpoint)->SetAnswer({.status = 503});
//   ... report::Send(ctx, (*endpoint)->URL(), report) ...
//   (*endpoint)->Requests()   // what arrived
//
// Thread contract: thread-safe; requests are served on the server's threads.
// The endpoint stops when it is destroyed.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace standin::reports {

// The answer to every request from now on.
struct Answer {
  int status = 200;
  std::string body;
  std::string location;  // sent as "Location" when not empty
  // Keeps the request unanswered until the endpoint stops or the client
  // gives up; `arrived` is signalled first.
  bool silent = false;
};

struct Received {
  std::string method;
  std::string path;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
};

class Endpoint {
 public:
  static base::Result<std::unique_ptr<Endpoint>> Start();
  ~Endpoint();

  // "http://127.0.0.1:<port>/v1/reports".
  std::string URL() const;
  void SetAnswer(Answer answer);
  // Called with each request as it arrives, before it is answered, one
  // request at a time on a server thread; it must not call the endpoint.
  void OnReceived(std::function<void(const Received&)> record);
  std::vector<Received> Requests() const;
  // Blocks until `count` requests have arrived (silent ones included).
  void WaitForRequests(size_t count) const;

  struct State;

 private:
  explicit Endpoint(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace standin::reports
