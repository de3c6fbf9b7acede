/*
 * Turns the outcome of one request into at most one log record. Cancellation is tested first, then
 * the error, the status and the duration, so a slow failure is logged as a failure.
 */
#include "apps/mac/internal/appstate/request_log.h"

#include <chrono>
#include <string>

#include "base/context.h"

namespace kuvo::appstate {

void LogRequest(const base::Logger& log, std::string_view method, std::string_view path, int status,
                base::Duration took, const base::Error& failure) {
  std::string request(method);
  request += ' ';
  const size_t query = path.find('?');
  request += path.substr(0, query);
  // The mark shows that a query was there: "/api/search?q=x" is logged as "/api/search?…".
  if (query != std::string_view::npos) request += "?\u2026";
  if (failure && base::Is(failure, base::ErrCanceled())) return;
  const auto rounded = std::chrono::round<std::chrono::milliseconds>(took);
  if (failure) {
    log.Warn("request failed", "request", request, "took", rounded, "err", failure);
  } else if (status >= 400) {
    log.Warn("request failed", "request", request, "status", status, "took", rounded);
  } else if (took >= kSlowRequest) {
    log.Info("request slow", "request", request, "status", status, "took", rounded);
  }
}

}  // namespace kuvo::appstate
