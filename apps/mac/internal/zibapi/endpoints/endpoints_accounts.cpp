// The AI accounts the engine uses, and the install of its dispatch program.

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_json.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_support.h"
#include "apps/mac/internal/zibapi/records/records_accounts.h"

namespace kuvo::zibapi {

namespace {

// The shared call of the account operations: 400, 404 and 409 are the
// engine's refusals of the change, told as an AccountError.
base::Result<std::string> accountCall(const Client& client, const base::Context& ctx,
                                      std::string_view method, const std::string& path,
                                      const std::string* body) {
  // The refusal statuses are listed as accepted so that perform hands back the reply with its
  // body, from which the refusal's code and message are read below.
  base::Result<detail::Reply> reply =
      detail::perform(client, ctx, method, path, body,
                      {.acceptedStatuses = {detail::kAccepted, detail::kBadRequest,
                                            detail::kNotFound, detail::kConflict}});
  if (!reply) return base::Fail(reply.error());
  // 202 and the other successes lie below 400 and return their body; 400, 404 and 409 fall through
  // to the refusal.
  if (reply->status < detail::kBadRequest) return std::move(reply->body);
  AccountError refusal;
  base::Result<std::string> code = detail::replyText(reply->body, "error");
  base::Result<std::string> message = detail::replyText(reply->body, "message");
  // The two fields are filled together or not at all. A refusal whose body cannot be read is still
  // an AccountError, with the fields left at their defaults, rather than ErrMalformedResponse.
  if (code && message) {
    refusal.Code = std::move(*code);
    refusal.Message = std::move(*message);
  }
  return base::Fail(NewAccountError(std::move(refusal)));
}

std::string accountPath(std::string_view name) {
  // The name is escaped as one segment, so "a/b" gives "/api/accounts/a%2Fb" and callers can
  // append "/rename" or an action after it.
  return "/api/accounts/" + detail::pathEscape(name);
}

}  // namespace

base::Result<AccountsResponse> Client::Accounts(const base::Context& ctx) const {
  base::Result<std::string> reply = accountCall(*this, ctx, "GET", "/api/accounts", nullptr);
  if (!reply) return base::Fail(reply.error());
  return detail::decode<AccountsResponse>(*reply);
}

base::Result<std::string> Client::AddAccount(const base::Context& ctx,
                                             const NewAccount& account) const {
  base::Result<std::string> body = EncodeRecord(account);
  // EncodeRecord has its own error, so it is wrapped here to give callers the same
  // ErrInvalidRequest that encodeBody yields.
  if (!body) return base::Fail(detail::invalidRequest(body.error().Message()));
  base::Result<std::string> reply = accountCall(*this, ctx, "POST", "/api/accounts", &*body);
  if (!reply) return base::Fail(reply.error());
  // A reply without a name gives an empty string, not an error.
  return detail::replyText(*reply, "name");
}

base::Result<void> Client::RenameAccount(const base::Context& ctx, std::string_view name,
                                         std::string_view label) const {
  base::Result<std::string> body = detail::encodeBody({{"label", label}});
  if (!body) return base::Fail(body.error());
  base::Result<std::string> reply =
      accountCall(*this, ctx, "POST", accountPath(name) + "/rename", &*body);
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

base::Result<void> Client::AccountAction(const base::Context& ctx, std::string_view name,
                                         std::string_view action) const {
  // Starts as a failure, so an action that matches neither branch below returns
  // ErrUnknownAccountAction and no request is sent.
  base::Result<std::string> reply = base::Fail(ErrUnknownAccountAction());
  if (action == "remove") {
    reply = accountCall(*this, ctx, "DELETE", accountPath(name), nullptr);
  } else if (action == "enable" || action == "disable" || action == "login") {
    // The action goes into the path unescaped; that works because only the three literals tested
    // above reach this line.
    reply = accountCall(*this, ctx, "POST", accountPath(name) + "/" + std::string(action), nullptr);
  }
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

base::Result<void> Client::InstallDispatch(const base::Context& ctx) const {
  // Sends an empty JSON object, which differs from passing nullptr for no body. The string is
  // named because accountCall takes a pointer to it.
  const std::string body = "{}";
  base::Result<std::string> reply = accountCall(*this, ctx, "POST", "/api/dispatch/install", &body);
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

}  // namespace kuvo::zibapi
