// The ghost completion in a composer, headless against the stand-in engine:
// the suggestion service is asked once a typed text has rested for 300 ms of
// fake-clock time, and Tab takes the whole answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "apps/mac/chat/composer.h"
#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/view_test_support.h"
#include "fmt/format.h"
#include "orvo/internal/scene/scene.h"
#include "standin/zib/engine.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;

class Ghost : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    ASSERT_TRUE(
        standin.engine->Data().Load(R"({"suggestion": " the release notes\nand the tag"})"));
    view = [this](const ui::Context& ctx) {
      app->composerView(
          ctx, composer{.draft = {&app->chatDraft, "chat"},
                        .minLines = 2,
                        .maxLines = 8,
                        .autoFocus = true,
                        .enabled = true,
                        .isPrivate = isPrivate,
                        .send = [](const std::string&, const std::vector<std::string>&) {}});
    };
  }
  void TearDown() override {
    if (app->guessCancel) app->guessCancel();
    joinTasks();
    viewFrames::TearDown();
  }
  void type(const std::string& text) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventInsertText;
    ev.Text = text;
    rt->routeEvent(ev);
    frame();
  }
  int asked() {
    int n = 0;
    for (const standin::zib::Call& c : standin.engine->Received()) {
      if (c.path() == "/api/suggest") ++n;
    }
    return n;
  }
  completionState& ghost() { return app->ghosts.at("chat")->state; }

  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  bool isPrivate = false;
};

TEST_F(Ghost, FourRestingRunesAskOnceAndTabTakesTheWholeAnswer) {
  frame();
  type("pla");
  EXPECT_EQ(app->guessCancel, nullptr) << "three runes never ask";
  type("n");
  ASSERT_NE(app->guessCancel, nullptr);
  clock.BlockUntilPending(2);  // the 15 s time-out and the 300 ms pause
  clock.Advance(std::chrono::milliseconds(299));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(asked(), 0) << "not before 300 ms";
  clock.Advance(std::chrono::milliseconds(1));
  app->guessCancel = nullptr;  // the join would cancel the request on its way
  joinTasks();                 // the request and its posted answer have run
  ASSERT_FALSE(ghost().guess.empty());
  EXPECT_EQ(asked(), 1);
  EXPECT_EQ(ghost().guessFor, "plan");
  frame();
  EXPECT_EQ(ghostLine(ghost().suffix), " the release notes") << "the ghost shows the first line";
  testing::pressKey(*rt, platform::KeyTab);
  EXPECT_EQ(app->chatDraft, "plan the release notes\nand the tag");
  frame();
  EXPECT_EQ(asked(), 1) << "asked once";
}

TEST_F(Ghost, APrivateComposerNeverAsksButStillOffersTheHistory) {
  isPrivate = true;
  app->completions.replace(
      "chat", {{"plan the sprint", std::chrono::duration_cast<std::chrono::milliseconds>(
                                       clock.Now().time_since_epoch())
                                       .count()}});
  frame();
  type("plan");
  EXPECT_EQ(app->guessCancel, nullptr);
  EXPECT_EQ(ghost().suffix, " the sprint");
  type("x");
  EXPECT_EQ(app->guessCancel, nullptr);
  EXPECT_EQ(asked(), 0);
}

TEST_F(Ghost, EscapeHidesTheGhostThenLeavesTheComposer) {
  app->completions.replace(
      "chat", {{"plan the sprint", std::chrono::duration_cast<std::chrono::milliseconds>(
                                       clock.Now().time_since_epoch())
                                       .count()}});
  isPrivate = true;
  frame();
  type("plan");
  ASSERT_EQ(ghost().suffix, " the sprint");
  testing::pressKey(*rt, platform::KeyEscape);
  frame();
  EXPECT_EQ(ghost().suffix, "");
  EXPECT_TRUE(ghost().dismissed);
  testing::pressKey(*rt, platform::KeyTab);
  EXPECT_EQ(app->chatDraft, "plan") << "nothing to take";
}

// The ghost goes on from the caret where the text area drew it, in a short
// draft and in a long one, whose paragraphs out of view the area counts at an
// average height rather than lays out.
TEST_F(Ghost, TheGhostGoesOnFromTheCaretWhereTheAreaDrewIt) {
  std::string longDraft;
  for (int i = 0; i < 400; i++) {
    longDraft += fmt::format("line {} {}\n", i, std::string(static_cast<size_t>(i % 7) * 30, 'w'));
  }
  longDraft += "plan";
  isPrivate = true;
  for (const std::string& draft : {std::string("plan"), longDraft}) {
    SCOPED_TRACE(draft.size());
    app->chatDraft.clear();
    frame();
    app->completions.replace(
        "chat", {{draft + " the sprint", std::chrono::duration_cast<std::chrono::milliseconds>(
                                             clock.Now().time_since_epoch())
                                             .count()}});
    type(draft);
    frame();
    ASSERT_EQ(app->chatDraft, draft);
    ASSERT_EQ(ghost().suffix, " the sprint");
    // The area's caret is a fill one point wide; the ghost's clip of the
    // caret's line starts one point right of it.
    const std::vector<orvo::scene::Op>& ops = host.lastScene.Ops;
    const auto caret = std::ranges::find_if(ops, [](const orvo::scene::Op& op) {
      return op.Kind == orvo::scene::OpKind::kFill && op.Rect.W == 1 && op.Rect.H > 4;
    });
    ASSERT_NE(caret, ops.end()) << "the caret is drawn";
    const auto rest = std::ranges::find_if(ops, [&](const orvo::scene::Op& op) {
      return op.Kind == orvo::scene::OpKind::kPushClip &&
             std::abs(op.Rect.X - (caret->Rect.X + 1)) < 1;
    });
    ASSERT_NE(rest, ops.end()) << "the ghost goes on right of the caret";
    EXPECT_NEAR(rest->Rect.Y, caret->Rect.Y, 1) << "on the caret's line";
  }
}

}  // namespace
}  // namespace kuvo::mac
