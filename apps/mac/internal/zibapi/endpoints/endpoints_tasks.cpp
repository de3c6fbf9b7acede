// Tasks: the list, a task's detail, terminal, folders and locks, creating,
// messages, the actions that stop, close, interrupt, go on and reopen, marks
// and moves; and the send queue.

#include <fmt/format.h>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_json.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_support.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::zibapi {

namespace {

using detail::invalidRequest;
using detail::malformedResponse;

// Calls that have nothing to say still send an empty JSON object instead of no body.
constexpr std::string_view kEmptyObject = "{}";

base::Error taskNotPositive() { return invalidRequest("task id must be positive"); }

// A 409 about a task: a reply reference the engine does not know (an engine
// Error 409 "reply"), or a state that does not allow the change ("task-state"
// with the status now).
base::Result<std::string> taskConflict(std::string_view body) {
  base::Result<std::string> code = detail::replyText(body, "error");
  if (!code) return base::Fail(code.error());
  // This case is settled before the status is read, so a "reply" conflict needs no status. It
  // comes out as an error, which leaves the Conflict flag of the results to mean a task state
  // only.
  if (*code == "reply")
    return base::Fail(NewEngineError({.Status = detail::kConflict, .Code = "reply"}));
  base::Result<std::string> status = detail::replyText(body, "status");
  if (!status) return base::Fail(status.error());
  // Both parts are required: "task-state" with status "closed" returns "closed", while an unknown
  // code, or "task-state" with an empty status, is malformed. A returned status is therefore never
  // empty.
  if (*code != "task-state" || status->empty()) {
    return base::Fail(malformedResponse("unexpected task conflict"));
  }
  return status;
}

// Posts one word to the task and reports the status it has afterwards. The action goes into the
// path unescaped, so callers pass fixed words or, like TaskAction, check against a list first.
base::Result<TaskMutation> taskAction(const Client& client, const base::Context& ctx, int64_t task,
                                      std::string_view action) {
  if (task <= 0) return base::Fail(taskNotPositive());
  // A std::string is needed because perform takes a pointer to one, and it must live until the
  // call returns.
  const std::string body(kEmptyObject);
  base::Result<detail::Reply> reply =
      detail::perform(client, ctx, "POST", fmt::format("/api/tasks/{}/{}", task, action), &body,
                      {.acceptedStatuses = {detail::kConflict}});
  if (!reply) return base::Fail(reply.error());
  if (reply->status == detail::kConflict) {
    base::Result<std::string> status = taskConflict(reply->body);
    if (!status) return base::Fail(status.error());
    // A conflict is a successful result here, not an error: the action was not carried out, and
    // Status tells the state that prevented it. Callers have to look at Conflict before they treat
    // the action as done.
    return TaskMutation{.Status = std::move(*status), .Conflict = true};
  }
  base::Result<std::string> status = detail::replyText(reply->body, "status");
  if (!status) return base::Fail(status.error());
  if (status->empty()) return base::Fail(malformedResponse("task reply has no status"));
  return TaskMutation{.Status = std::move(*status)};
}

// The path word and the JSON key are separate because they can differ: pinning task 5 sends
// {"pinned":true} to /api/tasks/5/pin. Setting and clearing a mark use the same PUT with true or
// false.
base::Result<void> markTask(const Client& client, const base::Context& ctx, int64_t task,
                            std::string_view word, std::string_view key, bool on) {
  if (task <= 0) return base::Fail(invalidRequest("invalid task"));
  base::Result<std::string> body = detail::encodeBody({{key, on}});
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(client, ctx, "PUT", fmt::format("/api/tasks/{}/{}", task, word), &*body,
                      {.acceptedStatuses = {detail::kNoContent}});
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

// Withdrawing or sending a queued message: a 409 means it went in already.
base::Result<detail::Reply> queueCall(const Client& client, const base::Context& ctx,
                                      std::string_view method, const std::string& path,
                                      int64_t item) {
  // The item is passed only for this check. The caller has already formatted it into the path, but
  // nothing is sent when it is zero or negative.
  if (item <= 0) return base::Fail(invalidRequest("queue id must be positive"));
  const std::string body(kEmptyObject);
  base::Result<detail::Reply> reply =
      detail::perform(client, ctx, method, path, &body, {.acceptedStatuses = {detail::kConflict}});
  if (!reply) return reply;
  // The 409 is let through by perform so that it can become this one error; its body is not read.
  if (reply->status == detail::kConflict) return base::Fail(ErrAlreadySent());
  return reply;
}

}  // namespace

base::Result<std::vector<Task>> Client::Tasks(const base::Context& ctx) const {
  base::Result<detail::Reply> reply = detail::perform(*this, ctx, "GET", "/api/tasks", nullptr, {});
  if (!reply) return base::Fail(reply.error());
  base::Result<TaskList> list = detail::decode<TaskList>(reply->body);
  if (!list) return base::Fail(list.error());
  // A reply without a task list gives an empty vector, not an error. The element type is qualified
  // because the method Task hides the record's name here.
  return std::move(list->Tasks).value_or(std::vector<zibapi::Task>());
}

base::Result<TaskDetail> Client::Task(const base::Context& ctx, int64_t task) const {
  if (task <= 0) return base::Fail(taskNotPositive());
  return detail::getRecord<TaskDetail>(*this, ctx, fmt::format("/api/tasks/{}", task));
}

// Always sends from, even when it is 0, whereas TaskReply leaves a zero out. Both refuse negative
// values.
base::Result<TaskDetail> Client::TaskFrom(const base::Context& ctx, int64_t task,
                                          int64_t from) const {
  if (task < 1 || from < 0) return base::Fail(invalidRequest("invalid task"));
  return detail::getRecord<TaskDetail>(*this, ctx,
                                       fmt::format("/api/tasks/{}?from={}", task, from));
}

// Returns the reply text undecoded, for the same addresses that Task and TaskFrom read. A
// malformed record is therefore not noticed here but by whoever decodes the text.
base::Result<std::string> Client::TaskReply(const base::Context& ctx, int64_t task,
                                            int64_t from) const {
  if (task <= 0) return base::Fail(taskNotPositive());
  if (from < 0) return base::Fail(invalidRequest("invalid task"));
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "GET",
                      from > 0 ? fmt::format("/api/tasks/{}?from={}", task, from)
                               : fmt::format("/api/tasks/{}", task),
                      nullptr, {});
  if (!reply) return base::Fail(reply.error());
  return std::move(reply->body);
}

