/*
 * Checks how a saved window frame becomes creation options again, how the table of frames is read
 * and written as JSON, and when a live window records and saves its frame. The restore tests call
 * restoreWindowStateFrom directly with made-up displays, and the file tests work in a fresh
 * temporary directory. The fixture tests at the end make windows over the test backend, with a
 * store in memory and a clock moved by hand. That store, the clock and the table of states are
 * shared by the whole process, so the fixture sets them before each test and clears them after it.
 */
#include "orvo/window/window_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

#include "base/files.h"
#include "orvo/appfile.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::WindowApp;
using namespace std::chrono_literals;

// The work area equals the bounds, so no case here turns on the difference between them. Displays
// made with the default scale agree with each other, and a test of mixed scales has to pass its
// own.
platform::Display display(platform::Rect work, bool primary = false, double scale = 2) {
  return {.Bounds = work, .WorkArea = work, .ScaleFactor = scale, .Primary = primary};
}

// A backend's own restore step that answers as told.
class OwnRestore final : public platform::WindowStateBackend {
 public:
  explicit OwnRestore(bool places) : places_(places) {}
  // Leaves the options alone and keeps the rectangle it was given, so a test can tell what the
  // caller passed in and whether the caller then changed the options itself.
  bool RestoreWindowState(platform::WindowOptions&, platform::Rect saved) override {
    pixels = saved;
    return places_;
  }
  platform::Rect pixels;

 private:
  bool places_;
};

// A saved place is used when enough of the frame shows on a display and the frame is no larger
// than the displays' extent. Otherwise the window is centred and its size clamped to the primary
// display.
TEST(WindowStateRestore, UsesTheSavedPlaceOnlyWhereADisplayShowsEnough) {
  const std::vector<platform::Display> one = {display({0, 0, 1440, 900}, true)};
  // When want.Center is true the position is not compared, so those cases leave X and Y out.
  struct Case {
    std::string name;
    WindowState saved;
    std::vector<platform::Display> displays;
    platform::WindowOptions want;
  };
  // In the detached case the primary is listed second: the width 2000 must become its 1280, not
  // the 1440 of the first display. A frame at Y 850 shows 900 - 850 = 50 rows, which is enough,
  // and at 851 it shows 49, which is not. With Y at INT_MIN and a height of INT_MAX the far edge
  // is -1, just above the display. The frame 100000 wide overlaps by 1340 and is still refused for
  // its size, while 3000 fits the 1440 + 1920 = 3360 of two displays.
  const Case cases[] = {
      {"on the display",
       {.X = 100, .Y = 80, .Width = 600, .Height = 400},
       one,
       {.X = 100, .Y = 80, .Width = 600, .Height = 400, .Center = false}},
      {"detached display: centred on the primary, clamped, flags kept",
       {.X = 3000, .Y = 80, .Width = 2000, .Height = 400, .Maximized = true},
       {display({-1440, 0, 1440, 900}), display({0, 0, 1280, 800}, true)},
       {.Width = 1280, .Height = 400, .Center = true, .Maximized = true}},
      {"80 wide, overlapping 80 by 50",
       {.X = 1360, .Y = 850, .Width = 80, .Height = 300},
       one,
       {.X = 1360, .Y = 850, .Width = 80, .Height = 300, .Center = false}},
      {"80 wide, overlapping 80 by 49",
       {.X = 1360, .Y = 851, .Width = 80, .Height = 300},
       one,
       {.Width = 80, .Height = 300, .Center = true}},
      // A damaged file: far edges past the int range must not wrap onto the display.
      {"far edge past the int limit",
       {.X = INT_MAX - 10, .Y = 80, .Width = INT_MAX, .Height = 400},
       one,
       {.Width = 1440, .Height = 400, .Center = true}},
      {"no display known: the saved place stands",
       {.X = 100, .Y = 80, .Width = 600, .Height = 400},
       {},
       {.X = 100, .Y = 80, .Width = 600, .Height = 400, .Center = false}},
      {"no display known and a far edge past the int limit",
       {.X = 100, .Y = INT_MAX - 10, .Width = 600, .Height = 400},
       {},
       {.Width = 600, .Height = 400, .Center = true}},
      {"near edge at the int minimum",
       {.X = 100, .Y = INT_MIN, .Width = 600, .Height = INT_MAX},
       one,
       {.Width = 600, .Height = 900, .Center = true}},
      // A frame larger than all displays together has edges no one can reach.
      {"wider than every display: centred on the primary, clamped",
       {.X = 100, .Y = 80, .Width = 100000, .Height = 400},
       one,
       {.Width = 1440, .Height = 400, .Center = true}},
      {"taller than every display: centred on the primary, clamped",
       {.X = 100, .Y = 80, .Width = 600, .Height = 100000},
       one,
       {.Width = 600, .Height = 900, .Center = true}},
      {"across two displays, within their extent: the saved place stands",
       {.X = 100, .Y = 80, .Width = 3000, .Height = 800},
       {display({0, 0, 1440, 900}, true), display({1440, 0, 1920, 1080})},
       {.X = 100, .Y = 80, .Width = 3000, .Height = 800, .Center = false}},
  };
  for (const Case& c : cases) {
    // Starts from values that differ from the expected ones, so a field that restoring forgets to
    // overwrite shows up. UseContentSize starts true to prove that it gets cleared.
    platform::WindowOptions o{
        .X = 5, .Y = 6, .Width = 1, .Height = 1, .Center = true, .UseContentSize = true};
    // The null backend skips the platform's own step, which leaves the decision to the displays.
    restoreWindowStateFrom(c.saved, o, c.displays, nullptr);
    EXPECT_EQ(o.Center, c.want.Center) << c.name;
    if (!c.want.Center) {
      EXPECT_EQ(o.X, c.want.X) << c.name;
      EXPECT_EQ(o.Y, c.want.Y) << c.name;
    }
    EXPECT_EQ(o.Width, c.want.Width) << c.name;
    EXPECT_EQ(o.Height, c.want.Height) << c.name;
    EXPECT_EQ(o.Maximized, c.want.Maximized) << c.name;
    EXPECT_FALSE(o.UseContentSize) << c.name;
  }
}

