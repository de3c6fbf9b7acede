/*
 * Forwards the relay lookup to the client; a successful result may hold no RelayInfo.
 */
#include "apps/mac/internal/appstate/api.h"
#include "apps/mac/internal/zibapi/client/client.h"

namespace kuvo::appstate {

base::Result<std::optional<zibapi::RelayInfo>> ClientAPI::Relay(const base::Context& ctx) {
  return client_->Relay(ctx);
}

}  // namespace kuvo::appstate
