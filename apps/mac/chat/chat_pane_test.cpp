// The main chat end to end, headless: the state model paired with the
// stand-in engine, the page built in toolkit frames from its snapshots, and
// clicks on its cards and pending rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/zibapi/events/events.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/json.h"
#include "fmt/format.h"
#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/renderer.h"
#include "standin/zib/engine.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::StateTestAccess;

// A chat's events a minute apart: messages and task reports, each report
// of one task with a line of its own.
struct history {
  static constexpr int64_t kStart = 1'765'000'000'000;
  std::vector<zibapi::Event> events;
  int64_t id = 0;
  int64_t at() const { return kStart + id * 60'000; }
  // The event, with the next id and the minute after the last.
  void add(zibapi::Event e) {
    e.ID = ++id;
    e.CreatedAt = at();
    events.push_back(std::move(e));
  }
  void message(std::string kind, std::string text) {
    add({.Kind = kind, .Text = std::move(text), .Type = kind == "out" ? "reply" : ""});
  }
  void reports(int count, int64_t firstTask) {
    for (int i = 0; i < count; i++) {
      add({.Kind = "out",
           .Tasks = {firstTask + i},
           .TaskLines = {{.Task = firstTask + i, .Line = fmt::format("step {} is done", i)}}});
    }
  }
};

class ChatPane : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {900, 2000, 1};
    StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    view = [this](const ui::Context& ctx) { app->chatPane(ctx, app->state->Snapshot()); };
  }
  void TearDown() override {
    settle();
    viewFrames::TearDown();
  }
  void settle() {
    std::vector<std::thread> started;
    {
      std::lock_guard<std::mutex> lock(tasksMu);
      started.swap(tasks);
    }
    for (std::thread& t : started) t.join();
  }
  void load(const std::string& world) {
    ASSERT_TRUE(standin.engine->Data().Load(world));
    refresh();
  }
  void refresh() {
    settle();
    app->state->LoadLatest(base::Background());
    app->state->RefreshPending(base::Background());
    frame();
  }
  void press(const std::string& label) {
    ui::node* n = textNode(label);
    ASSERT_NE(n, nullptr) << label;
    click(n);
    frame();
    settle();
  }
  // Hands the newest event to the state as the event stream would.
  void echo() {
    appstate::Snapshot snap = app->state->Snapshot();
    ASSERT_TRUE(snap.Events && !snap.Events->empty());
    const zibapi::Event& last = (*snap.Events)[snap.Events->size() - 1];
    app->state->HandleEvent(base::Background(), zibapi::StreamEvent{.ID = last.ID, .Event = last});
    frame();
  }
  bool shows(const std::string& text) { return textNode(text) != nullptr; }
  // The bodies of the calls of method and path, parsed.
  std::vector<base::Json> bodies(std::string_view method, std::string_view path) {
    std::vector<base::Json> out;
    for (const standin::zib::Call& call : standin.engine->Received()) {
      if (call.method == method && call.path() == path) out.push_back(base::Json::parse(call.body));
    }
    return out;
  }

  // The chat of events in frames a second apart (the list's glides come to
  // their end), scrolled to the event scrollTo and with the pointer over
  // the text hovered when given, against its committed picture.
  std::string reportsPicture(const std::vector<zibapi::Event>& events, const std::string& name,
                             int64_t scrollTo = 0, const std::string& hovered = "") {
    appstate::Snapshot snap;
    snap.HistoryLoaded = true;
    snap.Events = std::make_shared<const appstate::EventList>(events);
    // The pane as the window holds it: its list scrolls within the height
    // left above the composer.
    view = [&](const ui::Context& ctx) {
      ui::Column(ctx).Height(640).FillWidth().Children([&] { app->chatPane(ctx, snap); });
    };
    host.windowSize = {600, 640, 1};
    app->scrollCard = scrollTo;
    auto settled = [&] {
      for (int i = 0; i < 4; i++) {
        clock.Advance(std::chrono::seconds(1));
        frame();
      }
    };
    settled();
    if (!hovered.empty()) {
      ui::node* n = textNode(hovered);
      if (n == nullptr) return "no " + hovered;
      hover(n);
    }
    orvo::raster::Image img = orvo::raster::NewImage(static_cast<int>(rt->scene.Width),
                                                     static_cast<int>(rt->scene.Height));
    orvo::raster::Render(&img, rt->scene);
    view = nullptr;
    return orvo::raster::golden::Match("apps/mac/chat", name, img);
  }

  appstate::PairedStandin standin = appstate::StartPairedStandin();
  locales::ScopedLocale language{"en"};
};

