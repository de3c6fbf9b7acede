/*
 * Answers the custom-scheme requests that pages make and works out the URLs pages load from.
 * ProtocolModule::serve picks a handler by scheme and starts a task; there serveScheme builds the
 * request, settles cross-origin access and runs the handler against a schemeWriter. The writer
 * collects bytes into chunks and passes them to the platform's responder, through the main thread
 * unless the responder can take a body directly. The registry is shared between threads under mu_,
 * while each writer belongs to one task.
 */
#include "orvo/window/protocol.h"

#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "base/ascii.h"
#include "base/files.h"
#include "base/go.h"
#include "base/http_body.h"
#include "base/stack_trace.h"
#include "base/std_log.h"
#include "base/url.h"
#include "orvo/app.h"
#include "orvo/internal/httpserve/file_server.h"
#include "orvo/internal/httpserve/resolve.h"
#include "orvo/internal/httpserve/sniff.h"
#include "orvo/window/page_state.h"
#include "orvo/window/window.h"

namespace orvo {

// [SECTION] The registry

namespace {

// The scheme that is answered even when nobody registered a handler for it.
constexpr std::string_view kBuiltIn = "orvo";

std::string schemeOf(std::string_view url) {
  // Text without a colon is taken whole, since find then returns npos. Lower case matters because
  // handlerFor looks the name up exactly as given.
  return base::ToLowerASCII(url.substr(0, url.find(':')));
}

}  // namespace

ProtocolModule& Protocol() {
  // Never deleted, so code that still runs while the process exits can go on using it.
  static ProtocolModule* module = new ProtocolModule();
  return *module;
}

bool ProtocolModule::IsHandled(std::string_view scheme) const {
  std::string lower = base::ToLowerASCII(scheme);
  std::shared_lock lock(mu_);
  return registry_.contains(lower);
}

std::vector<std::string> ProtocolModule::schemes() const {
  std::vector<std::string> names;
  {
    std::shared_lock lock(mu_);
    for (const auto& [name, handler] : registry_) names.push_back(name);
  }
  // Added only when missing, so a registered handler for the built-in scheme does not list it
  // twice.
  if (std::ranges::find(names, kBuiltIn) == names.end()) names.emplace_back(kBuiltIn);
  return names;
}

httpserve::Handler ProtocolModule::handlerFor(std::string_view scheme) const {
  {
    std::shared_lock lock(mu_);
    // A registered handler wins over the built-in frontend. It is returned as a copy, so the lock
    // is not held while a request is served.
    if (auto it = registry_.find(std::string(scheme)); it != registry_.end()) return it->second;
  }
  if (scheme == kBuiltIn) return frontendHandler(developmentRun());
  // No handler at all; serveScheme turns this into a 404.
  return nullptr;
}

void ProtocolModule::serve(Window& w, platform::SchemeRequest& request) {
  // Must come before the next line, which moves the request and its URL away.
  httpserve::Handler handler = handlerFor(schemeOf(request.URL));
  auto task = std::make_shared<platform::SchemeRequest>(std::move(request));
  // The task shares ownership of the window, so the window stays alive while the handler works.
  base::Go([window = w.shared_from_this(), handler = std::move(handler), task]() mutable {
    serveScheme(std::move(window), handler, std::move(*task));
  });
}

bool isAppScheme(std::string_view scheme) {
  return scheme == kBuiltIn || Protocol().IsHandled(scheme);
}

// [SECTION] The development switch and page URLs

std::string devURL(bool development) {
  // Empty means there is no development URL; an unset variable gives the same answer.
  if (!development) return "";
  const char* env = std::getenv("ORVO_DEV_URL");
  return env != nullptr ? env : "";
}

// A URL with a scheme is returned untouched. Anything else is resolved against the development URL
// or, when there is none, against kFrontendBase.
base::Result<std::string> resolveURL(const std::string& url, bool development) {
  base::Result<base::URL> u = base::ParseURL(url);
  if (!u) return base::Fail(u.error());
  if (!u->Scheme.empty()) return url;
  std::string base = devURL(development);
  if (base.empty()) base = kFrontendBase;
  // Parsed only as a check, so a malformed development URL comes back as an error before it is
  // used as a base.
  if (base::Result<base::URL> parsed = base::ParseURL(base); !parsed)
    return base::Fail(parsed.error());
  return httpserve::ResolveReference(base, url);
}

bool isDevOrigin(std::string_view origin, bool development) {
  std::string dev = devURL(development);
  if (dev.empty()) return false;
  base::Result<base::URL> u = base::ParseURL(dev);
  if (!u) return false;
  // Only scheme and host are compared, ignoring ASCII case; a path in the development URL does not
  // count.
  return base::EqualFoldASCII(u->Scheme + "://" + u->Host, origin);
}

// [SECTION] The frontend

httpserve::Handler frontendHandler(bool development) {
  // No build embeds a frontend yet, so only a development run's folder can
  // provide one.
  if (development) {
    const char* dist = std::getenv("ORVO_FRONTEND_DIST");
    if (dist != nullptr && *dist != '\0') return FileServer(dist);
  }
  return noFrontend;
}

httpserve::Handler FileServer(std::string root) {
  httpserve::Handler files = httpserve::ServeFolder(root);
  return [root = std::move(root), files = std::move(files)](httpserve::ResponseWriter& w,
                                                            httpserve::Request& r) {
    std::string name = httpserve::CleanRequestPath(r.URL.Path);
    std::string_view last = name;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    last = last.substr(last.rfind('/') + 1);
    // Existing paths and names with a dot go to the file server, so a missing "app.js" is not
    // answered with HTML. A path such as "settings/profile" falls through to index.html, which
    // lets the page do its own routing.
    if (base::PathExists(root + "/" + name) || last.find('.') != std::string_view::npos) {
      files(w, r);
      return;
    }
    // Read again for each request, so a rebuilt index.html is picked up without a restart.
    base::Result<std::string> index = base::ReadFile(root + "/index.html");
    if (!index) {
      httpserve::NotFound(w);
      return;
    }
    w.Header().Set("Content-Type", "text/html; charset=utf-8");
    w.WriteHeader(200);
    w.Write(*index);
  };
}

void noFrontend(httpserve::ResponseWriter& w, httpserve::Request&) {
  static constexpr std::string_view kPage =
      "<!doctype html>\n"
      "<meta charset=\"utf-8\">\n"
      "<title>No frontend</title>\n"
      "<style>body{font:15px system-ui,sans-serif;line-height:1.5;margin:3em;color:#444}"
      "code{font-size:90%}</style>\n"
      "<h1>No frontend</h1>\n"
      "<p>Run the app with <code>orvo dev</code>, which loads the development URL from "
      "<code>orvo.config.ts</code>, or build it with <code>orvo build</code>, which embeds the "
      "frontend distribution.</p>\n";
  w.Header().Set("Content-Type", "text/html; charset=utf-8");
  w.WriteHeader(404);
  w.Write(kPage);
}

// [SECTION] Serving a request

namespace {

// Chunks of one response posted to the main thread and not yet written.
class chunkTokens {
 public:
  void put() {
    std::unique_lock lock(mu_);
    // Blocks the serving task while kSchemeQueued chunks are outstanding, which bounds the memory
    // a fast handler can fill. It must not run on the main thread, since that is where posted
    // chunks give their tokens back.
    cv_.wait(lock, [&] { return n_ < kSchemeQueued; });
    ++n_;
  }
  void take() {
    {
      std::lock_guard lock(mu_);
      --n_;
    }
    // Notified after the lock is released, so a woken task does not run straight into it.
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  size_t n_ = 0;
};

// The response writer of one scheme request; used by its serving task only.
class schemeWriter final : public httpserve::ResponseWriter {
 public:
  explicit schemeWriter(platform::SchemeRequest& req) : req(req) {}

