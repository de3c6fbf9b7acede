// The main window: made once, hidden rather than closed outside a quit, and
// its view, which shows either one full-window gate or the three columns
// under the engine's alert bars.

#include <algorithm>
#include <memory>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "orvo/app.h"
#include "orvo/events.h"
#include "orvo/ui/api/view.h"
#include "orvo/window/window.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::Connection;

bool startsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

// The most of the window's height the engine's alert bars take together.
constexpr float kAlertBarsShare = 0.3f;

}  // namespace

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
    if (state) state->ShowTerminal("", "");
    hideApp();
  };
  made->OnHide(hidden);
  made->OnFocus([this] { setSettingsFront(false); });
  made->OnShow([this] {
    terminalHidden = false;
    invalidateWindows();
    run([this] {
      if (state) state->RefreshTodos(context());
    });
  });
  made->OnMinimize(hidden);
  made->OnReadyToShow([this] {
    if (phases) phases->Reached("first-frame");
  });
  made->OnRestore([this] {
    terminalHidden = false;
    invalidateWindows();
  });
  // The side pane's widening waits while the window is full screen or
  // maximised; it is owed once the window is back to normal.
  auto widenOwed = [this] {
    uiUpdate([this] {
      if (widenLater) widenForSide();
    });
  };
  made->OnLeaveFullScreen(widenOwed);
  made->OnUnmaximize(widenOwed);
  made->OnClose([this](orvo::CloseEvent& e) {
    hideApp();
    if (quittingNow()) return;
    e.PreventDefault();
    if (state) state->ShowTerminal("", "");
    taskTermErrID = 0;
    taskTermErr.clear();
    if (std::shared_ptr<orvo::Window> w = mainWindow()) w->Hide();
  });
}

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

void App::openNewTask() {
  openMain();
  uiUpdate([this] { newTask(); });
}

void App::openNotificationPage(std::function<void()> select) {
  if (desktop) {
    clearNotifications();
    openMain();
  }
  uiUpdate(std::move(select));
}

void App::focusCard(const std::string& key) {
  openMain();
  // By its key: the questions of one card share their event, and a card may
  // name none.
  uiUpdate([this, key] {
    appstate::Snapshot snap = state->Snapshot();
    for (const appstate::Card& card : snap.Pending) {
      if (card.Key() == key) return selectCard(card);
    }
  });
  stateChanged();
}

void App::expireFocus() {
  if (focusEventID == 0 || clock->Now() <= focusUntil) return;
  focusEventID = 0;
  focusArmed = false;
}

void App::showSession(const std::string& sessionID) {
  uiUpdate([this, sessionID] {
    appstate::Snapshot snap = state->Snapshot();
    if (!snap.OwnerSessions) return;
    for (const zibapi::OwnerSession& session : *snap.OwnerSessions) {
      if (session.ID == sessionID) return selectOwnerSession(session);
    }
  });
  stateChanged();
}

void App::notificationClicked(const std::string& id) {
  if (startsWith(id, "zib-test:") || startsWith(id, "circle:")) {
    return openNotificationPage([] {});
  }
  if (startsWith(id, "zib-chat:")) {
    return openNotificationPage([this] { selectChat(); });
  }
  if (std::optional<int64_t> task = notifiedTask(id)) {
    return openNotificationPage([this, task = *task] { selectTask(task); });
  }
  if (std::optional<std::string> session = notifiedSession(id)) {
    clearNotifications();
    openMain();
    return showSession(*session);
  }
  if (startsWith(id, "zib-card:")) {
    clearNotifications();
    return focusCard(id.substr(std::string_view("zib-card:").size()));
  }
}

void App::mainView(const ui::Context& ctx) {
  frames.draw(clock->Now());
  relativeTurn.reset();
  imageFrame++;
  usePalette(ctx);
  // The lists of the frame before stay held until their last other holder,
  // a cache this frame may rebuild, has let go of them; they go once the
  // frame is out, so that freeing thousands of records on another core
  // does not run beside the frame. A frame of several passes sweeps once
  // per pass; the later sweeps find nothing more.
  ctx.AfterFrame([this] { retired.sweep(); });
  if (frameSnap != nullptr) {
    retired.hold(frameSnap->Tasks);
    retired.hold(frameSnap->Task);
    retired.hold(frameSnap->OwnerSessions);
  }
  frameSnap = std::make_shared<const appstate::Snapshot>(state->Snapshot());
  const appstate::Snapshot& snap = *frameSnap;
  completions.observe(snap);
  if (snap.Connection == Connection::Unpaired || snap.Connection == Connection::Expired) {
    completions = completionHistory();
    ghosts.clear();
  }
  expireFocus();
  if (!gate(ctx, snap)) columns(ctx, snap);
  // What runs when the build ends.
  if (!settingsFront) reportModals(ctx);
  keepDrafts();
  trimImages();
  askTurnFrame(ctx);
}

