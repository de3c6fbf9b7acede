#pragma once

// A window host for benchmarks that shows nothing, asks for nothing and keeps
// no record, so a frame costs only what the toolkit does to build, lay out and
// paint it.

#include <string>
#include <utility>

#include "orvo/ui/core/runtime.h"

namespace bench {

class stillHost : public orvo::ui::host {
 public:
  explicit stillHost(orvo::ui::surfaceSize size, std::string locale = "en")
      : size_(size), locale_(std::move(locale)) {}
  orvo::ui::surfaceSize size() override { return size_; }
  orvo::ui::TitleBar titleBar() override { return {}; }
  bool vibrancy() override { return false; }
  void present(const orvo::scene::Scene&) override {}
  void setMaximizeButton(orvo::ui::Rect) override {}
  void cancelDataDrag() override {}
  void setCursor(orvo::platform::Cursor) override {}
  void requestFrame() override {}
  void afterTimer(base::TimePoint) override {}
  void repaintTimer(base::TimePoint) override {}
  bool isDark() override { return false; }
  std::string locale() override { return locale_; }
  orvo::platform::Preferences preferences() override { return {}; }
  void invalidate() override {}

 private:
  orvo::ui::surfaceSize size_;
  std::string locale_;
};

}  // namespace bench
