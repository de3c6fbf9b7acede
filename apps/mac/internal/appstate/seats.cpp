// Seats, the engine's queue and what the agent-team view keeps of the
// stream: their frames and the seat read.

#include <memory>
#include <utility>

#include "apps/mac/internal/appstate/frame_payloads.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {

// Decodes before taking mu_, so a frame that can't be decoded is only noted and the queue held
// before it stays.
void State::queueFrame(const base::Context& ctx, std::string_view data) {
  base::Result<zibapi::Queue> queue = zibapi::DecodeRecord<zibapi::Queue>(data);
  if (!queue) {
    noteUndecodable("queue", queue.error());
    return;
  }
  auto stored = std::make_shared<const zibapi::Queue>(std::move(*queue));
  bool openChanged = false;
  {
    std::lock_guard lock(mu_);
    if (ctx.Done()) return;
    // Must run before the new queue is stored, since it compares against the old one. A taskID of
    // 0 skips the comparison, so no task is read again.
    openChanged = taskArea_.taskID != 0 &&
                  detail::TaskQueueChanged(seatArea_.queue.get(), *stored, taskArea_.taskID);
    seatArea_.queue = stored;
  }
  changed();
  if (openChanged) RefreshOff(ctx, "task", [this](const base::Context& c) { refreshOpenTask(c); });
}

void State::seatStatusFrame(const base::Context& ctx, std::string_view data) {
  base::Result<zibapi::SeatStatusResponse> status =
      zibapi::DecodeRecord<zibapi::SeatStatusResponse>(data);
  if (!status) {
    noteUndecodable("seat-status", status.error());
    return;
  }
  bool differs = false;
  {
    std::lock_guard lock(mu_);
    if (ctx.Done()) return;
    // From here pollSessions stops reading seat status, until the stream opens again.
    streamArea_.seatsPushed = true;
    ++streamArea_.seatsPushes;
    // Compares the raw frame text, so the same status sent twice reads the team once.
    differs = seatArea_.teamSeatStatus != data;
    seatArea_.teamSeatStatus = std::string(data);
  }
  // With stream set, readStaleLocked goes by whether that stream has ended, not by the push count,
  // which this frame has just raised itself.
  storeSeatStatus(std::move(*status), {.stream = &ctx});
  if (differs) readTeam(ctx);
}

void State::settingsFrame(const base::Context& ctx, std::string_view data) {
  base::Result<int64_t> rev = detail::DecodeSettingsRev(data);
  if (!rev) {
    noteUndecodable("settings", rev.error());
    return;
  }
  bool differs = false;
  {
    std::lock_guard lock(mu_);
    if (ctx.Done()) return;
    // Any different revision counts, not just a higher one: 7 after 7 reads nothing, 3 after 7
    // reads again.
    differs = seatArea_.teamSettingsRev != *rev;
    seatArea_.teamSettingsRev = *rev;
  }
  if (differs) spawn("reads after settings", [this, ctx] { readAfterSettings(ctx); });
}

void State::readAfterSettings(const base::Context& ctx) {
  readTeam(ctx);
  RefreshSeats(ctx);
  RefreshAccounts(ctx);
  readSkills(ctx);
}

void State::RefreshSeats(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return;
  base::Result<zibapi::SeatsResponse> reply = api->Seats(ctx);
  // A failed read leaves the seats already held in place and redraws nothing.
  if (!reply) return;
  auto seats = std::make_shared<const std::vector<zibapi::Seat>>(
      std::move(reply->Seats).value_or(std::vector<zibapi::Seat>{}));
  // Stays null when the reply has no main seat, which clears one stored earlier.
  std::shared_ptr<const zibapi::MainSeat> main;
  if (reply->Main) main = std::make_shared<const zibapi::MainSeat>(*reply->Main);
  {
    std::lock_guard lock(mu_);
    // Seats read before Unpair are the forgotten link's.
    if (!askedCurrentLocked(api.get())) return;
    seatArea_.seats = std::move(seats);
    seatArea_.mainSeat = std::move(main);
    seatArea_.seatRoles = reply->Roles;
    // Copies just the SeatPlan base part of the reply.
    seatArea_.seatPlan = static_cast<const zibapi::SeatPlan&>(*reply);
    seatArea_.seatModels = reply->Models;
  }
  changed();
}

}  // namespace kuvo::appstate
