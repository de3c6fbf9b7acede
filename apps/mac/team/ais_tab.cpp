// The AIs tab: the errors of the last changes, the current roles, the AI
// sources in their groups with the account pool beside the source that
// offers it, the account notes and cards, then how work is split.

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/ais.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Lays out the whole tab from one snapshot: errors first, then a summary, the grouped sources, the
// account parts and the split settings. The groups and the pool's place are worked out once per
// frame before any source is drawn, and the sources lambda uses both while it walks a group. Team
// data, accounts and policy arrive separately, so each part tests for its own data and is left
// out, or replaced by a loading line, until it is there.
void App::aisTab(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  const appstate::AccountsView& accounts = snap.Accounts;
  const zibapi::AccountsResponse* reply = accounts.List.get();
  bool simple = aiSimple(snap.Team, !reports.empty());
  ui::Column(ctx).FillWidth().Gap(18).Children([&] {
    for (const std::string* err : {&snap.Team.Error, &accounts.Error, &snap.SeatError}) {
      if (!err->empty()) ui::Text(ctx, *err).FontSize(13).TextColor(p.danger);
    }
    if (snap.Team.Policy != nullptr) splitSummary(ctx, simple, snap);
    // Until the sources are known the pool section goes after the loading line, unless the pool
    // program is missing. Once they are known, the chosen spot takes over.
    bool poolPending = !snap.ZevPool.Missing;
    if (snap.Team.AIs == nullptr) {
      teamText(ctx, locales::AisLoading());
    } else {
      aiGroupLists groups = aiGroups(snap);
      // These flags share their keys with the fold rows below, so the place is chosen to match
      // which groups are open.
      poolSpot spot =
          poolPlacement(groups, teamMore["free"], teamMore["idle"], snap.ZevPool.Missing);
      poolPending = spot.at == poolSpot::place::afterGroups;
      auto sources = [&](int group, const std::vector<zibapi::AISource>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
          const zibapi::AISource& source = list[i];
          seatSection(ctx, source.Label, "", [&] {
            aiSourceRow(ctx, reply, accounts.Working, accounts.Error, snap, source);
            for (const zibapi::AIModel& model :
                 source.Models.value_or(std::vector<zibapi::AIModel>{})) {
              navRule(ctx);
              aiModelRow(ctx, snap, source, model);
            }
          });
          // The indexes fit because the spot was computed from these same lists. Group 0 with
          // source 1 draws the pool right after the second source of the first group.
          if (spot.at == poolSpot::place::afterSource && spot.group == group && spot.source == i) {
            zevPoolSection(ctx, snap.ZevPool);
          }
        }
      };
      ui::Text(ctx, locales::AisMine()).FontSize(15).Bold().TextColor(p.inkStrong);
      sources(0, groups.mine);
      // The emptiness test comes first so that an empty group draws no fold row at all. The number
      // in the row counts models, not sources.
      if (!groups.free.empty() &&
          foldRow(ctx, "free", locales::AisFreeGroup(),
                  locales::AisGroupCount(aiCount(groups.free), locales::AisFreeNote()))) {
        sources(1, groups.free);
      }
      if (!groups.idle.empty() &&
          foldRow(ctx, "idle", locales::AisIdleGroup(),
                  locales::AisGroupCount(aiCount(groups.idle), locales::AisIdleNote()))) {
        sources(2, groups.idle);
      }
    }
    // True here means no source took the section in, which keeps it from being drawn twice.
    if (poolPending) zevPoolSection(ctx, snap.ZevPool);
    if (reply != nullptr) {
      bool busy = !accounts.Working.empty();
      // Login may be absent, so it is tested before its State is read.
      bool signingIn = reply->Login && reply->Login->State == "running";
      if (reply->Restarting) teamText(ctx, locales::AisSaved());
      if (signingIn) teamText(ctx, locales::AisSigningIn());
      if (reply->Login && reply->Login->State == "failed")
        teamText(ctx, locales::AisSignInFailed());
      if (reply->Dispatch && reply->Dispatch->Needed) dispatchCard(ctx, *reply->Dispatch, busy);
      accountAdd(ctx, *reply, busy, signingIn);
    }
    if (snap.Team.Policy != nullptr) {
      howToSplit(ctx, snap.Team, simple);
      // The simple form, one subscription account with reports set up, leaves out the advanced
      // part.
      if (!simple) teamAdvanced(ctx, snap.Team);
    }
  });
}

}  // namespace kuvo::mac
