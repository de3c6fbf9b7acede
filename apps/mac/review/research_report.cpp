// An open research report: its question and markdown body, the editor, and
// the confirmed actions that change the research site (publish, take off,
// delete), with the note on what the site's cache may still show.

#include <chrono>
#include <string>

#include "apps/mac/internal/zibapi/record_values.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/review/research.h"
#include "apps/mac/review/review.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/ascii.h"
#include "base/time_layout.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/host/services.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Shows the report held in researchShown, as text or, while researchEditing is set, as fields over
// a separate draft. Publishing, taking off and deleting go through researchConfirm, which asks
// first, makes the request inside run() and applies the outcome inside uiUpdate(); saving does the
// same without a question. All four share researchBusy, set at the start and cleared when the
// outcome arrives, so one runs at a time. They carry the slug they began with, and it is compared
// with researchOpen before the report on screen is replaced or closed.
bool reportPublished(const zibapi::ResearchReport& report) { return report.Status == "published"; }

}  // namespace

std::optional<base::TimePoint> parseRFC3339(std::string_view text) {
  // The engine's reader is strict about the capital "T" and "Z", which RFC
  // 3339 lets a writer spell in lower case.
  base::Result<zibapi::TimeText> time = zibapi::TimeText::Parse(base::ToUpperASCII(text));
  // Text that can't be read, such as "next week" or an empty string, gives no value, and the
  // caller picks its own fallback.
  if (!time) return std::nullopt;
  return time->Time();
}

// Joins the parts that are present: status "published", Published "May 3", Created "May 1" and
// slug "s" give "Published May 3 · begun May 1 · s" in English. A Published date on a report that
// isn't published is left out.
std::string researchMeta(const zibapi::ResearchReport& report) {
  std::string status = researchStatus(report);
  if (reportPublished(report) && !report.Published.empty()) status += " " + report.Published;
  std::string meta = status;
  if (!report.Created.empty()) meta += " · " + locales::ResearchBegun(report.Created);
  return meta + " · " + report.Slug;
}

std::string researchTakedownNote(const std::string& done, const zibapi::ResearchTakedown& reply) {
  // Without a deploy, Site and Expires are ignored, even when Site says "cached".
  if (!reply.Deployed) return done;
  if (reply.Site == "cached") {
    // The week is the fallback for an expiry that can't be read; a readable one replaces it with
    // the local date and time.
    std::string until = deferredText("researchWeek");
    if (std::optional<base::TimePoint> expires = parseRFC3339(reply.Expires)) {
      until = deferredText("researchUntil",
                           {{"time", stampOf(base::LocalTimeOf(*expires), "2006-01-02 15:04")}});
    }
    // Both arguments may themselves be deferred texts; the nested whole is turned into words by
    // displayText when it is drawn.
    return deferredText("researchCached", {{"done", done}, {"until", until}});
  }
  if (reply.Site == "unknown") return deferredText("researchUnknownCache", {{"done", done}});
  if (reply.Site == "still-up") return deferredText("researchStillUp", {{"done", done}});
  // Other values of Site add nothing to the note.
  return done;
}

void App::researchDetail(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  // A copy shares the body's text and its version with the report shown, so
  // a frame that changes neither reads none of it.
  const zibapi::ResearchReport shown = researchShown;
  const bool busy = !researchBusy.empty();
  ui::Column(ctx).Fill().Padding({24}).Gap(12).Children([&] {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      // closeResearch empties researchShown in the middle of the frame; what follows goes on
      // drawing from the copy.
      if (iconButton(ctx, icons().arrowLeft, locales::ResearchBack()).Clicked()) closeResearch();
      reviewTitle(ctx, shown.Title, researchMeta(shown));
    });
    // The editor takes the place of everything below the heading, which keeps showing the stored
    // title and not the draft's.
    if (researchEditing) return researchEditor(ctx);
    ui::Text(ctx, shown.Question).FontSize(13.5f).TextColor(p.ink2).Selectable().LineHeight(1.4f);
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      // The address comes from the engine, which may be another Mac: the
      // system would open a file or another application's link as readily
      // as a web page.
      if (ui::SafeToOpen(shown.URL) && outlineButton(ctx, locales::ResearchOpenSite()).Clicked()) {
        ctx.OpenURL(shown.URL);
      }
      // An error together with an empty body suggests the text didn't load. Editing from there
      // would let a save send the empty body in place of the real one.
      const bool unreadable = !researchErr.empty() && shown.Body.empty();
      if (outlineButton(ctx, locales::ResearchEdit())
              .Disabled(busy || researchLoading || unreadable)
              .Clicked()) {
        // The editor works on copies, so cancelling leaves researchShown as it was. The body gets
        // its own string, and saveResearch puts it back into the draft.
        researchDraft = shown;
        researchDraftBody = shown.Body;
        researchEditing = true;
        researchFromTop = true;
        researchErr.clear();
        researchNote.clear();
      }
      const bool live = reportPublished(shown);
      ui::Element change =
          outlineButton(ctx, live ? locales::ResearchUnpublish() : locales::ResearchPublish())
              .Disabled(busy || researchLoading);
      if (change.Clicked()) live ? unpublishResearch() : publishResearch();
      researchBusyLine(ctx);
      ui::Spacer(ctx);
      // Stays enabled while the body loads, since deleting uses just the title, status and slug.
      if (outlineButton(ctx, locales::ResearchDelete()).Disabled(busy).Clicked()) deleteResearch();
    });
    researchNotes(ctx);
    if (researchLoading) {
      ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
        spinner(ctx);
        ui::Text(ctx, locales::ResearchLoading()).FontSize(13).TextColor(p.ink2);
      });
      return;
    }
    ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
      ui::Column(ctx).FillWidth().Padding({4, 0, 16, 0}).Children([&] {
        markdownView(ctx, shown.Body, /*shareSelection=*/false);
      });
    });
  });
}

