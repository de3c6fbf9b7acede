// The main window's keys, pressed into frames of the main view and into a
// small view of a field that leaves on Escape.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;
using appstate::Connection;

class keyPresser {
 protected:
  void press(ui::engine& rt, platform::Key k, platform::Modifiers mods = platform::ModNone) {
    testing::pressKey(rt, k, mods);
  }
};

class WindowKeys : public testing::appFixture, public keyPresser {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    app->state->setConnection(Connection::Online, "");
    rt = ui::frametest::testRuntime(
        [this](ui::context& c) {
          app->mainView(ui::makeContext(&c));
          root = c.root;
        },
        host);
    rt->runFrame();
  }
  void key(platform::Key k, platform::Modifiers mods = platform::ModNone) {
    reached->clear();
    press(*rt, k, mods);
  }
  // The row of the three columns (the neutral element), and in it the
  // selected page's column, after the navigation column.
  ui::node* columnsRow() { return root->first->first; }
  ui::node* pane() { return columnsRow()->first->next; }

  ui::frametest::recordingHost host;
  std::unique_ptr<ui::engine> rt;
  ui::node* root = nullptr;
};

TEST_F(WindowKeys, UpAndDownStepThroughTheNavigationButNotInsideThePage) {
  // No field holds the focus (the new-task composer took it when it appeared).
  rt->focused = columnsRow()->id;
  key(platform::KeyArrowDown);
  EXPECT_EQ(app->sel, "highlights");
  EXPECT_TRUE(app->arrowed);
  key(platform::KeyArrowUp);
  EXPECT_EQ(app->sel, "new");

  rt->focused = pane()->id;
  for (platform::Key k : {platform::KeyArrowDown, platform::KeyArrowUp}) {
    key(k);
    EXPECT_EQ(app->sel, "new") << k;
  }
  // With a modifier the page does not keep the arrow.
  key(platform::KeyArrowDown, platform::ModShift);
  EXPECT_EQ(app->sel, "new");
}

TEST_F(WindowKeys, EscapeClosesTheNewTaskMenusFirstAndThenLeavesTheFocus) {
  struct sample {
    const char* name;
    bool App::*menu;
  };
  const sample cases[] = {
      {"folder", &App::dirMenu},
      {"seat", &App::seatMenu},
      {"dispatch", &App::dispatchMenu},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(s.name);
    (*app).*s.menu = true;
    app->dispatchRole = "reviewer";
    uint64_t inPage = pane()->id;
    rt->focused = inPage;
    key(platform::KeyEscape);
    EXPECT_FALSE((*app).*s.menu);
    EXPECT_EQ(app->dispatchRole, "");
    EXPECT_EQ(rt->focused, inPage) << "the menu closes, the focus stays";
    key(platform::KeyEscape);
    EXPECT_EQ(rt->focused, columnsRow()->id);
  }
}

TEST_F(WindowKeys, CommandKeysReachTheirPages) {
  // Each key from the main conversation: the page it selects, or the
  // search scope it opens.
  struct sample {
    platform::Key key;
    std::string sel;
    std::string scope;
  };
  appstate::Card question;
  question.Item.Target = "question";
  question.Item.ID = "q1";
  appstate::StateTestAccess::SetPending(*app->state, {question}, /*ready=*/true, 1);
  const sample cases[] = {
      {platform::KeyJ, "highlights", ""}, {platform::KeyN, "new", ""},
      {platform::Key1, "highlights", ""}, {platform::KeyK, "chat", "all"},
      {platform::KeyF, "chat", "here"},
  };
  for (const sample& s : cases) {
    for (bool command : {true, false}) {
      app->sel = "chat";
      app->selCard.clear();
      app->focusNew = false;
      app->findOpen = false;
      app->findScope.clear();
      rt->changed();
      rt->runFrame();  // a search opened by the last sample closes first
      key(s.key, command ? platform::ModSuper : platform::ModNone);
      // Without Command the letters are the page's to type.
      EXPECT_EQ(app->sel, command ? s.sel : "chat") << s.sel;
      const bool opens = command && !s.scope.empty();
      EXPECT_EQ(app->findOpen, opens) << s.scope;
      EXPECT_EQ(app->findScope, opens ? s.scope : "") << s.scope;
      if (command && s.key == platform::KeyN) {
        rt->runFrame();
        // The new-task composer took the focus that the key asked for.
        EXPECT_FALSE(app->focusNew);
        EXPECT_TRUE(app->ghosts.contains("new") && app->ghosts.at("new")->state.open);
      } else {
        EXPECT_FALSE(app->focusNew);
      }
    }
  }
}

class FieldEscape : public testing::appFixture, public keyPresser {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    rt = ui::frametest::testRuntime(
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          ui::Row(ctx).Bind(app->blur).Children([&] {
            field = app->leaveOnEscape(ctx, ui::Box(ctx).Height(20).Focusable(), text).node()->id;
          });
        },
        host);
    rt->runFrame();
  }

  ui::frametest::recordingHost host;
  std::unique_ptr<ui::engine> rt;
  std::string text;
  uint64_t field = 0;
};

TEST_F(FieldEscape, AFieldWithTextLeavesOnEscapeOnceItsMenusAreClosed) {
  struct sample {
    const char* text;
    bool menuOpen;
    bool stays;
  };
  const sample cases[] = {
      {"", false, true},
      {" \t\u3000", false, true},
      {"fix the build", false, false},
      {"fix the build", true, true},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(s.text);
    text = s.text;
    app->dirMenu = s.menuOpen;
    rt->changed();
    rt->runFrame();
    rt->focused = field;
    press(*rt, platform::KeyEscape);
    EXPECT_EQ(rt->focused == field, s.stays);
    if (s.menuOpen) {
      EXPECT_FALSE(app->dirMenu);
    }
  }
}

}  // namespace
}  // namespace kuvo::mac
