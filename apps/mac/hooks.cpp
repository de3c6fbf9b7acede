// Every member the shell calls and another part writes, as it stands until
// that part lands: it says once that it is missing and gives the shell's
// result for an absent part. A part that lands deletes its definitions here.

#include "apps/mac/hooks.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/app.h"
#include "apps/mac/locales/deferred.h"
#include "base/print_once.h"
#include "base/std_log.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/element.h"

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

// ---- Conversation ----

void completionHistory::observe(const appstate::Snapshot&) { absent("completions.observe"); }
std::shared_ptr<composerCompletion> App::composerGhost(const orvo::ui::Context&, orvo::ui::Element,
                                                       const composer& c) {
  absent("composerGhost", c.draft.id);
  return nullptr;
}
std::optional<std::string> acceptCompletion(composerCompletion&, const std::string&) {
  absent("acceptCompletion");
  return std::nullopt;
}

// ---- Menus, tray and notifications ----

// ---- Navigation, search and feature pages ----

void App::highlightsPane(const orvo::ui::Context&, const appstate::Snapshot&) {
  absent("highlightsPane");
}
void App::selectApp(const std::string& name) { absent("selectApp", name); }
void App::appsGroup(const orvo::ui::Context&, bool top) {
  absent("appsGroup", top ? "top" : "rest");
}
void App::sessionsGroup(const orvo::ui::Context&, const appstate::Snapshot&) {
  absent("sessionsGroup");
}
void App::settingsButton(const orvo::ui::Context&) { absent("settingsButton"); }
void App::ownerSessionRow(const orvo::ui::Context&, const zibapi::OwnerSession& session,
                          const appstate::Snapshot&) {
  absent("ownerSessionRow", session.ID);
}
void App::openFindWindow(bool here) { absent("openFindWindow", here ? "here" : "all"); }
void App::openFind(bool here) { absent("openFind", here ? "here" : "all"); }
void App::findModal(const orvo::ui::Context&) { absent("findModal"); }
void App::appPane(const orvo::ui::Context&) { absent("appPane"); }
void App::followApps() { absent("followApps"); }
void App::hideApp() { absent("hideApp"); }

// ---- Task list, task page and the new-task page ----

void App::taskDetail(const orvo::ui::Context&, const appstate::Snapshot&) { absent("taskDetail"); }
void App::newTaskPane(const orvo::ui::Context&, const appstate::Snapshot&) {
  absent("newTaskPane");
}
void App::startStarter(const std::string&) { absent("startStarter"); }
void App::previewModal(const orvo::ui::Context&) { absent("previewModal"); }
void App::loadTaskPage() { absent("loadTaskPage"); }

// ---- Agent sessions and review ----

void App::ownerSessionPane(const orvo::ui::Context&, const appstate::Snapshot&) {
  absent("ownerSessionPane");
}
void App::selectOwnerSession(const zibapi::OwnerSession& session) {
  absent("selectOwnerSession", session.ID);
}
void App::githubPane(const orvo::ui::Context&, const appstate::ReviewView&) {
  absent("githubPane");
}
std::string App::dialogFolder(const std::string&, const std::string&) {
  absent("dialogFolder");
  return "";
}

// ---- Settings, first-run setup and pairing ----

bool App::setupShown(const appstate::Snapshot&) {
  absent("setupShown");
  return false;
}
void App::setupView(const orvo::ui::Context&) { absent("setupView"); }
void App::pairingView(const orvo::ui::Context&) { absent("pairingView"); }
void App::openSettings() { absent("openSettings"); }

// ---- The AI team's summary and words ----

// Without the summary's words a seat goes by its own name and an order by
// nothing.
std::string aiLabel(const appstate::TeamView&, std::string_view seat) {
  absent("aiLabel", seat);
  return std::string(seat);
}
std::string ruleOrderText(const appstate::TeamView&, const std::vector<std::string>&) {
  absent("ruleOrderText");
  return "";
}
void App::changeTeam(std::string method, std::string path, std::map<std::string, zibapi::RawJSON>) {
  absent("changeTeam", method + " " + path);
}

}  // namespace kuvo::mac
