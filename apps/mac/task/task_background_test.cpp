// A task's background work: how many lines show, the wait until the
// elapsed texts change, the summary by kind, and the foldable block.

#include "apps/mac/task/task_background.h"

#include <gtest/gtest.h>

#include <limits>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

using std::chrono::milliseconds;

// A fixed "now". Starts are given relative to it, so the elapsed texts do not depend on when the
// test runs.
constexpr int64_t kNow = 1'700'000'000'000;

base::TimePoint atMs(int64_t ms) { return base::TimePoint(milliseconds(ms)); }

// The block tests look up this id, 7, in backgroundFolded.
zibapi::Task withJobs(std::vector<zibapi::TaskBackground> jobs) {
  zibapi::Task task;
  task.ID = 7;
  task.Background = std::move(jobs);
  return task;
}

// Jobs without a kind or the service flag, which makes them commands. Each started 5,000 ms ago
// and so reads "5 sec"; the numbered labels show which ones got a line.
zibapi::Task commands(int n) {
  std::vector<zibapi::TaskBackground> jobs;
  for (int i = 0; i < n; i++) {
    jobs.push_back({.Label = "job " + std::to_string(i), .StartedAt = kNow - 5'000});
  }
  return withJobs(jobs);
}

// Six and seven are the two sides of the limit. Both give six lines, but with seven the last one
// is a count, and the last job named is "job 4".
TEST(BackgroundLines, SixJobsShowAsSixLinesAndSevenAsFiveAndACount) {
  locales::ScopedLocale english("en");
  auto [none, noLines] = taskBackgroundLines(atMs(kNow), zibapi::Task{});
  EXPECT_EQ(none, "");
  // A task without jobs yields no lines, not one that counts zero.
  EXPECT_TRUE(noLines.empty());

  auto [six, sixLines] = taskBackgroundLines(atMs(kNow), commands(6));
  EXPECT_EQ(six, "● 6 running in background");
  ASSERT_EQ(sixLines.size(), 6u);
  EXPECT_EQ(sixLines[5], (backgroundLine{"Command", "job 5", "5 sec"}));

  auto [seven, sevenLines] = taskBackgroundLines(atMs(kNow), commands(7));
  EXPECT_EQ(seven, "● 7 running in background");
  ASSERT_EQ(sevenLines.size(), 6u);
  EXPECT_EQ(sevenLines[4].label, "job 4");
  EXPECT_EQ(sevenLines[5], (backgroundLine{"", "2 more", ""}));
}

TEST(BackgroundLines, KindsAndAFutureStartReadAsNoTimeYet) {
  locales::ScopedLocale english("en");
  // The first job is marked as an agent and a service at once, and agent must win. It has run for
  // 61,000 ms, which reads as "1 min". The second starts 9,000 ms in the future and is held at "0
  // sec" instead of going negative.
  zibapi::Task task = withJobs({
      {.Kind = "agent", .Label = "reviewer", .StartedAt = kNow - 61'000, .Service = true},
      {.Label = "vite", .StartedAt = kNow + 9'000, .Service = true},
      {.Kind = "shell", .Label = "make", .StartedAt = kNow},
  });
  auto [summary, lines] = taskBackgroundLines(atMs(kNow), task);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (backgroundLine{"Agent", "reviewer", "1 min"}));
  EXPECT_EQ(lines[1], (backgroundLine{"Service", "vite", "0 sec"}));
  EXPECT_EQ(lines[2].kind, "Command") << "an unknown kind is a command";
}

// A start the engine did not tell (0 or less) reads as no time at all and
// never wakes the footer, beside a job whose time does.
TEST(BackgroundLines, AJobWhoseStartIsNotKnownShowsNoTime) {
  locales::ScopedLocale english("en");
  // The smallest int64 is here because subtracting it from the present would overflow; the check
  // for an unknown start has to come before the arithmetic.
  for (int64_t started : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min()}) {
    SCOPED_TRACE(started);
    const zibapi::TaskBackground unknown{.Label = "make", .StartedAt = started};
    auto [summary, lines] = taskBackgroundLines(atMs(kNow), withJobs({unknown}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (backgroundLine{"Command", "make", ""}));
    EXPECT_EQ(backgroundNext(atMs(kNow), withJobs({unknown})), milliseconds(0));
    // The known job has run for 130,000 ms, 10,000 past a whole minute, so 50,000 are left. The
    // unknown one beside it must not pull the wait down to 0.
    const zibapi::Task both =
        withJobs({unknown, {.Label = "vite", .StartedAt = kNow - 130'000, .Service = true}});
    EXPECT_EQ(backgroundNext(atMs(kNow), both), milliseconds(50'000));
  }
}

TEST(BackgroundLines, TheNextChangeIsTheSoonestStepOfAnyJobWithALine) {
  // A job 30,400 ms old changes in 600 ms, one 130,000 ms old in 50,000 ms, and the smaller wait
  // wins. In the last case the two younger jobs stand sixth and seventh, behind "2 more", so their
  // 600 ms must not count.
  struct {
    const char* name;
    std::vector<int64_t> ago;  // how long before now each job started
    milliseconds want;
  } cases[] = {
      {"no jobs", {}, milliseconds(0)},
      {"30.4 seconds", {30'400}, milliseconds(600)},
      {"2 minutes 10 seconds", {130'000}, milliseconds(50'000)},
      {"both", {130'000, 30'400}, milliseconds(600)},
      {"on a whole minute", {120'000}, milliseconds(60'000)},
      {"in the future", {-9'500}, milliseconds(1'000)},
      {"a young job among the two more",
       {130'000, 130'000, 130'000, 130'000, 130'000, 30'400, 30'400},
       milliseconds(50'000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<zibapi::TaskBackground> jobs;
    // A negative value puts the start after now, as the future case needs: its run time is held at
    // 0, which leaves a full second to wait.
    for (int64_t ago : c.ago) jobs.push_back({.Label = "x", .StartedAt = kNow - ago});
    EXPECT_EQ(backgroundNext(atMs(kNow), withJobs(jobs)), c.want);
  }
}

// The jobs are listed in mixed order on purpose: the summary's order is fixed and does not follow
// the list. A kind without jobs is left out, and one job takes the singular.
TEST(BackgroundLines, TheRowSummaryCountsAgentsCommandsAndServicesInThatOrder) {
  locales::ScopedLocale english("en");
  zibapi::TaskBackground agent{.Kind = "agent", .Label = "a"};
  zibapi::TaskBackground service{.Label = "s", .Service = true};
  zibapi::TaskBackground command{.Label = "c"};
  struct {
    std::vector<zibapi::TaskBackground> jobs;
    std::string want;
  } cases[] = {
      {{}, ""},
      {{agent, service, agent}, "Running in background: 2 agents, 1 service"},
      {{command}, "Running in background: 1 command"},
      {{service, command, agent, command}, "Running in background: 1 agent, 2 commands, 1 service"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(taskBackgroundSummary(withJobs(c.jobs)), c.want);
  }
}

class BackgroundBlock : public testing::viewFrames {};

TEST_F(BackgroundBlock, FoldingShowsOnlyTheSummaryWithTheClosedChevron) {
  locales::ScopedLocale english("en");
  zibapi::Task task = commands(2);
  // The lines are made anew in each frame but with the same time, so folding is the only thing
  // that can change the texts.
  view = [&](const orvo::ui::Context& ctx) {
    auto [summary, lines] = taskBackgroundLines(atMs(kNow), task);
    app->taskBackgroundView(ctx, task.ID, summary, lines);
  };
  frame();
  EXPECT_EQ(texts(), (std::vector<std::string>{"● 2 running in background", "⌄", "Command", "job 0",
                                               "5 sec", "Command", "job 1", "5 sec"}));
  EXPECT_EQ(textNode("job 0")->ts.color, themes()[0].light.ink2);
  EXPECT_EQ(textNode("5 sec")->ts.color, themes()[0].light.ink3);
  // The click lands on the chevron, a small part of the block, and still has to fold it, since the
  // whole block is one button.
  click(textNode("⌄"));
  EXPECT_TRUE(app->backgroundFolded[7]);
  // The exact list proves that the job lines are gone, not just shortened.
  EXPECT_EQ(texts(), (std::vector<std::string>{"● 2 running in background", "›"}));
  // The label names what a click will do, not the present state, so it reads "Show" while folded.
  EXPECT_EQ(top->first->extra().label, "Show background");
  click(textNode("›"));
  EXPECT_FALSE(app->backgroundFolded[7]);
  EXPECT_EQ(top->first->extra().label, "Fold background");
}

// The footer wakes for the jobs' times only while its block shows them: a
// folded one shows the count alone, which no clock changes.
TEST_F(BackgroundBlock, TheFooterWakesForTheTimesOnlyWhileTheBlockIsOpen) {
  // The app must read the same clock the start time and the expected wake-ups are computed from;
  // with another one the 50,000 ms would not come out exactly.
  rt->clock = &clock;
  zibapi::TaskDetail detail;
  detail.Task.ID = 7;
  detail.Task.Status = "stopped";
  // Started 130,000 ms before the test clock's present, so the open block is due for a change in
  // 50,000 ms.
  detail.Task.Background = {
      {.Label = "vite",
       .StartedAt =
           std::chrono::duration_cast<milliseconds>(clock.Now().time_since_epoch()).count() -
           130'000,
       .Service = true}};
  const appstate::Snapshot snap;
  // Draws the whole footer, because the wake-up is asked for there and not in the block itself.
  view = [&](const orvo::ui::Context& ctx) { app->taskFooter(ctx, 7, &detail, snap); };
  struct {
    bool folded;
    base::TimePoint next;  // unset: no frame at all
  } cases[] = {
      {false, clock.Now() + milliseconds(50'000)},
      {true, base::TimePoint{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folded ? "folded" : "open");
    // Set directly instead of by a click, so the frame below is the first one drawn in this state.
    app->backgroundFolded[7] = c.folded;
    frame();
    // Reading the last entry of an empty list is undefined, so the test stops here if the frame
    // left none.
    ASSERT_FALSE(host.afterTimers.empty());
    EXPECT_EQ(host.afterTimers.back(), c.next);
  }
}

}  // namespace
}  // namespace kuvo::mac
