// One frame of the Sessions group of the navigation column: the sessions
// sorted and split into current and earlier, labelled, and drawn as rows
// under their repository headings, over 1,000 sessions on 5 hosts, next to
// the same group with 10 sessions in the same run. The snapshot hands out a
// new list every frame, without the numbers the state model gives its
// records, so that each session is read to tell the list from the one
// before: the group's way with any list that comes unnumbered.
// Then the frame between polls, when the snapshot hands out the same list:
// 2,000 sessions next to the demo's 4 (fewer rows than the column holds)
// and next to 40, a screenful. Last, a new list every frame as a poll makes
// it, a whole copy of the records with one session's state and time moved
// on, numbered as the state model numbers its records' revisions, over
// 2,000 sessions next to 10 and to 40, a screenful that draws as many rows,
// and 2,000 with the change below the screen next to the same list still:
// the lists are made before the frames run, so a frame costs what the group
// makes of them. Each case counts the rows whose
// words were made per frame: the sessions in view that came or changed,
// none of a list that stayed; a new list counts the sessions read to tell
// it from the one before and the column's items of its sessions made from
// them rather than moved. Each case also counts the rows of the list built
// and the elements committed rather than skipped, so that a full screen
// can be read against the demo's row for row. Text runs on the
// deterministic test engine.
//
//   build/bench/sessions/sessions_group_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/shell/app.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_frames.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"

