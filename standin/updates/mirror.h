#pragma once

// A loopback update mirror for tests: one HTTPS server, whose certificate
// comes from an authority made for this run (its certificate is written to
// caFile() for the client to trust), and one plain HTTP server, both on
// 127.0.0.1 and both serving the same files. Tests put files at paths
// ("/dl/kuvo/update-darwin-arm64.json"), script failures per path (a
// status, a redirect, a stalled answer) and read back what was asked.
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
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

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
  const std::string& caFile() const { return ca_file_; }

  void Put(const std::string& path, std::string bytes);
  // Answers path with this status (and no body) from now on.
  void FailWith(const std::string& path, int status);
  // Answers path with a 302 to location from now on.
  void RedirectTo(const std::string& path, std::string location);
  // Holds answers to path until Release.
  void Stall(const std::string& path);
  void Release();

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
  };
  void serve(httplib::Server& server);

  std::string dir_;
  std::string ca_file_;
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
  std::vector<Asked> asked_;
  bool released_ = false;
};

}  // namespace standin::updates
