// The engine client's session, seat-status and agent-team operations as the
// state model's API: each passes straight through to zibapi::Client.

#include "apps/mac/internal/appstate/api.h"
#include "apps/mac/internal/zibapi/client/client.h"

namespace kuvo::appstate {

// Sessions takes no session name and gives one response for the lot, while Session below asks for
// a single one by name.
base::Result<zibapi::SessionsResponse> ClientAPI::Sessions(const base::Context& ctx) {
  return client_->Sessions(ctx);
}

base::Result<zibapi::OwnerSession> ClientAPI::Session(const base::Context& ctx,
                                                      std::string_view session) {
  return client_->Session(ctx, session);
}

// The since value goes on as given; it isn't compared with the clock or with an earlier call.
base::Result<void> ClientAPI::MarkSessionSeen(const base::Context& ctx, std::string_view session,
                                              int64_t since) {
  return client_->MarkSessionSeen(ctx, session, since);
}

// The etag is forwarded even when empty, and nothing is cached here, so the caller has to keep the
// etag between calls.
base::Result<zibapi::SessionMessages> ClientAPI::SessionMessages(const base::Context& ctx,
                                                                 std::string_view session,
                                                                 std::string_view etag) {
  return client_->SessionMessages(ctx, session, etag);
}

base::Result<zibapi::SeatStatusResponse> ClientAPI::SeatStatus(const base::Context& ctx) {
  return client_->SeatStatus(ctx);
}

base::Result<void> ClientAPI::SetSeatRoles(const base::Context& ctx,
                                           const zibapi::SeatRoles& roles) {
  return client_->SetSeatRoles(ctx, roles);
}

// The order is seat, model, effort, unlike SwitchTaskSeat, which puts effort before model. The
// client answers with a SeatModelResponse, but this API promises only success or failure, so the
// reply can't be returned directly.
base::Result<void> ClientAPI::SetSeatModel(const base::Context& ctx, std::string_view seat,
                                           std::string_view model, std::string_view effort) {
  base::Result<zibapi::SeatModelResponse> reply = client_->SetSeatModel(ctx, seat, model, effort);
  // The client's error is wrapped again for the other result type, so the caller still sees the
  // original error.
  if (!reply) return base::Fail(reply.error());
  // The reply's contents are dropped here; a caller that needs the new state has to ask for it
  // separately.
  return base::Ok();
}

// As in SetSeatModel, the client's reply is reduced to success or failure and its DispatchState is
// dropped. The until text is forwarded even when off is false.
base::Result<void> ClientAPI::SetDispatch(const base::Context& ctx, bool off,
                                          std::string_view until) {
  base::Result<zibapi::DispatchState> reply = client_->SetDispatch(ctx, off, until);
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

base::Result<zibapi::Team> ClientAPI::Team(const base::Context& ctx) { return client_->Team(ctx); }

base::Result<std::vector<zibapi::AISource>> ClientAPI::AIs(const base::Context& ctx) {
  return client_->AIs(ctx);
}

// The map's values are RawJSON, so the caller supplies them already encoded; this level adds no
// quoting. Method and path are forwarded unchecked.
base::Result<void> ClientAPI::ChangeTeam(const base::Context& ctx, std::string_view method,
                                         std::string_view path,
                                         const std::map<std::string, zibapi::RawJSON>& fields) {
  return client_->ChangeTeam(ctx, method, path, fields);
}

// The result is a RuleDraft; this call doesn't go on to ChangeTeam with it.
base::Result<zibapi::RuleDraft> ClientAPI::DraftTeamRule(const base::Context& ctx,
                                                         std::string_view text) {
  return client_->DraftTeamRule(ctx, text);
}

}  // namespace kuvo::appstate
