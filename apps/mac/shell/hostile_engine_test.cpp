// The main window over an engine whose lists and texts are not what a sound
// one sends. A record listed twice (a task, an approval, a question, a
// waiting and a working agent session, or two tasks of one number) draws as
// rows of one key: choosing such a row, by the keyboard or from the pages,
// draws the window as with a single copy rather than stopping the program.
// Alerts of any length and number leave the columns under them in reach.
// Last, the demo's world with its values turned into an outside party's
// worst, seed by seed: every row of the column is chosen and its page drawn,
// and every tab of the settings window.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/nav/nav.h"
#include "apps/mac/settings/settings_nav.h"
#include "apps/mac/shell/main_window_test_support.h"
#include "base/files.h"
#include "base/json.h"
#include "base/testing/source_dir.h"
#include "fmt/format.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::StateTestAccess;

class HostileEngine : public testing::mainWindowFrames {
 protected:
  void SetUp() override {
    mainWindowFrames::SetUp();
    // The window's whole height, as the window gives it to its view.
    view = [this](const ui::Context& ctx) {
      ui::Column(ctx).Width(host.windowSize.w).Height(host.windowSize.h).Children([&] {
        app->mainView(ctx);
      });
    };
  }
  // Serves a world of tasks alone and reads its list.
  void serveTasks(std::string_view world) {
    ASSERT_TRUE(standin.engine->Data().Load(world));
    app->state->RefreshTasks(base::Background());
    joinTasks();
    frame();
  }
  // Chooses a row as the keyboard or a page does, then runs the reads and
  // frames that follow.
  void choose(const std::string& key) {
    app->navChoose(key, app->state->Snapshot());
    for (int i = 0; i < 3; i++) {
      joinTasks();
      frame();
    }
  }
};

class ListedTwice : public HostileEngine {
 protected:
  void SetUp() override {
    HostileEngine::SetUp();
    const int64_t at = 1'765'700'000'000;
    const std::string task = fmt::format(
        R"({{"id": 1, "title": "Fix upload", "status": "running", "createdAt": {}}})", at);
    const std::string approval = fmt::format(
        R"({{"target": "approval", "id": "a1", "createdAt": {}, "eventId": 31,)"
        R"( "approval": {{"id": "a1", "tool": "Bash", "preview": "npm test", "task": 1}}}})",
        at);
    const std::string question = fmt::format(
        R"({{"target": "question", "id": "q1", "index": 0, "createdAt": {}, "eventId": 32,)"
        R"( "question": {{"id": "q1", "item": {{"question": "Which branch?",)"
        R"( "options": [{{"label": "main"}}, {{"label": "dev"}}]}}}}}})",
        at);
    ASSERT_TRUE(standin.engine->Data().Load(fmt::format(
        R"({{"tasks": [{0}, {0}], "pending": [{1}, {1}, {2}, {2}]}})", task, approval, question)));
    app->state->RefreshTasks(base::Background());
    app->state->RefreshPending(base::Background());
    zibapi::OwnerSession session;
    session.ID = "s1";
    session.Host = "local";
    session.Agent = "claude";
    session.Repo = "/src/app";
    session.State = "waiting";
    session.Since = at;
    session.Title = "Flaky test";
    zibapi::OwnerSession working = session;
    working.ID = "s2";
    working.State = "working";
    StateTestAccess::SetOwnerSessions(*app->state, {session, working, session, working});
    joinTasks();
    frame();
  }
};

TEST_F(ListedTwice, ChoosingARecordListedTwiceDrawsTheWindow) {
  appstate::Snapshot snap = app->state->Snapshot();
  ASSERT_EQ(snap.Tasks->size(), 2u) << "the engine's list as it came";
  ASSERT_EQ(snap.Pending.size(), 4u);
  // The key chosen, and the row then current: a waiting session's row
  // stands among what needs the user.
  const std::pair<std::string, std::string> rows[] = {
      {"task:1", "task:1"},
      {cardSel(snap.Pending[0].Key()), cardSel(snap.Pending[0].Key())},
      {cardSel(snap.Pending[2].Key()), cardSel(snap.Pending[2].Key())},
      {"session:s1", "waiting-session:s1"},
      {"session:s2", "session:s2"},
  };
  for (const auto& [key, current] : rows) {
    SCOPED_TRACE(key);
    choose(key);
    EXPECT_EQ(app->navCurrent(), current);
  }
  // The keyboard goes on from a copy to the next record, as from a single row.
  choose("task:1");
  app->navMove(-1, app->state->Snapshot());
  frame();
  EXPECT_EQ(app->navCurrent(), "session:s2");
}

