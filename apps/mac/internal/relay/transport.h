#pragma once

// Transport carries the engine client's HTTP exchanges through the relay
// tunnel to an engine that cannot be reached directly. It keeps one tunnel
// (conn.h), dials it on the first request and again whenever the last one
// has ended, and runs a request a second time, on a new tunnel, when the
// tunnel closed under it.
//
//   auto transport = std::make_shared<relay::Transport>(config);
//   client.UseTransport(transport);  // every exchange now goes through the tunnel
//
// Request bodies stream: they are read as the tunnel takes them. For the one
// retry a body that can start over (a file, bytes in memory) is opened again
// from its first byte; only one that cannot is read into memory first, so an
// upload of any size is never held whole.
//
// Thread contract: thread-safe; requests from any number of tasks share the
// tunnel. mu is held while dialling, so concurrent requests wait for one dial.

#include <memory>
#include <mutex>

#include "apps/mac/internal/relay/conn.h"
#include "base/http.h"

namespace kuvo::relay {

class Transport final : public base::HttpTransport {
 public:
  explicit Transport(Config config, ConnOptions options = {});
  // Closes the current tunnel.
  ~Transport() override;
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  [[nodiscard]] base::Result<base::HttpResponse> RoundTrip(const base::Context& ctx,
                                                           base::HttpRequest request) override;

  // The tunnel in use (null before the first request); for tests and
  // diagnostics.
  std::shared_ptr<Conn> Current() const;

  const Config config;

 private:
  [[nodiscard]] base::Result<std::shared_ptr<Conn>> get(const base::Context& ctx);

  const ConnOptions options_;
  mutable std::mutex mu_;  // guards conn_; held while dialling
  std::shared_ptr<Conn> conn_;
};

}  // namespace kuvo::relay
