// The card of the engine's feedback drafts: one at a time, settled either
// way, answers the engine did not take kept in the owed file for the next
// run, and the card's text.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/api_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/reports/reports.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// An engine that settles drafts, failing while told to, and notes each call.
class settlingEngine final : public appstate::UnscriptedCoreAPI, public appstate::FeedbackCaller {
 public:
  // One object plays both the API and its feedback caller, so an answer given on the card ends up
  // in SettleFeedback below.
  appstate::FeedbackCaller* feedbackCaller() override { return this; }
  base::Result<void> SettleFeedback(const base::Context&, int64_t draft,
                                    std::string_view outcome) override {
    std::lock_guard<std::mutex> lock(mu);
    // The call is noted before failing is looked at, so an answer the engine refuses is still
    // listed. Draft 7 with the outcome dismissed becomes "7 dismissed".
    settled.push_back(std::to_string(draft) + " " + std::string(outcome));
    if (failing) return base::Fail(base::Error::New("zibapi: engine unreachable"));
    return {};
  }

  std::mutex mu;
  std::vector<std::string> settled;
  bool failing = false;
};

// Draws the modals over a scripted engine and a recording send. Work handed to dispatch waits in
// queued until drain, so a test can look at the card between an answer and its effects.
class DraftCard : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {900, 800, 1};
    // Any text that is not empty will do: reportModals draws nothing while reports is empty.
    app->reports = "https://reports.example/v1/reports";
    app->rep.build = "Kuvo 1.0 (dev) darwin/arm64 test";
    app->dispatch = [this](std::function<void()> fn) { queued.push_back(std::move(fn)); };
    // This send succeeds each time, so a failure in these tests comes from the engine's settling
    // and not from the report.
    app->rep.sendReport = [this](const base::Context&,
                                 const report::Report& r) -> base::Result<void> {
      sent.push_back(r);
      return {};
    };
    appstate::StateTestAccess::SetAPI(*app->state, engine);
    view = [this](const ui::Context& ctx) { app->reportModals(ctx); };
  }
  // Takes the same path as a feedback frame of the engine: the state parses the JSON, and the next
  // frame draws from it.
  void drafts(std::string_view json) {
    app->state->HandleFrame(base::Background(), "feedback", json);
  }
  void drain() {
    while (!queued.empty()) {
      // The closure is moved out and erased before it runs, because running it can push to queued
      // and so move the vector's elements. Work added that way is run by the same loop.
      std::function<void()> fn = std::move(queued.front());
      queued.erase(queued.begin());
      fn();
    }
  }
  // The draft text the card shows, or "" without a card.
  std::string shown() {
    for (const std::string& t : texts()) {
      // The card's text goes on with the system details after the message, so it is cut at the
      // first line break. Without one, find gives npos and substr returns the whole text.
      if (t.starts_with("draft ")) return t.substr(0, t.find('\n'));
    }
    return "";
  }
  void press(const std::string& label) {
    ui::node* n = textNode(label);
    // A missing label ends press but not the calling test, which then goes on and fails at its own
    // checks.
    ASSERT_NE(n, nullptr) << label;
    click(n);
  }

  // Buttons and texts are found by their English words, so the language is fixed before the first
  // frame.
  locales::ScopedLocale english{"en"};
  std::shared_ptr<settlingEngine> engine = std::make_shared<settlingEngine>();
  std::vector<std::function<void()>> queued;
  std::vector<report::Report> sent;
};

TEST_F(DraftCard, TwoDraftsShowOneAfterTheOther) {
  drafts(R"({"drafts":[{"id":7,"text":"draft seven"},{"id":9,"text":"draft nine"}]})");
  frame();
  EXPECT_EQ(shown(), "draft seven");
  // Nothing has been drained when draft nine is expected: the card moves on without waiting for
  // the queued work.
  press("Don’t send");
  frame();
  EXPECT_EQ(shown(), "draft nine") << "the next draft shows in the next frame";
  drain();
  EXPECT_EQ(engine->settled, std::vector<std::string>{"7 dismissed"});
  EXPECT_EQ(read(app->owedFile()), "<missing>") << "a confirmed answer owes nothing";
  press("Send to developer");
  frame();
  // The drain carries out the send and the settling, and the frame after it draws the thanks.
  drain();
  frame();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Kind, "feedback");
  EXPECT_EQ(sent[0].Message, "draft nine");
  EXPECT_NE(textNode("Sent. Thank you!"), nullptr);
  EXPECT_EQ(engine->settled, (std::vector<std::string>{"7 dismissed", "9 sent"}));
  press("OK");
  frame();
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(textNode("Sent. Thank you!"), nullptr);
}

