#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "apps/mac/internal/appstate/element_memo.h"
#include "apps/mac/internal/appstate/frame_payloads.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {
namespace {

// What a task would announce: its error, or its unseen finished report.
std::string taskNote(const zibapi::Task& task) {
  if (task.DisplayState == "error") return "error:" + task.LatestReport.str();
  if (task.DisplayState == "done" && task.Unseen && !task.LatestReport.empty()) {
    return "report:" + task.LatestReport.str();
  }
  return "";
}

}  // namespace

void State::RefreshPending(const base::Context& ctx) {
  std::shared_ptr<API> api;
  uint64_t asked = 0;
  {
    std::lock_guard lock(mu_);
    if (linkArea_.api == nullptr) return;
    api = linkArea_.api;
    asked = ++streamArea_.frames.asked;
  }
  base::Result<std::vector<zibapi::PendingItem>> items = api->Pending(ctx);
  if (!items) return;
  {
    std::lock_guard lock(mu_);
    // Asked of the link Unpair forgot, or an older read that returned late.
    if (!askedCurrentLocked(api.get()) || asked < streamArea_.frames.applied) return;
    streamArea_.frames.applied = asked;
  }
  applyPending(*items);
}

void State::applyPending(const std::vector<zibapi::PendingItem>& items) {
  std::vector<Card> fresh;
  bool loadedBefore = false;
  {
    std::lock_guard lock(mu_);
    std::map<std::string, const Card*> current;
    for (const Card& card : taskArea_.pending) current.emplace(card.Key(), &card);
    std::vector<Card> cards;
    cards.reserve(items.size());
    for (const zibapi::PendingItem& item : items) {
      Card card{.Item = item};
      auto old = current.find(card.Key());
      if (old != current.end()) {
        card.Status = old->second->Status;
        card.StatusText = old->second->StatusText;
        card.Submitting = old->second->Submitting;
        card.Error = old->second->Error;
        card.Item.Answered = item.Answered || old->second->Item.Answered;
      } else if (card.Status.empty() && !card.Item.Answered) {
        fresh.push_back(card);
      }
      cards.push_back(std::move(card));
    }
    taskArea_.pending = std::move(cards);
    loadedBefore = std::exchange(taskArea_.pendingReady, true);
  }
  changed();
  if (!loadedBefore || !deps_.Notify) return;
  for (const Card& card : fresh) deps_.Notify(Notice{.Card = card});
}

void State::RefreshTasks(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return;
  const uint64_t pushes = pushesOf(&detail::StreamArea::tasksPushes);
  base::Result<std::vector<zibapi::Task>> tasks = api->Tasks(ctx);
  if (!tasks) return;
  setTasks(std::move(*tasks), detail::ListRead{api.get(), pushes});
}

SharedList<zibapi::Task> State::setTasks(std::vector<zibapi::Task> tasks,
                                         const detail::ListRead& from) {
  return setTasks(taskLists_->Share(std::make_unique<std::vector<zibapi::Task>>(std::move(tasks))),
                  nullptr, &from);
}

