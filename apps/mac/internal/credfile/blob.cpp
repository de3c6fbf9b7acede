/*
 * Keeps the account session's bytes in one file by handing each call to the private-file
 * functions; a missing file becomes an empty session on the way back.
 */
#include "apps/mac/internal/credfile/blob.h"

#include "apps/mac/internal/credfile/private_file.h"
#include "base/os_error.h"

namespace kuvo::credfile {

namespace {
constexpr std::string_view kSessionName = "session";
}  // namespace

base::Result<std::string> Blob::Load() {
  base::Result<std::string> bytes = detail::readPrivate(path_, kSessionName);
  // Only absence reads as empty; a refused or failed read stays an error.
  if (!bytes && base::Is(bytes.error(), base::ErrNotExist())) return std::string();
  return bytes;
}

base::Result<void> Blob::Save(std::string_view bytes) {
  return detail::writePrivate(path_, bytes, kSessionName);
}

base::Result<void> Blob::Delete() {
  base::Result<void> removed = detail::removePrivate(path_);
  if (!removed) return base::Fail(base::Wrap(removed.error(), "credfile: delete session"));
  return base::Ok();
}

}  // namespace kuvo::credfile
