// The AI team's "How to assign work" section and its folded "Advanced" part.
// Every change goes through the state model's one-at-a-time team change and
// carries the version of the team it was made against, so a change made on
// a stale view is refused by the engine rather than applied blindly.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/team/team.h"
#include "apps/mac/team/team_lanes.h"
#include "apps/mac/team/team_rule.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/settings_rows.h"
#include "apps/mac/widgets/widgets.h"
#include "base/json.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// One chip of the preference row. The key is what the engine stores and receives, so it must match
// policy.Preference exactly; label and note are for the user and follow the language.
struct preferenceWords {
  const char* key;
  std::string label;
  std::string note;
};

// Built at each call because its words are in the current language; a table kept from the first
// call would go on showing the old one after a switch. The chips appear in the order of these
// rows.
std::vector<preferenceWords> preferenceTable() {
  return {{"thrifty", locales::TeamThrifty(), locales::TeamThriftyNote()},
          {"balanced", locales::TeamBalanced(), locales::TeamBalancedNote()},
          {"quality", locales::TeamQuality(), locales::TeamQualityNote()}};
}

// One checkbox of the guards. The key is both looked up in the team's Guards and sent back when
// the box changes, so the two uses can't drift apart.
struct guardWords {
  const char* key;
  std::string title;
  std::string note;
};

std::vector<guardWords> guardTable() {
  return {{"cross-vendor-review", locales::TeamReviewGuard(), locales::TeamReviewGuardNote()},
          {"private-to-trusted", locales::TeamPrivateGuard(), locales::TeamPrivateGuardNote()}};
}

// The text goes through the JSON writer, which adds the quotes and escapes what needs it. The
// number below is written as bare digits from the int64, so a large version loses no precision on
// the way.
zibapi::RawJSON teamJSONText(std::string_view text) { return {.Text = base::Json(text).dump()}; }
zibapi::RawJSON teamJSONNumber(int64_t n) { return {.Text = std::to_string(n)}; }

// A team without guards, or without this one, has it off.
bool teamGuardOn(const zibapi::Team& team, const char* key) {
  if (!team.Guards) return false;
  auto it = team.Guards->find(key);
  return it != team.Guards->end() && it->second;
}

// Decides whether the default roles are worth a section. A single lane with seats is enough, and
// so is a single owner marked true: with no orders, draft owned true gives true and draft owned
// false gives false. Missing ownership is read as none.
bool hasDefaultOrder(const zibapi::Team& team) {
  for (std::string_view lane : laneKeys) {
    if (!laneOrder(team, lane).empty()) return true;
  }
  if (!team.FallbackOwned) return false;
  for (const auto& [lane, owned] : *team.FallbackOwned) {
    if (owned) return true;
  }
  return false;
}

}  // namespace

// Hands out the stored flag itself rather than a copy, so whoever draws the menu reads and changes
// the same value from frame to frame. A key asked for the first time gets an entry that starts
// closed.
bool* App::modelMenu(const std::string& key) { return &modelMenus[key]; }

// Draws the row and returns the state it was drawn with. A click changes teamMore for the next
// frame, so the arrow and what the caller draws below it agree within this one. teamMoreToggle
// differs here: it returns the state after the click.
bool App::foldRow(const ui::Context& ctx, const std::string& key, std::string_view title,
                  std::string_view note) {
  const palette& p = colors(ctx);
  const bool unfolded = teamMore[key];
  navGroup(ctx, [&] {
    ui::Element b = ui::ButtonBase(ctx).FillWidth().Label(title);
    b.Children([&] {
      ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, title).FontSize(13).TextColor(p.ink).Grow(1);
        ui::Text(ctx, note).FontSize(12).TextColor(p.ink3);
        ui::Text(ctx, unfolded ? "⌄" : "›").FontSize(13).TextColor(p.ink3);
      });
    });
    if (b.Clicked()) teamMore[key] = !unfolded;
  });
  return unfolded;
}

// While unfolded the button shows the fold text and ignores text, which is why a caller may pass
// an empty one. The label is used in either state, so the caller has to choose it to suit the
// current one.
bool App::teamMoreToggle(const ui::Context& ctx, const std::string& key, std::string_view text,
                         std::string_view label) {
  bool& unfolded = teamMore[key];
  if (quietButton(ctx, unfolded ? locales::TeamFold() : std::string(text)).Label(label).Clicked()) {
    unfolded = !unfolded;
  }
  return unfolded;
}

