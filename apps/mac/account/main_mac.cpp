// The main-Mac rows (which of two Macs is the host, and the switch) and the
// account-pool section (where the free-AI account pool runs, and the switch
// between the home Mac's pool and a temporary one here). The two outside
// programs are run by the state model; these views only draw its views,
// ask, and start the switches on background tasks.

#include <string>
#include <utility>

#include "apps/mac/account/devices.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/settings_rows.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// The first test that holds decides, so this Mac running outranks whatever Main says. With
// ThisRuns false, Main empty and the peer reachable, the row says that neither is the host; with
// the peer out of reach, the text names the peer as well.
std::string mainWord(const appstate::StandbyStatus& s) {
  if (s.ThisRuns) return locales::MainMacThisHost(s.This);
  if (!s.Main.empty()) return s.Main;
  if (s.PeerReachable) return locales::MainMacNeitherHost();
  return locales::MainMacNeitherReachable(s.Peer);
}

// While the peer runs, the question speaks of that and leaves the sync time out even when it is
// known. SyncedAt is looked at only for a peer that is not running.
std::string makeMainDetail(const appstate::StandbyStatus& s) {
  if (s.PeerRuns) return locales::MainMacPeerReturns(s.Peer);
  if (!s.SyncedAt.empty()) return locales::MainMacMakeHostSynced(s.Peer, s.SyncedAt);
  return locales::MainMacMakeHostLatest(s.Peer);
}

// Tests the same conditions in the same order as mainMacOffer, so the note fits the button beside
// it. A case added to one needs its match in the other.
std::string mainMacNote(const appstate::StandbyStatus& s, bool switching) {
  if (switching) return locales::MainMacSwitchingHost();
  if (!s.ThisRuns) return locales::MainMacTakeOverNote(s.Peer);
  if (s.PeerReachable) return locales::MainMacHostNote();
  return locales::MainMacPeerUnavailable(s.Peer);
}

// Switching comes first, so the row offers no second switch while one runs. Taking over is offered
// even when the peer is out of reach, but handing over needs a peer to hand to: ThisRuns true with
// PeerReachable false gives none.
mainMacAction mainMacOffer(const appstate::StandbyStatus& s, bool switching) {
  if (switching) return mainMacAction::spinner;
  if (!s.ThisRuns) return mainMacAction::makeMain;
  if (s.PeerReachable) return mainMacAction::handOver;
  return mainMacAction::none;
}

std::string zevPoolWord(const appstate::ZevPoolStatus& s) {
  if (s.Mode == "home") return locales::MainMacPoolHome();
  if (s.Mode == "local") return locales::MainMacPoolLocal();
  if (s.Mode == "remote") return locales::MainMacPoolTunnel(s.Host);
  return locales::MainMacPoolUnused();
}

// Without a status a single loading row is drawn and nothing else, not even a Result. The buttons
// change nothing on the spot: they start background tasks, and the rows follow when a later view
// is passed in. The caller decides through refresh whether there is a Refresh button.
void App::mainMacRows(const ui::Context& ctx, const appstate::StandbyView& standby, bool refresh) {
  if (!standby.Status) {
    infoRow(ctx, locales::MainMacCurrentHost(), locales::CommonLoading(), false);
    return;
  }
  const appstate::StandbyStatus& s = *standby.Status;
  const palette& p = colors(ctx);
  ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Column(ctx).Gap(3).Grow(1).Children([&] {
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, locales::MainMacCurrentHost()).FontSize(13).TextColor(p.ink2);
        ui::Text(ctx, mainWord(s)).FontSize(13.5f).TextColor(p.inkStrong);
      });
      ui::Text(ctx, mainMacNote(s, standby.Switching))
          .FontSize(12)
          .TextColor(p.ink3)
          .LineHeight(1.4f);
      if (!s.SyncedAt.empty()) {
        ui::Text(ctx, locales::MainMacSynced(s.Peer, s.SyncedAt)).FontSize(12).TextColor(p.ink3);
      }
    });
    switch (mainMacOffer(s, standby.Switching)) {
      case mainMacAction::spinner:
        spinner(ctx);
        break;
      case mainMacAction::makeMain:
        if (primaryButton(ctx, locales::MainMacMakeHost()).Clicked()) confirmMakeMain(s);
        break;
      case mainMacAction::handOver:
        if (outlineButton(ctx, locales::MainMacHandTo(s.Peer)).Clicked()) confirmHandOver(s);
        break;
      case mainMacAction::none:
        break;
    }
    // The button is built only when the tests before it hold, so during a switch it is absent
    // rather than disabled.
    if (refresh && !standby.Switching && outlineButton(ctx, locales::MainMacRefresh()).Clicked()) {
      run([this] { state->RefreshStandby(context()); });
    }
  });
  if (standby.Result.empty()) return;
  navRule(ctx);
  ui::Text(ctx, standby.Result)
      .FontSize(12.5f)
      .TextColor(standby.Failed ? p.danger : p.ink)
      .LineHeight(1.4f)
      .Selectable()
      .Padding({10, 14});
}