  httpserve::Header& Header() override { return header; }

  void WriteHeader(int code) override {
    // The first status stands; later calls, including the implicit 200 from Write and Flush,
    // change nothing.
    if (wroteHeader) return;
    wroteHeader = true;
    status = code;
  }

  // Two and a half chunks of input send two and leave half in buf for a later Write, Flush or
  // finish. On an error, count tells how many bytes were taken into the buffer, not how many were
  // delivered.
  Written Write(std::string_view bytes) override {
    if (base::Error e = stopped()) return {.count = 0, .err = e};
    WriteHeader(200);
    size_t copied = 0;
    while (copied < bytes.size()) {
      // Room for a full chunk is reserved only after one chunk has been filled, so a short
      // response stays a small allocation.
      if (chunked && buf.capacity() == 0) buf.reserve(kSchemeChunk);
      size_t n = std::min(kSchemeChunk - buf.size(), bytes.size() - copied);
      buf.insert(buf.end(), bytes.begin() + copied, bytes.begin() + copied + n);
      copied += n;
      if (buf.size() < kSchemeChunk) continue;
      chunked = true;
      Flush();
      if (base::Error e = stopped()) return {.count = copied, .err = e};
    }
    return {.count = copied};
  }

  void Flush() override {
    WriteHeader(200);
    // The head goes out before any body byte and while buf is still filled, because the content
    // type may be guessed from it.
    if (!sentHeader) sendHead();
    if (buf.empty()) return;
    if (body != nullptr) {
      // After the first failed write the remaining bytes are dropped, and the stored error makes
      // the next Write stop.
      if (!err) {
        if (base::Result<void> wrote = body->WriteBody(buf); !wrote) err = wrote.error();
      }
      buf.clear();
      return;
    }
    auto chunk = std::make_shared<platform::Bytes>(std::move(buf));
    // A moved-from buffer has no promised content, so a fresh one replaces it.
    buf = platform::Bytes();
    if (!queued) queued = std::make_shared<chunkTokens>();
    // The token is taken before posting and given back on the main thread after the chunk is
    // written.
    queued->put();
    bool posted = App().post([responder = req.Responder, chunk, tokens = queued] {
      responder->Write(*chunk);
      tokens->take();
    });
    // A refused post never runs its callback, so the token is returned here; otherwise a later put
    // could wait forever.
    if (!posted) queued->take();
  }