// An approval announced in the chat, and its pending card.
constexpr std::string_view kApprovalWorld = R"({
  "events": [{"id": 1, "kind": "out", "type": "approval", "text": "Run ls",
              "approval": {"id": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1", "tool": "Bash", "preview": "ls"}}],
  "pending": [{"target": "approval", "id": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1", "eventId": 1,
               "approval": {"id": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1", "tool": "Bash", "preview": "ls"}}]})";

// The chat's rows are made once per change of what they show, not on every
// frame, and a frame draws only the rows in view of a long history.
TEST_F(ChatPane, TheRowsAreMadeOncePerChangeAndDrawnOnlyInView) {
  constexpr int kEvents = 400;
  std::string events;
  for (int i = 1; i <= kEvents; i++) {
    events += fmt::format(R"({}{{"id": {}, "kind": "in", "text": "message {}", "createdAt": {}}})",
                          i == 1 ? "" : ",", i, i, 1'765'000'000'000 + i * 60'000);
  }
  load(R"({"events": [)" + events + "]}");
  for (int page = 0; page < 4; page++) app->state->LoadOlder(base::Background());
  const size_t loaded = app->state->Snapshot().Events->size();
  ASSERT_GT(loaded, 100u);
  frame();
  const int64_t made = app->chatMade.made;
  for (int i = 0; i < 5; i++) frame();
  EXPECT_EQ(app->chatMade.made, made) << "nothing changed, nothing is made again";
  std::vector<std::string> all = texts();
  const auto drawn = std::count_if(all.begin(), all.end(),
                                   [](const std::string& t) { return t.starts_with("message "); });
  EXPECT_GT(drawn, 0);
  EXPECT_LT(static_cast<size_t>(drawn), loaded / 2) << "only the rows in view of " << loaded;
  EXPECT_TRUE(shows(fmt::format("message {}", kEvents))) << "the list follows the end";

  ASSERT_TRUE(standin.engine->Data().AppendEvent(
      fmt::format(R"({{"kind": "in", "text": "one more", "createdAt": {}}})",
                  1'765'000'000'000 + (kEvents + 1) * 60'000)));
  refresh();
  EXPECT_EQ(app->chatMade.made, made + 1);
  EXPECT_TRUE(shows("one more"));
}

// A frame with nothing new to show builds the chat's elements under the ids
// they had, so it finds every element state it needs: the text scopes of
// the messages and answers and the rows of a block of reports make none.
// Its commit skips them too, their context menus and rich text included:
// twice the messages on screen walk no more elements than before.
TEST_F(ChatPane, AStillFrameMakesNoElementState) {
  history h;
  auto talk = [&] {
    h.message("in", "Please look at it");
    h.message("out", "It is done; the **tests** pass.");
    h.reports(3, 1);
    h.message("in", "Thanks");
  };
  talk();
  appstate::Snapshot snap;
  snap.HistoryLoaded = true;
  snap.Events = std::make_shared<const appstate::EventList>(h.events);
  view = [&](const ui::Context& ctx) { app->chatPane(ctx, snap); };
  auto settle = [&] {
    for (int i = 0; i < 4; i++) {
      clock.Advance(std::chrono::seconds(1));
      frame();
    }
  };
  settle();
  ASSERT_TRUE(shows("Please look at it"));
  ASSERT_TRUE(shows("Thanks"));
  const uint64_t states = rt->lookups.made;
  frame();
  frame();
  EXPECT_EQ(rt->lookups.made, states);
  const uint64_t walked = rt->commitWalked;
  talk();
  snap.Events = std::make_shared<const appstate::EventList>(h.events);
  settle();
  const std::vector<std::string> shown = texts();
  ASSERT_EQ(std::count(shown.begin(), shown.end(), "Thanks"), 2);
  frame();
  EXPECT_EQ(rt->commitWalked, walked);
  view = nullptr;
}

// A streamed answer rewrites its event in place many times a second, and
// new events come at the end: the rows take them where they stand (a
// decision settling the card it names, a report taking its task from the
// row of the report before, a withdrawal taking the rows of the event it
// names, a rewrite of any event changing the rows around it), and are the
// rows a fresh making would give. A rewrite that changes an event's
// pictures, its tasks or what it withdraws, and a withdrawal of a message
// with pictures, make the rows again.
TEST_F(ChatPane, MessagesRewrittenOrAddedUpdateTheirRowsAlone) {
  constexpr int64_t kDay = 1'765'000'000'000;
  auto event = [](int64_t id, std::string kind, std::string text, int64_t at) {
    return zibapi::Event{.ID = id,
                         .Kind = std::move(kind),
                         .Text = std::move(text),
                         .CreatedAt = at,
                         .Type = "reply"};
  };
  std::vector<zibapi::Event> history;
  for (int64_t i = 1; i <= 199; i++)
    history.push_back(
        event(i, i % 2 == 1 ? "in" : "out", "message " + std::to_string(i), kDay + i * 600'000));
  history[40].Tasks = {7};  // a task report
  history[40].Kind = "out";
  history[60].Tasks = {8, 10};  // a report of two tasks, a row for each
  history[60].Kind = "out";
  history[120].Tasks = {9};  // a report alone on its day
  history[120].Kind = "out";
  history[120].CreatedAt = kDay - 5 * 86'400'000;
  history.push_back(zibapi::Event{.ID = 200,
                                  .Kind = "out",
                                  .CreatedAt = kDay + 200 * 600'000,
                                  .Type = "approval",
                                  .Approval = zibapi::Approval{.ID = "a0"}});
  history.push_back(zibapi::Event{.ID = 201, .Kind = "withdrawn", .EventID = 12});
  history.push_back(event(202, "out", "the answer so far", kDay + 203 * 600'000));
  history[29].Attachments = {{.ID = "ef", .Kind = "image"}};  // a message with a picture
  appstate::Snapshot base;
  base.Events = std::make_shared<const appstate::EventList>(history);

  // Reports of new tasks one after another, from id on.
  auto manyReports = [](int64_t id, int64_t count) {
    std::vector<zibapi::Event> out;
    for (int64_t k = 0; k < count; k++)
      out.push_back(zibapi::Event{.ID = id + k, .Kind = "out", .Tasks = {100 + k}});
    return out;
  };
  using rewrite = std::function<void(zibapi::Event&)>;
  const int64_t nextDay = kDay + 86'400'000;
  struct change {
    const char* name;
    std::vector<std::pair<size_t, rewrite>> sets;
    bool inPlace;
    std::vector<zibapi::Event> added = {};
  } cases[] = {
      {"the answer grows",
       {{201, [](zibapi::Event& e) { e.Text = e.Text.str() + " and more"; }}},
       true},
      {"the user's message and an answer",
       {{0, [](zibapi::Event& e) { e.Text = "edited"; }},
        {101, [](zibapi::Event& e) { e.Text = "also edited"; }}},
       true},
      {"an answer gains a picture",
       {{201, [](zibapi::Event& e) { e.Attachments = {{.ID = "ab", .Kind = "image"}}; }}},
       false},
      {"an answer becomes a card",
       {{201,
         [](zibapi::Event& e) {
           e.Type = "approval";
           e.Approval = zibapi::Approval{.ID = "a1", .Tool = "Bash"};
         }}},
       true},
      {"an answer moves to another day",
       {{201, [](zibapi::Event& e) { e.CreatedAt += 86'400'000; }}},
       true},
      {"a message in the middle moves to the day before",
       {{80, [](zibapi::Event& e) { e.CreatedAt -= 86'400'000; }}},
       true},
      {"a report's text", {{40, [](zibapi::Event& e) { e.Text = "rewritten"; }}}, true},
      {"a report's tasks",
       {{40,
         [](zibapi::Event& e) {
           e.Tasks = {7, 12};
         }}},
       false},
      {"a withdrawn message", {{11, [](zibapi::Event& e) { e.Text = "rewritten"; }}}, true},
      {"the card settled no more", {{199, [](zibapi::Event& e) { e.Approval->ID = "a9"; }}}, true},
      {"what a withdrawal names", {{200, [](zibapi::Event& e) { e.EventID = 14; }}}, false},
      {"a message added on the next day", {}, true, {event(300, "in", "next", nextDay)}},
      {"an answer added, another rewritten",
       {{201, [](zibapi::Event& e) { e.Text = "done"; }}},
       true,
       {event(300, "out", "with a picture", nextDay)}},
      {"a card added",
       {},
       true,
       {zibapi::Event{.ID = 300,
                      .Kind = "out",
                      .Type = "approval",
                      .Approval = zibapi::Approval{.ID = "a2"}}}},
      {"a report of a task a report showed alone",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "out", .CreatedAt = nextDay, .Tasks = {7}}}},
      {"a report of a new task and a message",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "out", .Tasks = {11, 11}},
        event(301, "in", "ok", nextDay)}},
      {"an approval a task asked for takes its report's task",
       {},
       true,
       {zibapi::Event{.ID = 300,
                      .Kind = "out",
                      .Type = "approval",
                      .Approval = zibapi::Approval{.ID = "a4", .Task = 7},
                      .Tasks = {7}}}},
      {"a report of one task of a report of two",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "out", .Tasks = {8}}}},
      {"a report of both tasks of a report of two, and a message",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "out", .Tasks = {10, 8}},
        event(301, "in", "ok", nextDay)}},
      {"a report of the task of a report alone on its day",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "out", .Tasks = {9}}}},
      {"two added reports of one task",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "out", .Tasks = {12}},
        zibapi::Event{.ID = 301, .Kind = "out", .Tasks = {12}}}},
      {"a block of many reports", {}, true, manyReports(300, 40)},
      {"a block broken by a message, and another after it",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "out", .Tasks = {13}},
        zibapi::Event{.ID = 301, .Kind = "out", .Tasks = {14}}, event(302, "in", "ok", nextDay),
        zibapi::Event{.ID = 303, .Kind = "out", .Tasks = {15}}}},
      {"a withdrawal of a withdrawal",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "withdrawn", .EventID = 201}}},
      {"a withdrawal of a message in the middle",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "withdrawn", .EventID = 100}}},
      {"a withdrawal of a report, and of the card",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "withdrawn", .EventID = 41},
        zibapi::Event{.ID = 301, .Kind = "withdrawn", .EventID = 200}}},
      {"a withdrawal of the report alone on its day",
       {},
       true,
       {zibapi::Event{.ID = 300, .Kind = "withdrawn", .EventID = 121}}},
      {"a withdrawal of a message with a picture",
       {},
       false,
       {zibapi::Event{.ID = 300, .Kind = "withdrawn", .EventID = 30}}},
      {"a message a withdrawal named", {}, true, {event(12, "in", "again", nextDay)}},
      {"a card added, then settled",
       {},
       true,
       {zibapi::Event{.ID = 300,
                      .Kind = "out",
                      .CreatedAt = nextDay,
                      .Type = "approval",
                      .Approval = zibapi::Approval{.ID = "a3"}},
        zibapi::Event{.ID = 301,
                      .Kind = "decision",
                      .Text = "Approved",
                      .Target = "approval",
                      .TargetID = "a3"}}},
      {"an earlier card settled",
       {},
       true,
       {zibapi::Event{.ID = 300,
                      .Kind = "decision",
                      .Text = "Denied",
                      .Target = "approval",
                      .TargetID = "a0"}}},
  };
  for (change& c : cases) {
    if (std::string_view(c.name) == "an answer added, another rewritten")
      c.added[0].Attachments = {{.ID = "cd", .Kind = "image"}};
  }
  // The rows and what they go on from are those a fresh making gives.
  auto expectFresh = [&](const appstate::Snapshot& later) {
    const chatRowsMade& made = app->chatMade;
    EXPECT_EQ(made.events, later.Events);
    chatRowsIndex index;
    const std::vector<chatRow> fresh = app->chatRows(later, &index);
    EXPECT_EQ(made.index.rowOf, index.rowOf);
    EXPECT_EQ(made.index.cardRows, index.cardRows);
    EXPECT_EQ(made.index.reported, index.reported);
    EXPECT_EQ(made.index.eventRows, index.eventRows);
    EXPECT_EQ(made.index.lastDay.label, index.lastDay.label);
    EXPECT_EQ(made.boundary, replyBoundary(fresh));
    EXPECT_EQ(made.pics->size(), chatGallery(fresh).size());
    EXPECT_EQ(made.carded, cardEvents(*later.Events));
    ASSERT_EQ(made.rows->size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); i++) {
      const chatRow& got = (*made.rows)[i];
      EXPECT_EQ(got.kind, fresh[i].kind) << i;
      EXPECT_EQ(got.key, fresh[i].key) << i;
      EXPECT_EQ(got.label, fresh[i].label) << i;
      EXPECT_EQ(got.event->Text.str(), fresh[i].event->Text.str()) << i;
      ASSERT_EQ(got.items.size(), fresh[i].items.size()) << i;
      for (size_t j = 0; j < fresh[i].items.size(); j++) {
        EXPECT_EQ(got.items[j].key, fresh[i].items[j].key) << i << "/" << j;
        EXPECT_EQ(got.items[j].label, fresh[i].items[j].label) << i << "/" << j;
        EXPECT_EQ(got.items[j].tasks, fresh[i].items[j].tasks) << i << "/" << j;
        EXPECT_EQ(got.items[j].event->Tasks, fresh[i].items[j].event->Tasks) << i << "/" << j;
      }
      if (got.kind == chatZib || got.kind == chatOwner) {
        EXPECT_EQ(got.event.get(), fresh[i].event.get()) << i << ": shared, not copied";
      }
    }
    // The list's entries, an item of a block each, follow the rows.
    const chatRowList freshList(fresh);
    ASSERT_EQ(made.rows->entries(), freshList.entries());
    for (size_t r = 0; r <= fresh.size(); r++)
      EXPECT_EQ(made.rows->firstEntry(r), freshList.firstEntry(r)) << r;
  };
  for (const change& c : cases) {
    SCOPED_TRACE(c.name);
    app->chatMade = {};
    app->chatRowsFor(base);
    appstate::Snapshot later = base;
    appstate::EventList events = *base.Events;
    for (const auto& [at, fn] : c.sets) {
      zibapi::Event e = events[at];
      fn(e);
      events = events.Set(at, e);
    }
    for (const zibapi::Event& e : c.added) events = events.PushBack(e);
    later.Events = std::make_shared<const appstate::EventList>(events);
    const chatRowsMade& made = app->chatRowsFor(later);
    EXPECT_EQ(made.made, c.inPlace ? 1 : 2);
    EXPECT_EQ(made.updated, c.inPlace ? 1 : 0);
    expectFresh(later);
  }

  // Reports one after another, each taking its task from the one before.
  app->chatMade = {};
  app->chatRowsFor(base);
  appstate::Snapshot later = base;
  int64_t id = 300;
  for (int64_t task : {7, 7, 11, 7, 11, 13, 14, 8, 15, 13}) {
    SCOPED_TRACE(task);
    later.Events = std::make_shared<const appstate::EventList>(
        later.Events->PushBack(zibapi::Event{.ID = id++, .Kind = "out", .Tasks = {task}}));
    app->chatRowsFor(later);
    expectFresh(later);
  }
  EXPECT_EQ(app->chatMade.made, 1);
}