base::Result<TaskTerminal> Client::TaskTerminal(const base::Context& ctx, int64_t task) const {
  if (task <= 0) return base::Fail(taskNotPositive());
  return detail::getRecord<zibapi::TaskTerminal>(*this, ctx,
                                                 fmt::format("/api/tasks/{}/terminal", task));
}

base::Result<TaskDirsResponse> Client::TaskDirs(const base::Context& ctx) const {
  return detail::getRecord<TaskDirsResponse>(*this, ctx, "/api/tasks/dirs");
}

base::Result<TaskLockOptions> Client::TaskLockOptions(const base::Context& ctx) const {
  return detail::getRecord<zibapi::TaskLockOptions>(*this, ctx, "/api/tasks/lock");
}

base::Result<int64_t> Client::CreateTask(const base::Context& ctx,
                                         const CreateTaskRequest& request) const {
  base::Result<std::string> body = EncodeRecord(request);
  // A request that cannot be encoded is the caller's mistake, so it is reported as invalid, with
  // the encoder's message, before anything is sent.
  if (!body) return base::Fail(invalidRequest(body.error().Message()));
  base::Result<detail::Reply> reply = detail::perform(*this, ctx, "POST", "/api/tasks", &*body, {});
  if (!reply) return base::Fail(reply.error());
  base::Result<CreateTaskResponse> created = detail::decode<CreateTaskResponse>(reply->body);
  if (!created) return base::Fail(created.error());
  // The other calls refuse ids of zero or less, so such an id could not be used for anything later
  // and is treated as a broken reply.
  if (created->ID <= 0) return base::Fail(malformedResponse("task reply has no id"));
  return created->ID;
}