  void finish() {
    if (finished) return;
    finished = true;
    // Also sends the head of a response without a body, so Finish always follows a Respond.
    Flush();
    App().post([responder = req.Responder] { responder->Finish(); });
  }

  // After a handler failed: a 500 with no header, unless it chose a status.
  void failed() {
    // A chosen status may already be on its way, so it stays. Otherwise the headers gathered so
    // far are dropped, the cross-origin ones included.
    if (wroteHeader) return;
    header = httpserve::Header();
    WriteHeader(500);
  }

 private:
  // The writer's own error, else the request context's once it has ended.
  base::Error stopped() const {
    if (err) return err;
    if (req.Context.Done()) return req.Context.Err();
    return {};
  }

  void sendHead() {
    sentHeader = true;
    // Statuses 204 and 304 carry no body, so there is nothing to guess a type from.
    if (!header.Has("Content-Type") && status != 204 && status != 304) {
      std::string_view sniffed(reinterpret_cast<const char*>(buf.data()), buf.size());
      header.Set("Content-Type", httpserve::DetectContentType(sniffed));
    }
    platform::HeaderMap copy = header.fields();
    std::shared_ptr<platform::SchemeResponder> responder = req.Responder;
    if (auto* writer = dynamic_cast<platform::SchemeBodyWriter*>(responder.get())) {
      // Uses onMain with references to locals, so it must complete here; Respond has then run
      // before this task writes the body itself.
      App().onMain([&] { responder->Respond(status, copy); });
      body = writer;
      return;
    }
    App().post(
        [responder, status = status, copy = std::move(copy)] { responder->Respond(status, copy); });
  }

