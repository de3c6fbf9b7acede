#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "apps/mac/internal/report/clean.h"
#include "base/files.h"
#include "base/os_error.h"
#include "base/utf8.h"

namespace kuvo::report::detail {

base::Result<std::string> readStart(const std::string& path, int64_t limit) {
  // No link is followed and a pipe cannot stall the reader: a crash folder
  // is the user's to fill with anything.
  base::Result<base::File> file = base::File::OpenRegularNoFollow(path);
  if (!file) {
    if (base::Is(file.error(), base::ErrNotRegularFile())) return base::Fail(ErrNotFile());
    return base::Fail(file.error());
  }
  std::string bytes;
  char chunk[64 * 1024];
  while (std::cmp_less(bytes.size(), limit)) {
    const size_t want = std::min(sizeof chunk, static_cast<size_t>(limit) - bytes.size());
    const ssize_t n = ::read(file->fd(), chunk, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Fail(base::NewOSError("read", path, errno));
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  return base::ToValidUTF8(bytes, "\uFFFD");
}

}  // namespace kuvo::report::detail
