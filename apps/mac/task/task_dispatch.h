#pragma once

// Who may take a new task's handoffs: the roles chip of the new-task form,
// the words that sum the choice up, and the "allow" value of the create
// request.
//
//   roleAllow allow = {{"write", "codex"}, {"review", std::nullopt}};
//   std::optional<zibapi::TaskAllow> sent = taskAllowFor(allow, snap);
//
// A map with no entries means every role at its default and sends no
// "allow"; a role present without a seat is nobody; a role absent from a
// non-empty map is sent as its default seat.
//
// Thread contract: pure functions of their arguments; any thread. The chip
// (App::dispatchChip) is UI-thread code in a build.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"

namespace kuvo::appstate {
struct Snapshot;
}

namespace kuvo::mac {

// Role key ("write", "review", "draft") to the chosen seat, or nobody.
using roleAllow = std::map<std::string, std::optional<std::string>>;

// The three roles in order, each with its label in the current language.
std::vector<std::pair<std::string, std::string>> taskRoles();
// The seat status says handoffs are switched off.
bool dispatchOff(const appstate::Snapshot& snap);
// The role's first default seat that is available; none while handoffs are
// off or when every one is unavailable.
std::optional<std::string> defaultRoleSeat(std::string_view role, const appstate::Snapshot& snap);
// What the request's "allow" carries: none for an empty map, else all three
// roles (a chosen seat that became unavailable is sent as nobody).
std::optional<zibapi::TaskAllow> taskAllowFor(const roleAllow& allow,
                                              const appstate::Snapshot& snap);
// "None" for nobody, the seat's short name with its effort, or the name.
std::string roleSeatName(const std::optional<std::string>& seat, const appstate::Snapshot& snap);
// Every role is set to nobody.
bool noDispatch(const roleAllow& allow);
// The chip's summary: "Default", "None", or "Coding codex, No Review".
std::string dispatchSummary(const roleAllow& allow, const appstate::Snapshot& snap);
// The seats a role list offers: the switchable ones while a seat status is
// known, else every seat not run by Claude.
std::vector<zibapi::Seat> dispatchSeats(const appstate::Snapshot& snap);
// A copy of allow with role set (or, with erase, removed).
roleAllow withRole(const roleAllow& allow, const std::string& role, std::optional<std::string> seat,
                   bool erase = false);

}  // namespace kuvo::mac
