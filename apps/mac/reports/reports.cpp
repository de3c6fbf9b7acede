// Crash reports and feedback: the start-up check of crash files, the crash
// offer, the feedback form, the Feedback tab of Settings and the Help menu,
// all present only when the build names a report endpoint.

#include <utility>

#include "apps/mac/config/distribution.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/widgets/dialogs.h"
#include "apps/mac/widgets/widgets.h"
#include "base/filepath.h"
#include "base/unicode_space.h"
#include "base/user_dirs.h"
#include "orvo/menus/menu.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// The longest feedback text sent: about 10,000 characters of any script.
constexpr size_t kMaxFeedbackBytes = 32'768;

// True for empty text as well as for white space alone. The Send button and sendFeedback share
// this test, so they agree on what can be sent.
bool blankText(std::string_view text) { return base::TrimSpace(text).empty(); }

}  // namespace

std::string crashChoiceFileIn(const std::string& home) {
  // The empty check has to come first, since front() on an empty string is undefined.
  // "relative/home" gives "", "/Users/u" gives a path in its preference folder.
  if (home.empty() || home.front() != '/') return "";
  return prefFile(home, "crash-reports");
}

std::string defaultCrashChoiceFile() {
  base::Result<std::string> home = base::UserHomeDir();
  // A failed home lookup ends in the same empty path as a relative home, which the code below
  // takes as having no file to keep the choice in.
  return home ? crashChoiceFileIn(*home) : "";
}

std::string reportEndpointText(const char* env, std::string_view built) {
  // The pointer is null when the variable is not set, so it is tested before it is read. A
  // variable set to "" falls through to the build's endpoint, and if that is empty too, reports
  // stay off.
  if (env != nullptr && *env != '\0') return env;
  return std::string(built);
}

// base::Is also matches these errors inside a wrapping one, and does not compare words. Whatever
// is none of the three, a cancelled context included, reads as a connection problem. The result
// stays deferred so that the form can turn it into the current language at each draw.
std::string reportTroubleMessage(const base::Error& err) {
  if (base::Is(err, report::ErrTooMany())) return deferredText("reportTooMany");
  if (base::Is(err, report::ErrBusy())) return deferredText("reportBusy");
  if (base::Is(err, report::ErrRejected())) return deferredText("reportRejected");
  return deferredText("reportNetwork");
}

std::string reportTrouble(const base::Error& err) { return displayText(reportTroubleMessage(err)); }

void App::startReports() {
  if (reports.empty()) return;
  // The preference watch follows the file from now on.
  files.crashReports = rep.crashChoiceFile;
  rep.crashChoice = report::LoadChoice(rep.crashChoiceFile);
  // The check reads files and may send, so it runs in the background. It gets the choice by value:
  // a switch flipped meanwhile does not change a check already started.
  run([this, choice = rep.crashChoice] { checkCrashes(choice); });
}

void App::reloadCrashChoice() {
  // Without a file there is nothing to read back, and the choice made in this run stays.
  if (rep.crashChoiceFile.empty()) return;
  rep.crashChoice = report::LoadChoice(rep.crashChoiceFile);
}

// Background half of the start-up check. A standing choice settles the pending files without a
// question; only kNotAsked gets as far as the offer.
void App::checkCrashes(report::Choice choice) {
  if (rep.logDir.empty()) return;
  std::vector<std::string> names = report::Pending(rep.logDir, now());
  if (names.empty()) return;
  if (choice == report::kSendCrashes) return sendCrashes(names);
  if (choice == report::kKeepCrashes) return crashesDone(names);
  // Both fields change in one UI update because crashModal reads them together: files on offer
  // with the flag down would count as a dismissed offer and be marked as done.
  uiUpdate([this, names = std::move(names)] {
    rep.crashOffer = names;
    rep.crashOfferOpen = true;
  });
}