  // A reference, so the request must outlive the writer; serveScheme holds it as a parameter.
  platform::SchemeRequest& req;
  httpserve::Header header;
  int64_t status = 0;
  bool wroteHeader = false;
  platform::Bytes buf;
  bool chunked = false;
  bool sentHeader = false;
  bool finished = false;
  // Set when the responder takes body bytes directly. It does not own the object; req.Responder
  // keeps it alive.
  platform::SchemeBodyWriter* body = nullptr;
  base::Error err;
  std::shared_ptr<chunkTokens> queued;
};

int64_t contentLength(std::string_view text) {
  int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be a number that is not negative and fits: "12" gives 12, while "12x",
  // "-5" and an overflowing value give 0.
  if (ec != std::errc() || end != text.data() + text.size() || n < 0) return 0;
  return n;
}

// Runs the handler; a failure it throws is logged with the stack and answered
// with 500 when no status was chosen.
void callHandler(const httpserve::Handler& handler, schemeWriter& sw, httpserve::Request& r,
                 const std::string& url) {
  std::string what;
  try {
    handler(sw, r);
    return;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  base::Printf("orvo: panic serving {}: {}\n{}", url, what, base::StackTrace(1));
  sw.failed();
}

}  // namespace

// Returns true only for a preflight from a trusted origin, which the caller then answers without
// the handler. For a trusted ordinary request it still sets the headers and returns false.
bool allowCORS(Window& w, httpserve::Header& header, const httpserve::Request& request) {
  std::string origin = request.Header.Get("Origin");
  if (origin.empty() || origin == "null") return false;
  if (!w.isTrusted(origin)) return false;
  header.Set("Access-Control-Allow-Origin", origin);
  header.Set("Access-Control-Expose-Headers", "*");
  // The answer names one origin, so caches must keep answers for different origins apart.
  header.Add("Vary", "Origin");
  std::string method = request.Header.Get("Access-Control-Request-Method");
  // OPTIONS without a requested method is an ordinary request and goes to the handler.
  if (request.Method != "OPTIONS" || method.empty()) return false;
  header.Set("Access-Control-Allow-Methods", method);
  if (std::string asked = request.Header.Get("Access-Control-Request-Headers"); !asked.empty())
    header.Set("Access-Control-Allow-Headers", asked);
  // In seconds, so a page may reuse the preflight answer for ten minutes.
  header.Set("Access-Control-Max-Age", "600");
  return true;
}

void serveScheme(std::shared_ptr<Window> w, const httpserve::Handler& handler,
                 platform::SchemeRequest request) {
  schemeWriter sw(request);
  if (!handler) {
    w.reset();
    sw.WriteHeader(404);
    sw.finish();
    return;
  }
  base::Result<httpserve::Request> r = httpserve::NewRequest(
      withPageValues(request.Context, *w), request.Method, request.URL, std::move(request.Body));
  if (!r) {
    w.reset();
    sw.WriteHeader(400);
    sw.finish();
    return;
  }
  r->Header = httpserve::Header(request.Header);
  r->RemoteAddr = "orvo:" + std::to_string(w->ID());
  if (r->Header.Has("Content-Length"))
    r->ContentLength = contentLength(r->Header.Get("Content-Length"));
  // Done before the handler runs, so its response already carries the cross-origin headers.
  if (allowCORS(*w, sw.Header(), *r)) {
    w.reset();
    sw.WriteHeader(204);
    sw.finish();
    return;
  }
  callHandler(handler, sw, *r, request.URL);
  // The response ends on the main thread, which may then let the window go:
  // this task gives up its hold first.
  w.reset();
  sw.finish();
}

}  // namespace orvo
