/*
 * Builds the rule dialog's form for its two ways in and checks whether seats can take a lane's
 * work. The dialog draws from the form and asks ruleSeatOff about one model for its add menu,
 * while ruleSeatsOff runs the same check over the whole order before a save. Neither check looks
 * at whether an AI is paused.
 */
#include "apps/mac/team/team_rule.h"

#include <algorithm>

#include "apps/mac/locales/messages.h"

namespace kuvo::mac {

teamRuleForm newRuleForm(const appstate::TeamView& team) {
  teamRuleForm form;
  form.open = true;
  form.lane = "write";
  if (team.Policy != nullptr && team.Policy->Rules) form.baseRules = *team.Policy->Rules;
  return form;
}

teamRuleForm editRuleForm(const zibapi::TeamRule& rule) {
  teamRuleForm form;
  form.open = true;
  form.ready = true;
  form.id = rule.ID;
  form.revision = rule.Revision;
  form.kind = rule.Kind;
  form.lane = rule.Lane;
  if (rule.Seats) form.seats = *rule.Seats;
  return form;
}

std::string ruleSeatOff(std::string_view lane, const zibapi::AIModel& model) {
  if (!model.Dispatchable) return locales::TeamRuleNotDispatchable();
  if (lane == "write" && !model.CanWrite) return locales::TeamRuleReadOnly();
  return "";
}

std::string ruleSeatsOff(const appstate::TeamView& team, std::string_view lane,
                         const std::vector<std::string>& seats) {
  if (team.AIs == nullptr) return "";
  for (const std::string& seat : seats) {
    // A seat may be bound to models of several sources; the engine goes by
    // the binding made last, which the list gives last.
    const zibapi::AIModel* bound = nullptr;
    for (const zibapi::AISource& source : zibapi::Items(team.AIs->Sources)) {
      for (const zibapi::AIModel& model : zibapi::Items(source.Models)) {
        if (model.Seat == seat) bound = &model;
      }
    }
    // A seat bound first to a read-only model and later to one that can write passes the write
    // lane.
    if (bound == nullptr || !ruleSeatOff(lane, *bound).empty()) return seat;
  }
  return "";
}

}  // namespace kuvo::mac