// A long run of reports is one block, and a frame draws only the items of
// it in view: when a report joins it, when one takes its task from an item
// far up, and when a message breaks it and a report opens a block after.
TEST_F(ChatPane, ALongBlockOfReportsDrawsOnlyTheItemsInView) {
  constexpr int64_t kAt = 1'765'000'000'000;
  constexpr int64_t kReports = 600;
  std::vector<zibapi::Event> events = {
      zibapi::Event{.ID = 1, .Kind = "in", .Text = "Report on every task", .CreatedAt = kAt}};
  int64_t id = 1;
  auto report = [&](int64_t task) {
    id++;
    return zibapi::Event{.ID = id,
                         .Kind = "out",
                         .CreatedAt = kAt + id * 1000,
                         .Tasks = {task},
                         .TaskLines = {{.Task = task, .Line = fmt::format("report {}", id)}}};
  };
  for (int64_t task = 1; task <= kReports; task++) events.push_back(report(task));
  appstate::Snapshot snap;
  snap.HistoryLoaded = true;
  snap.Events = std::make_shared<const appstate::EventList>(events);
  view = [&](const ui::Context& ctx) { app->chatPane(ctx, snap); };
  for (int i = 0; i < 3; i++) frame();

  struct step {
    const char* name;
    std::function<zibapi::Event()> added;
  } steps[] = {
      {"nothing new", nullptr},
      {"a report joins the block", [&] { return report(kReports + 1); }},
      {"a report takes its task from an item far up", [&] { return report(2); }},
      {"a message breaks the block",
       [&] {
         id++;
         return zibapi::Event{
             .ID = id, .Kind = "in", .Text = "enough", .CreatedAt = kAt + id * 1000};
       }},
      {"a report opens a block after it", [&] { return report(kReports + 2); }},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.added) {
      snap.Events = std::make_shared<const appstate::EventList>(snap.Events->PushBack(s.added()));
    }
    const int64_t before = app->chatMade.itemsDrawn;
    frame();
    const int64_t drawn = app->chatMade.itemsDrawn - before;
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, kReports / 4) << "only the items in view of " << kReports;
    const zibapi::Event& last = snap.Events->back();
    EXPECT_TRUE(shows(last.TaskLines.empty() ? last.Text.str() : last.TaskLines[0].Line));
  }
  EXPECT_EQ(app->chatMade.made, 1);
  view = nullptr;
}

