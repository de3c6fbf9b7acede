// The task header: its switches file, the fact line's words, and what
// folding hides.

#include "apps/mac/task/task_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_team.h"
#include "apps/mac/task/task_test_engine.h"

namespace kuvo::mac {
namespace {

using testing::taskViews;

// A value of the wrong type costs its own switch and no other: with "yes" for headerFolded,
// showTerminal in the same object still counts. Text that fails to parse gives neither, even where
// a member in it looks complete, as in the row without its closing brace.
TEST(TaskPageFile, SwitchesAreReadMemberByMember) {
  struct {
    const char* text;
    taskPagePrefs want;
  } cases[] = {
      {R"({"headerFolded":true})", {.HeaderFolded = true}},
      {R"({"showTerminal":true,"extra":1})", {.ShowTerminal = true}},
      {R"({"headerFolded":"yes","showTerminal":true})", {.ShowTerminal = true}},
      {R"({"headerFolded":true,"showTerminal":1})", {.HeaderFolded = true}},
      {R"({"headerFolded":true)", {}},
      {"[true]", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(readTaskPage(c.text), c.want) << c.text;
}

// Draws the header for an idle task with a plan and a rule offer. The view reads task, found and
// snap from the fixture on each frame, so a test can change them and draw again.
class TaskHeader : public taskViews {
 protected:
  void SetUp() override {
    taskViews::SetUp();
    task.ID = 7;
    task.Title = "Fix the build";
    task.Status = "idle";
    task.DisplayState = "done";
    // Three minutes, or 180'000 ms, before the test clock's now, so that the fact line has an age
    // to show.
    task.CreatedAt = unixMs() - 3 * 60'000;
    // The offer puts a question in the team chip, which the folding test looks for to see that the
    // chip stays.
    task.RuleOffer =
        zibapi::RuleOffer{.Kind = "tests", .Lane = "review", .Seat = "b", .Label = "Codex"};
    // One step of three is done, which the header shows as "1/3".
    task.Plan = zibapi::TaskPlan{
        .Done = 1,
        .Total = 3,
        .Steps = {{.Text = "Build", .Done = true}, {.Text = "Test"}, {.Text = "Ship"}}};
    view = [this](const orvo::ui::Context& ctx) { app->taskHeader(ctx, 7, found, snap, task); };
  }
  int64_t unixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch())
        .count();
  }
  // Matching by prefix lets a test check the word and the number without fixing the wording of the
  // age after them.
  bool showsPrefix(std::string_view prefix) {
    for (const std::string& s : texts()) {
      if (s.starts_with(prefix)) return true;
    }
    return false;
  }

  zibapi::Task task;
  bool found = true;
  appstate::Snapshot snap;
};

TEST_F(TaskHeader, FoldingKeepsTheFileAndHidesTheFactsAndPlan) {
  // Loading sets the path that the saves below write to, so it has to come before the first press.
  app->loadTaskPage();
  const std::string path = pref("task-page.json");
  ASSERT_EQ(app->files.taskPage, path) << "the watch follows the file once loaded";
  frame();
  EXPECT_TRUE(shows("Fix the build"));
  EXPECT_TRUE(showsPrefix("Done · #7 · ")) << "word, number and how long ago";
  EXPECT_TRUE(shows("1/3")) << "the plan";

  press(std::string(foldChevron(false)));
  // The press is handled during a build that had already read the old fold state, so another frame
  // is needed to see the folded header.
  frame();
  // The bytes are compared exactly: the switch that is off is left out, and there is one line feed
  // at the end.
  EXPECT_EQ(read(path), "{\"headerFolded\":true}\n");
  EXPECT_FALSE(showsPrefix("Done · #7"));
  EXPECT_FALSE(shows("1/3"));
  EXPECT_TRUE(shows(std::string(foldChevron(true))));
  EXPECT_TRUE(shows(ruleOfferQuestion(*task.RuleOffer))) << "the team chip stays while folded";

  app->taskPage.ShowTerminal = true;
  app->saveTaskPage();
  EXPECT_EQ(read(path), "{\"headerFolded\":true,\"showTerminal\":true}\n");
  app->taskPage = {};
  app->saveTaskPage();
  EXPECT_EQ(read(path), "<missing>") << "both off: no file";

  write(path, R"({"showTerminal":true,"extra":1})");
  // The file was changed from outside the app here, and the reload must take over its switch
  // despite the unknown member beside it.
  app->reloadLocalSettings();
  EXPECT_EQ(app->taskPage, (taskPagePrefs{.ShowTerminal = true}));
  write(path, "not json");
  app->loadTaskPage();
  // ShowTerminal was on just before, so this also shows that a load drops the old switches when
  // the text cannot be parsed.
  EXPECT_EQ(app->taskPage, taskPagePrefs{});
}

TEST_F(TaskHeader, AnUnknownTaskIsTitledByItsNumberWithoutFacts) {
  found = false;
  // The task's own ID is now 0, so "Task #7" can only come from the number passed to taskHeader.
  task = {};
  frame();
  EXPECT_TRUE(shows("Task #7"));
  EXPECT_FALSE(showsPrefix("Done"));
  EXPECT_FALSE(showsPrefix("#"));
}

// A title with a word wider than the page (a link, a hash) is cut to the
// page, folded or not: the header buttons stay in the window beside it.
TEST_F(TaskHeader, AWordWiderThanThePageStaysInItBesideTheButtons) {
  // 300 letters without a space, so that breaking the line between words cannot make the title
  // fit.
  const std::string hash(300, 'f');
  task.Title = "Investigate https://github.com/example/pull/1/files#diff-" + hash + " on CI";
  const float width = host.windowSize.w;
  for (bool folded : {false, true}) {
    SCOPED_TRACE(folded ? "folded" : "unfolded");
    app->taskPage.HeaderFolded = folded;
    frame();
    frame();
    orvo::ui::node* title = textNode(task.Title.str());
    orvo::ui::node* close = textNode("Close");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(close, nullptr);
    // The title's right edge must not pass the left edge of Close, or the two would overlap.
    EXPECT_LE(title->Bounds().X + title->Bounds().W, close->Bounds().X);
    // A button squeezed to no width would still pass the two position checks, so its width is
    // checked by itself.
    EXPECT_GT(close->Bounds().W, 0);
    EXPECT_LE(close->Bounds().X + close->Bounds().W, width);
  }
}

TEST_F(TaskHeader, FactWords) {
  struct {
    const char* name;
    std::string display;
    std::vector<zibapi::TaskBackground> background;
    std::optional<zibapi::TaskDirWait> dirWait;
    const char* want;
  } cases[] = {
      {"error", "error", {{.Label = "npm test"}}, std::nullopt, "Error · #7"},
      {"idle with a command", "done", {{.Label = "npm test"}}, std::nullopt, "Running · #7"},
      {"idle with services only",
       "done",
       {{.Label = "vite", .Service = true}},
       std::nullopt,
       "Done · #7"},
      {"waiting for its folder", "done", {{.Label = "npm test"}}, zibapi::TaskDirWait{}, ""},
  };
  for (const auto& c : cases) {
    zibapi::Task t = task;
    // No creation time means no age, so the whole line can be compared with a fixed text such as
    // "Done · #7".
    t.CreatedAt = 0;
    t.DisplayState = c.display;
    t.Background = c.background;
    t.DirWait = c.dirWait;
    std::string meta = taskMeta(*app, 7, t);
    // An empty want marks the row whose exact word is not fixed by this test; it must just not
    // read as running.
    if (*c.want == '\0') {
      EXPECT_FALSE(meta.starts_with("Running")) << c.name << ": " << meta;
    } else {
      EXPECT_EQ(meta, c.want) << c.name;
    }
  }
}

TEST_F(TaskHeader, TheTerminalSwitchSavesAndRedraws) {
  app->loadTaskPage();
  // Replaces the fixture's header view with the settings section, which has the switch to click.
  view = [this](const orvo::ui::Context& ctx) { app->taskPageSettings(ctx); };
  frame();
  EXPECT_TRUE(shows("Show the Open in Terminal button"));
  orvo::ui::node* label = textNode("Show the Open in Terminal button");
  ASSERT_NE(label, nullptr);
  // The switch is the row's last child, after the column of texts.
  const orvo::ui::node* row = label->parent->parent;
  // Children are linked through next, so walking from the first to the end reaches the switch. A
  // new child added after it in the row would break this lookup.
  const orvo::ui::node* toggle = row->first;
  while (toggle->next != nullptr) toggle = toggle->next;
  click(toggle);
  EXPECT_TRUE(app->taskPage.ShowTerminal);
  // The click alone must write the file; no save is called by the test.
  EXPECT_EQ(read(pref("task-page.json")), "{\"showTerminal\":true}\n");
}

}  // namespace
}  // namespace kuvo::mac
