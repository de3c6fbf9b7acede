// A task's row in the navigation column: its status tile, title with the
// pin mark and time, and a second line with the number, the running
// hand-offs, a status pill or what it is doing, and where it works. The same
// row stands for the task's report in the needs-you and new-reports groups.

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/nav/nav_words.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/handoffs.h"
#include "apps/mac/task/task_background.h"
#include "apps/mac/task/task_plan.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/icons.h"
#include "orvo/i18n/catalog.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// Builds each row in two stages. taskRowStateOf folds the status, display state, open card and
// unread flag into one look, word and tip, and taskRowWordsOf keeps that in taskRowsCache until
// the record, a flag or the language changes. How long a task has been quiet moves with the clock,
// so taskLook and taskUnderwayLine work it out at each draw against kQuietAfter, and redrawAt is
// handed the next instant a text turns. taskNavRow runs both stages, then draws the tile, label
// and place.
constexpr auto kQuietAfter = std::chrono::minutes(30);

int64_t msOf(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A task's latest sign of activity, Unix milliseconds; 0 or less: unknown.
int64_t lastActivityMs(const zibapi::Task& task) {
  // The later of the two times counts: a turn at 1000 with a step at 4000 gives 4000.
  int64_t last = task.TurnAt;
  if (task.Step) last = std::max(last, task.Step->At);
  return last;
}

// One job that is not a service is enough. An idle task with services alone gives false and keeps
// its done look; taskRowStateOf then names them in the tip.
bool idleBackgroundWork(const zibapi::Task& task) {
  if (task.DirWait || task.Status != "idle" || task.DisplayState == "error") return false;
  return std::any_of(task.Background.begin(), task.Background.end(),
                     [](const zibapi::TaskBackground& job) { return !job.Service; });
}

}  // namespace

// Settles the look in passes, each able to overrule the one before: status, DisplayState, Decide.
// The word is chosen from the final look, and a report row gets a last pass. An ended status is
// tested before openCard, so a card still open on a closed task does not by itself make it look
// waiting.
taskRowState taskRowStateOf(const zibapi::Task& task, bool openCard, bool unread, bool report) {
  taskRowState r;
  const std::string& s = task.Status;
  if (s == "error") {
    r.look = "error", r.attention = true;
  } else if (s == "closed" || s == "stopped") {
    r.look = "done";
  } else if (s == "failed") {
    r.look = "error", r.attention = true;
  } else if (openCard) {
    r.look = "waiting", r.attention = true;
  } else if (s == "waiting" || s == "blocked") {
    r.look = "waiting", r.attention = true;
  } else if (s == "idle") {
    r.look = "done", r.attention = unread;
  } else if (s == "closing" || s == "running" || s == "stopping") {
    r.look = "working";
  } else {
    r.look = "unknown";
  }
  // A display state replaces the look from the status and its attention too. A running task with
  // an open card starts as waiting with attention; with DisplayState "working" it ends as working
  // without.
  if (!task.DisplayState.empty()) {
    r.look = task.DisplayState;
    if (r.look == "waiting" || r.look == "error") {
      r.attention = true;
    } else if (r.look == "done" && s == "idle") {
      r.attention = unread;
    } else {
      r.attention = false;
    }
  }
  // Must come before the word is picked, which reads the look. An idle task shown as done that
  // needs a decision turns to waiting here; one still working is left alone.
  if (task.Decide && r.look == "done") r.look = "waiting", r.attention = true;

  std::tie(r.word, r.tip) = taskRowWord(task);
  if (r.look == "error") {
    r.word = locales::TasksError();
  } else if (r.look == "waiting") {
    r.word = waitingWord(task);
  } else if (s == "idle" && unread && !task.DirWait) {
    // Tested before background work, so an unread idle task says it has a report even while a job
    // still runs.
    r.word = locales::TasksReport();
  } else if (idleBackgroundWork(task)) {
    r.word = locales::TasksRunning();
    // Attention is already false here, as the task is idle, read and neither waiting nor in error,
    // so taskLook can treat the row as working.
    r.look = "working";
    // A task row shows this summary as its underway line. A report row shows a chip instead, so
    // the tooltip carries it.
    r.tip = report ? taskBackgroundSummary(task) : "";
  } else if (s == "idle" && r.look == "done" && !task.Background.empty()) {
    r.tip = taskBackgroundSummary(task);
  }

  // The two keys differ, so a task listed both as a task and as a report has two rows that are
  // marked separately.
  r.key = report ? reportSel(task.ID) : taskSel(task.ID);
  // A report asks for attention unless it is working: a closed task's row has none, but its report
  // gets the report word and attention.
  if (report) {
    if (r.look == "error") {
      r.word = locales::TasksError(), r.attention = true;
    } else if (r.look == "waiting") {
      r.word = waitingWord(task), r.attention = true;
    } else if (r.look != "working") {
      r.word = locales::TasksReport(), r.attention = true;
    }
  }
  return r;
}

