// OrVoSchemeHandler and the scheme responder. A request's head is read on the
// main thread; a body stream is read on a background thread in 64 KiB chunks
// (a page may send it slowly), and the whole request is then handed to the
// window's handler on the main thread. A body above kMaxSchemeBody is answered
// 413 without reaching the application. The framework answers through
// schemeTask, which sends head, data and end to WebKit in that order and
// nothing after WebKit stopped the task.

#include "orvo/internal/darwin/backend/webview/scheme.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "base/go.h"
#include "base/http_body.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

constexpr std::size_t kStreamChunk = 64 * 1024;
constexpr std::size_t kMaxCachedDispositions = 64;

std::unordered_map<std::string, std::string>& dispositionCache() {
  static std::unordered_map<std::string, std::string> cache;
  return cache;
}

// The task table: every record from its start until it ends or WebKit stops
// it, so that an answer the framework drops still lets WebKit stop the task.
std::unordered_map<Id, std::shared_ptr<schemeTask>>& liveTasks() {
  static std::unordered_map<Id, std::shared_ptr<schemeTask>> live;
  return live;
}

// "content-TYPE" -> "Content-Type".
std::string canonicalHeader(std::string name) {
  bool upper = true;
  for (char& c : name) {
    auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
    upper = c == '-';
  }
  return name;
}

