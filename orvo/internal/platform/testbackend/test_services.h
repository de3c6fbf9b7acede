#pragma once

// The test backend's system services: recording shell, screen and theme
// services whose answers a test sets. Each method checks that it runs on the
// backend's main thread, as the contract says.
//
// Thread contract: the contract methods on the main thread; a test sets the
// answers before the application runs or on the main thread.

#include <string>
#include <vector>

#include "orvo/internal/platform/services.h"

namespace orvo::platform::testbackend {

class TestBackend;

class TestShell final : public Shell {
 public:
  explicit TestShell(TestBackend& backend) : backend_(backend) {}

  void Beep() override;
  base::Result<Bytes> FileIcon(const std::string& path, int size) override;
  base::Result<void> OpenApplication(const std::string& application) override;
  base::Result<void> OpenExternal(const std::string& url) override;
  base::Result<void> OpenPath(const std::string& path) override;
  void ShowItemInFolder(const std::string& path) override;
  base::Result<void> TrashItem(const std::string& path) override;
  base::Result<Bytes> TypeIcon(const std::string& type, int size) override;

  // What was asked, in order ("open-external <url>", "show-item <path>"...).
  std::vector<std::string> calls;
  // What the opening operations answer; null for success.
  base::Error openError;

 private:
  TestBackend& backend_;
};

class TestScreen final : public Screen {
 public:
  explicit TestScreen(TestBackend& backend) : backend_(backend) {}

  Point CursorPoint() override;
  std::vector<Display> Displays() override;

  Point cursor;
  std::vector<Display> displays;

 private:
  TestBackend& backend_;
};

class TestTheme final : public Theme {
 public:
  explicit TestTheme(TestBackend& backend) : backend_(backend) {}

  platform::FontRendering FontRendering() override;
  bool IsDark() override;
  platform::Preferences Preferences() override;
  void SetSource(const std::string& source) override;
  std::string UIFont() override;

  // Every source set, in order.
  std::vector<std::string> sources;
  bool dark = false;
  platform::Preferences preferences;
  int preferenceReads = 0;

 private:
  TestBackend& backend_;
};

}  // namespace orvo::platform::testbackend