// Two tasks of one number, one working and one waiting, stand in two groups
// of the column, each row under a parent of its own.
TEST_F(HostileEngine, TwoTasksOfOneNumberInTwoGroups) {
  serveTasks(R"({"tasks": [{"id": 1, "title": "Fix upload", "status": "running",)"
             R"( "displayState": "working", "createdAt": 1765692000000},)"
             R"( {"id": 1, "title": "Tidy docs", "status": "idle", "displayState": "waiting",)"
             R"( "createdAt": 1765691000000}]})");
  choose("task:1");
  EXPECT_EQ(app->sel, "task:1");
  EXPECT_NE(textNode("Fix upload"), nullptr);
  EXPECT_NE(textNode("Tidy docs"), nullptr);
}

// A task the engine numbers below zero: its row opens its own page, and the
// keyboard goes on from it to the next row.
TEST_F(HostileEngine, ATaskNumberedBelowZeroOpensItsPage) {
  serveTasks(
      R"({"tasks": [{"id": -5, "title": "Below zero", "status": "running",)"
      R"( "createdAt": 1765692000000},)"
      R"( {"id": 2, "title": "Above zero", "status": "running", "createdAt": 1765691000000}]})");
  choose("task:-5");
  EXPECT_EQ(app->selectedTask(), -5);
  EXPECT_EQ(app->state->Snapshot().TaskID, -5) << "the page reads its own task";
  app->navMove(+1, app->state->Snapshot());
  EXPECT_EQ(app->navCurrent(), "task:2");
}

TEST_F(HostileEngine, LongAndManyAlertBarsLeaveTheColumnsInReach) {
  const std::string fix = "Run the repair. " + std::string(4000, 'x');
  base::Json alerts = base::Json::array();
  for (int i = 0; i < 40; i++) {
    alerts.push_back({{"key", "a" + std::to_string(i)},
                      {"level", "error"},
                      {"title", "Alert " + std::to_string(i) + " " + std::string(500, 'y')},
                      {"fix", fix}});
  }
  app->state->HandleFrame(base::Background(), "alerts", base::Json{{"alerts", alerts}}.dump());
  frame();
  frame();
  const ui::node* heading = textNode(fix);
  ASSERT_NE(heading, nullptr) << "a bar keeps its whole text";
  const ui::node* bar = heading->parent;
  const ui::node* bars = bar->parent;
  ASSERT_NE(bars->next, nullptr);
  const float height = static_cast<float>(host.windowSize.h);
  EXPECT_LE(bar->Bounds().H, 120) << "a few lines of each text";
  EXPECT_LE(bars->Bounds().H, 0.3f * height + 0.5f);
  EXPECT_GE(bars->next->Bounds().H, 0.7f * height - 0.5f) << "the row of the columns";
}

// The demo's world with a share of its values swapped for the worst an
// outside party could send in their place: numbers at their limits, texts
// empty, long, of joining and reordering code points and of control
// characters, flags turned, and records of a list listed again.
class worldMutator {
 public:
  explicit worldMutator(uint32_t seed) : random_(seed) {}

  void mutate(base::Json& v) {
    if (v.is_boolean()) {
      if (roll()) v = !v.get<bool>();
    } else if (v.is_number_integer()) {
      if (roll()) v = pick(integers());
    } else if (v.is_number_float()) {
      if (roll()) v = pick(std::vector<double>{0.0, -1.0, 1e308, -1e308, 5e-324});
    } else if (v.is_string()) {
      if (roll()) v = pick(texts());
    } else if (v.is_array()) {
      for (base::Json& item : v) mutate(item);
      if (!v.empty() && roll()) {
        const size_t n = v.size();
        for (int again = 0; again < 2; again++) v.push_back(v[below(n)]);
      }
    } else if (v.is_object()) {
      for (auto& [key, item] : v.items()) mutate(item);
    }
  }

