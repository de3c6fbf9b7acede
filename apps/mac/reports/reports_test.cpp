// Crash reports and feedback: the start-up check over a real log folder,
// the crash offer's answers, the feedback form's sends and the failure
// messages, drawn in frames of a headless toolkit engine.

#include "apps/mac/reports/reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "apps/mac/config/distribution.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace fs = std::filesystem;

// Runs the report code over a real log folder in the test's home, with a recording send in place
// of the network. Background work waits in queued until drain, which lets a test act while a
// report is on its way.
class ReportFrames : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    app->reports = "https://reports.example/v1/reports";
    app->rep.logDir = home + "/logs";
    app->rep.build = "Kuvo 1.0 (dev) darwin/arm64 test";
    // The crash files are really written to disk, so the pending check is given the real time to
    // go with them.
    app->now = [] { return base::RealClock().Now(); };
    app->dispatch = [this](std::function<void()> fn) { queued.push_back(std::move(fn)); };
    app->rep.sendReport = [this](const base::Context&,
                                 const report::Report& r) -> base::Result<void> {
      sent.push_back(r);
      // The report is recorded before the answer is looked at, so sent counts failed attempts too.
      if (answer) return base::Fail(*answer);
      return {};
    };
    view = [this](const ui::Context& ctx) { app->reportModals(ctx); };
  }
  // Runs the background work started so far, and what it starts.
  void drain() {
    while (!queued.empty()) {
      // Taken out of the vector before it runs, since running it may push new work and move the
      // elements.
      std::function<void()> fn = std::move(queued.front());
      queued.erase(queued.begin());
      fn();
    }
  }
  void crashFile(const std::string& name) {
    // The folder is made each time because several tests remove the whole log folder between rows.
    // The stream is a temporary and closes at the end of its statement, so the text is on disk
    // before a check reads it.
    fs::create_directories(app->rep.logDir + "/crashes");
    std::ofstream(app->rep.logDir + "/crashes/" + name) << "Kuvo crashed: index out of range\n";
  }
  // The list of settled crash files, one name a line, or "<missing>" while nothing has been
  // marked.
  std::string reported() { return read(app->rep.logDir + "/crashes/.reported"); }
  void press(const std::string& label) {
    ui::node* n = textNode(label);
    // Ends press alone when the label is not on screen; the calling test runs on.
    ASSERT_NE(n, nullptr) << label;
    click(n);
  }

  locales::ScopedLocale english{"en"};
  std::vector<std::function<void()>> queued;
  std::vector<report::Report> sent;
  // Empty means the send succeeds; otherwise every send fails with this error until it is changed.
  std::optional<base::Error> answer;
};

TEST_F(ReportFrames, WithoutAnEndpointThereIsNoCheckNoMenuAndNoModal) {
  app->reports.clear();
  crashFile("a-crash.log");
  app->startReports();
  // Runs whatever startReports might have queued, so the empty offer below shows that no check
  // took place.
  drain();
  EXPECT_TRUE(app->rep.crashOffer.empty());
  EXPECT_TRUE(app->helpMenus().empty());
  // The state is set by hand to what would open both dialogs, leaving the missing endpoint as the
  // one reason they are not drawn.
  app->rep.crashOffer = {"a-crash.log"};
  app->rep.crashOfferOpen = true;
  app->rep.feedbackOpen = true;
  frame();
  EXPECT_EQ(textNode("Kuvo quit unexpectedly"), nullptr);
  EXPECT_EQ(textNode("What went wrong, or what would you like?"), nullptr);
}