// Every change of a task makes a new task list, many times a second while a
// report streams in. The rows read only the titles that reports without a
// line of their own were worded from: any other change of the tasks leaves
// them as they are. With the state model's map of titles, a new list that
// keeps the map is not read at all.
TEST_F(ChatPane, ATaskChangeMakesTheRowsAgainOnlyWhenAReportLineReadsIt) {
  auto report = [](int64_t id, std::vector<int64_t> tasks) {
    return zibapi::Event{.ID = id, .Kind = "out", .Text = "done", .Tasks = std::move(tasks)};
  };
  std::vector<zibapi::Event> events = {report(1, {7}), report(2, {9}), report(3, {10})};
  events[1].TaskLines = {{.Task = 9, .Line = "Its own line"}};
  auto task = [](int64_t id, std::string title) {
    return zibapi::Task{.ID = id, .Title = std::move(title)};
  };
  const std::vector<zibapi::Task> tasks = {task(7, "Fix the parser"), task(8, "Unnamed by any"),
                                           task(9, "Has a line")};
  appstate::Snapshot base;
  base.Events = std::make_shared<const appstate::EventList>(events);
  base.Tasks = std::make_shared<const std::vector<zibapi::Task>>(tasks);

  using edit = std::function<void(std::vector<zibapi::Task>&)>;
  const struct {
    const char* name;
    edit change;
    bool kept;
    bool titlesKept;  // the state model's map of titles stays
  } cases[] = {
      {"a named task's report and state",
       [](auto& t) {
         t[0].LatestReport = "half way";
         t[0].DisplayState = "working";
       },
       true, true},
      {"a task without a title added", [&](auto& t) { t.push_back(task(12, "")); }, true, true},
      {"an unnamed task's title", [](auto& t) { t[1].Title = "Renamed"; }, true, false},
      {"the title of a task whose report has its own line", [](auto& t) { t[2].Title = "Renamed"; },
       true, false},
      {"a task no report names added", [&](auto& t) { t.push_back(task(11, "New")); }, true, false},
      {"a named title", [](auto& t) { t[0].Title = "Fix the lexer"; }, false, false},
      {"a named title emptied", [](auto& t) { t[0].Title.clear(); }, false, false},
      {"a named task gone", [](auto& t) { t.erase(t.begin()); }, false, false},
      {"a task a report named without a title added",
       [&](auto& t) { t.push_back(task(10, "Late")); }, false, false},
  };
  for (const bool withTitles : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(withTitles ? "with the state model's titles" : "from the tasks alone");
      if (withTitles) base.TaskTitles = appstate::TitlesOf(tasks, nullptr);
      app->chatMade = {};
      app->chatRowsFor(base);
      appstate::Snapshot later = base;
      std::vector<zibapi::Task> changed = tasks;
      c.change(changed);
      if (withTitles) {
        later.TaskTitles = appstate::TitlesOf(changed, base.TaskTitles);
        EXPECT_EQ(later.TaskTitles == base.TaskTitles, c.titlesKept);
      }
      later.Tasks = std::make_shared<const std::vector<zibapi::Task>>(std::move(changed));
      const chatRowsMade& made = app->chatRowsFor(later);
      EXPECT_EQ(made.made, c.kept ? 1 : 2);
      EXPECT_EQ(made.titleChecks, withTitles && c.titlesKept ? 0 : 1)
          << "a kept map of titles is not compared title by title";
      const std::vector<chatRow> fresh = app->chatRows(later);
      ASSERT_EQ(made.rows->size(), fresh.size());
      for (size_t i = 0; i < fresh.size(); i++) {
        ASSERT_EQ((*made.rows)[i].items.size(), fresh[i].items.size()) << i;
        for (size_t j = 0; j < fresh[i].items.size(); j++) {
          EXPECT_EQ((*made.rows)[i].items[j].label, fresh[i].items[j].label) << i << "/" << j;
        }
      }
      // A second frame on the same tasks neither compares nor makes anything.
      const int64_t checks = made.titleChecks;
      EXPECT_EQ(app->chatRowsFor(later).made, c.kept ? 1 : 2);
      EXPECT_EQ(made.titleChecks, checks);
    }
}

