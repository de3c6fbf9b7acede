/*
 * Carries out the basic engine calls by passing each one, with its context and arguments
 * unchanged, to the owned client and returning the client's result or error as it is. It adds no
 * locking, retry or caching.
 */
#include "apps/mac/internal/appstate/api.h"

#include <utility>

#include "apps/mac/internal/zibapi/client/client.h"

namespace kuvo::appstate {

ClientAPI::ClientAPI(std::unique_ptr<zibapi::Client> client) : client_(std::move(client)) {}
// Defined here because unique_ptr needs the complete client type to delete it, and client.h is
// included in this file and not in api.h.
ClientAPI::~ClientAPI() = default;

base::Result<zibapi::MeResponse> ClientAPI::Me(const base::Context& ctx) {
  return client_->Me(ctx);
}

base::Error ClientAPI::Events(const base::Context& ctx, const zibapi::EventHandlers& handlers) {
  return client_->Events(ctx, handlers);
}

base::Result<std::vector<zibapi::PendingItem>> ClientAPI::Pending(const base::Context& ctx) {
  return client_->Pending(ctx);
}

base::Result<std::vector<zibapi::Task>> ClientAPI::Tasks(const base::Context& ctx) {
  return client_->Tasks(ctx);
}

base::Result<zibapi::SeatsResponse> ClientAPI::Seats(const base::Context& ctx) {
  return client_->Seats(ctx);
}

base::Result<zibapi::TaskDirsResponse> ClientAPI::TaskDirs(const base::Context& ctx) {
  return client_->TaskDirs(ctx);
}

base::Result<zibapi::PairResponse> ClientAPI::Pair(const base::Context& ctx, std::string_view code,
                                                   std::string_view name) {
  return client_->Pair(ctx, code, name);
}

}  // namespace kuvo::appstate
