/*
 * Turns credentials into JSON and back around the private-file functions, and gives a missing file
 * and undecodable content errors of the store's own.
 */
#include "apps/mac/internal/credfile/store.h"

#include "apps/mac/internal/credfile/private_file.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/os_error.h"

namespace kuvo::credfile {

namespace {
constexpr std::string_view kCredentialsName = "credentials";
}  // namespace

base::Result<zibapi::Credentials> Store::Load() {
  base::Result<std::string> bytes = detail::readPrivate(path_, kCredentialsName);
  if (!bytes) {
    // Callers can compare against this error; other read failures pass on as they are.
    if (base::Is(bytes.error(), base::ErrNotExist())) return base::Fail(zibapi::ErrNoCredentials());
    return base::Fail(bytes.error());
  }
  base::Result<zibapi::Credentials> credentials = zibapi::DecodeCredentials(*bytes);
  // The decoder's error is dropped. The text matches the one readPrivate builds for an oversized
  // file, so the two cases read alike.
  if (!credentials)
    return base::Fail(base::Error::New("credfile: stored credentials are unreadable"));
  return credentials;
}

base::Result<void> Store::Save(const zibapi::Credentials& credentials) {
  base::Result<std::string> json = zibapi::EncodeCredentials(credentials);
  // Encoding comes first, so a failure here leaves the stored file untouched.
  if (!json) return base::Fail(base::Wrap(json.error(), "credfile: encode credentials"));
  return detail::writePrivate(path_, *json, kCredentialsName);
}

base::Result<void> Store::Delete() {
  base::Result<void> removed = detail::removePrivate(path_);
  if (!removed) return base::Fail(base::Wrap(removed.error(), "credfile: delete credentials"));
  return base::Ok();
}

}  // namespace kuvo::credfile
