#include "apps/mac/internal/zibapi/client/scripted_server_test_support.h"

#include <fmt/format.h>

namespace kuvo::zibapi::testing {

ScriptedServer::ScriptedServer() {
  handler_ = [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  };
  server_.new_task_queue = [] { return new httplib::ThreadPool(8); };
  server_.set_tcp_nodelay(true);
  server_.set_keep_alive_timeout(1);
  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    Handler handler;
    {
      std::lock_guard lock(mu_);
      received_.push_back({req.method, req.target, req.body, req.headers});
      handler = handler_;
    }
    handler(req, res);
    // The reply orders what the handler wrote before the test reads it, but
    // through a socket, which TSan cannot see: taking the lock again lets a
    // test that asks for Requests() or Count() afterwards be seen to follow.
    std::lock_guard lock(mu_);
  };
  server_.Get(".*", serve);
  server_.Post(".*", serve);
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::yield();
}

ScriptedServer::~ScriptedServer() {
  server_.stop();
  thread_.join();
}

void ScriptedServer::Answer(Handler handler) {
  std::lock_guard lock(mu_);
  handler_ = std::move(handler);
}

std::string ScriptedServer::Origin() const { return fmt::format("http://127.0.0.1:{}", port_); }

std::vector<Received> ScriptedServer::Requests() const {
  std::lock_guard lock(mu_);
  return received_;
}

size_t ScriptedServer::Count() const {
  std::lock_guard lock(mu_);
  return received_.size();
}

}  // namespace kuvo::zibapi::testing
