// "Current roles": who chats with the user and who does each lane, with the
// swap menus that move another AI to a lane's front, the rules count, the
// hand-off switch and the way into the rule dialog.

#include <algorithm>
#include <functional>
#include <set>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_model.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/team/team.h"
#include "apps/mac/team/team_rule.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/chips.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// A missing map, a missing lane and a null list all come back as an empty vector, so callers test
// only for empty. The result is a copy they may filter freely.
std::vector<std::string> laneFallback(const zibapi::Team& team, const std::string& lane) {
  if (!team.Fallback) return {};
  auto it = team.Fallback->find(lane);
  if (it == team.Fallback->end() || !it->second) return {};
  return *it->second;
}

// True only when the lane is present and its flag is set; no map or no entry counts as not owned.
bool laneOwned(const zibapi::Team& team, const std::string& lane) {
  if (!team.FallbackOwned) return false;
  auto it = team.FallbackOwned->find(lane);
  return it != team.FallbackOwned->end() && it->second;
}

// One row of the summary: the label, the value with its note, and what the
// caller puts at its end.
void roleRow(const ui::Context& ctx, std::string_view label, std::string_view value,
             std::string_view note, const std::function<void()>& end) {
  const palette& p = colors(ctx);
  ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
    // The fixed width lines the values up from row to row, whatever the label's length.
    ui::Text(ctx, label).FontSize(13).TextColor(p.ink2).Width(92);
    ui::Column(ctx).Grow(1).Gap(2).Children([&] {
      ui::Text(ctx, value).FontSize(13.5f).TextColor(p.inkStrong);
      if (!note.empty()) ui::Text(ctx, note).FontSize(12).TextColor(p.ink3).LineHeight(1.4f);
    });
    // Rows without a control pass nullptr, and calling an empty std::function would throw.
    if (end) end();
  });
}

}  // namespace

// Needs a policy and draws nothing without one. The simple form stops after the chat row; the full
// form adds the lanes, rules, hand-off rows and edit button.
void App::splitSummary(const ui::Context& ctx, bool simple, const appstate::Snapshot& snap) {
  if (snap.Team.Policy == nullptr) return;
  const zibapi::Team& team = *snap.Team.Policy;
  std::optional<laneOrders> orders = swapOrders(snap);
  // Guards each dereference of orders below: without orders or the AI list, rows show the policy's
  // own fallback and get no menu.
  bool swapping = orders.has_value() && snap.Team.AIs != nullptr;
  seatSection(ctx, locales::TeamSummary(), locales::TeamSummaryNote(), [&] {
    std::string chat =
        snap.MainSeat != nullptr ? aiLabel(snap.Team, snap.MainSeat->Seat) : locales::TeamNotSet();
    roleRow(ctx, locales::TeamChat(), chat, locales::TeamChatNote(), nullptr);
    if (simple) return;
    std::map<std::string, std::string> notes = preferenceNotes();
    for (const teamLane& lane : splitLanes()) {
      navRule(ctx);
      std::vector<std::string> fallback = laneFallback(team, lane.key);
      // at throws for an unknown lane, so swapOrders must cover every key splitLanes returns.
      std::vector<std::string> left = swapping ? orders->at(lane.key) : fallback;
      // Only the copy is filtered. An empty left beside a non-empty fallback then means that the
      // listed seats are all unavailable, not that none are listed. With three seats and the first
      // unavailable, the row names the second and counts one backup.
      std::erase_if(left, [&](const std::string& seat) { return unavailable(snap, seat); });
      std::string value;
      std::string note;
      if (!left.empty()) {
        value = aiLabel(snap.Team, left.front());
        if (left.size() > 1) note = locales::TeamBackups(static_cast<int64_t>(left.size() - 1));
      } else if (!fallback.empty()) {
        value = locales::TeamAllPaused();
        note = locales::TeamEnable();
      } else if (laneOwned(team, lane.key)) {
        value = locales::TeamNoHandoff();
        note = locales::TeamSelf();
      } else {
        value = locales::TeamAuto();
        // An unknown preference leaves the note empty, and roleRow then omits its line.
        if (auto it = notes.find(team.Preference); it != notes.end()) note = it->second;
      }
      std::function<void()> end;
      // Captures this iteration's locals by reference, so the function must not be kept past the
      // row.
      if (swapping) end = [&] { swapMenu(ctx, *orders, lane.key, lane.label, snap); };
      roleRow(ctx, lane.label, value, note, end);
    }
    if (team.Rules && !team.Rules->empty()) {
      navRule(ctx);
      roleRow(ctx, locales::TeamYourRules(),
              locales::TeamRuleCount(static_cast<int64_t>(team.Rules->size())),
              locales::TeamRulesNote(), nullptr);
    }
    if (snap.SeatStatus != nullptr) {
      navRule(ctx);
      dispatchRows(ctx, snap);
    }
    navRule(ctx);
    ui::Row(ctx).FillWidth().Padding({6, 8}).Children([&] {
      ui::Element edit = accentTextButton(ctx, locales::TeamEditSentence());
      edit.Disabled(snap.Team.Busy);
      if (edit.Clicked()) teamForm = newRuleForm(snap.Team);
    });
  });
}

