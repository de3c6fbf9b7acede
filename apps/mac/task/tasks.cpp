#include "apps/mac/task/tasks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <set>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_send.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/motion/motion.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// The phrases with which a report leaves the decision to the user, tested
// in this order.
constexpr std::array<std::string_view, 7> kDecidePhrases = {
    "要你定", "要老板决定", "需要老板决定", "要老板定", "要主人决定", "需要主人决定", "要主人定"};

constexpr int kReportBoxX = 960;
constexpr int kReportBoxY = 480;

const std::vector<zibapi::TaskTimelineEntry>& timelineOf(const zibapi::TaskDetail& detail) {
  static const std::vector<zibapi::TaskTimelineEntry> kNone;
  return detail.Timeline ? *detail.Timeline : kNone;
}

// A timeline of 20,000 entries is walked on every revision of a streamed
// report: the kinds are compared by length first, which comparing a
// std::string with a literal does not do.
bool replyKind(std::string_view kind) { return kind == "owner" || kind == "zib"; }

bool waitsInQueue(const zibapi::TaskTimelineEntry& e, const std::set<int64_t>& queued) {
  return std::string_view(e.Status) == "queued" && queued.contains(e.ID);
}

// An entry's pictures for the page's gallery, with the box each is shown in.
void addTaskPics(std::vector<galleryPic>& pics, const zibapi::TaskTimelineEntry& e) {
  if (e.Attachments.empty() || (std::string_view(e.Kind) == "zib" && !e.Note.empty())) return;
  if (reportKind(e.Kind)) {
    addPictures(pics, e.Attachments, kReportBoxX, kReportBoxY);
  } else {
    addPictures(pics, e.Attachments);
  }
}

// turnTimes an entry at a time, so that the page's one pass over a long
// timeline takes it along.
struct turnClock {
  tookTimes took;
  int64_t pending = 0;   // the earliest message still waiting for its turn
  int64_t answered = 0;  // the earliest message the next report answers
  int64_t report = 0;    // the last report

  void add(size_t i, const zibapi::TaskTimelineEntry& e) {
    const std::string_view status = e.Status;
    if (std::string_view(e.Kind) == "report") {
      if (answered > 0) {
        int64_t from = std::max(answered, report);
        if (from < e.At) took.emplace_back(i, e.At - from);
      }
      answered = 0;
      report = e.At;
    } else if (replyKind(e.Kind)) {
      if (status == "sent" || status == "sending") {
        if (pending == 0 || e.At < pending) pending = e.At;
      } else if (status == "answered" || status.empty()) {
        if (answered == 0 || e.At < answered) answered = e.At;
      }
    }
  }
  int64_t start() const { return pending < 1 ? 0 : std::max(pending, report); }
};

}  // namespace

bool reportKind(std::string_view kind) { return kind == "report" || kind == "review"; }

zibapi::QueueView taskQueueView(const appstate::Snapshot& snap, int64_t taskID) {
  return snap.Queue ? snap.Queue->Task(taskID) : zibapi::QueueView{};
}

int64_t queuedItems(const appstate::Snapshot& snap, int64_t taskID) {
  zibapi::QueueView view = taskQueueView(snap, taskID);
  return view.Items ? static_cast<int64_t>(view.Items->size()) : 0;
}

bool askedToDecide(const zibapi::TaskDetail* detail, int64_t queued) {
  if (detail == nullptr || detail->Task.Status != "idle" || queued > 0) return false;
  const std::vector<zibapi::TaskTimelineEntry>& timeline = timelineOf(*detail);
  if (timeline.empty() || !reportKind(timeline.back().Kind)) return false;
  const std::string& text = timeline.back().Text;
  return std::any_of(kDecidePhrases.begin(), kDecidePhrases.end(),
                     [&](std::string_view phrase) { return text.find(phrase) != text.npos; });
}

std::pair<tookTimes, int64_t> turnTimes(const std::vector<zibapi::TaskTimelineEntry>& timeline) {
  turnClock clock;
  for (size_t i = 0; i < timeline.size(); i++) clock.add(i, timeline[i]);
  return {std::move(clock.took), clock.start()};
}

int64_t tookAt(const tookTimes& took, size_t i) {
  auto it = std::ranges::lower_bound(took, i, {}, &std::pair<size_t, int64_t>::first);
  return it != took.end() && it->first == i ? it->second : 0;
}

