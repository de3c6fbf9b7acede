/*
 * Wraps a service refusal in a base::Error that keeps it as payload, and reads it back for callers
 * and for display. Code and Describe find the payload with base::As, and Describe turns its code
 * into a localized message.
 */
#include "apps/mac/internal/cloud/errors.h"

#include <fmt/format.h>

#include "apps/mac/locales/deferred.h"
#include "base/context.h"

namespace kuvo::cloud {

std::string Error::Text() const { return fmt::format("cloud: {} {}", Status, Code); }

base::Error NewError(Error refusal) {
  // Built before refusal is moved from, because the order in which call arguments are evaluated is
  // not fixed.
  std::string text = refusal.Text();
  return base::Error::WithPayload(std::move(refusal), std::move(text));
}

std::string Code(const base::Error& err) {
  const Error* refusal = base::As<Error>(err);
  return refusal ? refusal->Code : std::string();
}

std::string Describe(const base::Error& err) {
  if (!err) return {};
  auto text = [](std::string_view key) { return locales::Text(locales::Message(key)); };
  // Tested before the payload, so a match here wins even if err also carries a refusal.
  if (base::Is(err, ErrNoAnswer())) return text("cloudNodesUnreachable");
  if (base::Is(err, base::ErrCanceled())) return text("cloudCanceled");
  const Error* refusal = base::As<Error>(err);
  if (!refusal) return locales::Text(locales::Message("cloudUnexpectedError", err.Message()));
  const std::string& code = refusal->Code;
  if (code == "method" || code == "not-found") return text("cloudMethodUnsupported");
  if (code == "invalid") return text("cloudInvalidInput");
  if (code == "revoked" || code == "unauthorized") return text("cloudMacRemoved");
  if (code == "bad-code") return text("cloudBadCode");
  if (code == "provider") return text("cloudProviderFailed");
  if (code == "starting") return text("cloudStarting");
  if (code == "flow-gone") return text("cloudFlowExpired");
  if (code == "key-revoked") return text("cloudKeyRevoked");
  if (code == "rate-limited") return text("cloudRateLimited");
  if (code == "invite-required") return text("cloudInviteRequired");
  if (code == "account-disabled") return text("cloudAccountDisabled");
  // Codes without a message of their own end here: status 418 with an unlisted code passes 418 to
  // the message.
  return locales::Text(locales::Message("cloudServerRefused", int64_t{refusal->Status}));
}

}  // namespace kuvo::cloud
