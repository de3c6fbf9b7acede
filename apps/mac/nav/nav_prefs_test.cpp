// The column's two preference files: "nav-width" with its drag handle and
// "task-sort", read and written under a temporary home folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;

// A test calls make() first, then handle(), whose runtime draws from app, and only then pointer()
// or drag().
class NavPrefs : public testing::appFixture {
 protected:
  // A window drawing only the width handle.
  void handle() {
    host.windowSize = {800, 600, 1};
    rt = ui::frametest::testRuntime(
        [this](ui::context& c) { app->navResizer(ui::makeContext(&c)); }, host);
    rt->runFrame();
  }
  void pointer(platform::SurfaceEventKind kind, float x, int clicks = 1) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = 200;
    ev.Clicks = clicks;
    // Each event gets a frame of its own, so the moves of a drag are taken one after another.
    rt->routeEvent(ev);
    rt->changed();
    rt->runFrame();
  }
  // Moves to the start before pressing, so that the press lands on the handle, and leaves the
  // button down: the test sends the release itself and can look at the state before it.
  void drag(float from, std::initializer_list<float> to) {
    pointer(platform::EventPointerMove, from);
    pointer(platform::EventPointerDown, from);
    for (float x : to) pointer(platform::EventPointerMove, x);
    // A move reaches the element's drag in the frame after it.
    rt->runFrame();
  }

  // Declared before rt and so destroyed after it, since the runtime is made with this host.
  ui::frametest::recordingHost host;
  std::unique_ptr<ui::engine> rt;
};

// Both bounds count as in range, and white space around the number is allowed. Anything else gives
// 320 rather than the nearest bound: 239.9 does not become 240, and "300px" is refused whole
// instead of being read as 300.
TEST_F(NavPrefs, OnlyANumberInRangeSetsTheWidth) {
  struct {
    const char* text;  // nullptr: no file
    float width;
  } cases[] = {
      {nullptr, 320}, {"wide\n", 320}, {"239.9\n", 320}, {"480.1", 320},       {"300px", 320},
      {"", 320},      {"240", 240},    {"480\n", 480},   {" 300.7\n", 300.7f},
  };
  make();
  for (const auto& c : cases) {
    std::filesystem::remove(pref("nav-width"));
    if (c.text != nullptr) write(pref("nav-width"), c.text);
    // Reset so that each case gets its width from its own file, not from the case before.
    app->navW = 0;
    app->loadNavWidth();
    EXPECT_FLOAT_EQ(app->navWidth(), c.width) << (c.text ? c.text : "<none>");
  }
}

// A drag moves the edge live and writes the truncated width once it ends;
// it stops at 240 and 480, and a double-click restores 320.
TEST_F(NavPrefs, DraggingTheEdgeSavesTheWidthWhenTheDragEnds) {
  write(pref("nav-width"), " 300.7\n");
  make();
  app->loadNavWidth();
  handle();
  // The width follows the pointer's distance from the press, not its position: 300.7 + (280.5 -
  // 300) = 281.2.
  drag(300, {290, 280.5f});
  EXPECT_FLOAT_EQ(app->navWidth(), 281.2f);
  EXPECT_EQ(read(pref("nav-width")), " 300.7\n") << "nothing written during the drag";
  pointer(platform::EventPointerUp, 280.5f);
  EXPECT_EQ(read(pref("nav-width")), "281\n");

  drag(281, {-400});
  EXPECT_FLOAT_EQ(app->navWidth(), 240);
  pointer(platform::EventPointerUp, -400);
  drag(240, {2000});
  EXPECT_FLOAT_EQ(app->navWidth(), 480);
  pointer(platform::EventPointerUp, 2000);
  EXPECT_EQ(read(pref("nav-width")), "480\n");

  // The last drag left the edge at 480, so the double-click has to land there.
  pointer(platform::EventPointerMove, 480);
  pointer(platform::EventPointerDown, 480, 2);
  pointer(platform::EventPointerUp, 480, 2);
  EXPECT_FLOAT_EQ(app->navWidth(), 320);
  EXPECT_EQ(read(pref("nav-width")), "320\n");
}

TEST_F(NavPrefs, AFailedRenameLeavesNoTemporaryFile) {
  make();
  // A folder in the file's place: the rename over it fails.
  std::filesystem::create_directories(pref("nav-width") + "/inside");
  // Set directly, so that saving has a width to write without a window or a drag.
  app->navW = 300;
  app->saveNavWidth();
  EXPECT_FALSE(std::filesystem::exists(pref("nav-width") + ".tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(pref("nav-width")));
}

// The drag adds 10 to the default 320, and its release must neither fail nor create the file.
TEST_F(NavPrefs, WithoutAHomeFolderTheWidthStillWorks) {
  make(/*withHome=*/false);
  app->loadNavWidth();
  handle();
  drag(320, {330});
  pointer(platform::EventPointerUp, 330);
  EXPECT_FLOAT_EQ(app->navWidth(), 330);
  EXPECT_FALSE(std::filesystem::exists(pref("nav-width")));
}

// The word must match in case, though white space around it is ignored. "recent" loads as the
// empty string, the default order, which is also the word setTaskSort writes for it.
TEST_F(NavPrefs, OnlyCreatedChangesTheTaskOrder) {
  struct {
    const char* text;
    std::string sort;
  } cases[] = {
      {" created\n", "created"},
      {"created", "created"},
      {"Created\n", ""},
      {"recent\n", ""},
      {"", ""},
  };
  make();
  for (const auto& c : cases) {
    write(pref("task-sort"), c.text);
    // The second case leaves "created" behind, which could otherwise carry over into the third,
    // where an empty order is expected.
    app->taskSort.clear();
    app->loadTaskSort();
    EXPECT_EQ(app->taskSort, c.sort) << c.text;
  }
}

TEST_F(NavPrefs, ChoosingTheOrderWritesItOnlyWhenItChanges) {
  make();
  app->setTaskSort("");
  EXPECT_EQ(read(pref("task-sort")), "<missing>") << "the current order writes nothing";
  app->setTaskSort("created");
  EXPECT_EQ(read(pref("task-sort")), "created\n");
  // A text that setTaskSort never writes: had the repeated choice written "created" again over the
  // same word, the file would look untouched either way.
  write(pref("task-sort"), "mine");
  app->setTaskSort("created");
  EXPECT_EQ(read(pref("task-sort")), "mine");
  app->setTaskSort("");
  EXPECT_EQ(read(pref("task-sort")), "recent\n");
}

TEST_F(NavPrefs, WithoutAHomeFolderTheOrderIsKeptForTheRun) {
  make(/*withHome=*/false);
  app->setTaskSort("created");
  EXPECT_EQ(app->taskSort, "created");
  EXPECT_FALSE(std::filesystem::exists(pref("task-sort")));
}

}  // namespace
}  // namespace kuvo::mac
