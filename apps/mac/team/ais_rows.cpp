// One AI source of the AIs tab and its models: the source's kind, quotas,
// pause switch, credits choice and managed account, and each model's cost,
// state, job, last work and seat. Every change goes to the engine through
// the state model's one-at-a-time team or account change.

#include <string>

#include "apps/mac/account/accounts.h"
#include "apps/mac/internal/zibapi/record_values.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_model.h"
#include "apps/mac/team/ais.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/team/team.h"
#include "apps/mac/team/team_lanes.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/settings_rows.h"
#include "apps/mac/widgets/widgets.h"
#include "base/json.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Draws one AI source with its controls, the actions of its account, and one model with its seat.
// aiSourceRow finds the source's account in the accounts reply and, once the manage part is open,
// hands it to aiAccountActions; aiModelRow stands apart and is called per model. Rows draw from
// the snapshot and keep no copy of engine state, so a click sends a request through changeTeam,
// confirmAccount or run. What stays between frames is accountForm, aiManage and teamMore. The two
// small helpers turn values into raw JSON for the request bodies.
zibapi::RawJSON aisJSON(std::string_view text) {
  return {base::EncodeJSON(base::Json(std::string(text))).value_or("\"\"")};
}
zibapi::RawJSON aisBool(bool on) { return {on ? "true" : "false"}; }

// Returns a pointer into the reply, so it must not outlive it. Null means there is no reply, no
// account list or no account for this source, and callers have to test for it.
const zibapi::Account* aisAccountOf(const zibapi::AccountsResponse* reply,
                                    const zibapi::AISource& source) {
  if (reply == nullptr || !reply->Accounts) return nullptr;
  for (const zibapi::Account& a : *reply->Accounts) {
    // Account sources carry the account's name behind a prefix: the account "work" belongs to the
    // source "account:work".
    if ("account:" + a.Name == source.ID) return &a;
  }
  return nullptr;
}

}  // namespace

