/*
 * Serves the files below a folder over HTTP. ServeFolder returns a handler that turns the request
 * path into a file path, puts index.html in place of a directory and answers anything but a
 * regular file with NotFound. The file is then sent in pieces, with its type taken from the
 * extension or, failing that, from its first bytes.
 */
#include "orvo/internal/httpserve/file_server.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/ascii.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/http_file_body.h"
#include "base/os_error.h"
#include "orvo/internal/httpserve/sniff.h"

namespace orvo::httpserve {

namespace {

using namespace std::string_view_literals;

// The types a frontend's files need; text types name UTF-8 as their charset
// so that pages without a meta tag decode the way their build wrote them.
constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    {".avif"sv, "image/avif"sv},
    {".css"sv, "text/css; charset=utf-8"sv},
    {".gif"sv, "image/gif"sv},
    {".htm"sv, "text/html; charset=utf-8"sv},
    {".html"sv, "text/html; charset=utf-8"sv},
    {".ico"sv, "image/vnd.microsoft.icon"sv},
    {".jpeg"sv, "image/jpeg"sv},
    {".jpg"sv, "image/jpeg"sv},
    {".js"sv, "text/javascript; charset=utf-8"sv},
    {".json"sv, "application/json"sv},
    {".map"sv, "application/json"sv},
    {".mjs"sv, "text/javascript; charset=utf-8"sv},
    {".mp3"sv, "audio/mpeg"sv},
    {".mp4"sv, "video/mp4"sv},
    {".otf"sv, "font/otf"sv},
    {".pdf"sv, "application/pdf"sv},
    {".png"sv, "image/png"sv},
    {".svg"sv, "image/svg+xml"sv},
    {".ttf"sv, "font/ttf"sv},
    {".txt"sv, "text/plain; charset=utf-8"sv},
    {".wasm"sv, "application/wasm"sv},
    {".wav"sv, "audio/wav"sv},
    {".webm"sv, "video/webm"sv},
    {".webp"sv, "image/webp"sv},
    {".woff"sv, "font/woff"sv},
    {".woff2"sv, "font/woff2"sv},
    {".xml"sv, "text/xml; charset=utf-8"sv},
};

// Bounds the memory used per request, and the first piece is also the sample for
// DetectContentType.
constexpr size_t kPiece = 32 * 1024;

void serveFile(ResponseWriter& w, Request& r, const std::string& path) {
  base::Result<base::File> file = base::File::OpenRead(path);
  // Starting from a failure lets one check below cover a file that did not open, one that has no
  // info and one that is not regular. The last can still occur after the handler's own check, if
  // the path changes in between.
  base::Result<base::FileInfo> info = base::Fail(base::ErrNotExist());
  if (file) info = file->Stat();
  if (!info || !info->IsRegular()) {
    NotFound(w);
    return;
  }
  // The opened file's size is the length announced and the most that is
  // sent, so that a file written meanwhile cannot make the body outrun it.
  int64_t left = info->size;
  std::unique_ptr<base::HttpBodySource> in = base::NewFileBody(std::move(*file), left);
  std::string piece(kPiece, '\0');
  // Reads at most what is left of the announced size: 70000 bytes take at least three pieces, as
  // in 32768, 32768 and 4464. An empty piece marks the end, and a failed read gives one too.
  auto next = [&] {
    piece.resize(static_cast<size_t>(std::min<int64_t>(kPiece, left)));
    base::Result<size_t> got = piece.empty() ? size_t{0} : in->Read(piece);
    piece.resize(got ? *got : 0);
    left -= static_cast<int64_t>(piece.size());
  };
  // The first read comes before the headers because choosing the type may need the bytes.
  next();
  if (!w.Header().Has("Content-Type")) {
    std::string_view type = TypeByExtension(base::filepath::Ext(path));
    w.Header().Set("Content-Type", type.empty() ? DetectContentType(piece) : std::string(type));
  }
  w.Header().Set("Content-Length", std::to_string(info->size));
  w.WriteHeader(200);
  if (r.Method == "HEAD") return;
  while (!piece.empty()) {
    if (w.Write(piece).err) return;
    next();
  }
}

}  // namespace

// The extension includes its dot and may be in any case, so ".PNG" finds ".png". An unknown one
// gives an empty view.
std::string_view TypeByExtension(std::string_view extension) {
  std::string lower = base::ToLowerASCII(extension);
  for (const auto& [ext, type] : kTypes)
    if (ext == lower) return type;
  return {};
}

std::string CleanRequestPath(std::string_view path) {
  // The slash in front makes the path rooted before it is cleaned, so "a/./b" becomes "/a/b" and
  // then "a/b". An empty path becomes ".", which names the root folder itself.
  std::string cleaned = base::filepath::Clean("/" + std::string(path));
  cleaned.erase(0, 1);
  return cleaned.empty() ? "." : cleaned;
}

Handler ServeFolder(std::string root) {
  return [root = std::move(root)](ResponseWriter& w, Request& r) {
    std::string name = CleanRequestPath(r.URL.Path);
    std::string path = base::filepath::Join({root, name});
    if (base::IsDirectory(path)) path = base::filepath::Join({path, "index.html"});
    if (!base::IsRegularFile(path)) {
      NotFound(w);
      return;
    }
    serveFile(w, r, path);
  };
}

}  // namespace orvo::httpserve
