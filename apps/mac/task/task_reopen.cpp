// The task header's buttons and notes: close with confirmation, reopen with
// the engine's note when the old conversation could not be carried on.

#include "apps/mac/task/task_reopen.h"

#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

std::string closeDetail(int64_t queued) {
  return queued > 0 ? locales::TasksCloseQueued(queued) : locales::TasksCloseDetail();
}

void App::taskHeaderButtons(const ui::Context& ctx, int64_t taskID, bool found, int64_t queued,
                            const zibapi::Task& task) {
  // The status counts only when the task was found. An unknown task falls through to the live
  // buttons, which are then drawn disabled.
  if (found && (task.Status == "closed" || task.Status == "stopped")) {
    if (outlineButton(ctx, locales::TaskHeaderReopen())
            .Tooltip(locales::TaskHeaderReopenHint())
            .Disabled(taskReopening == taskID)
            .Clicked()) {
      reopenTask(taskID);
    }
    return;
  }
  const bool live = found && taskActive(task);
  // ShowTerminal is tested first: the call after it both builds the button and reads its click, so
  // with the switch off no button is made.
  if (taskPage.ShowTerminal && outlineButton(ctx, locales::TaskHeaderOpenTerminal())
                                   .Tooltip(locales::TaskHeaderOpenTerminalHint())
                                   .Disabled(!live || taskTermOpening == taskID)
                                   .Clicked()) {
    openTaskTerminal(taskID, task.Dir);
  }
  if (outlineButton(ctx, locales::TaskHeaderClose())
          .Tooltip(locales::TaskHeaderCloseHint())
          .Disabled(!live)
          .Clicked()) {
    confirmClose(taskID, queued);
  }
}

void App::confirmClose(int64_t taskID, int64_t queued) {
  // The detail is worked out now, so it names the messages queued at the click. The question is
  // asked inside the background job, which waits for the answer there.
  run([this, taskID, detail = closeDetail(queued)] {
    if (!confirm(locales::TasksCloseTitle(), locales::TasksCloseQuestion(), detail,
                 locales::TasksClose())) {
      return;
    }
    // A failure, or a task that changed state meanwhile, becomes the
    // snapshot's task error, which the page's footer shows.
    (void)state->CloseTask(context(), taskID);
  });
}

void App::reopenTask(int64_t taskID) {
  // Marks the task as reopening, which disables its button, and removes the note of an earlier
  // reopen, whichever task it was for.
  taskReopening = taskID;
  taskReopenNoteID = 0;
  taskReopenNote.clear();
  run([this, taskID] {
    base::Result<zibapi::TaskReopened> answer = state->ReopenTask(context(), taskID);
    uiUpdate([this, taskID, answer = std::move(answer)] {
      // Another reopen may have started meanwhile: if 8 and then 9 are reopened, the answer for 8
      // must leave the mark of 9 alone.
      if (taskReopening == taskID) taskReopening = 0;
      // Only an explicit "not resumed" leads to a note. A failed call or an answer that doesn't
      // say leaves it empty.
      if (!answer || !answer->Resumed || *answer->Resumed) return;
      taskReopenNoteID = taskID;
      // The fallback is stored in deferred form and turned into words by displayText on drawing,
      // so it follows a change of language.
      taskReopenNote =
          answer->Note.empty() ? deferredText("taskReopenNewConversation") : answer->Note;
    });
  });
}

void App::taskHeaderNotes(const ui::Context& ctx, int64_t taskID, const zibapi::Task&) {
  const palette& p = colors(ctx);
  if (taskTermErrID == taskID && !taskTermErr.empty()) {
    ui::Text(ctx, displayText(taskTermErr))
        .FontSize(12)
        .TextColor(p.danger)
        .LineHeight(1.4f)
        .Selectable();
  }
  if (taskReopenNoteID == taskID && !taskReopenNote.empty()) {
    ui::Text(ctx, displayText(taskReopenNote))
        .FontSize(12)
        .TextColor(p.ink2)
        .LineHeight(1.4f)
        .Selectable();
  }
}

}  // namespace kuvo::mac