TEST_F(ReportFrames, TheChoiceFileIsReadTrimmedAndFollowedByTheStartUpCheck) {
  ASSERT_FALSE(app->rep.crashChoiceFile.empty());
  struct {
    const char* file;  // nullptr: no file
    report::Choice choice;
    bool offered;
    size_t sent;
    // The rows cover no file, both known words with white space around them, and a word that is
    // neither. "yes" counts as not asked, so it leads to an offer and not to a send.
    const char* reported;
  } cases[] = {
      {nullptr, report::kNotAsked, true, 0, "<missing>"},
      {" off \n", report::kKeepCrashes, false, 0, "a-crash.log\n"},
      {"yes", report::kNotAsked, true, 0, "<missing>"},
      {"on\n", report::kSendCrashes, false, 1, "a-crash.log\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file == nullptr ? "none" : c.file);
    // The marks lie inside the log folder, so without this the second row's mark would hide the
    // same file name from the third row.
    fs::remove_all(app->rep.logDir);
    fs::remove(app->rep.crashChoiceFile);
    crashFile("a-crash.log");
    if (c.file != nullptr) write(app->rep.crashChoiceFile, c.file);
    // No frame is drawn here to answer the offer, so the last row's offer is cleared by hand.
    app->rep.crashOffer.clear();
    app->rep.crashOfferOpen = false;
    sent.clear();
    app->startReports();
    drain();
    EXPECT_EQ(app->rep.crashChoice, c.choice);
    EXPECT_EQ(app->files.crashReports, app->rep.crashChoiceFile) << "the watch follows it";
    EXPECT_EQ(!app->rep.crashOffer.empty(), c.offered);
    EXPECT_EQ(app->rep.crashOfferOpen, c.offered);
    ASSERT_EQ(sent.size(), c.sent);
    if (c.sent > 0) {
      EXPECT_EQ(sent[0].Kind, "crash");
      ASSERT_EQ(sent[0].Files.size(), 1u);
      EXPECT_EQ(sent[0].Files[0].Name, "a-crash.log");
    }
    // A file on offer is not marked yet, as it still waits for an answer. With a standing choice
    // it is marked in the same drain, sent or not.
    EXPECT_EQ(reported(), c.reported);
  }
  // The watch's reload reads the file again.
  write(app->rep.crashChoiceFile, "off\n");
  app->reloadCrashChoice();
  EXPECT_EQ(app->rep.crashChoice, report::kKeepCrashes);
}

// The third row makes the difference: Escape marks the file like a button does but leaves the
// choice at kNotAsked and writes no choice file.
TEST_F(ReportFrames, EachAnswerToTheCrashOfferMarksTheFilesAndOnlyAButtonStoresAChoice) {
  struct {
    const char* name;
    std::function<void()> act;
    report::Choice choice;
    const char* file;
    size_t sent;
  } cases[] = {
      {"Send", [this] { press("Send"); }, report::kSendCrashes, "on\n", 1},
      {"Don’t send", [this] { press("Don’t send"); }, report::kKeepCrashes, "off\n", 0},
      {"Escape", [this] { testing::pressKey(*rt, orvo::platform::KeyEscape); }, report::kNotAsked,
       "<missing>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(app->rep.logDir);
    fs::remove(app->rep.crashChoiceFile);
    app->rep.crashChoice = report::kNotAsked;
    sent.clear();
    crashFile("b-crash.log");
    app->startReports();
    // The drain lets the check fill in the offer, and the frame after it draws the dialog the
    // answer needs.
    drain();
    frame();
    ASSERT_NE(
        textNode("Kuvo quit unexpectedly last time. Send a crash report to Kuvo’s developer?"),
        nullptr);
    c.act();
    frame();
    // The offer is gone before the drain, so the dialog does not wait for the send or the marking.
    EXPECT_TRUE(app->rep.crashOffer.empty());
    EXPECT_FALSE(app->rep.crashOfferOpen);
    EXPECT_EQ(
        textNode("Kuvo quit unexpectedly last time. Send a crash report to Kuvo’s developer?"),
        nullptr);
    drain();
    EXPECT_EQ(app->rep.crashChoice, c.choice);
    EXPECT_EQ(read(app->rep.crashChoiceFile), c.file);
    EXPECT_EQ(sent.size(), c.sent);
    EXPECT_EQ(reported(), "b-crash.log\n");
    // The next start finds nothing to offer.
    app->rep.crashOffer.clear();
    // In the Escape row the choice is still open, so the mark alone keeps the same file from being
    // offered a second time.
    app->startReports();
    drain();
    EXPECT_TRUE(app->rep.crashOffer.empty());
  }
}

// Of the four failures only a refusal marks the file. The first row has the refusal's words but is
// a new error, which shows that the kind is matched and not the text.
TEST_F(ReportFrames, ARefusedCrashReportIsMarkedAndOneThatCannotConnectStaysPending) {
  struct {
    base::Error err;
    const char* reported;
    const char* logged;
  } cases[] = {
      // The same words without the package's error are not a refusal.
      {base::Errorf("{}: 413", report::ErrRejected().Message()), "<missing>",
       "crash report not sent"},
      {base::Wrap(report::ErrRejected(), "413"), "c-crash.log\n", "crash report refused"},
      {base::Wrap(report::ErrUnreachable(), "dial"), "<missing>", "crash report not sent"},
      {base::Wrap(report::ErrBusy(), "503"), "<missing>", "crash report not sent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err.Message());
    fs::remove_all(app->rep.logDir);
    crashFile("c-crash.log");
    answer = c.err;
    // The log keeps its lines across rows and three rows expect the same one, so the count is
    // compared with the one before the call.
    int before = logged.count(c.logged);
    // Called directly and not through run, so it has finished on return and needs no drain.
    app->sendCrashes({"c-crash.log"});
    EXPECT_EQ(reported(), c.reported);
    EXPECT_EQ(logged.count(c.logged), before + 1);
  }
}

// The last two rows share one message: an unreachable server and an error of no known kind both
// read as a failed connection.
TEST_F(ReportFrames, SendFailuresReadAsTheirMessages) {
  struct {
    base::Error err;
    const char* text;
  } cases[] = {
      {base::Wrap(report::ErrTooMany(), "429"), "Too many reports right now. Try again later."},
      {base::Wrap(report::ErrBusy(), "503"),
       "The server can’t receive this right now. Try again later."},
      {base::Wrap(report::ErrRejected(), "400"),
       "The server didn’t accept it. It may be too long."},
      {base::Wrap(report::ErrUnreachable(), "404"),
       "Couldn’t connect to the server. Check your connection and try again."},
      {base::Error::New("context canceled"),
       "Couldn’t connect to the server. Check your connection and try again."},
  };
  for (const auto& c : cases) {
    // The ready text and the deferred one are checked side by side, since the form keeps the
    // deferred one and turns it into words when it is drawn.
    EXPECT_EQ(reportTrouble(c.err), c.text) << c.err.Message();
    EXPECT_EQ(displayText(reportTroubleMessage(c.err)), c.text);
  }
}

TEST_F(ReportFrames, TheFeedbackFormSendsUpTo32KiBAndKeepsTextTypedDuringTheSend) {
  struct {
    std::string draft;
    bool sends;
  } cases[] = {
      {std::string(32'768, 'x'), true},
      {std::string(32'769, 'x'), false},
      {"   \n ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draft.size());
    sent.clear();
    // A new state drops the last row's error, thanks and draft. The send function is carried over,
    // or there would be nothing to call.
    app->rep = reportState{
        .sendReport = app->rep.sendReport, .build = app->rep.build, .logDir = app->rep.logDir};
    app->openFeedbackForm();
    app->rep.feedbackDraft = c.draft;
    frame();
    ui::node* send = textNode("Send");
    ASSERT_NE(send, nullptr);
    // The two drafts that do not go are stopped in different places: the blank one by the disabled
    // button, the long one inside sendFeedback, which therefore has an error to show.
    click(send);
    drain();
    frame();
    EXPECT_EQ(sent.size(), c.sends ? 1u : 0u);
    EXPECT_EQ(app->rep.feedbackSent, c.sends);
    bool tooLong = c.draft.size() > 32'768;
    EXPECT_EQ(textNode("This is too long (about 10,000 characters maximum). Shorten it and try "
                       "again.") != nullptr,
              tooLong);
    if (c.sends) {
      EXPECT_EQ(sent[0].Kind, "feedback");
      EXPECT_EQ(sent[0].Message, c.draft);
      EXPECT_EQ(app->rep.feedbackDraft, "") << "the sent text is cleared";
    } else {
      EXPECT_EQ(app->rep.feedbackDraft, c.draft) << "nothing is lost";
    }
  }

  // Typing while the report travels keeps the new text; a failure keeps it
  // and shows why.
  app->rep = reportState{.sendReport = app->rep.sendReport, .logDir = app->rep.logDir};
  app->openFeedbackForm();
  app->rep.feedbackDraft = "It froze.";
  // Not drained yet, so the report is on its way until the drain below.
  app->sendFeedback();
  EXPECT_TRUE(app->rep.feedbackBusy);
  // Finds the form busy and starts nothing.
  app->sendFeedback();
  app->rep.feedbackDraft = "It froze. Twice.";
  drain();
  // The text was copied when Send was pressed, so the later edit is not in the report.
  EXPECT_EQ(sent.back().Message, "It froze.");
  EXPECT_FALSE(app->rep.feedbackBusy);
  EXPECT_TRUE(app->rep.feedbackSent);
  // The draft no longer equals the text that went out, so success does not clear it.
  EXPECT_EQ(app->rep.feedbackDraft, "It froze. Twice.");
  answer = base::Wrap(report::ErrTooMany(), "429");
  app->rep.feedbackSent = false;
  // This one fails, and the draft stays for another try.
  app->sendFeedback();
  drain();
  EXPECT_FALSE(app->rep.feedbackSent);
  EXPECT_EQ(app->rep.feedbackDraft, "It froze. Twice.");
  EXPECT_EQ(displayText(app->rep.feedbackErr), "Too many reports right now. Try again later.");
  // The loop's last row left sent empty. The two entries are "It froze." and the failed send after
  // it, which is recorded as well; the call made while busy added none.
  EXPECT_EQ(sent.size(), 2u) << "a second Send while one runs sends nothing";
}

// The checkbox decides about the log alone: the build line goes with the report either way.
TEST_F(ReportFrames, DiagnosticsDecideWhetherTheLogGoes) {
  fs::create_directories(app->rep.logDir);
  // Gives the log a line, so that an empty Log in the report can only mean it was left out.
  std::ofstream(app->rep.logDir + "/kuvo.log")
      << "time=2026-01-01T00:00:00Z level=INFO msg=start pid=1\n";
  for (bool diag : {true, false}) {
    app->rep.feedbackBusy = false;
    app->rep.feedbackDiag = diag;
    // Set again in each round, because a successful send clears the draft.
    app->rep.feedbackDraft = "hello";
    app->sendFeedback();
    drain();
    EXPECT_EQ(sent.back().Log.empty(), !diag);
    EXPECT_EQ(sent.back().App, app->rep.build);
  }
}

TEST_F(ReportFrames, TheFeedbackTabSwitchStoresOnOrOffAndItsButtonOpensTheForm) {
  // The tab only raises the form's flag, so the modals are drawn along with it; otherwise the
  // button's form would not appear.
  view = [this](const ui::Context& ctx) {
    app->feedbackTab(ctx);
    app->reportModals(ctx);
  };
  frame();
  ASSERT_NE(textNode("Automatically send crash reports to Kuvo’s developer when Kuvo quits "
                     "unexpectedly"),
            nullptr);
  EXPECT_EQ(app->rep.crashChoice, report::kNotAsked);
  ui::node* label = textNode(
      "Automatically send crash reports to Kuvo’s developer when Kuvo "
      "quits unexpectedly");
  // The switch sits at the end of the row that holds the texts.
  ui::node* row = label->parent->parent;
  ASSERT_NE(row, nullptr);
  ui::node* sw = row->first;
  while (sw != nullptr && sw->next != nullptr) sw = sw->next;
  ASSERT_NE(sw, nullptr);
  // The choice starts as not asked, which the switch shows as off, so the first click stores "on"
  // and the second "off".
  for (const char* want : {"on\n", "off\n"}) {
    click(sw);
    frame();
    EXPECT_EQ(read(app->rep.crashChoiceFile), want);
  }
  EXPECT_EQ(app->rep.crashChoice, report::kKeepCrashes) << "the tab never sets 0";
  press("Send feedback…");
  frame();
  EXPECT_TRUE(app->rep.feedbackOpen);
  EXPECT_NE(textNode("What went wrong, or what would you like?"), nullptr);
}

TEST(ReportEndpoints, TheRegionsEntriesComeFirstLikeTheUpdateMirrors) {
  const std::string_view list = "cn=https://cn.example/r, intl=https://intl.example/r";
  // An entry for the region goes ahead of the primary endpoint, and the rest follow it.
  EXPECT_EQ(updateOrder("https://main.example/r", list, "cn"),
            (std::vector<std::string>{"https://cn.example/r", "https://main.example/r",
                                      "https://intl.example/r"}));
  // With no region the primary endpoint leads and the list keeps its own order.
  EXPECT_EQ(updateOrder("https://main.example/r", list, ""),
            (std::vector<std::string>{"https://main.example/r", "https://cn.example/r",
                                      "https://intl.example/r"}));
}

TEST(ReportEndpoints, TheEnvironmentNamesThePrimaryEndpointOverTheBuilds) {
  const std::string standin = "http://127.0.0.1:4000/v1/reports";
  EXPECT_EQ(reportEndpointText(standin.c_str(), "https://main.example/r"), standin);
  // Set but empty counts as not set.
  EXPECT_EQ(reportEndpointText("", "https://main.example/r"), "https://main.example/r");
  // With neither, the result is empty, the value that turns off the check, the menu and the
  // modals.
  EXPECT_EQ(reportEndpointText(nullptr, ""), "") << "a development build stays without reports";
}

TEST(ReportFiles, TheChoiceFileNeedsAnAbsoluteHome) {
  EXPECT_EQ(crashChoiceFileIn(""), "");
  EXPECT_EQ(crashChoiceFileIn("relative/home"), "");
  EXPECT_EQ(crashChoiceFileIn("/Users/u"), "/Users/u/.config/kuvo/crash-reports");
  // The owed file takes the choice file's folder with a name of its own, so no home folder is
  // needed to find it. An empty path gives an empty one.
  EXPECT_EQ(owedFileBeside("/Users/u/.config/kuvo/crash-reports"),
            "/Users/u/.config/kuvo/feedback-owed");
  EXPECT_EQ(owedFileBeside(""), "");
}

}  // namespace
}  // namespace kuvo::mac
