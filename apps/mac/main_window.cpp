// The main window: made once, hidden rather than closed outside a quit, and
// its view, which shows either one full-window gate or the three columns
// under the engine's alert bars.

#include <utility>

#include "apps/mac/app.h"
#include "apps/mac/palette.h"
#include "orvo/app.h"
#include "orvo/events.h"
#include "orvo/ui/view.h"
#include "orvo/window/window.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::Connection;

// An unfilled slot draws nothing and is named through absent; calling the empty std::function
// would throw in the middle of a frame.
void draw(const plainView& view, const ui::Context& ctx, std::string_view name) {
  if (view) return view(ctx);
  absent(name);
}

void draw(const pageView& view, const ui::Context& ctx, const appstate::Snapshot& snap,
          std::string_view name) {
  if (view) return view(ctx, snap);
  absent(name);
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

}  // namespace

// Repeated calls keep the first window: the test of win and its assignment happen under one lock,
// so two callers cannot both make one. The handlers are attached through `made` after the lock is
// released.
void App::createMainWindow() {
  std::shared_ptr<orvo::Window> made;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (win) return;
    orvo::WindowOptions o;
    o.Title = "Kuvo";
    o.Width = 1120;
    o.Height = 740;
    o.MinWidth = 900;
    o.MinHeight = 600;
    o.StateKey = "main";
    o.Content = std::make_shared<ui::Content>(ui::View([this](ui::Context& c) { mainView(c); }));
    win = orvo::NewWindow(std::move(o));
    made = win;
  }
  auto hidden = [this] {
    terminalHidden = true;
    if (parts.showNoTerminal) parts.showNoTerminal();
    if (parts.hideApp) parts.hideApp();
  };
  made->OnHide(hidden);
  made->OnFocus([this] { setSettingsFront(false); });
  made->OnShow([this] {
    terminalHidden = false;
    invalidateWindows();
    if (!parts.refreshTodos) return absent("State::RefreshTodos");
    run([this] { parts.refreshTodos(context()); });
  });
  made->OnMinimize(hidden);
  made->OnRestore([this] {
    terminalHidden = false;
    invalidateWindows();
  });
  // Outside a quit the default is prevented and the window hidden, so its content and handlers
  // survive for openMain. During a quit the early return lets the close go through; preventing it
  // there would keep the window alive.
  made->OnClose([this](orvo::CloseEvent& e) {
    if (parts.hideApp) parts.hideApp();
    if (quittingNow()) return;
    e.PreventDefault();
    if (parts.showNoTerminal) parts.showNoTerminal();
    if (std::shared_ptr<orvo::Window> w = mainWindow()) w->Hide();
  });
}

// Show brings back a hidden window and Restore a minimized one; both run because the window may be
// in either state, and Focus comes last, when there is something on screen to focus.
void App::openMain() {
  std::shared_ptr<orvo::Window> w = mainWindow();
  if (!w) {
    createMainWindow();
    w = mainWindow();
  }
  w->Show();
  w->Restore();
  w->Focus();
}

// The selection goes through uiUpdate with or without a desktop; clearing the notifications and
// opening the window happen just with one.
void App::openNotificationPage(std::function<void()> select) {
  if (desktop) {
    if (parts.clearNotifications) {
      parts.clearNotifications();
    } else {
      absent("clearNotifications");
    }
    openMain();
  }
  uiUpdate(std::move(select));
}

void App::focusCard(int64_t eventID) {
  if (eventID < 1) return;
  openMain();
  // The card is looked up again in a fresh snapshot when the update runs, since it may have been
  // settled after the click. If it is gone, focusEventID and the selection stay as they were.
  uiUpdate([this, eventID] {
    appstate::Snapshot snap = state->Snapshot();
    for (const appstate::Card& card : snap.Pending) {
      if (card.Item.EventID != eventID) continue;
      focusEventID = eventID;
      if (parts.selectCard) {
        parts.selectCard(card);
      } else {
        absent("selectCard");
      }
      break;
    }
  });
  stateChanged();
}

