/*
 * Keeps one byte string in the secret store under account_. A missing secret is no failure here:
 * Load gives an empty string and Delete succeeds, while other errors come back wrapped with the
 * operation and the account.
 */
#include "apps/mac/internal/keychain/item.h"

#include <fmt/format.h>

namespace kuvo::keychain {

base::Result<std::string> Item::Load() {
  base::Result<orvo::SecretBytes> bytes = secrets_.Get(account_);
  if (bytes) return std::string(bytes->begin(), bytes->end());
  // A caller cannot tell a missing item from one that holds zero bytes.
  if (base::Is(bytes.error(), orvo::ErrSecretNotFound())) return std::string();
  return base::Fail(base::Wrap(bytes.error(), fmt::format("keychain: read {}", account_)));
}

base::Result<void> Item::Save(std::string_view bytes) {
  // The limit is inclusive; one byte more fails here and leaves an earlier saved item as it was.
  if (bytes.size() > orvo::MaxSecretSize) {
    return base::Fail(base::Errorf("keychain: {} is {} bytes, more than the keychain keeps ({})",
                                   account_, bytes.size(), orvo::MaxSecretSize));
  }
  base::Result<void> saved = secrets_.Set(account_, orvo::SecretBytes(bytes.begin(), bytes.end()));
  if (!saved)
    return base::Fail(base::Wrap(saved.error(), fmt::format("keychain: save {}", account_)));
  return base::Ok();
}

base::Result<void> Item::Delete() {
  base::Result<void> deleted = secrets_.Delete(account_);
  if (!deleted && !base::Is(deleted.error(), orvo::ErrSecretNotFound())) {
    return base::Fail(base::Wrap(deleted.error(), fmt::format("keychain: delete {}", account_)));
  }
  return base::Ok();
}

}  // namespace kuvo::keychain
