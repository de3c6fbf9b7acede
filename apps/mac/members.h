#pragma once

// The members of App that other parts of the application build: the log
// store, the first-run guide, the account client, the pages and their
// preference loads, menus, tray and notifications, and four operations of the
// engine state model. Each is a hook that its part fills; until then the
// shell takes the path it takes when that part is absent (no log store, no
// guide, no account state, default preferences, an empty view slot) and
// `absent` says so once per member on the standard logger, so that a
// missing part is never silent. Tests fill them with doubles.
//
// Thread contract: filled before the application runs, read-only afterwards.

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "base/log.h"

namespace orvo::ui {
class Context;
}
namespace kuvo::appstate {
struct Snapshot;
struct Card;
}  // namespace kuvo::appstate

namespace kuvo::mac {

// The application's log store: its structured log, hang reports and heap
// profiles. Safe for concurrent use.
class logStore {
 public:
  virtual ~logStore() = default;
  virtual base::Logger Log() = 0;
  virtual std::string Dir() = 0;
  // The path of a new hang report holding detail and every task's stack.
  [[nodiscard]] virtual base::Result<std::string> Hang(std::string_view detail) = 0;
  // The path of a new heap profile.
  [[nodiscard]] virtual base::Result<std::string> Heap() = 0;
};

// The first-run guide; it reports its end through the OnDone it was made with.
class firstRunGuide {
 public:
  virtual ~firstRunGuide() = default;
  virtual void Begin(const base::Context& ctx) = 0;
};

// The account client state, as far as the shell asks it.
class cloudState {
 public:
  virtual ~cloudState() = default;
  virtual bool hasSession() = 0;
};

using pageView = std::function<void(const orvo::ui::Context&, const appstate::Snapshot&)>;
using plainView = std::function<void(const orvo::ui::Context&)>;

struct members {
  // Logs and reports.
  std::function<std::string()> logDir;
  std::function<std::string()> logBuild;
  std::function<base::Result<std::shared_ptr<logStore>>(
      const std::string& dir, const std::string& build, const std::string& crashDir)>
      openLogs;
  std::function<void()> startReports;
  plainView reportModals;
  std::function<void()> loadSidePane;
  plainView sidePane;
  std::function<void()> reloadReportChoice;

  // First run.
  std::function<bool()> firstRunNeeded;
  std::function<std::shared_ptr<firstRunGuide>(std::function<void()> onChange,
                                               std::function<void()> onDone)>
      newFirstRun;

  // Account.
  std::function<std::shared_ptr<cloudState>()> newCloudState;
  std::function<void(const base::Context&)> watchCloud;
  std::function<void()> loadMethods;
  std::function<void(const std::string& url)> oauthURL;
  plainView signInGate;
  pageView lockedView;

  // Settings, setup and pairing.
  std::function<bool(const appstate::Snapshot&)> setupShown;
  pageView setupView;
  pageView pairingView;
  std::function<void()> loadTheme;
  std::function<void()> loadAppearance;

  // Shared widgets and dialogs.
  std::function<bool()> agreementNeeded;
  plainView agreementView;
  plainView questionModal;
  pageView shortcuts;

  // Navigation, feature pages and search.
  pageView navColumn;
  plainView navResizer;
  std::function<void()> loadNavWidth;
  std::function<void(int64_t taskID)> selectTask;
  std::function<void(const appstate::Card&)> selectCard;
  pageView highlightsPane;
  plainView findModal;
  plainView expireFindSpot;
  plainView appPane;
  std::function<void()> followApps;
  std::function<void()> hideApp;

  // Tasks and the new-task page.
  pageView taskDetail;
  pageView newTaskPane;
  plainView previewModal;
  std::function<void()> loadTaskPage;
  std::function<void()> loadTaskSort;
  std::function<void()> loadSeat;

  // Conversation.
  pageView chatPane;
  std::function<void(const appstate::Snapshot&)> observeCompletions;
  std::function<void()> trimImages;
  std::function<void(const base::Context&)> pruneSessionFiles;

  // Agent sessions and review.
  pageView ownerSessionPane;
  pageView reviewPane;
  std::function<void(const std::string& sessionID)> showSession;

  // Menus, tray and notifications.
  std::function<void()> setAppMenu;
  std::function<void()> relabel;
  std::function<void()> createTray;
  std::function<void()> refreshTrayTitle;
  std::function<void()> clearNotifications;
  // The task or session id a notification identifier names; empty or 0: none.
  std::function<int64_t(const std::string& id)> notifiedTask;
  std::function<std::string(const std::string& id)> notifiedSession;

  // Operations of the engine state model not built yet.
  std::function<void(bool front)> setFront;
  std::function<void()> showNoTerminal;
  std::function<void(const base::Context&)> refreshTodos;
  std::function<void()> cancelSkillPlan;
};

// Says once per name, on the standard logger, that a member is not built.
void absent(std::string_view member);

}  // namespace kuvo::mac
