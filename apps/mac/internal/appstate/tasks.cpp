// The open task and the actions on tasks: opening, reading and marking seen,
// creating, switching seats, the state actions, the send queue and the
// composer's suggestion.

#include <array>
#include <utility>

#include "apps/mac/internal/appstate/action_support.h"
#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/unicode_space.h"
#include "base/user_dirs.h"

namespace kuvo::appstate {
namespace {

// The engine's refusal of a task's fields, by its code.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kCreateRefusals{{
    {"cwd", "actionFolderInvalid"},
    {"seat", "actionSeatMissing"},
    {"allow", "actionDispatchInvalid"},
    {"model", "actionModelInvalid"},
    {"title", "actionTitleInvalid"},
    {"effort", "actionEffortInvalid"},
    {"prompt", "actionPromptInvalid"},
    {"seat-lead", "actionSeatCannotLead"},
    {"cwd-private", "actionFolderPrivate"},
    {"seat-kind-conflict", "actionSeatKindConflict"},
}};

// True only for the refusal of the folder as such: the code is compared whole, so "cwd-private"
// does not count.
bool refusedFolder(const base::Error& err) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  return engine != nullptr && engine->Status == 400 && engine->Code == "cwd";
}

// An item already sent gets a refusal of its own; any other error is replaced by a new one made
// from its description.
base::Error queueError(const base::Error& err) {
  if (base::Is(err, zibapi::ErrAlreadySent())) return detail::Refusal("actionAlreadySent");
  return base::Error::New(Describe(kDescribe, err));
}

}  // namespace

namespace detail {

std::string HomeRelative(std::string_view home, std::string_view cwd) {
  // The length is checked first, so that the index below is in range; the same check leaves the
  // home itself, with or without a trailing slash, as it is. With the home "/Users/ann" (10
  // characters), "/Users/ann/work" has '/' at index 10 and becomes "~/work", while "/Users/annex"
  // has 'e' there and stays.
  if (home.empty() || cwd.size() <= home.size() + 1 || !cwd.starts_with(home) ||
      cwd[home.size()] != '/') {
    return std::string(cwd);
  }
  return "~/" + std::string(cwd.substr(home.size() + 1));
}

// The table is read for status 400 alone: a listed code under another status, such as 409 with
// "seat", and an unlisted code under 400 both get the general description.
std::string DescribeTaskCreate(const base::Error& err) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  if (engine != nullptr && engine->Status == 400) {
    for (const auto& [code, key] : kCreateRefusals) {
      if (engine->Code == code) return locales::Text(locales::Message(key));
    }
  }
  return Describe(kDescribe, err);
}

}  // namespace detail

std::string TaskStatusLabel(std::string_view status) {
  return locales::Text(TaskStatusMessage(status));
}

// Sets the note of an action, or clears it when note is empty. The note is marked as not a read's,
// so that the RefreshTask an action calls next leaves it standing. changed() is called once the
// lock is released, so what it sets off can take mu_.
void State::setTaskError(std::string note) {
  {
    std::lock_guard lock(mu_);
    taskArea_.taskError = std::move(note);
    taskArea_.taskNoteFromRead = false;
  }
  changed();
}

// Empties the view and announces it as loading before the request goes out, then reads the detail
// on the calling thread. It returns only when that read is over.
void State::OpenTask(const base::Context& ctx, int64_t task) {
  std::shared_ptr<const zibapi::TaskDetail> was;  // freed after the lock
  uint64_t ticket = 0;
  {
    std::lock_guard lock(mu_);
    was = std::move(taskArea_.taskWas);
    // The read position belongs to one task. Opening another forgets it; opening the same one
    // again keeps it, also after CloseTaskView, which leaves both fields alone.
    if (task != taskArea_.taskFromID) {
      taskArea_.taskFromID = 0;
      taskArea_.taskFrom = 0;
    }
    taskArea_.taskID = task;
    taskArea_.task.reset();
    taskArea_.taskKept.reset();
    // Drawn under the same lock as the change of task, so tickets are drawn in the order of the
    // changes, even when the SetTask calls that carry them run outside the lock in another order.
    ticket = findArea_.index->Ticket();
    taskArea_.taskLoading = true;
    taskArea_.taskError.clear();
    taskArea_.taskNoteFromRead = false;
  }
  // Letting a long timeline's words go takes a while: not while the
  // state's readers wait.
  findArea_.index->SetTask(nullptr, ticket);
  changed();
  RefreshTask(ctx, task);
}

