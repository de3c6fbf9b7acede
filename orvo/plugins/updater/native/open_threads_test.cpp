// The opener on the platform contract's test backend: a user check's window
// is a real framework window with toolkit content, shown at once, redrawn on
// each view the check sets, and closing it ends the session.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "base/testing/patience.h"
#include "orvo/plugins/updater/native/native.h"
#include "orvo/plugins/updater/updater_test_support.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo::updater::native {
namespace {

TEST(NativeOpen, AUserChecksWindowShowsAtOnceRedrawsOnEachViewAndClosingEndsTheSession) {
  orvo::testing::WindowApp t;
  testing::Harness h;
  h.adjustHooks = [](hooks& k) {
    hooks app = appHooks();
    k.newWindow = app.newWindow;
    k.activation = app.activation;
  };
  h.opener = open;
  h.gateOpen = false;  // the check stays at the checking view until the test goes on
  bool shown = false, focused = false, content = false, redrawn = false;
  std::shared_ptr<session> s;
  std::thread driver;
  auto drive = [&] {
    h.beginAsync(true);
    ASSERT_EQ(h.waitOpened(1), 1u);
    s = h.u().current();
    ASSERT_NE(s, nullptr);
    std::shared_ptr<orvo::Window> w = s->window()->framework();
    ASSERT_NE(w, nullptr);
    auto frames = [&] {
      return t.app().onMainValue([&] { return t.native(*w).surface()->framesRequested; });
    };
    t.app().onMain([&] {
      orvo::platform::testbackend::TestWindow& native = t.native(*w);
      shown = native.IsVisible();
      focused = native.IsFocused();
      content = native.surface() != nullptr;
    });
    int before = frames();
    h.openGate();  // up to date: a new view
    h.waitView("You’re up to date!");
    redrawn =
        base::testing::Eventually([&] { return frames() > before; }, std::chrono::milliseconds(5));
    t.app().onMain([&] { w->Close(); });
    h.waitIdle();
  };
  t.runWith([&] {
    std::function<void()> done = t.hold();
    driver = std::thread([&, done] {
      drive();
      done();
    });
  });
  driver.join();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(focused);
  EXPECT_TRUE(content) << "drawn content, not a page";
  EXPECT_TRUE(redrawn) << "the new view asked the window for a frame";
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->context().Done());
  EXPECT_EQ(h.u().current(), nullptr) << "the check ended with its window";
}

}  // namespace
}  // namespace orvo::updater::native