std::string taskRows::key(size_t row) const {
  const size_t n = entries ? entries->shown.size() : 0;
  if (row >= n) return after[row - n].key;
  // Worded when the list asks, for the rows it builds: making every key
  // with the index cost a string per entry of the timeline on every
  // revision of a streamed report.
  const size_t i = entries->shown[row];
  const zibapi::TaskTimelineEntry& e = timelineOf(*entries->detail)[i];
  return fmt::format("entry:{}:{}:{}", e.At, e.Kind, i);
}

void taskRows::draw(const ui::Context& ctx, size_t row) const {
  const size_t n = entries ? entries->shown.size() : 0;
  if (row < n) return entry(ctx, row);
  if (row - n < after.size()) after[row - n].draw(ctx);
}

std::shared_ptr<const taskEntries> App::taskEntriesOf(
    std::shared_ptr<const zibapi::TaskDetail> detail, std::vector<int64_t> queued) {
  if (taskShown && taskShown->detail == detail && taskShown->queued == queued) return taskShown;
  auto made = std::make_shared<taskEntries>();
  made->made = (taskShown ? taskShown->made : 0) + 1;
  const std::vector<zibapi::TaskTimelineEntry>& timeline = timelineOf(*detail);
  const std::set<int64_t> waiting(queued.begin(), queued.end());
  made->shown.reserve(timeline.size());
  turnClock clock;
  std::vector<galleryPic> pics;
  // One pass: a revision of a long timeline reads each entry once.
  for (size_t i = 0; i < timeline.size(); i++) {
    const zibapi::TaskTimelineEntry& e = timeline[i];
    clock.add(i, e);
    if (replyKind(e.Kind)) made->replyAt = i + 1;
    if (waitsInQueue(e, waiting)) continue;
    made->shown.push_back(i);
    addTaskPics(pics, e);
  }
  made->took = std::move(clock.took);
  made->turnStart = clock.start();
  made->pics = std::make_shared<const std::vector<galleryPic>>(std::move(pics));
  made->detail = std::move(detail);
  made->queued = std::move(queued);
  taskShown = made;
  return taskShown;
}

taskRows App::taskPageRows(int64_t taskID, std::shared_ptr<const zibapi::TaskDetail> detail,
                           const appstate::Snapshot& snap) {
  // The list builds rows in view while it lays out, after the page's build
  // returned: the rows keep what they draw and draw with the row's context.
  taskRows out;
  if (detail == nullptr) {
    bool loading = snap.TaskLoading || (snap.TaskID == taskID && snap.TaskError.empty());
    out.after.push_back({"loading", [loading, err = snap.TaskError](const ui::Context& ctx) {
                           const palette p = colors(ctx);
                           if (loading) {
                             ui::Text(ctx, locales::TasksLoading()).FontSize(13).TextColor(p.ink2);
                           }
                           if (!err.empty()) ui::Text(ctx, err).FontSize(13).TextColor(p.danger);
                         }});
    return out;
  }
  const zibapi::Task& task = detail->Task;
  const std::vector<zibapi::TaskTimelineEntry>& timeline = timelineOf(*detail);
  const zibapi::QueueView queue = taskQueueView(snap, taskID);
  std::vector<int64_t> queued;
  for (const zibapi::QueueItem& item : queue.Items.value_or(std::vector<zibapi::QueueItem>{})) {
    queued.push_back(item.ID);
  }
  std::shared_ptr<const taskEntries> entries = taskEntriesOf(detail, std::move(queued));
  out.entries = entries;

  std::optional<replyOffer> offer;
  if (task.Status == "idle" || task.Status == "closing" || task.Status == "stopping" ||
      (task.Status == "running" && queue.Paused)) {
    offer = replyOffer{
        .send = [this, taskID](
                    const std::string& text) { sendTaskMessage(taskID, text, {}, std::nullopt); },
        .busy = state->TaskSending(taskID)};
  }
  const bool live = taskActive(task);

  // A jump to a report and a search hit look for their entry only while
  // they wait to be shown.
  const bool finding = !findSpot.sel.empty() && findSpot.sel == taskSel(taskID);
  if (!taskJump.empty() || finding) {
    for (size_t row = 0; row < entries->shown.size(); row++) {
      const zibapi::TaskTimelineEntry& e = timeline[entries->shown[row]];
      const int index = static_cast<int>(row);
      if (!e.Ref.empty() && e.Ref == taskJump) {
        taskList.ScrollTo(index, ui::kAlignStart);
        taskJump.clear();
      }
      if (finding && findRings(taskSel(taskID), e.At, e.Kind, 0,
                               [this, index] { taskList.ScrollTo(index, ui::kAlignCenter); })) {
        out.ringed = index;
      }
    }
  }
  out.entry = [this, entries, taskID, offer, live](const ui::Context& ctx, size_t row) {
    const size_t i = entries->shown[row];
    const std::shared_ptr<const zibapi::TaskDetail>& detail = entries->detail;
    const zibapi::TaskTimelineEntry& entry = timelineOf(*detail)[i];
    std::function<void(const std::string&)> reply;
    if (!entry.Ref.empty() && live) {
      reply = [this, taskID, detail, i](const std::string& quote) {
        const zibapi::TaskTimelineEntry& e = timelineOf(*detail)[i];
        taskReplying[taskID] = zibapi::TaskReply{.Ref = e.Ref,
                                                 .Kind = e.Kind,
                                                 .At = e.At,
                                                 .Text = collapsedLine(e.Text),
                                                 .Quote = clipQuote(quote)};
      };
    }
    gallery = entries->pics;
    timelineEntry(ctx, taskID, fmt::format("task/{}/{}:{}:{}", taskID, entry.At, entry.Kind, i),
                  tookAt(entries->took, i), i >= entries->replyAt ? offer : std::nullopt, reply,
                  entry);
    gallery.reset();
  };
  for (const appstate::TaskMessage& m : state->TaskMessages(taskID)) {
    if (shownOnPage(m, *detail, queue)) continue;
    out.after.push_back({"sending:" + m.ClientID, [this, taskID, m](const ui::Context& ctx) {
                           taskMessageRow(ctx, taskID, m);
                         }});
  }
  if (out.size() == 0) {
    out.after.push_back(
        {"empty", [](const ui::Context& ctx) {
           ui::Text(ctx, locales::TasksEmpty()).FontSize(13).TextColor(colors(ctx).ink2);
         }});
  }
  if (askedToDecide(detail.get(), queue.Items ? static_cast<int64_t>(queue.Items->size()) : 0)) {
    out.after.push_back({fmt::format("decide:{}", timeline.back().At),
                         [this, taskID](const ui::Context& ctx) { adviceButton(ctx, taskID); }});
  }
  return out;
}

