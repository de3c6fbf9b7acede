/*
 * Turns a task's background jobs into the footer's texts, the delay until those texts next change
 * and a one-line summary, and draws the foldable block. The lines and the delay rest on the same
 * helpers for which jobs show and how long they have run, so the footer is woken just for times
 * that are on display. Both take the current time as an argument and agree only when given the
 * same one. The drawing method works from lines already made; the one thing it stores is the
 * folded flag of each task.
 */
#include "apps/mac/task/task_background.h"

#include <algorithm>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Seven or more jobs would crowd the footer: five show, the rest are counted.
constexpr size_t kShownAllUpTo = 6;
// Together with the counting line this makes six rows, so the block never grows taller than it is
// with six jobs. Seven jobs give five lines and "2 more".
constexpr size_t kShownOfMany = 5;

// Milliseconds since the epoch, the unit that StartedAt is compared in.
int64_t backgroundMillis(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A start of 0 or less is one the engine did not tell, as for a turn's
// start: now minus it read as running since 1970, or overflowed, and its
// line shows no time and asks for no frames.
bool startKnown(const zibapi::TaskBackground& entry) { return entry.StartedAt > 0; }

// A job that claims to start in the future has run for no time yet.
int64_t runningFor(base::TimePoint now, const zibapi::TaskBackground& entry) {
  // Callers check startKnown first. Without that, a hugely negative start would overflow the
  // subtraction.
  return std::max<int64_t>(0, backgroundMillis(now) - entry.StartedAt);
}

// How many of n jobs have a line of their own.
size_t shownLines(size_t n) { return n <= kShownAllUpTo ? n : kShownOfMany; }

}  // namespace

// The order of the checks decides: an entry with the kind "agent" is an agent even when Service is
// set. A kind that is neither known nor a service counts as a command.
std::string backgroundKind(const zibapi::TaskBackground& entry) {
  if (entry.Kind == "agent") return locales::TaskBackgroundAgent();
  if (entry.Service) return locales::TaskBackgroundService();
  return locales::TaskBackgroundCommand();
}

std::pair<std::string, std::vector<backgroundLine>> taskBackgroundLines(base::TimePoint now,
                                                                        const zibapi::Task& task) {
  size_t n = task.Background.size();
  if (n == 0) return {};
  size_t shown = shownLines(n);
  std::vector<backgroundLine> lines;
  // One extra slot for the line that counts the rest.
  lines.reserve(shown + 1);
  for (size_t i = 0; i < shown; i++) {
    const zibapi::TaskBackground& entry = task.Background[i];
    lines.push_back({backgroundKind(entry), entry.Label,
                     startKnown(entry) ? elapsedText(runningFor(now, entry)) : ""});
  }
  if (shown < n) {
    // The count sits in the label, and the other two fields stay empty, so the view can draw it
    // like any other line.
    lines.push_back({"", locales::TaskBackgroundMore(static_cast<int64_t>(n - shown)), ""});
  }
  // The summary counts all the jobs, including those without a line.
  return {locales::TaskBackgroundRunning(static_cast<int64_t>(n)), std::move(lines)};
}

std::chrono::milliseconds backgroundNext(base::TimePoint now, const zibapi::Task& task) {
  if (task.Background.empty()) return std::chrono::milliseconds(0);
  int64_t soonest = 0;
  // Marks that no wait has been taken yet. A start value of 0 in soonest could not do that, as no
  // real wait would be smaller.
  bool first = true;
  // A job counted in "2 more" shows no time to change.
  const size_t shown = shownLines(task.Background.size());
  for (size_t i = 0; i < shown; i++) {
    const zibapi::TaskBackground& entry = task.Background[i];
    if (!startKnown(entry)) continue;
    int64_t elapsed = runningFor(now, entry);
    // Below a minute the wait runs to the next whole second, from then on to the next whole
    // minute. After 30,400 ms it is 1,000 - 400 = 600; after 130,000 ms it is 60,000 - 10,000 =
    // 50,000. Exactly on a step the full step is left, so a wait is never 0 and 0 can stand for
    // "nothing to wait for".
    int64_t step = elapsed >= 60'000 ? 60'000 : 1'000;
    int64_t wait = step - elapsed % step;
    if (first || wait < soonest) soonest = wait;
    first = false;
  }
  return std::chrono::milliseconds(soonest);
}

std::string taskBackgroundSummary(const zibapi::Task& task) {
  // Sorted by the same precedence as backgroundKind; the two must change together, or the row and
  // the footer would name one job differently.
  int64_t agents = 0, services = 0, commands = 0;
  for (const zibapi::TaskBackground& entry : task.Background) {
    if (entry.Kind == "agent") {
      agents++;
    } else if (entry.Service) {
      services++;
    } else {
      commands++;
    }
  }
  if (agents + services + commands == 0) return "";
  std::string items;
  // The separator goes in only once there is text before it, so a kind that is left out leaves no
  // stray separator.
  auto add = [&](std::string text) {
    if (!items.empty()) items += locales::TaskBackgroundSeparator();
    items += text;
  };
  if (agents > 0) add(locales::TaskBackgroundAgents(agents));
  if (commands > 0) add(locales::TaskBackgroundCommands(commands));
  if (services > 0) add(locales::TaskBackgroundServices(services));
  return locales::TaskBackgroundSummary(items);
}

void App::taskBackgroundView(const ui::Context& ctx, int64_t taskID, std::string_view summary,
                             const std::vector<backgroundLine>& lines) {
  const palette& p = colors(ctx);
  // Looking up a task for the first time inserts false, so a block starts open.
  bool folded = backgroundFolded[taskID];
  ui::Element block = ui::ButtonBase(ctx).FillWidth();
  block.Label(folded ? locales::TaskBackgroundShow() : locales::TaskBackgroundFold());
  block.Children([&] {
    ui::Column(ctx).FillWidth().Gap(3).Children([&] {
      ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, summary).FontSize(13.5f).TextColor(p.ink2).LineHeight(1.35f);
        ui::Text(ctx, folded ? "›" : "⌄").FontSize(13).TextColor(p.ink3);
      });
      // Leaves just this drawing callback. The click check at the end still runs, which is how a
      // folded block can be opened again.
      if (folded) return;
      for (size_t i = 0; i < lines.size(); i++) {
        const backgroundLine& line = lines[i];
        ui::Context keyed = ctx;
        keyed.Key(static_cast<int>(i));
        ui::Element row = ui::Row(keyed).FillWidth().Gap(8);
        row.AlignItems(ui::kAlignCenter).Padding({0, 0, 0, 14}).Children([&] {
          // A fixed width that does not shrink keeps the labels of all rows starting at the same
          // place.
          ui::Text(ctx, line.kind).FontSize(12).TextColor(p.ink3).Width(40).Shrink(0).SingleLine();
          ui::Text(ctx, line.label).FontSize(13).TextColor(p.ink2).SingleLine();
          ui::Text(ctx, line.elapsed).FontSize(12).TextColor(p.ink3).Shrink(0).SingleLine();
        });
      }
    });
  });
  // Flips the value this frame was drawn with, so the change shows from the next frame on.
  if (block.Clicked()) backgroundFolded[taskID] = !folded;
}

}  // namespace kuvo::mac
