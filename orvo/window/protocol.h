#pragma once

// The application's own URL schemes. A page's request for one of them
// reaches the window handler as a platform scheme request; the protocol
// module looks up the scheme's HTTP handler and serves the request on a task
// of its own, streaming the response back through the request's responder.
// "orvo" is built in: "orvo://localhost/" is the base of the application
// frontend, served from the frontend's files or, when there are none, as a
// short "No frontend" page. Relative page URLs resolve against that base or
// against the development server's URL.
//
// Thread contract: the module is thread-safe (its registry is read under a
// read-write lock); serve runs on the main thread and never blocks on a
// handler.

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/internal/httpserve/handler.h"
#include "orvo/internal/platform/window_handler.h"

namespace orvo {

class Window;

class ProtocolModule {
 public:
  // Whether a handler is registered for the scheme (any letter case). The
  // built-in "orvo" counts only when registered.
  bool IsHandled(std::string_view scheme) const;
  // The registered schemes, with "orvo" added when it is not one of them:
  // the schemes a web view routes to the application.
  std::vector<std::string> schemes() const;
  // The handler of the scheme (lower-case), the frontend for an unregistered
  // "orvo", or null.
  httpserve::Handler handlerFor(std::string_view scheme) const;
  // Main thread: starts serving the request on its own task and returns.
  void serve(Window& w, platform::SchemeRequest& request);

 private:
  mutable std::shared_mutex mu_;
  // Lower-case scheme to handler. Nothing registers one yet.
  std::map<std::string, httpserve::Handler> registry_;
};

// The process-wide module.
ProtocolModule& Protocol();

// True for exactly "orvo" and for every registered scheme.
bool isAppScheme(std::string_view scheme);

// ---- Framework-internal ----

// The frontend base.
constexpr std::string_view kFrontendBase = "orvo://localhost/";

// The development server URL: "ORVO_DEV_URL" in a development run, else "".
std::string devURL(bool development);
// The URL made absolute: a URL with a scheme unchanged, a relative one
// resolved against devURL or, when that is empty, the frontend base.
[[nodiscard]] base::Result<std::string> resolveURL(const std::string& url, bool development);
// Whether an origin (scheme "://" host) is that of the development URL,
// ignoring case.
bool isDevOrigin(std::string_view origin, bool development);

// The handler for "orvo" when none is registered: the frontend files named
// by "ORVO_FRONTEND_DIST" in a development run, else noFrontend.
httpserve::Handler frontendHandler(bool development);
// A folder of built frontend files, with application routes (paths without
// an extension that name no file) answered by its "index.html".
httpserve::Handler FileServer(std::string root);
// 404 with the "No frontend" page.
void noFrontend(httpserve::ResponseWriter& w, httpserve::Request& r);

// The serving task of one request (a null handler answers 404). Runs on the
// calling thread; responder calls are posted to the main thread. The window
// is let go before the response's end is posted.
void serveScheme(std::shared_ptr<Window> w, const httpserve::Handler& handler,
                 platform::SchemeRequest request);
// Adds the CORS headers of a trusted page origin; true when it has answered a
// preflight in full.
bool allowCORS(Window& w, httpserve::Header& header, const httpserve::Request& request);

// The size of the response buffer and of each streamed chunk.
constexpr size_t kSchemeChunk = 262144;
// How many chunks of one response may wait for the main thread.
constexpr size_t kSchemeQueued = 4;

}  // namespace orvo
