// The engine client's feedback and account-link operations as the state
// model's API: each passes straight through to zibapi::Client.

#include "apps/mac/internal/appstate/api.h"
#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/records/records_cloud.h"

namespace kuvo::appstate {

// The outcome is free text and isn't checked against a list here.
base::Result<void> ClientAPI::SettleFeedback(const base::Context& ctx, int64_t draft,
                                             std::string_view outcome) {
  return client_->SettleFeedback(ctx, draft, outcome);
}

// An empty vector is a success and differs from a failed result, so callers should test the result
// before its contents.
base::Result<std::vector<zibapi::CloudPending>> ClientAPI::CloudPending(const base::Context& ctx) {
  return client_->CloudPending(ctx);
}

// A refusal uses this same call with allow set to false.
base::Result<void> ClientAPI::CloudAllow(const base::Context& ctx, std::string_view device,
                                         bool allow) {
  return client_->CloudAllow(ctx, device, allow);
}

// This has its own client call and doesn't go through CloudUsers with a fixed flag, though both
// give the same type.
base::Result<zibapi::CloudUsers> ClientAPI::CloudUsersLast(const base::Context& ctx) {
  return client_->CloudUsersLast(ctx);
}

base::Result<zibapi::CloudUsers> ClientAPI::CloudUsers(const base::Context& ctx, bool fresh) {
  return client_->CloudUsers(ctx, fresh);
}

}  // namespace kuvo::appstate
