#pragma once

// A request body read from an open file as the connection takes it, so an
// upload of any size never sits in memory whole.
//
//   base::Result<base::File> file = base::File::OpenRead(path);
//   request.body = base::NewFileBody(std::move(*file), size);
//
// The source announces `length` and starts over at the file's first byte when
// the transport rewinds it. A file that changed after `length` was measured
// fails the exchange (http_body.h: a source that does not keep to its
// announced length).
//
// Thread contract: as HttpBodySource.

#include <cstdint>
#include <memory>

#include "base/files.h"
#include "base/http_body.h"

namespace base {

// A rewindable source over `file`, which it owns and closes; reads start at
// the file's current offset.
std::unique_ptr<HttpBodySource> NewFileBody(File file, int64_t length);

}  // namespace base