// A request body held in memory; closing it does nothing.
class schemeBody final : public base::HttpBody {
 public:
  explicit schemeBody(platform::Bytes bytes) : bytes_(std::move(bytes)) {}
  base::Result<size_t> Read(std::span<char> buffer) override {
    size_t n = std::min(buffer.size(), bytes_.size() - pos_);
    if (n > 0) std::memcpy(buffer.data(), bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  void Close() override {}

 private:
  platform::Bytes bytes_;
  size_t pos_ = 0;
};

BASE_DEFINE_ERROR(errBodyTooLarge, "orvo: the request body is too large");

// The whole stream, at most kMaxSchemeBody bytes; a read error fails the
// request rather than handing the application a truncated body as if it were
// complete. Stops early, with the context's error, once WebKit stopped the task.
base::Result<platform::Bytes> readStream(Id stream, const base::Context& ctx) {
  return withPool([&]() -> base::Result<platform::Bytes> {
    send(stream, "open");
    platform::Bytes out;
    std::vector<std::uint8_t> buffer(kStreamChunk);
    for (;;) {
      if (base::Error stopped = ctx.Err()) {
        send(stream, "close");
        return base::Fail(stopped);
      }
      auto n = sendTyped<std::int64_t(std::uint8_t*, std::uint64_t)>(
          stream, "read:maxLength:", buffer.data(), std::uint64_t{kStreamChunk});
      if (n == 0) break;
      if (n < 0) {
        base::Error err = nsError(send(stream, "streamError"));
        send(stream, "close");
        if (!err) err = base::Error::New("orvo: cannot read the request body");
        return base::Fail(err);
      }
      if (static_cast<std::int64_t>(out.size()) + n > kMaxSchemeBody) {
        send(stream, "close");
        return base::Fail(errBodyTooLarge());
      }
      out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    send(stream, "close");
    return out;
  });
}

// The request's URL, method and header fields.
platform::SchemeRequest readHead(Id task) {
  return withPool([&] {
    platform::SchemeRequest r;
    Id request = send(task, "request");
    r.URL = goString(send(send(request, "URL"), "absoluteString"));
    r.Method = goString(send(request, "HTTPMethod"));
    if (r.Method.empty()) r.Method = "GET";
    Id fields = send(request, "allHTTPHeaderFields");
    for (Id key : arrayItems(send(fields, "allKeys"))) {
      r.Header[canonicalHeader(goString(key))].push_back(
          goString(send(fields, "objectForKey:", key)));
    }
    return r;
  });
}

void tooLarge(schemeTask& t) {
  t.Respond(413, {});
  t.Finish();
}

// Hands the request to the window's handler; a window closed meanwhile
// answers 503.
void deliver(const std::shared_ptr<window>& w, const std::shared_ptr<schemeTask>& t,
             const base::Context& ctx, platform::SchemeRequest request) {
  if (w->closed) {
    t->Respond(503, {});
    t->Finish();
    return;
  }
  request.Context = ctx;
  request.Responder = t;
  w->h.SchemeRequest(request);
}

void startTask(Id, Sel, Id webView, Id task) {
  Backend* b = current();
  std::shared_ptr<window> w;
  if (b != nullptr) {
    auto it = b->byWebView.find(webView);
    if (it != b->byWebView.end()) w = it->second;
  }
  auto [ctx, cancel] = base::WithCancel(base::Background());
  auto t = std::make_shared<schemeTask>(task, cancel);
  liveTasks()[task] = t;
  if (w == nullptr || w->closed) {
    t->Respond(503, {});
    t->Finish();
    return;
  }
  Id request = send(task, "request");
  if (Id body = send(request, "HTTPBody")) {
    if (sendTyped<std::uint64_t()>(body, "length") > static_cast<std::uint64_t>(kMaxSchemeBody)) {
      tooLarge(*t);
      return;
    }
    platform::SchemeRequest r = readHead(task);
    r.Body = std::make_unique<schemeBody>(goBytes(body).value_or(platform::Bytes{}));
    deliver(w, t, ctx, std::move(r));
    return;
  }
  Id stream = send(request, "HTTPBodyStream");
  if (stream == 0) {
    deliver(w, t, ctx, readHead(task));
    return;
  }
  // The head is read now, while the task is surely live; the body after.
  auto head = std::make_shared<platform::SchemeRequest>(readHead(task));
  retain(stream);
  base::Go([b, w, t, ctx = base::Context(ctx), stream, head] {
    auto bytes = std::make_shared<base::Result<platform::Bytes>>(readStream(stream, ctx));
    b->post([w, t, ctx, stream, head, bytes] {
      darwin::release(stream);
      if (ctx.Err()) return;  // WebKit stopped the task: nothing may answer it
      if (!*bytes) {
        if (base::Is(bytes->error(), errBodyTooLarge())) {
          tooLarge(*t);
        } else {
          t->Fail(bytes->error());
        }
        return;
      }
      head->Body = std::make_unique<schemeBody>(std::move(**bytes));
      deliver(w, t, ctx, std::move(*head));
    });
  });
}

void stopTask(Id, Sel, Id, Id task) {
  auto it = liveTasks().find(task);
  if (it == liveTasks().end()) return;
  std::shared_ptr<schemeTask> t = it->second;
  t->stop();
}

}  // namespace

schemeTask::schemeTask(Id task, base::CancelFunc cancel)
    : task_(retain(task)), cancel_(std::move(cancel)) {}

schemeTask::~schemeTask() = default;

void schemeTask::release() {
  if (done_) return;
  done_ = true;
  Id task = std::exchange(task_, 0);
  auto keep = liveTasks().extract(task);  // this record may go with it, after the return
  darwin::release(task);
}

void schemeTask::stop() {
  stopped_ = true;
  if (cancel_) cancel_();
  release();
}

void schemeTask::Respond(int status, const platform::HeaderMap& headers) {
  if (stopped_ || done_ || responded_) return;
  responded_ = true;
  withPool([&] {
    Id url = send(send(task_, "request"), "URL");
    std::string address = goString(send(url, "absoluteString"));
    std::string disposition;
    std::vector<std::pair<Id, Id>> fields;
    for (const auto& [name, values] : headers) {
      std::string joined;
      for (const std::string& v : values) joined += (joined.empty() ? "" : ", ") + v;
      if (canonicalHeader(name) == "Content-Disposition" && !values.empty()) {
        disposition = values.front();
      }
      fields.emplace_back(nsString(name), nsString(joined));
    }
    auto& cache = dispositionCache();
    if (cache.size() > kMaxCachedDispositions) cache.clear();
    cache[address] = disposition;
    Id dict = send(classNamed("NSMutableDictionary"), "dictionary");
    for (auto [k, v] : fields) send(dict, "setObject:forKey:", v, k);
    Id response = send(send(classNamed("NSHTTPURLResponse"), "alloc"),
                       "initWithURL:statusCode:HTTPVersion:headerFields:", url,
                       static_cast<std::int64_t>(status), nsString("HTTP/1.1"), dict);
    send(task_, "didReceiveResponse:", response);
    darwin::release(response);
  });
}

void schemeTask::Write(const platform::Bytes& bytes) {
  if (stopped_ || done_ || bytes.empty()) return;
  if (!responded_) Respond(200, {});
  withPool([&] { send(task_, "didReceiveData:", nsData(bytes)); });
}

void schemeTask::Finish() {
  if (stopped_ || done_) return;
  if (!responded_) Respond(200, {});
  auto self = shared_from_this();
  send(task_, "didFinish");
  release();
}

void schemeTask::Fail(base::Error err) {
  if (stopped_ || done_) return;
  auto self = shared_from_this();
  withPool([&] {
    Id info = send(classNamed("NSMutableDictionary"), "dictionary");
    send(info, "setObject:forKey:", nsString(err.Message()), nsString("NSLocalizedDescription"));
    Id e = send(classNamed("NSError"), "errorWithDomain:code:userInfo:", nsString("orvo"),
                std::int64_t{-1}, info);
    send(task_, "didFailWithError:", e);
  });
  release();
}

std::optional<std::string> cachedDisposition(const std::string& url) {
  auto it = dispositionCache().find(url);
  if (it == dispositionCache().end()) return std::nullopt;
  return it->second;
}

int cachedDispositions() { return static_cast<int>(dispositionCache().size()); }

Id sharedSchemeHandler() {
  static Id handler = send(classNamed("OrVoSchemeHandler"), "new");
  return handler;
}

void registerSchemeHandler() {
  classDef("OrVoSchemeHandler", "NSObject", {"WKURLSchemeHandler"},
           {method("webView:startURLSchemeTask:", &startTask),
            method("webView:stopURLSchemeTask:", &stopTask)});
}

}  // namespace orvo::darwin::backend
