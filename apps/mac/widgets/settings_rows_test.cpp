// The settings rows and chips read back from their built elements, the
// route row's refused change, and the hand-over to the main window.

#include "apps/mac/widgets/settings_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// The childNodesOf of n, in order.
std::vector<ui::node*> childNodesOf(const ui::node* n) {
  std::vector<ui::node*> out;
  for (ui::node* c = n == nullptr ? nullptr : n->first; c != nullptr; c = c->next) {
    out.push_back(c);
  }
  return out;
}

class SettingsRows : public ui::apitest::apiFixture {
 protected:
  // The node of the element the view made in the last frame.
  ui::node* built() { return made; }

  ui::node* made = nullptr;
};

TEST_F(SettingsRows, InfoRowSetsOnlyTheValueInMonospace) {
  for (bool monospace : {true, false}) {
    view = [&](ui::Context& ctx) { made = infoRow(ctx, "Device", "a1b2-c3", monospace).node(); };
    frame();
    ui::node* row = built();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->pad, (std::array<float, 4>{10, 14, 10, 14}));
    EXPECT_EQ(row->gapX, 12);
    EXPECT_EQ(row->align, ui::kAlignBaseline);
    std::vector<ui::node*> texts = childNodesOf(row);
    ASSERT_EQ(texts.size(), 2u);
    const palette& p = themes()[0].light;
    EXPECT_EQ(texts[0]->text, "Device");
    EXPECT_EQ(texts[0]->ts.family, "");
    EXPECT_EQ(texts[0]->ts.size, 12.5f);
    EXPECT_EQ(texts[0]->ts.color, p.ink2);
    EXPECT_EQ(texts[1]->text, "a1b2-c3");
    EXPECT_EQ(texts[1]->ts.family, monospace ? "monospace" : "");
    EXPECT_EQ(texts[1]->ts.size, 12.5f);
    EXPECT_EQ(texts[1]->ts.color, p.ink);
    EXPECT_NE(texts[1]->flags & ui::kFlagSelectableText, 0u);
  }
}

TEST_F(SettingsRows, AChipDrawsBorderAndTextInAccentOnlyWhenPicked) {
  for (bool dark : {false, true}) {
    // The engine takes the host's appearance when it is made.
    host.dark = dark;
    ui::apitest::apiFixture::SetUp();
    const palette& p = dark ? themes()[0].dark : themes()[0].light;
    for (bool picked : {true, false}) {
      view = [&](ui::Context& ctx) { made = pickChip(ctx, "High", picked).node(); };
      frame();
      ui::node* chip = built();
      ASSERT_NE(chip, nullptr);
      EXPECT_EQ(chip->bg.A, 0);
      EXPECT_EQ(chip->border, (std::array<float, 4>{1, 1, 1, 1}));
      EXPECT_EQ(chip->borderC, picked ? p.accent : p.line) << dark << picked;
      EXPECT_EQ(chip->pad, (std::array<float, 4>{3, 10, 3, 10}));
      EXPECT_EQ(chip->radius, (std::array<float, 4>{8, 8, 8, 8}));
      std::vector<ui::node*> label = childNodesOf(chip);
      ASSERT_EQ(label.size(), 1u);
      EXPECT_EQ(label[0]->text, "High");
      EXPECT_EQ(label[0]->ts.size, 12.5f);
      EXPECT_EQ(label[0]->ts.color, picked ? p.accent : p.ink2) << dark << picked;
    }
  }
}

class RouteRow : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    rt = ui::frametest::testRuntime(
        [this](ui::context& c) {
          app->routeRow(ui::makeContext(&c), app->state->Snapshot());
          row = c.root->first;
        },
        host);
  }
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  void key(orvo::platform::Key k) { testing::pressKey(*rt, k); }
  // The row's texts: label, route, button label.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (ui::node* c : childNodesOf(row)) {
      if (!c->text.empty()) out.push_back(c->text);
      for (ui::node* inner : childNodesOf(c)) out.push_back(inner->text);
    }
    return out;
  }
  void joinTasks() {
    std::vector<std::thread> running;
    {
      std::lock_guard<std::mutex> lock(tasksMu);
      running.swap(tasks);
    }
    for (std::thread& t : running) t.join();
  }

  locales::ScopedLocale locale{"en"};
  ui::frametest::recordingHost host;
  std::unique_ptr<ui::engine> rt;
  ui::node* row = nullptr;
};

TEST_F(RouteRow, UseRelayWithoutRelayDetailsChangesNothingOnScreen) {
  // Stored credentials that name no relay.
  ASSERT_TRUE(credfile::Store(pref("credentials.json")).Save(appstate::TestCredentials()));
  frame();
  const std::vector<std::string> direct = {"Connection", "Direct", "Use relay"};
  ASSERT_EQ(texts(), direct);
  key(orvo::platform::KeyTab);
  key(orvo::platform::KeyEnter);
  joinTasks();
  frame();
  EXPECT_EQ(texts(), direct);
  EXPECT_FALSE(app->state->Snapshot().ViaRelay);
  EXPECT_EQ(logged.count("route change refused"), 1);
}

class ShowMain : public testing::appFixture {
 protected:
  orvo::testing::WindowApp framework;
};

TEST_F(ShowMain, OpensTheMainWindowFromABackgroundTask) {
  make();
  std::thread task;
  int started = 0;
  bool visible = false;
  framework.runWith([&] {
    std::function<void()> done = framework.hold();
    app->dispatch = [&, done](std::function<void()> fn) {
      started++;
      task = std::thread([&, fn = std::move(fn), done] {
        fn();
        // Asked from the task while the main thread still runs.
        std::shared_ptr<orvo::Window> w = app->mainWindow();
        visible = w && w->IsVisible();
        done();
      });
    };
    app->showMain();
    EXPECT_EQ(started, 0);  // not the desktop program: nothing
    app->desktop = true;
    app->showMain();
    EXPECT_EQ(started, 1);
  });
  task.join();
  EXPECT_TRUE(visible);
}

}  // namespace
}  // namespace kuvo::mac