// Task 0 stands for no open task. A read still under way then finds that its task is not the open
// one and stores no detail.
void State::CloseTaskView() {
  std::shared_ptr<const zibapi::TaskDetail> was;  // freed after the lock
  uint64_t ticket = 0;
  {
    std::lock_guard lock(mu_);
    was = std::move(taskArea_.taskWas);
    taskArea_.taskID = 0;
    taskArea_.task.reset();
    taskArea_.taskKept.reset();
    ticket = findArea_.index->Ticket();
    taskArea_.taskLoading = false;
    taskArea_.taskError.clear();
    taskArea_.taskNoteFromRead = false;
  }
  findArea_.index->SetTask(nullptr, ticket);
  changed();
}

// The ID is copied out first, since RefreshTask takes mu_ itself and must not be called with it
// held.
void State::refreshOpenTask(const base::Context& ctx) {
  int64_t task = 0;
  {
    std::lock_guard lock(mu_);
    task = taskArea_.taskID;
  }
  if (task != 0) RefreshTask(ctx, task);
}

// Works in stages: the request runs without a lock, the decoding under taskDetailRead_, and the
// storing under mu_ as well, if the task is still the open one. Where both locks are held,
// taskDetailRead_ is taken first; keep that order. Any task may be read, but the detail of one
// that is not open is dropped. Without an API it does nothing.
void State::RefreshTask(const base::Context& ctx, int64_t task) {
  std::shared_ptr<API> api;
  int64_t from = 0;
  int64_t sends = 0;
  {
    std::lock_guard lock(mu_);
    if (linkArea_.api == nullptr) return;
    api = linkArea_.api;
    if (task == taskArea_.taskFromID) from = taskArea_.taskFrom;
    // dropSentLocked is given the count as it stood before the request, not as it stands when the
    // reply comes.
    sends = taskArea_.taskSends;
  }
  auto failed = [&](const base::Error& err) {
    // A cancelled read leaves the state as it is and announces nothing.
    if (ctx.Done()) return;
    {
      std::lock_guard lock(mu_);
      taskArea_.taskLoading = false;
      // The failure of a read for another task puts no note on the open one. The detail shown
      // before stays, and the mark on the note lets the next read that succeeds clear it.
      if (task == taskArea_.taskID) {
        taskArea_.taskError = KeepError(kDescribe, err);
        taskArea_.taskNoteFromRead = true;
      }
    }
    changed();
  };
  base::Result<std::string> reply = api->TaskReply(ctx, task, from);
  if (!reply) return failed(reply.error());
  // One reply decoded at a time, so that the memo keeps the detail its own
  // reply stored.
  std::unique_lock read(taskDetailRead_);
  std::shared_ptr<const zibapi::TaskDetail> was;
  std::shared_ptr<const TaskLineage> wasKept;
  {
    std::lock_guard lock(mu_);
    // Only a read of the open task has an earlier detail to go on from. For any other, was stays
    // null and the reply is read on its own.
    if (task == taskArea_.taskID) {
      was = taskArea_.task;
      wasKept = taskArea_.taskKept;
    }
  }
  base::Result<TaskDetailMemo::Taken> taken =
      taskDetails_.Take(std::move(*reply), was, taskDetailLists_->TakeAny());
  if (!taken) {
    // Other reads wait for this lock, so it is released before failed() takes mu_ and announces
    // the change.
    read.unlock();
    return failed(taken.error());
  }
  zibapi::TaskDetail& detail = taken->detail;
  // Both are copied now because detail is moved into the store below, while they are needed after
  // that.
  const bool unseen = detail.Task.Unseen;
  const std::string report = detail.Task.LatestReport;
  // Compared while no reader waits: the page then reads only the entries
  // this read changed. Whatever was stored meanwhile, what the new detail
  // keeps of the one read before stays true.
  std::shared_ptr<const TaskLineage> kept =
      TaskLineage::After(was, wasKept.get(), detail, taken->kept);
  // The entries it keeps take the read before's texts, which carry their
  // versions: a page draws an entry's markdown again only when its text
  // changed, not for every read a streaming report makes. Those the memo
  // copied have them already.
  if (kept != nullptr && was->Timeline && detail.Timeline) {
    const size_t same = kept->Keeps(was);
    // Entries before taken->kept came from the memo. With taken->kept 1 and same 3, the loop gives
    // entries 1 and 2 their earlier text and leaves those from 3 on as decoded.
    for (size_t i = taken->kept; i < same; i++) {
      (*detail.Timeline)[i].Text = (*was->Timeline)[i].Text;
    }
  }
  bool open = false;
  std::shared_ptr<const zibapi::TaskDetail> stored;
  std::shared_ptr<const TaskLineage> storedKept;
  std::shared_ptr<const zibapi::TaskDetail> dropped;  // freed after the lock
  uint64_t ticket = 0;
  {
    std::lock_guard lock(mu_);
    // Asked again, since another task may have been opened, or this one closed, during the request
    // and the decoding. stored then stays null, and neither the index nor the seen mark is
    // touched.
    if (task == taskArea_.taskID) {
      open = true;
      // The state holds two details: the current one becomes taskWas, and the one that was there
      // leaves through dropped.
      dropped = std::exchange(taskArea_.taskWas, std::move(taskArea_.task));
      taskArea_.task =
          taskDetailLists_->Share(std::make_unique<zibapi::TaskDetail>(std::move(detail)));
      taskArea_.taskKept = std::move(kept);
      // Copies for the work after the lock, when another thread may already have replaced what
      // taskArea_ holds.
      stored = taskArea_.task;
      storedKept = taskArea_.taskKept;
      ticket = findArea_.index->Ticket();
      taskArea_.taskLoading = false;
      // A read answers for its own failures only: the note of the action
      // that asked for this read (a conflict, a failed switch) stays.
      if (taskArea_.taskNoteFromRead) taskArea_.taskError.clear();
    }
    // Done for a task that is not open too, and still under mu_.
    dropSentLocked(task, sends);
  }
  taskDetails_.Keep(stored);
  if (stored) taskDetailLists_->Numbered(stored, taskDetails_.Numbers());
  read.unlock();
  // A long timeline takes milliseconds to index: not while the state's
  // readers wait.
  if (stored) findArea_.index->SetTask(std::move(stored), ticket, storedKept.get());
  changed();
  if (!open || !unseen || report.empty()) return;
  // The report just read goes with the call, so the engine is told which report was seen and not
  // merely which task.
  base::Result<void> seen = api->MarkTaskSeen(ctx, task, report);
  if (seen) {
    // The records of the task list have an unseen mark of their own, so the list is read again.
    RefreshTasks(ctx);
    return;
  }
  {
    std::lock_guard lock(mu_);
    // Another task may have been opened during the call, and this note would then stand on the
    // wrong one.
    if (task != taskArea_.taskID) return;
    taskArea_.taskError =
        locales::Message("actionMarkReadFailed", KeepError(kDescribe, seen.error()));
    taskArea_.taskNoteFromRead = true;
  }
  changed();
}

