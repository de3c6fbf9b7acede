#pragma once

// A loopback update mirror for tests: one HTTPS server, whose certificate
// comes from an authority made for this run (its certificate is written to
// caFile() for the client to trust), and one plain HTTP server, both on
// 127.0.0.1 and both serving the same files. Tests put files at paths
// ("/dl/kuvo/update-darwin-arm64.json"), script failures per path (a
// status, a redirect, a stalled answer, a body cut short or one byte
// longer) and read back what was asked. The mirror also answers the GitHub
// releases API's pages of releases ("/repos/<owner>/<repo>/releases" with
// "per_page" and "page"), and ReachGitHubHere gives a transport that sends
// requests for github.com and api.github.com to it, as a resolver pointing
// those names here would.
//
//   standin::updates::Mirror mirror;
//   mirror.Put("/dl/kuvo/update-darwin-arm64.json", manifest);
//   std::string url = mirror.httpsURL("/dl/kuvo");
//
// Thread contract: thread-safe; the servers answer on their own threads.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/http.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace standin::tls {
class Authority;
}  // namespace standin::tls

namespace standin::updates {

class Mirror {
 public:
  Mirror();
  ~Mirror();
  Mirror(const Mirror&) = delete;
  Mirror& operator=(const Mirror&) = delete;

  // "https://127.0.0.1:<port>" + path and "http://127.0.0.1:<port>" + path.
  std::string httpsURL(const std::string& path) const;
  std::string httpURL(const std::string& path) const;
  // The PEM certificate of the run's authority.
  const std::string& caFile() const;

  void Put(const std::string& path, std::string bytes);
  // Answers path with this status (and no body) from now on.
  void FailWith(const std::string& path, int status);
  // Answers path with a 302 to location from now on.
  void RedirectTo(const std::string& path, std::string location);
  // Holds answers to path until Release.
  void Stall(const std::string& path);
  void Release();
  // How the file at path is sent from now on: whole; announced whole and the
  // connection dropped one byte short; or with one byte more than was put
  // (and announced so).
  enum class Body { Whole, CutShort, OneByteLonger };
  void SendBody(const std::string& path, Body body);

  // The releases of repo ("owner/name"), newest first, as the API pages them
  // (30 a page unless "per_page" asks for up to 100).
  struct GitHubRelease {
    std::string tag;
    bool draft = false;
    bool prerelease = false;
  };
  void PutReleases(const std::string& repo, std::vector<GitHubRelease> releases);

  // Sends requests for https://github.com and https://api.github.com to this
  // mirror's HTTPS server, and every request through next.
  std::shared_ptr<base::HttpTransport> ReachGitHubHere(std::shared_ptr<base::HttpTransport> next);

  // Paths asked, in order, with the user agent of each.
  struct Asked {
    std::string path;
    std::string userAgent;
  };
  std::vector<Asked> asked();
  std::vector<std::string> askedPaths();

 private:
  struct Script {
    int status = 0;
    std::string location;
    bool stall = false;
    Body body = Body::Whole;
  };
  void serve(httplib::Server& server);
  // The page of releases a request asks for, or nullopt when path names none.
  std::optional<std::string> releasesPage(const httplib::Request& req);

  std::unique_ptr<tls::Authority> ca_;
  std::unique_ptr<httplib::Server> https_;
  std::unique_ptr<httplib::Server> http_;
  int https_port_ = 0;
  int http_port_ = 0;
  std::thread https_thread_;
  std::thread http_thread_;
  std::mutex mu_;  // guards the maps, asked_ and released_
  std::condition_variable released_changed_;
  std::map<std::string, std::string> files_;
  std::map<std::string, Script> scripts_;
  std::map<std::string, std::vector<GitHubRelease>> releases_;  // by API path
  std::vector<Asked> asked_;
  bool released_ = false;
};

}  // namespace standin::updates
