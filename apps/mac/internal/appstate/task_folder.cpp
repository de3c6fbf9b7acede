// Four thin task operations of the task page: moving a task to another
// folder, the choices for locking a new task to a maker, reopening a closed
// task, and reading the record of the terminal a task runs in.

#include "apps/mac/internal/appstate/action_support.h"
#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"

namespace kuvo::appstate {

base::Result<void> State::MoveTask(const base::Context& ctx, int64_t task,
                                   std::string_view folder) {
  std::shared_ptr<API> api = currentAPI();
  auto* mover = api ? api->taskMover() : nullptr;
  if (mover == nullptr) return base::Fail(detail::NotConnected());
  // Unlike a new task's folder, this one goes as given: the task already
  // runs where the engine is.
  base::Result<zibapi::TaskMoved> moved = mover->MoveTask(ctx, task, folder);
  if (!moved) {
    setTaskError(locales::Message("taskCwdChangeFailed", KeepError(kDescribe, moved.error())));
    return base::Fail(moved.error());
  }
  setTaskError("");
  RefreshTask(ctx, task);
  RefreshTasks(ctx);
  return base::Ok();
}

base::Result<zibapi::TaskLockOptions> State::TaskLockOptions(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  auto* lister = api ? api->taskLockLister() : nullptr;
  if (lister == nullptr) return base::Fail(detail::NotConnected());
  return lister->TaskLockOptions(ctx);
}

base::Result<zibapi::TaskReopened> State::ReopenTask(const base::Context& ctx, int64_t task) {
  std::shared_ptr<API> api = currentAPI();
  auto* reopener = api ? api->taskReopener() : nullptr;
  if (reopener == nullptr) return base::Fail(detail::NotConnected());
  base::Result<zibapi::TaskReopened> reopened = reopener->ReopenTask(ctx, task);
  if (!reopened) {
    setTaskError(KeepError(kDescribe, reopened.error()));
    return reopened;
  }
  setTaskError(reopened->Conflict
                   ? locales::Message("taskReopenStateChanged", TaskStatusMessage(reopened->Status))
                   : "");
  RefreshTask(ctx, task);
  RefreshTasks(ctx);
  return reopened;
}

base::Result<zibapi::TaskTerminal> State::ReadTaskTerminal(const base::Context& ctx, int64_t task) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  return api->TaskTerminal(ctx, task);
}

}  // namespace kuvo::appstate
