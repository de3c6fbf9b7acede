// Answering pending cards: approvals and questions, with the local marks
// that show a card as submitting, decided or failed until the engine's next
// pending list confirms it.

#include <utility>

#include "apps/mac/internal/appstate/action_support.h"
#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::appstate {
namespace {

// Both limits count code points through RuneCount, not bytes, and are inclusive: a reason of 500
// passes, one of 501 is refused.
constexpr size_t kReasonLimit = 500;
constexpr size_t kAnswerLimit = 2000;
// Selects every card of an id, whatever its sub-question.
constexpr int64_t kEveryIndex = -1;

// Empties the earlier failure too, so a card tried again doesn't show its old error beside the
// submitting mark.
void markSubmitting(Card& card) {
  card.Submitting = true;
  card.Error.clear();
}

// The change that shows a failed answer on a card, which stays open.
std::function<void(Card&)> markFailed(const base::Error& err) {
  // The error is kept once, while the change is being built and before updateCard takes the mutex;
  // every card the change touches gets a copy.
  return [kept = KeepError(kDescribe, err)](Card& card) {
    card.Submitting = false;
    card.Error = kept;
  };
}

void markDecided(Card& card, const zibapi::CardResult& result) {
  card.Submitting = false;
  card.Status = result.Status;
  card.StatusText = result.Text;
}

}  // namespace

// Applies change to each card with this id, and with this sub-question unless index is negative.
// change runs with mu_ held, so it must not call back into methods that take the mutex. An id no
// longer in the list changes nothing, but changed() is still called.
void State::updateCard(const std::string& id, int64_t index,
                       const std::function<void(Card&)>& change) {
  {
    std::lock_guard lock(mu_);
    std::vector<Card> cards = taskArea_.pending;
    for (Card& card : cards) {
      if (card.Item.ID == id && (index < 0 || card.SubIndex() == index)) change(card);
    }
    taskArea_.pending = std::move(cards);
  }
  changed();
}

void State::removeCard(const std::string& id, int64_t index) {
  {
    std::lock_guard lock(mu_);
    std::vector<Card> cards;
    cards.reserve(taskArea_.pending.size());
    for (const Card& card : taskArea_.pending) {
      if (card.Item.ID == id && (index < 0 || card.SubIndex() == index)) continue;
      cards.push_back(card);
    }
    taskArea_.pending = std::move(cards);
  }
  changed();
}

base::Result<void> State::Approve(const base::Context& ctx, const std::string& approvalID) {
  return answerApproval(ctx, approvalID, /*approve=*/true, "");
}

base::Result<void> State::Reject(const base::Context& ctx, const std::string& approvalID,
                                 std::string_view reason) {
  // Trimmed before counting, so surrounding blanks neither use up the limit nor reach the engine.
  const std::string_view trimmed = base::TrimSpace(reason);
  if (base::RuneCount(trimmed) > kReasonLimit) {
    return base::Fail(detail::Refusal("cardsReasonLimit", static_cast<int64_t>(kReasonLimit)));
  }
  return answerApproval(ctx, approvalID, /*approve=*/false, trimmed);
}

// Marks, asks, then settles. The mutex is free during the request, so readers can see the
// submitting mark, and the cards are looked up again by id afterwards because the list may have
// been replaced meanwhile.
base::Result<void> State::answerApproval(const base::Context& ctx, const std::string& id,
                                         bool approve, std::string_view reason) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  updateCard(id, kEveryIndex, markSubmitting);
  base::Result<zibapi::CardResult> result =
      approve ? api->Approve(ctx, id) : api->Reject(ctx, id, reason);
  if (!result) {
    updateCard(id, kEveryIndex, markFailed(result.error()));
    return base::Fail(result.error());
  }
  {
    std::lock_guard lock(mu_);
    std::vector<Card> cards;
    cards.reserve(taskArea_.pending.size());
    for (Card card : taskArea_.pending) {
      if (card.Item.ID == id) {
        // A decision made elsewhere first stays on the card with the
        // engine's words; an accepted one is done.
        if (!result->Conflict) continue;
        markDecided(card, *result);
      }
      cards.push_back(std::move(card));
    }
    taskArea_.pending = std::move(cards);
  }
  changed();
  // Comes after the local marks: if this read fails, they are what stays on show.
  RefreshPending(ctx);
  return base::Ok();
}

base::Result<void> State::AnswerQuestion(const base::Context& ctx, const std::string& questionID,
                                         int64_t index, const zibapi::QuestionAnswer& answer) {
  // Counted untrimmed, unlike a reason, because the text is sent as given: 1,999 letters between
  // two blanks make 2,001 and are refused.
  if (base::RuneCount(answer.Text) > kAnswerLimit) {
    return base::Fail(detail::Refusal("cardsAnswerLimit", static_cast<int64_t>(kAnswerLimit)));
  }
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return base::Fail(detail::NotConnected());
  // index only chooses which cards are marked here; the engine gets answer unchanged, so the
  // caller keeps index and answer.Index in step.
  updateCard(questionID, index, markSubmitting);
  base::Result<zibapi::CardResult> result = api->AnswerQuestion(ctx, questionID, answer);
  if (!result) {
    updateCard(questionID, index, markFailed(result.error()));
    return base::Fail(result.error());
  }
  // Capturing result by reference is fine because updateCard runs the change before it returns.
  updateCard(questionID, index, [&result](Card& card) {
    markDecided(card, *result);
    // Any other status is shown by markDecided alone and leaves Answered as the list had it.
    if (result->Status == "answered") card.Item.Answered = true;
  });
  RefreshPending(ctx);
  return base::Ok();
}

}  // namespace kuvo::appstate
