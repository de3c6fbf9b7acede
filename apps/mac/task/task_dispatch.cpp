// The roles chip of the new-task form: per role a seat, nobody, or the
// engine's role rules, and what the create request says about it.

#include "apps/mac/task/task_dispatch.h"

#include <cstddef>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_model.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/widgets/chips.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Any role other than "write" and "review" gets the draft order. The result refers into roles,
// which has to outlive it.
const std::optional<std::vector<std::string>>& roleOrder(std::string_view role,
                                                         const zibapi::SeatRoles& roles) {
  if (role == "write") return roles.Write;
  if (role == "review") return roles.Review;
  return roles.Draft;
}

// A key that is not in the table is shown as it is.
std::string roleLabel(std::string_view role) {
  for (const auto& [key, label] : taskRoles()) {
    if (key == role) return label;
  }
  return std::string(role);
}

}  // namespace

// The order here is the order of the menu's rows and of the summary. The keys are the ones
// roleAllow is filled with, and noDispatch expects exactly these three.
std::vector<std::pair<std::string, std::string>> taskRoles() {
  return {{"write", locales::TasksWrite()},
          {"review", locales::TasksReview()},
          {"draft", locales::TasksDraft()}};
}

// Without a seat status hand-offs count as on.
bool dispatchOff(const appstate::Snapshot& snap) {
  return snap.SeatStatus != nullptr && snap.SeatStatus->Dispatch.Off;
}

// The first available seat in the role's order wins: with a, b and a unavailable, the result is b.
// No value means that nobody takes the role, be it because hand-offs are off, the role has no
// order or none of its seats is available.
std::optional<std::string> defaultRoleSeat(std::string_view role, const appstate::Snapshot& snap) {
  if (dispatchOff(snap)) return std::nullopt;
  const std::optional<std::vector<std::string>>& order = roleOrder(role, snap.SeatRoles);
  if (!order) return std::nullopt;
  for (const std::string& name : *order) {
    if (!unavailable(snap, name)) return name;
  }
  return std::nullopt;
}

// An untouched form gives no value at all. Once one role is set, all three are filled in: with
// just review set to nobody, write and draft carry the default seats that apply at this moment.
std::optional<zibapi::TaskAllow> taskAllowFor(const roleAllow& allow,
                                              const appstate::Snapshot& snap) {
  if (allow.empty()) return std::nullopt;
  // A role has three states in the map: no entry follows the rules, an entry without a seat means
  // nobody, and an entry with a seat names it.
  auto resolve = [&](const std::string& role) -> std::optional<std::string> {
    auto it = allow.find(role);
    if (it == allow.end()) return defaultRoleSeat(role, snap);
    // A chosen seat that has become unavailable turns into nobody. It does not fall back to the
    // default, which would hand the work to a seat the user did not pick.
    if (it->second && unavailable(snap, *it->second)) return std::nullopt;
    return it->second;
  };
  return zibapi::TaskAllow{
      .Write = resolve("write"), .Review = resolve("review"), .Draft = resolve("draft")};
}

std::string roleSeatName(const std::optional<std::string>& seat, const appstate::Snapshot& snap) {
  if (!seat) return locales::TaskDispatchNone();
  for (const zibapi::Seat& s : seatList(snap)) {
    if (s.Name == *seat) return seatShortEffort(s);
  }
  // A seat no longer in the list still gets a name to show.
  return *seat;
}

// True only if each role has an entry and none has a seat. An empty map is not enough, as that
// means the default rules.
bool noDispatch(const roleAllow& allow) {
  if (allow.size() != 3) return false;
  for (const auto& [key, label] : taskRoles()) {
    auto it = allow.find(key);
    if (it == allow.end() || it->second) return false;
  }
  return true;
}

std::string dispatchSummary(const roleAllow& allow, const appstate::Snapshot& snap) {
  if (allow.empty()) {
    return dispatchOff(snap) ? locales::TasksDefaultOff() : locales::TasksDefault();
  }
  std::vector<std::pair<std::string, std::string>> roles = taskRoles();
  std::string text;
  // Counts the roles set to nobody, so that three of them can be told as one word instead of a
  // list.
  size_t skipped = 0;
  for (const auto& [key, label] : roles) {
    auto it = allow.find(key);
    // Roles that follow the rules are left out: with just review set, the text speaks of review
    // alone.
    if (it == allow.end()) continue;
    std::string part;
    if (it->second) {
      part = locales::TasksRoleSeat(label, roleSeatName(it->second, snap));
    } else {
      part = locales::TasksSkipRole(label);
      ++skipped;
    }
    if (!text.empty()) text += ", ";
    text += part;
  }
  if (skipped == roles.size()) return locales::TasksNone();
  return text;
}

