#pragma once

// The credential store of the engine client as a private file in the
// preference folder ("credentials.json"): the compact JSON of Credentials,
// read and written as private_file.h describes (owner-only, no links, no
// access-control list, replaced atomically).
//
//   credfile::Store store(base::filepath::Join({home, ".config", "kuvo", "credentials.json"}));
//   base::Result<zibapi::Credentials> creds = store.Load();
//
// No store logs; callers decide what a failure means.
// Thread contract: holds no lock; each caller serialises its own use.

#include <string>

#include "apps/mac/internal/zibapi/identity/store.h"

namespace kuvo::credfile {

class Store final : public zibapi::Store {
 public:
  explicit Store(std::string path) : path_(std::move(path)) {}

  // zibapi::ErrNoCredentials when there is no file; "credfile: stored
  // credentials are unreadable" when its JSON is not Credentials.
  [[nodiscard]] base::Result<zibapi::Credentials> Load() override;
  [[nodiscard]] base::Result<void> Save(const zibapi::Credentials& credentials) override;
  // A missing file is success.
  [[nodiscard]] base::Result<void> Delete() override;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kuvo::credfile
