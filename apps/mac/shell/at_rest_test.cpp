// A window at rest: with nothing streaming and no input, each screen of the
// main and settings windows, on the stand-in engine and the fake clock, asks
// for frames over ten idle minutes only when something it shows reads
// otherwise.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/mac/shell/main_window_test_support.h"
#include "base/json.h"
#include "orvo/internal/platform/surface_event.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using namespace std::chrono_literals;

class AtRest;

// One screen: the engine's world, what the window shows, whether it is in
// front, the most wake-ups its ten minutes may take, and a text it must show
// at their end (none: no check).
struct restingScreen {
  const char* name;
  std::function<void(AtRest&, base::Json&)> world;
  std::function<void(AtRest&)> show;
  bool front = false;
  int most = 0;
  const char* lastly = "";
};

void PrintTo(const restingScreen& screen, std::ostream* os) { *os << screen.name; }

class AtRest : public testing::mainWindowFrames,
               public ::testing::WithParamInterface<restingScreen> {
 public:
  using testing::mainWindowFrames::app;
  // The Unix-millisecond instant d before now.
  int64_t ago(base::Duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               (clock.Now() - d).time_since_epoch())
        .count();
  }
  base::Json task(int64_t id, const char* title, const char* status, const char* look,
                  base::Duration age) {
    base::Json t = {{"id", id}, {"title", title}, {"status", status}, {"createdAt", ago(age)}};
    if (look[0] != 0) t["displayState"] = look;
    return t;
  }
  base::Json running(base::Duration quiet) {
    base::Json t = task(1, "Port the parser", "running", "working", 3h);
    t["turnAt"] = ago(quiet);
    return t;
  }
  base::Json session(base::Duration age) {
    return {{"id", "00000000000000c1"}, {"repo", "app"},    {"state", "done"},
            {"since", ago(age)},        {"host", "studio"}, {"agent", "claude"}};
  }
  void openTask(int64_t id) {
    app->sel = "task:" + std::to_string(id);
    app->state->OpenTask(app->context(), id);
  }
  void showSettings(const char* tab) {
    view = [this](const ui::Context& ctx) { app->settingsView(ctx); };
    app->selectSettings();
    app->settingsTab = tab;
  }

  // Runs the frames the host's wake-ups ask for, as the host would, for
  // span; returns how many there were.
  int rest(base::Duration span) {
    const base::TimePoint end = clock.Now() + span;
    int woke = 0;
    bool asked = false;
    for (; woke < 20000; woke++) {
      base::TimePoint next{};
      if (asked) {
        next = clock.Now() + 16ms;
      } else {
        for (const std::vector<base::TimePoint>* v : {&host.afterTimers, &host.repaintTimers}) {
          if (v->empty() || v->back() == base::TimePoint{}) continue;
          if (next == base::TimePoint{} || v->back() < next) next = v->back();
        }
      }
      if (next == base::TimePoint{} || next > end) break;
      if (next > clock.Now()) clock.Advance(next - clock.Now());
      const int before = host.frameRequests;
      rt->runFrame();
      asked = host.frameRequests > before;
    }
    return woke;
  }
};

TEST_P(AtRest, AnIdleScreenWakesOnlyWhenWhatItShowsReadsOtherwise) {
  const restingScreen& c = GetParam();
  base::Json w = base::Json::object();
  c.world(*this, w);
  ASSERT_TRUE(standin.engine->Data().Load(w.dump()));
  app->state->RefreshTasks(base::Background());
  app->state->LoadLatest(base::Background());
  app->state->RefreshSessions(base::Background());
  app->setFront(c.front);
  host.isActive = c.front;
  rt->routeEvent(orvo::platform::SurfaceEvent{.Kind = c.front ? orvo::platform::EventFocus
                                                              : orvo::platform::EventBlur});
  c.show(*this);
  for (int i = 0; i < 2; i++) {
    joinTasks();
    frame();
  }
  EXPECT_LE(rest(10min), c.most);
  if (c.lastly[0] != 0) {
    EXPECT_NE(textNode(c.lastly), nullptr) << c.lastly;
  }
}

base::Json chatOf(AtRest& t, std::vector<base::Duration> ages) {
  base::Json events = base::Json::array();
  for (size_t i = 0; i < ages.size(); i++) {
    const bool in = i % 2 == 0;
    base::Json e = {{"id", i + 1},
                    {"kind", in ? "in" : "out"},
                    {"text", in ? "hello" : "hi there"},
                    {"createdAt", t.ago(ages[i])}};
    if (!in) e["type"] = "reply";
    events.push_back(e);
  }
  return events;
}

