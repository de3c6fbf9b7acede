// The Research page: the reports, filtered as the user types, the form that
// starts a research task (watched until it reports), and the opening of a
// report with its body.

#include "apps/mac/review/research.h"

#include <unicode/uchar.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/review/review.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Draws the report list from the snapshot and a cached filter result, so a frame that changes
// neither list nor query filters nothing. Clicking a row sets researchOpen, and while that is
// non-empty researchPane hands the frame to researchDetail. Requests to state go through run(),
// and what they return reaches App's fields inside uiUpdate(). A non-empty researchBusy blocks a
// second start, and a non-zero researchTask makes researchPane look for that task's end and then
// refresh the list.
bool published(const zibapi::ResearchReport& report) { return report.Status == "published"; }

// Every code point in lower case (ICU's simple case mapping).
std::string lowerResearchText(std::string_view text) {
  std::string out;
  // The size is a first guess: lower case can take a different number of UTF-8 bytes, as Ⱥ has two
  // and ⱥ three.
  out.reserve(text.size());
  while (!text.empty()) {
    base::DecodedRune r = base::DecodeRune(text);
    base::AppendRune(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(r.rune))));
    text.remove_prefix(static_cast<size_t>(r.width));
  }
  return out;
}

// The lower-cased query split at white space.
std::vector<std::string> researchWords(std::string_view query) {
  std::vector<std::string> words;
  std::string word;
  std::string lowered = lowerResearchText(query);
  std::string_view rest = lowered;
  while (!rest.empty()) {
    base::DecodedRune r = base::DecodeRune(rest);
    if (base::IsSpace(r.rune)) {
      // The test for an empty word makes a run of spaces count as one break: " Solar  PANELS"
      // gives "solar" and "panels". The clear that follows is needed because a moved-from string
      // has no specified content.
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.append(rest.substr(0, static_cast<size_t>(r.width)));
    }
    rest.remove_prefix(static_cast<size_t>(r.width));
  }
  // The last word has no space after it to push it.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

std::vector<const zibapi::ResearchReport*> researchMatches(
    const std::vector<zibapi::ResearchReport>& all, std::string_view query) {
  std::vector<std::string> words = researchWords(query);
  std::vector<const zibapi::ResearchReport*> out;
  for (const zibapi::ResearchReport& report : all) {
    // The fields are searched as one text, so the words of a query may be found in different
    // fields. A word holds no white space, so none can match across a line break.
    std::string text =
        lowerResearchText(report.Title + "\n" + report.Question + "\n" + report.Slug);
    bool all_found = true;
    // This is a substring test, so "quiet" finds "quietest". With no words the loop doesn't run
    // and the report is kept.
    for (const std::string& word : words) {
      if (text.find(word) == std::string::npos) all_found = false;
    }
    // The address is that of the element in the caller's vector, so the result is valid only while
    // that vector lives and isn't changed.
    if (all_found) out.push_back(&report);
  }
  return out;
}

std::string researchSubtitle(const std::vector<zibapi::ResearchReport>& all, std::string_view query,
                             size_t shown) {
  std::string_view trimmed = base::TrimSpace(query);
  const auto total = static_cast<int64_t>(all.size());
  // A query of spaces counts as none, and shown is then left unused.
  if (!trimmed.empty()) {
    return locales::ResearchMatches(total, static_cast<int64_t>(shown), trimmed);
  }
  int64_t live = 0;
  for (const zibapi::ResearchReport& report : all) live += published(report) ? 1 : 0;
  return locales::ResearchCounts(total, live);
}

// Whatever is not "published" reads as a draft, so a status of "working" does too.
std::string researchStatus(const zibapi::ResearchReport& report) {
  return published(report) ? locales::ResearchPublished() : locales::ResearchDraft();
}

void App::researchPane(const ui::Context& ctx, const appstate::Snapshot& snap) {
  // The task is looked at only on frames that draw the list. If it ends while a report is open,
  // the refresh waits for the first list frame after that.
  if (!researchOpen.empty()) return researchDetail(ctx);
  watchResearchTask(snap.Tasks);
  const appstate::ReviewView& view = snap.Review;
  const palette& p = colors(ctx);
  // Stands in for a list that is still null, and lets all be a reference in both cases, without
  // copying the reports.
  static const std::vector<zibapi::ResearchReport> kNone;
  const std::vector<zibapi::ResearchReport>& all = view.Research ? *view.Research : kNone;
  // The list is compared by pointer, not by content. Holding it in researchMade.of also keeps its
  // address from being reused by a newer list, which would make stale matches look current.
  if (!researchMade.shown || researchMade.of != view.Research ||
      researchMade.query != researchQuery) {
    researchMade.of = view.Research;
    researchMade.query = researchQuery;
    researchMade.shown = std::make_shared<const std::vector<const zibapi::ResearchReport*>>(
        researchMatches(all, researchQuery));
    researchMade.made++;
  }
  const std::vector<const zibapi::ResearchReport*>& shown = *researchMade.shown;
  ui::Column(ctx).Fill().Padding({24}).Gap(14).Children([&] {
    reviewTitle(ctx, locales::ResearchTitle(), researchSubtitle(all, researchQuery, shown.size()));
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      fieldInput(ctx, &researchQuery, locales::ResearchFind()).Grow(1);
      if (outlineButton(ctx, locales::ResearchNew()).Disabled(researchNew).Clicked()) {
        researchNew = true;
        researchErr.clear();
      }
    });
    if (researchNew) researchNewForm(ctx);
    for (const std::string* err :
         {&view.ResearchErr, static_cast<const std::string*>(&researchErr)}) {
      if (!err->empty()) ui::Text(ctx, *err).FontSize(13).TextColor(p.danger);
    }
    if (!researchNote.empty()) {
      ui::Text(ctx, displayText(researchNote)).FontSize(13).TextColor(p.ink2);
    }
    if (researchTask != 0) {
      ui::Text(ctx, locales::ResearchTask(researchTask)).FontSize(13).TextColor(p.ink2);
    }
    if (shown.empty()) {
      ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
        navGroup(ctx, [&] {
          // Until the list is ready the box stays blank, so that a list still loading is not
          // reported as empty.
          if (!view.ResearchReady) return;
          ui::Text(ctx, all.empty() ? locales::ResearchEmpty() : locales::ResearchNoMatches())
              .FontSize(13)
              .TextColor(p.ink2)
              .Padding({10, 12});
        });
      });
      return;
    }
    // A frame builds only the reports in view, each a slice of the group's
    // box; the matches point into the list the builder keeps.
    auto rows = researchMade.shown;
    // Keys come from the slug and not the index, so a report keeps its key when the filter moves
    // it to another position.
    researchList.Key = [rows](int i) {
      return ui::Key("research:" + (*rows)[static_cast<size_t>(i)]->Slug);
    };
    ui::List(ctx, &researchList, static_cast<int>(rows->size()),
             {[this, rows, kept = researchMade.of](const ui::ListRow& r) {
               const size_t i = static_cast<size_t>(r.Index);
               if (i >= rows->size()) return;
               // The flags mark the first row, the last row and the rows after the first. Of three
               // rows, the first gets true, false, false and the last gets false, true, true; a
               // lone row gets true, true, false.
               navBoxSlice(*r.Context, i == 0, i + 1 == rows->size(), i > 0,
                           [&] { researchRow(*r.Context, *(*rows)[i]); });
             }})
        .Grow(1)
        .FillWidth();
  });
}

