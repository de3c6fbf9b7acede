// The card of a feedback draft the engine's agents wrote: shown in full, sent
// only when the user says so, and settled at the engine either way; answers
// the engine could not take yet wait in the owed file for the next run.

#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/dialogs.h"
#include "apps/mac/widgets/widgets.h"
#include "base/filepath.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// An empty path stays empty instead of becoming a bare file name in the working directory;
// readOwed and saveOwed take it to mean that nothing is kept on disk.
std::string owedFileBeside(const std::string& crashChoiceFile) {
  if (crashChoiceFile.empty()) return "";
  return base::filepath::Join({base::filepath::Dir(crashChoiceFile), "feedback-owed"});
}

std::string aiCardText(const report::Report& r) {
  auto shown = [](const std::string& v) {
    return v.empty() ? locales::FeedbackCardUnavailable() : v;
  };
  std::string text = r.Message;
  text += locales::FeedbackCardSystemDetails(shown(r.App), shown(r.OS), shown(r.Model));
  // Trailing newlines go first, so that the count matches the lines seen: "a\nb\n" counts as 2. A
  // log of nothing but newlines gets no section at all.
  std::string_view logText = r.Log;
  while (!logText.empty() && logText.back() == '\n') logText.remove_suffix(1);
  if (!logText.empty()) {
    int64_t lines = 1;
    for (char c : logText) lines += c == '\n' ? 1 : 0;
    text += locales::FeedbackCardRecentLog(lines, logText);
  }
  return text;
}

std::string App::owedFile() { return owedFileBeside(rep.crashChoiceFile); }

// Answers left from an earlier run go through settleAIFeedback again, which marks them settled and
// retries the engine. The flag is set first, so the file is read at most once per run, although
// the modal calls this on each build that gets as far as choosing a draft.
void App::readOwed() {
  if (rep.aiOwedRead) return;
  rep.aiOwedRead = true;
  std::string path = owedFile();
  if (path.empty()) return;
  for (const auto& [id, outcome] : report::LoadOwed(path)) settleAIFeedback(id, outcome);
}

void App::saveOwed() {
  std::string path = owedFile();
  if (path.empty()) return;
  base::Result<void> saved = report::SaveOwed(path, rep.aiOwed);
  if (!saved) log.Warn("feedback drafts owed", "err", saved.error().Message());
}

// The answer is recorded in memory and on disk before the engine is asked, so the card goes at
// once and a failed call loses nothing: the entry stays owed until a confirmation removes it. The
// id comes by value because the reset destroys the card that a caller may have read it from.
void App::settleAIFeedback(int64_t id, const std::string& outcome) {
  rep.aiSettled[id] = true;
  rep.aiOwed[id] = outcome;
  rep.card.reset();
  saveOwed();
  run([this, id, outcome] {
    base::Result<void> settled = state->SettleFeedback(context(), id, outcome);
    if (!settled) {
      log.Warn("feedback draft not settled", "status", outcome, "err", settled.error().Message());
      return;
    }
    uiUpdate([this, id, outcome] {
      // A later answer for the same draft is not undone by this confirmation.
      auto owed = rep.aiOwed.find(id);
      if (owed == rep.aiOwed.end() || owed->second != outcome) return;
      rep.aiOwed.erase(owed);
      saveOwed();
    });
  });
}

// The closure copies the card and the send function, so the work does not depend on rep.card,
// which may be replaced meanwhile. aiBusy turns away a second send and is cleared on success and
// failure alike.
void App::sendAIFeedback(const aiCard& card) {
  if (rep.aiBusy) return;
  rep.aiBusy = true;
  rep.aiErr.clear();
  run([this, card, sendReport = rep.sendReport] {
    base::Result<void> sent = sendReport(context(), card.report);
    if (sent) {
      log.Info("ai feedback sent");
    } else {
      log.Warn("ai feedback not sent", "err", sent.error().Message());
    }
    std::optional<base::Error> failed;
    if (!sent) failed = sent.error();
    uiUpdate([this, id = card.id, failed] {
      rep.aiBusy = false;
      // A failed send does not settle the draft: the card stays open with the error and can be
      // sent again.
      if (failed) {
        rep.aiErr = reportTrouble(*failed);
        return;
      }
      rep.aiSent = true;
      settleAIFeedback(id, "sent");
    });
  });
}

