/*
 * Builds the foot of a task's page and the words in it. taskFooter first gathers what there is to
 * show (the task's cards, the step line, background work, the error) and asks for a later frame
 * when a shown time will change; it adds no element when nothing was gathered. A live task then
 * gets taskComposer, whose draft, reply target and send error sit in App's maps under the task's
 * ID and so outlast the frame. The turn's start and the report flag are taken from taskShown when
 * it holds this very detail, and worked out from the timeline otherwise.
 */
#include "apps/mac/task/task_footer.h"

#include <algorithm>
#include <chrono>

#include "apps/mac/chat/chat_rows.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_background.h"
#include "apps/mac/task/task_lock.h"
#include "apps/mac/task/task_send.h"
#include "apps/mac/task/tasks.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/chips.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Milliseconds since the clock's epoch, the same scale as the turn start, so that one can be
// subtracted from the other.
int64_t footerNowMs(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A detail without a timeline gives 0, which the callers read as "no known start": the step line
// then carries no time and no timed frame is asked for.
int64_t turnStart(const zibapi::TaskDetail& detail) {
  return detail.Timeline ? turnTimes(*detail.Timeline).second : 0;
}

}  // namespace

std::string taskStepText(const zibapi::TaskDetail& detail, base::TimePoint now) {
  // The start is used for a running task alone, so any other status passes 0 and spares the walk
  // through the timeline.
  return taskStepText(detail, now, detail.Task.Status == "running" ? turnStart(detail) : 0);
}

std::string taskStepText(const zibapi::TaskDetail& detail, base::TimePoint now, int64_t start) {
  const zibapi::Task& task = detail.Task;
  // A step with an empty summary counts as no step, so that "Latest:" is not shown with nothing
  // behind it.
  bool step = task.Step && !task.Step->Summary.empty();
  if (task.Status == "running") {
    // With start at 875'000 and now at 1'000'000 the difference is 125'000 ms, shown as "2 min". A
    // start later than now is held at zero rather than giving a negative time.
    std::string line = start <= 0 ? locales::TasksWorkingChinese()
                                  : locales::TasksWorkingTime(elapsedText(
                                        std::max<int64_t>(0, footerNowMs(now) - start)));
    return step ? locales::TasksWorkingStep(line, task.Step->Summary) : line;
  }
  return step ? locales::TasksRecentStep(task.Step->Summary) : "";
}

std::string taskSuggestReply(const zibapi::TaskDetail& detail, int64_t queued) {
  // A report anywhere in the timeline counts, not just as the last entry. This is the walk that
  // the overload with reported lets a caller avoid.
  const bool reported = detail.Timeline && std::ranges::any_of(*detail.Timeline, [](const auto& e) {
                          return e.Kind == "report";
                        });
  return taskSuggestReply(detail, queued, reported);
}

std::string taskSuggestReply(const zibapi::TaskDetail& detail, int64_t queued, bool reported) {
  // The queue matters here: a report that asks the user to decide gives no suggestion while queued
  // is 0, but does give one once a message is queued, because the decide row is gone then.
  if (!reported || askedToDecide(&detail, queued)) return "";
  return locales::TasksSuggestion();
}

void App::taskFooter(const ui::Context& ctx, int64_t taskID, const zibapi::TaskDetail* detail,
                     const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  std::vector<appstate::Card> cards;
  // Pending is not limited to this task, so the cards are picked by their task's number. They are
  // gathered even when detail is null.
  for (const appstate::Card& card : snap.Pending) {
    if (cardTask(card) == taskID) cards.push_back(card);
  }
  std::string step, summary, err;
  std::vector<backgroundLine> lines;
  bool composing = false;
  if (detail != nullptr) {
    // One reading of the clock serves the step line, the background lines and both timers, so the
    // text drawn and the frame asked for agree.
    const base::TimePoint at = now();
    // The page's list made the turn times of this very detail already.
    const int64_t start =
        taskShown && taskShown->detail.get() == detail ? taskShown->turnStart : turnStart(*detail);
    step = taskStepText(*detail, at, start);
    composing = taskActive(detail->Task);
    err = snap.TaskError;
    // Asks for a frame at the moment the elapsed text next changes: 59'500 ms into the turn that
    // is 500 ms away, at 61'200 ms it is 58'800 ms away. The condition matches the one under which
    // taskStepText shows a time.
    if (detail->Task.Status == "running" && start > 0) {
      ctx.After(elapsedTick(footerNowMs(at) - start));
    }
    std::tie(summary, lines) = taskBackgroundLines(at, detail->Task);
    // A folded block shows the count alone, no time to change.
    const auto folded = backgroundFolded.find(taskID);
    // A task without an entry in backgroundFolded counts as unfolded, so its times are kept up to
    // date.
    const bool timesShown = folded == backgroundFolded.end() || !folded->second;
    if (std::chrono::milliseconds next = backgroundNext(at, detail->Task);
        timesShown && next.count() > 0) {
      ctx.After(next);
    }
  }
  // Returning before the column is made keeps its padding from leaving an empty band on the page.
  // A known seat status is enough to go on, since dispatchStatus is called at the end of the
  // column.
  if (cards.empty() && step.empty() && summary.empty() && err.empty() && !composing &&
      !snap.SeatStatus) {
    return;
  }
  // Shrinks below its content on a short page, the cards' scroll taking the
  // loss (kPageListAtLeastPercent).
  ui::Column(ctx).FillWidth().MinHeight(0).Padding({10, 28, 16, 28}).Gap(8).Children([&] {
    footerCards(ctx, cards, snap);
    if (!step.empty()) {
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).FillWidth().Children([&] {
        // detail can be read here without a check: step is filled only where detail is not null.
        // The same holds for composing below.
        if (detail->Task.Status == "running") spinner(ctx);
        ui::Text(ctx, step).FontSize(13.5f).TextColor(p.ink2).LineHeight(1.35f).Grow(1);
      });
    }
    if (!summary.empty()) taskBackgroundView(ctx, taskID, summary, lines);
    if (!err.empty()) ui::Text(ctx, err).FontSize(12.5f).TextColor(p.danger);
    if (composing) {
      zibapi::QueueView queue = taskQueueView(snap, taskID);
      // When the queue has no Items, the empty vector made here lives until taskComposer returns,
      // so nothing may keep a reference to items beyond that call.
      taskComposer(ctx, *detail, queue.Paused, queue.Waiting,
                   queue.Items.value_or(std::vector<zibapi::QueueItem>{}), snap);
    }
    dispatchStatus(ctx, zibapi::DispatchOwner{.Kind = "task", .Task = taskID}, snap);
  });
}

