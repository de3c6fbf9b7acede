/*
 * Runs an httplib server on its own thread and answers each GET and POST with the script set at
 * that moment. The constructor installs the script and handlers and binds the port before the
 * thread starts, and returns only once the server runs. The script and the list of requests are
 * shared between test and server threads, so mu_ guards both.
 */
#include "apps/mac/internal/firstrun/provider_server_test_support.h"

#include "base/http_curl.h"

namespace kuvo::firstrun::testing {

ProviderServer::ProviderServer(Scheme scheme) : scheme_(scheme) {
  if (scheme == Scheme::https) {
    authority_.emplace();
    server_ = std::make_unique<httplib::SSLServer>(authority_->certFile().c_str(),
                                                   authority_->keyFile().c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  transport_ = base::NewCurlTransport(
      {.proxy = "", .extraCAFile = authority_ ? authority_->caFile() : std::string()});
  Answer(200, R"({"type":"message","content":[{"type":"text","text":"OK"}]})");
  // One request per connection, so that stopping never waits for an idle one.
  server_->set_keep_alive_max_count(1);
  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    Script script;
    {
      // The script is copied under the lock and run after its release, so a slow script holds up
      // neither Probes nor Answer, and a script may itself call Answer.
      std::lock_guard lock(mu_);
      probes_.push_back({req.path, req.body, req.headers});
      script = script_;
    }
    script(req, res);
  };
  server_->Get(".*", serve);
  server_->Post(".*", serve);
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

ProviderServer::~ProviderServer() {
  // Stopping comes first: it ends listen_after_bind, without which join would wait forever.
  server_->stop();
  thread_.join();
}

void ProviderServer::Answer(Script script) {
  std::lock_guard lock(mu_);
  script_ = std::move(script);
}

void ProviderServer::Answer(int status, std::string body, std::string contentType) {
  Answer([=](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, contentType);
  });
}

std::string ProviderServer::Origin() const {
  return (scheme_ == Scheme::https ? "https://" : "http://") + HostPort();
}

std::string ProviderServer::HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<Probe> ProviderServer::Probes() const {
  std::lock_guard lock(mu_);
  return probes_;
}

}  // namespace kuvo::firstrun::testing
