// The panels, message boxes and page dialogs over the stand-in's AppKit,
// whose dialogs each test scripts: the script runs once the dialog is up,
// reads what the backend set, injects keys and presses buttons.

#include "orvo/internal/darwin/backend/windows/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/service_records.h"
#include "standin/appkit/application.h"
#include "standin/appkit/event.h"
#include "standin/appkit/panels.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace orvo::darwin::backend {
namespace {

namespace ak = standin::appkit;
using standin::darwin::ObjectAt;
using testing::theBackend;
using testing::theHandler;

// These are AppKit's modifier bits for key events. They combine with a bitwise or, so
// Command-Shift-period carries kCommand | kShift.
constexpr Word kShift = 1 << 17;
constexpr Word kControl = 1 << 18;
constexpr Word kOption = 1 << 19;
constexpr Word kCommand = 1 << 20;

std::string textOf(Id string) { return standin::darwin::TextOf(string); }

// The URL property's path, or "" when unset.
std::string urlPath(Id panel, std::string_view property) {
  // The property is read raw, and 0 means it was not set. That case is answered before any message
  // is sent, so an unset URL and an empty path both read as "".
  Id url = ObjectAt(panel).Get<Word>(property);
  return url == 0 ? "" : goString(send(url, "path"));
}

// The position in this list is the button's index in the options, so a test that presses item 1
// expects a Response of 1.
std::vector<Id> buttonsOf(Id alert) { return arrayItems(send(alert, "buttons")); }

// Injects a key-down into the dialog's window, as the keyboard would.
void pressKey(Id dialog, std::string characters, Word flags = 0) {
  // An alert is not a window itself and has to be asked for the one it shows in. A panel is its
  // own window and takes the event directly.
  Id win = ObjectAt(dialog).IsKindOf("NSAlert") ? send(dialog, "window") : dialog;
  ak::EventObject& e = ak::NewInputEvent(ak::kKeyDown, win);
  e.characters = characters;
  // Both character fields get the same text, so between two cases with the same key only
  // modifierFlags can make the difference.
  e.charactersIgnoringModifiers = characters;
  e.modifierFlags = flags;
  ak::DeliverInput(e.AsId());
  // Delivery is over by now, so the reference that came with the new event is given back here.
  standin::darwin::Release(e.AsId());
}

// Tells whether a key or click ended the dialog, by looking for it among those currently up. It is
// meant to be called from inside a script, while the dialog could still be there.
bool stillShowing(Id dialog) {
  std::vector<Id> up = ak::ShowingDialogs();
  return std::find(up.begin(), up.end(), dialog) != up.end();
}

// The backend and its handler are shared by the tests of the process, so the fixture resets what a
// test may have changed both before and after it runs. A test that stops early then leaves no
// script or content-type setting to the next one.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theHandler().events.clear();
    theHandler().allowQuit = true;
    ak::ClearDialogScripts();
    // UTType starts out unavailable. The filter test switches it per case.
    ak::SetContentTypesAvailable(false);
  }
  void TearDown() override {
    ak::ClearDialogScripts();
    ak::SetContentTypesAvailable(false);
  }
  // Runs fn on the main thread inside the native loop, then stops the loop.
  void runWith(std::function<void()> fn) {
    // The quit is posted together with fn and comes after it, so fn finishes before the loop is
    // told to stop. Callers can capture their locals by reference because Run returns only after
    // that.
    theBackend().post([fn = std::move(fn)] {
      fn();
      theBackend().Quit();
    });
    // A failed ASSERT leaves this helper and not the test that called it, so the caller's later
    // checks still run.
    ASSERT_TRUE(theBackend().Run());
  }
  // Shows a modal open panel with options and answers; script sees the
  // panel. Not for sheets, which answer after the call.
  std::optional<std::vector<std::string>> open(const platform::OpenDialogOptions& options,
                                               std::function<void(Id)> script,
                                               platform::Window* parent = nullptr) {
    // An empty optional means the callback never came, while an empty vector inside it means the
    // user cancelled. The callback writes to this local by reference, which is why an answer
    // arriving after the return is not allowed here.
    std::optional<std::vector<std::string>> answer;
    // The script must be registered before the dialog is shown, since the modal call does not come
    // back until the dialog has ended.
    ak::WhenDialogShows(std::move(script));
    theBackend().Dialogs()->ShowOpenDialog(parent, options,
                                           [&](std::vector<std::string> paths, base::Error err) {
                                             EXPECT_FALSE(err);
                                             answer = std::move(paths);
                                           });
    return answer;
  }
  // Shows a message box without a parent, hence modal, and returns what it answered. The script
  // has to press a button or quit, because the result is read as soon as ShowMessageBox returns.
  std::optional<platform::MessageBoxResult> messageBox(const platform::MessageBoxOptions& options,
                                                       std::function<void(Id)> script) {
    std::optional<platform::MessageBoxResult> answer;
    ak::WhenDialogShows(std::move(script));
    theBackend().Dialogs()->ShowMessageBox(nullptr, options,
                                           [&](platform::MessageBoxResult r, base::Error err) {
                                             EXPECT_FALSE(err);
                                             answer = r;
                                           });
    return answer;
  }
};

