// Keyboard input and edit commands of the surface view.

#include <gtest/gtest.h>

#include <algorithm>

#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/menu.h"
#include "standin/appkit/input.h"
#include "standin/appkit/menu.h"
#include "standin/darwin/carbon.h"

namespace orvo::darwin::backend {
namespace {

using standin::appkit::EventObject;
using testing::SurfaceFixture;
namespace ak = standin::appkit;

// Drives the surface view with synthetic key events, edit selectors and menu picks, and checks the
// SurfaceEvents that the fixture's handler records. The constructor gives the view focus and
// drains the record; a test then builds an event with key, passes it to deliver and reads the
// result by index through at or as a list through takeKinds, which also empties the record. The
// input method, the keyboard type and the application menu are set outside the fixture object, so
// whatever a test changes there has to be put back: the first two by the destructor, the menu by
// the test itself.
class KeysTest : public ::testing::Test, public SurfaceFixture {
 protected:
  KeysTest() {
    send(w->win, "makeFirstResponder:", s->view.get());
    // Taking focus is itself recorded as an event; dropping it here makes index 0 the first event
    // a test causes.
    takeKinds();
  }
  // Both settings outlive the fixture object, so one left in place would change how the next
  // test's keys are read.
  ~KeysTest() override {
    ak::SetInputMethod({});
    standin::darwin::SetKeyboardType(standin::darwin::kKeyboardTypeANSI);
  }
  // Both character fields get the same string, so a test that needs them to differ must set them
  // on the returned event before delivering it.
  EventObject& key(standin::darwin::Word type, std::uint16_t code, std::string chars,
                   standin::darwin::Word flags = 0) {
    EventObject& e = event(type);
    e.keyCode = code;
    e.characters = chars;
    e.charactersIgnoringModifiers = chars;
    e.modifierFlags = flags;
    return e;
  }
  // Activates text input without a Client, so edits come back as SurfaceEvents instead of calls on
  // a client.
  void typeText() {
    platform::TextInputState in;
    in.Active = true;
    s->SetTextInput(in);
  }
  const platform::SurfaceEvent& at(std::size_t i) { return handler.surfaceEvents.at(i); }
};

TEST_F(KeysTest, TypingAGivesTheKeyThenTheText) {
  typeText();
  deliver(key(ak::kKeyDown, 0, "a"));
  ASSERT_EQ(handler.surfaceEvents.size(), 2u);
  EXPECT_EQ(at(0).Kind, platform::EventKeyDown);
  EXPECT_EQ(at(0).Key, platform::KeyA);
  EXPECT_EQ(at(0).PhysicalKey, platform::KeyA);
  // Code uses another numbering than the event's keyCode: native key 0 is reported as 4.
  EXPECT_EQ(at(0).Code, 4);
  EXPECT_EQ(at(1).Kind, platform::EventInsertText);
  EXPECT_EQ(at(1).Text, "a");
  // Replace is set only when the input method names a replacement range; plain typing names none.
  EXPECT_FALSE(at(1).Replace);
}

TEST_F(KeysTest, KeysThatEditACompositionDoNotReachTheContent) {
  typeText();
  // Accepting the composition matters: a refused one would be marked for discarding, and the
  // second key would no longer meet marked text.
  handler.answer = [](const platform::SurfaceEvent&) { return true; };
  int pressed = 0;
  // Plays an input method that lengthens its marked text with each key. Each of these characters
  // is one UTF-16 unit, so a selection at location 1, then 2, is a caret at the end of the text.
  ak::SetInputMethod([&](Id view, Id) {
    std::string text = ++pressed == 1 ? "に" : "にほ";
    sendTyped<void(Id, nsRange, nsRange)>(
        view, "setMarkedText:selectedRange:replacementRange:", nsString(text),
        nsRange{Word(pressed), 0}, nsRange{kNotFound, 0});
  });
  deliver(key(ak::kKeyDown, 45, "n"));
  deliver(key(ak::kKeyDown, 4, "h"));
  // The first key is reported because nothing was being composed when it arrived; the second meets
  // marked text, so only its composition shows.
  std::vector<int> kinds = takeKinds();
  EXPECT_EQ(kinds, (std::vector<int>{platform::EventKeyDown, platform::EventComposition,
                                     platform::EventComposition}));
}

TEST_F(KeysTest, CommandAndControlNeverInsertText) {
  typeText();
  deliver(key(ak::kKeyDown, 8, "c", ak::kFlagCommand));
  // Control-A arrives as the control character U+0001, which must not end up in the text although
  // text input is active.
  deliver(key(ak::kKeyDown, 0, "\x01", ak::kFlagControl));
  EXPECT_EQ(takeKinds(), (std::vector<int>{platform::EventKeyDown, platform::EventKeyDown}));
  send(s->view.get(), "copy:", Id{0});
  ASSERT_EQ(handler.surfaceEvents.size(), 1u);
  EXPECT_EQ(at(0).Kind, platform::EventCommand);
  EXPECT_EQ(at(0).Text, "copy");
  takeKinds();
  // The command's name is not always the selector without its colon: this selector is reported
  // under another name.
  send(s->view.get(), "pasteAsPlainText:", Id{0});
  EXPECT_EQ(at(0).Text, "pasteAndMatchStyle");
}

// As on macOS (where Control arrives as Command from the X keyboard): a
// Command key press is the main menu's first, the window's only when no
// enabled item has it.
TEST_F(KeysTest, CommandKeysReachTheMainMenuBeforeTheWindow) {
  auto entry = [](platform::MenuItem fields) {
    return std::make_shared<const platform::MenuItem>(std::move(fields));
  };
  platform::Menu file{
      .Items = {
          entry({.ID = 81, .Label = "New", .Accelerator = "CmdOrCtrl+N"}),
          entry({.ID = 82, .Label = "Zoom In", .Role = "zoomIn", .Accelerator = "CmdOrCtrl+Plus"}),
          entry({.ID = 83, .Label = "Open", .Accelerator = "CmdOrCtrl+O", .Enabled = false})}};
  testing::theBackend().SetApplicationMenu(
      {.Items = {entry(
           {.ID = 80, .Label = "File", .Submenu = std::make_shared<const platform::Menu>(file)})}});
  // This is the application's handler, not the surface's; clearing it leaves only the menu clicks
  // for the comparison below.
  testing::theHandler().events.clear();
  deliver(key(ak::kKeyDown, 45, "n", ak::kFlagCommand));
  // The accelerator is written with Plus, but the unshifted = key with Command has to trigger it
  // too.
  deliver(key(ak::kKeyDown, 24, "=", ak::kFlagCommand));
  EXPECT_EQ(takeKinds(), std::vector<int>{});
  // Open is disabled and New has no Shift in its accelerator, so neither item takes these two
  // presses and both go on to the content.
  deliver(key(ak::kKeyDown, 31, "o", ak::kFlagCommand));
  deliver(key(ak::kKeyDown, 45, "N", ak::kFlagCommand | ak::kFlagShift));
  EXPECT_EQ(takeKinds(), (std::vector<int>{platform::EventKeyDown, platform::EventKeyDown}));
  EXPECT_EQ(testing::theHandler().events,
            (std::vector<std::string>{"MenuItemClicked:81", "MenuItemClicked:82"}));
  // The menu belongs to the shared backend; left installed, its accelerators would swallow Command
  // keys in later tests.
  testing::theBackend().SetApplicationMenu({});
}

TEST_F(KeysTest, WithoutTheInputMethodTypedCharactersGoInDirectly) {
  platform::TextInputState in;
  in.Active = true;
  in.NoInputMethod = true;
  s->SetTextInput(in);
  ak::SetInputMethod([](Id, Id) { ADD_FAILURE() << "the input method was asked"; });
  // Option alone does not block text as Command and Control do. This press gives a key down and an
  // insertion, the arrow below only a key down, hence three events.
  deliver(key(ak::kKeyDown, 0, "å", ak::kFlagOption));
  deliver(key(ak::kKeyDown, 123, "\xEF\x9C\x82"));  // U+F702, the left arrow's character
  ASSERT_EQ(handler.surfaceEvents.size(), 3u);
  EXPECT_EQ(at(1).Kind, platform::EventInsertText);
  EXPECT_EQ(at(1).Text, "å");
  EXPECT_EQ(at(2).Kind, platform::EventKeyDown);
  EXPECT_EQ(at(2).Key, platform::KeyArrowLeft);
}

// Key follows the typed character and is the same in each row, while PhysicalKey and Code follow
// the key's position and the keyboard type: native key 50 is 100 on ISO but 53 on ANSI.
TEST_F(KeysTest, IsoKeyboardsSwapTheKeysBesideOneAndShift) {
  struct Case {
    std::uint8_t keyboard;
    std::uint16_t code;
    platform::Key physical;
    platform::KeyCode hid;
  };
  const Case cases[] = {
      {standin::darwin::kKeyboardTypeISO, 10, platform::KeyBackquote, 53},
      {standin::darwin::kKeyboardTypeISO, 50, platform::KeyNone, 100},
      {standin::darwin::kKeyboardTypeANSI, 50, platform::KeyBackquote, 53},
      {standin::darwin::kKeyboardTypeANSI, 0, platform::KeyA, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    standin::darwin::SetKeyboardType(c.keyboard);
    // Drops the previous row's event so that at(0) is the one from this row.
    takeKinds();
    deliver(key(ak::kKeyDown, c.code, "x"));
    EXPECT_EQ(at(0).PhysicalKey, c.physical);
    EXPECT_EQ(at(0).Code, c.hid);
    EXPECT_EQ(at(0).Key, platform::KeyX);
  }
  // The event's own keyboard type wins over the system's.
  standin::darwin::SetKeyboardType(standin::darwin::kKeyboardTypeANSI);
  takeKinds();
  EventObject& e = key(ak::kKeyDown, 10, "<");
  e.keyboardType = standin::darwin::kKeyboardTypeISO;
  deliver(e);
  // Key 10 yields 53 as in the first ISO row, although the system's type is ANSI here.
  EXPECT_EQ(at(0).Code, 53);
}

// Caps Lock reports only that its state changed, so each change becomes a full press and release.
// Other modifiers give one raw key event per change, down or up according to the flags. In each
// case the EventModifiers comes first, at index 0.
TEST_F(KeysTest, ModifierChangesAndCapsLock) {
  deliver(key(ak::kFlagsChanged, 57, "", ak::kFlagCapsLock));
  ASSERT_EQ(takeKinds(), (std::vector<int>{platform::EventModifiers, platform::EventRawKeyDown,
                                           platform::EventRawKeyUp}));
  deliver(key(ak::kFlagsChanged, 57, "", 0));
  ASSERT_EQ(handler.surfaceEvents.size(), 3u);
  EXPECT_EQ(at(1).Code, 57);
  EXPECT_EQ(at(2).Code, 57);
  takeKinds();
  // Left Shift down (device bit 2), then up.
  deliver(key(ak::kFlagsChanged, 56, "", ak::kFlagShift | 2));
  EXPECT_EQ(at(0).Mods, platform::ModShift);
  EXPECT_EQ(at(1).Kind, platform::EventRawKeyDown);
  EXPECT_EQ(at(1).Code, 225);
  takeKinds();
  deliver(key(ak::kFlagsChanged, 56, "", 0));
  EXPECT_EQ(at(1).Kind, platform::EventRawKeyUp);
}

// AppKit does not send key releases to the window while Command is held, so the view needs another
// path for them. The exact counts show that neither kind of release arrives twice.
TEST_F(KeysTest, CommandKeyUpsReachTheContentThroughTheMonitor) {
  deliver(key(ak::kKeyUp, 6, "z", ak::kFlagCommand));
  ASSERT_EQ(handler.surfaceEvents.size(), 1u);
  EXPECT_EQ(at(0).Kind, platform::EventKeyUp);
  EXPECT_EQ(at(0).Key, platform::KeyZ);
  EXPECT_EQ(at(0).Mods, platform::ModSuper);
  takeKinds();
  deliver(key(ak::kKeyUp, 6, "z"));  // a plain release arrives as usual, once
  EXPECT_EQ(takeKinds(), std::vector<int>{platform::EventKeyUp});
}

TEST_F(KeysTest, MenuValidationAsksTheContentForEditCommandsOnly) {
  // Says yes to undo alone, so the result for redo can only come from the content's answer.
  handler.answer = [](const platform::SurfaceEvent& e) {
    return e.Kind == platform::EventCommandEnabled && e.Text == "undo";
  };
  // The new item is owned here until the release below; the loop reuses it by changing its action.
  Id item = send(classNamed("NSMenuItem"), "new");
  for (auto [action, expected] :
       {std::pair{"undo:", true}, {"redo:", false}, {"orderFront:", true}}) {
    send(item, "setAction:", sel(action));
    EXPECT_EQ(sendBool(s->view.get(), "validateMenuItem:", item), expected) << action;
  }
  release(item);
  // Three items were validated but the content was asked twice: orderFront: is no edit command and
  // is enabled without a question.
  EXPECT_EQ(takeKinds(),
            (std::vector<int>{platform::EventCommandEnabled, platform::EventCommandEnabled}));
}

// Close Window, Minimize and Zoom are role items with no target: from the
// menu and by key they go up the responder chain from the focused surface to
// its window, whose state changes as on a Mac. A refused close keeps the
// window (the application hides it instead).
TEST_F(KeysTest, WindowRolesReachTheFocusedWindowFromTheMenuAndByKey) {
  auto entry = [](platform::MenuItem fields) {
    return std::make_shared<const platform::MenuItem>(std::move(fields));
  };
  platform::Menu file{
      .Items = {entry({.ID = 91, .Label = "Close", .Role = "close", .Accelerator = "Cmd+W"})}};
  platform::Menu windows{
      .Items = {entry({.ID = 92, .Label = "Minimize", .Role = "minimize", .Accelerator = "Cmd+M"}),
                entry({.ID = 93, .Label = "Zoom", .Role = "zoom"})}};
  testing::theBackend().SetApplicationMenu(
      {.Items = {entry({.ID = 90,
                        .Label = "File",
                        .Submenu = std::make_shared<const platform::Menu>(file)}),
                 entry({.ID = 94,
                        .Label = "Window",
                        .Submenu = std::make_shared<const platform::Menu>(windows)})}});
  Id bar = send(send(classNamed("NSApplication"), "sharedApplication"), "mainMenu");
  // Takes zero-based positions in the menu bar and then in that submenu, so (1, 1) is Zoom.
  auto menuItem = [&](size_t menu, size_t index) {
    return testing::itemsOf(send(testing::itemsOf(bar).at(menu), "submenu")).at(index);
  };
  Id close = menuItem(0, 0), minimize = menuItem(1, 0), zoom = menuItem(1, 1);
  // Focuses the window before each key, since the role acts on the focused window and an earlier
  // step may have minimized it.
  auto press = [&](std::uint16_t code, const char* c) {
    w->Focus();
    deliver(key(ak::kKeyDown, code, c, ak::kFlagCommand));
  };
  auto pick = [&](Id item) {
    w->Focus();
    ak::PerformMenuItem(item);
  };

  pick(zoom);
  EXPECT_TRUE(w->IsMaximized()) << "Zoom from the menu";
  pick(zoom);
  EXPECT_FALSE(w->IsMaximized()) << "a second Zoom restores the frame";
  press(46, "m");
  EXPECT_TRUE(w->IsMinimized()) << "Command-M";
  // Without restoring, the next check would pass even if the menu item did nothing.
  w->Restore();
  pick(minimize);
  EXPECT_TRUE(w->IsMinimized()) << "Minimize from the menu";
  w->Restore();

  // The content now refuses, so both requests are counted while the window stays open; the third,
  // once allowed, closes it.
  handler.allowClose = false;
  press(13, "w");
  pick(close);
  EXPECT_EQ(handler.count("ShouldClose"), 2) << "Command-W and the menu both ask to close";
  EXPECT_FALSE(w->closed);
  handler.allowClose = true;
  press(13, "w");
  EXPECT_TRUE(w->closed);
  std::vector<int> kinds = takeKinds();
  // Only key downs are counted, because the focus and window changes above may record events of
  // other kinds.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), platform::EventKeyDown), 0)
      << "the keys went to the menu, not the content";
  testing::theBackend().SetApplicationMenu({});
}

}  // namespace
}  // namespace orvo::darwin::backend
