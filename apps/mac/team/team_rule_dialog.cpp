// The team rule dialog: a sentence, the engine's draft of it, then the
// user's check of the work type, lane and seats before it is saved against
// the rule's revision. Drafts and saves come back late; each carries the
// token it was started with and only the newest one changes the form.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/team.h"
#include "apps/mac/team/team_lanes.h"
#include "apps/mac/team/team_rule.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/chips.h"
#include "apps/mac/widgets/dialogs.h"
#include "apps/mac/widgets/settings_rows.h"
#include "apps/mac/widgets/widgets.h"
#include "base/json.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Takes whatever is not write or review as drafting, so an empty or unknown lane gets that name
// too.
std::string laneShortName(std::string_view lane) {
  if (lane == "write") return locales::TeamWrite();
  if (lane == "review") return locales::TeamReview();
  return locales::TeamDraft();
}

// Trims as ruleRevision and saveTeamForm do, so a kind of nothing but spaces counts as missing
// instead of being sent as an empty one.
bool blankRuleText(std::string_view s) { return base::TrimSpace(s).empty(); }

}  // namespace

// Picks the revision a save will be checked against. A rule being edited keeps the one it was
// opened with, whatever its kind or lane becomes. A new rule takes that of the base rule with the
// same trimmed kind and lane, or none: with research in the draft lane at revision 4, research and
// draft give 4, while research and review give null.
void App::ruleRevision() {
  teamRuleForm& f = teamForm;
  if (f.id != 0) return;
  // Cleared before the search, or a revision found for an earlier kind or lane would stay when
  // nothing matches now.
  f.revision.reset();
  const std::string_view kind = base::TrimSpace(f.kind);
  for (const zibapi::TeamRule& rule : f.baseRules) {
    if (rule.Kind == kind && rule.Lane == f.lane) {
      f.revision = rule.Revision;
      return;
    }
  }
}

void App::draftTeamRule() {
  teamRuleForm& f = teamForm;
  f.busy = true;
  f.err.clear();
  f.draftFailed = false;
  // The value 0 has no meaning, as the address is the identity. The callbacks hold the token too,
  // so its address cannot be reused while the answer is pending.
  requestToken token = std::make_shared<const int>(0);
  f.requestID = token;
  // The sentence is copied here, on the UI thread, since the task must not read the form.
  run([this, token, text = f.text] {
    base::Result<zibapi::RuleDraft> draft = state->DraftTeamRule(context(), text);
    uiUpdate([this, token, draft = std::move(draft)] {
      teamRuleForm& f = teamForm;
      // A reopened dialog has a new form with a null requestID, so an older answer fails the token
      // test; the open test covers a dialog that was closed and left closed.
      if (f.requestID != token || !f.open) return;
      f.busy = false;
      if (!draft || !draft->Error.empty()) {
        f.draftFailed = true;
        return;
      }
      f.kind = draft->Kind;
      f.lane = draft->Lane;
      // Null seats become an empty list, which keeps Save disabled until the user adds one.
      f.seats = draft->Seats.value_or(std::vector<std::string>{});
      f.ready = true;
      // Comes after kind and lane are set, as it looks the revision up by them.
      ruleRevision();
    });
  });
}

void App::saveTeamForm() {
  ruleRevision();
  teamRuleForm& f = teamForm;
  // The values are JSON text, not plain strings: dump adds the quotes and escapes, and the
  // revision goes in as a bare number or null.
  std::map<std::string, zibapi::RawJSON> body = {
      {"kind", {.Text = base::Json(base::TrimSpace(f.kind)).dump()}},
      {"lane", {.Text = base::Json(f.lane).dump()}},
      {"seats", {.Text = base::Json(f.seats).dump()}},
      {"expectedRevision", {.Text = f.revision ? std::to_string(*f.revision) : "null"}}};
  std::string path = f.id == 0 ? "/app/team/rules" : fmt::format("/app/team/rules/{}", f.id);
  f.busy = true;
  requestToken token = std::make_shared<const int>(0);
  f.requestID = token;
  run([this, token, path = std::move(path), body = std::move(body)] {
    const bool saved = state->ChangeTeam(context(), "POST", path, body);
    uiUpdate([this, token, saved] {
      teamRuleForm& f = teamForm;
      if (f.requestID != token) return;
      f.busy = false;
      if (saved) {
        f.open = false;
        return;
      }
      // The refusal is read back as the state's localized text, so a changed revision is
      // recognised by comparing with that same message. Other errors leave the dialog open with
      // the user's input.
      f.err = state->Snapshot().Team.Error;
      // Someone changed the rules meanwhile: the user looks at the refreshed
      // rules first, where the team error stays in view.
      if (f.err == locales::TeamRevisionChanged()) {
        f.open = false;
        f.text.clear();
        f.id = 0;
        f.revision.reset();
      }
    });
  });
}