void App::researchRow(const ui::Context& ctx, const zibapi::ResearchReport& report) {
  const palette& p = colors(ctx);
  // ctx is const, so the key is set on a copy; the row's children are still built with the unkeyed
  // ctx.
  ui::Context keyed = ctx;
  keyed.Key("research:" + report.Slug);
  ui::Element row = ui::ButtonBase(keyed).FillWidth().Padding({10, 12});
  if (row.Hovered()) row.Background(p.card2);
  row.Children([&] {
    ui::Column(ctx).Gap(3).Grow(1).Children([&] {
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, report.Title).FontSize(14).TextColor(p.ink).SingleLine().Grow(1);
        pill(ctx, researchStatus(report), /*accent=*/false);
        // A published report without a publishing date falls back to the date it was created.
        const std::string& date =
            published(report) && !report.Published.empty() ? report.Published : report.Created;
        ui::Text(ctx, date).FontSize(12.5f).TextColor(p.ink3);
      });
      ui::Text(ctx, firstLine(report.Question)).FontSize(12.5f).TextColor(p.ink2).SingleLine();
    });
  });
  if (row.Clicked()) openResearch(report);
}

void App::researchNewForm(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  ui::Column(ctx)
      .Gap(8)
      .FillWidth()
      .Padding({12})
      .Radius({8})
      .Background(p.card)
      .Border(1, p.line)
      .Children([&] {
        ui::Text(ctx, locales::ResearchQuestion()).FontSize(13).TextColor(p.ink2);
        fieldArea(ctx, &researchQuestion, locales::ResearchQuestionHint(), 2, 8)
            .FillWidth()
            .AutoFocus();
        ui::Text(ctx, locales::ResearchCostNote()).FontSize(12).TextColor(p.ink3).LineHeight(1.4f);
        ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
          const bool busy = !researchBusy.empty();
          if (primaryButton(ctx, locales::ResearchStart())
                  .Disabled(busy || base::TrimSpace(researchQuestion).empty())
                  .Clicked()) {
            startResearch();
          }
          if (outlineButton(ctx, locales::ResearchCancel()).Disabled(busy).Clicked()) {
            // The typed question is left in researchQuestion, so opening the form again brings it
            // back.
            researchNew = false;
          }
          if (busy) {
            spinner(ctx);
            ui::Text(ctx, displayText(researchBusy)).FontSize(13).TextColor(p.ink2);
          }
        });
      });
}