// Runs one open panel per filter list and reads back which type restriction the backend put on it,
// with and without UTType on the system.
TEST_F(DialogsTest, FiltersBecomeTheAllowedTypes) {
  using Filters = std::vector<platform::FileFilter>;
  struct Case {
    const char* name;
    bool contentTypes;  // the system has UTType
    Filters filters;
    // An empty list differs from nullopt: it means a restriction was set although no known type
    // was left in it, as with the MIME type "nonsense".
    std::optional<std::vector<std::string>> allowed;  // nullopt: no restriction set
  };
  const std::vector<Case> cases = {
      {"star extension anywhere", true,
       Filters{{.Extensions = {"png"}}, {.Extensions = {"jpg", "*"}}}, std::nullopt},
      {"star-slash-star MIME", true, Filters{{.Extensions = {"png"}, .MIMETypes = {"*/*"}}},
       std::nullopt},
      {"star MIME", false, Filters{{.Extensions = {"png"}}, {.MIMETypes = {"*"}}}, std::nullopt},
      {"dot extension", true, Filters{{.Extensions = {".png"}}},
       std::vector<std::string>{"public.png"}},
      {"plain extension", true, Filters{{.Extensions = {"png"}}},
       std::vector<std::string>{"public.png"}},
      {"dot star is no wildcard", false, Filters{{.Extensions = {".*"}}},
       std::vector<std::string>{"*"}},
      {"capital wildcard", true, Filters{{.MIMETypes = {"IMAGE/*"}}},
       std::vector<std::string>{"public.image"}},
      {"extensions first, then MIME types", true,
       Filters{{.MIMETypes = {"application/pdf"}}, {.Extensions = {"md"}}},
       std::vector<std::string>{"net.daringfireball.markdown", "com.adobe.pdf"}},
      {"unknown types are dropped", true, Filters{{.MIMETypes = {"nonsense"}}},
       std::vector<std::string>{}},
      {"no UTType: a plain MIME type restricts nothing", false,
       Filters{{.MIMETypes = {"application/pdf"}}}, std::nullopt},
      {"no UTType: a wildcard becomes its identifier", false,
       Filters{{.Extensions = {".md"}, .MIMETypes = {"image/*", "application/pdf"}}},
       std::vector<std::string>{"md", "public.image"}},
  };
  runWith([&] {
    for (const Case& c : cases) {
      ak::SetContentTypesAvailable(c.contentTypes);
      std::optional<std::vector<std::string>> allowed;
      bool both = false;
      open({.Filters = c.filters}, [&](Id panel) {
        Id types = ObjectAt(panel).Get<Word>("allowedContentTypes");
        Id names = ObjectAt(panel).Get<Word>("allowedFileTypes");
        // The content types and the older file types are alternatives, so a panel that has both
        // set fails the case.
        both = types != 0 && names != 0;
        if (types != 0) allowed = ak::TypeIdentifiers(types);
        if (names != 0) {
          // The list is created before the loop, so a set but empty array compares as an empty
          // list and not as nullopt.
          allowed.emplace();
          for (Id n : arrayItems(names)) allowed->push_back(goString(n));
        }
        // Cancelling ends the modal run, after which open returns and the captured results can be
        // compared.
        send(panel, "cancel:", Id{0});
      });
      EXPECT_FALSE(both) << c.name;
      EXPECT_EQ(allowed, c.allowed) << c.name;
    }
  });
}