// Zero means not quiet: the task is not running, its last activity is unknown, or that activity
// lies ahead of this clock.
base::Duration taskQuiet(base::TimePoint now, const zibapi::Task& task) {
  if (task.Status != "running") return {};
  const int64_t last = lastActivityMs(task);
  if (last <= 0) return {};
  int64_t quiet = msOf(now) - last;
  if (quiet <= 0) return {};
  return std::chrono::milliseconds(quiet);
}

// A report or a row with attention is neither working nor done here, which makes taskRowLabel draw
// its chip. An idle task with background jobs can be working but not quiet, since taskQuiet gives
// zero unless the status is "running".
taskLooks taskLook(std::string_view look, bool report, bool attention, base::TimePoint now,
                   const zibapi::Task& task) {
  taskLooks r;
  r.working = !report && !attention && look == "working" && !task.DirWait;
  r.quiet = r.working && taskQuiet(now, task) >= kQuietAfter;
  r.done = !report && !attention && look == "done";
  if (report && look == "error") r.stuck = task.Stuck;
  return r;
}

// A running task shows its step until 30 minutes pass without activity. After 42 minutes the quiet
// note for that span comes first and the step summary, if there is one, follows the dot.
std::string taskUnderwayLine(base::TimePoint now, const zibapi::Task& task) {
  if (task.Status == "running") {
    std::string summary = task.Step ? task.Step->Summary : "";
    base::Duration quiet = taskQuiet(now, task);
    if (quiet < kQuietAfter) return summary.empty() ? locales::TaskGroupsWorking() : summary;
    std::string line = locales::TaskGroupsQuiet(
        elapsedText(std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count()));
    if (!summary.empty()) line += " · " + summary;
    return line;
  }
  if (idleBackgroundWork(task)) return taskBackgroundSummary(task);
  return taskStatusWord(task.Status);
}

// The next instant taskUnderwayLine would change with no new record, or nothing when time alone
// cannot change it. Quiet for 10 minutes, it turns at last + 30 min; quiet for 31.5 minutes, the
// whole part is 31, so it turns at last + 32 min.
std::optional<base::TimePoint> taskUnderwayTurn(base::TimePoint now, const zibapi::Task& task) {
  if (task.Status != "running") return std::nullopt;
  const int64_t last = lastActivityMs(task);
  if (last <= 0) return std::nullopt;
  constexpr int64_t kQuietMs = std::chrono::milliseconds(kQuietAfter).count();
  constexpr int64_t kMinuteMs = 60 * 1000;
  const int64_t quiet = msOf(now) - last;
  int64_t turn = 0;
  // Activity ahead of the clock makes quiet negative and lands here as well. Exactly 30 minutes
  // goes to the other branch, matching the >= in taskLook.
  if (quiet < kQuietMs) {
    // The step or "Still working" holds until the half hour, when the row
    // turns quiet.
    if (last > std::numeric_limits<int64_t>::max() - kQuietMs) return std::nullopt;
    turn = last + kQuietMs;
  } else {
    // The quiet note counts whole minutes.
    turn = last + (quiet / kMinuteMs + 1) * kMinuteMs;
  }
  return instantOfUnixMs(turn);
}

namespace {

void wordRowTime(taskRowWords& w, base::TimePoint now) {
  const int64_t at = taskLastAt(*w.task);
  // Reads through w.task, so callers set that pointer first.
  w.when = relativeText(at, now);
  w.whenTurn = relativeTextTurn(at, now);
  w.whenAt = now;
  w.whenUntil = relativeTextHolds(w.whenTurn, now);
}

}  // namespace