// Takes the first match in order: fixed prefixes, then the task hook (0 means none), the session
// hook (empty means none), and cards last. An id that matches nothing leaves the window as it is.
void App::notificationClicked(const std::string& id) {
  if (startsWith(id, "zib-test:") || startsWith(id, "circle:")) {
    return openNotificationPage([] {});
  }
  if (startsWith(id, "zib-chat:")) {
    return openNotificationPage([this] { sel = "chat"; });
  }
  if (int64_t task = parts.notifiedTask ? parts.notifiedTask(id) : 0; task > 0) {
    return openNotificationPage([this, task] {
      // Without the hook the selection is set directly: task 7 becomes "task:7", which rightPane
      // sends to the task detail.
      if (parts.selectTask) return parts.selectTask(task);
      sel = "task:" + std::to_string(task);
    });
  }
  if (std::string session = parts.notifiedSession ? parts.notifiedSession(id) : "";
      !session.empty()) {
    if (parts.clearNotifications) parts.clearNotifications();
    openMain();
    if (parts.showSession) parts.showSession(session);
    return;
  }
  if (!parts.notifiedTask || !parts.notifiedSession) absent("task and session notifications");
  if (startsWith(id, "zib-card:")) {
    if (parts.clearNotifications) parts.clearNotifications();
    // The rest after the prefix is the card's key: "zib-card:a:ap-1" gives "a:ap-1". The pending
    // card with that key supplies the event id for focusCard; with no such card the window just
    // opens.
    std::string key = id.substr(std::string_view("zib-card:").size());
    appstate::Snapshot snap = state->Snapshot();
    for (const appstate::Card& card : snap.Pending) {
      if (card.Key() == key) return focusCard(card.Item.EventID);
    }
    openMain();
  }
}

// One snapshot serves the whole build, so the gate and the columns cannot disagree about the
// state. Completions are observed before the gate is asked, and drafts are kept after it, so both
// happen while a gate covers the window too.
void App::mainView(const ui::Context& ctx) {
  frames.draw(clock->Now());
  imageFrame++;
  usePalette(ctx);
  appstate::Snapshot snap = state->Snapshot();
  if (parts.observeCompletions) parts.observeCompletions(snap);
  if (!gate(ctx, snap)) columns(ctx, snap);
  // What runs when the build ends.
  if (!settingsFront && parts.reportModals) parts.reportModals(ctx);
  keepDrafts();
  if (parts.trimImages) parts.trimImages();
}

void App::columns(const ui::Context& ctx, const appstate::Snapshot& snap) {
  ui::Column(ctx).FillWidth().FillHeight().Children([&] {
    alertBars(ctx, snap);
    ui::Row(ctx).FillWidth().Grow(1).Children([&] {
      draw(parts.navColumn, ctx, snap, "navColumn");
      rightPane(ctx, snap);
      draw(parts.sidePane, ctx, "side pane");
    });
  });
  draw(parts.navResizer, ctx, "navResizer");
  draw(parts.shortcuts, ctx, snap, "shortcuts");
  if (parts.expireFindSpot) parts.expireFindSpot(ctx);
  draw(parts.findModal, ctx, "findModal");
  draw(parts.previewModal, ctx, "previewModal");
  // Runs on each build with the columns showing and settings closed, not once at the closing, so
  // the hook has to bear repeated calls.
  if (!settingsOpen) {
    if (parts.cancelSkillPlan) {
      parts.cancelSkillPlan();
    } else {
      absent("State::CancelSkillPlan");
    }
  }
  if (!settingsFront) draw(parts.questionModal, ctx, "question modal");
}

