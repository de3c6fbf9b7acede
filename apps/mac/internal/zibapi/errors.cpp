/*
 * Builds the text of a failure from its fields and binds text and fields into one base::Error, so
 * that callers can print it or take the typed payload back out.
 */
#include "apps/mac/internal/zibapi/errors.h"

#include <fmt/format.h>

#include <utility>

namespace kuvo::zibapi {

std::string Error::Text() const {
  if (Code.empty()) return fmt::format("zibapi: server returned {}", Status);
  return fmt::format("zibapi: server returned {} {}", Status, Code);
}

base::Error NewEngineError(Error engine) {
  // The text is taken first, because the move below may leave `engine` without its Code.
  std::string text = engine.Text();
  return base::Error::WithPayload(std::move(engine), std::move(text));
}

std::string AccountError::Text() const { return Message.empty() ? Code : Message; }

base::Error NewAccountError(AccountError account) {
  std::string text = account.Text();
  return base::Error::WithPayload(std::move(account), std::move(text));
}

base::Error NewTransportError(base::Error cause) {
  std::string text = "zibapi: request failed: " + cause.Message();
  return base::Error::WithPayload(TransportError{cause}, std::move(text), cause);
}

}  // namespace kuvo::zibapi