// The status is taken by value because the task can outlive the frame whose view it came from.
// askText returns the user's answer, so its caller waits; that wait belongs on a background task,
// not on the UI thread that draws. The status only words the question, and MakeMain takes nothing
// from it.
void App::confirmMakeMain(appstate::StandbyStatus s) {
  run([this, s = std::move(s)] {
    const bool yes = askText([s] {
      return question{.title = locales::MainMacMakeHost(),
                      .message = locales::MainMacMakeHostQuestion(s.This),
                      .detail = makeMainDetail(s),
                      .yes = locales::MainMacSwitch()};
    });
    if (yes) state->MakeMain(context());
  });
}

// Works as confirmMakeMain does: its own copy of the status, a wait for the answer in the
// background, and no call to the state model without a yes.
void App::confirmHandOver(appstate::StandbyStatus s) {
  run([this, s = std::move(s)] {
    const bool yes = askText([s] {
      return question{.title = locales::MainMacHandOverTitle(),
                      .message = locales::MainMacHandOverQuestion(s.Peer),
                      .detail = locales::MainMacHandOverDetail(s.Peer),
                      .yes = locales::MainMacHandOver()};
    });
    if (yes) state->HandOver(context());
  });
}

// target is the mode to go to, and zevPoolSection passes remote or local. It chooses the wording
// as well: remote asks about going back to s.Host, anything else about using this Mac. The status
// serves the wording alone, while target is what SwitchZevPool receives.
void App::confirmZevPool(appstate::ZevPoolStatus s, std::string target) {
  run([this, s = std::move(s), target = std::move(target)] {
    const bool back = target == "remote";
    const bool yes = askText([s, back] {
      if (back) {
        return question{.title = locales::MainMacSwitchBackHost(s.Host),
                        .message = locales::MainMacSwitchBackQuestion(s.Host),
                        .detail = locales::MainMacSwitchBackDetail(s.Host),
                        .yes = locales::MainMacSwitchBack()};
      }
      return question{.title = locales::MainMacUseThisMac(),
                      .message = locales::MainMacUseLocalQuestion(),
                      .detail = locales::MainMacUseLocalDetail(s.Host),
                      .yes = locales::MainMacUseLocal()};
    });
    if (yes) state->SwitchZevPool(context(), target);
  });
}

void App::zevPoolSection(const ui::Context& ctx, const appstate::ZevPoolView& pool) {
  if (!pool.Status) return;
  const appstate::ZevPoolStatus& s = *pool.Status;
  const palette& p = colors(ctx);
  const bool home = s.Mode == "home";
  const std::string note =
      home ? locales::MainMacPoolHomeNote() : locales::MainMacPoolRemoteNote(s.Host);
  seatSection(ctx, locales::MainMacPoolTitle(), note, [&] {
    infoRow(ctx, locales::MainMacPool(), zevPoolWord(s), false);
    navRule(ctx);
    infoRow(ctx, locales::MainMacStatus(),
            s.Healthy ? locales::MainMacAvailable() : locales::MainMacUnreachable(), false);
    // This return leaves the lambda, not the method, so home is tested again below to keep the
    // switch row away.
    if (home) return;
    navRule(ctx);
    infoRow(ctx, locales::MainMacLocalCopy(),
            s.SyncedAt.empty() ? locales::MainMacAccounts(s.Accounts)
                               : locales::MainMacAccountsCopied(s.Accounts, s.SyncedAt, s.Host),
            false);
  });
  if (home) return;
  ui::Column(ctx).Gap(8).FillWidth().Children([&] {
    navGroup(ctx, [&] {
      ui::Row(ctx).FillWidth().Padding({12, 14}).Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
        // Switching is tested before Mode both here and for the control below, so the two agree: a
        // local pool in the middle of a switch gets the switching line and a spinner, not the
        // button that goes back.
        const std::string line = pool.Switching      ? locales::MainMacSwitchingPool()
                                 : s.Mode == "local" ? locales::MainMacPoolUsingLocal(s.Host)
                                                     : locales::MainMacPoolUsingRemote(s.Host);
        ui::Text(ctx, line).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f).Grow(1);
        if (pool.Switching) {
          spinner(ctx);
        } else if (s.Mode == "local") {
          if (primaryButton(ctx, locales::MainMacSwitchBackHost(s.Host)).Clicked()) {
            confirmZevPool(s, "remote");
          }
        } else if (outlineButton(ctx, locales::MainMacUseThisMac()).Clicked()) {
          confirmZevPool(s, "local");
        }
        if (!pool.Switching && outlineButton(ctx, locales::MainMacRefresh())
                                   .Label(locales::MainMacRefreshPool())
                                   .Clicked()) {
          run([this] { state->RefreshZevPool(context()); });
        }
      });
      if (pool.Result.empty()) return;
      navRule(ctx);
      ui::Text(ctx, pool.Result)
          .FontSize(12.5f)
          .TextColor(p.danger)
          .LineHeight(1.4f)
          .Selectable()
          .Padding({10, 14});
    });
  });
}

}  // namespace kuvo::mac
