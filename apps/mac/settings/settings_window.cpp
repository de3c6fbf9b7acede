// The settings window: one window however often it is asked for, made on a
// background task under settingsMake; which of the application's windows is
// in front decides where the shared dialogs are drawn.

#include <algorithm>

#include "apps/mac/locales/messages.h"
#include "apps/mac/settings/settings_nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "orvo/app.h"
#include "orvo/ui/api/view.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/startup.h"
#include "orvo/ui/host/host.h"
#include "orvo/window/window.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Opens, draws and closes the settings window, passing control between UI updates, background
// tasks and the main thread. openSettings changes the tab state through uiUpdate and then queues
// the window work with run; that task holds settingsMake across look-up and creation, while mu
// guards just the settingsWin pointer. Frames enter through settingsView, which draws either the
// sign-in gate or settingsPane. Closing goes through closeSettings to the window's OnClosed
// handler, which resets the flags.
void App::openSettings() {
  uiUpdate([this] {
    settingsTab = "ais";
    selectSettings();
  });
  showSettingsWindow();
}

void App::showSettingsWindow() {
  // Without a desktop no window is made, yet openSettings has already set the flags; closeSettings
  // then clears them itself.
  if (!desktop) return;
  run([this] {
    // Held for the whole task: a second open waits here, then finds the first one's window in
    // settingsWin and only shows and focuses it. mu cannot do this, since it is released between
    // look-up and creation.
    std::lock_guard<std::mutex> making(settingsMake);
    std::shared_ptr<orvo::Window> w;
    {
      std::lock_guard<std::mutex> lock(mu);
      w = settingsWin;
    }
    if (!w) {
      orvo::WindowOptions o;
      o.Title = locales::SettingsWindowTitle();
      o.Width = 900;
      o.Height = 680;
      o.MinWidth = 720;
      o.MinHeight = 480;
      o.TitleBarStyle = "hidden";
      o.StateKey = "settings";
      o.Content =
          std::make_shared<ui::Content>(ui::View([this](ui::Context& c) { settingsView(c); }));
      w = orvo::NewWindow(std::move(o));
      {
        std::lock_guard<std::mutex> lock(mu);
        settingsWin = w;
      }
      w->OnFocus([this] { setSettingsFront(true); });
      // The handler holds the window weakly, because a shared pointer stored in the window's own
      // handler would keep the window alive.
      w->OnClosed([this, made = std::weak_ptr<orvo::Window>(w)] {
        {
          std::lock_guard<std::mutex> lock(mu);
          // The pointer is dropped only if it still names the window that closed, so a late close
          // cannot clear a newer one.
          if (settingsWin == made.lock()) settingsWin.reset();
        }
        uiUpdate([this] {
          settingsOpen = false;
          settingsFront = false;
          settingsListShown.clear();
        });
        invalidateWindows();
      });
    }
    // Both calls capture w by value, which keeps the window alive until they have run on the main
    // thread.
    orvo::App().onMain([w] { w->Show(); });
    orvo::App().onMain([w] { w->Focus(); });
  });
}

void App::selectSettings() {
  settingsOpen = true;
  settingsFront = true;
  const base::Context ctx = context();
  run([this, ctx] { state->RefreshTeam(ctx); });
  run([this, ctx] { state->RefreshSeatStatus(ctx); });
  run([this, ctx] { state->RefreshSeats(ctx); });
  run([this, ctx] { state->RefreshStandby(ctx); });
  run([this, ctx] { state->RefreshZevPool(ctx); });
  refreshAccounts(ctx);
  refreshCloudUsers(false);
  // The AI tab's own refreshes are among those above.
  if (settingsTab != "ais") refreshSettingsTab(settingsTab);
}

// Keys without a branch, such as "appearance" and "feedback", need no refresh and fall through.
void App::refreshSettingsTab(const std::string& key) {
  const base::Context ctx = context();
  if (key == "ais") {
    run([this, ctx] { state->RefreshTeam(ctx); });
    refreshAccounts(ctx);
  } else if (key == "skills") {
    run([this, ctx] { state->RefreshSkills(ctx); });
  } else if (key == "devices") {
    refreshCloud();
  } else if (key == "permissions") {
    run([this, ctx] { state->CheckPrivacy(ctx); });
  } else if (key == "cloud-users") {
    refreshInvites();
  }
}

// With a window the flags are left to OnClosed; without one nothing would call that handler, so
// they are cleared here.
void App::closeSettings() {
  std::shared_ptr<orvo::Window> w;
  {
    std::lock_guard<std::mutex> lock(mu);
    w = settingsWin;
  }
  if (w) {
    orvo::App().onMain([w] { w->Close(); });
    return;
  }
  settingsOpen = false;
  settingsFront = false;
}

void settingsTitleBar(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  const float height = std::max(ctx.TitleBar().Height, 38.0f);
  ui::Row(ctx)
      .FillWidth()
      .Height(height)
      .Shrink(0)
      .AlignItems(ui::kAlignStretch)
      .DragWindow()
      .Children([&] {
        ui::Box(ctx).Width(184).Background(p.nav);
        ui::Box(ctx).Width(1).Background(p.line);
        ui::Box(ctx).Grow(1);
      });
}

