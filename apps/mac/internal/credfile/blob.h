#pragma once

// The account session as a private file in the preference folder
// ("cloud.json"): the bytes the account client hands over, stored as they
// are, read and written as private_file.h describes.
//
// It is the account client's session store (cloud::Blob, cloud/session.h).
// Thread contract: holds no lock; each caller serialises its own use.

#include <string>

#include "apps/mac/internal/cloud/session.h"
#include "base/error.h"

namespace kuvo::credfile {

class Blob final : public cloud::Blob {
 public:
  explicit Blob(std::string path) : path_(std::move(path)) {}

  // The stored bytes; empty, without failure, when there is no file.
  [[nodiscard]] base::Result<std::string> Load() override;
  [[nodiscard]] base::Result<void> Save(std::string_view bytes) override;
  // A missing file is success.
  [[nodiscard]] base::Result<void> Delete() override;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kuvo::credfile
