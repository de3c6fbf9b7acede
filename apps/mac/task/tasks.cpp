#include "apps/mac/task/tasks.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <span>

#include "apps/mac/chat/chat_rows.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_send.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/wording.h"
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
// timeline takes it along, and goes on from a mark.
struct turnClock {
  tookTimes took;         // since the pass began
  int64_t pending = 0;    // the earliest message still waiting for its turn
  int64_t answered = 0;   // the earliest message the next report answers
  int64_t report = 0;     // the last report
  bool reported = false;  // a report at all, whatever its time

  void add(size_t i, const zibapi::TaskTimelineEntry& e) {
    const std::string_view status = e.Status;
    if (std::string_view(e.Kind) == "report") {
      reported = true;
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

// The list of was from which made takes over: its first kept items, then
// those of this pass; was's own list when that is what they come to.
template <typename T>
std::shared_ptr<const std::vector<T>> goOn(const std::shared_ptr<const std::vector<T>>& was,
                                           size_t kept, std::vector<T> added) {
  if (was != nullptr && std::ranges::equal(std::span(*was).subspan(kept), added)) return was;
  std::vector<T> out;
  out.reserve(kept + added.size());
  if (was != nullptr) out.assign(was->begin(), was->begin() + static_cast<ptrdiff_t>(kept));
  out.insert(out.end(), std::make_move_iterator(added.begin()),
             std::make_move_iterator(added.end()));
  return std::make_shared<const std::vector<T>>(std::move(out));
}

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

size_t taskEntries::size() const { return timelineOf(*detail).size() - hidden.size(); }

size_t taskEntries::at(size_t row) const {
  size_t i = row;
  for (size_t h : hidden) {
    if (h > i) break;
    i++;
  }
  return i;
}

std::shared_ptr<const taskEntries> makeTaskEntries(std::shared_ptr<const zibapi::TaskDetail> detail,
                                                   std::vector<int64_t> queued,
                                                   const taskEntries* was, size_t same) {
  constexpr size_t kEvery = taskEntries::kMarkEvery;
  auto made = std::make_shared<taskEntries>();
  made->made = (was != nullptr ? was->made : 0) + 1;
  if (was != nullptr && (was->queued != queued || was->marks == nullptr)) was = nullptr;
  const std::vector<zibapi::TaskTimelineEntry>& timeline = timelineOf(*detail);
  // The pass starts at the last mark before the first entry that changed.
  const size_t mark = was != nullptr ? std::min(same / kEvery, was->marks->size() - 1) : 0;
  const taskMark from = was != nullptr ? (*was->marks)[mark] : taskMark{};
  turnClock clock{.pending = from.pending,
                  .answered = from.answered,
                  .report = from.report,
                  .reported = from.reported};
  made->replyAt = from.replyAt;
  if (was != nullptr) {
    made->hidden.assign(was->hidden.begin(),
                        was->hidden.begin() + static_cast<ptrdiff_t>(from.hidden));
  }
  const std::set<int64_t> waiting(queued.begin(), queued.end());
  std::vector<galleryPic> pics;  // of the entries this pass reads
  std::vector<taskMark> marks;   // after the one it starts at
  const size_t start = mark * kEvery;
  for (size_t i = start; i <= timeline.size(); i++) {
    if (i % kEvery == 0 && i > start) {
      marks.push_back({clock.pending, clock.answered, clock.report, made->replyAt,
                       from.took + clock.took.size(), from.pics + pics.size(), made->hidden.size(),
                       clock.reported});
    }
    if (i == timeline.size()) break;
    const zibapi::TaskTimelineEntry& e = timeline[i];
    clock.add(i, e);
    if (replyKind(e.Kind)) made->replyAt = i + 1;
    if (waitsInQueue(e, waiting)) {
      made->hidden.push_back(i);
      continue;
    }
    addTaskPics(pics, e);
  }
  made->read = timeline.size() - start;
  if (was == nullptr) marks.insert(marks.begin(), taskMark{});
  made->marks = goOn(was != nullptr ? was->marks : nullptr, mark + 1, std::move(marks));
  made->took = goOn(was != nullptr ? was->took : nullptr, from.took, std::move(clock.took));
  made->pics = goOn(was != nullptr ? was->pics : nullptr, from.pics, std::move(pics));
  made->turnStart = clock.start();
  made->reported = clock.reported;
  made->detail = std::move(detail);
  made->queued = std::move(queued);
  return made;
}

std::string taskRows::key(size_t row) const {
  const size_t n = entries ? entries->size() : 0;
  if (row >= n) return after[row - n].key;
  // Worded when the list asks, for the rows it builds: making every key
  // with the index cost a string per entry of the timeline on every
  // revision of a streamed report. The layout is compiled, as the list asks
  // for every row it builds in every frame.
  const size_t i = entries->at(row);
  const zibapi::TaskTimelineEntry& e = timelineOf(*entries->detail)[i];
  return fmt::format(FMT_COMPILE("entry:{}:{}:{}"), e.At, e.Kind, i);
}

void taskRows::draw(const ui::Context& ctx, size_t row) const {
  constexpr float kAroundY = 6;
  constexpr float kAroundX = 28;
  const bool hit = static_cast<int>(row) == ringed;
  const size_t n = entries ? entries->size() : 0;
  // An entry's own column or row takes the space around it, so that the
  // list's row holds it directly.
  if (row < n) return entry(ctx, row, {.padY = kAroundY, .padX = kAroundX, .ringed = hit});
  ui::Element box = ui::Column(ctx).FillWidth().Padding({kAroundY, kAroundX}).Gap(12);
  kuvo::mac::ringed(box, hit, colors(ctx)).Children([&] {
    if (row - n < after.size()) after[row - n].draw(ctx);
  });
}

namespace {

// Whether now holds every id of before in the same place: records of equal
// numbers are equal, so only those whose numbers moved are read.
bool idsInPlace(const App::listedTasks& m, const appstate::Snapshot& snap) {
  const appstate::TaskRevisionList* was = m.revisions.get();
  const appstate::TaskRevisionList* is = snap.TaskRevisions.get();
  if (!m.of || !snap.Tasks || was == nullptr || is == nullptr || is->of != snap.Tasks ||
      m.of->size() != snap.Tasks->size() || was->numbers.size() != is->numbers.size()) {
    return false;
  }
  // Where the numbering says at which places the numbers differ, only
  // those are looked at.
  if (const std::vector<size_t>* differ = appstate::DifferAfter(*is, *was)) {
    return std::ranges::all_of(*differ,
                               [&](size_t i) { return (*m.of)[i].ID == (*snap.Tasks)[i].ID; });
  }
  for (size_t i = 0; i < is->numbers.size(); i++) {
    if (was->numbers[i] != is->numbers[i] && (*m.of)[i].ID != (*snap.Tasks)[i].ID) return false;
  }
  return true;
}

}  // namespace

const zibapi::Task* App::listedTask(const appstate::Snapshot& snap, int64_t id) {
  listedTasks& m = listedByID;
  if (m.of != snap.Tasks) {
    const bool kept = idsInPlace(m, snap);
    m.of = snap.Tasks;
    m.revisions =
        snap.TaskRevisions && snap.TaskRevisions->of == snap.Tasks ? snap.TaskRevisions : nullptr;
    if (!kept) {
      m.byID.clear();
      if (m.of) {
        m.byID.reserve(m.of->size());
        for (size_t i = 0; i < m.of->size(); i++) m.byID.insert_or_assign((*m.of)[i].ID, i);
      }
      m.made++;
    }
  }
  auto found = m.byID.find(id);
  return found != m.byID.end() ? &(*m.of)[found->second] : nullptr;
}

std::shared_ptr<const taskEntries> App::taskEntriesOf(
    std::shared_ptr<const zibapi::TaskDetail> detail, std::vector<int64_t> queued,
    const appstate::TaskLineage* kept) {
  if (taskShown && taskShown->detail == detail && taskShown->queued == queued) return taskShown;
  const size_t same = taskShown && kept != nullptr ? kept->Keeps(taskShown->detail) : 0;
  taskShown = makeTaskEntries(std::move(detail), std::move(queued), taskShown.get(), same);
  return taskShown;
}

void App::keepTaskWords(const std::shared_ptr<const zibapi::TaskDetail>& detail,
                        const appstate::TaskLineage* kept) {
  taskEntryWordsMade& m = taskWords;
  if (wording under = currentWording(now()); under != m.under) {
    m.rows.clear();
    m.under = std::move(under);
  }
  if (m.of == detail) return;
  // The entries a new revision keeps read as they did, field by field.
  const size_t same = m.of != nullptr && kept != nullptr ? kept->Keeps(m.of) : 0;
  std::erase_if(m.rows, [same](const auto& row) { return row.first >= same; });
  m.of = detail;
}

const taskEntryWords& App::taskEntryWordsOf(const taskEntries& entries, size_t i) {
  taskEntryWordsMade& m = taskWords;
  const zibapi::TaskTimelineEntry& entry = timelineOf(*entries.detail)[i];
  const int64_t took = tookAt(*entries.took, i);
  auto word = [&] {
    taskEntryWords w = wordTaskEntry(entry, took);
    w.key = fmt::format("task/{}/{}:{}:{}", entries.detail->Task.ID, entry.At, entry.Kind, i);
    m.made++;
    return w;
  };
  if (entries.detail != m.of) {
    m.loose = word();
    return m.loose;
  }
  // Bounded by the rows a reader scrolls through between two revisions; a
  // screenful is far below it.
  constexpr size_t kMaxRows = 4096;
  auto found = m.rows.find(i);
  if (found == m.rows.end()) {
    if (m.rows.size() >= kMaxRows) m.rows.clear();
    found = m.rows.try_emplace(i, word()).first;
  } else if (found->second.took != took) {
    found->second = word();
  }
  return found->second;
}

bool App::taskMessageShown(const appstate::TaskMessage& m,
                           const std::shared_ptr<const zibapi::TaskDetail>& detail,
                           const zibapi::QueueView& queue, const appstate::TaskLineage* kept,
                           std::map<std::string, sentLook>& looks) {
  if (!m.Sent) return false;
  if (queuedOnPage(m, queue)) return true;
  if (!detail->Timeline) return false;
  const std::vector<zibapi::TaskTimelineEntry>& timeline = *detail->Timeline;
  // A message waits for the read that shows it over frames of the same
  // detail, or of revisions that keep the entries looked at already.
  size_t from = 0;
  if (auto last = taskSentLooks.find(m.ClientID); last != taskSentLooks.end()) {
    const sentLook& was = last->second;
    if (was.of == detail) {
      from = was.from;
    } else if (kept != nullptr) {
      from = std::min(was.from, kept->Keeps(was.of));
    }
  }
  from = std::min(from, timeline.size());
  const size_t at = shownAt(m, timeline, from);
  taskSentLooked += static_cast<int64_t>(std::min(at + 1, timeline.size()) - from);
  looks[m.ClientID] = sentLook{.of = detail, .from = at};
  return at < timeline.size();
}

taskRows App::taskPageRows(int64_t taskID, std::shared_ptr<const zibapi::TaskDetail> detail,
                           const appstate::Snapshot& snap) {
  // The list builds rows in view while it lays out, after the page's build
  // returned: the rows keep what they draw and draw with the row's context.
  taskRows out;
  if (detail == nullptr) {
    bool loading = snap.TaskLoading || (snap.TaskID == taskID && snap.TaskError.empty());
    out.after.push_back({"loading", [loading, err = snap.TaskError](const ui::Context& ctx) {
                           const palette& p = colors(ctx);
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
  std::shared_ptr<const taskEntries> entries =
      taskEntriesOf(detail, std::move(queued), snap.TaskKept.get());
  out.entries = entries;
  keepTaskWords(detail, snap.TaskKept.get());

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
    for (size_t row = 0; row < entries->size(); row++) {
      const zibapi::TaskTimelineEntry& e = timeline[entries->at(row)];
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
  out.entry = [this, entries, taskID, offer, live](const ui::Context& ctx, size_t row,
                                                   const entryFrame& frame) {
    const size_t i = entries->at(row);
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
    // Both lvalues: the offer is not copied for every row.
    static const std::optional<replyOffer> kNoOffer;
    const taskEntryWords& words = taskEntryWordsOf(*entries, i);
    timelineEntry(ctx, taskID, words.key, words, i >= entries->replyAt ? offer : kNoOffer, reply,
                  entry, frame);
    gallery.reset();
  };
  std::map<std::string, sentLook> looks;
  for (const appstate::TaskMessage& m : state->TaskMessages(taskID)) {
    if (taskMessageShown(m, detail, queue, snap.TaskKept.get(), looks)) continue;
    out.after.push_back({"sending:" + m.ClientID, [this, taskID, m](const ui::Context& ctx) {
                           taskMessageRow(ctx, taskID, m);
                         }});
  }
  taskSentLooks = std::move(looks);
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
  const zibapi::Task* listed = listedTask(snap, taskID);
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
               list->draw(*r.Context, static_cast<size_t>(r.Index));
             }})
        .Grow(1)
        .MinHeightPercent(kPageListAtLeastPercent)
        .FillWidth()
        .Padding({10, 0, 10, 0});
    taskFooter(ctx, taskID, detail.get(), snap);
  });
}

}  // namespace kuvo::mac
