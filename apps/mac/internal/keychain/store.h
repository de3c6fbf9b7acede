#pragma once

// The credential store of the engine client as a keychain item: the compact
// JSON of Credentials kept by the framework's secret store under its service
// (the application's identifier) and the key "credentials". It stands in for
// the private file of package credfile where that cannot be used.
//
//   keychain::Store store(orvo::Secrets());
//   base::Result<zibapi::Credentials> creds = store.Load();
//
// No store logs, and the credentials never leave the keychain in the clear;
// callers decide what a failure means.
// Thread contract: holds no lock; each caller serialises its own use.

#include "apps/mac/internal/zibapi/identity/store.h"
#include "orvo/system/secrets.h"

namespace kuvo::keychain {

class Store final : public zibapi::Store {
 public:
  explicit Store(orvo::SecretsModule secrets) : secrets_(std::move(secrets)) {}

  // zibapi::ErrNoCredentials when nothing is stored; "keychain: stored
  // credentials are unreadable" when the item is not Credentials.
  [[nodiscard]] base::Result<zibapi::Credentials> Load() override;
  // Credentials whose JSON is longer than the keychain keeps are refused
  // before the keychain is asked.
  [[nodiscard]] base::Result<void> Save(const zibapi::Credentials& credentials) override;
  // Deleting what was never saved succeeds.
  [[nodiscard]] base::Result<void> Delete() override;

 private:
  orvo::SecretsModule secrets_;
};

}  // namespace kuvo::keychain
