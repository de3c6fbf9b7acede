// The task page's list: turn times, the "decide" question, and which rows a
// frame builds under which keys.

#include "apps/mac/task/tasks.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/task_lineage.h"
#include "apps/mac/internal/appstate/task_revisions.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_send.h"
#include "apps/mac/task/task_test_engine.h"
#include "apps/mac/views/formatting.h"
#include "base/testing/time_zone.h"

namespace kuvo::mac {
namespace {

zibapi::TaskTimelineEntry timelineItem(const char* kind, int64_t at, const char* status = "",
                                       const char* text = "", int64_t id = 0) {
  return {.Kind = kind, .At = at, .Text = text, .ID = id, .Status = status};
}

TEST(TurnTimes, ReportsTakeFromTheEarliestAnsweredMessage) {
  std::vector<zibapi::TaskTimelineEntry> t = {timelineItem("owner", 1000, "answered"),
                                              timelineItem("report", 4000),
                                              timelineItem("owner", 5000, "sent")};
  auto [took, start] = turnTimes(t);
  EXPECT_EQ(took, (tookTimes{{1, 3000}}));
  EXPECT_EQ(start, 5000);

  t.push_back(timelineItem("report", 9000));
  std::tie(took, start) = turnTimes(t);
  EXPECT_EQ(took, (tookTimes{{1, 3000}})) << "nothing answered before it";
  EXPECT_EQ(start, 9000) << "the later of the pending message and the last report";

  // An engine note counts as a message; a report after an earlier report
  // measures from that report; other kinds and statuses count for nothing.
  std::tie(took, start) =
      turnTimes({timelineItem("zib", 1000, ""), timelineItem("report", 2000),
                 timelineItem("owner", 1500, "answered"), timelineItem("note", 100, "answered"),
                 timelineItem("owner", 50, "queued"), timelineItem("report", 2600)});
  EXPECT_EQ(took, (tookTimes{{1, 1000}, {5, 600}}));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(tookAt(took, 5), 600);
  EXPECT_EQ(tookAt(took, 2), 0) << "no report there";
  EXPECT_EQ(tookAt(took, 9), 0) << "past the timeline";
}

TEST(AskedToDecide, OnlyAnIdleTasksLastReportWithAPhraseAndNothingQueued) {
  auto detailOf = [](const char* status, std::vector<zibapi::TaskTimelineEntry> t) {
    zibapi::TaskDetail d;
    d.Task.Status = status;
    d.Timeline = std::move(t);
    return d;
  };
  const char* phrases[] = {"要你定",     "要老板决定",   "需要老板决定", "要老板定",
                           "要主人决定", "需要主人决定", "要主人定"};
  for (const char* phrase : phrases) {
    std::string text = std::string("两个方案，") + phrase + "。";
    zibapi::TaskDetail d = detailOf("idle", {timelineItem("review", 1, "", text.c_str())});
    EXPECT_TRUE(askedToDecide(&d, 0)) << phrase;
  }
  struct {
    const char* name;
    zibapi::TaskDetail detail;
    int64_t queued;
  } refusals[] = {
      {"one queued", detailOf("idle", {timelineItem("review", 1, "", "需要老板决定")}), 1},
      {"running", detailOf("running", {timelineItem("report", 1, "", "要你定")}), 0},
      {"last is the user's",
       detailOf("idle",
                {timelineItem("report", 1, "", "要你定"), timelineItem("owner", 2, "", "ok")}),
       0},
      {"no phrase", detailOf("idle", {timelineItem("report", 1, "", "Done.")}), 0},
      {"empty timeline", detailOf("idle", {}), 0},
  };
  for (const auto& r : refusals) EXPECT_FALSE(askedToDecide(&r.detail, r.queued)) << r.name;
  EXPECT_FALSE(askedToDecide(nullptr, 0));
}

// A task's timeline read again and again, every read a new copy of every
// entry: each revision's entries, gone on from the last revision as far as
// the read keeps it, equal a pass over the whole timeline, and the entries
// read follow what the read changed.
TEST(TaskEntries, ARevisionReadsWhatChangedAndEqualsAWholePass) {
  constexpr size_t kEvery = taskEntries::kMarkEvery;
  auto picture = [](int n) {
    return zibapi::Attachment{.ID = fmt::format("{:032x}", n), .Mime = "image/png"};
  };
  zibapi::TaskDetail detail;
  detail.Task.ID = 7;
  std::vector<zibapi::TaskTimelineEntry> t;
  for (int i = 0; i < 300; i++) {
    const char* kinds[] = {"owner", "report", "zib", "review"};
    const char* statuses[] = {"answered", "", "sent", "queued"};
    zibapi::TaskTimelineEntry e =
        timelineItem(kinds[i % 4], 1000 + i * 10, statuses[i % 4 == 0 ? i / 4 % 4 : 1], "", i + 1);
    e.Text = "entry " + std::to_string(i);
    if (i % 7 == 0) e.Attachments = {picture(i)};
    if (i % 8 == 2) e.Note = "allow";
    t.push_back(std::move(e));
  }
  detail.Timeline = t;
  using change = std::function<void(zibapi::TaskDetail&, std::vector<int64_t>&)>;
  auto last = [](zibapi::TaskDetail& d) -> zibapi::TaskTimelineEntry& {
    return d.Timeline->back();
  };
  struct {
    const char* name;
    change apply;
    size_t changedFrom;  // the first entry the read changes
  } revisions[] = {
      {"the last review grows",
       [&](auto& d, auto&) { last(d).Text = last(d).Text.str() + " more"; }, 299},
      {"it grows again", [&](auto& d, auto&) { last(d).Text = last(d).Text.str() + " words"; },
       299},
      {"an entry added",
       [](auto& d, auto&) {
         d.Timeline->push_back(timelineItem("owner", 5000, "sent", "next", 301));
       },
       300},
      {"a report answers it",
       [](auto& d, auto&) { d.Timeline->push_back(timelineItem("report", 5100, "", "done", 302)); },
       301},
      {"a picture added to it",
       [&](auto& d, auto&) { last(d).Attachments.push_back(picture(999)); }, 301},
      {"an entry in the middle rewritten",
       [](auto& d, auto&) { (*d.Timeline)[150].Status = "sending"; }, 150},
      {"entries removed", [](auto& d, auto&) { d.Timeline->resize(250); }, 250},
      {"two messages queued",
       [](auto&, auto& q) {
         q = {13, 45};
       },
       250},
      {"the last entry rewritten while it waits",
       [&](auto& d, auto&) { last(d).Text = "rewritten"; }, 249},
      {"the task switched", [](auto& d, auto&) { d.Task.ID = 8; }, 0},
  };
  std::vector<int64_t> queued;
  auto read = std::make_shared<const zibapi::TaskDetail>(detail);
  std::shared_ptr<const appstate::TaskLineage> lineage;
  std::shared_ptr<const taskEntries> was = makeTaskEntries(read, queued, nullptr, 0);
  for (const auto& r : revisions) {
    std::vector<int64_t> nowQueued = queued;
    r.apply(detail, nowQueued);
    // As a read makes them: no text shares a buffer with the last read's.
    zibapi::TaskDetail copy = detail;
    for (zibapi::TaskTimelineEntry& e : *copy.Timeline) e.Text = e.Text.str();
    auto next = std::make_shared<const zibapi::TaskDetail>(std::move(copy));
    lineage = appstate::TaskLineage::After(read, lineage.get(), *next);
    const size_t same = lineage ? lineage->Keeps(read) : 0;
    EXPECT_EQ(same, r.changedFrom) << r.name;

    std::shared_ptr<const taskEntries> made = makeTaskEntries(next, nowQueued, was.get(), same);
    std::shared_ptr<const taskEntries> whole = makeTaskEntries(next, nowQueued, nullptr, 0);
    const size_t n = next->Timeline->size();
    EXPECT_EQ(whole->read, n) << r.name;
    EXPECT_EQ(made->hidden, whole->hidden) << r.name;
    EXPECT_EQ(*made->took, *whole->took) << r.name;
    EXPECT_EQ(*whole->took, turnTimes(*next->Timeline).first) << r.name;
    EXPECT_EQ(made->turnStart, whole->turnStart) << r.name;
    // Past a mark, whether a report came before it is the mark's.
    EXPECT_EQ(made->reported, whole->reported) << r.name;
    EXPECT_EQ(
        whole->reported,
        std::ranges::any_of(*next->Timeline, [](const auto& e) { return e.Kind == "report"; }))
        << r.name;
    EXPECT_EQ(*made->pics, *whole->pics) << r.name;
    EXPECT_EQ(made->replyAt, whole->replyAt) << r.name;
    EXPECT_EQ(*made->marks, *whole->marks) << r.name;
    ASSERT_EQ(made->size(), whole->size()) << r.name;
    for (size_t row = 0; row < made->size(); row++) {
      ASSERT_EQ(made->at(row), whole->at(row)) << r.name << " row " << row;
    }
    if (nowQueued == queued) {
      EXPECT_GE(made->read, n - same) << r.name;
      EXPECT_LT(made->read, n - same + kEvery) << r.name;
      EXPECT_EQ(made->took == was->took, *made->took == *was->took) << r.name;
      EXPECT_EQ(made->pics == was->pics, *made->pics == *was->pics)
          << r.name << ": the lists are shared while they stay";
    } else {
      EXPECT_EQ(made->read, n) << r.name << ": the queue may hide any entry";
    }
    queued = nowQueued;
    read = next;
    was = made;
  }
  EXPECT_EQ(was->hidden, (std::vector<size_t>{12, 44}));

  // A timeline without a report, then one that ends in its first.
  zibapi::TaskDetail quiet;
  quiet.Timeline.emplace();
  for (int i = 0; i < 100; i++) quiet.Timeline->push_back(timelineItem("owner", 10 + i, "", "", i));
  auto none = makeTaskEntries(std::make_shared<const zibapi::TaskDetail>(quiet), {}, nullptr, 0);
  EXPECT_FALSE(none->reported);
  quiet.Timeline->push_back(timelineItem("report", 2000, "", "done", 100));
  auto first =
      makeTaskEntries(std::make_shared<const zibapi::TaskDetail>(quiet), {}, none.get(), 100);
  EXPECT_TRUE(first->reported);
}

TEST(CollapseSpace, RunsBecomeOneSpace) {
  EXPECT_EQ(collapsedLine("  a \n\t b\u3000c  "), "a b c");
  EXPECT_EQ(collapsedLine(""), "");
}

class TaskPage : public testing::taskViews {
 protected:
  void SetUp() override {
    taskViews::SetUp();
    host.windowSize = {600, 900, 1};  // the header, the list and the composer
    app->sel = "task:7";
    detail.Task.ID = 7;
    detail.Task.Title = "Fix the build";
    detail.Task.Status = "idle";
    detail.Timeline = std::vector<zibapi::TaskTimelineEntry>{};
    view = [this](const orvo::ui::Context& ctx) {
      if (withDetail) snap.Task = std::make_shared<const zibapi::TaskDetail>(detail);
      keys.clear();
      taskRows rows = app->taskPageRows(7, snap.Task, snap);
      for (size_t i = 0; i < rows.size(); i++) keys.push_back(rows.key(i));
      app->taskDetail(ctx, snap);
    };
  }
  void queue(std::vector<int64_t> ids) {
    zibapi::Queue q;
    std::vector<zibapi::QueueItem> items;
    for (int64_t id : ids) items.push_back({.ID = id, .Text = "queued"});
    q.Tasks = std::map<std::string, zibapi::QueueView>{{"7", {.Items = items}}};
    snap.Queue = std::make_shared<const zibapi::Queue>(q);
  }

