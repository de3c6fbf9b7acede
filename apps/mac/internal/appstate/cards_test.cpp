#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "base/context.h"
#include "standin/zib/call_gate.h"

namespace kuvo::appstate {
namespace cards_test {

const std::string kApproval = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kQuestion = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const std::string kOther = "cccccccccccccccccccccccccccccccc";

class CardsFixture : public StandinFixture {
 protected:
  // Two cards share kApproval and two share kQuestion; the approvals are exact twins, while the
  // questions differ by index. That lets a test tell marking by id from marking by id and
  // sub-question.
  void SetUp() override {
    Load(R"({"pending":[
      {"target":"approval","id":")" +
         kApproval + R"("},
      {"target":"approval","id":")" +
         kApproval + R"("},
      {"target":"approval","id":")" +
         kOther + R"("},
      {"target":"question","id":")" +
         kQuestion + R"(","index":0},
      {"target":"question","id":")" +
         kQuestion + R"(","index":1}]})");
    MakeState();
    state().RefreshPending(base::Background());
    // Guards the tests below: without the five cards, their checks for absent or unmarked cards
    // could pass on an empty list.
    ASSERT_EQ(state().Snapshot().Pending.size(), 5u);
  }
  std::vector<Card> cards() { return state().Snapshot().Pending; }
  // Returns a copy of the first match, so of the two kApproval twins only the first is ever seen.
  // Approvals are found with the default index of 0.
  std::optional<Card> card(const std::vector<Card>& all, const std::string& id, int64_t index = 0) {
    for (const Card& c : all) {
      if (c.Item.ID == id && c.SubIndex() == index) return c;
    }
    return std::nullopt;
  }
  // Later calls overwrite earlier ones, so the last body sent to the path wins; it is empty when
  // none was sent.
  std::string lastBody(std::string_view path) {
    std::string body;
    for (const standin::zib::Call& call : engine().Received()) {
      if (call.path() == path) body = call.body;
    }
    return body;
  }
};

TEST_F(CardsFixture, ReasonAndAnswerLimits) {
  struct Case {
    std::string name;
    std::function<base::Result<void>()> act;
    std::string want;  // empty: sent
  };
  const std::string reasonLimit = "Use up to 500 characters for the reason.";
  const std::string answerLimit = "Use up to 2,000 characters for the answer.";
  const std::vector<Case> cases = {
      {"reason of 501",
       [&] { return state().Reject(base::Background(), kOther, std::string(501, 'r')); },
       reasonLimit},
      {"answer of 2,001",
       [&] {
         return state().AnswerQuestion(base::Background(), kQuestion, 0,
                                       {.Text = std::string(2001, 'a')});
       },
       answerLimit},
      {"answer of 2,001 with its blanks",
       [&] {
         // One blank, 1,999 letters and one blank count as 2,001, which shows that an answer is
         // measured with its blanks.
         return state().AnswerQuestion(base::Background(), kQuestion, 0,
                                       {.Text = " " + std::string(1999, 'a') + " "});
       },
       answerLimit},
      {"reason of 500 inside blanks",
       [&] {
         // 503 characters as typed, 500 once trimmed: the one case here that reaches the engine.
         return state().Reject(base::Background(), kOther, "  " + std::string(500, 'r') + "\n");
       },
       ""},
  };
  for (const Case& c : cases) {
    base::Result<void> done = c.act();
    EXPECT_EQ(done ? "" : done.error().Message(), c.want) << c.name;
  }
  // The refused answers must stop before the request, not merely report an error.
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/questions/" + kQuestion), 0);
  // The quotes on both sides make this match the whole JSON string, so a blank left at either end
  // would fail it.
  EXPECT_NE(lastBody("/api/approvals/" + kOther).find("\"" + std::string(500, 'r') + "\""),
            std::string::npos)
      << "the reason goes trimmed";
  EXPECT_FALSE(card(cards(), kOther).has_value()) << "a decided approval leaves the list";
}

TEST_F(CardsFixture, ApprovalMarksAndRemovesEveryCardOfItsID) {
  standin::zib::CallGate gate;
  engine().Script({.method = "POST", .path = "/api/approvals/" + kApproval, .hold = gate.Hold()});
  Refuse(engine(), "GET", "/api/pending", 500, "");  // the engine still lists the twin
  std::thread approving([&] { EXPECT_TRUE(state().Approve(base::Background(), kApproval)); });
  // Once the request has arrived the cards are surely marked, since the marks are set before the
  // call is made.
  gate.WaitArrived(1);
  int submitting = 0;
  for (const Card& c : cards()) submitting += c.Submitting ? 1 : 0;
  // Both twins of kApproval out of the five cards; kOther and the questions stay unmarked.
  EXPECT_EQ(submitting, 2);
  // Must come before the join: the approving thread can't finish while its request is held.
  gate.Open();
  approving.join();
  const std::vector<Card> left = cards();
  EXPECT_FALSE(card(left, kApproval).has_value());
  EXPECT_TRUE(card(left, kOther).has_value());
}

