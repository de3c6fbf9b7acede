// The Toolkit page's upgrade request: one task per toolkit check whose prompt
// lists the upgrades; once made, the button opens it instead.

#include "apps/mac/review/toolkit.h"
#include "apps/mac/shell/app.h"

namespace kuvo::mac {

void App::askToolkitUpgrade(const zibapi::Toolkit& toolkit) {
  if (toolkitAsk.checkedAt == toolkit.CheckedAt && toolkitAsk.task != 0) {
    selectTask(toolkitAsk.task);
    showMain();
    return;
  }
  if (toolkitAsk.asking || toolkitUpgradeItems(toolkit).empty()) return;
  zibapi::CreateTaskRequest request;
  request.Prompt = toolkitUpgradePrompt(toolkit);
  request.Seat = taskSeat();
  request = withTaskModel(std::move(request));
  toolkitAsk.asking = true;
  toolkitAsk.failed = false;
  run([this, request = std::move(request), checkedAt = toolkit.CheckedAt] {
    base::Result<int64_t> made = state->CreateTask(context(), request);
    uiUpdate([this, made, checkedAt] {
      toolkitAsk.asking = false;
      toolkitAsk.failed = !made;
      if (!made) return;
      toolkitAsk.checkedAt = checkedAt;
      toolkitAsk.task = *made;
      selectTask(*made);
      showMain();
    });
  });
}

}  // namespace kuvo::mac