TEST_F(DialogsTest, DefaultPathOpensAFolderOrTheParentWithTheName) {
  std::string base = (std::filesystem::temp_directory_path() / "dialogsXXXXXX").string();
  // mkdtemp replaces the six X characters in place, so base holds the real directory name from
  // here on. It needs the writable buffer that data() gives.
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  std::filesystem::path dir = base;
  // The temporary stream is destroyed at the end of the statement, so the file is written and
  // closed before a panel looks at the path.
  std::ofstream(dir / "notes.txt") << "x";
  struct Case {
    std::string defaultPath;
    std::string directory;
    std::string name;
  };
  // An existing folder is opened itself and leaves the name empty. Any other path is split into
  // its parent and last part, whether the file exists, as notes.txt does, or not, as missing.md.
  const std::vector<Case> cases = {
      {dir.string(), dir.string(), ""},
      {(dir / "notes.txt").string(), dir.string(), "notes.txt"},
      {(dir / "missing.md").string(), dir.string(), "missing.md"},
  };
  runWith([&] {
    for (const Case& c : cases) {
      std::string directory, name;
      std::optional<std::vector<std::string>> answer =
          open({.DefaultPath = c.defaultPath}, [&](Id panel) {
            directory = urlPath(panel, "directoryURL");
            name = textOf(ObjectAt(panel).Get<Word>("nameFieldStringValue"));
            send(panel, "cancel:", Id{0});
          });
      EXPECT_EQ(directory, c.directory) << c.defaultPath;
      EXPECT_EQ(name, c.name) << c.defaultPath;
      // Cancelling must still call back with an empty list. Had the callback not run, the optional
      // would be empty and unequal to this vector.
      EXPECT_EQ(answer, std::vector<std::string>{}) << c.defaultPath;
    }
  });
  std::filesystem::remove_all(dir);
}

// Checks the sheet path in two runs of the loop: the first opens the sheet and returns, the second
// lets it be answered.
TEST_F(DialogsTest, AVisibleParentGetsASheetThatAnswersAfterItEnds) {
  testing::RecordingWindowHandler handler;
  std::shared_ptr<window> parent = testing::newWindow({.Width = 400, .Height = 300}, handler);
  std::optional<std::vector<std::string>> answer;
  Id attached = 0;
  // This starts as true so that the test fails if the posted function never gets to overwrite it.
  bool answeredAtOnce = true;
  runWith([&] {
    // The parent has to be visible before the dialog is requested, otherwise the panel would run
    // modal and answer inside the call.
    parent->Show();
    ak::WhenDialogShows([&](Id panel) {
      // The panel is recorded only if the parent already reports it as its sheet while the script
      // runs. In any other case attached stays 0 and fails the check below.
      attached = send(parent->win, "attachedSheet") == panel ? panel : 0;
      EXPECT_EQ(textOf(ObjectAt(panel).Get<Word>("title")), "Attach");
      EXPECT_TRUE(ObjectAt(panel).Get<bool>("allowsMultipleSelection"));
      // The paths are deliberately out of alphabetical order, so the comparison at the end also
      // shows that the panel's order is kept.
      ak::ChoosePaths(panel, {"/tmp/b.png", "/tmp/a.png"});
      send(panel, "ok:", Id{0});
    });
    theBackend().Dialogs()->ShowOpenDialog(
        parent.get(), {.Title = "Attach", .OpenFiles = true, .Multiple = true},
        [&](std::vector<std::string> paths, base::Error) { answer = std::move(paths); });
    // This is sampled right after the call returns, when a sheet must not have answered yet.
    answeredAtOnce = answer.has_value();
  });
  runWith([] {});  // the loop runs the script and the sheet's answer
  EXPECT_FALSE(answeredAtOnce);
  EXPECT_NE(attached, 0u);
  EXPECT_EQ(answer, (std::vector<std::string>{"/tmp/b.png", "/tmp/a.png"}));
  // Once answered, the sheet must also be detached from the parent.
  EXPECT_EQ(send(parent->win, "attachedSheet"), 0u);
  parent->Close();
}