// Draws nothing until the team record has been read. With simple it stops after the preference and
// its note; otherwise the note on fixed lanes and the guards follow.
void App::howToSplit(const ui::Context& ctx, const appstate::TeamView& team, bool simple) {
  if (team.Policy == nullptr) return;
  const zibapi::Team& policy = *team.Policy;
  const palette& p = colors(ctx);
  seatSection(ctx, locales::TeamHow(), locales::TeamHowNote(), [&] {
    ui::Column(ctx).FillWidth().Padding({12, 14}).Gap(8).Children([&] {
      // Filled while the chips are drawn and shown beneath them, so the table is walked once. A
      // preference that matches no row leaves it empty and no chip picked.
      std::string note;
      ui::Row(ctx).Gap(8).Children([&] {
        for (const preferenceWords& w : preferenceTable()) {
          if (policy.Preference == w.key) note = w.note;
          // The picked chip sends too: the user may be confirming it after
          // a change elsewhere.
          if (pickChip(ctx, w.label, policy.Preference == w.key).Disabled(team.Busy).Clicked()) {
            changeTeam("POST", "/app/team/preference",
                       {{"preference", teamJSONText(w.key)},
                        {"expectedUpdatedAt", teamJSONNumber(policy.UpdatedAt)}});
          }
        }
      });
      teamText(ctx, note);
      // This return leaves just the inner column. The guards are drawn by the enclosing lambda,
      // which is why simple is asked again below.
      if (simple) return;
      const std::string fixed = fixedNote(fixedLanes(policy));
      if (!fixed.empty()) {
        ui::Text(ctx, fixed).FontSize(12.5f).TextColor(p.accent).LineHeight(1.4f);
      }
    });
    if (simple) return;
    for (const guardWords& g : guardTable()) {
      navRule(ctx);
      ui::Column(ctx).FillWidth().Padding({12, 14}).Gap(4).Children([&] {
        // The checkbox writes into a copy made for this frame, and a difference from was means
        // that the user clicked. The policy isn't touched here: the box shows the new value once
        // the changed team record arrives, and goes on showing the old one if the engine refuses.
        const bool was = teamGuardOn(policy, g.key);
        bool on = was;
        ui::Checkbox(ctx, &on, g.title).Disabled(team.Busy);
        if (on != was) {
          changeTeam("POST", "/app/team/guard",
                     {{"guard", teamJSONText(g.key)},
                      {"enabled", {.Text = on ? "true" : "false"}},
                      {"expectedUpdatedAt", teamJSONNumber(policy.UpdatedAt)}});
        }
        teamText(ctx, g.note);
      });
    }
  });
}

void App::teamAdvanced(const ui::Context& ctx, const appstate::TeamView& team) {
  if (team.Policy == nullptr) return;
  const zibapi::Team& policy = *team.Policy;
  if (!foldRow(ctx, "advanced", locales::TeamAdvanced(), locales::TeamAdvancedNote())) return;
  if (hasDefaultOrder(policy)) defaultSplitSection(ctx, team);
  // A record that doesn't mention drafting counts as having it on.
  const bool drafting = policy.DraftOn.value_or(true);
  const std::span<const zibapi::TeamRule> rules = zibapi::Items(policy.Rules);
  // With drafting off, rules that exist can still be seen, edited and deleted; the section goes
  // only when there are none either. With drafting on it is there even when empty, to show the
  // hint and the button for adding.
  if (drafting || !rules.empty()) {
    seatSection(ctx, locales::TeamMyRules(), "", [&] {
      if (rules.empty()) {
        ui::Column(ctx).FillWidth().Padding({12, 14}).Children(
            [&] { teamText(ctx, locales::TeamHabit()); });
      }
      for (size_t i = 0; i < rules.size(); ++i) {
        if (i > 0) navRule(ctx);
        teamRuleRow(ctx, team, rules[i]);
      }
      // Leaves the section's lambda, not teamAdvanced, so the recent tasks below are still drawn.
      if (!drafting) return;
      navRule(ctx);
      ui::Row(ctx).FillWidth().Padding({6, 8}).Children([&] {
        if (accentTextButton(ctx, locales::TeamAddRule()).Disabled(team.Busy).Clicked()) {
          teamForm = newRuleForm(team);
        }
      });
    });
  }
  // Asks for the filtered picks, not the raw list: ten tasks that followed their defaults would
  // otherwise give a section with a title and no rows.
  if (policy.Recent && !unusualPicks(*policy.Recent).empty()) recentSection(ctx, team);
}

