/*
 * Keeps the engine client's credentials as one encoded secret. Save encodes and checks the size
 * before it writes, Load reads and decodes, and both Load and Delete treat a missing secret apart
 * from a failing keychain.
 */
#include "apps/mac/internal/keychain/store.h"

#include "apps/mac/internal/zibapi/errors.h"

namespace kuvo::keychain {

namespace {
// With another key, Load would report credentials saved under this one as not stored.
constexpr std::string_view kCredentialsKey = "credentials";
}  // namespace

base::Result<zibapi::Credentials> Store::Load() {
  base::Result<orvo::SecretBytes> bytes = secrets_.Get(kCredentialsKey);
  if (!bytes) {
    if (base::Is(bytes.error(), orvo::ErrSecretNotFound())) {
      return base::Fail(zibapi::ErrNoCredentials());
    }
    return base::Fail(base::Wrap(bytes.error(), "keychain: read credentials"));
  }
  // The view points into bytes, which must live until decoding is done.
  base::Result<zibapi::Credentials> credentials = zibapi::DecodeCredentials(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!credentials) {
    // The decoder's error is left out, so the message carries nothing from the stored secret.
    return base::Fail(base::Error::New("keychain: stored credentials are unreadable"));
  }
  return credentials;
}

base::Result<void> Store::Save(const zibapi::Credentials& credentials) {
  base::Result<std::string> json = zibapi::EncodeCredentials(credentials);
  if (!json) return base::Fail(base::Wrap(json.error(), "keychain: encode credentials"));
  // The encoded JSON is measured, since that is what gets stored.
  if (json->size() > orvo::MaxSecretSize) {
    return base::Fail(
        base::Errorf("keychain: credentials are {} bytes, more than the keychain "
                     "keeps ({})",
                     json->size(), orvo::MaxSecretSize));
  }
  base::Result<void> saved =
      secrets_.Set(kCredentialsKey, orvo::SecretBytes(json->begin(), json->end()));
  if (!saved) return base::Fail(base::Wrap(saved.error(), "keychain: save credentials"));
  return base::Ok();
}

base::Result<void> Store::Delete() {
  base::Result<void> deleted = secrets_.Delete(kCredentialsKey);
  if (!deleted && !base::Is(deleted.error(), orvo::ErrSecretNotFound())) {
    return base::Fail(base::Wrap(deleted.error(), "keychain: delete credentials"));
  }
  return base::Ok();
}

}  // namespace kuvo::keychain
