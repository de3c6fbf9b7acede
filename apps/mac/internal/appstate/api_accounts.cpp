// The engine client's AI-account operations as the state model's API: each
// passes straight through to zibapi::Client.

#include "apps/mac/internal/appstate/api.h"
#include "apps/mac/internal/zibapi/client/client.h"

namespace kuvo::appstate {

base::Result<zibapi::AccountsResponse> ClientAPI::Accounts(const base::Context& ctx) {
  return client_->Accounts(ctx);
}

// A successful result carries the client's string unchanged, and a failure carries the client's
// error unchanged.
base::Result<std::string> ClientAPI::AddAccount(const base::Context& ctx,
                                                const zibapi::NewAccount& account) {
  return client_->AddAccount(ctx, account);
}

// Both arguments are string views, so calling this with the label before the name would still
// compile.
base::Result<void> ClientAPI::RenameAccount(const base::Context& ctx, std::string_view name,
                                            std::string_view label) {
  return client_->RenameAccount(ctx, name, label);
}

// The action text is not checked here: an empty or unknown one reaches the client as given, and
// any refusal comes back in the result.
base::Result<void> ClientAPI::AccountAction(const base::Context& ctx, std::string_view name,
                                            std::string_view action) {
  return client_->AccountAction(ctx, name, action);
}

base::Result<void> ClientAPI::InstallDispatch(const base::Context& ctx) {
  return client_->InstallDispatch(ctx);
}

}  // namespace kuvo::appstate
