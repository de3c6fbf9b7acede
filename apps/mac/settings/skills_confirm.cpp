// The confirm dialog of a plan that asks for the user's go-ahead, and the
// lines that tell what a skill uses.

#include "apps/mac/locales/messages.h"
#include "apps/mac/settings/skills.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Each item gets a line break before it, the first one too, so the result can be appended straight
// to a heading: {"a", "b"} gives "\na\nb", and an empty list adds nothing.
std::string usesLines(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += "\n" + item;
  return out;
}

}  // namespace

// A missing script list and an empty one both count as text only. The publisher flag picks one
// list and never falls back to the other: without notes, a publisher's skill gets no last line
// even if it has hints.
void skillUses(const ui::Context& ctx, const zibapi::SkillUses& uses, bool publisher) {
  teamText(ctx, locales::SkillsUsesTitle());
  if (uses.Scripts && !uses.Scripts->empty()) {
    teamText(ctx, locales::SkillsUsesPrograms() + usesLines(*uses.Scripts));
  } else {
    teamText(ctx, locales::SkillsUsesTextOnly());
  }
  teamText(ctx, locales::SkillsUsesNetwork(skillUseWord(uses.Network)));
  teamText(ctx, locales::SkillsUsesSecrets(skillUseWord(uses.Secrets)));
  // A copy, because value_or returns a temporary; a missing list becomes an empty one, so a single
  // test covers both.
  const std::vector<std::string> noted =
      (publisher ? uses.Notes : uses.Hints).value_or(std::vector<std::string>());
  if (!noted.empty()) {
    teamText(ctx, (publisher ? locales::SkillsUsesNotes() : locales::SkillsUsesHints()) +
                      usesLines(noted));
  }
}

// Shown for as long as the state holds a plan. The buttons only set flags while the dialog is
// built, and the flags are acted on once it is complete.
void App::skillConfirmModal(const ui::Context& ctx) {
  const appstate::SkillsView view = state->Snapshot().Skills;
  if (!view.Plan) return;
  if (view.List == nullptr || !view.List->Managed) {
    // Nothing can be installed on a list the engine does not manage.
    state->CancelSkillPlan();
    return;
  }
  // Refers into view, this function's own copy of the snapshot, so the plan stays valid for the
  // whole build.
  const zibapi::SkillPlan& plan = *view.Plan;
  const palette& p = colors(ctx);
  bool open = true;
  bool cancel = false;
  bool install = false;
  themedDialog(ctx, &open, [&](ui::Element dialog) {
    dialog.Label(locales::SkillsConfirmTitle());
    dialog.Children([&] {
      ui::Column(ctx).Width(500).Gap(12).Children([&] {
        ui::Text(ctx, locales::SkillsConfirmAsk(plan.Name))
            .FontSize(17)
            .Bold()
            .TextColor(p.inkStrong);
        ui::Scroll(ctx).MaxHeight(360).FillWidth().Children([&] {
          ui::Column(ctx).FillWidth().Gap(8).Children([&] {
            teamText(ctx,
                     plan.Description.empty() ? locales::SkillsNoDescription() : plan.Description);
            const bool store = plan.Origin.Kind == "store";
            skillUses(ctx, plan.Uses, store);
            teamText(ctx, locales::SkillsSource(skillOriginText(plan.Origin, true)));
            // Every origin kind other than "store" gets this line, whatever the plan replaces.
            if (!store) teamText(ctx, locales::SkillsConfirmUnsigned());
            if (!plan.Replaces) {
              teamText(ctx, locales::SkillsReplacesNone());
            } else if (plan.Replaces->Group == "store" && plan.Replaces->Version) {
              teamText(ctx, locales::SkillsReplacesFeatured(
                                plan.Name, std::to_string(*plan.Replaces->Version)));
            } else {
              teamText(ctx, locales::SkillsReplacesOwn(plan.Name));
            }
            if (plan.Replaces && plan.Replaces->Changed) {
              teamText(ctx, locales::SkillsReplacesChanged());
            }
            teamText(ctx, locales::SkillsInstallNotice());
          });
        });
        ui::Row(ctx).FillWidth().Gap(8).Justify(ui::kAlignEnd).Children([&] {
          // The focus starts on Cancel, not on the button that installs. Cancel also stays usable
          // while the state is busy.
          cancel = outlineButton(ctx, locales::CommonCancel()).AutoFocus().Clicked();
          install =
              primaryButton(ctx, locales::SkillsConfirmInstall()).Disabled(view.Busy).Clicked();
        });
      });
    });
  });
  // Installing is tested first, so the plan is not cancelled if the dialog closes in the same
  // pass. The id is copied because plan ends with this function.
  if (install) {
    run([this, id = plan.ID] { state->ApplySkill(context(), id); });
  } else if (cancel || !open) {
    state->CancelSkillPlan();
  }
}

}  // namespace kuvo::mac
