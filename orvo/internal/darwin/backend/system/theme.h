#pragma once

// The application's appearance and the system's display preferences: whether
// the application looks dark, forcing light or dark (or following the
// system), the accessibility options and the accent colour. The interface
// font and font rendering stay the text system's own (empty answers).
//
// Thread contract: main thread.

#include <string>

#include "orvo/internal/platform/services.h"

namespace orvo::darwin::backend {

class Backend;

class theme final : public platform::Theme {
 public:
  explicit theme(Backend& b) : b_(b) {}

  platform::FontRendering FontRendering() override { return {}; }
  bool IsDark() override;
  // The accent's alpha is always 255; TextScale stays 0 (the framework reads
  // it as 1).
  platform::Preferences Preferences() override;
  void SetSource(const std::string& source) override;
  std::string UIFont() override { return ""; }

 private:
  Backend& b_;
};

}  // namespace orvo::darwin::backend
