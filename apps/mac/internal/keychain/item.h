#pragma once

// A byte string kept as one keychain item, named by its account ("cloud" for
// the account session): the account client's session store (cloud::Blob)
// where the private file of package credfile cannot be used.
//
//   keychain::Item session(orvo::Secrets(), "cloud");
//
// Thread contract: holds no lock; each caller serialises its own use.

#include <string>

#include "apps/mac/internal/cloud/session.h"
#include "orvo/system/secrets.h"

namespace kuvo::keychain {

class Item final : public cloud::Blob {
 public:
  Item(orvo::SecretsModule secrets, std::string account)
      : secrets_(std::move(secrets)), account_(std::move(account)) {}

  // The stored bytes; empty, without failure, when nothing is stored.
  [[nodiscard]] base::Result<std::string> Load() override;
  // Bytes longer than the keychain keeps are refused before it is asked.
  [[nodiscard]] base::Result<void> Save(std::string_view bytes) override;
  // Deleting what was never saved succeeds.
  [[nodiscard]] base::Result<void> Delete() override;

 private:
  orvo::SecretsModule secrets_;
  std::string account_;
};

}  // namespace kuvo::keychain