void App::researchEditor(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  const bool live = reportPublished(researchDraft);
  // On entering the editor the body field is bound once to an empty text,
  // so that its caret ends at the start of the body it finds next frame.
  std::string fresh;
  // The field is bound through a pointer so that one frame can use fresh instead. fresh is
  // declared at function level because it must outlive the closures that build the field.
  std::string* body = &researchDraftBody;
  if (researchFromTop) {
    researchFromTop = false;
    body = &fresh;
    // Asks for another frame; without it the field could stay empty until something else caused a
    // redraw.
    ctx.AnimationFrame();
  }
  const bool busy = !researchBusy.empty();
  ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
    ui::Column(ctx).Gap(10).FillWidth().Children([&] {
      projectField(ctx, locales::ResearchReportTitle(), [&] {
        fieldInput(ctx, &researchDraft.Title, locales::ResearchReportTitle()).FillWidth();
      });
      projectField(ctx, locales::ResearchQuestionLabel(), [&] {
        fieldInput(ctx, &researchDraft.Question, locales::ResearchAnswerHint()).FillWidth();
      });
      projectField(ctx, locales::ResearchBody(),
                   [&] { fieldArea(ctx, body, locales::ResearchBodyHint(), 12, 36).FillWidth(); });
    });
  });
  if (live) {
    ui::Text(ctx, locales::ResearchPublishedNote()).FontSize(12.5f).TextColor(p.ink2);
  }
  researchNotes(ctx);
  ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
    // The title and the question are required; an empty body may be saved.
    const bool blank = base::TrimSpace(researchDraft.Title).empty() ||
                       base::TrimSpace(researchDraft.Question).empty();
    if (primaryButton(ctx, live ? locales::ResearchSaveSite() : locales::ResearchSave())
            .Disabled(busy || blank)
            .Clicked()) {
      saveResearch();
    }
    if (outlineButton(ctx, locales::ResearchCancel()).Disabled(busy).Clicked()) {
      // The draft is left behind, but the next press of Edit overwrites it.
      researchEditing = false;
      researchErr.clear();
    }
    researchBusyLine(ctx);
  });
}

void App::researchBusyLine(const ui::Context& ctx) {
  // researchBusy is already set while the confirming question is up, so asking keeps the spinner
  // back until the answer.
  if (researchBusy.empty() || asking) return;
  const palette& p = colors(ctx);
  ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
    spinner(ctx);
    ui::Text(ctx, displayText(researchBusy)).FontSize(13).TextColor(p.ink2);
  });
}

void App::researchNotes(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  if (!researchErr.empty()) ui::Text(ctx, researchErr).FontSize(13).TextColor(p.danger);
  if (!researchNote.empty()) {
    ui::Text(ctx, displayText(researchNote)).FontSize(13).TextColor(p.ink2);
  }
}

void App::saveResearch() {
  if (!researchBusy.empty()) return;
  // The request gets its own copy, so typing during the save changes neither what is sent nor the
  // slug it is sent for.
  zibapi::ResearchReport draft = researchDraft;
  draft.Body = researchDraftBody;
  researchBusy = deferredText(reportPublished(draft) ? "researchSavingSite" : "researchSaving");
  researchErr.clear();
  researchNote.clear();
  run([this, draft] {
    auto [saved, text] =
        state->SaveResearch(context(), draft.Slug, draft.Title, draft.Question, draft.Body);
    uiUpdate([this, saved, text] {
      researchBusy.clear();
      researchErr = text;
      // Without a matching slug, because the save returned no report or another one is open now,
      // the editor and its draft stay as they are, with the error shown.
      if (saved.Report.Slug.empty() || saved.Report.Slug != researchOpen) return;
      researchShown = saved.Report;
      researchEditing = false;
      // Unchanged is tested first, so a save that altered nothing says so whatever Deployed holds.
      researchNote = deferredText(!saved.Changed   ? "researchUnchanged"
                                  : saved.Deployed ? "researchSavedSite"
                                                   : "researchSaved");
    });
  });
}

