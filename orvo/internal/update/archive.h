#pragma once

// Unpacking a full-update archive: a gzip-compressed tar stream holding the
// new application bundle.
//
// Entry names are cleaned lexically and must stay inside the folder; links
// must point inside it too, by their text and, once every entry is in place,
// followed through the links around them; only files, folders and symbolic
// links are made.
// Files are written through a confined root (confined_root.h), so a chain of
// links that each look harmless cannot carry a later entry out of the folder.
// Owners and times are not restored, and set-user-ID, set-group-ID and sticky
// bits are dropped. An unpacking that fails part-way leaves what it wrote; the
// caller removes the folder.
//
// Thread contract: may run on any thread.

#include <string_view>

#include "base/error.h"
#include "orvo/internal/update/stream.h"

namespace orvo::update {

// Unpacks the archive read from stream into dir, which is created (0755) when
// missing. The stream is read but not closed.
[[nodiscard]] base::Result<void> ExtractArchive(Stream& stream, std::string_view dir);

}  // namespace orvo::update
