// Panels and alerts as dialogs: modal sessions and sheets that end by their
// buttons, the buttons' key equivalents, and UTType's presence and table.

#include "standin/appkit/panels.h"

#include <gtest/gtest.h>

#include <optional>

#include "standin/appkit/appkit.h"
#include "standin/appkit/application.h"
#include "standin/appkit/event.h"
#include "standin/darwin/block.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/objc_api.h"
#include "standin/darwin/test_support.h"

namespace standin::appkit {
namespace {

using darwin::Send;

Id classOf(const char* name) { return darwin::GetRuntime().FindClass(name)->AsId(); }

Id string(const char* text) {
  Id s = darwin::NewString(text);
  darwin::Autorelease(s);
  return s;
}

class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    app_ = SharedApplication();
    ClearDialogScripts();
  }
  void TearDown() override { SetContentTypesAvailable(false); }
  // Runs the main loop until no event is left.
  void drain() {
    while (Id e = Application().Take(~std::uint64_t{0}, true)) {
      Send<void>(app_, "sendEvent:", e);
      Send<void>(e, "release");
    }
  }
  Id app_ = 0;
  darwin::testing::ScopedPool pool_;
};

TEST_F(PanelsTest, AModalPanelEndsByItsButtonsOrByAnAbort) {
  struct Case {
    const char* name;
    std::function<void(Id)> act;
    std::int64_t response;
  };
  const std::vector<Case> cases = {
      {"ok", [](Id p) { Send<void>(p, "ok:", Word{0}); }, 1},
      {"cancel", [](Id p) { Send<void>(p, "cancel:", Word{0}); }, 0},
      {"abort", [this](Id) { Send<void>(app_, "abortModal"); }, kModalResponseAbort},
  };
  for (const Case& c : cases) {
    Id panel = Send<Id>(classOf("NSOpenPanel"), "openPanel");
    bool wasShowing = false;
    WhenDialogShows([&](Id p) {
      wasShowing = ShowingDialogs() == std::vector<Id>{panel} && p == panel;
      c.act(p);
    });
    EXPECT_EQ(Send<std::int64_t>(panel, "runModal"), c.response) << c.name;
    EXPECT_TRUE(wasShowing) << c.name;
    EXPECT_TRUE(ShowingDialogs().empty()) << c.name;
    EXPECT_FALSE(Send<bool>(panel, "isVisible")) << c.name;
  }
}

TEST_F(PanelsTest, AnAlertSheetAnswersWhenReturnPressesItsFirstButton) {
  Id parent =
      Send<Id>(Send<Id>(classOf("NSWindow"), "alloc"),
               "initWithContentRect:styleMask:backing:defer:", darwin::CGRect{{0, 0}, {300, 200}},
               Word{1}, Word{2}, false);
  Id alert = Send<Id>(Send<Id>(classOf("NSAlert"), "alloc"), "init");
  Send<Id>(alert, "addButtonWithTitle:", string("Replace"));
  Send<Id>(alert, "addButtonWithTitle:", string("Cancel"));
  std::optional<std::int64_t> answer;
  Id handler = darwin::MakeBlock<void(std::int64_t)>([&](std::int64_t r) { answer = r; });
  WhenDialogShows([](Id a) {
    EventObject& e = NewInputEvent(kKeyDown, Send<Id>(a, "window"));
    e.characters = "\r";
    DeliverInput(e.AsId());
    Send<void>(e.AsId(), "release");
  });
  Send<void>(alert, "beginSheetModalForWindow:completionHandler:", parent, handler);
  darwin::BlockRelease(handler);
  EXPECT_EQ(Send<Id>(parent, "attachedSheet"), Send<Id>(alert, "window"));
  EXPECT_FALSE(answer.has_value());  // later, on the main loop
  drain();
  EXPECT_EQ(answer, 1000);
  EXPECT_EQ(Send<Id>(parent, "attachedSheet"), 0u);
  Send<void>(alert, "release");
  Send<void>(parent, "close");
}

TEST_F(PanelsTest, UTTypeIsFoundOnlyWhenMadePresent) {
  EXPECT_EQ(darwin::abi::objc_getClass("UTType"), 0u);
  SetContentTypesAvailable(true);
  Id cls = darwin::abi::objc_getClass("UTType");
  ASSERT_NE(cls, 0u);
  auto id = [&](const char* sel, const char* arg) {
    Id type = Send<Id>(cls, sel, string(arg));
    return type == 0 ? std::string("nil") : darwin::TextOf(Send<Id>(type, "identifier"));
  };
  EXPECT_EQ(id("typeWithFilenameExtension:", "PNG"), "public.png");
  EXPECT_EQ(id("typeWithFilenameExtension:", "kuvo"), "dyn.ext.kuvo");
  EXPECT_EQ(id("typeWithMIMEType:", "application/pdf"), "com.adobe.pdf");
  EXPECT_EQ(id("typeWithMIMEType:", "pdf"), "nil");
  EXPECT_EQ(id("typeWithIdentifier:", "public.image"), "public.image");
  SetContentTypesAvailable(false);
  EXPECT_EQ(darwin::abi::objc_getClass("UTType"), 0u);
}

}  // namespace
}  // namespace standin::appkit