void App::aiSourceRow(const ui::Context& ctx, const zibapi::AccountsResponse* reply,
                      const std::string& working, const std::string& accountError,
                      const appstate::Snapshot& snap, const zibapi::AISource& source) {
  (void)accountError;  // shown at the top of the tab
  const palette& p = colors(ctx);
  // Either a running team change or a running account change locks the controls, since both kinds
  // start from this row.
  bool busy = snap.Team.Busy || !working.empty();
  const zibapi::Account* account = aisAccountOf(reply, source);
  ui::Column(ctx).FillWidth().Padding({12, 14}).Gap(8).Children([&] {
    ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
      std::string kind = source.Kind == "account" ? locales::AisAccountVendor(source.Vendor)
                                                  : locales::AisToolVendor(source.Vendor);
      if (source.Kind == "account" && account != nullptr) kind = accountKindText(*account);
      ui::Text(ctx, kind).FontSize(13).TextColor(p.ink2).Grow(1);
      if (source.Paused) teamText(ctx, locales::AisPaused());
      bool on = !source.Paused;
      ui::Element toggle = ui::Switch(ctx, &on);
      toggle.Label(locales::AisSourceToggle(source.ID)).Disabled(busy);
      // The switch shows the reverse of Paused, so on equals Paused only after a flip. With Paused
      // false, on starts true; a flip makes it false, and the request then carries paused = true.
      if (toggle.Changed() && on == source.Paused) {
        // Pausing moves the source into the idle group, so that group's fold is opened to keep the
        // row in sight.
        teamMore["idle"] = true;
        changeTeam("POST", "/app/ais/pause",
                   {{"source", aisJSON(source.ID)}, {"paused", aisBool(!on)}});
      }
    });
    for (const zibapi::QuotaWindow& q : source.Quota.value_or(std::vector<zibapi::QuotaWindow>{})) {
      // One reading of the clock serves the text and both redraw times, so the line and its next
      // redraw are worked out from the same moment.
      const base::TimePoint at = now();
      teamText(ctx, quotaLine(q, source.QuotaAt, at));
      redrawAt(quotaTextTurn(q, at));
      redrawAt(quotaAgeTurn(source.QuotaAt, at));
    }
    if (source.Kind == "tool") {
      ui::Row(ctx).Gap(8).Children([&] {
        const std::pair<const char*, std::string> chips[] = {
            {"free-only", locales::AisFreeOnly()}, {"credits-ok", locales::AisAllowCredits()}};
        for (const auto& [key, text] : chips) {
          // An empty CreditsMode shows as "credits-ok", so one of the two chips is lit before a
          // choice was ever stored. The string_view makes the test compare characters instead of
          // the addresses of two C strings.
          bool picked = source.CreditsMode == key ||
                        (std::string_view(key) == "credits-ok" && source.CreditsMode.empty());
          ui::Element chip = pickChip(ctx, text, picked);
          chip.Label(text + " " + source.ID).Disabled(busy || source.Paused);
          if (chip.Clicked()) {
            changeTeam("POST", "/app/ais/preferences",
                       {{"source", aisJSON(source.ID)}, {"creditsMode", aisJSON(key)}});
          }
        }
      });
    }
    // An empty renaming means no rename is under way. While one is, the source's manage part is
    // forced open, whatever aiManage says, so the form stays reachable.
    bool renamingHere =
        !accountForm.renaming.empty() && "account:" + accountForm.renaming == source.ID;
    bool expanded = aiManage[source.ID] || renamingHere;
    ui::Element manage = quietButton(ctx, locales::AisManage() + (expanded ? " ⌄" : " ›"));
    manage.Label(locales::AisManageSource(source.Label));
    if (manage.Clicked()) {
      aiManage[source.ID] = !expanded;
      // Folding must also end the rename; otherwise renamingHere would open the part again on the
      // next frame.
      if (expanded) accountForm.renaming.clear();
    }
    // This leaves only the lambda of the column, so the account actions below are neither drawn
    // nor able to act while folded.
    if (!expanded) return;
    // The checkbox edits a local copy, because the snapshot is read-only here. The shown value
    // changes for good once a later snapshot carries the new Trusted.
    bool trusted = source.Trusted;
    ui::Element privateBox = ui::Checkbox(ctx, &trusted, locales::AisPrivate());
    privateBox.Label(locales::AisPrivateSource(source.Label)).Disabled(busy || source.Paused);
    if (privateBox.Changed() && trusted != source.Trusted) {
      changeTeam("POST", "/app/ais/preferences",
                 {{"source", aisJSON(source.ID)}, {"trusted", aisBool(trusted)}});
    }
    teamText(ctx, locales::AisPrivateDetail());
    bool signingIn = reply != nullptr && reply->Login && reply->Login->State == "running";
    // Stays false for a tool source, for a missing reply and for an account the reply doesn't
    // list; the note after the loop then takes the place of the actions.
    bool any = false;
    if (reply != nullptr && reply->Accounts) {
      for (const zibapi::Account& a : *reply->Accounts) {
        if ("account:" + a.Name != source.ID) continue;
        any = true;
        // signingIn is true only when Login is set, which makes the access to Login->Name valid.
        // The account being signed in is locked whole; the others lose just their sign-in button.
        bool disabled = busy || (signingIn && reply->Login->Name == a.Name);
        aiAccountActions(ctx, disabled, signingIn, a);
      }
    }
    if (!any) teamText(ctx, locales::AisToolSource());
  });
}

