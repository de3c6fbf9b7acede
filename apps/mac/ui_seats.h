#pragma once

// Pieces of the Seats tab that other pages share: the titled section frame
// and the model options a seat offers.
//
//   seatSection(ctx, locales::SeatsTitle(), note, [&] { ... });
//   for (const zibapi::ModelOption& o : seatModelOptions(claude, codex, perSeat, seat)) ...
//
// Thread contract: seatModelOptions is pure (any thread); seatSection runs
// on the UI thread inside a build pass.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/records_seats.h"

namespace orvo::ui {
class Context;
}

namespace kuvo::mac {

// The title, the note when there is one, then content in a group box.
void seatSection(const orvo::ui::Context& ctx, std::string_view title, std::string_view note,
                 const std::function<void()>& content);

using modelOptions = std::optional<std::vector<zibapi::ModelOption>>;
// The seat's own list when the per-seat map has one; for a local or "zoz"
// seat its model alone; else the agent's list, with the seat's model put
// first when the list lacks it.
std::vector<zibapi::ModelOption> seatModelOptions(
    const modelOptions& claude, const modelOptions& codex,
    const std::optional<std::map<std::string, modelOptions>>& perSeat, const zibapi::Seat& seat);

}  // namespace kuvo::mac
