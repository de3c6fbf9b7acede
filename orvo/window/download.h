#pragma once

// Downloads of a page: the decision where a file goes (a cleaned name in
// the downloads folder, which will-download listeners may change or refuse)
// and scheme downloads, which fetch a URL of an application scheme through
// its handler and write the file on a task of their own.
//
// Paths offered to downloads in progress are remembered until the download
// no longer targets them, so two downloads of one name that ask before
// either file exists are offered different names. Private to the window
// layer.
//
// Thread contract: the window steps run on the main thread; the path
// functions are thread-safe.

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "orvo/internal/httpserve/handler.h"

namespace orvo {

class Window;

// The suggested name reduced to its last element ("\" counts as a
// separator); "download" when nothing is left.
std::string cleanDownloadName(std::string_view suggested);
// p when nothing exists there and no download in progress was offered it,
// else the first free "stem (n)ext" for n = 2, 3, ...
std::string uniquePath(const std::string& p);

// Main thread: the destination of a download, "" to decline.
std::string downloadStarted(Window& w, const std::string& url, const std::string& suggested);
// Main thread: tells the done listeners.
void downloadFinished(Window& w, const std::string& url, const std::string& path, base::Error err);
// Main thread: starts the scheme download's task and returns.
void schemeDownload(Window& w, const std::string& url);
// The scheme download's task: fetches url through the handler (null: none)
// and writes the file; the done event is posted to the main thread, which
// the window goes with.
void downloadScheme(std::shared_ptr<Window> w, const httpserve::Handler& handler,
                    const std::string& url);

}  // namespace orvo
