// The main chat and the cards that wait for the user: history, sending,
// pending items, approvals, questions, the composer's suggestion and the
// engine's status.

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_json.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_support.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_pending.h"

namespace kuvo::zibapi {

namespace {

using detail::invalidRequest;
using detail::malformedResponse;

// The largest page a caller may ask for: 100 passes and 101 is refused.
constexpr int64_t kMaxHistoryLimit = 100;
// Shared by approval and question ids. Both are put into the path without escaping, so the length
// and hex check must come before the path is built.
constexpr size_t kCardIDLength = 32;

// A 409 to an answer: the card was settled elsewhere, or an attached file can
// no longer be sent.
base::Result<CardResult> cardConflict(std::string_view body) {
  // The error code is read first because an attachment conflict is a failure of the answer, not a
  // card result, and must not be judged by whether it has a status.
  base::Result<std::string> code = detail::replyText(body, "error");
  if (!code) return base::Fail(code.error());
  if (*code == "attachment") return base::Fail(ErrAttachmentGone());
  base::Result<std::string> status = detail::replyText(body, "status");
  if (!status) return base::Fail(status.error());
  // An absent status reads as an empty string, so this test catches a missing, null or empty one.
  if (status->empty()) return base::Fail(malformedResponse("decided reply has no status"));
  base::Result<std::string> text = detail::replyText(body, "text");
  if (!text) return base::Fail(text.error());
  // Conflict tells the caller that the status was not set by this answer. Text may be empty, since
  // a reply without it is accepted.
  return CardResult{.Status = std::move(*status), .Text = std::move(*text), .Conflict = true};
}

// Sends an answer to a card and reads its status; `missingStatus` is the
// detail of a reply without one.
base::Result<CardResult> answerCard(const Client& client, const base::Context& ctx,
                                    const std::string& path, const std::string& body,
                                    std::string_view missingStatus) {
  // 409 is accepted so that perform returns its body, which cardConflict needs in order to tell a
  // settled card from a lost attachment.
  base::Result<detail::Reply> reply =
      detail::perform(client, ctx, "POST", path, &body, {.acceptedStatuses = {detail::kConflict}});
  if (!reply) return base::Fail(reply.error());
  if (reply->status == detail::kConflict) return cardConflict(reply->body);
  base::Result<std::string> status = detail::replyText(reply->body, "status");
  if (!status) return base::Fail(status.error());
  if (status->empty()) return base::Fail(malformedResponse(missingStatus));
  // Only the status is taken from a plain success; Text and Conflict keep their defaults.
  return CardResult{.Status = std::move(*status)};
}

base::Result<CardResult> answerApproval(const Client& client, const base::Context& ctx,
                                        std::string_view approvalID, std::string_view decision,
                                        std::string_view reason) {
  // Checked before anything is encoded or sent, so a bad id costs no request.
  if (!detail::isLowerHex(approvalID, kCardIDLength)) {
    return base::Fail(invalidRequest("approval id must be 32 lower-case hex digits"));
  }
  base::Result<std::string> body = EncodeRecord(
      ApprovalAnswer{.Decision = std::string(decision), .Reason = std::string(reason)});
  if (!body) return base::Fail(invalidRequest(body.error().Message()));
  return answerCard(client, ctx, "/api/approvals/" + std::string(approvalID), *body,
                    "approval reply has no status");
}

base::Result<std::string> sendChat(const Client& client, const base::Context& ctx,
                                   const base::Json& request) {
  // The body is encoded once, before perform, so any repeat made under busyRetry would carry the
  // same clientId.
  base::Result<std::string> body = detail::encodeBody(request);
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(client, ctx, "POST", "/api/messages", &*body, {.busyRetry = true});
  if (!reply) return base::Fail(reply.error());
  base::Result<SendResponse> sent = detail::decode<SendResponse>(reply->body);
  if (!sent) return base::Fail(sent.error());
  // The request id is this call's whole result, so a reply that decodes but lacks one is reported
  // as malformed instead of returning an empty id.
  if (sent->RequestID.empty())
    return base::Fail(malformedResponse("message reply has no requestId"));
  return std::move(sent->RequestID);
}

}  // namespace

base::Result<HistoryPage> Client::History(const base::Context& ctx, int64_t before,
                                          int64_t limit) const {
  // Zero is allowed for both values and means the parameter is left out of the query; negative
  // values are refused.
  if (before < 0 || limit < 0 || limit > kMaxHistoryLimit) {
    return base::Fail(invalidRequest("history before or limit out of range"));
  }
  std::string query;
  if (before > 0) query = "before=" + std::to_string(before);
  // With before 40 and limit 20 the query is "before=40&limit=20"; with limit alone it is
  // "limit=20". The inner parentheses build a std::string first, since the conditional yields a
  // plain character pointer and two pointers cannot be added.
  if (limit > 0) query += (query.empty() ? "" : "&") + ("limit=" + std::to_string(limit));
  const std::string path = query.empty() ? "/api/history" : "/api/history?" + query;
  return detail::getRecord<HistoryPage>(*this, ctx, path);
}

base::Result<std::string> Client::SendMessage(const base::Context& ctx, std::string_view clientID,
                                              std::string_view text,
                                              std::span<const std::string> attachments) const {
  if (!detail::validClientID(clientID)) {
    return base::Fail(invalidRequest("clientId must be a lower-case UUID v4"));
  }
  if (!detail::validAttachments(attachments))
    return base::Fail(invalidRequest("invalid attachments"));
  // A braced list of pairs that each start with a string becomes a JSON object, not an array of
  // arrays.
  base::Json request = {{"clientId", clientID}, {"text", text}};
  // Without attachments the key is left out altogether rather than sent as an empty list.
  if (!attachments.empty()) {
    request["attachments"] = std::vector<std::string>(attachments.begin(), attachments.end());
  }
  return sendChat(*this, ctx, request);
}

base::Result<std::string> Client::SendHandoff(const base::Context& ctx, std::string_view clientID,
                                              std::string_view text, int64_t task,
                                              std::string_view ref) const {
  if (!detail::validClientID(clientID)) {
    return base::Fail(invalidRequest("clientId must be a lower-case UUID v4"));
  }
  base::Json request = {{"clientId", clientID}, {"text", text}};
  // Adds a nested object beside the text: task 7 and ref "r" give "handoff":{"task":7,"ref":"r"}.
  // The rest of the request has the same shape as in SendMessage, so both share sendChat.
  request["handoff"] = {{"task", task}, {"ref", ref}};
  return sendChat(*this, ctx, request);
}

base::Result<std::vector<PendingItem>> Client::Pending(const base::Context& ctx) const {
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "GET", "/api/pending", nullptr, {});
  if (!reply) return base::Fail(reply.error());
  base::Result<PendingList> list = detail::decode<PendingList>(reply->body);
  if (!list) return base::Fail(list.error());
  // A list without items becomes an empty vector, so callers need not tell "none" from "not
  // given". Moving Items lets value_or move the vector out instead of copying it.
  return std::move(list->Items).value_or(std::vector<PendingItem>());
}