TEST_F(DialogsTest, AHiddenParentRunsModalAfterActivatingTheApplication) {
  testing::RecordingWindowHandler handler;
  std::shared_ptr<window> parent = testing::newWindow({.Width = 400, .Height = 300}, handler);
  // A starting text that no dialog gives keeps a missing callback apart from a cancelled panel,
  // which would give "".
  std::string saved = "unanswered";
  bool activeWhenShown = false;
  runWith([&] {
    // The application is made inactive first, so finding it active in the script shows that the
    // dialog activated it. The parent was never shown, which selects the modal path.
    send(theBackend().app.load(), "deactivate");
    ak::WhenDialogShows([&](Id panel) {
      activeWhenShown = ak::Application().active;
      EXPECT_EQ(textOf(ObjectAt(panel).Get<Word>("nameFieldLabel")), "Export as:");
      ak::ChoosePaths(panel, {"/tmp/out.md"});
      send(panel, "ok:", Id{0});
    });
    theBackend().Dialogs()->ShowSaveDialog(parent.get(), {.NameFieldLabel = "Export as:"},
                                           [&](std::string path, base::Error) { saved = path; });
    EXPECT_EQ(saved, "/tmp/out.md");  // before the call returned
  });
  EXPECT_TRUE(activeWhenShown);
  parent->Close();
}

// The script quits the application instead of pressing anything, first in an open panel and then
// in a message box. The dialog must answer as empty and the loop must end by that same quit.
TEST_F(DialogsTest, AQuitDuringAModalDialogEndsItEmptyAndThenQuits) {
  std::optional<std::vector<std::string>> paths;
  std::optional<platform::MessageBoxResult> box;
  for (int round = 0; round < 2; ++round) {
    // This posts directly and not through runWith, whose own Quit would stop the loop and hide a
    // lost one.
    theBackend().post([&, round] {
      auto quit = [](Id) { theBackend().Quit(); };
      if (round == 0) {
        paths = open({}, quit);
      } else {
        box = messageBox({.Buttons = {"Keep", "Discard"}}, quit);
      }
    });
    // No one else stops this loop: the quit that ended the dialog does.
    ASSERT_TRUE(theBackend().Run());
  }
  EXPECT_EQ(paths, std::vector<std::string>{});
  ASSERT_TRUE(box.has_value());
  // With two buttons a press would give 0 or 1. The negative value says that neither was pressed.
  EXPECT_EQ(box->Response, -2001);
  // The pending quit must be cleared once it is carried out, or it would still be set for the next
  // modal dialog.
  EXPECT_FALSE(theBackend().quitAfterModal);
}