void App::taskComposer(const ui::Context& ctx, const zibapi::TaskDetail& detail, bool paused,
                       std::string_view waiting, const std::vector<zibapi::QueueItem>& items,
                       const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  const zibapi::Task& task = detail.Task;
  const int64_t taskID = task.ID;
  // The lookup makes an empty draft for a task that has none. The queue bar and the composer both
  // get this pointer through ref, so they work on one text.
  std::string* draft = &taskDrafts[taskID];
  const draftRef ref{draft, "task:" + std::to_string(taskID)};
  ui::Column(ctx).FillWidth().Gap(6).Children([&] {
    queueBar(ctx, paused, waiting, items, ref, /*taskPage=*/true);
    if (auto target = taskReplying.find(taskID); target != taskReplying.end()) {
      ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Padding({0, 4}).Children([&] {
        ui::Text(ctx, "↩ " + replyBoxLine(target->second))
            .FontSize(12.5f)
            .TextColor(p.ink2)
            .SingleLine()
            .Grow(1)
            .Shrink(1);
        ui::Element cancel = quietButton(ctx, locales::TasksCancel());
        cancel.Tooltip(locales::TasksCancelTip());
        // The erase ends the iterator target, so it has to stay its last use in this block.
        if (cancel.Clicked()) taskReplying.erase(taskID);
      });
    }
    const int64_t queued = static_cast<int64_t>(items.size());
    // A running task whose queue is paused is given to the composer as not working.
    const bool working = task.Status == "running" && !paused;
    // A long timeline is read for its report once per revision, by the
    // page's list, not on every keystroke.
    const std::string suggest = taskShown && taskShown->detail.get() == &detail
                                    ? taskSuggestReply(detail, queued, taskShown->reported)
                                    : taskSuggestReply(detail, queued);
    composerView(
        ctx, composer{
                 .draft = ref,
                 .placeholder = locales::TasksMessage(),
                 .minLines = 2,
                 .maxLines = 8,
                 // Run within composerView's build: the task is read where the
                 // snapshot holds it, not copied for every frame.
                 .chips =
                     [this, &ctx, &snap, &task] {
                       taskDirChip(ctx, task, snap);
                       if (!task.Machine.empty()) {
                         fixedChip(ctx, &icons().terminal, locales::TasksMachine(task.Machine),
                                   false);
                       }
                       taskModelChip(ctx, seatList(snap), task, snap);
                       lockedChip(ctx, task);
                     },
                 .working = working,
                 .stop = [this, taskID] { interruptTask(taskID); },
                 .busy = state->TaskSending(taskID),
                 .quiet = taskSendQuiet(ctx, taskID),
                 .enabled = true,
                 .isPrivate = task.Locked.has_value(),
                 .suggest = suggest,
                 .asks = quickAsks(),
                 .attach = true,
                 .send =
                     [this, taskID](const std::string& text, const std::vector<std::string>& ids) {
                       // Looked up when the message is sent, not when the composer is built, so a
                       // target cancelled or replaced in between is not sent by mistake. The
                       // lambda holds the task's number by value and needs nothing of the frame's
                       // detail.
                       auto target = taskReplying.find(taskID);
                       // The reply is passed as a copy, so it does not hang on the map's entry
                       // while the message is sent.
                       sendTaskMessage(taskID, text, ids,
                                       target == taskReplying.end()
                                           ? std::nullopt
                                           : std::optional<zibapi::TaskReply>(target->second));
                     },
             });
    // Looked up after the composer, whose send may have begun and cleared it.
    if (auto errIt = taskSendErr.find(taskID);
        errIt != taskSendErr.end() && !errIt->second.empty()) {
      ui::Text(ctx, errIt->second).FontSize(12.5f).TextColor(p.danger).Grow(1);
    }
  });
}

void App::interruptTask(int64_t taskID) {
  // taskID is captured by value, so the work given to run does not depend on the detail that was
  // drawn. The result of the request is discarded here.
  run([this, taskID] { (void)state->InterruptTask(context(), taskID); });
}

}  // namespace kuvo::mac
