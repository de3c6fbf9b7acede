/*
 * Reads and replaces small files through base's capped read and atomic write; the public writer
 * passes empty hooks, so both writers share one path.
 */
#include "orvo/appfile.h"

#include "base/atomic_write.h"
#include "base/files.h"

namespace orvo {

base::Result<std::string> readAppFile(std::string_view path) {
  return base::ReadFileCapped(path, kMaxAppFileBytes);
}

base::Result<void> writeAppFile(std::string_view path, const AppFileWriter& write) {
  return detail::writeAppFileWith(path, write, {});
}

namespace detail {

base::Result<void> writeAppFileWith(std::string_view path, const AppFileWriter& write,
                                    const base::detail::AtomicWriteHooks& hooks) {
  base::Result<void> written = base::detail::WriteFileAtomicWith(path, write, hooks);
  // Wrapping keeps the cause, so base::Is still finds it; other errors pass through unchanged.
  if (!written && base::Is(written.error(), base::ErrNoTemporaryName())) {
    return base::Fail(base::Error::Wrapping("orvo: " + written.error().Message(), written.error()));
  }
  return written;
}

}  // namespace detail
}  // namespace orvo
