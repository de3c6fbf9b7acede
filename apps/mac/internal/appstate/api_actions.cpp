// The engine client's chat, task, card and search operations as the state
// model's API: each passes straight through to zibapi::Client.

#include "apps/mac/internal/appstate/api.h"
#include "apps/mac/internal/zibapi/client/client.h"

namespace kuvo::appstate {

// Both numbers go on without a range check, so History(ctx, 0, 50) becomes client_->History(ctx,
// 0, 50), and a negative limit would be forwarded too.
base::Result<zibapi::HistoryPage> ClientAPI::History(const base::Context& ctx, int64_t before,
                                                     int64_t limit) {
  return client_->History(ctx, before, limit);
}

// The span refers to strings the caller owns, so they must stay alive until the call returns. An
// empty span is forwarded like any other.
base::Result<std::string> ClientAPI::SendMessage(const base::Context& ctx,
                                                 std::string_view clientID, std::string_view text,
                                                 std::span<const std::string> attachments) {
  return client_->SendMessage(ctx, clientID, text, attachments);
}

// Unlike SendMessage, this takes a task number and a ref and has no way to carry attachments.
base::Result<std::string> ClientAPI::SendHandoff(const base::Context& ctx,
                                                 std::string_view clientID, std::string_view text,
                                                 int64_t task, std::string_view ref) {
  return client_->SendHandoff(ctx, clientID, text, task, ref);
}

// The path comes before the name here, while UploadBytes takes the name first. Both calls take two
// string views, so the compiler won't notice a mix-up.
base::Result<zibapi::Attachment> ClientAPI::UploadFile(const base::Context& ctx,
                                                       std::string_view path,
                                                       std::string_view name) {
  return client_->UploadFile(ctx, path, name);
}

// The view carries its own length, so zero bytes inside the data don't end it early.
base::Result<zibapi::Attachment> ClientAPI::UploadBytes(const base::Context& ctx,
                                                        std::string_view name,
                                                        std::string_view bytes) {
  return client_->UploadBytes(ctx, name, bytes);
}

// The result owns its string, so it stays valid after the buffer behind id is gone.
base::Result<std::string> ClientAPI::DownloadAttachment(const base::Context& ctx,
                                                        std::string_view id) {
  return client_->DownloadAttachment(ctx, id);
}

// The index is a plain int and isn't range-checked here, so a negative value reaches the client.
base::Result<std::string> ClientAPI::SessionImage(const base::Context& ctx,
                                                  std::string_view session, std::string_view name,
                                                  int index) {
  return client_->SessionImage(ctx, session, name, index);
}

// Both numbers have the same type, so the order matters: the task first, then from.
base::Result<std::string> ClientAPI::TaskReply(const base::Context& ctx, int64_t task,
                                               int64_t from) {
  return client_->TaskReply(ctx, task, from);
}

base::Result<void> ClientAPI::MarkTaskSeen(const base::Context& ctx, int64_t task,
                                           std::string_view report) {
  return client_->MarkTaskSeen(ctx, task, report);
}

// The request is passed by reference without a look at its fields, so nothing is filled in or
// rejected at this level. Success gives a bare int64_t.
base::Result<int64_t> ClientAPI::CreateTask(const base::Context& ctx,
                                            const zibapi::CreateTaskRequest& request) {
  return client_->CreateTask(ctx, request);
}

// The action is free text and is forwarded unchecked. StopTask and CloseTask don't go through here
// with a fixed action; they have client calls of their own, so a change made here won't affect
// them.
base::Result<zibapi::TaskMutation> ClientAPI::TaskAction(const base::Context& ctx, int64_t task,
                                                         std::string_view action) {
  return client_->TaskAction(ctx, task, action);
}

base::Result<zibapi::TaskMutation> ClientAPI::StopTask(const base::Context& ctx, int64_t task) {
  return client_->StopTask(ctx, task);
}

base::Result<zibapi::TaskMutation> ClientAPI::CloseTask(const base::Context& ctx, int64_t task) {
  return client_->CloseTask(ctx, task);
}

// The order is seat, effort, model, whereas SetSeatModel takes seat, model, effort. All three are
// string views, so arguments copied from one call to the other compile with model and effort
// exchanged.
base::Result<zibapi::TaskSeatSwitched> ClientAPI::SwitchTaskSeat(const base::Context& ctx,
                                                                 int64_t task,
                                                                 std::string_view seat,
                                                                 std::string_view effort,
                                                                 std::string_view model) {
  return client_->SwitchTaskSeat(ctx, task, seat, effort, model);
}

// Withdraw and SendNow both identify their target by an item number, not a task number, though
// both are int64_t.
base::Result<zibapi::Withdrawn> ClientAPI::Withdraw(const base::Context& ctx, int64_t item) {
  return client_->Withdraw(ctx, item);
}

base::Result<void> ClientAPI::SendNow(const base::Context& ctx, int64_t item) {
  return client_->SendNow(ctx, item);
}

base::Result<std::string> ClientAPI::Suggest(const base::Context& ctx, std::string_view text) {
  return client_->Suggest(ctx, text);
}

// Four string views follow one another here, in the order clientID, text, reply, quote. Empty ones
// are forwarded too, so a caller without a reply or quote must still hold their places to keep the
// others aligned.
base::Result<zibapi::TaskMutation> ClientAPI::SendTaskMessage(
    const base::Context& ctx, int64_t task, std::string_view clientID, std::string_view text,
    std::string_view reply, std::string_view quote, std::span<const std::string> attachments) {
  return client_->SendTaskMessage(ctx, task, clientID, text, reply, quote, attachments);
}

// The method has the same name as its result type; the zibapi qualifier is what names the type.
base::Result<zibapi::TaskTerminal> ClientAPI::TaskTerminal(const base::Context& ctx, int64_t task) {
  return client_->TaskTerminal(ctx, task);
}

// Approve, Reject and AnswerQuestion share the CardResult type, so a caller can handle their
// outcomes with the same code.
base::Result<zibapi::CardResult> ClientAPI::Approve(const base::Context& ctx,
                                                    std::string_view approvalID) {
  return client_->Approve(ctx, approvalID);
}

// An empty reason isn't refused here; it goes to the client as an empty view.
base::Result<zibapi::CardResult> ClientAPI::Reject(const base::Context& ctx,
                                                   std::string_view approvalID,
                                                   std::string_view reason) {
  return client_->Reject(ctx, approvalID, reason);
}

base::Result<zibapi::CardResult> ClientAPI::AnswerQuestion(const base::Context& ctx,
                                                           std::string_view questionID,
                                                           const zibapi::QuestionAnswer& answer) {
  return client_->AnswerQuestion(ctx, questionID, answer);
}

base::Result<zibapi::AppSearch> ClientAPI::Search(const base::Context& ctx,
                                                  std::string_view query) {
  return client_->Search(ctx, query);
}

// No current state is read first, so repeating the call with the same value reaches the client
// again. LaterTask works the same way.
base::Result<void> ClientAPI::PinTask(const base::Context& ctx, int64_t task, bool on) {
  return client_->PinTask(ctx, task, on);
}

base::Result<void> ClientAPI::LaterTask(const base::Context& ctx, int64_t task, bool on) {
  return client_->LaterTask(ctx, task, on);
}

// The folder is passed as given, with no check that it exists or differs from the present one.
base::Result<zibapi::TaskMoved> ClientAPI::MoveTask(const base::Context& ctx, int64_t task,
                                                    std::string_view folder) {
  return client_->MoveTask(ctx, task, folder);
}

base::Result<zibapi::TaskReopened> ClientAPI::ReopenTask(const base::Context& ctx, int64_t task) {
  return client_->ReopenTask(ctx, task);
}

base::Result<zibapi::TaskLockOptions> ClientAPI::TaskLockOptions(const base::Context& ctx) {
  return client_->TaskLockOptions(ctx);
}

}  // namespace kuvo::appstate
