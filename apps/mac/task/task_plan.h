#pragma once

// A task's plan: the counter with its bar in the navigation row, the pieces
// of the foldable plan card of the task header (App::taskPlanView), and the
// word of a task that waits for the user.
//
//   planCount(ctx, task, words);  // beside the row's title; nothing without a plan
//
// Thread contract: planFraction and waitingWord are pure (any thread); the
// views are UI-thread calls inside a build pass.

#include <string>

#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/core/element.h"

namespace kuvo::mac {

// "3/7": steps done of steps in all, as the engine gives them.
std::string planFraction(const zibapi::TaskPlan& plan);
// A 4-point bar that grows to fill its container, filled Done/Total.
orvo::ui::Element planBar(const orvo::ui::Context& ctx, const zibapi::TaskPlan& plan,
                          const palette& p);
// A step's 15-point check box, ticked when done.
orvo::ui::Element planBox(const orvo::ui::Context& ctx, bool done, const palette& p);
// The words of a row counter: its tooltip and its fraction, made once per
// revision of the task rather than on every frame its row is built.
struct planCountWords {
  std::string tip;
  std::string fraction;
};
// The words of task's counter; empty without a plan with steps in all.
planCountWords planCountWordsOf(const zibapi::Task& task);
// The row counter: the bar and the fraction, for a plan with steps in all,
// with words made of the same task by planCountWordsOf.
void planCount(const orvo::ui::Context& ctx, const zibapi::Task& task, const planCountWords& words);
// "Question" for a task that asks, else "Needs you".
std::string waitingWord(const zibapi::Task& task);

}  // namespace kuvo::mac
