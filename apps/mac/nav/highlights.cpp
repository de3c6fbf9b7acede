// The Highlights page: what needs the user now (the engine's live alerts,
// its alert items and the needs-you cards of no task), today's briefings and
// the history of the last days. Every item opens to its text and becomes a
// reply to its task, a quote in the main chat or a new-task draft; an alert
// item can be acknowledged.

#include "apps/mac/nav/highlights.h"

#include <fmt/format.h>

#include <chrono>
#include <string>

#include "apps/mac/chat/conversation.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/review/review.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/widgets/widgets.h"
#include "base/time_layout.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// A caller gets a reference in both cases: into the optional when it holds a list, otherwise to
// one shared empty vector. That vector is static because a local one would be gone before the
// caller could read it. The optional must outlive the use of the result.
const std::vector<zibapi::HighlightItem>& itemsOrNone(
    const std::optional<std::vector<zibapi::HighlightItem>>& items) {
  static const std::vector<zibapi::HighlightItem> kNone;
  return items ? *items : kNone;
}

std::string_view highlightFold(bool open) { return open ? "⌄" : "›"; }

// The item's text trimmed, or its line when the text is blank.
std::string highlightBody(const zibapi::HighlightItem& item) {
  // The trimmed text is only a view, so it is copied on return. A Text holding nothing but spaces
  // and line breaks counts as blank, and Line is then given as it stands, untrimmed.
  std::string_view text = base::TrimSpace(item.Text);
  return text.empty() ? item.Line : std::string(text);
}

}  // namespace

// A title wins whatever the kind. Without one, "digest" and "record" have their own words and any
// other kind, "alert" included, ends at the warning word, the same one liveAlertRow puts on its
// "warn" pill.
std::string highlightLabel(const zibapi::HighlightItem& item, std::string_view kind) {
  if (!item.Title.empty()) return item.Title;
  if (kind == "digest") return locales::HighlightsDigest();
  if (kind == "record") return locales::HighlightsRecords();
  return locales::HighlightsWarning();
}

// The kind is part of the key so that items of two sections with the same Key() open and close
// separately. A section has to read and write its expansion with the same kind, or a click would
// not reach the row it came from.
std::string highlightOpenKey(const zibapi::HighlightItem& item, std::string_view kind) {
  return "hl/" + std::string(kind) + "/" + item.Key();
}

bool highlightTaskActive(const zibapi::Task& task) { return taskActive(task); }

// highlightBody has already trimmed the item's own text; the outer trim takes off whitespace that
// the catalog's wording leaves at either end.
std::string highlightQuote(const zibapi::HighlightItem& item, const std::string& label,
                           const std::string& day) {
  return std::string(base::TrimSpace(locales::HighlightsQuote(label, day, highlightBody(item))));
}

// Unlike the quote, the result is not trimmed: that would remove the closing blank line after
// which the user goes on typing.
std::string highlightTaskPrompt(const zibapi::HighlightItem& item, const std::string& label,
                                const std::string& day) {
  return locales::HighlightsTaskPrompt(label, day, highlightBody(item));
}

void highlightsHeading(const ui::Context& ctx, std::string_view title, int count) {
  const palette& p = colors(ctx);
  ui::Row(ctx).Gap(8).AlignItems(ui::kAlignBaseline).Children([&] {
    ui::Text(ctx, title).FontSize(15).Bold().TextColor(p.inkStrong);
    if (count > 0) ui::Text(ctx, std::to_string(count)).FontSize(12.5f).TextColor(p.ink3);
  });
}

void emptyLine(const ui::Context& ctx, std::string_view text) {
  ui::Text(ctx, text).FontSize(13).TextColor(colors(ctx).ink3).Padding({2});
}

void liveAlertRow(const ui::Context& ctx, const std::string&, const std::string& level,
                  const std::string& title, const std::string& fix, int64_t) {
  const palette& p = colors(ctx);
  ui::Row(ctx).FillWidth().Padding({11, 14}).Gap(10).AlignItems(ui::kAlignStart).Children([&] {
    ui::Column(ctx)
        .Width(18)
        .Height(18)
        .Radius({9})
        .Border(1.2f, p.ink2)
        .Margin({1, 0, 0, 0})
        .Center()
        .Children([&] { ui::Text(ctx, "!").Bold().FontSize(11).TextColor(p.ink2); });
    // The engine's words may hold a path or a hash wider than the card: at
    // no minimum width they are cut to it rather than running past its edge.
    ui::Column(ctx).Gap(3).Grow(1).MinWidth(0).Children([&] {
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        // Only "warn" gets the warning word. Every other level, an empty or unknown one included,
        // is shown as an error.
        pill(ctx, level == "warn" ? locales::HighlightsWarning() : locales::HighlightsError(),
             /*accent=*/false);
        // With a basis of 0 and a grow of 1 the title's width comes from what the pill leaves, not
        // from its own length.
        ui::Text(ctx, title)
            .FontSize(13.5f)
            .TextColor(p.ink)
            .Selectable()
            .Grow(1)
            .Basis(0)
            .MinWidth(0);
      });
      if (!fix.empty()) {
        ui::Text(ctx, fix).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f).Selectable();
      }
    });
  });
}