void App::aiFeedbackModal(const ui::Context& ctx) {
  if (!state) return;
  const palette& p = colors(ctx);
  // The thanks come before any further draft, so the next card waits until this dialog is closed.
  if (rep.aiSent) {
    bool open = true;
    themedDialog(ctx, &open, [&](ui::Element dialog) {
      dialog.Label(locales::FeedbackCardSentTitle()).Children([&] {
        ui::Column(ctx).Width(440).Gap(8).Children([&] {
          ui::Text(ctx, locales::FeedbackCardThanks()).FontSize(15).Bold().TextColor(p.inkStrong);
          ui::Text(ctx, locales::FeedbackCardSentNote()).FontSize(13).TextColor(p.ink2);
          ui::Row(ctx).FillWidth().Justify(ui::kAlignEnd).Margin({12, 0, 0, 0}).Children([&] {
            if (primaryButton(ctx, locales::CommonOK()).AutoFocus().Clicked()) open = false;
          });
        });
      });
    });
    if (!open) rep.aiSent = false;
    return;
  }
  readOwed();
  std::optional<zibapi::FeedbackDraft> next;
  for (zibapi::FeedbackDraft& d : state->FeedbackDrafts()) {
    // The engine may still list a draft whose answer it has not taken, so answered ones are
    // skipped here. This relies on readOwed having run first. One draft is shown at a time, the
    // first unanswered in the engine's order.
    if (rep.aiSettled.contains(d.ID)) continue;
    next = std::move(d);
    break;
  }
  if (!next) {
    rep.card.reset();
    return;
  }
  // The report is built once per draft and not on every frame, so the text on the card and the
  // report that is sent come from the same data. An error from the draft before is cleared with
  // it.
  if (!rep.card || rep.card->id != next->ID) {
    rep.card =
        aiCard{.id = next->ID, .report = report::AIFeedback(rep.logDir, rep.build, next->Text)};
    rep.aiErr.clear();
  }
  // The clicks are only noted during the build and acted on afterwards, because settling resets
  // rep.card, which the dialog's body reads.
  bool open = true, send = false, decline = false;
  themedDialog(ctx, &open, [&](ui::Element dialog) {
    dialog.Label(locales::FeedbackCardTitle()).Children([&] {
      ui::Column(ctx).Width(520).MaxWidthPercent(100).Gap(10).Children([&] {
        ui::Text(ctx, locales::FeedbackCardDraftTitle()).FontSize(15).Bold().TextColor(p.inkStrong);
        ui::Text(ctx, locales::FeedbackCardDraftNote()).FontSize(13).TextColor(p.ink2);
        ui::Scroll(ctx)
            .FillWidth()
            .MaxHeight(340)
            .Background(p.card)
            .Border(1, p.line)
            .Radius({8})
            .Padding({10})
            .Children([&] { monoText(ctx, aiCardText(rep.card->report), 12).Selectable(); });
        ui::Text(ctx, locales::FeedbackCardPrivacy()).FontSize(12).TextColor(p.ink3);
        if (!rep.aiErr.empty()) {
          ui::Text(ctx, rep.aiErr).FontSize(12.5f).TextColor(p.danger);
        }
        ui::Row(ctx).FillWidth().Gap(8).Justify(ui::kAlignEnd).Children([&] {
          if (rep.aiBusy) {
            ui::Text(ctx, locales::FeedbackCardSending()).FontSize(12.5f).TextColor(p.ink2);
          }
          decline =
              outlineButton(ctx, locales::FeedbackCardDecline()).Disabled(rep.aiBusy).Clicked();
          send = primaryButton(ctx, locales::FeedbackCardSend())
                     .Disabled(rep.aiBusy)
                     .AutoFocus()
                     .Clicked();
        });
      });
    });
  });
  if (send) return sendAIFeedback(*rep.card);
  // Closing while the report travels leaves the card for its answer.
  if (decline || (!open && !rep.aiBusy)) settleAIFeedback(rep.card->id, "dismissed");
}

}  // namespace kuvo::mac