// Returns a reference into the cache. The loose entry is overwritten by the next record outside
// the list, so use the result before asking for another row.
const taskRowWords& App::taskRowWordsOf(const zibapi::Task& task, bool openCard, bool unread,
                                        bool report, const appstate::Snapshot& snap) {
  taskRowsMade& m = taskRowsCache;
  const base::TimePoint t = now();
  auto make = [&](taskRowWords& w) {
    w.task = &task;
    w.openCard = openCard;
    w.unread = unread;
    w.report = report;
    w.state = taskRowStateOf(task, openCard, unread, report);
    w.number = "#" + std::to_string(task.ID);
    w.plan = planCountWordsOf(task);
    wordRowTime(w, t);
    m.made++;
  };
  // A record outside the snapshot's list has no revision to key on: its
  // words serve this row only.
  if (!inListStorage(snap.Tasks, task)) {
    make(m.loose);
    redrawAt(m.loose.whenTurn);
    return m.loose;
  }
  std::string locale = orvo::i18n::Locale();
  // The kept words are in the old language, so a switch drops all rows.
  if (m.locale != locale) {
    m.rows.clear();
    m.locale = std::move(locale);
  }
  // Revisions are looked up by position, so they count only if they were numbered for this very
  // list.
  const bool numbered = snap.TaskRevisions && snap.TaskRevisions->of == snap.Tasks;
  if (m.of != snap.Tasks) {
    // The rows asked for under the list before stay, those of an
    // unnumbered list only while its addresses do: the map holds about the
    // rows in view rather than every task once scrolled past.
    const int64_t last = m.lists;
    // With lists at 7, rows last seen at 7 stay and those at 6 go. Revision 0 rows were matched by
    // address, and a new list could hold another record at the same one.
    std::erase_if(m.rows, [&](const auto& row) {
      return row.second.seen < last || row.second.revision == 0;
    });
    m.of = snap.Tasks;
    m.lists++;
  }
  // The subtraction gives the record's index and needs the task to lie in the list's own storage,
  // which the loose branch above has sorted out.
  const uint64_t revision =
      numbered ? snap.TaskRevisions->numbers[static_cast<size_t>(&task - snap.Tasks->data())] : 0;
  auto [at, fresh] = m.rows.try_emplace(task.ID);
  taskRowWords& w = at->second;
  // A record that moved to a new list with the same nonzero revision keeps its words. Without a
  // number, only the same address counts as the same record.
  const bool same = revision != 0 ? w.revision == revision : w.task == &task;
  if (fresh || !same || w.openCard != openCard || w.unread != unread || w.report != report) {
    make(w);
  } else {
    // Equal records: the words hold, read from the record now listed.
    w.task = &task;
    // The lower bound catches a clock that was set back, for which the kept time text was not
    // worded.
    if (t < w.whenAt || t >= w.whenUntil) {
      wordRowTime(w, t);
      m.timed++;
    }
  }
  // Stored after the comparison above, which needs the old number. The seen mark on the next line
  // carries the row through the next change of list.
  w.revision = revision;
  w.seen = m.lists;
  redrawAt(w.whenTurn);
  return w;
}

// Quiet is tested first, because a quiet row also has the look "working" and would otherwise get
// the spinner.
void App::taskTile(const ui::Context& ctx, std::string_view look, bool attention, bool quiet) {
  const palette& p = colors(ctx);
  if (quiet) {
    iconTile(ctx, icons().clock, 32, 18, 1)
        .Radius({6})
        .Border(1, p.danger.Alpha(0.55f))
        .Background(p.danger.Alpha(0.06f))
        .TextColor(p.danger)
        .Unselectable();
    return;
  }
  if (look == "working" && !attention) {
    ui::Box(ctx)
        .Size(32, 32)
        .Radius({6})
        .Border(1.5f, p.ink2.Alpha(0.55f))
        .Background(p.card)
        .Unselectable()
        .Center()
        .Children([&] { spinner(ctx).TextColor(p.ink); });
    return;
  }
  // The disc is 22 wide with a margin of 5 on each side, 32 in all like the spinner's tile, so
  // titles line up.
  if (look == "done" && !attention) {
    // The disc stands in the middle of a tile's place.
    iconTile(ctx, icons().check, 22, 13, 0)
        .Margin({5})
        .Radius({11})
        .Background(p.ink2)
        .TextColor(p.card)
        .Unselectable();
    return;
  }
  statusTile(ctx, look, attention);
}

