#pragma once

// A static file server over one folder: a request path names a file below
// the folder, served with the content type of its extension (or, for an
// extension without a known type, the type sniffed from its first bytes); a
// folder is served as its "index.html"; anything else, including a folder
// without one, is the standard 404. Folders are never listed, and no path
// leaves the folder: the request path is cleaned as if rooted first.
//
//   httpserve::Handler files = httpserve::ServeFolder("/srv/app/dist");
//
// Thread contract: the handler may serve several requests at once.

#include <string>
#include <string_view>

#include "orvo/internal/httpserve/handler.h"

namespace orvo::httpserve {

Handler ServeFolder(std::string root);

// The content type served for an extension (".js", ".HTML"), or "" when the
// extension has no registered type.
std::string_view TypeByExtension(std::string_view extension);

// A request path as a name relative to a folder: rooted, "." and ".."
// resolved, the leading "/" dropped; "." when nothing remains.
std::string CleanRequestPath(std::string_view path);

}  // namespace orvo::httpserve