base::Result<void> Client::MarkTaskSeen(const base::Context& ctx, int64_t task,
                                        std::string_view report) const {
  // Names the report that was seen, not just the task, so an empty report is refused along with a
  // bad id.
  if (task <= 0 || report.empty()) return base::Fail(invalidRequest("invalid task report"));
  base::Result<std::string> body = detail::encodeBody({{"report", report}});
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "POST", fmt::format("/api/tasks/{}/seen", task), &*body,
                      {.acceptedStatuses = {detail::kNoContent}});
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

// The result has two shapes. When the message is taken, RequestID is filled and Status stays
// empty; on a task-state conflict, Status is filled and Conflict is true. A conflict over the
// reply reference comes back as an error instead.
base::Result<TaskMutation> Client::SendTaskMessage(const base::Context& ctx, int64_t task,
                                                   std::string_view clientID, std::string_view text,
                                                   std::string_view reply, std::string_view quote,
                                                   std::span<const std::string> attachments) const {
  if (!detail::validClientID(clientID)) {
    return base::Fail(invalidRequest("clientId must be a lower-case UUID v4"));
  }
  if (!detail::validAttachments(attachments))
    return base::Fail(invalidRequest("invalid attachments"));
  if (task <= 0) return base::Fail(taskNotPositive());
  base::Json request = {{"clientId", clientID}, {"text", text}};
  // Attachments, reply and quote are optional, and each is left out when empty. The text is always
  // sent, even when empty, and is not checked here. The span is copied into a vector to give the
  // JSON value a container of its own.
  if (!attachments.empty()) {
    request["attachments"] = std::vector<std::string>(attachments.begin(), attachments.end());
  }
  if (!reply.empty()) request["reply"] = reply;
  if (!quote.empty()) request["quote"] = quote;
  base::Result<std::string> body = detail::encodeBody(request);
  if (!body) return base::Fail(body.error());
  // The only call among the task methods that sets busyRetry. The body is encoded once, before the
  // call, and clientId is part of it; making a new id for each attempt would lose the link between
  // them.
  base::Result<detail::Reply> answer =
      detail::perform(*this, ctx, "POST", fmt::format("/api/tasks/{}/messages", task), &*body,
                      {.acceptedStatuses = {detail::kConflict}, .busyRetry = true});
  if (!answer) return base::Fail(answer.error());
  if (answer->status == detail::kConflict) {
    base::Result<std::string> status = taskConflict(answer->body);
    if (!status) return base::Fail(status.error());
    return TaskMutation{.Status = std::move(*status), .Conflict = true};
  }
  base::Result<SendResponse> sent = detail::decode<SendResponse>(answer->body);
  if (!sent) return base::Fail(sent.error());
  // Without a requestId the caller could not connect the message with what the engine does with
  // it, so a reply lacking one is an error even though the message may have been accepted.
  if (sent->RequestID.empty()) {
    return base::Fail(malformedResponse("task message reply has no requestId"));
  }
  return TaskMutation{.RequestID = std::move(sent->RequestID)};
}

base::Result<TaskMutation> Client::StopTask(const base::Context& ctx, int64_t task) const {
  return taskAction(*this, ctx, task, "stop");
}

base::Result<TaskMutation> Client::CloseTask(const base::Context& ctx, int64_t task) const {
  return taskAction(*this, ctx, task, "close");
}

base::Result<TaskMutation> Client::InterruptTask(const base::Context& ctx, int64_t task) const {
  return taskAction(*this, ctx, task, "interrupt");
}

// The open form of the actions, limited to two words because the action becomes part of the path.
// "stop" and "close" are refused here and have methods of their own.
base::Result<TaskMutation> Client::TaskAction(const base::Context& ctx, int64_t task,
                                              std::string_view action) const {
  if (action != "interrupt" && action != "go") {
    return base::Fail(invalidRequest("unknown task action"));
  }
  return taskAction(*this, ctx, task, action);
}