// A working row shows its underway line in place of a chip, a done row at most the plan count, and
// the others a chip. Stuck text is set for error reports alone.
void App::taskRowLabel(const ui::Context& ctx, const taskLooks& looks, const std::string& word,
                       bool attention, const zibapi::Task& task, const planCountWords& plan) {
  const palette& p = colors(ctx);
  if (looks.working || looks.done) planCount(ctx, task, plan);
  if (looks.working) {
    redrawAt(taskUnderwayTurn(now(), task));
    ui::Text(ctx, taskUnderwayLine(now(), task))
        .FontSize(12)
        .TextColor(looks.quiet ? p.danger : p.ink2)
        .SingleLine()
        .Grow(1);
    return;
  }
  if (looks.done) return;
  stateChip(ctx, word, attention);
  planCount(ctx, task, plan);
  if (!looks.stuck.empty()) {
    ui::Text(ctx, looks.stuck)
        .FontSize(12)
        .TextColor(p.ink2)
        .SingleLine()
        .Grow(1)
        .Padding({0, 34, 0, 0});
  }
}

void taskPlace(const ui::Context& ctx, bool highlighted, bool working, const zibapi::Task& task) {
  if (task.Dir.empty() && task.Machine.empty()) return;
  const palette& p = colors(ctx);
  // A working row's underway line already grows and pushes the place to the right edge; other rows
  // need the spacer for that.
  if (!working) ui::Spacer(ctx);
  auto parts = [&] {
    if (!task.Machine.empty()) {
      ui::Text(ctx, task.Machine)
          .FontSize(8.5f)
          .SingleLine()
          .TextColor(p.ink3.Alpha(highlighted ? 0.6f : 0.25f));
    }
    if (!task.Dir.empty()) {
      std::string_view dir = task.Dir;
      while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
      // "/work/app/" has lost its last slash by now and shows "app". With no slash at all, npos +
      // 1 wraps to 0 and the whole name shows.
      ui::Text(ctx, dir.substr(dir.find_last_of('/') + 1))
          .FontSize(10.5f)
          .LineHeight(1)
          .SingleLine()
          .MaxWidth(140)
          .TextColor(highlighted ? p.ink2 : p.ink3.Alpha(0.75f));
    }
  };
  // One part alone lies where the row would put it: most rows name only
  // their folder, and skip the row.
  if (task.Machine.empty() || task.Dir.empty()) {
    parts();
    return;
  }
  ui::Row(ctx).Gap(4).AlignItems(ui::kAlignBaseline).Children(parts);
}

void App::taskNavRow(const ui::Context& ctx, bool openCard, bool unread, bool report,
                     const zibapi::Task& task, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  const taskRowWords& words = taskRowWordsOf(task, openCard, unread, report, snap);
  const taskRowState& state = words.state;
  // Not taken from the cached words, because a row turns quiet as time passes while its record
  // stays the same.
  taskLooks looks = taskLook(state.look, report, state.attention, now(), task);
  ui::Element row = navRow(ctx, state.key);
  if (!state.tip.empty()) row.Tooltip(state.tip);
  const bool pinned = taskMenu(ctx, row, report, task);
  const bool highlighted = row.Hovered() || state.key == currentMarks().first;
  navRowParts(row, ui::kAlignStart).Children([&] {
    taskTile(ctx, state.look, state.attention, looks.quiet);
    ui::Column(ctx).Grow(1).Gap(4).Children([&] {
      ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        pinIcon(ctx, pinned);
        ui::Text(ctx, task.Title).FontSize(14).Bold().TextColor(p.ink).SingleLine().Grow(1);
        ui::Text(ctx, words.when).FontSize(12).TextColor(p.ink3).SingleLine();
      });
      ui::Row(ctx).FillWidth().Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, words.number)
            .Font("monospace")
            .FontSize(10.5f)
            .LineHeight(1)
            .TextColor(p.ink3)
            .SingleLine();
        dispatchCount(ctx, zibapi::DispatchOwner{.Kind = "task", .Task = task.ID}, snap);
        taskRowLabel(ctx, looks, state.word, state.attention, task, words.plan);
        taskPlace(ctx, highlighted, looks.working, task);
      });
    });
  });
  // A click on a report row also goes by the task's ID, not by the row's own key.
  if (row.Clicked()) selectTask(task.ID);
}

}  // namespace kuvo::mac