// The first box has no buttons and a title alone, the second has a message, a detail and a
// destructive button. Both are read back from the native alert before a button is pressed.
TEST_F(DialogsTest, AMessageBoxIsBuiltFromItsOptions) {
  runWith([&] {
    std::optional<platform::MessageBoxResult> none =
        messageBox({.Type = "error", .Title = "Sync failed", .CancelID = 0}, [](Id alert) {
          // AppKit's critical style is 2 and its warning style is 0, the values expected for
          // "error" here and for "warning" below.
          EXPECT_EQ(ObjectAt(alert).Get<std::int64_t>("alertStyle"), 2);
          EXPECT_EQ(textOf(ObjectAt(alert).Get<Word>("messageText")), "Sync failed");
          std::vector<Id> buttons = buttonsOf(alert);
          ASSERT_EQ(buttons.size(), 1u);  // the system's own OK
          send(buttons[0], "performClick:", Id{0});
        });
    ASSERT_TRUE(none.has_value());
    // The system's own button counts as index 0, as if it had been given in the options.
    EXPECT_EQ(none->Response, 0);

    // DestructiveIDs names 1 and 7, but there are two buttons. Index 1 marks "Delete", and 7
    // matches no button and must do no harm.
    std::optional<platform::MessageBoxResult> destructive = messageBox(
        {.Type = "warning",
         .Message = "Delete the task?",
         .Detail = "It cannot be restored.",
         .Buttons = {"Keep", "Delete"},
         .DefaultID = 0,
         .DestructiveIDs = {1, 7}},
        [](Id alert) {
          EXPECT_EQ(ObjectAt(alert).Get<std::int64_t>("alertStyle"), 0);
          EXPECT_EQ(textOf(ObjectAt(alert).Get<Word>("informativeText")), "It cannot be restored.");
          std::vector<Id> buttons = buttonsOf(alert);
          EXPECT_FALSE(ObjectAt(buttons[0]).Get<bool>("hasDestructiveAction"));
          EXPECT_TRUE(ObjectAt(buttons[1]).Get<bool>("hasDestructiveAction"));
          send(buttons[1], "performClick:", Id{0});
        });
    EXPECT_EQ(destructive->Response, 1);
  });
}

TEST_F(DialogsTest, ACheckboxIsReportedOnlyWithALabel) {
  runWith([&] {
    // Both rounds ask for a checked box. With the empty label no checkbox is shown, and the result
    // must then be unchecked despite CheckboxChecked.
    for (const char* label : {"", "Remember"}) {
      std::optional<platform::MessageBoxResult> r = messageBox(
          {.Buttons = {"OK"}, .CheckboxLabel = label, .CheckboxChecked = true}, [&](Id alert) {
            EXPECT_EQ(ObjectAt(alert).Get<bool>("showsSuppressionButton"), *label != 0);
            send(buttonsOf(alert)[0], "performClick:", Id{0});
          });
      EXPECT_EQ(r->CheckboxChecked, *label != 0) << label;
    }
  });
}

// Sends one key to a three-button box per case and checks whether it pressed a button or was let
// through.
TEST_F(DialogsTest, ReturnPressesOnlyTheDefaultButtonAndCancelKeysTheCancelButton) {
  struct Case {
    const char* name;
    int defaultID;
    std::string key;
    Word flags;
    int response;  // -1: the key passes and the dialog stays up
  };
  // Button 0 is normally the default and button 1 is the cancel button. A DefaultID of 5 names
  // none of the three, so Return finds nothing to press. Escape counts without modifiers, so Shift
  // or Option lets it pass.
  const std::vector<Case> cases = {
      {"return", 0, "\r", 0, 0},
      {"return without a default", 5, "\r", 0, -1},
      {"escape", 0, "\x1b", 0, 1},
      {"shift-escape", 0, "\x1b", kShift, -1},
      {"option-escape", 0, "\x1b", kOption, -1},
      {"command-period", 0, ".", kCommand, 1},
      {"command-shift-period", 0, ".", kCommand | kShift, 1},
      {"control-period", 0, ".", kControl, -1},
  };
  runWith([&] {
    for (const Case& c : cases) {
      bool keptUp = false;
      std::optional<platform::MessageBoxResult> r = messageBox(
          {.Buttons = {"Save", "Cancel", "Later"}, .DefaultID = c.defaultID, .CancelID = 1},
          [&](Id alert) {
            pressKey(alert, c.key, c.flags);
            keptUp = stillShowing(alert);
            // A key that passed leaves the dialog up, so it is closed with "Later". None of the
            // keys is expected to give that index 2, so the result cannot be mistaken for a key
            // press: shift-escape ends with keptUp true and a Response of 2.
            if (keptUp) send(buttonsOf(alert)[2], "performClick:", Id{0});
          });
      ASSERT_TRUE(r.has_value()) << c.name;
      EXPECT_EQ(keptUp, c.response == -1) << c.name;
      EXPECT_EQ(r->Response, c.response == -1 ? 2 : c.response) << c.name;
    }
  });
}

