/*
 * Records what is asked of a status-bar item as strings and menu copies, and completes
 * notifications through the backend's loop. Showing a notification stores its callback, and
 * answering it later takes that callback out and runs it.
 */
#include "orvo/internal/platform/testbackend/test_tray.h"

#include <fmt/format.h>

#include <utility>

#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::platform::testbackend {

Rect TestTray::Bounds() { return bounds; }

bool TestTray::Dark() { return dark; }

void TestTray::Destroy() {
  calls.push_back("destroy");
  destroyed = true;
}

void TestTray::PopUpMenu(const Menu* m) {
  calls.push_back(m == nullptr ? "popup none" : fmt::format("popup {} items", m->Items.size()));
  // A copy keeps the record valid after the caller's menu is gone. Null is recorded too, so popups
  // has one entry for each call.
  popups.push_back(m == nullptr ? nullptr : std::make_shared<const Menu>(*m));
}

void TestTray::SetActivatable(bool activatable) {
  calls.push_back(activatable ? "activatable" : "not activatable");
}

void TestTray::SetID(const std::string& id) { calls.push_back("id " + id); }

base::Result<void> TestTray::SetImage(const Bytes& picture, bool isTemplate) {
  // A refused image leaves no entry in calls.
  if (imageError) return base::Fail(imageError);
  calls.push_back(fmt::format("image {} bytes{}", picture.size(), isTemplate ? " template" : ""));
  return base::Ok();
}

void TestTray::SetMenu(const Menu* m) {
  calls.push_back(m == nullptr ? "menu none" : fmt::format("menu {} items", m->Items.size()));
  menu = m == nullptr ? nullptr : std::make_shared<const Menu>(*m);
}

void TestTray::SetTitle(const std::string& title) { calls.push_back("title " + title); }

void TestTray::SetToolTip(const std::string& tip) { calls.push_back("tooltip " + tip); }

void TestNotificationCentre::show(const Notification& notification,
                                  std::function<void(base::Error)> done) {
  if (!supported) {
    backend_.Inject([done] { done(ErrUnsupported()); });
    return;
  }
  // Stored before answering, because Answer finds the notification by index: the first one shown
  // is index 0.
  shown.push_back({.notification = notification, .done = std::move(done)});
  if (answers == Answers::kAtOnce) Answer(shown.size() - 1, answer);
}

void TestNotificationCentre::Answer(size_t index, base::Error err) {
  backend_.Inject([this, index, err] {
    // Checked when the event runs, not when Answer is called, so shown is read on the loop.
    if (index >= shown.size() || !shown[index].done) return;
    // The callback is taken out before it runs, so a second answer does nothing, and the callback
    // may show another notification even if shown reallocates.
    std::exchange(shown[index].done, nullptr)(err);
  });
}

}  // namespace orvo::platform::testbackend
