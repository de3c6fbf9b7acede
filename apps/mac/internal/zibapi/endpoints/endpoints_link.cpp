// Plug-ins, the account link's device approvals and user list, and the
// settling of AI-feedback drafts.

#include <fmt/format.h>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_json.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_support.h"
#include "apps/mac/internal/zibapi/records/records_cloud.h"
#include "base/url.h"

namespace kuvo::zibapi {

namespace {

using detail::invalidRequest;

constexpr size_t kMaxPluginName = 64;

// A plug-in's name: a letter or digit, then letters, digits, "-" and "_".
bool plainName(std::string_view name) {
  auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  if (name.empty() || name.size() > kMaxPluginName || !alnum(name.front())) return false;
  return std::ranges::all_of(name, [&](char c) { return alnum(c) || c == '-' || c == '_'; });
}

// A segment that climbs out of its folder once the engine decodes it: ".."
// itself, or a ".." among the parts an encoded slash or backslash makes of it
// ("..%2F..%2Fme"), since a server that decodes the path before it routes
// reads those as separators. A malformed escape is read as it stands.
bool climbs(std::string_view segment) {
  base::Result<std::string> decoded = base::PathUnescape(segment);
  const std::string_view text = decoded ? std::string_view(*decoded) : segment;
  size_t start = 0;
  while (true) {
    const size_t end = text.find_first_of("/\\", start);
    if (text.substr(start, end == std::string_view::npos ? end : end - start) == "..") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

// The path a plug-in may reach below its own prefix: before any "?", a
// leading "/", then non-empty segments none of which is "..", and no "#".
// Outside input chooses these paths, and the request goes out signed with the
// device key, so nothing may steer it to another engine endpoint.
bool pluginPathAllowed(std::string_view path) {
  const std::string_view route = path.substr(0, path.find('?'));
  if (!route.starts_with('/') || route.find('#') != std::string_view::npos) return false;
  std::string_view rest = route.substr(1);
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || climbs(segment)) return false;
    if (slash == std::string_view::npos) return true;
    rest = rest.substr(slash + 1);
  }
}

base::Result<CloudUsers> cloudUsers(const Client& client, const base::Context& ctx,
                                    std::string_view path, bool slow) {
  base::Result<detail::Reply> reply =
      detail::perform(client, ctx, "GET", path, nullptr, {.slow = slow});
  if (!reply) {
    const Error* engine = base::As<Error>(reply.error());
    const bool noPage =
        engine != nullptr &&
        (engine->Status == 404 || (engine->Status == 403 && engine->Code == "local-only"));
    if (noPage) return base::Fail(ErrNoCloudUsersPage());
    return base::Fail(reply.error());
  }
  return detail::decode<zibapi::CloudUsers>(reply->body);
}

}  // namespace

base::Result<std::vector<std::string>> Client::Plugins(const base::Context& ctx) const {
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "GET", "/api/plugins", nullptr, {});
  if (!reply) return base::Fail(reply.error());
  base::Result<std::vector<std::string_view>> plugins =
      detail::replyElements(reply->body, "plugins");
  if (!plugins) return base::Fail(plugins.error());
  std::vector<std::string> names;
  for (std::string_view plugin : *plugins) {
    base::Result<std::string> name = detail::replyText(plugin, "name");
    if (!name) return base::Fail(name.error());
    names.push_back(std::move(*name));
  }
  return names;
}

base::Result<std::string> Client::Plugin(const base::Context& ctx, std::string_view method,
                                         std::string_view plugin, std::string_view path,
                                         std::string_view body) const {
  if (!plainName(plugin)) return base::Fail(invalidRequest("invalid plugin name"));
  std::string target;
  if (method == "GET" && path == "/api/circle?app=" + std::string(plugin)) {
    target = path;
  } else if (method == "POST" && (path == "/api/circle/profile" || path == "/api/circle/prefs")) {
    target = path;
  } else if (pluginPathAllowed(path)) {
    target = "/api/plugins/" + std::string(plugin) + std::string(path);
  } else {
    return base::Fail(invalidRequest("invalid plugin path"));
  }
  const std::string bytes(body);
  detail::RequestOptions options{.acceptedStatuses = {201, 202, detail::kNoContent}};
  if (method == "POST") options.contentType = "application/json";
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, method, target, body.empty() ? nullptr : &bytes, options);
  if (!reply) return base::Fail(reply.error());
  return std::move(reply->body);
}

base::Result<std::vector<CloudPending>> Client::CloudPending(const base::Context& ctx) const {
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "GET", "/api/cloud/pending", nullptr, {});
  if (!reply) return base::Fail(reply.error());
  return detail::replyRecords<zibapi::CloudPending>(reply->body, "devices");
}

base::Result<void> Client::CloudAllow(const base::Context& ctx, std::string_view device,
                                      bool accept) const {
  if (device.empty()) return base::Fail(invalidRequest("invalid device"));
  base::Result<std::string> body = detail::encodeBody({{"device", device}, {"accept", accept}});
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "POST", "/api/cloud/pending", &*body, {});
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

base::Result<CloudUsers> Client::CloudUsers(const base::Context& ctx, bool fresh) const {
  return cloudUsers(*this, ctx, fresh ? "/api/cloud/users?fresh=1" : "/api/cloud/users",
                    /*slow=*/fresh);
}

base::Result<CloudUsers> Client::CloudUsersLast(const base::Context& ctx) const {
  return cloudUsers(*this, ctx, "/api/cloud/users?last=1", /*slow=*/false);
}

base::Result<void> Client::SettleFeedback(const base::Context& ctx, int64_t draft,
                                          std::string_view status) const {
  if (draft <= 0 || (status != "sent" && status != "dismissed")) {
    return base::Fail(invalidRequest("invalid feedback"));
  }
  base::Result<std::string> body = detail::encodeBody({{"status", status}});
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "POST", fmt::format("/api/feedback/{}", draft), &*body,
                      {.acceptedStatuses = {detail::kNoContent}});
  if (reply) return base::Ok();
  // A draft that is gone, or settled already, needs nothing more.
  const Error* engine = base::As<Error>(reply.error());
  if (engine != nullptr && (engine->Status == 404 || engine->Status == 409)) return base::Ok();
  return base::Fail(reply.error());
}

}  // namespace kuvo::zibapi