// WebKit's completion handlers, recording what they were called with.
struct PageAnswer {
  // The handler has to be called exactly once, so calls are counted and not just noted.
  int calls = 0;
  // The raw argument is kept for comparing with zero and is not used as an object after the
  // handler returns. The text is copied out inside the handler instead.
  Word value = 0;
  std::string text;
};

// Opens the prompt with the default text "main", checks the field's size, content and focus, and
// then lets each case end it in its own way.
TEST_F(DialogsTest, ThePromptHoldsTheDefaultTextAndTheFocus) {
  struct Case {
    const char* name;
    std::function<void(Id alert, Id field)> act;
    // The text alone cannot tell the first two cases apart, as both read "". Cancelling passes
    // nil, while OK with an emptied field passes an empty string.
    bool answered;  // a text rather than nil
    std::string text;
  };
  const std::vector<Case> cases = {
      {"cancel", [](Id alert, Id) { send(buttonsOf(alert)[1], "performClick:", Id{0}); }, false,
       ""},
      {"ok with an emptied field",
       [](Id alert, Id field) {
         send(field, "setStringValue:", nsString(""));
         send(buttonsOf(alert)[0], "performClick:", Id{0});
       },
       true, ""},
      {"escape while composing goes to the input method",
       [](Id alert, Id field) {
         // Marked text means that an input method is composing, and Escape then belongs to it and
         // must not cancel the prompt. After the mark is cleared, Return presses OK and the
         // untouched "main" is the answer.
         ObjectAt(field).SetValue("hasMarkedText", true);
         pressKey(alert, "\x1b");
         EXPECT_TRUE(stillShowing(alert));
         ObjectAt(field).SetValue("hasMarkedText", false);
         pressKey(alert, "\r");
       },
       true, "main"},
  };
  runWith([&] {
    for (const Case& c : cases) {
      PageAnswer got;
      // The block captures got by reference. That holds because a prompt without a window runs
      // modal and calls the block before jsPrompt returns.
      Id handler = newBlock<void(Id)>([&](Id text) {
        ++got.calls;
        got.value = text;
        got.text = goString(text);
      });
      ak::WhenDialogShows([&](Id alert) {
        Id field = ObjectAt(alert).Get<Word>("accessoryView");
        ASSERT_NE(field, 0u);
        EXPECT_EQ(ObjectAt(field).Get<standin::darwin::CGRect>("frame"),
                  (standin::darwin::CGRect{{0, 0}, {280, 24}}));
        EXPECT_EQ(textOf(send(field, "stringValue")), "main");
        // The field must already have the focus when the dialog comes up, so that typing goes into
        // it without a click.
        EXPECT_EQ(send(send(alert, "window"), "firstResponder"), field);
        c.act(alert, field);
      });
      jsPrompt(nullptr, "Branch name", "main", handler);
      // This gives up the test's own reference. The dialog code works on its own copy and releases
      // that itself.
      releaseBlock(handler);
      EXPECT_EQ(got.calls, 1) << c.name;
      EXPECT_EQ(got.value != 0, c.answered) << c.name;
      EXPECT_EQ(got.text, c.text) << c.name;
    }
  });
}