TEST_F(ChatPane, ApprovingACardReachesTheEngineAndItsRowShowsTheOutcome) {
  load(std::string(kApprovalWorld));
  ASSERT_TRUE(shows("Approve"));
  press("Approve");
  EXPECT_EQ(
      appstate::CallsTo(*standin.engine, "POST", "/api/approvals/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1"),
      1);
  refresh();
  EXPECT_FALSE(shows("Approve"));
  std::vector<std::string> all = texts();
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& t) {
    return t.ends_with(" · approved");
  })) << ::testing::PrintToString(all);
}

// Cards with no row in the chat stand above the composer. However many
// wait, they take at most a part of the window and scroll there, so that
// the composer, its Send button and the list stay in the window.
TEST_F(ChatPane, ManyWaitingCardsScrollAboveAComposerThatStaysInTheWindow) {
  std::string pending;
  for (int i = 1; i <= 8; i++) {
    pending +=
        fmt::format(R"({}{{"target": "approval", "id": "{:032x}", "approval": {{"id": "{:032x}",
        "tool": "Bash", "label": "Run step {}", "preview": "make step{}"}}}})",
                    i > 1 ? "," : "", i, i, i, i);
  }
  load(R"({"events": [{"id": 1, "kind": "in", "text": "Hello there"}], "pending": [)" + pending +
       "]}");
  // A page of 478 points is the window's least height (600) less the title
  // bar and two alert bars.
  const ui::node* column = nullptr;
  float height = 0;
  view = [&](const ui::Context& ctx) {
    ui::Element e = ui::Column(ctx).Height(height).FillWidth();
    e.Children([&] { app->chatPane(ctx, app->state->Snapshot()); });
    column = e.node();
  };
  for (const float h : {478.0f, 600.0f}) {
    SCOPED_TRACE(h);
    height = h;
    host.windowSize = {900, 600, 1};
    frame();
    frame();
    ui::node* first = textNode("Run step 1");
    ui::node* send = textNode("Send");
    ui::node* said = textNode("Hello there");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(send, nullptr);
    ASSERT_NE(said, nullptr);
    EXPECT_LE(send->Bounds().Y + send->Bounds().H, h) << "the composer's Send button";
    EXPECT_GT(said->Bounds().Y, 0) << "the list keeps room above the cards";
    EXPECT_LT(said->Bounds().Y + said->Bounds().H, first->Bounds().Y);
    const ui::node* list = said;
    while (list->parent != nullptr && list->parent->parent != column) list = list->parent;
    EXPECT_GE(list->Bounds().H, 0.25f * h - 0.5f) << "the list keeps a share of the page";
  }

  // The last card is reached by scrolling the cards, not the window.
  ui::node* first = textNode("Run step 1");
  ui::node* send = textNode("Send");
  ui::node* last = textNode("Run step 8");
  ASSERT_NE(last, nullptr);
  EXPECT_GT(last->Bounds().Y, send->Bounds().Y) << "below the fold of the cards";
  ui::Rect b = first->Bounds();
  for (int i = 0; i < 10; i++) {
    orvo::platform::SurfaceEvent wheel;
    wheel.Kind = orvo::platform::EventScroll;
    wheel.X = b.X + b.W / 2;
    wheel.Y = b.Y + b.H / 2;
    wheel.DY = 200;
    wheel.Precise = true;
    rt->routeEvent(wheel);
    frame();
  }
  last = textNode("Run step 8");
  ASSERT_NE(last, nullptr);
  EXPECT_LT(last->Bounds().Y, send->Bounds().Y) << "scrolled into view above the composer";
}