TEST(WindowStateRestore, ABackendsOwnStepDecidesFirst) {
  const std::vector<platform::Display> mixed = {display({0, 0, 1440, 900}, true, 2),
                                                display({1440, 0, 1920, 1080}, false, 1)};
  // The pixel width is 600 at scale 2. It differs from Width so that the check below can tell
  // which of the two rectangles reached the backend.
  WindowState saved{.X = 100, .Y = 80, .Width = 600, .Height = 400, .PixelWidth = 1200};
  OwnRestore places(true);
  platform::WindowOptions o{.X = 5, .Center = true};
  restoreWindowStateFrom(saved, o, mixed, &places);
  EXPECT_EQ(places.pixels.Width, 1200);
  EXPECT_EQ(o.X, 5);  // the backend placed it

  // A backend that declines: pixel bounds or mixed scales forbid the position.
  OwnRestore declines(false);
  restoreWindowStateFrom(saved, o, mixed, &declines);
  EXPECT_TRUE(o.Center);
  // Without pixel bounds and with a single display, both obstacles are gone, so a backend that
  // declines no longer prevents the ordinary placement by X and Y.
  saved.PixelWidth = 0;
  // Cleared so that the position checked below can come only from this call.
  o = {};
  restoreWindowStateFrom(saved, o, {mixed[0]}, &declines);
  EXPECT_FALSE(o.Center);
  EXPECT_EQ(o.X, 100);
}

