/*
 * Turns a state snapshot into the texts and controls for hand-offs and folder waits. The free
 * functions find the record that names the lead, resolve its seat to a label and fill in the
 * catalog's sentences; the App methods at the end call them and draw the result. dirWaitTip feeds
 * both the task row and the chip, so the two describe the holder alike. Drawing changes nothing in
 * the task: only the chip's menu item acts, by starting the task through state in the background.
 */
#include "apps/mac/task/handoffs.h"

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav_words.h"
#include "apps/mac/sessions/sessions.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_cwd.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/chips.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// All three fields count, so an owner built by hand must leave the number or ID that its Kind does
// not use as the snapshot has it, or nothing matches.
bool sameDispatchOwner(const zibapi::DispatchOwner& a, const zibapi::DispatchOwner& b) {
  return a.Kind == b.Kind && a.Task == b.Task && a.Session == b.Session;
}

// Who leads a task and on which seat, from the list or the open detail.
void taskDispatchLead(const zibapi::Task& task, std::string* who,
                      std::optional<std::string>* seat) {
  *who = task.Kind.empty() ? locales::DispatchesUnknown() : task.Kind;
  *seat = task.Seat;
}

}  // namespace

int64_t runningDispatches(const zibapi::DispatchOwner& owner, const appstate::Snapshot& snap) {
  // A status that has not arrived gives 0 as well, so the caller cannot tell "none" from "not
  // known".
  if (!snap.SeatStatus || !snap.SeatStatus->Dispatches) return 0;
  int64_t running = 0;
  for (const zibapi::Dispatch& d : *snap.SeatStatus->Dispatches) {
    if (d.State == "running" && sameDispatchOwner(d.Owner, owner)) running++;
  }
  return running;
}

std::string dispatchLine(const zibapi::DispatchOwner& owner, const appstate::Snapshot& snap) {
  const zibapi::Task* listed = nullptr;
  if (owner.Kind == "task" && snap.Tasks) {
    for (const zibapi::Task& task : *snap.Tasks) {
      if (task.ID == owner.Task) listed = &task;
    }
  }
  return dispatchLine(owner, snap, listed);
}

// Later sources override earlier ones: the unknown word, the listed record, the open detail, then
// the seat. For a task of Kind "codex" on seat "b" labelled "Blue", who goes from "codex" to
// "Blue"; with a blank label or no such seat in the list it ends as "b".
std::string dispatchLine(const zibapi::DispatchOwner& owner, const appstate::Snapshot& snap,
                         const zibapi::Task* listed, const zibapi::OwnerSession* session) {
  std::string who = locales::DispatchesUnknown();
  std::optional<std::string> seat;
  if (owner.Kind == "main") {
    // seat stays unset for the main owner, so this label is final and the seat list below is not
    // searched.
    if (snap.MainSeat)
      who = snap.MainSeat->Label.empty() ? snap.MainSeat->Seat : snap.MainSeat->Label;
  } else if (owner.Kind == "task") {
    if (listed != nullptr) taskDispatchLead(*listed, &who, &seat);
    // Read after the list so that the open detail wins when both hold the task. It replaces the
    // seat too, even with none.
    if (snap.Task && snap.Task->Task.ID == owner.Task)
      taskDispatchLead(snap.Task->Task, &who, &seat);
  } else if (owner.Kind == "session") {
    if (session == nullptr && snap.OwnerSessions) {
      for (const zibapi::OwnerSession& s : *snap.OwnerSessions) {
        if (s.ID == owner.Session) session = &s;
      }
    }
    if (session != nullptr) {
      who = session->Agent.empty() ? locales::DispatchesUnknown() : agentName(session->Agent);
    }
  }
  if (seat) {
    who = *seat;
    if (snap.Seats) {
      for (const zibapi::Seat& s : *snap.Seats) {
        if (s.Name != *seat) continue;
        // Trimming only decides whether the label is blank; a label that is used keeps its spaces.
        who = base::TrimSpace(s.Label).empty() ? s.Name : s.Label;
        break;
      }
    }
  }
  // Without a seat status the line says that the state is unknown instead of claiming that
  // hand-offs are allowed.
  std::string state = !snap.SeatStatus                ? locales::DispatchesUnknownState()
                      : snap.SeatStatus->Dispatch.Off ? locales::DispatchesDenied()
                                                      : locales::DispatchesAllowed();
  return locales::DispatchesStatus(who, state);
}

std::pair<std::string, std::string> taskRowWord(const zibapi::Task& task) {
  // A folder wait takes the place of the status word whatever Status says.
  if (!task.DirWait) return {taskStatusWord(task.Status), ""};
  return {locales::DirWaitWaiting(), dirWaitTip(*task.DirWait)};
}

std::string dirWaitWho(const zibapi::TaskDirWait& wait) {
  if (wait.Holder.Kind == "zoz") return "zoz " + wait.Holder.Seat;
  return "#" + std::to_string(wait.Holder.Task);
}

// A queued holder is described as queued even if it is also in the background. Task 12 titled
// "Docs", for example, is passed to the catalog as "#12 Docs".
std::string dirWaitTip(const zibapi::TaskDirWait& wait) {
  const zibapi::TaskDirHolder& holder = wait.Holder;
  std::string who = "#" + std::to_string(holder.Task) + " " + holder.Title;
  if (holder.Kind == "zoz") {
    who = locales::DirWaitDispatch(holder.Seat);
  } else if (holder.Queued) {
    who = locales::DirWaitQueued(who);
  } else if (holder.Background) {
    who = locales::DirWaitBackground(who);
  }
  return locales::DirWaitTip(who, shortPath(wait.Dir));
}

void App::dispatchCount(const ui::Context& ctx, const zibapi::DispatchOwner& owner,
                        const appstate::Snapshot& snap) {
  int64_t running = runningDispatches(owner, snap);
  if (running <= 0) return;
  ui::Text(ctx, locales::DispatchesCount(running))
      .FontSize(12)
      .TextColor(colors(ctx).ink2)
      .SingleLine();
}

void App::dispatchStatus(const ui::Context& ctx, const zibapi::DispatchOwner& owner,
                         const appstate::Snapshot& snap, const zibapi::OwnerSession* session) {
  const zibapi::Task* listed = owner.Kind == "task" ? listedTask(snap, owner.Task) : nullptr;
  ui::Text(ctx, dispatchLine(owner, snap, listed, session))
      .FontSize(12)
      .TextColor(colors(ctx).ink2)
      .LineHeight(1.35f)
      .FillWidth()
      .MaxLines(1);
}

void App::taskDirWaitChip(const ui::Context& ctx, const zibapi::Task& task) {
  // A wait recorded on a task in another status draws no chip, although taskRowWord would still
  // show it.
  if (!task.DirWait || (task.Status != "running" && task.Status != "idle")) return;
  std::string tip = dirWaitTip(*task.DirWait);
  // Copied because the work started below may run after the task reference has gone.
  int64_t id = task.ID;
  menuChip(ctx, &icons().hand, locales::DirWaitChip(dirWaitWho(*task.DirWait)), false,
           &taskDirWaitMenu, tip, [&] {
             menuHeading(ctx, tip);
             if (menuItem(ctx, locales::DirWaitStartNow(), locales::DirWaitConcurrentNote(), false,
                          false)) {
               // Closes the menu at once, without waiting for the start to succeed.
               taskDirWaitMenu = false;
               // A failure becomes the task's error, which the task page shows.
               run([this, id] { (void)state->GoTask(context(), id); });
             }
           });
}

}  // namespace kuvo::mac
