// The application's desktop notifications: showing them and logging how it
// went.

#include <chrono>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/sessions/sessions.h"
#include "apps/mac/shell/app.h"
#include "base/process.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/app.h"
#include "orvo/system/notification.h"

namespace kuvo::mac {
namespace {

// Text from the engine, at most keep runes long: longer texts keep their
// first cut runes and gain "…".
std::string shortened(const std::string& text, size_t keep, size_t cut) {
  // Length is counted in runes and the cut is turned into a byte offset, so a multi-byte character
  // is never split. The "…" comes on top of cut: 60 and 59 give at most 60 runes, while 60 and 60
  // can give 61.
  if (base::RuneCount(text) <= keep) return text;
  return text.substr(0, base::ByteOffsetOfRune(text, cut)) + "…";
}

// Unix nanoseconds of a time point, for identifiers that must not repeat.
std::string nanosOf(base::TimePoint t) {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

// The first non-empty of texts, trimmed and cut to 60 runes; empty when all are.
std::string firstText(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) {
    // Trimming comes before the emptiness test, so a text of spaces alone is passed over for the
    // next one.
    std::string trimmed(base::TrimSpace(text));
    if (!trimmed.empty()) return shortened(trimmed, /*keep=*/60, /*cut=*/60);
  }
  return "";
}

}  // namespace

std::string taskSoundFile(bool failed) {
  return failed ? "/System/Library/Sounds/Basso.aiff" : "/System/Library/Sounds/Glass.aiff";
}

base::Error playTaskSound(bool failed) {
  base::Command play;
  play.Path = "/usr/bin/afplay";
  play.Args = {taskSoundFile(failed)};
  base::Result<base::ProcessResult> ran = base::Run(base::Background(), std::move(play));
  if (!ran) return ran.error();
  return {};
}

// The order of the checks decides the text: an approval by its target, then a plan by its
// question's kind, then everything else as a question. A card with no approval or question record,
// or with blank texts, still gets a body from the catalogs.
cardText notificationText(const appstate::Card& card) {
  const zibapi::PendingItem& item = card.Item;
  if (item.Target == "approval") {
    std::string body =
        item.Approval ? firstText({item.Approval->Label, item.Approval->Summary}) : "";
    return {locales::TrayApproval(), body.empty() ? locales::TrayApprovalBody() : body};
  }
  // A plan keeps its fixed catalog body even when its header and question are filled in.
  if (item.Question && item.Question->Kind == "plan") {
    return {locales::TrayPlan(), locales::TrayPlanBody()};
  }
  std::string body =
      item.Question ? firstText({item.Question->Item.Header, item.Question->Item.Question}) : "";
  return {locales::TrayQuestion(), body.empty() ? locales::TrayQuestionBody() : body};
}

bool App::notifyGate() { return desktop && !signedOut.load() && orvo::NotificationsSupported(); }

void App::notify(const appstate::Notice& notice) {
  // A card waits where the user already is when the application is in front.
  if (!notifyGate() || orvo::App().IsActive()) return;
  cardText text = notificationText(notice.Card);
  // The identifier comes from the card's key alone, so a card notified twice carries the same
  // identifier both times, for example "zib-card:q:q9:2".
  std::shared_ptr<orvo::Notification> n = orvo::NewNotification({
      .ID = "zib-card:" + notice.Card.Key(),
      .Title = std::move(text.title),
      .Body = std::move(text.body),
      .Group = "zib-cards",
  });
  notificationResult("card", n->Show());
}

// The sound depends on desktop alone and starts before notifyPage applies its checks, so it is
// also started when the user is signed out or already looking at the task.
void App::notifyTask(const zibapi::Task& task) {
  bool failed = task.DisplayState == "error";
  if (desktop) {
    // The sound function and the flag are copied into the job, which therefore reads no member of
    // App.
    run([sound = taskSound, failed] {
      // A sound that cannot play changes nothing for the user.
      (void)sound(failed);
    });
  }
  // The task number must stay directly behind the prefix and be followed by a colon, since
  // notifiedTask reads just that part. The report comes last because it may hold colons itself.
  notifyPage(
      {
          .ID = "zib-task:" + std::to_string(task.ID) + ":" + task.DisplayState + ":" +
                task.LatestReport.str(),
          .Title = failed ? locales::TrayTaskError(task.ID) : locales::TrayTaskReport(task.ID),
          .Body = shortened(task.Title, /*keep=*/60, /*cut=*/59),
          .Silent = true,  // the task sound plays instead
          .Group = "zib-tasks",
      },
      "task:" + std::to_string(task.ID), "task " + task.DisplayState);
}

// The body is a fixed catalog text, so nothing of the reply itself appears in the notification.
void App::notifyChat(const zibapi::Event& event) {
  notifyPage({.ID = "zib-chat:" + std::to_string(event.ID),
              .Title = locales::TrayReply(),
              .Body = locales::TrayOpen(),
              .Group = "zib-chat"},
             "chat", "chat reply");
}

void App::notifyDone(const zibapi::OwnerSession& session) {
  if (!notifyGate()) return;
  // The session is captured by value, because the caller's reference need not outlive this call.
  uiUpdate([this, session] {
    // Being in front is not enough to skip the notification: this very session must also be
    // selected. With another page open it still shows.
    if (orvo::App().IsActive() && sel == "session:" + session.ID) return;
    std::string agent = agentName(session.Agent);
    std::string body(base::TrimSpace(session.Title));
    if (body.empty()) body = locales::TrayResult();
    // Since goes last, behind a colon, because notifiedSession cuts at the last colon to get the
    // session's ID back.
    std::shared_ptr<orvo::Notification> n = orvo::NewNotification({
        .ID = "zib-session:" + session.ID + ":" + std::to_string(session.Since),
        .Title = session.Repo.empty() ? locales::TrayDone(agent)
                                      : locales::TrayDoneRepo(agent, session.Repo),
        .Body = shortened(body, /*keep=*/60, /*cut=*/60),
        .Group = "zib-sessions",
    });
    notificationResult("session done", n->Show());
  });
}

// There is no check for the application being in front, so this shows over any page. Title and
// body are passed on as given, neither trimmed nor shortened.
void App::notifyCircle(const std::string& title, const std::string& body) {
  if (!notifyGate()) return;
  std::shared_ptr<orvo::Notification> n = orvo::NewNotification(
      {.ID = "circle:" + nanosOf(now()), .Title = title, .Body = body, .Group = "circle"});
  // The closure holds its own reference to n, which keeps the notification alive until Show has
  // returned.
  run([this, n] { notificationResult("circle", n->Show()); });
}

void App::notifyPage(orvo::NotificationOptions n, std::string page, std::string kind) {
  if (!notifyGate()) return;
  uiUpdate([this, n = std::move(n), page = std::move(page), kind = std::move(kind)] {
    // sel is compared inside the UI update, so the page that counts is the one selected when the
    // update runs, not when the notification was asked for.
    if (orvo::App().IsActive() && sel == page) return;
    notificationResult(kind, orvo::NewNotification(n)->Show());
  });
}

void App::sendTestNotification() {
  // signedOut is left out here, unlike in notifyGate, so the test works while signed out. An
  // unsupported system leaves a warning in the log instead of a silent return.
  if (!desktop || !orvo::NotificationsSupported()) {
    log.Warn("notification unsupported", "kind", "test");
    return;
  }
  std::shared_ptr<orvo::Notification> n = orvo::NewNotification({
      .ID = "zib-test:" + nanosOf(now()),
      .Title = locales::TrayTest(),
      .Body = locales::TrayTestBody(),
      .Group = "zib-test",
  });
  run([this, n] { notificationResult("test", n->Show()); });
}

void App::notificationResult(std::string_view kind, const base::Result<void>& shown) {
  if (shown) {
    log.Info("notification shown", "kind", kind);
    return;
  }
  // The user's own choice gets its own line, so that a support request can
  // tell it from a failure.
  if (base::Is(shown.error(), orvo::ErrNotificationsDenied())) {
    log.Error("系统没给通知权限", "kind", kind, "err", shown.error().Message());
    return;
  }
  log.Error("notification failed", "kind", kind, "err", shown.error().Message());
}

}  // namespace kuvo::mac