base::Result<CardResult> Client::Approve(const base::Context& ctx,
                                         std::string_view approvalID) const {
  // An approval carries no reason, so an empty one is passed to the path shared with Reject.
  return answerApproval(*this, ctx, approvalID, "approve", "");
}

base::Result<CardResult> Client::Reject(const base::Context& ctx, std::string_view approvalID,
                                        std::string_view reason) const {
  return answerApproval(*this, ctx, approvalID, "reject", reason);
}

base::Result<CardResult> Client::AnswerQuestion(const base::Context& ctx,
                                                std::string_view questionID,
                                                const QuestionAnswer& answer) const {
  if (!detail::isLowerHex(questionID, kCardIDLength)) {
    return base::Fail(invalidRequest("question id must be 32 lower-case hex digits"));
  }
  base::Result<std::string> body = EncodeRecord(answer);
  // An answer that cannot be encoded is the caller's error, so it is reported as ErrInvalidRequest
  // before any request goes out.
  if (!body) return base::Fail(invalidRequest(body.error().Message()));
  return answerCard(*this, ctx, "/api/questions/" + std::string(questionID), *body,
                    "question reply has no status");
}

base::Result<std::string> Client::Suggest(const base::Context& ctx, std::string_view text) const {
  base::Result<std::string> body = detail::encodeBody({{"text", text}});
  if (!body) return base::Fail(body.error());
  // 503 is accepted here so that an engine with no suggestion to give does not surface as an
  // error.
  base::Result<detail::Reply> reply = detail::perform(*this, ctx, "POST", "/api/suggest", &*body,
                                                      {.acceptedStatuses = {detail::kUnavailable}});
  if (!reply) return base::Fail(reply.error());
  // Returns before the body is read, so a 503 may carry any content. The empty string is also what
  // a reply without "suffix" gives, so callers see both as no suggestion.
  if (reply->status == detail::kUnavailable) return std::string();
  return detail::replyText(reply->body, "suffix");
}

base::Result<std::string> Client::Status(const base::Context& ctx) const {
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "GET", "/api/status", nullptr, {});
  if (!reply) return base::Fail(reply.error());
  // CheckJSON tests true when the text is bad, the reverse of the Result tests around it. The body
  // is only checked, not decoded, and the caller gets its exact text.
  if (base::CheckJSON(reply->body)) return base::Fail(malformedResponse("status is not JSON"));
  return std::move(reply->body);
}

}  // namespace kuvo::zibapi