 private:
  static const std::vector<int64_t>& integers() {
    static const std::vector<int64_t> values = {0,
                                                -1,
                                                1,
                                                std::numeric_limits<int64_t>::min(),
                                                std::numeric_limits<int64_t>::max(),
                                                int64_t{1} << 53,
                                                -(int64_t{1} << 53),
                                                253'402'300'800'000,
                                                -62'135'596'800'000,
                                                2'147'483'648};
    return values;
  }
  static const std::vector<std::string>& texts() {
    static const std::vector<std::string> values = {"",
                                                    " ",
                                                    "\n\n\n",
                                                    std::string(5000, 'x'),
                                                    "\u202e\u2066abc",
                                                    std::string("a\0b", 3),
                                                    "\x1b[31m\x01",
                                                    "e\u0301e\u0301e\u0301",
                                                    "\U0001F468\u200D\U0001F469\u200D\U0001F467",
                                                    "\u2028\u2029",
                                                    "\ufeff",
                                                    "\ufffd",
                                                    "# h\n```\n" + std::string(300, 'a'),
                                                    "[x](javascript:alert(1))",
                                                    "../../../../etc/passwd",
                                                    "%s%n{0}{}",
                                                    "working",
                                                    "waiting",
                                                    "done",
                                                    "error",
                                                    "approval",
                                                    "question"};
    return values;
  }
  bool roll() { return std::uniform_real_distribution<double>(0, 1)(random_) < kRate; }
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  template <class T>
  const T& pick(const std::vector<T>& values) {
    return values[below(values.size())];
  }

  static constexpr double kRate = 0.2;
  std::mt19937 random_;
};

class HostileWorlds : public HostileEngine, public ::testing::WithParamInterface<uint32_t> {
 protected:
  // Serves the seed's world and reads what the window shows first; false
  // for a world the stand-in turns away, which takes what its own records
  // can hold.
  bool serveMutatedWorld() {
    base::Result<std::string> demo =
        base::ReadFileCapped(base::testing::SourcePath("standin/zib/demo_world.json"), 1 << 20);
    EXPECT_TRUE(demo) << demo.error().Message();
    if (!demo) return false;
    base::Json world = base::Json::parse(*demo);
    worldMutator(GetParam()).mutate(world);
    if (!standin.engine->Data().Load(world.dump())) return false;
    app->state->RefreshTasks(base::Background());
    app->state->RefreshPending(base::Background());
    app->state->RefreshSessions(base::Background());
    app->state->LoadLatest(base::Background());
    joinTasks();
    frame();
    return true;
  }
};

TEST_P(HostileWorlds, EveryRowOfAMutatedWorldDrawsItsPage) {
  if (!serveMutatedWorld()) GTEST_SKIP() << "a world the stand-in refuses";
  const std::vector<std::string> order = app->navOrder(app->state->Snapshot());
  EXPECT_GT(order.size(), 2u) << "rows beside the new task and Highlights";
  for (const std::string& key : order) {
    SCOPED_TRACE(key);
    choose(key);
    EXPECT_FALSE(app->navCurrent().empty());
  }
  app->selectChat();
  joinTasks();
  frame();
  EXPECT_EQ(app->sel, "chat");
}

TEST_P(HostileWorlds, EveryTabOfTheSettingsWindowDrawsAMutatedWorld) {
  if (!serveMutatedWorld()) GTEST_SKIP() << "a world the stand-in refuses";
  view = [this](const ui::Context& ctx) {
    ui::Column(ctx).Width(host.windowSize.w).Height(host.windowSize.h).Children([&] {
      app->settingsView(ctx);
    });
  };
  for (const std::string& tab : settingsTabs(/*usersShown=*/true, /*reports=*/true)) {
    SCOPED_TRACE(tab);
    app->settingsTab = tab;
    // The permissions tab checks the records again every few seconds of
    // the fake clock, which stands still: the tab draws what is read.
    if (tab != "permissions") app->refreshSettingsTab(tab);
    for (int i = 0; i < 2; i++) {
      joinTasks();
      frame();
    }
    EXPECT_EQ(app->settingsTab, tab);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HostileWorlds, ::testing::Range(1u, 17u));

}  // namespace
}  // namespace kuvo::mac