SharedList<zibapi::Task> State::setTasks(SharedList<zibapi::Task> stored, const TasksDelta* delta,
                                         const detail::ListRead* from) {
  std::vector<const zibapi::Task*> announce;
  std::shared_ptr<const TaskTitleMap> kept;
  std::shared_ptr<const TaskRevisionList> keptRevisions;
  {
    std::lock_guard lock(mu_);
    kept = taskArea_.taskTitles;
    keptRevisions = taskArea_.taskRevisions;
  }
  // A number taken from a list a racing refresh replaced still names a
  // record equal to this one.
  // Records a frame's text left as they were keep their numbers unread.
  const std::vector<size_t>* changedAt = delta != nullptr && keptRevisions != nullptr
                                             ? delta->ChangedAgainst(keptRevisions->of)
                                             : nullptr;
  std::shared_ptr<const TaskRevisionList> revisions =
      RevisionsOf(stored, keptRevisions.get(), changedAt);
  taskLists_->Numbered(stored, revisions->numbers);
  // Readers that word text from titles compare the maps by identity; a
  // refresh that raced this one leaves a map that still gives these titles.
  // The map and the numbers are stored together, so the map gives the
  // titles of the list numbered before: where the records that differ from
  // it keep their ids and titles, so does the map, and ten thousand titles
  // are not gathered again for each chunk of a streaming report.
  std::shared_ptr<const TaskTitleMap> titles;
  // Whether the records that differ keep their ids, notes and unread marks:
  // then the list gives the notes and the unread tasks of the one before,
  // in its order.
  bool sameNotes = false;
  if (const std::vector<size_t>* differ = DifferAfter(*revisions, *keptRevisions)) {
    const std::vector<zibapi::Task>& before = *keptRevisions->of;
    const std::vector<zibapi::Task>& now = *stored;
    const bool sameIDs =
        std::ranges::all_of(*differ, [&](size_t i) { return before[i].ID == now[i].ID; });
    if (sameIDs && kept != nullptr &&
        std::ranges::all_of(*differ, [&](size_t i) { return before[i].Title == now[i].Title; })) {
      titles = kept;
    }
    sameNotes =
        sameIDs && std::ranges::all_of(*differ, [&](size_t i) {
          return before[i].Unseen == now[i].Unseen && taskNote(before[i]) == taskNote(now[i]);
        });
  }
  if (titles == nullptr) titles = TitlesOf(*stored, kept);
  uint64_t ticket = 0;
  {
    std::lock_guard lock(mu_);
    // A list read before Unpair must not bring the forgotten link's tasks
    // back; the stream pushes every change of the list, so a list pushed
    // after the read was sent stands until the next push.
    if (from != nullptr && readStaleLocked(*from, streamArea_.tasksPushes)) return taskArea_.tasks;
    // A pass over the list before that changed nothing, over the same
    // notes in the same order, would change nothing again: ten thousand
    // notes are not worded for each chunk of a streaming report.
    const bool settled = sameNotes && taskArea_.tasksReady && taskArea_.noticedSettled &&
                         taskArea_.taskRevisions == keptRevisions;
    if (!settled) {
      std::map<int64_t, bool> unread;
      bool changes = false;
      for (const zibapi::Task& task : *stored) {
        std::string note = taskNote(task);
        auto noticed = taskArea_.taskNoticed.find(task.ID);
        const bool differs = noticed == taskArea_.taskNoticed.end() || noticed->second != note;
        changes = changes || differs;
        if (!note.empty() && taskArea_.tasksReady && differs) announce.push_back(&task);
        taskArea_.taskNoticed.insert_or_assign(task.ID, std::move(note));
        if (task.Unseen) unread[task.ID] = true;
      }
      taskArea_.taskUnread = std::move(unread);
      taskArea_.noticedSettled = !changes;
      taskArea_.notesWorded += static_cast<int64_t>(stored->size());
    }
    taskArea_.tasksReady = true;
    taskArea_.tasks = stored;
    taskArea_.taskTitles = std::move(titles);
    taskArea_.taskRevisions = revisions;
    ticket = findArea_.index->Ticket();
  }
  // Ten thousand tasks take milliseconds to index: not while the state's
  // readers wait.
  findArea_.index->SetTasks(stored, ticket, std::move(revisions));
  changed();
  if (deps_.NotifyTask) {
    for (const zibapi::Task* task : announce) deps_.NotifyTask(*task);
  }
  return stored;
}

void State::HandlePendingCount(const base::Context& ctx, int count) {
  {
    std::lock_guard lock(mu_);
    if (ctx.Done()) return;
    taskArea_.frameCount = count;
  }
  changed();
  RefreshOff(ctx, "pending", [this](const base::Context& workCtx) { RefreshPending(workCtx); });
}