// The table lists main first but the text starts with Inspector, so the output is sorted by key. A
// zero y is still written, while a false maximized and zero pixel fields are left out.
TEST(WindowStateFile, WritesTheGoldenText) {
  WindowStates table = {
      {"main", {.X = 10, .Y = 20, .Width = 800, .Height = 600, .Maximized = true}},
      {"Inspector", {.X = -5, .Y = 0, .Width = 300, .Height = 200, .PixelWidth = 600}},
  };
  base::Result<std::string> text = encodeWindowStates(table);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "{\n"
            "  \"Inspector\": {\n"
            "    \"x\": -5,\n"
            "    \"y\": 0,\n"
            "    \"width\": 300,\n"
            "    \"height\": 200,\n"
            "    \"pixelWidth\": 600\n"
            "  },\n"
            "  \"main\": {\n"
            "    \"x\": 10,\n"
            "    \"y\": 20,\n"
            "    \"width\": 800,\n"
            "    \"height\": 600,\n"
            "    \"maximized\": true\n"
            "  }\n"
            "}");
  // Reading the text back proves that the omitted fields return as their defaults.
  base::Result<WindowStates> back = decodeWindowStates(*text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, table);
}

TEST(WindowStateFile, MissingAndMalformedFiles) {
  base::Result<std::string> dir = base::MkdirTemp("", "window-state-*");
  ASSERT_TRUE(dir.has_value());
  WindowStateFile file([&]() -> base::Result<std::string> { return *dir; });
  // A missing file is a success that holds no table, which callers can tell apart from a file that
  // could not be read.
  base::Result<std::optional<WindowStates>> none = file.LoadWindowStates();
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  ASSERT_TRUE(base::WriteFile(*dir + "/window-state.json", "[1, 2]", 0644).has_value());
  EXPECT_FALSE(file.LoadWindowStates().has_value());
  // A known field of the wrong type fails the strict decoder, but an unknown field is passed over
  // and the rest of the entry is kept.
  EXPECT_FALSE(decodeWindowStates("{\"a\": {\"x\": \"left\"}}").has_value());
  base::Result<WindowStates> extra = decodeWindowStates("{\"a\": {\"x\": 1, \"colour\": 2}}");
  ASSERT_TRUE(extra.has_value());
  EXPECT_EQ(extra->at("a").X, 1);

  // A FIFO in its place fails at once instead of hanging start-up; so does a
  // file longer than any table.
  ASSERT_TRUE(base::Remove(*dir + "/window-state.json").has_value());
  ASSERT_EQ(::mkfifo((*dir + "/window-state.json").c_str(), 0600), 0);
  EXPECT_TRUE(base::Is(file.LoadWindowStates().error(), base::ErrNotRegularFile()));
  ASSERT_TRUE(base::Remove(*dir + "/window-state.json").has_value());
  // The text is valid JSON, two bytes over the limit, so the error must come from the length and
  // not from parsing.
  ASSERT_TRUE(
      base::WriteFile(*dir + "/window-state.json", "{}" + std::string(kMaxAppFileBytes, ' '), 0644)
          .has_value());
  EXPECT_TRUE(base::Is(file.LoadWindowStates().error(), base::ErrFileTooLarge()));

  // A folder in the file's place: the save fails and leaves nothing beside it.
  ASSERT_TRUE(base::Remove(*dir + "/window-state.json").has_value());
  ASSERT_TRUE(base::MkdirAll(*dir + "/window-state.json", 0700).has_value());
  WindowStates table = {{"k", {.Width = 1, .Height = 2}}};
  EXPECT_FALSE(file.SaveWindowStates(table).has_value());
  EXPECT_FALSE(base::PathExists(*dir + "/window-state.json.tmp"));
  ASSERT_TRUE(base::RemoveAll(*dir + "/window-state.json").has_value());
  // Once the folder is gone the same object saves the same table, so the earlier failure left
  // nothing behind that blocks a retry.
  ASSERT_TRUE(file.SaveWindowStates(table).has_value());
  base::Result<std::optional<WindowStates>> read = file.LoadWindowStates();
  ASSERT_TRUE(read.has_value() && read->has_value());
  EXPECT_EQ(**read, table);
  ASSERT_TRUE(base::RemoveAll(*dir).has_value());
}