// The action runs in two halves: called inside run() it makes the request, and the function it
// returns updates the fields inside uiUpdate(). Keep changes to App's fields in the returned half.
void App::researchConfirm(std::string title, std::string question, std::string detail,
                          std::string yes, std::string busyText, researchAction action) {
  if (!researchBusy.empty()) return;
  // Set before the question is asked, so no other action can start while it waits for an answer.
  researchBusy = std::move(busyText);
  researchErr.clear();
  researchNote.clear();
  run([this, title, question, detail, yes, action = std::move(action)] {
    std::function<void()> then;
    // On a refusal then stays empty, and the update below merely clears researchBusy.
    if (ask(title, question, detail, yes)) then = action(context());
    uiUpdate([this, then = std::move(then)] {
      researchBusy.clear();
      if (then) then();
    });
  });
}

void App::publishResearch() {
  // The title for the question and the slug for the request come from one copy, so both name the
  // same report even if another is opened before the answer.
  zibapi::ResearchReport report = researchShown;
  researchConfirm(
      locales::ResearchPublishTitle(), locales::ResearchPublishQuestion(report.Title),
      locales::ResearchPublishDetail(), locales::ResearchPublishYes(),
      deferredText("researchPublishing"), [this, slug = report.Slug](const base::Context& ctx) {
        auto [reply, text] = state->PublishResearch(ctx, slug);
        return std::function<void()>([this, slug, reply, text] {
          researchErr = text;
          // After a failure the report keeps its old status, with the error shown.
          if (!reply.OK) return;
          // Brings in the new status, so the button changes from publishing to taking off.
          researchListed(slug);
          researchNote =
              deferredText(reply.Live ? "researchPublishedSite" : "researchPublishedSlow");
        });
      });
}

void App::unpublishResearch() {
  zibapi::ResearchReport report = researchShown;
  researchConfirm(
      locales::ResearchUnpublishTitle(), locales::ResearchUnpublishQuestion(report.Title),
      locales::ResearchUnpublishDetail(), locales::ResearchUnpublishYes(),
      deferredText("researchUnpublishing"), [this, slug = report.Slug](const base::Context& ctx) {
        auto [reply, text] = state->UnpublishResearch(ctx, slug);
        return std::function<void()>([this, slug, reply, text] {
          researchErr = text;
          if (!reply.OK) return;
          researchListed(slug);
          researchNote = researchTakedownNote(deferredText("researchUnpublished"), reply);
        });
      });
}

void App::deleteResearch() {
  zibapi::ResearchReport report = researchShown;
  const bool live = reportPublished(report);
  researchConfirm(
      locales::ResearchDeleteTitle(), locales::ResearchDeleteQuestion(report.Title),
      live ? locales::ResearchDeletePublishedDetail() : locales::ResearchDeleteDraftDetail(),
      locales::ResearchDeleteYes(),
      deferredText(live ? "researchDeletingSite" : "researchDeleting"),
      [this, slug = report.Slug](const base::Context& ctx) {
        auto [reply, text] = state->DeleteResearch(ctx, slug);
        return std::function<void()>([this, slug, reply, text] {
          // This must come before the error and the note are set, because closeResearch clears
          // both. The note then appears on the list page, which draws researchNote as well.
          if (reply.OK && researchOpen == slug) closeResearch();
          researchErr = text;
          if (!reply.OK) return;
          researchNote = researchTakedownNote(
              deferredText(reply.Deployed ? "researchDeletedSite" : "researchDeleted"), reply);
        });
      });
}

// Replaces the open report with its entry in the current snapshot, so that status and dates follow
// the change. If another report is open, or the list is null or lacks the slug, nothing changes.
void App::researchListed(const std::string& slug) {
  if (researchOpen != slug) return;
  appstate::Snapshot snap = state->Snapshot();
  if (!snap.Review.Research) return;
  for (const zibapi::ResearchReport& report : *snap.Review.Research) {
    if (report.Slug != slug) continue;
    // The body on screen is put aside and restored, so the text stays whatever body the list's
    // entry carries.
    base::VersionedText body = researchShown.Body;
    researchShown = report;
    researchShown.Body = std::move(body);
  }
}

}  // namespace kuvo::mac
