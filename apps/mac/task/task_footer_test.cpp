// The task page's footer: the step line and the frames its elapsed time
// asks for, when the footer is drawn at all, the reply line, typing and
// the suggested reply.

#include "apps/mac/task/task_footer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_test_engine.h"
#include "fmt/format.h"

namespace kuvo::mac {
namespace {

using std::chrono::milliseconds;

int64_t msOf(base::TimePoint t) {
  return std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count();
}

zibapi::TaskTimelineEntry entry(const char* kind, int64_t at, const char* status = "",
                                const char* text = "") {
  return {.Kind = kind, .At = at, .Text = text, .Status = status};
}

class TaskFooter : public testing::taskViews {
 protected:
  void SetUp() override {
    taskViews::SetUp();
    detail.Task.ID = 7;
    detail.Task.Status = "running";
    detail.Timeline = std::vector<zibapi::TaskTimelineEntry>{};
    view = [this](const orvo::ui::Context& ctx) { app->taskFooter(ctx, 7, &detail, snap); };
  }
  int64_t nowMs() { return msOf(clock.Now()); }
  // Whether the last frames asked for a frame exactly after d.
  bool askedAfter(milliseconds d) {
    base::TimePoint at = clock.Now() + d;
    return std::find(host.afterTimers.begin(), host.afterTimers.end(), at) !=
           host.afterTimers.end();
  }

  zibapi::TaskDetail detail;
  appstate::Snapshot snap;
};

TEST_F(TaskFooter, TheElapsedTimeAsksForAFrameWhenItNextChanges) {
  struct {
    int64_t startedAgo;
    milliseconds next;
    const char* text;
  } cases[] = {
      {59'500, milliseconds(500), "Still working (59 sec)"},
      {61'200, milliseconds(58'800), "Still working (1 min)"},
  };
  for (const auto& c : cases) {
    detail.Timeline = std::vector{entry("owner", nowMs() - c.startedAgo, "sent")};
    host.afterTimers.clear();
    frame();
    EXPECT_TRUE(askedAfter(c.next)) << c.startedAgo;
    EXPECT_TRUE(shows(c.text)) << c.startedAgo;
  }
  // No message of the user waits: no time, and no frame for it.
  detail.Timeline = std::vector{entry("owner", nowMs() - 59'500, "answered")};
  host.afterTimers.clear();
  frame();
  EXPECT_TRUE(shows("Still working"));
  EXPECT_FALSE(askedAfter(milliseconds(500)));
}

TEST_F(TaskFooter, AClosedTaskWithNothingToShowDrawsNoFooter) {
  detail.Task.Status = "closed";
  frame();
  EXPECT_TRUE(texts().empty());
  detail.Task.Step = zibapi::TaskStep{.Summary = "Ran the tests"};
  frame();
  EXPECT_TRUE(shows("Latest: Ran the tests"));
  EXPECT_FALSE(shows("Send")) << "no composer for a closed task";
}

TEST_F(TaskFooter, CancelDropsTheReplyTarget) {
  detail.Task.Status = "idle";
  app->taskReplying[7] = zibapi::TaskReply{.Ref = "r1", .Kind = "report", .Text = "Done"};
  frame();
  ASSERT_TRUE(shows("Send"));
  press("Cancel");
  EXPECT_FALSE(app->taskReplying.contains(7));
}

// However many of the task's cards wait, they take at most a third of the
// window above the composer and scroll there: the composer stays near them.
TEST_F(TaskFooter, ManyWaitingCardsTakeAThirdOfTheWindow) {
  detail.Task.Status = "idle";
  for (int i = 1; i <= 8; i++) {
    snap.Pending.push_back(testing::stepApproval(i, 7));
  }
  constexpr float kHeight = 600;
  host.windowSize = {600, kHeight, 1};
  frame();
  orvo::ui::node* first = textNode("Run step 1");
  orvo::ui::node* send = textNode("Send");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(send, nullptr);
  // The cards' third, then the composer down to its Send button.
  EXPECT_LT(send->Bounds().Y - first->Bounds().Y, kHeight / 3 + 200);
}

// The engine has no request that says the user is typing, so a draft in the
// composer starts no background work of its own.
TEST_F(TaskFooter, TypingStartsNoBackgroundWork) {
  int started = 0;
  app->dispatch = [&](std::function<void()> fn) {
    ++started;
    fn();
  };
  detail.Task.Status = "idle";
  frame();
  const int idle = started;
  for (const char* draft : {"P", "Please", "Please also"}) {
    app->taskDrafts[7] = draft;
    frame();
  }
  EXPECT_EQ(started, idle);
}

TEST(TaskFooterTexts, StepLineAndSuggestedReply) {
  locales::ScopedLocale english{"en"};
  const base::TimePoint now{milliseconds(1'000'000)};
  zibapi::TaskDetail d;
  d.Task.Status = "running";
  d.Timeline = std::vector{entry("owner", 1'000'000 - 125'000, "sending")};
  EXPECT_EQ(taskStepText(d, now), "Still working (2 min)");
  d.Task.Step = zibapi::TaskStep{.Summary = "Editing main.cpp"};
  EXPECT_EQ(taskStepText(d, now), "Still working (2 min) · Latest: Editing main.cpp");
  d.Task.Status = "idle";
  EXPECT_EQ(taskStepText(d, now), "Latest: Editing main.cpp");
  d.Task.Step.reset();
  EXPECT_EQ(taskStepText(d, now), "");

  EXPECT_EQ(taskSuggestReply(d, 0), "") << "no report yet";
  d.Timeline->push_back(entry("report", 1'000'000, "", "All green."));
  EXPECT_EQ(taskSuggestReply(d, 0), "Do as you suggested");
  d.Timeline->back().Text = "需要老板决定: A or B?";
  EXPECT_EQ(taskSuggestReply(d, 0), "") << "the decide row offers it instead";
  EXPECT_EQ(taskSuggestReply(d, 1), "Do as you suggested") << "queued: no decide row";
}

}  // namespace
}  // namespace kuvo::mac