std::shared_ptr<const appstate::Snapshot> App::keptSnapshot(const appstate::Snapshot& snap) {
  if (frameSnap.get() == &snap) return frameSnap;
  snapshotCopies++;
  return std::make_shared<const appstate::Snapshot>(snap);
}

void App::columns(const ui::Context& ctx, const appstate::Snapshot& snap) {
  ui::Column(ctx).FillWidth().FillHeight().Children([&] {
    alertBars(ctx, snap);
    ui::Row(ctx).FillWidth().Grow(1).FocusRing(false).Bind(blur).Children([&] {
      navColumn(ctx, snap);
      rightPane(ctx, snap);
      sidePane(ctx);
    });
  });
  navResizer(ctx);
  shortcuts(ctx, snap);
  expireFindSpot(ctx);
  findModal(ctx, snap);
  previewModal(ctx);
  if (!settingsOpen && state) state->CancelSkillPlan();
  if (!settingsFront) sharedModals(ctx);
}

bool App::gate(const ui::Context& ctx, const appstate::Snapshot& snap) {
  if (agreementNeeded()) {
    hideApp();
    dropMainQuestion();
    agreementView(ctx);
    return true;
  }
  if (auto [g, shown] = setupShown(snap); shown) {
    hideApp();
    dropMainQuestion();
    setupView(ctx, g, snap);
    return true;
  }
  bool out = cloud && !cloud->hasSession();
  if (signedOut.exchange(out) != out) updateTray();
  if (out) {
    hideApp();
    if (asking) {
      std::function<void(bool)> answer = std::move(asking->answer);
      asking.reset();
      askingOpen = false;
      if (answer) answer(false);
    }
    signInGate(ctx);
    return true;
  }
  switch (snap.Connection) {
    case Connection::Starting:
      hideApp();
      dropMainQuestion();
      ui::Column(ctx).FillWidth().FillHeight().Background(colors(ctx).ground);
      return true;
    case Connection::Unpaired:
    case Connection::Waiting:
    case Connection::Expired:
      hideApp();
      dropMainQuestion();
      pairingView(ctx, snap);
      return true;
    case Connection::Disabled:
      hideApp();
      dropMainQuestion();
      lockedView(ctx, snap);
      return true;
    case Connection::Connecting:
    case Connection::Online:
    case Connection::Reconnecting:
      return false;
  }
  return false;
}

void App::alertBars(const ui::Context& ctx, const appstate::Snapshot& snap) {
  if (!snap.Alerts || snap.Alerts->empty()) return;
  const palette& p = colors(ctx);
  // The engine's alerts are its texts, of any length and in any number: a
  // bar keeps to a few lines (its whole text stays its accessible one) and
  // the bars to a share of the window, scrolling beyond it, so that the
  // columns under them stay in reach.
  ui::Scroll(ctx).FillWidth().MaxHeightPercent(kAlertBarsShare * 100).Children([&] {
    for (const zibapi::Alert& alert : *snap.Alerts) {
      ui::Color ground = alert.Level == "warn" ? p.amber : p.danger;
      ui::Column(ctx).FillWidth().Padding({8, 16}).Gap(2).Background(ground).Children([&] {
        ui::Text(ctx, alert.Title).Bold().FontSize(13).TextColor(p.onAccent).MaxLines(2);
        ui::Text(ctx, alert.Fix).FontSize(12).TextColor(p.onAccent).MaxLines(4);
      });
    }
  });
}

void App::rightPane(const ui::Context& ctx, const appstate::Snapshot& snap) {
  followApps();
  // The page takes the room the columns beside it leave: measured for its
  // natural width instead, it would lay out every text that changed twice
  // more per frame (on one line, and word by word), a streaming answer
  // whole with each chunk. A word longer than the page wraps within it
  // rather than widening it past the window.
  ui::Element pane = ui::Column(ctx).Grow(1).Basis(0).MinWidth(0).FillHeight();
  keepArrows(ctx, pane);
  pane.Children([&] {
    if (startsWith(sel, "app:")) return appPane(ctx);
    if (startsWith(sel, "session:")) return ownerSessionPane(ctx, snap);
    if (startsWith(sel, "review:")) return reviewPane(ctx, snap);
    if (sel == "highlights") return highlightsPane(ctx, snap);
    if (sel == "chat") return chatPane(ctx, snap);
    if (startsWith(sel, "task:")) return taskDetail(ctx, snap);
    newTaskPane(ctx, snap);
  });
}

void App::confirmUnpair() {
  run([this] {
    const bool yes = askText([] {
      return question{.title = locales::MainUnpair(),
                      .message = locales::MainUnpairQuestion(),
                      .detail = locales::MainUnpairDetail(),
                      .yes = locales::MainUnpair()};
    });
    if (!yes) return;
    if (base::Result<void> done = state->Unpair(); !done) {
      log.Warn("unpair", "err", done.error().Message());
    }
  });
}

}  // namespace kuvo::mac
