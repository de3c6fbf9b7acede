#pragma once

// Opening links, files and applications with the user's programs, revealing
// and trashing files, the alert sound, and the icons of files and file types
// as square PNG pictures.
//
// Thread contract: main thread.

#include <string>

#include "orvo/internal/platform/services.h"

namespace orvo::darwin::backend {

class shell final : public platform::Shell {
 public:
  void Beep() override;
  // The icon of the file that path names after its symbolic links.
  [[nodiscard]] base::Result<platform::Bytes> FileIcon(const std::string& path, int size) override;
  [[nodiscard]] base::Result<void> OpenApplication(const std::string& application) override;
  [[nodiscard]] base::Result<void> OpenExternal(const std::string& url) override;
  [[nodiscard]] base::Result<void> OpenPath(const std::string& path) override;
  void ShowItemInFolder(const std::string& path) override;
  [[nodiscard]] base::Result<void> TrashItem(const std::string& path) override;
  // type is a file-name extension.
  [[nodiscard]] base::Result<platform::Bytes> TypeIcon(const std::string& type, int size) override;
};

}  // namespace orvo::darwin::backend