TEST_F(CardsFixture, ConflictKeepsTheCardWithTheEnginesStatus) {
  // Changes only the engine's side. The state still holds the open card read in SetUp, so it
  // approves something the engine has already settled.
  Load(R"({"pending":[{"target":"approval","id":")" + kOther +
       R"(","answered":true,"status":"rejected"}]})");
  Refuse(engine(), "GET", "/api/pending", 500,
         "");  // the list read after the answer fails: the marks show
  // A conflict counts as success for the caller; the card itself tells that the decision was
  // another one.
  ASSERT_TRUE(state().Approve(base::Background(), kOther));
  std::optional<Card> settled = card(cards(), kOther);
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ(settled->Status, "rejected");
  EXPECT_EQ(settled->StatusText, "already settled");
  EXPECT_FALSE(settled->Submitting);
  EXPECT_FALSE(settled->Open());
}

TEST_F(CardsFixture, FailedApprovalStaysOpenUntilTriedAgain) {
  Refuse(engine(), "POST", "/api/approvals/" + kOther, 500, "");
  // No failing list read is needed here: a failed answer returns before RefreshPending, so the
  // error mark stays.
  ASSERT_FALSE(state().Approve(base::Background(), kOther));
  std::optional<Card> failed = card(cards(), kOther);
  ASSERT_TRUE(failed.has_value());
  EXPECT_TRUE(failed->Open());
  EXPECT_FALSE(failed->Submitting);
  EXPECT_EQ(failed->Error, "Kuvo couldn’t handle the request (500).");

  standin::zib::CallGate gate;
  engine().Script({.method = "POST", .path = "/api/approvals/" + kOther, .hold = gate.Hold()});
  std::thread again([&] { EXPECT_TRUE(state().Approve(base::Background(), kOther)); });
  gate.WaitArrived(1);
  std::optional<Card> retrying = card(cards(), kOther);
  ASSERT_TRUE(retrying.has_value());
  EXPECT_TRUE(retrying->Submitting);
  // Checked while the second request is held, so it is the start of the retry that clears the
  // error, not its success.
  EXPECT_EQ(retrying->Error, "");
  gate.Open();
  again.join();
}

TEST_F(CardsFixture, AnswerMarksOnlyItsSubQuestion) {
  standin::zib::CallGate gate;
  engine().Script({.method = "POST", .path = "/api/questions/" + kQuestion, .hold = gate.Hold()});
  Refuse(engine(), "GET", "/api/pending", 500, "");
  // The first 1 picks the card to mark, .Index = 1 is what the engine is told; both name the
  // second sub-question.
  std::thread answering([&] {
    EXPECT_TRUE(
        state().AnswerQuestion(base::Background(), kQuestion, 1, {.Index = 1, .Selected = {0}}));
  });
  gate.WaitArrived(1);
  std::vector<Card> now = cards();
  EXPECT_TRUE(card(now, kQuestion, 1)->Submitting);
  // Same question id, other index: this would be marked too if updateCard compared ids alone.
  EXPECT_FALSE(card(now, kQuestion, 0)->Submitting);
  gate.Open();
  answering.join();
  now = cards();
  std::optional<Card> answered = card(now, kQuestion, 1);
  ASSERT_TRUE(answered.has_value()) << "an answered question waits for the engine's list";
  EXPECT_EQ(answered->Status, "answered");
  EXPECT_TRUE(answered->Item.Answered);
  EXPECT_FALSE(answered->Open());
  EXPECT_TRUE(card(now, kQuestion, 0)->Open());
}

TEST_F(CardsFixture, WithoutAClientNothingIsMarked) {
  // Takes the client away after SetUp has filled the list, so there are cards that could wrongly
  // be marked.
  StateTestAccess::SetAPI(state(), nullptr);
  base::Result<void> approved = state().Approve(base::Background(), kOther);
  ASSERT_FALSE(approved);
  EXPECT_EQ(approved.error().Message(), "Not connected yet. Try again shortly.");
  // The check for a client comes before markSubmitting; the other way round, the cards would be
  // left submitting with no request to settle them.
  for (const Card& c : cards()) EXPECT_TRUE(c.Open() && !c.Submitting && c.Error.empty());
}

}  // namespace cards_test
}  // namespace kuvo::appstate
