#pragma once

// Delta updates: the new application bundle rebuilt from the installed one
// and a small file. Every file of the new bundle is copied from an old file,
// patched from one (patch.h) or carried whole as raw DEFLATE; folders and
// links are listed too. The file starts with the line "orvo delta 1", the
// length of a compressed JSON index, the index, then the entries' data
// blocks back to back to the file's end.
//
// Every entry is checked before anything is written, and every link once more
// when the bundle is complete, followed through the links around it. Both
// bundles are opened as confined roots (confined_root.h), every file is
// hashed as it is written and compared with the index. After a failure the
// new bundle holds what was written so far; the caller removes it. The old
// bundle is only read.
//
// Thread contract: may run on any thread.

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "orvo/internal/update/stream.h"

namespace orvo::update {

BASE_DEFINE_ERROR(ErrNotDelta, "not a delta update");
BASE_DEFINE_ERROR(ErrDamagedDelta, "damaged delta update");

// The magic line at the start of every delta file.
inline constexpr std::string_view kDeltaMagic = "orvo delta 1\n";
// The most bytes an inflated index may have.
inline constexpr int64_t kMaxDeltaIndex = 16 << 20;

// Builds newBundle (which must not exist; made with mode 0755) from
// oldBundle and the delta file[0, size), which must go from `from` to
// `version`.
[[nodiscard]] base::Result<void> ApplyDelta(const ReaderAt& file, int64_t size,
                                            std::string_view from, std::string_view version,
                                            std::string_view oldBundle, std::string_view newBundle);

}  // namespace orvo::update