// Returns true when a gate has taken the whole window, and the caller then skips the columns. The
// order is the priority: agreement, setup, sign-in, then the engine's connection, so an unpaired
// Mac without an agreement shows the agreement first.
bool App::gate(const ui::Context& ctx, const appstate::Snapshot& snap) {
  auto replace = [&] {
    if (parts.hideApp) parts.hideApp();
  };
  if (parts.agreementNeeded && parts.agreementNeeded()) {
    replace();
    dropMainQuestion();
    draw(parts.agreementView, ctx, "agreement view");
    return true;
  }
  if (parts.setupShown && parts.setupShown(snap)) {
    replace();
    dropMainQuestion();
    draw(parts.setupView, ctx, snap, "setupView");
    return true;
  }
  // Without an account state nobody counts as signed out, and the sign-in gate never shows.
  bool out = cloud && !cloud->hasSession();
  // exchange stores the new value and returns the old one, so the tray title is refreshed on the
  // build where the value flips and not on every frame after it.
  if (signedOut.exchange(out) != out && parts.refreshTrayTitle) parts.refreshTrayTitle();
  if (out) {
    replace();
    if (asking) {
      // The callback is moved out and the question cleared before the answer is given, so a new
      // question asked from inside the callback is not wiped afterwards.
      std::function<void(bool)> answer = std::move(asking);
      asking = nullptr;
      askingOpen = false;
      answer(false);
    }
    draw(parts.signInGate, ctx, "signInGate");
    return true;
  }
  switch (snap.Connection) {
    case Connection::Starting:
      replace();
      dropMainQuestion();
      ui::Column(ctx).FillWidth().FillHeight().Background(colors(ctx).ground);
      return true;
    case Connection::Unpaired:
    case Connection::Waiting:
    case Connection::Expired:
      replace();
      dropMainQuestion();
      draw(parts.pairingView, ctx, snap, "pairingView");
      return true;
    case Connection::Disabled:
      replace();
      dropMainQuestion();
      draw(parts.lockedView, ctx, snap, "lockedView");
      return true;
    // A connection that is being made or remade keeps the columns up, so a short interruption does
    // not take the page away.
    case Connection::Connecting:
    case Connection::Online:
    case Connection::Reconnecting:
      return false;
  }
  return false;
}

void App::alertBars(const ui::Context& ctx, const appstate::Snapshot& snap) {
  if (!snap.Alerts || snap.Alerts->empty()) return;
  palette p = colors(ctx);
  for (const zibapi::Alert& alert : *snap.Alerts) {
    // Just "warn" is amber; an unknown level gets the danger colour rather than a milder one.
    ui::Color ground = alert.Level == "warn" ? p.amber : p.danger;
    ui::Column(ctx).FillWidth().Padding({8, 16}).Gap(2).Background(ground).Children([&] {
      ui::Text(ctx, alert.Title).Bold().FontSize(13).TextColor(p.onAccent);
      ui::Text(ctx, alert.Fix).FontSize(12).TextColor(p.onAccent);
    });
  }
}

void App::rightPane(const ui::Context& ctx, const appstate::Snapshot& snap) {
  // Comes before sel is read, so a selection changed here already shows in this build.
  if (parts.followApps) parts.followApps();
  ui::Column(ctx).Grow(1).FillHeight().Children([&] {
    if (startsWith(sel, "app:")) return draw(parts.appPane, ctx, "appPane");
    if (startsWith(sel, "session:"))
      return draw(parts.ownerSessionPane, ctx, snap, "ownerSessionPane");
    if (startsWith(sel, "review:")) return draw(parts.reviewPane, ctx, snap, "reviewPane");
    if (sel == "highlights") return draw(parts.highlightsPane, ctx, snap, "highlightsPane");
    if (sel == "chat") return draw(parts.chatPane, ctx, snap, "chatPane");
    if (startsWith(sel, "task:")) return draw(parts.taskDetail, ctx, snap, "taskDetail");
    // The fallback for a selection without a match above, such as "new" or an empty one.
    draw(parts.newTaskPane, ctx, snap, "newTaskPane");
  });
}

}  // namespace kuvo::mac