// One damaged entry (a hand edit, another version's file) must not cost the
// other windows their places, which the next save would write back.
TEST(WindowStateFile, ADamagedEntryCostsOnlyItself) {
  base::Result<std::string> dir = base::MkdirTemp("", "window-state-*");
  ASSERT_TRUE(dir.has_value());
  WindowStateFile file([&]() -> base::Result<std::string> { return *dir; });
  // Has no outer braces, so the texts below can put the good entry before or after the damaged
  // one.
  const std::string kept = R"("main": {"x": 10, "y": 20, "width": 700, "height": 500})";
  // Covers text for a number, a number past the int range, a fraction, text for a flag, and null
  // together with an array.
  for (std::string_view damaged : {R"("x": "left")", R"("width": 1e12)", R"("height": 1.5)",
                                   R"("maximized": "yes")", R"("pixelX": null, "y": [])"}) {
    // The first text damages fields inside the entry. The other two make the whole entry an array
    // or a number and put it first, so reading must go on past it.
    for (const std::string& text :
         {"{" + kept + R"(, "side": {)" + std::string(damaged) + "}}",
          R"({"side": [1, 2], )" + kept + "}", R"({"side": 7, )" + kept + "}"}) {
      ASSERT_TRUE(base::WriteFile(*dir + "/window-state.json", text, 0644).has_value());
      base::Result<std::optional<WindowStates>> read = file.LoadWindowStates();
      ASSERT_TRUE(read.has_value() && read->has_value()) << text;
      // Comparing the whole table shows that the damaged entry is dropped entirely, not kept with
      // default values.
      EXPECT_EQ(**read, (WindowStates{{"main", {.X = 10, .Y = 20, .Width = 700, .Height = 500}}}))
          << text;
      // The same text fails here: decodeWindowStates is strict, and the tolerance belongs to
      // LoadWindowStates.
      EXPECT_FALSE(decodeWindowStates(text).has_value()) << text;
    }
  }
  ASSERT_TRUE(base::RemoveAll(*dir).has_value());
}

// A store in memory that counts its writes and can be told to fail them.
class MemoryStore final : public WindowStateStore {
 public:
  // An empty optional, the initial value, stands for a store with no file yet.
  base::Result<std::optional<WindowStates>> LoadWindowStates() override { return stored; }
  base::Result<void> SaveWindowStates(const WindowStates& states) override {
    // Counted before the failure check, so refused attempts count too. The retry test relies on
    // this.
    ++writes;
    if (failWrites) return base::Fail(base::Errorf("read-only"));
    stored = states;
    return base::Ok();
  }
  std::optional<WindowStates> stored;
  int writes = 0;
  bool failWrites = false;
};

class WindowStateTest : public ::testing::Test {
 protected:
  WindowStateTest() {
    // The table outlives a single test, so entries left by an earlier one must go before any
    // window is made.
    resetWindowStates();
    useWindowStateStore(&store);
    useWindowStateClock(&clock);
    t.backend().screen().displays = {display({0, 0, 1440, 900}, true)};
  }
  // The store and clock were handed over as raw pointers to members. This body runs before the
  // members are destroyed, so the pointers are cleared while they still point to live objects.
  ~WindowStateTest() override {
    useWindowStateStore(nullptr);
    useWindowStateClock(nullptr);
    resetWindowStates();
  }

  base::FakeClock clock;
  MemoryStore store;
  // Declared last and so destroyed first, while the store and the clock still exist.
  WindowApp t;
};

