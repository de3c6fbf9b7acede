#include "standin/reports/endpoint.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/ascii.h"

namespace standin::reports {

struct Endpoint::State {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mu;
  mutable std::condition_variable changed;
  Answer answer;
  std::function<void(const Received&)> record;
  std::vector<Received> received;
  bool stopping = false;
};

Endpoint::Endpoint(std::shared_ptr<State> state) : state_(std::move(state)) {}

Endpoint::~Endpoint() {
  {
    std::lock_guard lock(state_->mu);
    state_->stopping = true;
  }
  state_->changed.notify_all();
  state_->server.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

base::Result<std::unique_ptr<Endpoint>> Endpoint::Start() {
  auto state = std::make_shared<State>();
  State* raw = state.get();
  auto serve = [raw](const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(raw->mu);
    Received got{.method = req.method, .path = req.path, .body = req.body};
    for (const auto& [name, value] : req.headers) got.headers[base::ToLowerASCII(name)] = value;
    if (raw->record) raw->record(got);
    raw->received.push_back(std::move(got));
    raw->changed.notify_all();
    const Answer answer = raw->answer;
    if (answer.silent) {
      // Held until the client drops the connection (the server then fails
      // to write) or the endpoint stops.
      raw->changed.wait(lock, [raw] { return raw->stopping; });
      return;
    }
    res.status = answer.status;
    if (!answer.location.empty()) res.set_header("Location", answer.location);
    res.set_content(answer.body, "text/plain");
  };
  state->server.Post(".*", serve);
  state->server.Get(".*", serve);
  state->port = state->server.bind_to_any_port("127.0.0.1");
  if (state->port <= 0) {
    return base::Fail(base::Error::New("standin_reports: cannot listen on 127.0.0.1"));
  }
  httplib::Server* server = &state->server;
  state->thread = std::thread([server] { server->listen_after_bind(); });
  while (!state->server.is_running()) std::this_thread::yield();
  return std::unique_ptr<Endpoint>(new Endpoint(std::move(state)));
}

std::string Endpoint::URL() const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + "/v1/reports";
}

void Endpoint::SetAnswer(Answer answer) {
  std::lock_guard lock(state_->mu);
  state_->answer = std::move(answer);
}

void Endpoint::OnReceived(std::function<void(const Received&)> record) {
  std::lock_guard lock(state_->mu);
  state_->record = std::move(record);
}

std::vector<Received> Endpoint::Requests() const {
  std::lock_guard lock(state_->mu);
  return state_->received;
}

void Endpoint::WaitForRequests(size_t count) const {
  std::unique_lock lock(state_->mu);
  state_->changed.wait(lock, [&] { return state_->received.size() >= count; });
}

}  // namespace standin::reports