// Follows taskAction in its request and its handling of a 409, but reads more from a successful
// reply and so cannot share the helper.
base::Result<TaskReopened> Client::ReopenTask(const base::Context& ctx, int64_t task) const {
  if (task <= 0) return base::Fail(taskNotPositive());
  const std::string body(kEmptyObject);
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "POST", fmt::format("/api/tasks/{}/reopen", task), &body,
                      {.acceptedStatuses = {detail::kConflict}});
  if (!reply) return base::Fail(reply.error());
  if (reply->status == detail::kConflict) {
    base::Result<std::string> status = taskConflict(reply->body);
    if (!status) return base::Fail(status.error());
    return TaskReopened{.Status = std::move(*status), .Conflict = true};
  }
  base::Result<std::string> status = detail::replyText(reply->body, "status");
  if (!status) return base::Fail(status.error());
  // Resumed has three outcomes: true, false, or no value when the reply does not say. Callers
  // should not read a missing value as false.
  base::Result<std::optional<bool>> resumed = detail::replyOptionalFlag(reply->body, "resumed");
  if (!resumed) return base::Fail(resumed.error());
  base::Result<std::string> note = detail::replyText(reply->body, "note");
  if (!note) return base::Fail(note.error());
  // Only the status is required to be non-empty; an empty note is passed on as it is.
  if (status->empty()) return base::Fail(malformedResponse("task reply has no status"));
  return TaskReopened{.Status = std::move(*status), .Resumed = *resumed, .Note = std::move(*note)};
}

base::Result<void> Client::PinTask(const base::Context& ctx, int64_t task, bool on) const {
  return markTask(*this, ctx, task, "pin", "pinned", on);
}

// Here the path word and the key are the same, unlike for pinning.
base::Result<void> Client::LaterTask(const base::Context& ctx, int64_t task, bool on) const {
  return markTask(*this, ctx, task, "later", "later", on);
}

base::Result<TaskSeatSwitched> Client::SwitchTaskSeat(const base::Context& ctx, int64_t task,
                                                      std::string_view seat,
                                                      std::string_view effort,
                                                      std::string_view model) const {
  base::Json request = {{"seat", seat}};
  // Effort and model are sent only when given, so an empty argument means that the request does
  // not mention the setting, not that it should be cleared.
  if (!effort.empty()) request["effort"] = effort;
  if (!model.empty()) request["model"] = model;
  base::Result<std::string> body = detail::encodeBody(request);
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "PUT", fmt::format("/api/tasks/{}/seat", task), &*body, {});
  if (!reply) return base::Fail(reply.error());
  return detail::decode<TaskSeatSwitched>(reply->body);
}

// The folder is sent as "cwd" exactly as given, without trimming or a local check. The result is
// the engine's own record of the move.
base::Result<TaskMoved> Client::MoveTask(const base::Context& ctx, int64_t task,
                                         std::string_view folder) const {
  base::Result<std::string> body = detail::encodeBody({{"cwd", folder}});
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "PUT", fmt::format("/api/tasks/{}/cwd", task), &*body, {});
  if (!reply) return base::Fail(reply.error());
  return detail::decode<TaskMoved>(reply->body);
}

// An item that has already gone in gives ErrAlreadySent through queueCall. Callers should handle
// that apart from other failures, since the message can no longer be taken back.
base::Result<Withdrawn> Client::Withdraw(const base::Context& ctx, int64_t item) const {
  base::Result<detail::Reply> reply =
      queueCall(*this, ctx, "DELETE", fmt::format("/api/queue/{}", item), item);
  if (!reply) return base::Fail(reply.error());
  return detail::decode<Withdrawn>(reply->body);
}

// Success carries no data, so the reply's body is dropped. ErrAlreadySent here means that the
// message went in before this call, which a caller may well treat as the wanted outcome.
base::Result<void> Client::SendNow(const base::Context& ctx, int64_t item) const {
  base::Result<detail::Reply> reply =
      queueCall(*this, ctx, "POST", fmt::format("/api/queue/{}/now", item), item);
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

}  // namespace kuvo::zibapi