// The short form for a narrow column: nothing for a missing time, the clock for today, otherwise
// month and day without the year. 1767139200000 is 2025-12-31 00:00 in UTC, so on a later day it
// reads "12/31".
std::string App::highlightTime(int64_t ms) {
  if (ms <= 0) return "";
  base::LocalTime t = localTimeOfUnixMs(ms);
  // The clock is read once, so the same-day test and the midnight redraw work from one moment. Two
  // reads on either side of midnight could disagree.
  const base::TimePoint at = now();
  if (sameDay(t, base::LocalTimeOf(at))) {
    // Tomorrow the time of day alone no longer says which day it was.
    redrawAt(nextLocalDay(at));
    return clockText(ms);
  }
  return fmt::format("{}/{}", t.month, t.day);
}

// The long form, for quotes and drafts that are read away from the page: it keeps the date even
// for today and has a wording for a missing time instead of an empty string. The layout is written
// by example, as month/day hour:minute; the English test gets "12/31 12:00 AM" from 1767139200000
// in UTC.
std::string App::highlightDay(int64_t ms) {
  if (ms <= 0) return locales::HighlightsUnknownTime();
  return stampOf(localTimeOfUnixMs(ms), "1/2 15:04");
}

// The page's states are tried in order: an old engine, a first load, an error, then the data. Each
// return in there leaves only the inner lambda, so the focus timer at the end is still set
// whichever state was drawn.
void App::highlightsPane(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  const appstate::HighlightsView& view = snap.Highlights;
  ui::Scroll(ctx).Grow(1).FillWidth().Padding({28, 36}).Children([&] {
    ui::Column(ctx).FillWidth().MaxWidth(760).AlignSelf(ui::kAlignCenter).Gap(26).Children([&] {
      reviewTitle(ctx, locales::HighlightsTitle(), locales::HighlightsSubtitle());
      if (view.Old) {
        ui::Row(ctx).Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
          ui::Text(ctx, locales::HighlightsOldVersion()).FontSize(13.5f).TextColor(p.ink2);
          if (outlineButton(ctx, locales::HighlightsFullHistory()).Clicked()) selectChat();
        });
        return;
      }
      if (!view.Ready && view.Err.empty()) {
        ui::Text(ctx, locales::CommonLoading()).FontSize(13.5f).TextColor(p.ink2);
        return;
      }
      if (!view.Err.empty()) {
        ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
          ui::Text(ctx, view.Err).FontSize(12.5f).TextColor(p.danger);
          if (quietButton(ctx, locales::CommonRetry()).Clicked()) {
            run([this, c = context()] { state->RefreshHighlights(c); });
          }
        });
      }
      // From here on view.Data is dereferenced without another check, here and in pendingSection
      // and highlightCards, so Ready has to hold first. An error without data stops at its retry
      // row; an error with Ready set goes on, and the sections stay visible below it.
      if (!view.Ready) return;
      pendingSection(ctx, snap);
      digestSection(ctx, itemsOrNone(view.Data->Digests), snap.Tasks);
      recordSection(ctx, itemsOrNone(view.Data->Records), snap.Tasks);
    });
  });
  // The selected card's focus border goes when its time is up, also while
  // nothing else asks for a frame.
  if (focusEventID != 0) {
    // The extra 10 ms put the frame past focusUntil instead of right on it. With 2000 ms left the
    // timer is due in 2010 ms. Once the time is up nothing more is scheduled, so an idle page does
    // not keep waking itself.
    base::Duration left = focusUntil - now();
    if (left > base::Duration::zero()) ctx.After(left + std::chrono::milliseconds(10));
  }
}