  zibapi::TaskDetail detail;
  bool withDetail = true;
  appstate::Snapshot snap;
  std::vector<std::string> keys;
};

TEST_F(TaskPage, WithoutTheDetailOnlyTheLoadingRowShows) {
  withDetail = false;
  struct {
    const char* name;
    int64_t taskID;
    bool loading;
    const char* err;
    bool showsLoading;
  } cases[] = {
      {"being read", 7, false, "", true},
      {"the read failed", 7, false, "engine unreachable", false},
      {"still loading after a failure", 7, true, "engine unreachable", true},
      {"another task's error", 8, false, "engine unreachable", false},
  };
  for (const auto& c : cases) {
    snap.TaskID = c.taskID;
    snap.TaskLoading = c.loading;
    snap.TaskError = c.err;
    frame();
    EXPECT_EQ(keys, std::vector<std::string>{"loading"}) << c.name;
    EXPECT_EQ(shows("Loading…"), c.showsLoading) << c.name;
    EXPECT_EQ(shows("engine unreachable"), *c.err != '\0') << c.name;
  }
  EXPECT_TRUE(shows("Task #7")) << "neither loaded nor listed";
}

// Not yet loaded, the page shows the listed record: the last of its id,
// in whichever version of the list the frame reads.
TEST_F(TaskPage, TheListedRecordIsTheLastOfItsIdInTheFramesList) {
  withDetail = false;
  auto listOf = [](std::vector<std::pair<int64_t, std::string>> titles) {
    std::vector<zibapi::Task> tasks;
    for (auto& [id, title] : titles) tasks.push_back({.ID = id, .Title = std::move(title)});
    return std::make_shared<const std::vector<zibapi::Task>>(std::move(tasks));
  };
  snap.Tasks = listOf({{7, "Fix the build"}, {8, "Other"}, {7, "Fix the build again"}});
  frame();
  EXPECT_TRUE(shows("Fix the build again"));
  EXPECT_EQ(app->listedTask(snap, 7), &(*snap.Tasks)[2]);
  EXPECT_EQ(app->listedTask(snap, 9), nullptr);
  snap.Tasks = listOf({{8, "Other"}, {7, "Renamed"}});
  frame();
  EXPECT_TRUE(shows("Renamed")) << "a new list, looked up anew";
  EXPECT_EQ(app->listedTask(snap, 7), &(*snap.Tasks)[1]);
  snap.Tasks = nullptr;
  EXPECT_EQ(app->listedTask(snap, 7), nullptr);

  // Numbered versions: one that changed a record in its place keeps the
  // index; one that moved an id to another place makes it again.
  auto numbered = [&](std::vector<std::pair<int64_t, std::string>> titles) {
    snap.Tasks = listOf(std::move(titles));
    snap.TaskRevisions = appstate::RevisionsOf(snap.Tasks, snap.TaskRevisions.get());
  };
  numbered({{8, "Other"}, {7, "Renamed"}, {9, "Third"}});
  const int64_t made = app->listedByID.made;
  EXPECT_EQ(app->listedTask(snap, 7), &(*snap.Tasks)[1]);
  EXPECT_EQ(app->listedByID.made, made + 1);
  numbered({{8, "Other"}, {7, "Renamed, step 2"}, {9, "Third"}});
  EXPECT_EQ(app->listedTask(snap, 7), &(*snap.Tasks)[1]);
  EXPECT_EQ(app->listedTask(snap, 7)->Title, "Renamed, step 2");
  EXPECT_EQ(app->listedByID.made, made + 1) << "ids in place: the index is kept";
  numbered({{8, "Other"}, {9, "Third"}, {7, "Renamed, step 2"}});
  EXPECT_EQ(app->listedTask(snap, 7), &(*snap.Tasks)[2]);
  EXPECT_EQ(app->listedTask(snap, 9), &(*snap.Tasks)[1]);
  EXPECT_EQ(app->listedByID.made, made + 2) << "moved: made again";
}

TEST_F(TaskPage, RowsAndTheirKeys) {
  frame();
  EXPECT_EQ(keys, std::vector<std::string>{"empty"});
  EXPECT_TRUE(shows("Nothing yet"));
  EXPECT_TRUE(shows("Fix the build"));

  // A queued message gives no row while the queue bar shows it.
  detail.Timeline = std::vector{timelineItem("owner", 100, "queued", "more", 5)};
  queue({5});
  frame();
  EXPECT_EQ(keys, std::vector<std::string>{"empty"});
  queue({6});
  frame();
  EXPECT_EQ(keys, std::vector<std::string>{"entry:100:owner:0"}) << "not in the queue";

  detail.Timeline->push_back(timelineItem("review", 200, "", "两个方案，需要老板决定。"));
  queue({});
  reached->clear();
  frame();
  const std::vector<std::string> want = {"entry:100:owner:0", "entry:200:review:1", "decide:200"};
  EXPECT_EQ(keys, want);
  EXPECT_TRUE(shows("Do as suggested"));
  EXPECT_TRUE(shows("more")) << "the entries are drawn";
  frame();
  EXPECT_EQ(keys, want) << "the same timeline keeps its keys";

  queue({9});
  frame();
  EXPECT_EQ(keys, (std::vector<std::string>{"entry:100:owner:0", "entry:200:review:1"}))
      << "one queued item: no decide row";
}

TEST_F(TaskPage, APendingMessageTakesThePlaceOfTheEmptyRow) {
  app->state->setConnection(appstate::Connection::Online, "");
  base::Result<std::string> id = app->state->BeginTaskReply(7, "hello", "", "", {});
  ASSERT_TRUE(id) << id.error().Message();
  frame();
  EXPECT_EQ(keys, std::vector<std::string>{"sending:" + *id});
}

// A long timeline is indexed once per change of the task's detail, not on
// every frame, and a frame draws only the entries in view (the newest, as
// the list follows the end).
TEST_F(TaskPage, ALongTimelineIsIndexedOncePerDetailAndDrawnOnlyInView) {
  constexpr int kEntries = 2000;
  auto longDetail = [this](const std::string& newest) {
    zibapi::TaskDetail d = detail;
    std::vector<zibapi::TaskTimelineEntry> t(kEntries);
    for (int i = 0; i < kEntries; i++) {
      t[i].ID = i + 1;
      t[i].Kind = "owner";
      t[i].Status = "answered";
      t[i].At = 1000 + i;
      t[i].Text = "entry " + std::to_string(i);
    }
    t.back().Text = newest;
    d.Timeline = std::move(t);
    return std::make_shared<const zibapi::TaskDetail>(std::move(d));
  };
  auto drawnEntries = [this] {
    std::vector<std::string> all = texts();
    return std::count_if(all.begin(), all.end(),
                         [](const std::string& t) { return t.starts_with("entry "); });
  };
  withDetail = false;
  snap.Task = longDetail("the newest");
  frame();
  ASSERT_NE(app->taskShown, nullptr);
  const int64_t made = app->taskShown->made;
  for (int i = 0; i < 5; i++) frame();
  EXPECT_EQ(app->taskShown->made, made) << "the same detail is not indexed again";
  EXPECT_TRUE(shows("the newest"));
  EXPECT_GT(drawnEntries(), 0);
  EXPECT_LT(drawnEntries(), 100) << "only the rows in view of " << kEntries;

  std::shared_ptr<const zibapi::TaskDetail> before = snap.Task;
  snap.Task = longDetail("newer still");
  snap.TaskKept = appstate::TaskLineage::After(before, nullptr, *snap.Task);
  frame();
  EXPECT_EQ(app->taskShown->made, made + 1) << "a new detail is indexed once";
  EXPECT_LT(app->taskShown->read, taskEntries::kMarkEvery)
      << "from the mark before the one entry the read changed";
  frame();
  EXPECT_EQ(app->taskShown->made, made + 1);
  EXPECT_TRUE(shows("newer still"));
}

// A sent message waits for the read that shows it as an owner entry: each
// frame looks only at the entries it did not look at in the detail before,
// so a long timeline is looked through once rather than on every frame.
TEST_F(TaskPage, ASentMessageLooksForItsEntryOnlyInWhatChanged) {
  constexpr size_t kEntries = 2000;
  constexpr int64_t kAt = 1'000'000;
  const appstate::TaskMessage sent{.ClientID = "c-1", .Text = "hello", .At = kAt, .Sent = true};
  zibapi::TaskDetail d = detail;
  d.Timeline = std::vector<zibapi::TaskTimelineEntry>(
      kEntries, timelineItem("owner", kAt - 60'000, "answered", "earlier"));
  auto task = std::make_shared<const zibapi::TaskDetail>(d);
  std::shared_ptr<const appstate::TaskLineage> kept;
  auto read = [&] {
    auto next = std::make_shared<const zibapi::TaskDetail>(d);
    kept = appstate::TaskLineage::After(task, kept.get(), *next);
    task = std::move(next);
  };
  // A frame's look, as the page's rows make it; and the entries it looked at.
  bool shown = false;
  auto looked = [&] {
    const int64_t before = app->taskSentLooked;
    std::map<std::string, sentLook> looks;
    shown = app->taskMessageShown(sent, task, {}, kept.get(), looks);
    EXPECT_EQ(shown, shownOnPage(sent, *task, {})) << "as a look through the whole timeline";
    app->taskSentLooks = std::move(looks);
    return app->taskSentLooked - before;
  };
  EXPECT_EQ(looked(), static_cast<int64_t>(kEntries)) << "the first look goes through all";
  EXPECT_FALSE(shown);
  EXPECT_EQ(looked(), 0) << "the same detail";
  d.Timeline->back().Text = "earlier, and more";
  read();
  EXPECT_EQ(looked(), 1) << "the one entry the read changed";
  EXPECT_FALSE(shown);
  d.Timeline->push_back(timelineItem("owner", kAt, "sent", " hello "));
  read();
  EXPECT_EQ(looked(), 1) << "the one entry the read added, which shows the message";
  EXPECT_TRUE(shown);
  EXPECT_EQ(looked(), 1) << "the entry found before";
  EXPECT_TRUE(shown);
  kept = nullptr;
  task = std::make_shared<const zibapi::TaskDetail>(d);
  EXPECT_EQ(looked(), static_cast<int64_t>(kEntries + 1)) << "a read with no lineage";
  EXPECT_TRUE(shown);
}

// The rows' words (who, badge, turn time, clock, note and reply lines) are
// kept between frames and worded again only for what changed: another
// language or time zone words every row in view again, a minute passing or
// nothing words none, and an entry changed or grown words its row alone.
// After every change the page reads as a fresh rendering of it does.
TEST_F(TaskPage, TheRowsWordsFollowWhatChanged) {
  constexpr int kEntries = 60;
  constexpr int64_t kFirstAt = 1'767'225'600'000;  // 2026-01-01T00:00:00Z
  std::optional<base::testing::ScopedTimeZone> zone(std::in_place, "UTC0");
  zibapi::TaskDetail d = detail;
  std::vector<zibapi::TaskTimelineEntry> t;
  for (int i = 0; i < kEntries; i++) {
    const int64_t at = kFirstAt + int64_t{i} * 65'000;
    zibapi::TaskTimelineEntry e = timelineItem("owner", at, "answered", "", i + 1);
    e.Text = "entry " + std::to_string(i);
    switch (i % 4) {
      case 0:
        e.Reply = zibapi::TaskReply{.Ref = "r1", .Kind = "report", .At = at - 60'000, .Text = "x"};
        break;
      case 1:
        e.Kind = "report";
        e.Ref = "r" + std::to_string(i);
        break;
      case 2:
        e.Kind = "zib";
        e.Note = "add";
        e.Cause = zibapi::TimelineCause{.EventID = 40 + i, .At = at - 5'000};
        break;
      default:
        e.Kind = "review";
        e.Status = "interrupted";
        break;
    }
    t.push_back(std::move(e));
  }
  d.Timeline = std::move(t);
  withDetail = false;
  snap.Task = std::make_shared<const zibapi::TaskDetail>(d);
  // A new read of the task, as the state model makes one, with what it
  // keeps of the one before.
  auto read = [this, &d](const std::function<void(zibapi::TaskTimelineEntry&)>& change) {
    change(d.Timeline->back());
    std::shared_ptr<const zibapi::TaskDetail> was = snap.Task;
    snap.Task = std::make_shared<const zibapi::TaskDetail>(d);
    snap.TaskKept = appstate::TaskLineage::After(was, snap.TaskKept.get(), *snap.Task);
  };
  const taskEntryWordsMade& words = app->taskWords;
  struct {
    const char* what;
    std::function<void()> change;
    bool shows;     // the page reads otherwise after it
    bool everyRow;  // it words every row in view again, else at most `most`
    int64_t most;
  } cases[] = {
      {"nothing", [] {}, false, false, 0},
      {"a minute passing", [this] { clock.Advance(std::chrono::minutes(1)); }, false, false, 0},
      {"the language", [this] { english.Set("zh-Hans"); }, true, true, 0},
      {"the time zone", [&] { zone.emplace("JST-9"); }, true, true, 0},
      {"the newest entry's status", [&] { read([](auto& e) { e.Status = "sending"; }); }, true,
       false, 1},
      {"the newest entry growing", [&] { read([](auto& e) { e.Text = e.Text.str() + "!"; }); },
       true, false, 1},
      {"back to English", [this] { english.Set("en"); }, true, true, 0},
  };
  // The list measures its rows a few a frame until it rests; from then on a
  // frame words only what changed.
  int64_t settling = -1;
  for (int i = 0; i < 60 && settling != words.made; i++) {
    settling = words.made;
    clock.Advance(std::chrono::seconds(1));
    frame();
  }
  ASSERT_EQ(settling, words.made) << "the list rests";
  for (const auto& c : cases) {
    frame();
    const std::vector<std::string> before = texts();
    const int64_t made = words.made;
    c.change();
    frame();
    const int64_t worded = words.made - made;
    const std::vector<std::string> drawn = texts();
    app->taskWords = {};
    frame();
    const int64_t inView = words.made;
    EXPECT_EQ(drawn, texts()) << c.what << ": as a fresh rendering";
    // The text scopes keep their keys, which the copy of a selection goes by.
    for (const auto& [i, w] : words.rows) {
      const zibapi::TaskTimelineEntry& e = (*d.Timeline)[i];
      EXPECT_EQ(w.key, fmt::format("task/{}/{}:{}:{}", d.Task.ID, e.At, e.Kind, i)) << c.what;
    }
    EXPECT_GT(inView, 3) << c.what << ": the rows the list builds";
    EXPECT_EQ(drawn != before, c.shows) << c.what;
    if (c.everyRow) {
      EXPECT_EQ(worded, inView) << c.what;
    } else {
      EXPECT_LE(worded, c.most) << c.what;
    }
  }
}

// A frame with nothing new to show builds the page's elements under the ids
// they had, so it finds every element state it needs: the entries' text
// scopes, the plan's steps and the background's lines make none.
TEST_F(TaskPage, AStillFrameMakesNoElementState) {
  detail.Task.Plan = zibapi::TaskPlan{
      .Done = 1, .Total = 2, .Steps = {{.Text = "Build it", .Done = true}, {.Text = "Test it"}}};
  detail.Task.Background = {{.Label = "make check", .StartedAt = 1'000}};
  zibapi::TaskTimelineEntry answered = timelineItem("owner", 1'000, "answered", "look at it", 1);
  zibapi::TaskTimelineEntry note = timelineItem("zib", 3'000, "", "reviewer", 3);
  note.Note = "allow";
  zibapi::TaskTimelineEntry reply = timelineItem("owner", 5'000, "answered", "and this", 5);
  reply.Reply = zibapi::TaskReply{.Ref = "r2", .Kind = "report", .At = 2'000, .Text = "x"};
  detail.Timeline = std::vector{answered, timelineItem("report", 2'000, "", "It is done.", 2),
                                note,     timelineItem("review", 4'000, "", "Looks right.", 4),
                                reply,    timelineItem("report", 6'000, "", "Both done.", 6)};
  withDetail = false;
  snap.Task = std::make_shared<const zibapi::TaskDetail>(detail);
  for (int i = 0; i < 4; i++) {
    clock.Advance(std::chrono::seconds(1));
    frame();
  }
  for (const char* text : {"Build it", "Test it", "make check", "look at it", "It is done.",
                           "Looks right.", "and this", "Both done."}) {
    ASSERT_TRUE(shows(text)) << text;
  }
  const uint64_t states = rt->lookups.made;
  frame();
  frame();
  EXPECT_EQ(rt->lookups.made, states);
}

// In the window's least size under two alert bars, the page's column is
// short: the waiting cards give up their room before the list does, so the
// latest messages and the whole composer stay in the page.
TEST_F(TaskPage, AShortPageKeepsTheComposerAndTheLatestMessagesInIt) {
  std::vector<zibapi::TaskTimelineEntry> timeline;
  for (int i = 1; i <= 30; i++) {
    timeline.push_back(timelineItem(i % 2 ? "owner" : "report", i * 1'000, "answered",
                                    fmt::format("message {}", i).c_str(), i));
  }
  detail.Timeline = timeline;
  for (int i = 1; i <= 2; i++) {
    snap.Pending.push_back(testing::stepApproval(i, 7));
  }
  // 600 points of window less the title bar and two alert bars.
  host.windowSize = {600, 600, 1};
  constexpr float kColumn = 478;
  const orvo::ui::node* column = nullptr;
  view = [&, page = view](const orvo::ui::Context& ctx) {
    orvo::ui::Element e = orvo::ui::Column(ctx).Height(kColumn).FillWidth();
    e.Children([&] { page(ctx); });
    column = e.node();
  };
  for (int i = 0; i < 3; i++) frame();
  const orvo::ui::node* send = textNode("Send");
  const orvo::ui::node* last = textNode("message 30");
  const orvo::ui::node* card = textNode("Run step 1");
  ASSERT_NE(send, nullptr);
  ASSERT_NE(last, nullptr) << "the list follows its end";
  ASSERT_NE(card, nullptr);
  // The page's own parts: the children of the column the page fills.
  auto part = [&](const orvo::ui::node* n) {
    while (n->parent != nullptr && n->parent->parent != column) n = n->parent;
    return n->Bounds();
  };
  const orvo::ui::Rect list = part(last);
  const orvo::ui::Rect footer = part(send);
  EXPECT_LE(footer.Y + footer.H, kColumn + 0.5f) << "the composer is whole";
  EXPECT_GE(list.H, 0.25f * kColumn - 0.5f) << "a few messages show";
  EXPECT_GE(last->Bounds().Y, list.Y);
  EXPECT_LE(last->Bounds().Y + last->Bounds().H, list.Y + list.H);
  EXPECT_GT(card->Bounds().H, 0) << "the cards scroll in what is left";
}

TEST_F(TaskPage, TheDecideButtonSendsTheSuggestion) {
  detail.Timeline = std::vector{timelineItem("report", 200, "", "要你定")};
  app->state->setConnection(appstate::Connection::Online, "");
  frame();
  press("Do as suggested");
  joinTasks();
  std::vector<appstate::TaskMessage> sent = app->state->TaskMessages(7);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Text, locales::TasksSuggestion());
}

}  // namespace
}  // namespace kuvo::mac
