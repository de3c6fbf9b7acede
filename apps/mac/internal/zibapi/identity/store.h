#pragma once

// Store keeps this device's Credentials between runs. Implementations: the
// private file of package credfile, and the keychain item of package keychain.
//
//   base::Result<zibapi::Credentials> creds = store.Load();
//   if (!creds && base::Is(creds.error(), zibapi::ErrNoCredentials())) ...  // never paired
//
// Thread contract: implementations hold no locks; each caller serialises its
// own use of its store.

#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "base/error.h"

namespace kuvo::zibapi {

class Store {
 public:
  virtual ~Store() = default;

  // The stored credentials; ErrNoCredentials when nothing is stored, another
  // failure when the store is damaged or cannot be read.
  [[nodiscard]] virtual base::Result<Credentials> Load() = 0;
  // Stores `credentials`, replacing what was there.
  [[nodiscard]] virtual base::Result<void> Save(const Credentials& credentials) = 0;
  // Removes what is stored; an empty store is success.
  [[nodiscard]] virtual base::Result<void> Delete() = 0;
};

}  // namespace kuvo::zibapi