void App::pendingSection(const ui::Context& ctx, const appstate::Snapshot& snap) {
  const appstate::HighlightsView& view = snap.Highlights;
  const std::vector<appstate::Card> cards = highlightCards(snap);
  static const std::vector<zibapi::Alert> kNoAlerts;
  const std::vector<zibapi::Alert>& live =
      view.Data->Pending.Live ? *view.Data->Pending.Live : kNoAlerts;
  const std::vector<zibapi::HighlightItem>& alerts = itemsOrNone(view.Data->Pending.Alerts);
  // One total over the three lists serves both the heading and the empty note. One live alert, two
  // alert items and no cards make 3.
  const size_t n = cards.size() + live.size() + alerts.size();
  ui::Column(ctx).FillWidth().Gap(10).Children([&] {
    highlightsHeading(ctx, locales::HighlightsPending(), static_cast<int>(n));
    if (n == 0) return emptyLine(ctx, locales::HighlightsNonePending());
    // When only cards wait, the group is left out instead of being drawn with no rows. The cards
    // follow outside it.
    if (!live.empty() || !alerts.empty()) {
      navGroup(ctx, [&] {
        // The flag spans both loops, so a rule also falls between the last live alert and the
        // first alert item, and none comes before the first row. One live alert and two items give
        // three rows and two rules.
        bool first = true;
        for (const zibapi::Alert& alert : live) {
          if (!first) navRule(ctx);
          first = false;
          liveAlertRow(ctx, alert.Key, alert.Level, alert.Title, alert.Fix, alert.Since);
        }
        for (const zibapi::HighlightItem& item : alerts) {
          if (!first) navRule(ctx);
          first = false;
          alertRow(ctx, item, snap.Tasks, view);
        }
      });
    }
    for (const appstate::Card& card : cards) cardView(ctx, /*showHead=*/true, card, snap);
  });
}

// The acknowledge button stands beside the header button, not inside it, so that acknowledging an
// alert and folding it stay separate clicks.
void App::alertRow(const ui::Context& ctx, const zibapi::HighlightItem& item,
                   const appstate::SharedList<zibapi::Task>& tasks,
                   const appstate::HighlightsView& view) {
  const palette& p = colors(ctx);
  const std::string key = item.Key();
  const std::string openKey = highlightOpenKey(item, "alert");
  const bool expanded = previewWhole(openKey);
  const std::string label = highlightLabel(item, "alert");
  ui::Column(ctx).FillWidth().Children([&] {
    ui::Row(ctx)
        .FillWidth()
        .Padding({4, 10, 4, 0})
        .Gap(6)
        .AlignItems(ui::kAlignCenter)
        .Children([&] {
          // As the live alerts' words, these may be wider than the card: the
          // header and what it holds have no minimum width, so that they are
          // cut to the row and leave its button in view. The line takes what
          // the title leaves.
          ui::Element header =
              ui::ButtonBase(ctx).Grow(1).MinWidth(0).Padding({7, 14}).Radius({6}).Label(
                  item.Title);
          header.Children([&] {
            ui::Row(ctx).Gap(10).AlignItems(ui::kAlignBaseline).Grow(1).MinWidth(0).Children([&] {
              ui::Text(ctx, highlightTime(item.CreatedAt))
                  .Font("monospace")
                  .FontSize(11.5f)
                  .TextColor(p.ink3)
                  .Width(40);
              if (!item.Title.empty()) {
                ui::Text(ctx, item.Title).FontSize(13.5f).Bold().TextColor(p.inkStrong).MinWidth(0);
              }
              ui::Element line = ui::Text(ctx, item.Line)
                                     .FontSize(13.5f)
                                     .TextColor(p.ink)
                                     .Grow(1)
                                     .Basis(0)
                                     .MinWidth(0);
              // A closed row keeps the line to one line; an open one lets it wrap and be read in
              // full.
              if (!expanded) line.SingleLine();
              ui::Text(ctx, highlightFold(expanded)).FontSize(12).TextColor(p.ink3);
            });
          });
          // The expansion was read once at the top of the row, so this build stays consistent and
          // the flipped value shows from the next one.
          if (header.Clicked()) previewOpen[openKey] = !expanded;
          ui::Element ack = outlineButton(ctx, locales::HighlightsAcknowledge())
                                .FontSize(12.5f)
                                .Padding({4, 12})
                                .Disabled(view.Dismissing == key);
          // The work handed to run gets its own copy of the item, because the reference belongs to
          // the snapshot being drawn. While view.Dismissing holds this row's key the button is
          // disabled, so the same alert is not dismissed twice at once.
          if (ack.Clicked()) {
            run([this, c = context(), item] { state->DismissHighlight(c, item); });
          }
        });
    // The failure is matched by key, so its message appears under the row it concerns and not
    // under the other alerts.
    if (view.DismissFailed == key && !view.DismissErr.empty()) {
      ui::Text(ctx, view.DismissErr).FontSize(12).TextColor(p.danger).Padding({0, 14, 6, 64});
    }
    if (expanded && !item.Text.empty()) {
      ui::Column(ctx).FillWidth().Padding({0, 18, 12, 64}).Children([&] {
        markdownView(ctx, item.Text, /*shareSelection=*/false);
      });
    }
    // A closed alert still gets this row when it belongs to a task, but then with the task link
    // alone. An alert with task 7 shows its link while closed; one with task 0 shows nothing until
    // it is opened.
    if (expanded || item.Task > 0) highlightActions(ctx, item, label, expanded, 54, tasks);
  });
}

