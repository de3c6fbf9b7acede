#pragma once

// The test backend's status-bar items and notification centre. A TestTray
// records every call made on it and answers what the test set; the
// notification centre records what was shown and removed and answers each
// notification at once or when the test says so.
//
// Thread contract: the contract methods on the main thread; a test sets the
// answers before the application runs or on the main thread, and reads the
// records on the main thread or after Run returned.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/tray.h"

namespace orvo::platform::testbackend {

class TestBackend;

class TestTray final : public Tray {
 public:
  explicit TestTray(TrayHandler& handler) : handler_(handler) {}

  Rect Bounds() override;
  bool Dark() override;
  void Destroy() override;
  void PopUpMenu(const Menu* menu) override;
  void SetActivatable(bool activatable) override;
  void SetID(const std::string& id) override;
  base::Result<void> SetImage(const Bytes& picture, bool isTemplate) override;
  void SetMenu(const Menu* menu) override;
  void SetTitle(const std::string& title) override;
  void SetToolTip(const std::string& tip) override;

  TrayHandler& handler() { return handler_; }

  // Every call in order ("title 3", "menu 2 items", "image 4 bytes template"...).
  std::vector<std::string> calls;
  // The answers of Bounds and Dark, and of SetImage (null: accepted).
  Rect bounds{};
  bool dark = false;
  base::Error imageError;
  // The menu last set (null: none) and every menu popped up.
  std::shared_ptr<const Menu> menu;
  std::vector<std::shared_ptr<const Menu>> popups;
  bool destroyed = false;

 private:
  TrayHandler& handler_;
};

class TestNotificationCentre {
 public:
  explicit TestNotificationCentre(TestBackend& backend) : backend_(backend) {}

  // What NotificationsSupported answers; false as on a machine without a bundle.
  bool supported = false;
  // Answer each notification at once with this error (null: accepted), or
  // hold the answer until Answer.
  enum class Answers { kAtOnce, kHeld };
  Answers answers = Answers::kAtOnce;
  base::Error answer;

  struct Shown {
    Notification notification;
    std::function<void(base::Error)> done;  // empty once answered
  };
  std::vector<Shown> shown;
  std::vector<std::string> removed;
  int removeAlls = 0;

  // Answers the index-th notification shown, as a native event. Any thread.
  void Answer(size_t index, base::Error err);

  // The contract operations, called by TestBackend.
  void show(const Notification& notification, std::function<void(base::Error)> done);

 private:
  TestBackend& backend_;
};

}  // namespace orvo::platform::testbackend
