/*
 * Runs the window layer against windows of the test backend, checking that close requests respect
 * prevention and outlive a destroyed window, and that menus and role targets follow each window's
 * state. Each test does its window work inside the function it passes to runWith.
 */
#include "orvo/window/layer.h"

#include <gtest/gtest.h>

#include "orvo/menus/menu.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::WindowApp;

TEST(FrameworkWindows, CloseRequestsAskEachWindowInOrder) {
  WindowApp t;
  FrameworkWindows layer;
  t.runWith([&] {
    std::shared_ptr<Window> keeps = NewWindow({});
    std::shared_ptr<Window> goes = NewWindow({});
    keeps->OnClose([](CloseEvent& e) { e.PreventDefault(); });
    std::vector<std::function<bool()>> requests = layer.closeRequests();
    ASSERT_EQ(requests.size(), 2u);
    // The requests were built before this call, so requests[1] has to cope with a window that lost
    // its platform window in between.
    goes->Destroy();
    EXPECT_TRUE(requests[1]());  // already gone counts as closed
    EXPECT_FALSE(requests[0]());
    EXPECT_EQ(Windows(), std::vector<std::shared_ptr<Window>>{keeps});
  });
}

TEST(FrameworkWindows, MenusAndRoleTargetsOfOpenWindows) {
  WindowApp t;
  FrameworkWindows layer;
  t.runWith([&] {
    std::shared_ptr<Window> bare = NewWindow({});
    std::shared_ptr<Window> withMenu = NewWindow({});
    withMenu->SetMenu(NewMenu({NewMenuItem({.Label = "Open"})}));
    EXPECT_TRUE(t.native(*withMenu).menuSet);
    std::vector<WindowMenu> menus = layer.windowMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].Window, withMenu);

    RoleTarget target = layer.roleTarget(*bare);
    EXPECT_EQ(target.Native, bare->native());
    EXPECT_FALSE(target.Drawn);
    ASSERT_TRUE(target.Close);
    // Without a host the target closes bare itself, and as no handler prevents it, the window is
    // destroyed before the call returns.
    target.Close();
    EXPECT_TRUE(bare->IsDestroyed());
    EXPECT_EQ(layer.nativeWindow(*bare), nullptr);
    EXPECT_EQ(layer.hostWindow(*withMenu), nullptr);
    EXPECT_FALSE(target.ToggleContentDevTools);

    // Drawn content's inspector is toggled through its connection.
    testing::ContentWindow drawn = testing::NewContentWindow();
    RoleTarget drawnTarget = layer.roleTarget(*drawn.window);
    EXPECT_TRUE(drawnTarget.Drawn);
    ASSERT_TRUE(drawnTarget.ToggleContentDevTools);
    drawnTarget.ToggleContentDevTools();
    EXPECT_EQ(drawn.log->devToolsToggled, 1);
  });
}

}  // namespace
}  // namespace orvo