// With a known status only seats marked switchable are offered, and one the status does not
// mention is left out. Until the status is there the adapter decides: all but "claude" are
// offered.
std::vector<zibapi::Seat> dispatchSeats(const appstate::Snapshot& snap) {
  std::vector<zibapi::Seat> out;
  const bool known = snap.SeatStatus != nullptr;
  for (const zibapi::Seat& seat : seatList(snap)) {
    if (known) {
      bool switchable = false;
      for (const zibapi::SeatStatus& s :
           snap.SeatStatus->Seats.value_or(std::vector<zibapi::SeatStatus>{})) {
        if (s.Name == seat.Name) switchable = s.Switchable;
      }
      if (switchable) out.push_back(seat);
    } else if (seat.Adapter != "claude") {
      out.push_back(seat);
    }
  }
  return out;
}

// Works on a copy. Erasing puts the role back under the rules, while an entry without a seat means
// nobody; with erase set, the seat argument is ignored.
roleAllow withRole(const roleAllow& allow, const std::string& role, std::optional<std::string> seat,
                   bool erase) {
  roleAllow next = allow;
  if (erase) {
    next.erase(role);
  } else {
    next[role] = std::move(seat);
  }
  return next;
}

void App::dispatchChip(const ui::Context& ctx, const appstate::Snapshot& snap) {
  // While the menu is closed its page is reset, so it opens at the list of roles again.
  if (!dispatchMenu) dispatchRole.clear();
  std::string label = locales::TasksRoles(dispatchSummary(newAllow, snap));
  menuChip(ctx, nullptr, label, false, &dispatchMenu, locales::TasksWho(), [&] {
    // The menu has two pages in one: no role selected shows the overall choices and the list of
    // roles, a selected role shows its seats.
    if (dispatchRole.empty()) {
      if (menuItem(ctx, locales::TasksDefault(),
                   dispatchOff(snap) ? locales::TasksOff() : locales::TasksRules(), false,
                   newAllow.empty())) {
        newAllow = {};
        dispatchMenu = false;
      }
      if (menuItem(ctx, locales::TasksNone(), locales::TasksSelf(), false, noDispatch(newAllow))) {
        // All three entries are needed. An empty map would select the default rules instead.
        newAllow = {{"write", std::nullopt}, {"review", std::nullopt}, {"draft", std::nullopt}};
        dispatchMenu = false;
      }
      menuRule(ctx);
      menuHeading(ctx, locales::TasksSplit());
      for (const auto& [key, roleName] : taskRoles()) {
        // The row shows the seat that would do the work, chosen or by default, but is marked only
        // when the choice was made here.
        auto it = newAllow.find(key);
        std::optional<std::string> value =
            it != newAllow.end() ? it->second : defaultRoleSeat(key, snap);
        ui::Context keyed = ctx;
        keyed.Key(key);
        if (menuItem(keyed, roleName, roleSeatName(value, snap) + " ›", false,
                     it != newAllow.end())) {
          // The menu stays open; the next frame draws this role's page.
          dispatchRole = key;
        }
      }
      return;
    }
    // A copy, because the rows below clear dispatchRole while the rest of the page still needs the
    // role.
    const std::string role = dispatchRole;
    auto it = newAllow.find(role);
    if (menuItem(ctx, "‹ " + roleLabel(role), "", false, false)) dispatchRole.clear();
    menuRule(ctx);
    if (menuItem(ctx, locales::TasksDefault(), roleSeatName(defaultRoleSeat(role, snap), snap),
                 false, it == newAllow.end())) {
      newAllow = withRole(newAllow, role, std::nullopt, /*erase=*/true);
      dispatchRole.clear();
    }
    if (menuItem(ctx, locales::TasksNone(), "", false, it != newAllow.end() && !it->second)) {
      newAllow = withRole(newAllow, role, std::nullopt);
      dispatchRole.clear();
    }
    menuRule(ctx);
    for (const zibapi::Seat& seat : dispatchSeats(snap)) {
      ui::Context keyed = ctx;
      keyed.Key(seat.Name);
      if (unavailable(snap, seat.Name)) {
        // An unavailable seat stays visible but cannot be picked, which tells the user why it is
        // not in use.
        menuItemOff(keyed, seatShortEffort(seat), locales::TasksPaused());
        continue;
      }
      bool current = it != newAllow.end() && it->second == seat.Name;
      if (menuItem(keyed, seatShortEffort(seat), seat.Cost, false, current)) {
        newAllow = withRole(newAllow, role, seat.Name);
        dispatchRole.clear();
      }
    }
  });
}

}  // namespace kuvo::mac
