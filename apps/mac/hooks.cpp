// Every member the shell calls and another part writes, as it stands until
// that part lands: it says once that it is missing and gives the shell's
// result for an absent part. A part that lands deletes its definitions here.

#include "apps/mac/hooks.h"

#include <mutex>
#include <utility>

#include "apps/mac/app.h"
#include "apps/mac/locales/deferred.h"
#include "base/print_once.h"
#include "base/std_log.h"

namespace kuvo::mac {
namespace {

struct absentState {
  std::mutex mu;
  absentObserver observer;
};

absentState& absents() {
  static absentState* s = new absentState();
  return *s;
}

}  // namespace

base::Error notBuilt(std::string_view what) {
  return base::Errorf("{} is not built in this version", what);
}

void absent(std::string_view member, std::string_view detail) {
  absentState& s = absents();
  absentObserver observer;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    observer = s.observer;
  }
  if (observer) {
    if (detail.empty()) return observer(member);
    return observer(std::string(member) + " " + std::string(detail));
  }
  base::PrintOnce("kuvo: " + notBuilt(member).Message());
}

absentObserver setAbsentObserver(absentObserver observer) {
  absentState& s = absents();
  std::lock_guard<std::mutex> lock(s.mu);
  return std::exchange(s.observer, std::move(observer));
}

// ---- Account ----

std::shared_ptr<cloudState> newCloudState(std::shared_ptr<cloud::Blob>) {
  absent("newCloudState");
  return nullptr;
}

void App::watchCloud(const base::Context&) { absent("watchCloud"); }
void App::loadMethods() { absent("loadMethods"); }
void App::oauthURL(const std::string&) { absent("oauthURL"); }
void App::signInGate(const orvo::ui::Context&) { absent("signInGate"); }
void App::lockedView(const orvo::ui::Context&) { absent("lockedView"); }
void App::cloudAllowModal(const orvo::ui::Context&) { absent("cloudAllowModal"); }

// ---- Conversation ----

void completionHistory::observe(const appstate::Snapshot&) { absent("completions.observe"); }

std::string defaultSessionFilesDir() {
  absent("defaultSessionFilesDir");
  return "";
}

void pruneSessionFiles(const std::string&, base::TimePoint) { absent("pruneSessionFiles"); }

void App::chatPane(const orvo::ui::Context&, const appstate::Snapshot&) { absent("chatPane"); }
void App::trimImages() { absent("trimImages"); }

// ---- Menus, tray and notifications ----

void App::checkForUpdates() { absent("checkForUpdates"); }

// ---- Navigation, search and feature pages ----

void App::navColumn(const orvo::ui::Context&, const appstate::Snapshot&) { absent("navColumn"); }
void App::navResizer(const orvo::ui::Context&) { absent("navResizer"); }
void App::navMove(int step, const appstate::Snapshot&) { absent("navMove", std::to_string(step)); }
void App::loadNavWidth() { absent("loadNavWidth"); }
void App::selectTask(int64_t taskID) { absent("selectTask", std::to_string(taskID)); }
void App::selectCard(const appstate::Card& card) { absent("selectCard", card.Key()); }
void App::highlightsPane(const orvo::ui::Context&, const appstate::Snapshot&) {
  absent("highlightsPane");
}
void App::openHighlights() { absent("openHighlights"); }
void App::openFindWindow(bool here) { absent("openFindWindow", here ? "here" : "all"); }
void App::openFind(bool here) { absent("openFind", here ? "here" : "all"); }
void App::findModal(const orvo::ui::Context&) { absent("findModal"); }
void App::expireFindSpot(const orvo::ui::Context&) { absent("expireFindSpot"); }
void App::appPane(const orvo::ui::Context&) { absent("appPane"); }
void App::followApps() { absent("followApps"); }
void App::hideApp() { absent("hideApp"); }

// ---- Task list, task page and the new-task page ----

void App::taskDetail(const orvo::ui::Context&, const appstate::Snapshot&) { absent("taskDetail"); }
void App::newTaskPane(const orvo::ui::Context&, const appstate::Snapshot&) {
  absent("newTaskPane");
}
void App::selectNew() { absent("selectNew"); }
void App::nextNeeds(const appstate::Snapshot&) { absent("nextNeeds"); }
void App::previewModal(const orvo::ui::Context&) { absent("previewModal"); }
void App::loadTaskPage() { absent("loadTaskPage"); }
void App::loadTaskSort() { absent("loadTaskSort"); }
void App::loadSeat() { absent("loadSeat"); }

// ---- Agent sessions and review ----

void App::ownerSessionPane(const orvo::ui::Context&, const appstate::Snapshot&) {
  absent("ownerSessionPane");
}
void App::reviewPane(const orvo::ui::Context&, const appstate::Snapshot&) { absent("reviewPane"); }
void App::selectOwnerSession(const zibapi::OwnerSession& session) {
  absent("selectOwnerSession", session.ID);
}
std::string App::pickFolder(const std::string&, const std::string&) {
  absent("pickFolder");
  return "";
}

// ---- Settings, first-run setup and pairing ----

bool App::setupShown(const appstate::Snapshot&) {
  absent("setupShown");
  return false;
}
void App::setupView(const orvo::ui::Context&) { absent("setupView"); }
void App::pairingView(const orvo::ui::Context&) { absent("pairingView"); }
void App::teamRuleModal(const orvo::ui::Context&) { absent("teamRuleModal"); }
void App::openSettings() { absent("openSettings"); }
void App::loadTheme() { absent("loadTheme"); }
void App::loadAppearance() { absent("loadAppearance"); }

// ---- The updater's plug-in ----

base::Result<void> useUpdaterPlugin() { return base::Fail(notBuilt("the updater plug-in")); }

}  // namespace kuvo::mac