// Relies on its caller for a policy that isn't null and for having found a default order or an
// owned lane.
void App::defaultSplitSection(const ui::Context& ctx, const appstate::TeamView& team) {
  const zibapi::Team& policy = *team.Policy;
  const std::map<std::string, std::string> verbs = laneVerb();
  seatSection(ctx, locales::TeamDefault(), locales::TeamDefaultNote(), [&] {
    ui::Column(ctx).FillWidth().Padding({12, 14}).Gap(6).Children([&] {
      for (std::string_view laneKey : laneKeys) {
        const std::string lane(laneKey);
        const std::vector<std::string> seats = laneOrder(policy, lane);
        // Looked up with at, which throws on a missing key, so laneVerb needs a word for each of
        // laneKeys.
        const std::string& work = verbs.at(lane);
        ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
          ui::Column(ctx).Grow(1).Children(
              [&] { teamText(ctx, laneOrderLine(team, lane, seats, teamMore[lane])); });
          // Ends this lane's row and lets the loop go on to the next lane. With one seat or none
          // there are no backups to unfold. The lane's own key serves as its fold key, next to
          // "advanced" and "recent" in the same map, so a new lane must not take either name.
          if (seats.size() < 2) return;
          // The branches differ in the label, which has to say whether pressing will show or hide
          // the backups of this lane.
          if (teamMore[lane]) {
            teamMoreToggle(ctx, lane, "", locales::TeamFoldBackups(work));
          } else {
            teamMoreToggle(ctx, lane, locales::TeamAll(), locales::TeamShowBackups(work));
          }
        });
      }
      if (outlineButton(ctx, locales::TeamChooseAuto()).Disabled(team.Busy).Clicked()) {
        // The version is copied when the button is pressed, before the question is asked. If the
        // team changes while the user is still deciding, the request carries the old version and
        // the engine can refuse it. The copy also spares the task a reference to a policy that
        // belongs to the frame.
        run([this, updatedAt = policy.UpdatedAt] {
          if (!confirm(locales::TeamChooseAuto(), locales::TeamAutoConfirm(), "",
                       locales::TeamAutoButton())) {
            return;
          }
          state->ChangeTeam(
              context(), "POST", "/app/team/fallback",
              {{"remove", {.Text = "true"}}, {"expectedUpdatedAt", teamJSONNumber(updatedAt)}});
        });
      }
    });
  });
}

void App::teamRuleRow(const ui::Context& ctx, const appstate::TeamView& team,
                      const zibapi::TeamRule& rule) {
  const palette& p = colors(ctx);
  ui::Column(ctx).FillWidth().Padding({12, 14}).Gap(5).Children([&] {
    ui::Text(ctx, rule.Kind).FontSize(14).Bold().TextColor(p.ink);
    // A rule may come without seats; it is then worded as an empty order instead of reading an
    // unset list.
    teamText(ctx, ruleOrderText(team, rule.Seats ? *rule.Seats : std::vector<std::string>{}));
    ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, locales::TeamUses(rule.Uses)).FontSize(12).TextColor(p.ink3).Grow(1);
      if (quietButton(ctx, locales::TeamEdit())
              .Label(locales::TeamEditLabel(rule.Kind))
              .Disabled(team.Busy)
              .Clicked()) {
        teamForm = editRuleForm(rule);
      }
      if (quietButton(ctx, locales::TeamDelete())
              .Label(locales::TeamDeleteLabel(rule.Kind))
              .Disabled(team.Busy)
              .Clicked()) {
        // The task gets its own copies, as rule is a reference into the team being drawn. The
        // deletion names this rule's revision rather than the team's UpdatedAt, so it is held
        // against the state of the one rule the user saw.
        run([this, id = rule.ID, revision = rule.Revision, kind = rule.Kind] {
          if (!confirm(locales::TeamDeleteTitle(), locales::TeamDeleteQuestion(kind), "",
                       locales::TeamDeleteButton())) {
            return;
          }
          state->ChangeTeam(context(), "DELETE", fmt::format("/app/team/rules/{}", id),
                            {{"expectedRevision", teamJSONNumber(revision)}});
        });
      }
    });
  });
}

void App::recentSection(const ui::Context& ctx, const appstate::TeamView& team) {
  const palette& p = colors(ctx);
  const std::vector<zibapi::RecentPick> picks =
      team.Policy->Recent ? unusualPicks(*team.Policy->Recent) : std::vector<zibapi::RecentPick>{};
  seatSection(ctx, locales::TeamRecent(), locales::TeamRecentNote(), [&] {
    // The condition is the whole of the "or": three picks or fewer are shown in full, and so is a
    // longer list once unfolded. Five picks give 3 rows while folded and 5 after.
    const size_t shown = picks.size() <= 3 || teamMore["recent"] ? picks.size() : 3;
    for (size_t i = 0; i < shown; ++i) {
      if (i > 0) navRule(ctx);
      const pickLine words = recentPickLine(team, picks[i]);
      ui::Column(ctx).FillWidth().Padding({9, 14}).Gap(3).Children([&] {
        ui::Text(ctx, words.line).FontSize(12.5f).TextColor(p.ink).LineHeight(1.4f);
        if (!words.reasons.empty()) {
          ui::Text(ctx, words.reasons).FontSize(12).TextColor(p.ink3).LineHeight(1.4f);
        }
      });
    }
    // Must agree with the limit of three above. From four picks on there is something to hide, and
    // the number in the button, the size less 3, is at least 1; for five it offers 2 more.
    if (picks.size() < 4) return;
    navRule(ctx);
    ui::Row(ctx).FillWidth().Padding({6, 8}).Children([&] {
      teamMoreToggle(ctx, "recent", locales::TeamMore(static_cast<int64_t>(picks.size()) - 3),
                     locales::TeamRecentAll());
    });
  });
}

}  // namespace kuvo::mac
