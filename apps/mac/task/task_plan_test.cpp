// A task's plan: the row counter and its bar, the foldable plan card with
// its "then" lines, and the word of a task that waits for the user.

#include "apps/mac/task/task_plan.h"

#include <gtest/gtest.h>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// done and total are independent of steps, as in the real record. The fixed ID 12 is the key under
// which the card test looks up planFolded.
zibapi::Task planned(int64_t done, int64_t total, std::vector<zibapi::PlanStep> steps = {}) {
  zibapi::Task task;
  task.ID = 12;
  task.Plan = zibapi::TaskPlan{.Done = done, .Total = total, .Steps = std::move(steps)};
  return task;
}

class PlanView : public testing::viewFrames {
 protected:
  // The expected colours below are read from the first theme's light palette.
  const palette& p = themes()[0].light;
};

TEST_F(PlanView, TheCounterShowsTheFractionWithABarFilledDoneOfTotal) {
  locales::ScopedLocale english("en");
  // The bar has one part when the other would have no share: 0 of 3 gives only the empty part with
  // grow 3, 4 of 4 only the filled one with grow 4. Too many steps done, 6 of 4, keeps the normal
  // ink, since only an exact match dims the fraction. The text shows negative counts as they are,
  // while the bar treats them as zero.
  struct {
    const char* name;
    std::optional<zibapi::TaskPlan> plan;
    std::string text;  // empty: no counter
    Color ink;
    std::vector<float> grows;  // of the bar's parts: filled, then empty
  } cases[] = {
      {"no plan", std::nullopt, "", {}, {}},
      {"no steps in all", zibapi::TaskPlan{.Done = 0, .Total = 0}, "", {}, {}},
      {"under way", zibapi::TaskPlan{.Done = 2, .Total = 5}, "2/5", p.ink2, {2, 3}},
      {"none done", zibapi::TaskPlan{.Done = 0, .Total = 3}, "0/3", p.ink2, {3}},
      {"all done", zibapi::TaskPlan{.Done = 4, .Total = 4}, "4/4", p.ink3, {4}},
      {"more than all", zibapi::TaskPlan{.Done = 6, .Total = 4}, "6/4", p.ink2, {6}},
      // Done below zero counts as none.
      {"below none done",
       zibapi::TaskPlan{.Done = -1, .Total = INT64_MAX},
       "-1/9223372036854775807",
       p.ink2,
       {static_cast<float>(INT64_MAX)}},
      {"the least done",
       zibapi::TaskPlan{.Done = INT64_MIN, .Total = 5},
       "-9223372036854775808/5",
       p.ink2,
       {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zibapi::Task task;
    task.Plan = c.plan;
    const planCountWords words = planCountWordsOf(task);
    view = [&](const ui::Context& ctx) { planCount(ctx, task, words); };
    frame();
    // Without a countable plan planCount must add no element at all, not even an empty row that
    // would take up a gap.
    if (c.text.empty()) {
      EXPECT_EQ(top->first, nullptr);
      continue;
    }
    ui::node* row = top->first;
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->tip);
    ui::node* fraction = textNode(c.text);
    ASSERT_NE(fraction, nullptr);
    EXPECT_EQ(fraction->ts.color, c.ink);
    EXPECT_EQ(fraction->ts.family, "monospace");
    // The row's first child is the fixed-width holder, and the bar is the holder's first child.
    ui::node* bar = row->first->first;
    EXPECT_EQ(bar->bg, p.line);
    std::vector<float> grows;
    for (ui::node* part = bar->first; part != nullptr; part = part->next)
      grows.push_back(part->grow);
    EXPECT_EQ(grows, c.grows);
    // With nothing done the first part is the remainder, which sets no background, so the bar's
    // own line colour shows through.
    EXPECT_EQ(bar->first->bg, c.plan->Done > 0 ? p.ink2 : Color{});
  }
  EXPECT_EQ(planFraction({.Done = 3, .Total = 7}), "3/7");
}

TEST_F(PlanView, TheCardFoldsToItsHeaderAndTheThenLinesStayWithoutSteps) {
  locales::ScopedLocale english("en");
  zibapi::Task task = planned(1, 2, {{.Text = "Read the code", .Done = true}, {.Text = "Fix it"}});
  task.Then = {{.ID = 1234, .Title = "Ship"}};
  // The task is captured by reference, so the change to its steps further down reaches the next
  // frame without a new view.
  view = [&](const ui::Context& ctx) { app->taskPlanView(ctx, task); };
  frame();
  EXPECT_EQ(texts(), (std::vector<std::string>{"Plan", "1/2", "⌄", "Read the code", "Fix it",
                                               "Then · #1234 Ship runs once this is done"}));
  EXPECT_EQ(textNode("Read the code")->ts.color, p.ink3);
  EXPECT_EQ(textNode("Fix it")->ts.color, p.ink);
  std::vector<const ui::node*> ticks = iconNodes(top);
  ASSERT_EQ(ticks.size(), 1u) << "only the done step is ticked";
  EXPECT_EQ(ticks[0]->rare().svg.id(), icons().check.id());
  EXPECT_EQ(top->first->extra().label, "Fold plan");

  // The title is only text inside the card; the click counts because the entire card is one
  // button.
  click(textNode("Plan"));
  EXPECT_TRUE(app->planFolded[12]);
  // No frame() call comes between, so the tree left by the click must already show the folded
  // card.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Plan", "1/2", "›",
                                               "Then · #1234 Ship runs once this is done"}));
  EXPECT_EQ(top->first->extra().label, "Show plan");

  // Done and Total stay at 1 and 2. The card still goes, because it depends on the steps and not
  // on the total.
  task.Plan->Steps.clear();
  frame();
  EXPECT_EQ(texts(), (std::vector<std::string>{"Then · #1234 Ship runs once this is done"}));
}

TEST(PlanWords, AQuestionOrNeedsYou) {
  locales::ScopedLocale english("en");
  // A new task doesn't ask, so the first check covers the fallback word.
  zibapi::Task task;
  EXPECT_EQ(waitingWord(task), "Needs you");
  task.Asks = true;
  EXPECT_EQ(waitingWord(task), "Question");
}

}  // namespace
}  // namespace kuvo::mac