// Trims title and prompt, and refuses a task with neither prompt nor attachment before any call. A
// task made is followed by a new read of the task list and of the folders.
base::Result<int64_t> State::CreateTask(const base::Context& ctx,
                                        zibapi::CreateTaskRequest request) {
  request.Title = std::string(base::TrimSpace(request.Title));
  request.Prompt = std::string(base::TrimSpace(request.Prompt));
  if (request.Prompt.empty() && request.Attachments.empty())
    return base::Fail(detail::Refusal("actionPromptEmpty"));
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  const base::Result<std::string> home = base::UserHomeDir();
  // Kept to tell afterwards whether the path was rewritten. If the home is not known, HomeRelative
  // gets an empty one and returns the folder as chosen.
  const std::string chosen = request.Cwd;
  request.Cwd = detail::HomeRelative(home ? *home : std::string(), chosen);
  base::Result<int64_t> id = api->CreateTask(ctx, request);
  if (!id) {
    // The engine runs on another Mac when a folder under this Mac's home is
    // not there.
    if (request.Cwd != chosen && refusedFolder(id.error())) {
      return base::Fail(detail::Refusal("actionFolderLocal", request.Cwd));
    }
    return base::Fail(base::Error::New(detail::DescribeTaskCreate(id.error())));
  }
  RefreshTasks(ctx);
  RefreshTaskDirs(ctx);
  return id;
}