TEST_F(WindowStateTest, MovesCaptureOnceAndWriteOnlyAtClose) {
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({.Width = 600, .Height = 400, .StateKey = "main"});
    platform::testbackend::TestWindow& native = t.native(*w);
    native.bounds = {100, 100, 600, 400};
    // Ten moves 20 ms apart take 200 ms in all and end at X 109. Setting the bounds reports
    // nothing by itself, so each step calls Moved.
    for (int i = 0; i < 10; ++i) {
      native.bounds.X = 100 + i;
      native.handler().Moved();
      clock.Advance(20ms);
    }
    // Only the capture made at creation so far.
    EXPECT_EQ(windowStates().at("main").X, 0);
    clock.Advance(300ms);
    // Waits two turns of the loop so that work set off by the clock can run first. The outer
    // function has returned by then, so w is captured by value.
    t.later([&, w] {
      EXPECT_EQ(windowStates().at("main").X, 109);
      EXPECT_EQ(store.writes, 0);
      // Neither change is reported to the handler, so the maximised flag checked below must be
      // picked up by Close itself.
      native.maximized = true;
      native.bounds = {0, 0, 1440, 900};
      w->Close();
      ASSERT_EQ(store.writes, 1);
      WindowState saved = store.stored->at("main");
      EXPECT_TRUE(saved.Maximized);
      EXPECT_EQ(saved.Width, 600);  // the frame before maximising
      EXPECT_EQ(saved.X, 109);
    });
  });
}

TEST_F(WindowStateTest, RestoresTheNextWindowWithTheKey) {
  store.stored = WindowStates{{"main", {.X = 40, .Y = 50, .Width = 700, .Height = 500}},
                              {"empty", {.X = 40, .Y = 50, .Width = 0, .Height = 500}}};
  t.runWith([&] {
    // The saved width of 700 wins over the 300 asked for.
    std::shared_ptr<Window> w = NewWindow({.Width = 300, .StateKey = "main"});
    const platform::WindowOptions& o = t.native(*w).options();
    EXPECT_EQ(o.X, 40);
    EXPECT_EQ(o.Width, 700);
    EXPECT_FALSE(o.Center);
    // A saved width of 0 makes the entry unusable, so the options stay as the caller gave them.
    std::shared_ptr<Window> ignored = NewWindow({.Width = 300, .StateKey = "empty"});
    EXPECT_EQ(t.native(*ignored).options().Width, 300);
  });
}

// A window that starts maximised has no earlier normal frame to record. The frame is worked out
// from the options, centred on the 1440 by 900 display: (1440 - 800) / 2 = 320 and (900 - 600) / 2
// = 150.
TEST_F(WindowStateTest, AMaximisedNewWindowSavesItsCentredOptionFrame) {
  t.runWith([&] {
    std::shared_ptr<Window> w =
        NewWindow({.Width = 800, .Height = 600, .Maximized = true, .StateKey = "big"});
    EXPECT_EQ(windowStates().at("big"),
              (WindowState{.X = 320, .Y = 150, .Width = 800, .Height = 600, .Maximized = true}));
  });
}

TEST_F(WindowStateTest, AFailedWriteIsTriedAgain) {
  store.failWrites = true;
  t.runWith([&] {
    std::shared_ptr<Window> a = NewWindow({.StateKey = "a"});
    std::shared_ptr<Window> b = NewWindow({.StateKey = "b"});
    t.native(*a).bounds = {1, 2, 300, 200};
    t.native(*b).bounds = {1, 2, 300, 200};
    // The write fails, but the state of a must stay in memory and still count as unsaved.
    a->Close();
    EXPECT_EQ(store.writes, 1);
    store.failWrites = false;
    b->Close();
    EXPECT_EQ(store.writes, 2);
    ASSERT_TRUE(store.stored.has_value());
    // Window a is already gone, so its entry can come only from the table kept after the failed
    // write.
    EXPECT_TRUE(store.stored->contains("a"));
    saveWindowStates();  // clean now: nothing to write
    EXPECT_EQ(store.writes, 2);
  });
}

}  // namespace
}  // namespace orvo