const restingScreen kScreens[] = {
    {"TheNewTaskPage", [](AtRest&, base::Json&) {}, [](AtRest& t) { t.app->sel = "new"; }},
    // The rows read "20h ago" and on: their next turn is hours away.
    {"FinishedTasksAndTheChat",
     [](AtRest& t, base::Json& w) {
       w["tasks"] = {t.task(3, "Done", "idle", "done", 20h), t.task(4, "Idle", "idle", "", 30h),
                     t.task(5, "Stopped", "stopped", "", 50h)};
       w["events"] = chatOf(t, {3h, 3h - 1min});
     },
     [](AtRest& t) { t.app->sel = "chat"; }},
    // The day headings turn at midnight alone.
    {"TheChatAcrossDays",
     [](AtRest& t, base::Json& w) {
       w["events"] = chatOf(t, {50h, 26h, 2min, 1min});
     },
     [](AtRest& t) { t.app->sel = "chat"; }},
    // "Still working" holds until the half hour.
    {"ARunningTasksRowQuietFor5Minutes",
     [](AtRest& t, base::Json& w) { w["tasks"] = {t.running(5min)}; },
     [](AtRest& t) { t.app->sel = "highlights"; }},
    // It turns quiet after a minute, and its note counts each minute on.
    {"ARunningTasksRowQuietFor29Minutes",
     [](AtRest& t, base::Json& w) { w["tasks"] = {t.running(29min)}; },
     [](AtRest& t) { t.app->sel = "highlights"; }, false, 10, "No new activity for 39 min"},
    // In front too, the quiet row shows a still tile, and its note counts
    // each minute.
    {"ARunningTasksRowQuietFor4HoursInFront",
     [](AtRest& t, base::Json& w) { w["tasks"] = {t.running(4h)}; },
     [](AtRest& t) { t.app->sel = "highlights"; }, true, 10, "No new activity for 4 hr 10 min"},
    {"ARunningTasksPage",
     [](AtRest& t, base::Json& w) {
       w["tasks"] = {t.running(5min)};
       w["timelines"] = {
           {"1", base::Json::array(
                     {{{"id", 1}, {"kind", "owner"}, {"at", t.ago(7min)}, {"text", "Do"}}})}};
     },
     [](AtRest& t) { t.openTask(1); }, false, 0, "Running · #1 · 3h ago"},
    {"AFinishedTasksPageInFront",
     [](AtRest& t, base::Json& w) {
       w["tasks"] = {t.task(3, "Done", "idle", "done", 20h)};
       w["timelines"] = {
           {"3", base::Json::array(
                     {{{"id", 1}, {"kind", "owner"}, {"at", t.ago(20h)}, {"text", "Do"}},
                      {{"id", 2}, {"kind", "report"}, {"at", t.ago(3h)}, {"text", "Done"}}})}};
     },
     [](AtRest& t) { t.openTask(3); }, true},
    // A folded block shows the count of its jobs, no times.
    {"AFoldedBackgroundBlock",
     [](AtRest& t, base::Json& w) {
       base::Json task = t.task(3, "Serve", "idle", "done", 20h);
       task["background"] = {{{"kind", "command"}, {"label", "make"}, {"startedAt", t.ago(30s)}}};
       w["tasks"] = {task};
     },
     [](AtRest& t) {
       t.app->backgroundFolded[3] = true;
       t.openTask(3);
     },
     false, 0, "● 1 running in background"},
    // The five lines shown count minutes; the young jobs are in "2 more".
    {"BackgroundJobsBeyondTheFiveShown",
     [](AtRest& t, base::Json& w) {
       base::Json task = t.task(3, "Serve", "idle", "done", 20h);
       base::Json jobs = base::Json::array();
       for (int i = 0; i < 7; i++) {
         jobs.push_back({{"kind", "command"},
                         {"label", "job " + std::to_string(i)},
                         {"startedAt", t.ago(i < 5 ? 2h : 30s)}});
       }
       task["background"] = jobs;
       w["tasks"] = {task};
     },
     [](AtRest& t) { t.openTask(3); }, false, 10, "2 more"},
    // "3h ago" holds until the fourth hour.
    {"ASessionInFront", [](AtRest& t, base::Json& w) { w["sessions"] = {t.session(3h)}; },
     [](AtRest& t) { t.app->sel = "highlights"; }, true},
    {"ASessionsPage", [](AtRest& t, base::Json& w) { w["sessions"] = {t.session(3h)}; },
     [](AtRest& t) {
       t.app->sessionsClosed = true;
       t.app->sel = "session:00000000000000c1";
     }},
    {"FindOpen",
     [](AtRest& t, base::Json& w) { w["tasks"] = {t.task(3, "Done", "idle", "done", 20h)}; },
     [](AtRest& t) {
       t.app->sel = "highlights";
       t.app->openFind(false);
     }},
    {"TheAIsTab", [](AtRest& t, base::Json& w) { w["tasks"] = {t.running(5min)}; },
     [](AtRest& t) { t.showSettings("ais"); }},
    {"TheAppearanceTabInFront", [](AtRest&, base::Json&) {},
     [](AtRest& t) { t.showSettings("appearance"); }, true},
};

INSTANTIATE_TEST_SUITE_P(Screens, AtRest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<restingScreen>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kuvo::mac
