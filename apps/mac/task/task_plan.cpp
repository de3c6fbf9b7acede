/*
 * Draws a task's plan in two forms, a small counter for a list row and a foldable card with its
 * steps, both from the same fraction and bar. The counter works in two stages: planCountWordsOf
 * makes the strings ahead of time and planCount lays them out on each build. The counter depends
 * on Total and the card on Steps, so a task can show one without the other. Whether a card is
 * folded is kept in App::planFolded under the task's ID, which outlives the elements of a single
 * frame.
 */
#include "apps/mac/task/task_plan.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

std::string planFraction(const zibapi::TaskPlan& plan) {
  return fmt::format("{}/{}", plan.Done, plan.Total);
}

ui::Element planBar(const ui::Context& ctx, const zibapi::TaskPlan& plan, const palette& p) {
  ui::Element bar = ui::Row(ctx).Grow(1).Height(4).Radius({2}).Background(p.line);
  bar.Children([&] {
    // The parts divide the width by their grow factors: 2 of 5 gives 2 and 3. A part without a
    // share is left out, so 6 of 4 has only the filled one and the bar looks full.
    if (plan.Done > 0) {
      ui::Box(ctx).Grow(static_cast<float>(plan.Done)).Height(4).Radius({2}).Background(p.ink2);
    }
    // Steps done below zero count as none, so that the rest is taken without
    // overflowing (the largest total less a negative count).
    const int64_t done = std::max<int64_t>(plan.Done, 0);
    if (plan.Total > done) ui::Box(ctx).Grow(static_cast<float>(plan.Total - done)).Height(4);
  });
  return bar;
}

ui::Element planBox(const ui::Context& ctx, bool done, const palette& p) {
  ui::Element box = ui::Box(ctx).Size(15, 15).Radius({4}).Margin({2, 0, 0, 0}).Unselectable();
  // An open box is only a border; the fill and the tick belong to a done one.
  if (!done) return box.Border(1.25f, p.ink3);
  // Centring the box's content stands for the icon's automatic margins.
  box.Background(p.ink2).Center().Children(
      [&] { ui::Icon(ctx, &icons().check).FontSize(10).TextColor(p.card); });
  return box;
}

planCountWords planCountWordsOf(const zibapi::Task& task) {
  if (!task.Plan || task.Plan->Total <= 0) return {};
  const zibapi::TaskPlan& plan = *task.Plan;
  return {.tip = locales::TaskPlanProgress(plan.Done, plan.Total), .fraction = planFraction(plan)};
}

void planCount(const ui::Context& ctx, const zibapi::Task& task, const planCountWords& words) {
  // The same test as in planCountWordsOf, so the empty words it returns are never laid out.
  if (!task.Plan || task.Plan->Total <= 0) return;
  const zibapi::TaskPlan& plan = *task.Plan;
  const palette& p = colors(ctx);
  ui::Element row = ui::Row(ctx).Gap(5).AlignItems(ui::kAlignCenter);
  row.Tooltip(words.tip);
  row.Children([&] {
    // planBar has no width of its own and grows into its parent; this fixed row is what limits it.
    ui::Row(ctx).Width(28).Children([&] { planBar(ctx, plan, p); });
    ui::Text(ctx, words.fraction)
        .Font("monospace")
        .FontSize(11.5f)
        .SingleLine()
        .TextColor(plan.Done == plan.Total ? p.ink3 : p.ink2);
  });
}

std::string waitingWord(const zibapi::Task& task) {
  return task.Asks ? locales::TaskPlanQuestion() : locales::TaskPlanNeeds();
}

void App::taskPlanView(const ui::Context& ctx, const zibapi::Task& task) {
  const palette& p = colors(ctx);
  if (task.Plan && !task.Plan->Steps.empty()) {
    const zibapi::TaskPlan& plan = *task.Plan;
    // The first look at a task inserts false, so a plan starts unfolded. The value is copied
    // because the whole card is built from it before the click below changes the map.
    bool folded = planFolded[task.ID];
    ui::Element card = ui::ButtonBase(ctx).FillWidth().Margin({6, 0, 0, 0});
    card.Label(folded ? locales::TaskPlanShow() : locales::TaskPlanFold());
    card.Children([&] {
      ui::Column(ctx).FillWidth().Gap(6).Padding({10, 12}).Radius({6}).Background(p.card2).Children(
          [&] {
            ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
              ui::Text(ctx, locales::TaskPlanTitle()).FontSize(12).Bold().TextColor(p.ink2);
              ui::Text(ctx, planFraction(plan)).Font("monospace").FontSize(12).TextColor(p.ink2);
              planBar(ctx, plan, p);
              ui::Text(ctx, folded ? "›" : "⌄").FontSize(13).TextColor(p.ink3);
            });
            if (folded) return;
            for (size_t i = 0; i < plan.Steps.size(); i++) {
              const zibapi::PlanStep& step = plan.Steps[i];
              ui::Context keyed = ctx;
              // The key goes on a copy of the context, so it marks the step's row and not the
              // elements made from ctx inside it.
              keyed.Key(static_cast<int>(i));
              ui::Row(keyed).Gap(8).AlignItems(ui::kAlignStart).Children([&] {
                planBox(ctx, step.Done, p);
                ui::Text(ctx, step.Text)
                    .FontSize(13)
                    .LineHeight(1.4f)
                    .Grow(1)
                    .TextColor(step.Done ? p.ink3 : p.ink);
              });
            }
          });
    });
    if (card.Clicked()) planFolded[task.ID] = !folded;
  }
  // Outside the test for steps, so these lines also show for a task without a plan.
  for (const zibapi::TaskThen& then : task.Then) {
    ui::Text(ctx, locales::TaskPlanThen(then.ID, then.Title))
        .FontSize(12)
        .TextColor(p.ink2)
        .SingleLine();
  }
}

}  // namespace kuvo::mac