void App::adviceButton(const ui::Context& ctx, int64_t taskID) {
  ui::Row(ctx).Children([&] {
    std::string suggestion = locales::TasksSuggestion();
    ui::Element button = primaryButton(ctx, locales::TasksAdvice());
    button.Tooltip(locales::TasksSendAdvice(suggestion));
    if (button.Clicked()) sendTaskMessage(taskID, suggestion, {}, std::nullopt);
  });
}

void App::taskDetail(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const int64_t taskID = selectedTask();
  std::shared_ptr<const zibapi::TaskDetail> detail =
      snap.Task && snap.Task->Task.ID == taskID ? snap.Task : nullptr;
  const zibapi::Task* listed = nullptr;
  if (snap.Tasks) {
    for (const zibapi::Task& t : *snap.Tasks) {
      if (t.ID == taskID) listed = &t;
    }
  }
  static const zibapi::Task kUnknown;
  const zibapi::Task& task = detail != nullptr   ? detail->Task
                             : listed != nullptr ? *listed
                                                 : kUnknown;

  static const ui::Animation kFollow{.Spring = {.Duration = std::chrono::milliseconds(500)}};
  ui::Column(ctx).Fill().Children([&] {
    taskHeader(ctx, taskID, detail != nullptr || listed != nullptr, snap, task);
    auto list = std::make_shared<const taskRows>(taskPageRows(taskID, detail, snap));
    // The list asks for keys again while it lays out, after this function.
    taskList.Key = [list](int i) { return ui::Key(list->key(static_cast<size_t>(i))); };
    taskList.FollowEnd = true;
    taskList.FollowAnimation = &kFollow;
    ui::List(ctx, &taskList, static_cast<int>(list->size()), {[list](const ui::ListRow& r) {
               const ui::Context& c = *r.Context;
               ui::Element row = ui::Column(c).FillWidth().Padding({6, 28}).Gap(12);
               ringed(row, r.Index == list->ringed, colors(c)).Children([&] {
                 list->draw(c, static_cast<size_t>(r.Index));
               });
             }})
        .Grow(1)
        .FillWidth()
        .Padding({10, 0, 10, 0});
    taskFooter(ctx, taskID, detail.get(), snap);
  });
}

}  // namespace kuvo::mac