namespace {

namespace ui = orvo::ui;

constexpr int64_t kNowMs = 1'800'000'000'000;
constexpr int64_t kMinuteMs = 60'000;

// A mix of a busy week: every state, two agents, twenty repositories (some
// differing only in case), and about half finished and seen, which fold
// into the earlier list.
std::vector<kuvo::zibapi::OwnerSession> manySessions(int count) {
  const char* states[] = {"working", "done", "waiting", "done"};
  const char* tools[] = {"Bash", "Edit", "AskUserQuestion", "WebFetch"};
  std::vector<kuvo::zibapi::OwnerSession> sessions;
  for (int i = 0; i < count; i++) {
    kuvo::zibapi::OwnerSession s;
    s.ID = std::to_string(1'000'000'000'000'000 + i);
    s.Host = "mac" + std::to_string(i % 5);
    s.Agent = i % 3 == 0 ? "codex" : "claude";
    s.Repo = (i % 7 == 0 ? "Project" : "project") + std::to_string(i % 20);
    s.State = states[i % 4];
    s.Since = kNowMs - static_cast<int64_t>(i) * kMinuteMs;
    s.Tool = tools[i % 4];
    s.Summary = "Worked through step " + std::to_string(i) + " of the plan";
    s.Seen = i % 8 == 1;
    if (i % 2 == 0) s.Title = "Session number " + std::to_string(i);
    sessions.push_back(std::move(s));
  }
  return sessions;
}

struct groupFrames {
  // A new list each frame is one of two copies made before the frames, in
  // turn: the state model decodes a poll's list on its own thread, so a
  // frame meets the list made, never the copy.
  groupFrames(int count, bool newListEachFrame)
      : list(manySessions(count)), s(kNowMs, [this, newListEachFrame](const ui::Context& ctx) {
          if (newListEachFrame) snap.OwnerSessions = copies[next++ % 2];
          ui::Column(ctx).Width(320).FillHeight().Children(
              [&] { s.app->sessionsGroup(ctx, snap); });
        }) {
    for (auto& copy : copies) {
      copy = std::make_shared<const std::vector<kuvo::zibapi::OwnerSession>>(list);
    }
    snap.OwnerSessions = copies[1];
  }
  // A frame, and the rows of the group's list it built and the elements
  // its commit walked rather than skipped: what a still frame spends per
  // row in view.
  void frame() {
    s.frame();
    rows += static_cast<int64_t>(s.app->sessionsList.frame.rows.size());
    walked += static_cast<int64_t>(s.rt->commitWalked);
  }
  std::vector<kuvo::zibapi::OwnerSession> list;
  std::shared_ptr<const std::vector<kuvo::zibapi::OwnerSession>> copies[2];
  size_t next = 0;
  int64_t rows = 0;
  int64_t walked = 0;
  kuvo::appstate::Snapshot snap;
  bench::screenFrames s;
};

void runFrames(benchmark::State& state, int count, bool newListEachFrame = true) {
  groupFrames f(count, newListEachFrame);
  bench::countPerFrame(state, [&] { f.frame(); },
                       {{"rows worded/frame", &f.s.app->sessionRowsCache.made},
                        {"rows built/frame", &f.rows},
                        {"committed/frame", &f.walked},
                        {"states made/frame", &f.s.statesMade}});
  state.counters["sessions"] = count;
}

// Two versions of the list, a copy each, one session's state and time
// apart (the one at `at`, by default the middle one), with their numbers;
// the frames hand them out in turn.
void runChanges(benchmark::State& state, int count, int at = -1) {
  using list = std::vector<kuvo::zibapi::OwnerSession>;
  groupFrames f(count, false);
  list changed = f.list;
  kuvo::zibapi::OwnerSession& moved = changed[static_cast<size_t>(at < 0 ? count / 2 : at)];
  moved.State = moved.State == "working" ? "waiting" : "working";
  moved.Since += kMinuteMs;
  const auto first = kuvo::appstate::RevisionsOf(std::make_shared<const list>(f.list), nullptr);
  const std::shared_ptr<const kuvo::appstate::SessionRevisionList> versions[] = {
      first, kuvo::appstate::RevisionsOf(std::make_shared<const list>(changed), first.get())};
  size_t next = 0;
  auto frame = [&] {
    const auto& version = versions[next++ % 2];
    f.snap.OwnerSessions = version->of;
    f.snap.SessionRevisions = version;
    f.frame();
  };
  const kuvo::mac::sessionsMade& made = f.s.app->sessionSplit;
  bench::countPerFrame(state, frame,
                       {{"whole sorts/frame", &made.sorts},
                        {"placed/frame", &made.placed},
                        {"sessions read/frame", &made.read},
                        {"items made/frame", &f.s.app->sessionItemsCache.made},
                        {"rows worded/frame", &f.s.app->sessionRowsCache.made},
                        {"rows built/frame", &f.rows},
                        {"committed/frame", &f.walked}});
  state.counters["sessions"] = count;
}

void BM_Sessions10(benchmark::State& state) { runFrames(state, 10); }
void BM_Sessions1000(benchmark::State& state) { runFrames(state, 1000); }
void BM_SameDemo(benchmark::State& state) { runFrames(state, 4, false); }
void BM_SameScreen(benchmark::State& state) { runFrames(state, 40, false); }
void BM_Same2000(benchmark::State& state) { runFrames(state, 2000, false); }

void BM_Changed10(benchmark::State& state) { runChanges(state, 10); }
void BM_ChangedScreen(benchmark::State& state) { runChanges(state, 40); }
void BM_Changed2000(benchmark::State& state) { runChanges(state, 2000); }
// The middle session of 2,000 is one of the first repository's, which a
// state it did not have brings into view at the top, a row in and a row
// out; the one after it is folded away far below the screen and stays out
// of view, so that its frames cost the new list alone beside a still one.
void BM_Changed2000Below(benchmark::State& state) { runChanges(state, 2000, 1001); }

BENCHMARK(BM_Sessions10)->Name("SessionsGroup10")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sessions1000)->Name("SessionsGroup1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameDemo)->Name("SessionsGroupSameDemo4")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameScreen)->Name("SessionsGroupSameScreen40")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Same2000)->Name("SessionsGroupSame2000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Changed10)->Name("SessionsGroupChanged10")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangedScreen)->Name("SessionsGroupChangedScreen40")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Changed2000)->Name("SessionsGroupChanged2000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Changed2000Below)
    ->Name("SessionsGroupChanged2000Below")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("1,000 sessions / 10 sessions", "SessionsGroup1000", "SessionsGroup10");
  reporter.AddRatio("2,000 sessions / the demo's 4, same list", "SessionsGroupSame2000",
                    "SessionsGroupSameDemo4");
  reporter.AddRatio("2,000 sessions / a screenful of 40, same list", "SessionsGroupSame2000",
                    "SessionsGroupSameScreen40");
  reporter.AddRatio("2,000 sessions / 10, one changed in each new list", "SessionsGroupChanged2000",
                    "SessionsGroupChanged10");
  reporter.AddRatio("2,000 sessions / a screenful of 40, one changed in each new list",
                    "SessionsGroupChanged2000", "SessionsGroupChangedScreen40");
  reporter.AddRatio("2,000 sessions, one changed below the screen in each new list / the same list",
                    "SessionsGroupChanged2000Below", "SessionsGroupSame2000");
  return bench::RunBenchmarks(argc, argv, reporter);
}