void App::settingsView(const ui::Context& ctx) {
  relativeTurn.reset();
  const palette p = usePalette(ctx);
  // One snapshot serves the whole frame, so the pane and the skill plan check below see the same
  // state.
  const appstate::Snapshot snap = state->Snapshot();
  ui::Column(ctx).Fill().Background(p.ground).Children([&] {
    settingsTitleBar(ctx);
    if (cloud && !cloud->hasSession()) {
      if (asking) {
        // The answer is moved out and the question cleared before the call, so a callback that
        // asks something new does not have its question wiped, and no later frame answers twice.
        std::function<void(bool)> answer = std::move(asking->answer);
        asking.reset();
        askingOpen = false;
        if (answer) answer(false);
      }
      signInGate(ctx);
    } else {
      settingsPane(ctx, snap);
    }
  });
  if (settingsFront) {
    sharedModals(ctx);
    reportModals(ctx);
  }
  if (settingsTab == "skills") {
    skillDetailModal(ctx);
    skillConfirmModal(ctx);
  } else {
    skills.detail.clear();
    // This branch runs on each frame of the other tabs; the check limits the cancel to frames that
    // still see a plan.
    if (snap.Skills.Plan) state->CancelSkillPlan();
  }
  ctx.OnWindowShortcut(orvo::platform::ModNone, orvo::platform::KeyEscape, [this] {
    bool closed = false;
    for (auto& [key, open] : modelMenus) {
      // The loop does not stop at the first open menu: one Escape closes them all, and the window
      // closes only when none was open.
      closed = closed || open;
      open = false;
    }
    if (!closed) closeSettings();
  });
  askTurnFrame(ctx);
}

// "ais" must stay first, because settingsPane falls back to index 0.
std::vector<std::string> settingsTabs(bool usersShown, bool reports) {
  std::vector<std::string> keys = {"ais", "skills", "devices", "permissions", "appearance"};
  if (usersShown) keys.push_back("cloud-users");
  if (reports) keys.push_back("feedback");
  return keys;
}

void App::settingsPane(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  const std::vector<std::string> keys = settingsTabs(cloudUsers.shown, !reports.empty());
  auto at = std::find(keys.begin(), keys.end(), settingsTab);
  // A key that is not offered is drawn as index 0 while settingsTab keeps its value: with
  // "cloud-users" stored and the page hidden, key becomes "ais".
  const int current = at == keys.end() ? 0 : static_cast<int>(at - keys.begin());
  const std::string& key = keys[static_cast<size_t>(current)];
  int chosen = current;
  ui::Row(ctx).Grow(1).FillWidth().AlignItems(ui::kAlignStretch).Children([&] {
    settingsSidebar(ctx, keys, &chosen);
    ui::Box(ctx).Width(1).FillHeight().Background(p.line);
    // The Skills and Devices tabs list what the user's history makes long:
    // their scroller is the toolkit's virtualised list, with the heading and
    // the other sections as its rows. A tab opens at its top, never at the
    // offset it or another tab was read down to.
    if (key == "skills" || key == "devices") {
      ui::ListState& list = key == "skills" ? skillsTabList : devicesTabList;
      if (settingsListShown != key) list.ScrollTo(0, ui::kAlignStart);
      settingsListShown = key;
      if (key == "skills") {
        skillsList(ctx, snap.Skills);
      } else {
        devicesList(ctx, snap);
      }
      // Leaves only this lambda; the check of chosen after the row still runs for these two tabs.
      return;
    }
    // Forgetting the list means that going from Skills to Appearance and back scrolls Skills to
    // its top again.
    settingsListShown.clear();
    // Keyed by the tab, the pane's scroll state is the tab's own.
    ui::Context keyed = ctx;
    keyed.Key("settings:" + key);
    ui::Scroll(keyed).Grow(1).Padding({4, 28, 28, 28}).Children([&] {
      ui::Column(ctx).FillWidth().MaxWidth(640).Margin({0, ui::Auto}).Gap(22).Children([&] {
        settingsHeading(ctx, key);
        if (key == "ais") {
          aisTab(ctx, snap);
        } else if (key == "permissions") {
          permissionsTab(ctx, snap.Privacy ? *snap.Privacy : std::vector<appstate::Privacy>{});
        } else if (key == "appearance") {
          appearanceTab(ctx);
        } else if (key == "cloud-users") {
          invitesSection(ctx);
          cloudUsersTab(ctx);
        } else if (key == "feedback") {
          feedbackTab(ctx);
        }
      });
    });
  });
  // The switch waits until the pane is built, so one pass never mixes two tabs, and the refresh
  // runs once per change.
  if (chosen == current || chosen < 0 || chosen >= static_cast<int>(keys.size())) return;
  settingsTab = keys[static_cast<size_t>(chosen)];
  refreshSettingsTab(settingsTab);
}

void App::settingsButton(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  ui::Element b = ui::ButtonBase(ctx);
  b.Label(locales::SettingsTitle()).Tooltip(locales::SettingsShortcut()).Padding({5}).Radius({6});
  Color ink = p.ink2;
  if (settingsOpen) {
    b.Background(p.accentSoft);
    ink = p.accent;
  } else if (b.Hovered()) {
    b.Background(p.card2);
    ink = p.ink;
  }
  b.Children([&] { ui::Icon(ctx, &icons().gear).FontSize(15).TextColor(ink); });
  if (b.Clicked()) openSettings();
}

}  // namespace kuvo::mac