// Blocks until the send is over, so both callers reach it through run. Sent and refused files are
// marked; after any other failure the early return leaves them pending for a later start.
void App::sendCrashes(const std::vector<std::string>& names) {
  report::Report r = report::Crash(rep.logDir, rep.build, names);
  base::Result<void> sent = rep.sendReport(context(), r);
  if (sent) {
    log.Info("crash report sent", "logs", static_cast<int64_t>(r.Files.size()));
  } else if (base::Is(sent.error(), report::ErrRejected())) {
    // A refused report would be refused again; it is not offered twice.
    log.Warn("crash report refused", "err", sent.error().Message());
  } else {
    log.Warn("crash report not sent", "err", sent.error().Message());
    return;
  }
  crashesDone(names);
}

void App::crashesDone(const std::vector<std::string>& names) {
  // The mark is what keeps these files out of the next start's pending list. If it can't be made,
  // the log says so and nothing else changes.
  base::Result<void> done = report::Done(rep.logDir, names);
  if (!done) log.Warn("crash reports", "err", done.error().Message());
}

void App::setCrashChoice(report::Choice choice) {
  // Memory is set before the file, so the choice holds for this run even when there is no file or
  // saving fails.
  rep.crashChoice = choice;
  if (rep.crashChoiceFile.empty()) return;
  base::Result<void> saved = report::SaveChoice(rep.crashChoiceFile, choice);
  if (!saved) log.Warn("crash report choice", "err", saved.error().Message());
}

base::Result<void> App::postReport(const base::Context& ctx, const report::Report& r) {
  // updateOrder puts the region's own mirror first, then the primary endpoint, then the other
  // mirrors. With the region "cn" and mirrors for cn and intl, the order is cn, primary, intl.
  return report::SendFirst(ctx, updateOrder(reports, built::reportMirrors, macRegion()), r);
}

std::vector<std::shared_ptr<orvo::MenuItem>> App::helpMenus() {
  if (reports.empty()) return {};
  std::shared_ptr<orvo::MenuItem> send = orvo::NewMenuItem(
      {.Label = locales::MenuSendFeedback(),
       .Click = [this](orvo::MenuItem&, const std::shared_ptr<orvo::Window>&) { openFeedback(); }});
  return {orvo::NewMenuItem({.Role = "help", .Submenu = orvo::MenuItems{std::move(send)}})};
}

// Called while a frame is built. Each modal returns at once when it has nothing to show, so an
// idle frame costs three tests.
void App::reportModals(const ui::Context& ctx) {
  if (reports.empty()) return;
  crashModal(ctx);
  feedbackModal(ctx);
  aiFeedbackModal(ctx);
}

void App::crashModal(const ui::Context& ctx) {
  if (rep.crashOffer.empty()) return;
  const palette& p = colors(ctx);
  // The clicks are only noted while the dialog is built. Acting on them waits until it is
  // complete, so the offer does not change under the code that draws it.
  bool send = false, keep = false;
  // The dialog gets the flag's address and lowers it when dismissed, with Escape for one. That is
  // how a close without a button is noticed below.
  themedDialog(ctx, &rep.crashOfferOpen, [&](ui::Element dialog) {
    dialog.Label(locales::ReportCrashed()).Children([&] {
      ui::Column(ctx).Width(400).Gap(8).Children([&] {
        ui::Text(ctx, locales::ReportAsk()).FontSize(15).Bold().TextColor(p.inkStrong);
        ui::Text(ctx, locales::ReportDetail()).FontSize(13).TextColor(p.ink2);
        ui::Text(ctx, locales::ReportChoiceNote()).FontSize(12).TextColor(p.ink3);
        ui::Row(ctx).FillWidth().Gap(8).Justify(ui::kAlignEnd).Margin({12, 0, 0, 0}).Children([&] {
          keep = outlineButton(ctx, locales::ReportDontSend()).Clicked();
          send = primaryButton(ctx, locales::ReportSend()).AutoFocus().Clicked();
        });
      });
    });
  });
  if (!send && !keep && rep.crashOfferOpen) return;
  // The offer is emptied before the background work starts, so the next frame draws no dialog and
  // one answer is carried out once.
  std::vector<std::string> names = std::exchange(rep.crashOffer, {});
  rep.crashOfferOpen = false;
  if (send) {
    // The choice is stored before the send and does not depend on its result: after a failed send,
    // the next start tries again without asking.
    setCrashChoice(report::kSendCrashes);
    return run([this, names] { sendCrashes(names); });
  }
  // Declined or dismissed: these files are not asked about again; only a
  // decline becomes the standing choice.
  if (keep) setCrashChoice(report::kKeepCrashes);
  run([this, names] { crashesDone(names); });
}

