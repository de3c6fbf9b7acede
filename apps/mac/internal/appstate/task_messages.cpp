// Local task messages: shown on the task page at once, delivered in the
// background, and dropped when a task detail read after the engine accepted
// them is stored (RefreshTask).

#include <algorithm>
#include <utility>

#include "apps/mac/internal/appstate/action_support.h"
#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/client/client.h"

namespace kuvo::appstate {

// The error is put into words each time a view is made, so a message that failed earlier follows a
// later change of language.
TaskMessage State::viewOf(const taskMessage& message) {
  return TaskMessage{
      .ClientID = message.clientID,
      .Text = message.text,
      .Reply = message.reply,
      .Quote = message.quote,
      .Attachments = message.attachments,
      .At = message.at,
      .Sending = message.sending,
      .Sent = message.sent,
      .Error = Localized(message.err),
  };
}

// The caller holds mu_. With sends at 3, accepted messages numbered 1 to 3 go and number 4 stays,
// because the detail just read may not contain it yet.
void State::dropSentLocked(int64_t task, int64_t sends) {
  std::erase_if(taskArea_.taskMessages, [&](const taskMessage& message) {
    return message.taskID == task && message.sent && message.sentSeq <= sends;
  });
}

// Only records the message, already marked as sending; DeliverTaskMessage has to be called with
// the returned id for it to go out. The check runs first, so a refused message leaves no row.
base::Result<std::string> State::BeginTaskReply(int64_t task, std::string text, std::string reply,
                                                std::string quote,
                                                std::vector<std::string> attachments) {
  if (base::Result<void> check = CheckMessage(text, attachments); !check)
    return base::Fail(check.error());
  base::Result<std::string> clientID = zibapi::NewClientID();
  if (!clientID) return clientID;
  taskMessage message{
      .taskID = task,
      .clientID = *clientID,
      .text = std::move(text),
      .reply = std::move(reply),
      .quote = std::move(quote),
      .attachments = std::move(attachments),
      .at = nowMillis(),
      .sending = true,
  };
  {
    std::lock_guard lock(mu_);
    taskArea_.taskMessages.push_back(std::move(message));
  }
  changed();
  return clientID;
}

// Works in three steps: copy the row under the lock, send without it, then lock again to record
// the outcome. A failure is both kept in the row and returned.
base::Result<void> State::DeliverTaskMessage(const base::Context& ctx,
                                             const std::string& clientID) {
  taskMessage message;
  std::shared_ptr<API> api;
  {
    std::lock_guard lock(mu_);
    auto found = std::ranges::find(taskArea_.taskMessages, clientID, &taskMessage::clientID);
    // An id that is gone, has failed or was already accepted counts as success with nothing to do.
    // A failed row has to pass through RetryTaskMessage, which marks it as sending again.
    if (found == taskArea_.taskMessages.end() || !found->sending || found->sent) return base::Ok();
    message = *found;
    // The copied pointer keeps this client alive through the request, even if the link's client is
    // replaced meanwhile.
    api = linkArea_.api;
  }
  base::Error failure;
  if (api == nullptr) {
    failure = detail::NotConnected();
  } else {
    base::Result<zibapi::TaskMutation> sent =
        api->SendTaskMessage(ctx, message.taskID, message.clientID, message.text, message.reply,
                             message.quote, message.attachments);
    if (!sent) failure = sent.error();
  }
  {
    std::lock_guard lock(mu_);
    // Looked up again because rows may have been added or removed while the lock was free, which
    // makes the earlier iterator unusable.
    auto found = std::ranges::find(taskArea_.taskMessages, clientID, &taskMessage::clientID);
    if (found != taskArea_.taskMessages.end()) {
      found->sending = false;
      if (failure) {
        // Without a client the row says so in words; the describer would
        // only say that something went wrong.
        found->err =
            api == nullptr ? locales::Message("actionNotConnected") : KeepError(kDescribe, failure);
      } else {
        found->sent = true;
        // Each accepted message takes a higher number than those before it, so a refresh that
        // passes an older count to dropSentLocked leaves this row in place.
        found->sentSeq = ++taskArea_.taskSends;
      }
    }
  }
  changed();
  if (failure) return base::Fail(failure);
  // An accepted row stays visible until a refresh drops it, so the delivery starts one itself and
  // returns without waiting for it.
  spawn("task message refresh", [this, ctx, task = message.taskID] {
    RefreshTask(ctx, task);
    RefreshTasks(ctx);
  });
  return base::Ok();
}

base::Result<void> State::RetryTaskMessage(const base::Context& ctx, const std::string& clientID) {
  {
    std::lock_guard lock(mu_);
    auto found = std::ranges::find(taskArea_.taskMessages, clientID, &taskMessage::clientID);
    // A kept error is what marks a failed row: one on its way or accepted has none.
    if (found == taskArea_.taskMessages.end() || found->err.empty()) return base::Ok();
    const int64_t task = found->taskID;
    const bool busy = std::ranges::any_of(taskArea_.taskMessages, [task](const taskMessage& other) {
      return other.taskID == task && other.sending;
    });
    // The error is left as it was, so the same message can be retried once the other has finished.
    if (busy) return base::Ok();
    found->err.clear();
    // Set under the same lock as the busy check, so of two retries for one task the second finds
    // the first sending.
    found->sending = true;
  }
  changed();
  return DeliverTaskMessage(ctx, clientID);
}

std::optional<TaskMessage> State::DiscardTaskMessage(const std::string& clientID) {
  TaskMessage view;
  {
    std::lock_guard lock(mu_);
    auto found = std::ranges::find(taskArea_.taskMessages, clientID, &taskMessage::clientID);
    if (found == taskArea_.taskMessages.end() || found->err.empty()) return std::nullopt;
    // The view is made before the erase, which destroys the row that found points to.
    view = viewOf(*found);
    taskArea_.taskMessages.erase(found);
  }
  changed();
  return view;
}

std::vector<TaskMessage> State::TaskMessages(int64_t task) const {
  std::vector<TaskMessage> views;
  std::lock_guard lock(mu_);
  for (const taskMessage& message : taskArea_.taskMessages) {
    if (message.taskID == task) views.push_back(viewOf(message));
  }
  return views;
}

// Both areas are read under one hold of the lock, so the two lists show the same moment. Rows
// still sending are left out of the task texts.
State::UnsentTexts State::Unsent() const {
  UnsentTexts unsent;
  std::lock_guard lock(mu_);
  for (const Outgoing& row : chatArea_.outgoing) {
    if (row.Failed) unsent.chat.push_back(row.Text);
  }
  for (const taskMessage& message : taskArea_.taskMessages) {
    if (!message.err.empty()) unsent.tasks.emplace_back(message.taskID, message.text);
  }
  return unsent;
}

// True from BeginTaskReply until the outcome is recorded, and again during a retry.
bool State::TaskSending(int64_t task) const {
  std::lock_guard lock(mu_);
  return std::ranges::any_of(taskArea_.taskMessages, [task](const taskMessage& message) {
    return message.taskID == task && message.sending;
  });
}

}  // namespace kuvo::appstate
