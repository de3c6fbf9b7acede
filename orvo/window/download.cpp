#include "orvo/window/download.h"

#include <exception>
#include <mutex>
#include <optional>
#include <set>

#include "base/ascii.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/go.h"
#include "base/http_status.h"
#include "base/stack_trace.h"
#include "base/std_log.h"
#include "base/url.h"
#include "orvo/app.h"
#include "orvo/internal/httpserve/media_type.h"
#include "orvo/window/protocol.h"
#include "orvo/window/window.h"
#include "orvo/window/window_handler.h"

namespace orvo {

// [SECTION] Names and paths

namespace {

constexpr std::string_view kFallbackName = "download";

// The paths offered to downloads that have not ended. Guarded by its mutex;
// nothing is called under it but the file system's status check.
struct offeredPaths {
  std::mutex mu;
  std::set<std::string> paths;
};

offeredPaths& offered() {
  static offeredPaths* paths = new offeredPaths();  // never destroyed: tasks may outlive main
  return *paths;
}

bool taken(const std::set<std::string>& reserved, const std::string& p) {
  return reserved.contains(p) || base::Lstat(p).has_value();
}

std::string freePath(const std::set<std::string>& reserved, const std::string& p) {
  if (!taken(reserved, p)) return p;
  std::string_view ext = base::filepath::Ext(p);
  std::string stem = p.substr(0, p.size() - ext.size());
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + std::string(ext);
    if (!taken(reserved, candidate)) return candidate;
  }
}

// A free path, remembered until released.
std::string offerPath(const std::string& p) {
  offeredPaths& o = offered();
  std::lock_guard lock(o.mu);
  std::string chosen = freePath(o.paths, p);
  o.paths.insert(chosen);
  return chosen;
}

void releasePath(const std::string& p) {
  if (p.empty()) return;
  offeredPaths& o = offered();
  std::lock_guard lock(o.mu);
  o.paths.erase(p);
}

}  // namespace

std::string cleanDownloadName(std::string_view suggested) {
  std::string name(suggested);
  for (char& c : name)
    if (c == '\\') c = '/';
  std::string last = base::filepath::Base(base::filepath::Clean("/" + name));
  if (last == "/" || last == "." || last.empty()) return std::string(kFallbackName);
  return last;
}

std::string uniquePath(const std::string& p) {
  offeredPaths& o = offered();
  std::lock_guard lock(o.mu);
  return freePath(o.paths, p);
}

// [SECTION] The decision and the end

std::string downloadStarted(Window& w, const std::string& url, const std::string& suggested) {
  // Untrusted pages download only when the application listens.
  if (w.isUntrusted() && w.onWillDownload.len() == 0) return "";
  DownloadEvent event;
  event.URL = url;
  event.SuggestedName = cleanDownloadName(suggested);
  std::string offeredPath;
  if (base::Result<std::string> folder = App().Path("downloads");
      folder && base::MkdirAll(*folder, 0755)) {
    offeredPath = offerPath(base::filepath::Join({*folder, event.SuggestedName}));
  }
  event.Path = offeredPath;
  w.onWillDownload.fire(event);
  std::string chosen = event.DefaultPrevented() ? "" : event.Path;
  if (chosen != offeredPath) releasePath(offeredPath);
  return chosen;
}

void downloadFinished(Window& w, const std::string& url, const std::string& path, base::Error err) {
  releasePath(path);
  w.onDownloadDone.fire(Download{.URL = url, .Path = path, .Err = std::move(err)});
}

// [SECTION] Scheme downloads

namespace {

// The response writer of one scheme download; used by its task only.
class downloadWriter final : public httpserve::ResponseWriter {
 public:
  downloadWriter(std::shared_ptr<Window> w, std::string url)
      : w(std::move(w)), url(std::move(url)) {}

  httpserve::Header& Header() override { return header; }

  void WriteHeader(int status) override {
    if (wrote) return;
    wrote = true;
    if (status >= 400) {
      err = base::Errorf("orvo: downloading {}: {} {}", url, status, base::StatusText(status));
      return;
    }
    std::string name = attachmentName();
    path = App().onMainValue([&] { return w->handler()->DownloadStarted(url, name); });
    if (path.empty()) return;
    base::Result<base::File> created = base::File::Create(path, 0666);
    if (!created) {
      err = created.error();
      return;
    }
    file.emplace(std::move(*created));
  }

  Written Write(std::string_view bytes) override {
    WriteHeader(200);
    if (!file || err) return {.count = bytes.size()};
    if (base::Result<void> written = file->Write(bytes); !written) {
      err = written.error();
      return {.count = 0, .err = err};
    }
    return {.count = bytes.size()};
  }

  // After the handler: reports the end as the file's fate decides.
  void end() {
    WriteHeader(200);
    std::string reported;
    if (file) {
      if (base::Result<void> closed = file->Close(); !closed && !err) err = closed.error();
      if (err) {
        if (base::Result<void> removed = base::Remove(path); !removed)
          base::Printf("orvo: remove {}: {}", path, removed.error().Message());
      }
      reported = path;
    } else if (!err) {
      return;  // declined: nothing to report
    }
    // The window goes with the report: the task holds it no longer once the
    // main thread may let it go.
    App().post([w = std::move(w), url = url, reported, err = err, path = path] {
      // The offered path is released even when a failed creation reports none.
      releasePath(path);
      w->handler()->DownloadFinished(url, reported, err);
    });
  }

  void failed(std::string_view what) {
    base::Printf("orvo: panic downloading {}: {}\n{}", url, what, base::StackTrace(1));
    if (!err) err = base::Errorf("orvo: downloading {}: {}", url, what);
  }

 private:
  // The file name of "Content-Disposition", else the URL path's last element.
  std::string attachmentName() const {
    if (std::string disposition = header.Get("Content-Disposition"); !disposition.empty()) {
      if (base::Result<httpserve::MediaType> m = httpserve::ParseMediaType(disposition)) {
        auto it = m->Params.find("filename");
        if (it != m->Params.end() && !it->second.empty()) return it->second;
      }
    }
    base::Result<base::URL> u = base::ParseURL(url);
    if (!u) return "";
    return base::filepath::Base(u->Path);
  }

  std::shared_ptr<Window> w;
  std::string url;
  httpserve::Header header;
  bool wrote = false;
  std::string path;
  std::optional<base::File> file;
  base::Error err;
};

}  // namespace

void downloadScheme(std::shared_ptr<Window> w, const httpserve::Handler& handler,
                    const std::string& url) {
  base::Result<httpserve::Request> r =
      httpserve::NewRequest(base::Background(), "GET", url, nullptr);
  if (!r || !handler) {
    App().post([w = std::move(w), url] {
      w->handler()->DownloadFinished(url, "", base::Errorf("orvo: cannot download {}", url));
    });
    return;
  }
  downloadWriter dw(std::move(w), url);
  try {
    handler(dw, *r);
  } catch (const std::exception& e) {
    dw.failed(e.what());
  } catch (...) {
    dw.failed("unknown exception");
  }
  dw.end();
}

void schemeDownload(Window& w, const std::string& url) {
  httpserve::Handler handler =
      Protocol().handlerFor(base::ToLowerASCII(std::string_view(url).substr(0, url.find(':'))));
  base::Go([w = w.shared_from_this(), handler = std::move(handler), url]() mutable {
    downloadScheme(std::move(w), handler, url);
  });
}

}  // namespace orvo
