// Asking an AI about an installed skill: a new task whose prompt names the
// skill and its folder, on the seat and model picked for new tasks.

#include "apps/mac/locales/messages.h"
#include "apps/mac/settings/skills.h"
#include "apps/mac/shell/app.h"

namespace kuvo::mac {

void App::askSkill(const zibapi::InstalledSkill& skill) {
  if (skills.asking) return;
  // The details only offer this for a safe folder; a caller that skips them
  // still never writes another folder into the prompt.
  if (!safeSkillDir(skill.Dir)) return;
  zibapi::CreateTaskRequest request{.Prompt = locales::SkillsAskPrompt(skill.Name, skill.Dir),
                                    .Seat = taskSeat()};
  request = withTaskModel(std::move(request));
  skills.asking = true;
  skills.askFailed = false;
  run([this, request = std::move(request)]() mutable {
    base::Result<int64_t> task = state->CreateTask(context(), std::move(request));
    const int64_t id = task ? *task : 0;
    uiUpdate([this, id] {
      skills.asking = false;
      skills.askFailed = id == 0;
      if (id == 0) return;
      selectTask(id);
      showMain();
    });
  });
}

}  // namespace kuvo::mac
