#pragma once

// A headless Chromium for tests of the page runtime: one browser per test
// binary, started on first use with --no-sandbox (tests run as root) and
// --remote-debugging-pipe, and driven through the DevTools protocol on that
// pipe. Pages are loaded from data URLs and every host name resolves to
// nothing, so no test touches the network. When Debian's
// chromium-headless-shell is missing, Start fails with a message that says
// how to install it.
//
// Thread contract: one thread at a time.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/error.h"

namespace orvo::bridge::testing {

// The stand-in of WebKit's message handler: posts land in window.__posts.
extern const char kRecordingHandler[];

class Chromium {
 public:
  // The browser of this test binary; fails when it cannot start.
  static base::Result<Chromium*> Shared();

  // Opens a new tab in which `documentStart` runs before any script of each
  // document, then loads `html` and waits until it has loaded.
  [[nodiscard]] base::Result<void> Open(const std::string& documentStart, const std::string& html);
  // Evaluates an expression in the open tab (awaiting a promise) and returns
  // its value as JSON text; a thrown exception is an error.
  [[nodiscard]] base::Result<std::string> Eval(const std::string& expression);
  // The strings posted since the last call, each without its first `skip` bytes.
  [[nodiscard]] base::Result<std::vector<std::string>> TakePosts(size_t skip);
  // Closes the open tab.
  void Close();

  Chromium(const Chromium&) = delete;
  Chromium& operator=(const Chromium&) = delete;
  ~Chromium();

 private:
  Chromium() = default;
  base::Result<nlohmann::ordered_json> send(const std::string& method,
                                            const nlohmann::ordered_json& params, bool inTab);

  int pid_ = -1;
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  std::string buffer_;
  int64_t nextID_ = 0;
  std::string target_;
  std::string session_;
  std::string profile_;
};

}  // namespace orvo::bridge::testing