void App::aiAccountActions(const ui::Context& ctx, bool disabled, bool signingIn,
                           const zibapi::Account& account) {
  // An account that is the main one or holds at least one seat can't be deleted from here; the
  // last line of the method tells the user so.
  bool inUse = account.Main || (account.Seats && !account.Seats->empty());
  if (accountForm.renaming == account.Name) {
    ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      fieldInput(ctx, &accountForm.renameText, locales::AisSourceName())
          .Label(locales::AisSourceName())
          .Grow(1)
          .Disabled(disabled);
      // The trimmed text is both tested and sent: "  Work " is saved as "Work", and a name of
      // blanks alone keeps the button disabled.
      std::string name(base::TrimSpace(accountForm.renameText));
      ui::Element save = primaryButton(ctx, locales::AisSaveName());
      save.Disabled(disabled || name.empty());
      if (save.Clicked()) {
        accountForm.renaming.clear();
        // The task holds its own copies of both names, so it depends neither on this frame's
        // account record nor on the form text, which may change after the click.
        run([this, account = account.Name, name] {
          state->RenameAccount(context(), account, name);
        });
      }
      if (outlineButton(ctx, locales::CommonCancel()).Clicked()) accountForm.renaming.clear();
    });
  }
  ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Element rename = quietButton(ctx, locales::AisRename());
    rename.Label(locales::AisRenameSource(account.Label)).Disabled(disabled);
    if (rename.Clicked()) {
      // The form is tied to the account by Name, the key used in requests, while the field starts
      // with Label, the text the user sees.
      accountForm.renaming = account.Name;
      accountForm.renameText = account.Label;
    }
    if (account.Kind == "chatgpt" && !account.Local) {
      ui::Element again = quietButton(ctx, locales::AisSignInAgain());
      again.Label(locales::AisSignInSource(account.Label)).Disabled(disabled || signingIn);
      if (again.Clicked()) {
        confirmAccount("login", locales::AisSignInAgain(), locales::AisSignInDetail(),
                       locales::AisSignIn(), account);
      }
    }
    ui::Element remove = dangerTextButton(ctx, locales::CommonDelete());
    remove.Label(locales::AisDeleteSourceName(account.Label)).Disabled(disabled || inUse);
    if (remove.Clicked()) {
      confirmAccount("remove", locales::AisDeleteSource(), locales::AisDeleteDetail(),
                     locales::CommonDelete(), account);
    }
  });
  // Local is tested first, so a local account of kind "claude" gets the local note and not the
  // other one.
  if (account.Local) {
    teamText(ctx, locales::AisCodexLogin());
  } else if (account.Kind == "claude") {
    teamText(ctx, locales::AisClaudeLogin());
  }
  if (inUse) teamText(ctx, locales::AisInUse());
}

void App::aiModelRow(const ui::Context& ctx, const appstate::Snapshot& snap,
                     const zibapi::AISource& source, const zibapi::AIModel& model) {
  const palette& p = colors(ctx);
  size_t models = source.Models ? source.Models->size() : 0;
  ui::Column(ctx).FillWidth().Padding({12, 14}).Gap(6).Children([&] {
    ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, model.Label).FontSize(14).Bold().TextColor(p.ink).Grow(1);
      if (snap.SeatSwitching == model.Seat) spinner(ctx);
      tag(ctx, aiCost(model));
      tag(ctx, aiState(model, source));
      // A lone running model needs no switch, as the source's own does the same. A lone model
      // paused by itself does get one, for without it this row would offer no way to resume it.
      if (models > 1 || (model.Paused && !source.Paused)) {
        bool on = !model.Paused && !source.Paused;
        ui::Element toggle = ui::Switch(ctx, &on);
        toggle.Label(locales::AisModelToggle(model.Seat)).Disabled(snap.Team.Busy || source.Paused);
        if (toggle.Changed()) {
          teamMore["idle"] = true;
          // The same path as for a source, but the "seat" key names a single model, so its
          // siblings keep their state.
          changeTeam("POST", "/app/ais/pause",
                     {{"seat", aisJSON(model.Seat)}, {"paused", aisBool(!on)}});
        }
      }
    });
    teamText(ctx, aiJob(model.Seat, snap));
    if (model.Recent) {
      // A title wins over a dispatch. A recent record with neither adds no line.
      if (!model.Recent->Title.empty()) {
        teamText(ctx,
                 locales::AisRecentTask(model.Recent->Title, std::to_string(model.Recent->ID)));
      } else if (model.Recent->Dispatch) {
        const std::string& st = model.Recent->Dispatch->State;
        // States other than these three, an empty one included, read as accepted.
        std::string word = st == "running" ? locales::AisWorking()
                           : st == "done"  ? locales::AisDone()
                           : st == "error" ? locales::AisError()
                                           : locales::AisAccepted();
        teamText(ctx, locales::AisRecentDispatch(word));
      }
    }
    // Seats are matched by name and the search stops at the first hit. A model whose seat isn't in
    // the list simply gets no model menu and no session actions.
    for (const zibapi::Seat& seat : seatList(snap)) {
      if (seat.Name != model.Seat) continue;
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        teamText(ctx, locales::AisChangeModel());
        modelMenu(ctx, snap, seat);
      });
      seatSessionActions(ctx, snap, seat);
      break;
    }
  });
}

}  // namespace kuvo::mac
