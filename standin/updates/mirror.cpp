#include "standin/updates/mirror.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/error.h"
#include "base/files.h"
#include "base/json.h"
#include "standin/tls/authority.h"

namespace standin::updates {
namespace {

// A query parameter as a positive number, or fallback.
int queryNumber(const httplib::Request& req, const char* name, int fallback) {
  std::string text = req.get_param_value(name);
  int value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size() || value < 1) return fallback;
  return value;
}

// The body announced whole whose connection drops one byte short.
void cutShort(httplib::Response& res, std::string body) {
  auto bytes = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(bytes->size(), "application/octet-stream",
                           [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                             size_t end = bytes->size() - 1;
                             if (offset >= end) return false;  // httplib then closes the connection
                             return sink.write(bytes->data() + offset,
                                               std::min(length, end - offset));
                           });
}

class GitHubRoute final : public base::HttpTransport {
 public:
  GitHubRoute(std::string here, std::shared_ptr<base::HttpTransport> next)
      : here_(std::move(here)), next_(std::move(next)) {}

  base::Result<base::HttpResponse> RoundTrip(const base::Context& ctx,
                                             base::HttpRequest request) override {
    for (std::string_view origin : {"https://github.com/", "https://api.github.com/"}) {
      if (request.url.starts_with(origin)) {
        request.url = here_ + request.url.substr(origin.size() - 1);
        break;
      }
    }
    return next_->RoundTrip(ctx, std::move(request));
  }

 private:
  std::string here_;
  std::shared_ptr<base::HttpTransport> next_;
};

}  // namespace

Mirror::Mirror()
    : ca_(std::make_unique<tls::Authority>(
          std::vector<std::string>{"github.com", "api.github.com"})) {
  https_ = std::make_unique<httplib::SSLServer>(ca_->certFile().c_str(), ca_->keyFile().c_str());
  http_ = std::make_unique<httplib::Server>();
  serve(*https_);
  serve(*http_);
  https_port_ = https_->bind_to_any_port("127.0.0.1");
  http_port_ = http_->bind_to_any_port("127.0.0.1");
  if (https_port_ <= 0 || http_port_ <= 0)
    base::Fatal("standin updates: cannot listen on 127.0.0.1");
  https_thread_ = std::thread([this] { https_->listen_after_bind(); });
  http_thread_ = std::thread([this] { http_->listen_after_bind(); });
  // A stop before the accept loops have started would be lost; wait for them.
  while (!https_->is_running() || !http_->is_running()) std::this_thread::yield();
}

Mirror::~Mirror() {
  Release();
  https_->stop();
  http_->stop();
  https_thread_.join();
  http_thread_.join();
}

const std::string& Mirror::caFile() const { return ca_->caFile(); }

void Mirror::serve(httplib::Server& server) {
  server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Script script;
    std::optional<std::string> body;
    {
      std::unique_lock lock(mu_);
      asked_.push_back({req.path, req.get_header_value("User-Agent")});
      if (auto it = scripts_.find(req.path); it != scripts_.end()) script = it->second;
      if (script.stall) released_changed_.wait(lock, [&] { return released_; });
      if (auto it = files_.find(req.path); it != files_.end()) body = it->second;
    }
    if (!script.location.empty()) {
      res.set_redirect(script.location);
      return;
    }
    if (script.status != 0) {
      res.status = script.status;
      return;
    }
    if (std::optional<std::string> page = releasesPage(req)) {
      res.set_content(*page, "application/json");
      return;
    }
    if (!body) {
      res.status = 404;
      return;
    }
    switch (script.body) {
      case Body::Whole:
        break;
      case Body::CutShort:
        if (!body->empty()) {
          cutShort(res, std::move(*body));
          return;
        }
        break;
      case Body::OneByteLonger:
        body->push_back('+');
        break;
    }
    res.set_content(*body, "application/octet-stream");
  });
}

std::optional<std::string> Mirror::releasesPage(const httplib::Request& req) {
  std::vector<GitHubRelease> releases;
  {
    std::lock_guard lock(mu_);
    auto it = releases_.find(req.path);
    if (it == releases_.end()) return std::nullopt;
    releases = it->second;
  }
  size_t per_page = static_cast<size_t>(std::min(queryNumber(req, "per_page", 30), 100));
  size_t first = (static_cast<size_t>(queryNumber(req, "page", 1)) - 1) * per_page;
  base::Json list = base::Json::array();
  for (size_t i = first; i < releases.size() && i < first + per_page; ++i) {
    list.push_back({{"id", i + 1},
                    {"tag_name", releases[i].tag},
                    {"draft", releases[i].draft},
                    {"prerelease", releases[i].prerelease}});
  }
  return *base::EncodeJSON(list);
}

std::string Mirror::httpsURL(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + path;
}

std::string Mirror::httpURL(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

void Mirror::Put(const std::string& path, std::string bytes) {
  std::lock_guard lock(mu_);
  files_[path] = std::move(bytes);
}

void Mirror::FailWith(const std::string& path, int status) {
  std::lock_guard lock(mu_);
  scripts_[path].status = status;
}

void Mirror::RedirectTo(const std::string& path, std::string location) {
  std::lock_guard lock(mu_);
  scripts_[path].location = std::move(location);
}

void Mirror::Stall(const std::string& path) {
  std::lock_guard lock(mu_);
  scripts_[path].stall = true;
  released_ = false;
}

void Mirror::SendBody(const std::string& path, Body body) {
  std::lock_guard lock(mu_);
  scripts_[path].body = body;
}

void Mirror::PutReleases(const std::string& repo, std::vector<GitHubRelease> releases) {
  std::lock_guard lock(mu_);
  releases_["/repos/" + repo + "/releases"] = std::move(releases);
}

std::shared_ptr<base::HttpTransport> Mirror::ReachGitHubHere(
    std::shared_ptr<base::HttpTransport> next) {
  return std::make_shared<GitHubRoute>(httpsURL(""), std::move(next));
}

void Mirror::Release() {
  std::lock_guard lock(mu_);
  released_ = true;
  released_changed_.notify_all();
}

std::vector<Mirror::Asked> Mirror::asked() {
  std::lock_guard lock(mu_);
  return asked_;
}

std::vector<std::string> Mirror::askedPaths() {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const Asked& a : asked_) out.push_back(a.path);
  return out;
}

}  // namespace standin::updates