void App::openFeedback() {
  openMain();
  // The form's fields belong to the UI thread, so they are changed in an update and not directly
  // in the menu's click.
  uiUpdate([this] { openFeedbackForm(); });
}

void App::openFeedbackForm() {
  // Opening twice keeps the open form's error and checkbox. The draft and the busy flag are not
  // reset below either: a form closed during a send comes back with its text and still shows the
  // sending note.
  if (rep.feedbackOpen) return;
  rep.feedbackOpen = true;
  rep.feedbackDiag = true;
  rep.feedbackErr.clear();
  rep.feedbackSent = false;
}

// Shows one of two faces in the same dialog: the thanks after a successful send, otherwise the
// form with its error and sending note.
void App::feedbackModal(const ui::Context& ctx) {
  if (!rep.feedbackOpen) return;
  const palette& p = colors(ctx);
  bool close = false;
  themedDialog(ctx, &rep.feedbackOpen, [&](ui::Element dialog) {
    dialog.Label(locales::ReportFeedback()).Children([&] {
      ui::Column(ctx).Width(440).Gap(10).Children([&] {
        if (rep.feedbackSent) {
          ui::Text(ctx, locales::ReportThanks()).FontSize(15).Bold().TextColor(p.inkStrong);
          ui::Text(ctx, locales::ReportContact()).FontSize(13).TextColor(p.ink2);
          ui::Row(ctx).FillWidth().Gap(8).Justify(ui::kAlignEnd).Children([&] {
            // Dropping the flag is enough to bring the form back in the next frame. Its text is
            // empty unless something was typed during the send.
            if (outlineButton(ctx, locales::ReportAnother()).Clicked()) rep.feedbackSent = false;
            close = primaryButton(ctx, locales::ReportOk()).AutoFocus().Clicked();
          });
          // Leaves only this inner lambda; the lines after the dialog still run and handle the
          // close.
          return;
        }
        ui::Text(ctx, locales::ReportQuestion()).FontSize(14).TextColor(p.inkStrong);
        ui::Element area = fieldArea(ctx, &rep.feedbackDraft, locales::ReportHint(), 5, 12)
                               .FillWidth()
                               .Label(locales::ReportFeedbackLabel());
        if (!rep.feedbackBusy) area.AutoFocus();
        ui::Checkbox(ctx, &rep.feedbackDiag, locales::ReportDiagnostics());
        ui::Text(ctx, locales::ReportAnonymous()).FontSize(12).TextColor(p.ink3);
        if (!rep.feedbackErr.empty()) {
          ui::Text(ctx, displayText(rep.feedbackErr)).FontSize(12.5f).TextColor(p.danger);
        }
        ui::Row(ctx).FillWidth().Gap(8).Justify(ui::kAlignEnd).Children([&] {
          if (rep.feedbackBusy) {
            ui::Text(ctx, locales::ReportSending()).FontSize(12.5f).TextColor(p.ink2);
          }
          // Cancel works during a send too. It closes the form but does not stop the report, whose
          // result is still written to the state.
          close = outlineButton(ctx, locales::ReportCancel()).Clicked();
          bool blocked = rep.feedbackBusy || blankText(rep.feedbackDraft);
          if (primaryButton(ctx, locales::ReportSend()).Disabled(blocked).Clicked()) sendFeedback();
        });
      });
    });
  });
  if (close) rep.feedbackOpen = false;
  // Covers both ways of closing, the button and the dialog lowering its own flag, so the next
  // opening starts with the form and not with old thanks.
  if (!rep.feedbackOpen) rep.feedbackSent = false;
}