void App::digestSection(const ui::Context& ctx, const std::vector<zibapi::HighlightItem>& digests,
                        const appstate::SharedList<zibapi::Task>& tasks) {
  const palette& p = colors(ctx);
  ui::Column(ctx).FillWidth().Gap(10).Children([&] {
    highlightsHeading(ctx, locales::HighlightsTodayDigests(), static_cast<int>(digests.size()));
    if (digests.empty()) return emptyLine(ctx, locales::HighlightsNoDigests());
    for (const zibapi::HighlightItem& item : digests) {
      const std::string openKey = highlightOpenKey(item, "digest");
      const bool expanded = previewWhole(openKey);
      const std::string label = highlightLabel(item, "digest");
      // Each briefing has a group of its own, whereas the records share one and are parted by
      // rules.
      navGroup(ctx, [&] {
        ui::Element header = ui::ButtonBase(ctx).FillWidth().Padding({12, 14}).Label(label);
        header.Children([&] {
          ui::Row(ctx).Gap(10).AlignItems(ui::kAlignStart).Grow(1).Children([&] {
            ui::Column(ctx).Gap(3).Grow(1).Children([&] {
              ui::Text(ctx, label).FontSize(14).Bold().TextColor(p.inkStrong);
              if (!item.Line.empty()) {
                ui::Text(ctx, item.Line).FontSize(12.5f).TextColor(p.ink2).SingleLine();
              }
            });
            // These are today's briefings, so the time of day is enough; there is no date form and
            // no midnight redraw as in highlightTime.
            ui::Text(ctx, clockText(item.CreatedAt))
                .Font("monospace")
                .FontSize(11.5f)
                .TextColor(p.ink3);
            ui::Text(ctx, highlightFold(expanded)).FontSize(12.5f).TextColor(p.ink3);
          });
        });
        if (header.Clicked()) previewOpen[openKey] = !expanded;
        if (expanded) {
          navRule(ctx);
          ui::Column(ctx).FillWidth().Padding({12, 16, 14, 16}).Children([&] {
            markdownView(ctx, item.Text, /*shareSelection=*/false);
          });
        }
        if (expanded || item.Task > 0) {
          navRule(ctx);
          highlightActions(ctx, item, label, expanded, 14, tasks);
        }
      });
    }
  });
}

void App::recordSection(const ui::Context& ctx, const std::vector<zibapi::HighlightItem>& records,
                        const appstate::SharedList<zibapi::Task>& tasks) {
  const palette& p = colors(ctx);
  ui::Column(ctx).FillWidth().Gap(10).Children([&] {
    highlightsHeading(ctx, locales::HighlightsRecords(), static_cast<int>(records.size()));
    if (records.empty()) return emptyLine(ctx, locales::HighlightsNoRecords());
    navGroup(ctx, [&] {
      for (size_t i = 0; i < records.size(); i++) {
        if (i > 0) navRule(ctx);
        const zibapi::HighlightItem& item = records[i];
        const std::string openKey = highlightOpenKey(item, "record");
        const bool expanded = previewWhole(openKey);
        const std::string label = highlightLabel(item, "record");
        ui::Column(ctx).FillWidth().Children([&] {
          // The button's label joins both texts of the row, for example "Deploy Shipped 1.2",
          // while they are drawn as separate elements.
          ui::Element header =
              ui::ButtonBase(ctx).FillWidth().Padding({10, 14}).Label(label + " " + item.Line);
          header.Children([&] {
            ui::Row(ctx).Gap(12).AlignItems(ui::kAlignBaseline).Grow(1).Children([&] {
              ui::Text(ctx, highlightTime(item.CreatedAt))
                  .Font("monospace")
                  .FontSize(11.5f)
                  .TextColor(p.ink3)
                  .Width(40);
              ui::Text(ctx, label).FontSize(13.5f).TextColor(p.ink).SingleLine().MaxWidth(180);
              ui::Element line = ui::Text(ctx, item.Line).FontSize(13).TextColor(p.ink2).Grow(1);
              if (!expanded) line.SingleLine();
              ui::Text(ctx, highlightFold(expanded)).FontSize(12).TextColor(p.ink3);
            });
          });
          if (header.Clicked()) previewOpen[openKey] = !expanded;
          // A closed record ends here, so unlike an alert or a briefing it shows no task link
          // until it is opened. The expanded passed to highlightActions below is therefore always
          // true.
          if (!expanded) return;
          if (!item.Text.empty()) {
            ui::Column(ctx).FillWidth().Padding({0, 18, 12, 66}).Children([&] {
              markdownView(ctx, item.Text, /*shareSelection=*/false);
            });
          }
          highlightActions(ctx, item, label, expanded, 66, tasks);
        });
      }
    });
  });
}

