#include <chrono>

#include "apps/mac/internal/report/report.h"
#include "base/http.h"
#include "base/http_curl.h"
#include "base/json.h"

namespace kuvo::report {
namespace {

using namespace std::chrono_literals;

constexpr base::Duration kExchangeLimit = 60s;
// What is read of an answer's body before it is closed: only its status
// counts, and a long body must not hold the upload.
constexpr size_t kAnswerBytes = 512;

base::Error fromStatus(int status) {
  const base::Error* kind = &ErrRejected();
  if (status == 429) {
    kind = &ErrTooMany();
  } else if (status == 503) {
    kind = &ErrBusy();
  } else if (status >= 500 || status == 404 || status == 405) {
    kind = &ErrUnreachable();
  }
  return base::WithDetail(*kind, std::to_string(status));
}

}  // namespace

base::Result<std::string> EncodeReport(const Report& report) {
  base::Json doc = base::Json::object();
  doc["kind"] = report.Kind;
  doc["app"] = report.App;
  doc["os"] = report.OS;
  doc["model"] = report.Model;
  if (!report.Message.empty()) doc["message"] = report.Message;
  if (!report.Files.empty()) {
    base::Json files = base::Json::array();
    for (const File& file : report.Files) {
      base::Json one = base::Json::object();
      one["name"] = file.Name;
      one["text"] = file.Text;
      files.push_back(std::move(one));
    }
    doc["files"] = std::move(files);
  }
  if (!report.Log.empty()) doc["log"] = report.Log;
  return base::EncodeJSON(doc);
}

namespace detail {

base::Result<void> SendOver(const base::Context& ctx,
                            std::shared_ptr<base::HttpTransport> transport,
                            const std::string& endpoint, const Report& report) {
  base::Result<std::string> body = EncodeReport(report);
  if (!body) return base::Fail(body.error());
  if (body->size() > kMaxReportBytes) {
    return base::Fail(base::WithDetail(ErrRejected(), std::to_string(body->size()) + " bytes"));
  }

  base::HttpRequest request;
  request.method = "POST";
  request.url = endpoint;
  request.headers.Set("Content-Type", "application/json");
  request.headers.Set("User-Agent", "Kuvo");
  request.body = base::NewBytesBody(std::move(*body));
  base::HttpClient client(std::move(transport), {.timeout = kExchangeLimit});
  base::Result<base::HttpResponse> reply = client.Do(ctx, std::move(request));
  if (!reply) {
    // A request that could not be built was never an attempt to reach anyone.
    if (base::Is(reply.error(), base::ErrHttpInvalidRequest())) return base::Fail(reply.error());
    return base::Fail(base::WithDetail(ErrUnreachable(), reply.error().Message()));
  }
  // The answer's words are not needed, and a failure reading them changes
  // nothing about the status already received.
  (void)base::ReadUpTo(*reply->body, kAnswerBytes);
  reply->body->Close();
  if (reply->status == 200) return base::Ok();
  return base::Fail(fromStatus(reply->status));
}

base::Result<void> SendFirstOver(const base::Context& ctx,
                                 const std::shared_ptr<base::HttpTransport>& transport,
                                 const std::vector<std::string>& endpoints, const Report& report) {
  base::Result<void> result = base::Fail(base::WithDetail(ErrUnreachable(), "nowhere to send"));
  for (const std::string& endpoint : endpoints) {
    result = SendOver(ctx, transport, endpoint, report);
    if (result || ctx.Done()) return result;
    // An answer of the service (a refusal, a rate limit, an overload) would be
    // the same elsewhere; only an endpoint not reached is worth another.
    if (!base::Is(result.error(), ErrUnreachable())) return result;
  }
  return result;
}

}  // namespace detail

base::Result<void> Send(const base::Context& ctx, const std::string& endpoint,
                        const Report& report) {
  return detail::SendOver(ctx, base::NewCurlTransport(), endpoint, report);
}

base::Result<void> SendFirst(const base::Context& ctx, const std::vector<std::string>& endpoints,
                             const Report& report) {
  return detail::SendFirstOver(ctx, base::NewCurlTransport(), endpoints, report);
}

}  // namespace kuvo::report
