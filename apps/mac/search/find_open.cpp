// Opening the search modal, and what choosing a result does beyond the
// open page: the main chat loaded back to an engine hit's event, or a task
// read from an engine hit's entry, which its page then rings.

#include <memory>
#include <string>

#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"

namespace kuvo::mac {

void App::openFind(bool here) {
  const std::string scope = here && !findPlace(state->Snapshot()).empty() ? "here" : "all";
  if (!findOpen) {
    findPick = 0;
    findAsked.clear();
    findClosed = false;
    findOnlyClosed = false;
    findDir.clear();
    findMain = false;
    findSelect = true;
    findList.ScrollTo(0, orvo::ui::kAlignStart);
  }
  findOpen = true;
  findScope = scope;
  findFocus = true;
}

void App::openFindWindow(bool here) {
  openMain();
  uiUpdate([this, here] { openFind(here); });
  stateChanged();
}

void App::openHit(const findHit& hit) {
  std::function<void()> open = hit.open;
  findOpen = false;
  if (open) open();
}

void App::openChatHit(int64_t eventID) {
  run([this, eventID] {
    state->LoadThrough(context(), eventID);
    uiUpdate([this, eventID] {
      appstate::Snapshot snap = state->Snapshot();
      if (snap.Events) {
        for (const zibapi::Event& event : *snap.Events) {
          if (event.ID == eventID && !event.Excerpt.empty()) {
            previewOpen["reply/" + std::to_string(eventID)] = true;
          }
        }
      }
      showChatEvent(eventID);
    });
  });
}

void App::openTaskHit(int64_t taskID, int64_t at, const std::string& kind) {
  state->ShowTaskFrom(taskID, at);
  if (sel == taskSel(taskID)) {
    run([this, taskID] { state->RefreshTask(context(), taskID); });
  } else {
    selectTask(taskID);
  }
  findSpot = {.sel = taskSel(taskID), .at = at, .kind = kind};
}

}  // namespace kuvo::mac
