/*
 * Checks the window's properties and events against a test platform window, whose plain fields
 * show what the setters sent. Each test builds a WindowApp and does its work inside runWith.
 * Values are read back through the public getters, from the fields, or both, and several tests go
 * on after Close to pin down what a closed window answers. The event tests play the platform's
 * part by calling the window's handler directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "orvo/menus/menu.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::NewContentWindow;
using testing::TestWindow;
using testing::WindowApp;

// Runs one body over a table of setter and getter pairs; a new on/off property needs only a new
// row.
TEST(WindowProperties, SwitchesReachThePlatformAndReadBack) {
  struct Case {
    const char* name;
    // std::function accepts a pointer to a member function and takes the object as its first
    // argument, so the rows need no lambdas.
    std::function<void(Window&, bool)> set;
    std::function<bool(Window&)> get;
  };
  const std::vector<Case> cases = {
      {"resizable", &Window::SetResizable, &Window::IsResizable},
      {"movable", &Window::SetMovable, &Window::IsMovable},
      {"minimizable", &Window::SetMinimizable, &Window::IsMinimizable},
      {"maximizable", &Window::SetMaximizable, &Window::IsMaximizable},
      {"closable", &Window::SetClosable, &Window::IsClosable},
      {"always on top", &Window::SetAlwaysOnTop, &Window::IsAlwaysOnTop},
      {"full screen", &Window::SetFullScreen, &Window::IsFullScreen},
      {"shadow", &Window::SetHasShadow, &Window::HasShadow},
  };
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    std::shared_ptr<Window> closed = NewWindow({});
    closed->Close();
    for (const Case& c : cases) {
      // Three steps flip the switch both ways, from on to off and back, whatever value it started
      // with.
      for (bool on : {true, false, true}) {
        c.set(*w, on);
        EXPECT_EQ(c.get(*w), on) << c.name;
      }
      // The getter must answer false right after true was set, which shows that a closed window
      // ignores the setter and reads as the default.
      c.set(*closed, true);
      EXPECT_FALSE(c.get(*closed)) << c.name;
    }
  });
}

TEST(WindowProperties, StateActionsAndToggles) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    // Checked once through the getter and once through the field, so both directions of the toggle
    // are seen to reach the platform.
    w->ToggleMaximize();
    EXPECT_TRUE(w->IsMaximized());
    w->ToggleMaximize();
    EXPECT_FALSE(n.maximized);
    w->Minimize();
    EXPECT_TRUE(w->IsMinimized());
    w->Restore();
    EXPECT_FALSE(w->IsMinimized());
    w->ToggleFullScreen();
    EXPECT_TRUE(n.fullScreen);
    w->ToggleFullScreen();
    EXPECT_FALSE(n.fullScreen);
    w->Focus();
    EXPECT_TRUE(w->IsFocused());
    w->Blur();
    EXPECT_FALSE(w->IsFocused());
    // These are checked through the fields of the test window, in one expectation that needs every
    // flag set.
    w->SetIgnoreMouseEvents(true);
    w->SetContentProtection(true);
    w->FlashFrame(true);
    w->SetSkipTaskbar(true);
    w->SetVisibleOnAllWorkspaces(true);
    w->SetAutoHideMenuBar(true);
    EXPECT_TRUE(n.ignoreMouseEvents && n.contentProtection && n.flashing && n.skipTaskbar &&
                n.visibleOnAllWorkspaces && n.autoHideMenu);
    EXPECT_EQ(w->NativeHandle(), n.Handle());
    ASSERT_TRUE(w->SetIcon({1, 2, 3}).has_value());
    EXPECT_EQ(n.icon, (platform::Bytes{1, 2, 3}));

    w->SetWindowButtonsTheme("");
    EXPECT_EQ(n.windowButtonsTheme, "system");
    w->SetWindowButtonsTheme("dark");
    EXPECT_EQ(n.windowButtonsTheme, "dark");

    w->Close();
    // A closed window has no handle to give and answers 0. Setting its icon still succeeds,
    // because no platform call ran that could fail.
    EXPECT_EQ(w->NativeHandle(), 0u);
    EXPECT_TRUE(w->SetIcon({1}).has_value());
  });
}

// Guards the read-then-write of the frame in SetSize, SetContentSize and SetPosition: each must
// change its own half and keep the other.
TEST(WindowProperties, SizeKeepsTheOriginAndPositionKeepsTheSize) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    w->SetBounds({.X = 10, .Y = 20, .Width = 300, .Height = 200});
    w->SetSize(640, 480);
    EXPECT_EQ(w->Bounds(), (Rectangle{10, 20, 640, 480}));
    // A negative origin is kept as given; the size must still be 640x480 from the step before.
    w->SetPosition(-5, 7);
    EXPECT_EQ(w->Bounds(), (Rectangle{-5, 7, 640, 480}));
    EXPECT_EQ(w->Size(), (std::pair<int, int>{640, 480}));
    EXPECT_EQ(w->Position(), (std::pair<int, int>{-5, 7}));

    // The same check for the content rectangle: origin {1, 2} stays while 3x4 becomes 50x60.
    w->SetContentBounds({.X = 1, .Y = 2, .Width = 3, .Height = 4});
    w->SetContentSize(50, 60);
    EXPECT_EQ(w->ContentBounds(), (Rectangle{1, 2, 50, 60}));
    EXPECT_EQ(w->ContentSize(), (std::pair<int, int>{50, 60}));

    w->SetMinimumSize(100, 80);
    w->SetMaximumSize(2000, 1000);
    EXPECT_EQ(t.native(*w).minimumSize, (platform::Size{100, 80}));
    EXPECT_EQ(t.native(*w).maximumSize, (platform::Size{2000, 1000}));

    w->Close();
    EXPECT_EQ(w->Bounds(), Rectangle{});
  });
}

// Covers the values the window stores itself and when they are sent to the platform again.
TEST(WindowProperties, StoredCopiesTitlesAndTheEditedMark) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({.Title = "Notes"});
    TestWindow& n = t.native(*w);
    w->SetDocumentEdited(true);
    EXPECT_TRUE(n.documentEdited);
    // Setting the same mark again calls nothing.
    n.documentEdited = false;
    // The fields are overwritten by hand so that a repeated call would show up as a changed mark
    // or title.
    n.title = "changed by the platform";
    w->SetDocumentEdited(true);
    EXPECT_FALSE(n.documentEdited);
    EXPECT_EQ(n.title, "changed by the platform");
    // This is a real change, so the stored title is sent again and replaces the text written
    // above.
    w->SetDocumentEdited(false);
    EXPECT_EQ(n.title, "Notes");
    EXPECT_FALSE(w->IsDocumentEdited());
    EXPECT_EQ(w->Title(), "Notes");

    w->SetRepresentedFile("notes/today.md");
    // Built from the same working directory the setter uses, so the test does not depend on where
    // it runs.
    std::string want = (std::filesystem::current_path() / "notes/today.md").string();
    EXPECT_EQ(w->RepresentedFile(), want);
    EXPECT_EQ(n.representedFile, want);
    // Already absolute, so it is only cleaned and the working directory plays no part.
    w->SetRepresentedFile("/a/../b.md");
    EXPECT_EQ(w->RepresentedFile(), "/b.md");
    w->SetRepresentedFile("");
    EXPECT_EQ(w->RepresentedFile(), "");

    w->Close();
    // Setting a title after Close has no visible effect, and the getter answers an empty string,
    // not "Notes" or "late".
    w->SetTitle("late");
    EXPECT_EQ(w->Title(), "");
  });
}

// A content window starts with its show still pending. Reading stored values must not trigger it,
// while a setter does.
TEST(WindowProperties, StoredReadsLeaveAPendingShowAlone) {
  WindowApp t;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    w->RepresentedFile();
    w->IsDocumentEdited();
    EXPECT_FALSE(t.native(*w).visible);
    w->SetVibrancy("sidebar");
    EXPECT_EQ(t.native(*w).vibrancy, "sidebar");
    EXPECT_TRUE(t.native(*w).visible);                     // a setter settles the show
    // The redraw is checked in a later step and not straight after the setter. The capture holds
    // its own copy of log for that.
    t.later([log = log] { EXPECT_EQ(log->changed, 1); });  // and drawn content redraws
  });
}

// Pairs each registration method with the handler method the platform would call, so a row with
// crossed wires fails under its own name.
TEST(WindowEvents, HandlerEventsReachTheirListenersUntilRemoved) {
  using Register = Unsubscribe (Window::*)(std::function<void()>);
  using Fire = void (platform::WindowHandler::*)();
  struct Case {
    const char* name;
    Register on;
    Fire fire;
  };
  const std::vector<Case> cases = {
      {"resize", &Window::OnResize, &platform::WindowHandler::Resized},
      {"move", &Window::OnMove, &platform::WindowHandler::Moved},
      {"maximize", &Window::OnMaximize, &platform::WindowHandler::Maximized},
      {"unmaximize", &Window::OnUnmaximize, &platform::WindowHandler::Unmaximized},
      {"minimize", &Window::OnMinimize, &platform::WindowHandler::Minimized},
      {"restore", &Window::OnRestore, &platform::WindowHandler::Restored},
      {"enter full screen", &Window::OnEnterFullScreen,
       &platform::WindowHandler::EnteredFullScreen},
      {"leave full screen", &Window::OnLeaveFullScreen, &platform::WindowHandler::LeftFullScreen},
      {"focus", &Window::OnFocus, &platform::WindowHandler::Focused},
      {"blur", &Window::OnBlur, &platform::WindowHandler::Blurred},
  };
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    platform::WindowHandler& handler = t.native(*w).handler();
    for (const Case& c : cases) {
      // Declared inside the loop so every case counts from zero.
      int calls = 0;
      Unsubscribe off = ((*w).*c.on)([&calls] { ++calls; });
      (handler.*c.fire)();
      EXPECT_EQ(calls, 1) << c.name;
      // After removal the same event fires again and the count must stay at 1.
      off();
      (handler.*c.fire)();
      EXPECT_EQ(calls, 1) << c.name;
    }
  });
}

// A click arrives as an item id, and the item's Click must receive the window whose handler
// reported it.
TEST(WindowEvents, MenuClicksGoToTheMenuDispatchWithTheWindow) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    std::vector<std::shared_ptr<Window>> clickedFor;
    std::shared_ptr<MenuItem> item = NewMenuItem(
        {.Label = "Go", .Click = [&clickedFor](MenuItem&, const std::shared_ptr<Window>& window) {
           clickedFor.push_back(window);
         }});
    std::shared_ptr<Menu> menu = NewMenu({item});
    platform::WindowHandler& handler = t.native(*w).handler();
    handler.MenuItemClicked(menuItemID(*item));
    EXPECT_EQ(clickedFor, std::vector<std::shared_ptr<Window>>{w});
    // Once the window is closed, the same click must not reach the item, so the list keeps its
    // single entry.
    w->Close();
    handler.MenuItemClicked(menuItemID(*item));
    EXPECT_EQ(clickedFor.size(), 1u);
  });
}

}  // namespace
}  // namespace orvo