void State::tasksFrame(const base::Context& ctx, std::string_view data) {
  // One frame at a time, so that the memo keeps the list its own frame stored.
  std::lock_guard read(tasksFrameRead_);
  SharedList<zibapi::Task> held;
  {
    std::lock_guard lock(mu_);
    held = taskArea_.tasks;
  }
  base::Result<TasksFrameMemo::Taken> taken = tasksFrames_.Take(data, held);
  if (!taken) {
    noteUndecodable("tasks", taken.error());
    return;
  }
  {
    std::lock_guard lock(mu_);
    if (ctx.Done()) return;
    ++streamArea_.tasksPushes;
  }
  tasksFrames_.Keep(handleTasksFrame(ctx, std::move(*taken)));
}

SharedList<zibapi::Task> State::makeTaskList(TasksFrameMemo::Taken& taken) {
  std::unique_ptr<std::vector<zibapi::Task>> list;
  if (taken.delta.base != nullptr) {
    const std::vector<zibapi::Task>& base = *taken.delta.base;
    const std::vector<size_t>& changed = taken.delta.changed;
    std::shared_ptr<const TaskRevisionList> numbered;
    {
      std::lock_guard lock(mu_);
      numbered = taskArea_.taskRevisions;
    }
    if (numbered != nullptr && numbered->of == taken.delta.base) {
      if (std::optional<TaskListPool::Spare> spare = taskLists_->Take(base.size())) {
        list = std::make_unique<std::vector<zibapi::Task>>(
            ReassembleRecords(std::move(spare->records), spare->numbers, base, numbered->numbers,
                              changed, std::move(taken.tasks), base.size(), tasksCopied_));
      }
    }
    if (list == nullptr) tasksCopied_ += static_cast<int64_t>(base.size() - changed.size());
  }
  if (list == nullptr)
    list = std::make_unique<std::vector<zibapi::Task>>(TasksFrameMemo::Whole(taken));
  return taskLists_->Share(std::move(list));
}

SharedList<zibapi::Task> State::handleTasksFrame(const base::Context& ctx,
                                                 TasksFrameMemo::Taken taken) {
  SharedList<zibapi::Task> current;
  int64_t open = 0;
  {
    std::lock_guard lock(mu_);
    current = taskArea_.tasks;
    open = taskArea_.taskID;
  }
  SharedList<zibapi::Task> made = makeTaskList(taken);
  const TasksDelta& delta = taken.delta;
  const std::vector<zibapi::Task>& tasks = *made;
  // The list is immutable: it is compared with the new one while readers
  // take snapshots.
  const std::vector<size_t>* changed = delta.ChangedAgainst(current);
  const bool reported = changed != nullptr ? detail::NewReportsAt(*current, tasks, *changed)
                                           : detail::NewReports(*current, tasks);
  // The open task's page is read again only when its own record moved: a
  // stream of frames about other tasks, or frames that repeat it, cost no
  // read of its whole detail.
  const bool openChanged = open != 0 && detail::TaskChanged(*current, tasks, open);
  const detail::ListRead pushed{.stream = &ctx};
  SharedList<zibapi::Task> stored = setTasks(std::move(made), &delta, &pushed);
  RefreshOff(ctx, "todos", [this](const base::Context& c) { refreshTodos(c); });
  if (reported) markHighlightsStale(ctx);
  if (openChanged) RefreshOff(ctx, "task", [this](const base::Context& c) { refreshOpenTask(c); });
  return stored;
}

void State::pendingFrame(const base::Context& ctx, std::string_view data) {
  base::Result<int64_t> count = detail::DecodePendingCount(data);
  if (!count) {
    noteUndecodable("pending", count.error());
    return;
  }
  HandlePendingCount(ctx, static_cast<int>(*count));
  markHighlightsStale(ctx);
}

void State::noticeFrame(const base::Context& ctx, std::string_view data) {
  base::Result<detail::NoticeFrame> notice = detail::DecodeNotice(data);
  if (!notice) {
    noteUndecodable("notice", notice.error());
    return;
  }
  if (notice->Title.empty() || !deps_.NotifyCircle || ctx.Done()) return;
  deps_.NotifyCircle(notice->Title, notice->Body);
}

}  // namespace kuvo::appstate
