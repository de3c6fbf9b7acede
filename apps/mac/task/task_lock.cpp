// The model lock of a new task: the toggle chip, the notice under the
// composer, what the create request carries, and the chip of a locked task.

#include "apps/mac/task/task_lock.h"

#include <chrono>

#include "apps/mac/locales/deferred.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/chips.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// An engine without the lock read fails at once; without a pause the views
// would ask again in every frame.
constexpr auto kLockRetryWait = std::chrono::seconds(5);

// Takes the time from the context rather than from a system clock, so the retry pause also follows
// a clock that a test advances.
int64_t frameMs(const ui::Context& ctx) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(ctx.Now().time_since_epoch())
      .count();
}

bool listHolds(const std::optional<std::vector<std::string>>& list, const std::string& name) {
  if (!list) return false;
  for (const std::string& s : *list) {
    if (s == name) return true;
  }
  return false;
}

}  // namespace

// Puts the "+" in front of each maker after the first, so {"a", "b"} reads "a+b". A lock without a
// list of makers is worded with an empty string.
std::string lockedText(const zibapi::TaskLock& locked) {
  std::string makers;
  for (const std::string& m : locked.Makers.value_or(std::vector<std::string>{})) {
    if (!makers.empty()) makers += "+";
    makers += m;
  }
  return locales::TaskLockLocked(makers);
}

void lockedChip(const ui::Context& ctx, const zibapi::Task& task) {
  if (!task.Locked) return;
  fixedChip(ctx, &icons().lock, lockedText(*task.Locked), false);
}

// Gives the maker's identifier and label. The first maker listing the seat, as lead or for
// dispatch, wins. The empty pair covers no seat, options not read yet and a seat no maker lists,
// so callers can't tell these apart.
std::pair<std::string, std::string> App::seatMaker(const std::string& seat) {
  if (seat.empty() || !lock.options || !lock.options->Makers) return {"", ""};
  for (const zibapi::TaskLockChoice& c : *lock.options->Makers) {
    if (listHolds(c.Lead, seat) || listHolds(c.Dispatch, seat)) return {c.Maker, c.Label};
  }
  return {"", ""};
}

// The loading flag is raised before the work is handed to run and lowered in the UI update, so
// calls in between start no second read.
void App::fetchLockOptions() {
  if (lock.loading || state == nullptr) return;
  lock.loading = true;
  run([this] {
    base::Result<zibapi::TaskLockOptions> read = state->TaskLockOptions(context());
    uiUpdate([this, read = std::move(read)] {
      lock.loading = false;
      if (!read) {
        // Options from an earlier read stay in place, so a failed refresh shows its message while
        // the lock remains usable. Clearing the retry time lets the next loadLockOptions call
        // start a full pause.
        lock.err = read.error().Message();
        lock.failed = true;
        lock.retryAtMs.reset();
        return;
      }
      lock.options = *read;
      lock.err.clear();
      lock.failed = false;
      lock.retryAtMs.reset();
    });
  });
}

// Runs in every frame and stops asking once options exist. After a failure, the first call at 1000
// ms sets the retry time to 6000: calls before that only request a wake-up for the remainder, and
// the one at 6000 reads again.
void App::loadLockOptions(const ui::Context& ctx) {
  if (lock.options) return;
  if (lock.failed) {
    int64_t now = frameMs(ctx);
    if (!lock.retryAtMs) {
      lock.retryAtMs = now + std::chrono::milliseconds(kLockRetryWait).count();
    }
    if (now < *lock.retryAtMs) {
      ctx.After(std::chrono::milliseconds(*lock.retryAtMs - now));
      return;
    }
  }
  fetchLockOptions();
}

void App::lockChip(const ui::Context& ctx, const appstate::Snapshot& snap) {
  loadLockOptions(ctx);
  auto [maker, label] = seatMaker(taskSeat(snap));
  // Needs a maker as well as the switch: when the seat yields none, the chip is drawn unlocked
  // even though lock.on is set.
  bool locked = lock.on && !maker.empty();
  const palette& p = colors(ctx);
  Color tint = locked ? p.accent : p.ink;
  ui::Element chip = ui::ButtonBase(ctx).Padding({3, 9}).Radius({6}).Border(1, p.buttonLine);
  chip.Tooltip(locked ? locales::TaskLockOffTip() : locales::TaskLockOnTip());
  if (locked) {
    chip.Background(p.accentSoft);
  } else if (chip.Hovered()) {
    chip.Background(p.card2);
  }
  chip.Children([&] {
    ui::Row(ctx).Gap(5).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Icon(ctx, &icons().lock).FontSize(12).TextColor(tint);
      ui::Text(ctx, locked ? locales::TaskLockLocked(label) : locales::TaskLockLock())
          .FontSize(12.5f)
          .TextColor(tint)
          .SingleLine()
          .MaxWidth(220);
    });
  });
  // Clicks before the first successful read are dropped, because seatMaker then finds no maker for
  // any seat and the request to choose one would mislead.
  if (!chip.Clicked() || !lock.options) return;
  if (maker.empty()) {
    taskFormErr = "l10n:taskLockChooseSeat";
    return;
  }
  lock.on = !lock.on;
  // The options already held keep serving the notice until the new read arrives.
  if (lock.on) fetchLockOptions();
}

void App::lockArea(const ui::Context& ctx) {
  loadLockOptions(ctx);
  if (!lock.err.empty()) {
    ui::Text(ctx, locales::Text(lock.err))
        .FontSize(12.5f)
        .TextColor(colors(ctx).ink2)
        .LineHeight(1.4f);
  }
  lockNoticeView(ctx);
}

void App::lockNoticeView(const ui::Context& ctx) {
  if (!lock.on || !lock.options) return;
  const palette& p = colors(ctx);
  ui::Element box = ui::Column(ctx).Gap(6).Padding({10, 12}).Background(p.card2).Radius({8});
  box.Children([&] {
    for (const std::string& line : lock.options->Notice.value_or(std::vector<std::string>{})) {
      ui::Text(ctx, "· " + line).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f);
    }
  });
}

// Returns false only for a lock without a maker, and then leaves the request untouched because the
// check precedes the writes. The seat is sent with the lock so that both name the same maker.
bool App::lockRequest(zibapi::CreateTaskRequest& request, const appstate::Snapshot& snap) {
  if (!lock.on) return true;
  std::string seat = taskSeat(snap);
  std::string maker = seatMaker(seat).first;
  if (maker.empty()) {
    taskFormErr = "l10n:taskLockNoMaker";
    return false;
  }
  request.Lock = zibapi::TaskLock{.Makers = std::vector<std::string>{maker}};
  request.Seat = seat;
  request.Allow.reset();
  return true;
}

}  // namespace kuvo::mac