TEST_F(ChatPane, RejectTwiceClosesTheReasonPanelAndSendsNothing) {
  load(std::string(kApprovalWorld));
  press("Reject");
  EXPECT_TRUE(shows("Reject with reason"));
  press("Reject");
  EXPECT_FALSE(shows("Reject with reason"));
  EXPECT_EQ(
      appstate::CallsTo(*standin.engine, "POST", "/api/approvals/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1"),
      0);
}

TEST_F(ChatPane, AFailedSendShowsRetryAndDeleteAndRetryDeliversIt) {
  load(R"({"events": []})");
  appstate::Refuse(*standin.engine, "POST", "/api/messages", 500, "boom", 2);
  app->chatDraft = "hello";
  app->chatSend("hello", {});
  EXPECT_EQ(app->chatDraft, "");
  settle();
  frame();
  ASSERT_TRUE(shows("Retry"));
  ASSERT_TRUE(shows("Delete"));
  std::vector<std::string> all = texts();
  EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                          [](const std::string& t) { return t.starts_with("Couldn’t send ("); }));

  press("Retry");
  frame();
  EXPECT_TRUE(shows("Retry")) << "the second refusal shows again";
  press("Retry");
  refresh();
  echo();
  EXPECT_EQ(appstate::CallsTo(*standin.engine, "POST", "/api/messages"), 3);
  EXPECT_FALSE(shows("Retry"));
  EXPECT_TRUE(shows("hello"));
  EXPECT_TRUE(app->state->Snapshot().Outgoing.empty()) << "the echo replaced the pending row";

  appstate::Refuse(*standin.engine, "POST", "/api/messages", 500, "boom");
  app->chatSend("bye", {});
  settle();
  frame();
  press("Delete");
  frame();
  EXPECT_FALSE(shows("bye"));
  EXPECT_TRUE(app->state->Snapshot().Outgoing.empty());
}

