// Showing the update window through the application's own activation, over
// the platform contract's test backend: the window appears at once when the
// user asked or the application is active, and otherwise the first time the
// user brings the application to the front, unless it was closed first.

#include <gtest/gtest.h>

#include <algorithm>

#include "orvo/plugins/updater/plugin_internal.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo::updater {
namespace {

TEST(ShowOnTheTestBackend, AtOnceOrOnceTheApplicationIsActivated) {
  struct row {
    const char* name;
    bool force;
    bool active;
    bool closeFirst;
    bool shownAtOnce;
    bool shownOnActivation;
  };
  const row rows[] = {
      {"the user asked", true, false, false, true, true},
      {"the application is active", false, true, false, true, true},
      {"in the background: on activation", false, false, false, false, true},
      {"closed before activation", false, false, true, false, false},
  };
  for (const row& r : rows) {
    orvo::testing::WindowApp t;
    t.runWith([&] {
      auto& app = t.backend().controller();
      app.active = r.active;
      std::shared_ptr<orvo::Window> w = NewWindow({.Hidden = true});
      auto& native = t.native(*w);
      frontend::show(windowOf(w), r.force, frontend::appActivation());
      EXPECT_EQ(native.IsVisible(), r.shownAtOnce) << r.name;
      EXPECT_EQ(native.IsFocused(), r.shownAtOnce) << r.name;
      if (r.closeFirst) w->Close();
      app.active = true;
      t.backend().handler()->DidBecomeActive();
      t.backend().handler()->DidBecomeActive();
      EXPECT_EQ(native.IsVisible(), r.shownOnActivation) << r.name;
      EXPECT_EQ(native.IsFocused(), r.shownOnActivation) << r.name;
      EXPECT_EQ(std::ranges::count(native.calls, "Show"), r.shownOnActivation ? 1 : 0) << r.name;
    });
  }
}

}  // namespace
}  // namespace orvo::updater