// Shared by the three sections. The expansion decides only about the reply and new-task buttons,
// the item's task only about the link. The left padding is the caller's, to suit the indent of its
// own rows.
void App::highlightActions(const ui::Context& ctx, const zibapi::HighlightItem& item,
                           const std::string& label, bool expanded, float left,
                           const appstate::SharedList<zibapi::Task>& tasks) {
  ui::Row(ctx)
      .FillWidth()
      .Gap(8)
      .AlignItems(ui::kAlignCenter)
      .Padding({4, 10, 8, left})
      .Children([&] {
        if (expanded) {
          if (outlineButton(ctx, locales::HighlightsReply())
                  .FontSize(12.5f)
                  .Padding({4, 12})
                  .Clicked()) {
            replyHighlight(item, label, tasks);
          }
          if (outlineButton(ctx, locales::HighlightsNewTask())
                  .FontSize(12.5f)
                  .Padding({4, 12})
                  .Clicked()) {
            githubNewTask(highlightTaskPrompt(item, label, highlightDay(item.CreatedAt)));
          }
        }
        if (item.Task > 0) inTaskLink(ctx, item.Task);
      });
}

// A reply goes to the task only when the item has a task and a Ref and that task is in the list
// and active; in every other case it becomes a quote in the main chat. An item of running task 7
// with Ref "digest-50" opens the task, while one without a Ref is quoted even though its task
// runs.
void App::replyHighlight(const zibapi::HighlightItem& item, const std::string& label,
                         const appstate::SharedList<zibapi::Task>& tasks) {
  if (item.Task > 0 && !item.Ref.empty() && tasks) {
    for (const zibapi::Task& task : *tasks) {
      if (task.ID != item.Task) continue;
      // The task has been found but takes no replies, so the search ends and the quote below is
      // used.
      if (!highlightTaskActive(task)) break;
      // This replaces any reply line already waiting for the task, and is stored before the task
      // is selected so that it is there when the task opens.
      taskReplying[task.ID] = zibapi::TaskReply{.Ref = item.Ref,
                                                .Kind = "report",
                                                .At = item.CreatedAt,
                                                .Text = collapsedLine(item.Text)};
      return selectTask(task.ID);
    }
  }
  std::string quote = highlightQuote(item, label, highlightDay(item.CreatedAt));
  // This is a view into chatDraft. Line breaks at its start are dropped and spaces are kept:
  // "\n\nhi" becomes "hi". For an empty draft or one of line breaks only, the search finds nothing
  // and the whole view is removed.
  std::string_view typed = chatDraft;
  typed.remove_prefix(std::min(typed.size(), typed.find_first_not_of("\r\n") == std::string::npos
                                                 ? typed.size()
                                                 : typed.find_first_not_of("\r\n")));
  // withQuote reads the typed text before the assignment replaces the string it points into;
  // changing chatDraft any earlier would leave the view dangling.
  chatDraft = withQuote(quote, typed);
  selectChat();
}

void App::inTaskLink(const ui::Context& ctx, int64_t taskID) {
  const palette& p = colors(ctx);
  const std::string label = locales::HighlightsInTask(std::to_string(taskID));
  // The button's label leaves out the "›", which is added only to the drawn text.
  ui::Element link = ui::ButtonBase(ctx).Padding({4, 8}).Radius({6}).Label(label);
  if (link.Hovered()) link.Background(p.card2);
  link.Children([&] { ui::Text(ctx, label + " ›").FontSize(12.5f).TextColor(p.ink2); });
  if (link.Clicked()) selectTask(taskID);
}

}  // namespace kuvo::mac