// Two deliveries are kept apart here: the report goes out, while telling the engine about it
// fails. Only the second is repeated in the next run.
TEST_F(DraftCard, AnAnswerTheEngineDidNotTakeIsOwedAndToldAgainAtTheNextStart) {
  engine->failing = true;
  drafts(R"({"drafts":[{"id":12,"text":"draft twelve"}]})");
  frame();
  press("Send to developer");
  frame();
  drain();
  frame();
  // One owed answer is one line of draft number, space and outcome, so draft 12 that was sent
  // reads "12 sent".
  EXPECT_EQ(read(app->owedFile()), "12 sent\n");
  EXPECT_EQ(logged.count("feedback draft not settled"), 1);
  press("OK");
  frame();
  EXPECT_EQ(shown(), "") << "not shown again in this run";

  // The next run: the draft is still open at the engine.
  engine->failing = false;
  engine->settled.clear();
  // A fresh reportState stands for a new process: aiSettled and aiOwed are empty and aiOwedRead is
  // false, so the answer can come back only from the file. The crash-choice path is carried over
  // because the owed file lies beside it.
  app->rep = reportState{.sendReport = app->rep.sendReport,
                         .build = app->rep.build,
                         .crashChoiceFile = app->rep.crashChoiceFile};
  frame();
  EXPECT_EQ(shown(), "") << "an owed draft is not shown";
  drain();
  EXPECT_EQ(engine->settled, std::vector<std::string>{"12 sent"});
  EXPECT_EQ(read(app->owedFile()), "<missing>");
  EXPECT_EQ(sent.size(), 1u) << "told again, not sent again";
}

// Escape means two things: during a send it leaves the card as it is, and on an idle card it
// dismisses the draft.
TEST_F(DraftCard, ClosingTheCardWhileItsReportTravelsNeitherSettlesNorHidesIt) {
  drafts(R"({"drafts":[{"id":3,"text":"draft three"}]})");
  frame();
  press("Send to developer");
  frame();
  // The queue has not been drained, so the report counts as still on its way.
  EXPECT_TRUE(app->rep.aiBusy);
  testing::pressKey(*rt, orvo::platform::KeyEscape);
  frame();
  EXPECT_EQ(shown(), "draft three");
  EXPECT_TRUE(app->rep.aiSettled.empty());
  // Closed while idle, the card counts as declined.
  drain();
  // Clears the thanks by hand, where the other tests press OK, before the next draft arrives.
  app->rep.aiSent = false;
  EXPECT_EQ(engine->settled, std::vector<std::string>{"3 sent"});
  drafts(R"({"drafts":[{"id":4,"text":"draft four"}]})");
  frame();
  testing::pressKey(*rt, orvo::platform::KeyEscape);
  frame();
  drain();
  EXPECT_EQ(engine->settled, (std::vector<std::string>{"3 sent", "4 dismissed"}));
}

// Line breaks at the end of the log do not count: "one line\n\n" is 1 line, "a\nb\n" is 2 and
// takes the plural heading, and a lone "\n" leaves the whole log section out.
TEST(DraftCardText, TheLogHeadingCountsLinesAndEmptyFieldsReadUnavailable) {
  locales::ScopedLocale english("en");
  struct {
    report::Report r;
    std::string text;
  } cases[] = {
      {{.App = "Kuvo 1",
        .OS = "macOS 15.1 (24B83)",
        .Model = "Mac15,3",
        .Message = "m",
        .Log = "one line\n\n"},
       "m\n\nKuvo: Kuvo 1\nSystem: macOS 15.1 (24B83)\nMac model: Mac15,3\n\nRecent log (1 "
       "line):\none line"},
      {{.App = "Kuvo 1", .OS = "macOS 15.1 (24B83)", .Model = "", .Message = "m", .Log = "\n"},
       "m\n\nKuvo: Kuvo 1\nSystem: macOS 15.1 (24B83)\nMac model: (Unavailable)"},
      {{.App = "", .OS = "", .Model = "Mac15,3", .Message = "m", .Log = "a\nb\n"},
       "m\n\nKuvo: (Unavailable)\nSystem: (Unavailable)\nMac model: Mac15,3\n\nRecent log (2 "
       "lines):\na\nb"},
  };
  for (const auto& c : cases) EXPECT_EQ(aiCardText(c.r), c.text);
}

}  // namespace
}  // namespace kuvo::mac