void App::teamRuleModal(const ui::Context& ctx) {
  if (!teamForm.open || !state) return;
  const appstate::Snapshot snap = state->Snapshot();
  const appstate::TeamView& team = snap.Team;
  const palette& p = colors(ctx);
  teamRuleForm& f = teamForm;
  themedDialog(ctx, &f.open, [&](ui::Element dialog) {
    dialog.Label(locales::TeamRuleTitle()).Children([&] {
      ui::Column(ctx).Width(480).MaxWidthPercent(100).Gap(12).Children([&] {
        ui::Text(ctx, locales::TeamRuleTitle()).FontSize(17).Bold().TextColor(p.inkStrong);
        // Filled in by the second step and read by the Save button further down, which is drawn in
        // that step alone.
        std::string off;
        if (!f.ready) {
          teamText(ctx, locales::TeamRuleExplain());
          fieldInput(ctx, &f.text, locales::TeamRuleRequirement())
              .FillWidth()
              .Label(locales::TeamRuleRule())
              .Disabled(f.busy);
          if (primaryButton(ctx, locales::TeamRuleGenerate())
                  .Disabled(f.busy || blankRuleText(f.text))
                  .Clicked()) {
            draftTeamRule();
          }
        } else {
          // The fields below write straight into the form, so the old values are copied to tell
          // whether the revision has to be looked up again.
          const std::string kindBefore = f.kind;
          const std::string laneBefore = f.lane;
          fieldInput(ctx, &f.kind, locales::TeamRuleKindPlaceholder())
              .FillWidth()
              .Label(locales::TeamRuleKind())
              .Disabled(f.busy);
          ui::Row(ctx).Gap(8).Children([&] {
            for (std::string_view lane : laneKeys) {
              if (pickChip(ctx, laneShortName(lane), f.lane == lane).Disabled(f.busy).Clicked()) {
                f.lane = std::string(lane);
              }
            }
          });
          if (f.kind != kindBefore || f.lane != laneBefore) ruleRevision();
          teamText(ctx, ruleOrderText(team, f.seats));
          // Clicks are noted here and applied after the loop, so the list does not change under
          // the rows being drawn. Move up on the third of a, b, c sets 2 and swaps places 1 and 2,
          // giving a, c, b.
          int moveUp = -1;
          int removeAt = -1;
          for (size_t i = 0; i < f.seats.size(); ++i) {
            ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
              ui::Text(ctx, aiLabel(team, f.seats[i])).FontSize(13).TextColor(p.ink).Grow(1);
              if (quietButton(ctx, locales::TeamRuleUp())
                      .Label(locales::TeamRuleMoveLabel(static_cast<int64_t>(i)))
                      .Disabled(f.busy || i == 0)
                      .Clicked()) {
                moveUp = static_cast<int>(i);
              }
              if (quietButton(ctx, locales::TeamRuleRemove())
                      .Label(locales::TeamRuleRemoveLabel(f.seats[i]))
                      .Disabled(f.busy)
                      .Clicked()) {
                removeAt = static_cast<int>(i);
              }
            });
          }
          if (moveUp > 0) std::swap(f.seats[moveUp - 1], f.seats[moveUp]);
          if (removeAt >= 0) f.seats.erase(f.seats.begin() + removeAt);
          bool* adding = modelMenu("team-rule-add");
          std::string added;
          menuChip(ctx, nullptr, locales::TeamRuleAdd(), false, adding, locales::TeamRuleOrder(),
                   [&] {
                     if (team.AIs == nullptr) return;
                     for (const zibapi::AISource& source : zibapi::Items(team.AIs->Sources)) {
                       for (const zibapi::AIModel& model : zibapi::Items(source.Models)) {
                         if (std::ranges::find(f.seats, model.Seat) != f.seats.end()) continue;
                         // Being paused keeps a model from joining but does not block a seat
                         // already in the order, since ruleSeatsOff does not look at it.
                         if (source.Paused || model.Paused || f.busy) {
                           menuItemOff(ctx, model.Label, locales::TeamRulePaused());
                         } else if (std::string why = ruleSeatOff(f.lane, model); !why.empty()) {
                           menuItemOff(ctx, model.Label, why);
                         } else if (menuItem(ctx, model.Label, "", false, false)) {
                           added = model.Seat;
                         }
                       }
                     }
                   });
          if (!added.empty()) {
            f.seats.push_back(added);
            *adding = false;
          }
          // Worked out after the moves, removals and additions above, so the warning and the Save
          // button go by the new order in the same frame.
          off = ruleSeatsOff(team, f.lane, f.seats);
          if (!off.empty()) {
            ui::Text(ctx, locales::TeamRuleUnavailable(aiLabel(team, off)))
                .FontSize(13)
                .TextColor(p.danger);
          }
          teamText(ctx, locales::TeamRuleSaveNote());
        }
        if (!f.err.empty() || f.draftFailed) {
          ui::Text(ctx, f.draftFailed ? locales::TeamRuleFailed() : f.err)
              .FontSize(13)
              .TextColor(p.danger);
        }
        ui::Row(ctx).FillWidth().Gap(8).Justify(ui::kAlignEnd).Children([&] {
          if (outlineButton(ctx, locales::TeamRuleCancel()).Disabled(f.busy).Clicked()) {
            f.open = false;
          }
          if (!f.ready) return;
          if (primaryButton(ctx, locales::TeamRuleSave())
                  .Disabled(f.busy || team.Busy || blankRuleText(f.kind) || f.seats.empty() ||
                            !off.empty())
                  .Clicked()) {
            saveTeamForm();
          }
        });
      });
    });
  });
}

}  // namespace kuvo::mac