base::Result<void> State::SwitchTaskSeat(const base::Context& ctx, int64_t task,
                                         std::string_view seat, std::string_view effort,
                                         std::string_view model) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  base::Result<zibapi::TaskSeatSwitched> switched =
      api->SwitchTaskSeat(ctx, task, seat, effort, model);
  if (!switched) {
    // The failure goes two ways: as a note for whoever reads the state, and as the engine's own
    // error for the caller.
    setTaskError(locales::Message("actionSwitchFailed", KeepError(kDescribe, switched.error())));
    return base::Fail(switched.error());
  }
  // Cleared before the reads, so that a note left by a failing read is not wiped.
  setTaskError("");
  RefreshTask(ctx, task);
  RefreshTasks(ctx);
  return base::Ok();
}

base::Result<void> State::taskAction(const base::Context& ctx, int64_t task,
                                     std::string_view action) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  // Any word but "stop", "go" and "interrupt" closes the task, so a new action needs a branch of
  // its own here.
  base::Result<zibapi::TaskMutation> done = action == "stop" ? api->StopTask(ctx, task)
                                            : action == "go" || action == "interrupt"
                                                ? api->TaskAction(ctx, task, action)
                                                : api->CloseTask(ctx, task);
  if (!done) {
    setTaskError(KeepError(kDescribe, done.error()));
    return base::Fail(done.error());
  }
  // A conflict is no failure: the caller gets success, and the note names the status the task has
  // now. Without one, an earlier note is cleared.
  setTaskError(done->Conflict
                   ? locales::Message("actionStateChanged", TaskStatusMessage(done->Status))
                   : "");
  RefreshTask(ctx, task);
  RefreshTasks(ctx);
  return base::Ok();
}

base::Result<void> State::CloseTask(const base::Context& ctx, int64_t task) {
  return taskAction(ctx, task, "close");
}
base::Result<void> State::StopTask(const base::Context& ctx, int64_t task) {
  return taskAction(ctx, task, "stop");
}
base::Result<void> State::InterruptTask(const base::Context& ctx, int64_t task) {
  return taskAction(ctx, task, "interrupt");
}
base::Result<void> State::GoTask(const base::Context& ctx, int64_t task) {
  return taskAction(ctx, task, "go");
}

// Failures of the queue actions go to the caller alone; unlike those of taskAction, they set no
// note on the open task.
base::Result<zibapi::Withdrawn> State::Withdraw(const base::Context& ctx, int64_t item) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  base::Result<zibapi::Withdrawn> withdrawn = api->Withdraw(ctx, item);
  if (!withdrawn) return base::Fail(queueError(withdrawn.error()));
  return withdrawn;
}

base::Result<void> State::SendNow(const base::Context& ctx, int64_t item) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  base::Result<void> sent = api->SendNow(ctx, item);
  if (!sent) return base::Fail(queueError(sent.error()));
  return base::Ok();
}

// Without a connection there is no suggestion, which is an empty string and not an error; errors
// of the call itself are passed on.
base::Result<std::string> State::Suggest(const base::Context& ctx, std::string_view text) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return std::string();
  return api->Suggest(ctx, text);
}

}  // namespace kuvo::appstate