// Offers the models that may lead this lane; a pick reorders the one lane and sends all three.
void App::swapMenu(const ui::Context& ctx, const laneOrders& orders, const std::string& lane,
                   std::string_view label, const appstate::Snapshot& snap) {
  // The wait text replaces the menu during a switch or team change, so no second reorder can be
  // picked here meanwhile.
  if (!snap.SeatSwitching.empty() || snap.Team.Busy) {
    teamText(ctx, locales::TeamWait());
    return;
  }
  // The flag lives outside this build pass and has its own key per lane, so each menu opens
  // separately.
  bool* open = &modelMenus["swap:" + lane];
  const std::vector<std::string>& order = orders.at(lane);
  // The ticked seat is the first available one, matching the value splitSummary shows, even if an
  // unavailable seat stands ahead of it.
  auto first = std::ranges::find_if(
      order, [&](const std::string& seat) { return !unavailable(snap, seat); });
  std::string current = first == order.end() ? "" : *first;
  std::set<std::string> known;
  for (const zibapi::Seat& s : seatList(snap)) known.insert(s.Name);
  menuChip(ctx, nullptr, locales::TeamSwap(), false, open, locales::TeamSwapTip(label), [&] {
    menuHeading(ctx, locales::TeamFirst(label));
    if (snap.Team.AIs == nullptr || !snap.Team.AIs->Sources) return;
    for (const zibapi::AISource& source : *snap.Team.AIs->Sources) {
      for (const zibapi::AIModel& m : source.Models.value_or(std::vector<zibapi::AIModel>{})) {
        bool inOrder = std::ranges::find(order, m.Seat) != order.end();
        // A full order refuses newcomers but still offers seats already in it. The write lane also
        // refuses read-only models.
        if (unavailable(snap, m.Seat) || !m.Dispatchable || (lane == "write" && m.ReadOnly) ||
            (!inOrder && order.size() >= kLaneOrderMax) || !known.contains(m.Seat)) {
          continue;
        }
        // A model that is not read-only yet lacks CanWrite stays selectable for writing, with this
        // detail beside it.
        std::string detail = lane == "write" && !m.CanWrite ? locales::TeamUnrated() : "";
        if (!menuItem(ctx, m.Label, detail, false, m.Seat == current)) continue;
        *open = false;
        // The menu is already closed here, so picking the current seat just dismisses it and sends
        // nothing.
        if (m.Seat == current) continue;
        // SetSeatRoles takes the three lanes together, so the untouched ones are copied and sent
        // as they were.
        laneOrders next = orders;
        next[lane] = swappedOrder(order, m.Seat);
        // The closure owns the new orders and does not depend on this menu's locals when it runs.
        run([this, next = std::move(next)] {
          state->SetSeatRoles(context(), next.at("write"), next.at("review"), next.at("draft"));
        });
      }
    }
  });
}

// The arguments are taken by value and moved into the closure, so the caller's strings need not
// outlive the call. The result is discarded, so a failure is not reported back from here.
void App::changeTeam(std::string method, std::string path,
                     std::map<std::string, zibapi::RawJSON> body) {
  run([this, method = std::move(method), path = std::move(path), body = std::move(body)] {
    (void)state->ChangeTeam(context(), method, path, body);
  });
}

}  // namespace kuvo::mac