void App::sendFeedback() {
  // Checked here as well as on the button, so a direct call during a send starts no second one.
  if (blankText(rep.feedbackDraft) || rep.feedbackBusy) return;
  // The limit counts bytes, not characters: 32,768 pass and 32,769 do not. In a script of three
  // bytes a character in UTF-8 that is 10,922 characters. The draft is left as it is for
  // shortening.
  if (rep.feedbackDraft.size() > kMaxFeedbackBytes) {
    rep.feedbackErr = deferredText("reportTooLong");
    return;
  }
  // Raised before the work is started, so the very next call already finds the form busy.
  rep.feedbackBusy = true;
  rep.feedbackErr.clear();
  report::Diagnostics diag =
      rep.feedbackDiag ? report::Diagnostics::With : report::Diagnostics::Without;
  // Everything the send needs is copied, because the user can go on typing and ticking while it
  // runs. The copied text also tells later whether the draft has changed.
  run([this, text = rep.feedbackDraft, diag, logDir = rep.logDir, build = rep.build,
       sendReport = rep.sendReport] {
    base::Result<void> sent = sendReport(context(), report::Feedback(logDir, build, text, diag));
    if (sent) {
      log.Info("feedback sent");
    } else {
      log.Warn("feedback not sent", "err", sent.error().Message());
    }
    std::optional<base::Error> failed;
    if (!sent) failed = sent.error();
    uiUpdate([this, text, failed] {
      rep.feedbackBusy = false;
      if (failed) {
        // The draft is not touched on failure, so the user can press Send again.
        rep.feedbackErr = reportTroubleMessage(*failed);
        return;
      }
      rep.feedbackErr.clear();
      rep.feedbackSent = true;
      // What was typed while the report travelled is kept.
      if (rep.feedbackDraft == text) rep.feedbackDraft.clear();
    });
  });
}

void App::feedbackTab(const ui::Context& ctx) {
  if (reports.empty()) return;
  const palette& p = colors(ctx);
  ui::Column(ctx).FillWidth().Gap(20).Children([&] {
    ui::Column(ctx).FillWidth().Gap(8).Children([&] {
      ui::Text(ctx, locales::ReportCrashReports()).FontSize(15).Bold().TextColor(p.inkStrong);
      ui::Row(ctx).FillWidth().Gap(12).Children([&] {
        ui::Column(ctx).Grow(1).Gap(4).Children([&] {
          ui::Text(ctx, locales::ReportAutomatic()).FontSize(13).TextColor(p.ink);
          // Until a choice exists the text is the one for being asked; after that it is the plain
          // detail.
          bool asked = rep.crashChoice != report::kNotAsked;
          ui::Text(ctx, asked ? locales::ReportDetail() : locales::ReportDetailAsk())
              .FontSize(12)
              .TextColor(p.ink3);
        });
        // The switch has two positions for three choices, and kNotAsked shows as off. A flip
        // stores send or keep, so the tab cannot bring kNotAsked back.
        bool on = rep.crashChoice == report::kSendCrashes;
        if (ui::Switch(ctx, &on).Label(locales::ReportCrashSwitch()).Changed()) {
          setCrashChoice(on ? report::kSendCrashes : report::kKeepCrashes);
        }
      });
    });
    ui::Column(ctx).FillWidth().Gap(8).Children([&] {
      ui::Text(ctx, locales::ReportFeedbackTitle()).FontSize(15).Bold().TextColor(p.inkStrong);
      ui::Text(ctx, locales::ReportFeedbackNote()).FontSize(12.5f).TextColor(p.ink2);
      // This already runs on the UI thread, so the form is opened directly. The dialog itself is
      // drawn by reportModals, not by the tab.
      if (outlineButton(ctx, locales::ReportFeedbackButton()).Clicked()) openFeedbackForm();
    });
  });
}

}  // namespace kuvo::mac