void App::startResearch() {
  std::string question(base::TrimSpace(researchQuestion));
  // Repeats the button's conditions, so the rule also holds for a call from elsewhere.
  if (!researchBusy.empty() || question.empty()) return;
  researchBusy = deferredText("researchStarting");
  researchErr.clear();
  run([this, question] {
    auto [task, err] = state->StartResearch(context(), question);
    uiUpdate([this, task, err] {
      researchBusy.clear();
      researchErr = err;
      // A task number of 0 means nothing was started: the form stays open with its question,
      // beside the error.
      if (task == 0) return;
      researchNew = false;
      researchQuestion.clear();
      researchTask = task;
    });
  });
}

void App::watchResearchTask(const appstate::SharedList<zibapi::Task>& tasks) {
  if (researchTask == 0 || !reviewTaskEnded(tasks, researchTask)) return;
  // Cleared before the refresh starts, or the following frames would find the same ended task and
  // refresh again.
  researchTask = 0;
  run([this] { state->RefreshResearch(context()); });
}

void App::openResearch(const zibapi::ResearchReport& report) {
  researchOpen = report.Slug;
  // The list's copy is shown at once, so the title and question are there while the full report
  // loads.
  researchShown = report;
  researchEditing = false;
  researchLoading = true;
  researchErr.clear();
  researchNote.clear();
  run([this, slug = report.Slug] {
    auto [full, err] = state->ResearchReport(context(), slug);
    uiUpdate([this, slug, full, err] {
      // The user may have closed this report or opened another meanwhile; a late answer must not
      // overwrite what is open now.
      if (researchOpen != slug) return;
      researchLoading = false;
      researchErr = err;
      // On an error the list's copy stays on screen.
      if (err.empty() && full.Slug == slug) researchShown = full;
    });
  });
}

}  // namespace kuvo::mac