TEST_F(ChatPane, ARefusedSendKeepsTheDraftAndSaysWhy) {
  load(R"({"events": []})");
  app->chatDraft = "   ";
  app->chatSend("   ", {});
  EXPECT_EQ(app->chatSendErr, "A message must contain 1–10000 characters.");
  EXPECT_EQ(app->chatDraft, "   ");
  frame();
  EXPECT_TRUE(shows("A message must contain 1–10000 characters."));
}

TEST_F(ChatPane, SpacesWithAnAttachmentGoAsAnEmptyText) {
  load(R"({"events": []})");
  base::Result<zibapi::Attachment> up =
      app->state->UploadBytes(base::Background(), "note.txt", "hello");
  ASSERT_TRUE(up.has_value());
  app->chatSend("   ", {up->ID});
  settle();
  std::vector<base::Json> sent = bodies("POST", "/api/messages");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("text", "missing"), "");
  EXPECT_EQ(sent[0]["attachments"], base::Json::array({up->ID}));
}

TEST_F(ChatPane, QuestionsAndPlansSendWhatTheirButtonsSay) {
  load(R"({
    "events": [
      {"id": 1, "kind": "out", "type": "question", "text": "Pick",
       "question": {"id": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb1", "index": 0, "item": {"question": "Which ones?", "multiSelect": true,
         "options": [{"label": "Alpha"}, {"label": "Beta"}, {"label": "Gamma"}]}}},
      {"id": 2, "kind": "out", "type": "question", "text": "Plan",
       "question": {"id": "ccccccccccccccccccccccccccccccc1", "index": 0, "kind": "plan", "item": {"question": "Do the thing"}}}],
    "pending": [
      {"target": "question", "id": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb1", "index": 0, "eventId": 1,
       "question": {"id": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb1", "index": 0, "item": {"question": "Which ones?", "multiSelect": true,
         "options": [{"label": "Alpha"}, {"label": "Beta"}, {"label": "Gamma"}]}}},
      {"target": "question", "id": "ccccccccccccccccccccccccccccccc1", "index": 0, "eventId": 2,
       "question": {"id": "ccccccccccccccccccccccccccccccc1", "index": 0, "kind": "plan", "item": {"question": "Do the thing"}}}]})");
  press("Gamma");
  press("Alpha");
  EXPECT_EQ(
      appstate::CallsTo(*standin.engine, "POST", "/api/questions/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb1"),
      0);
  press("Submit");
  std::vector<base::Json> sent = bodies("POST", "/api/questions/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["selected"], base::Json::parse("[0, 2]"));

  ui::node* revise = textNode("Revise");
  ASSERT_NE(revise, nullptr);
  press("Revise");
  EXPECT_EQ(
      appstate::CallsTo(*standin.engine, "POST", "/api/questions/ccccccccccccccccccccccccccccccc1"),
      0)
      << "Revise is off without a request";
  app->cardDraft["q:ccccccccccccccccccccccccccccccc1:0"] = "Change the order";
  frame();
  press("Go");
  sent = bodies("POST", "/api/questions/ccccccccccccccccccccccccccccccc1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("approve", false), true);
  EXPECT_FALSE(sent[0].contains("text"));
}

TEST_F(ChatPane, AScrollToAnEventWaitsForTheHistory) {
  app->scrollCard = 99;
  frame();
  EXPECT_EQ(app->scrollCard, 99) << "nothing loaded yet";
  EXPECT_TRUE(shows("Loading…"));
  load(R"({"events": [{"id": 1, "kind": "in", "text": "hi"}]})");
  EXPECT_EQ(app->scrollCard, 0) << "loaded, though the event is not there";
  app->scrollCard = 1;
  frame();
  EXPECT_EQ(app->scrollCard, 0);
  load(R"({"events": []})");
  EXPECT_TRUE(shows("Nothing yet. This box talks to Kuvo."));
}

TEST_F(ChatPane, LongPreviewsFoldToSixLines) {
  auto world = [](const std::string& preview) {
    base::Json approval = {
        {"id", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1"}, {"tool", "Read"}, {"preview", preview}};
    base::Json w = {
        {"events",
         base::Json::array(
             {{{"id", 1}, {"kind", "out"}, {"type", "approval"}, {"approval", approval}}})},
        {"pending", base::Json::array({{{"target", "approval"},
                                        {"id", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1"},
                                        {"eventId", 1},
                                        {"approval", approval}}})}};
    return w.dump();
  };
  std::string five = "1\n2\n3\n4\n5" + std::string(290, 'x');
  load(world(five));
  EXPECT_TRUE(shows(five));
  EXPECT_FALSE(shows("Show all"));

  load(world("1\n2\n3\n4\n5\n6\n7"));
  EXPECT_TRUE(shows("1\n2\n3\n4\n5\n6…"));
  press("Show all");
  EXPECT_TRUE(shows("1\n2\n3\n4\n5\n6\n7"));
  EXPECT_TRUE(shows("Show less"));
}

// Blocks of task reports as a person sees them: a short block and one of a
// single report between messages, the pointer over an item; the end of a
// long block the list follows; and a card between two long blocks, scrolled
// to the middle of the page.
TEST_F(ChatPane, AShortBlockOfReportsIsOneRoundedBoxBetweenMessages) {
  history h;
  h.message("in", "Please split the parser");
  h.reports(2, 3);
  h.add({.Kind = "out",
         .Tasks = {8, 10},
         .TaskLines = {{.Task = 8, .Line = "both halves pass"},
                       {.Task = 10, .Line = "both halves pass"}}});
  h.message("out", "Three tasks are on their way.");
  h.reports(1, 20);
  h.message("in", "Thanks");
  EXPECT_EQ(reportsPicture(h.events, "chat_reports", 0, "step 1 is done"), "");
}

TEST_F(ChatPane, TheChatOpensAtTheNewestReportOfALongBlock) {
  history h;
  h.message("in", "Report on every task");
  h.reports(80, 100);
  EXPECT_EQ(reportsPicture(h.events, "chat_reports_end"), "");
  EXPECT_TRUE(shows("step 79 is done"));
  EXPECT_FALSE(shows("step 0 is done"));
}

TEST_F(ChatPane, ACardBetweenLongBlocksOfReportsIsScrolledToTheMiddle) {
  history h;
  h.message("in", "Report on every task");
  h.reports(80, 100);
  h.message("in", "And the card?");
  h.add({.Kind = "out",
         .Text = "Run ls",
         .Type = "approval",
         .Approval = zibapi::Approval{.ID = "a1", .Tool = "Bash"}});
  const int64_t card = h.id;
  h.reports(80, 300);
  EXPECT_EQ(reportsPicture(h.events, "chat_reports_card", card), "");
  EXPECT_EQ(app->scrollCard, 0);
}

}  // namespace
}  // namespace kuvo::mac