// Covers the three remaining page dialogs, without a window, so each has answered its handler by
// the time the call returns.
TEST_F(DialogsTest, AlertConfirmAndFileInputAnswerTheirHandlers) {
  // Registers a small class with the two properties the test sets on the open-panel parameters, so
  // no real WebKit object is needed.
  standin::darwin::ClassBuilder<standin::darwin::Object>(standin::darwin::GetRuntime(),
                                                         "TestOpenPanelParameters", "NSObject")
      .Property<bool>({.name = "allowsMultipleSelection"})
      .Property<bool>({.name = "allowsDirectories"});
  runWith([&] {
    PageAnswer alerted;
    Id alertDone = newBlock<void()>([&] { ++alerted.calls; });
    ak::WhenDialogShows([](Id alert) {
      std::vector<Id> buttons = buttonsOf(alert);
      ASSERT_EQ(buttons.size(), 1u);
      EXPECT_EQ(textOf(ObjectAt(buttons[0]).Get<Word>("title")), "OK");
      pressKey(alert, "\x1b");  // Escape presses OK, the only button
    });
    jsAlert(nullptr, "Saved", alertDone);
    releaseBlock(alertDone);
    EXPECT_EQ(alerted.calls, 1);

    // Button 0 is OK and button 1 is Cancel, so pressing 0 must give YES, stored as 1, and
    // pressing 1 must give NO, stored as 0.
    for (int pressed : {0, 1}) {
      PageAnswer confirmed;
      Id done = newBlock<void(bool)>([&](bool ok) {
        ++confirmed.calls;
        confirmed.value = ok;
      });
      ak::WhenDialogShows(
          [pressed](Id alert) { send(buttonsOf(alert)[pressed], "performClick:", Id{0}); });
      jsConfirm(nullptr, "Leave the page?", done);
      releaseBlock(done);
      EXPECT_EQ(confirmed.calls, 1);
      EXPECT_EQ(confirmed.value, pressed == 0 ? 1u : 0u);
    }

    // The new object is handed to the autorelease pool, so the test has no release of its own to
    // make.
    Id parameters = send(send(classNamed("TestOpenPanelParameters"), "new"), "autorelease");
    ObjectAt(parameters).SetValue("allowsMultipleSelection", true);
    ObjectAt(parameters).SetValue("allowsDirectories", true);
    for (bool choose : {true, false}) {
      PageAnswer chosen;
      Id done = newBlock<void(Id)>([&](Id urls) {
        ++chosen.calls;
        // A cancelled chooser passes nil, which is replaced by an empty list here so that the loop
        // has nothing to read.
        for (Id url : urls == 0 ? std::vector<Id>{} : arrayItems(urls)) {
          chosen.text += goString(send(url, "path")) + ";";
        }
        chosen.value = urls;
      });
      ak::WhenDialogShows([choose](Id panel) {
        EXPECT_TRUE(ObjectAt(panel).Get<bool>("canChooseFiles"));
        EXPECT_TRUE(ObjectAt(panel).Get<bool>("allowsMultipleSelection"));
        EXPECT_TRUE(ObjectAt(panel).Get<bool>("canChooseDirectories"));
        // Paths are selected in the cancelled round too, so that round shows that a selection is
        // dropped and nil is passed.
        ak::ChoosePaths(panel, {"/tmp/x.txt", "/tmp/y"});
        send(panel, choose ? "ok:" : "cancel:", Id{0});
      });
      jsFileInput(nullptr, parameters, done);
      releaseBlock(done);
      EXPECT_EQ(chosen.calls, 1);
      EXPECT_EQ(chosen.value != 0, choose);
      EXPECT_EQ(chosen.text, choose ? "/tmp/x.txt;/tmp/y;" : "");
    }
  });
}

}  // namespace
}  // namespace orvo::darwin::backend
