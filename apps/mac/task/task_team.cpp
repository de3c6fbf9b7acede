/*
 * Draws a task's model chip with its switching menu, and the question whether a choice should
 * become a team rule. Each frame both are built from a snapshot of the state. A click starts
 * background work through the state model, which changes the seat or the team and then refreshes,
 * so the next frame shows the outcome. What the user answered is remembered per task in
 * taskRuleOffers, so the question does not come back while the task still carries the same offer.
 * The free functions hold the choices about seats, effort and revision and touch no state of the
 * application.
 */
#include "apps/mac/task/task_team.h"

#include <algorithm>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/chips.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// An option that lists no efforts offers none, so pickEffort then falls through to the option's
// default.
bool offersEffort(const zibapi::ModelOption& option, std::string_view effort) {
  return option.Efforts && std::ranges::find(*option.Efforts, effort) != option.Efforts->end();
}

// A seat can be out for everyone or paused for this task alone; either way it must not be switched
// to.
bool pausedForTask(const appstate::Snapshot& snap, const zibapi::Task& task,
                   std::string_view seat) {
  return unavailable(snap, seat) || std::ranges::find(task.PausedAIs, seat) != task.PausedAIs.end();
}

// Tells whether an offer is the one already answered. A difference in any of these four fields
// makes it a new question.
bool sameOffer(const zibapi::RuleOffer& a, const zibapi::RuleOffer& b) {
  return a.Kind == b.Kind && a.Lane == b.Lane && a.Seat == b.Seat && a.Label == b.Label;
}

std::string laneWord(std::string_view lane) {
  if (lane == "write") return locales::TaskTeamWrite();
  if (lane == "review") return locales::TaskTeamReview();
  if (lane == "draft") return locales::TaskTeamDraft();
  return locales::TaskTeamWork();
}

}  // namespace

// The current seat stays even if the lock would not allow it, so the menu can still mark it. Any
// other seat needs a choice whose maker is among the lock's makers and whose lead list names it.
// Until the options are loaded, only the current seat is left.
std::vector<zibapi::Seat> lockedLead(const std::vector<zibapi::Seat>& seats,
                                     const std::vector<std::string>& makers,
                                     const std::optional<zibapi::TaskLockOptions>& options,
                                     std::string_view current) {
  std::vector<zibapi::Seat> out;
  for (const zibapi::Seat& s : seats) {
    bool keep = s.Name == current;
    if (!keep && options && options->Makers) {
      for (const zibapi::TaskLockChoice& c : *options->Makers) {
        if (std::ranges::find(makers, c.Maker) == makers.end() || !c.Lead) continue;
        if (std::ranges::find(*c.Lead, s.Name) != c.Lead->end()) keep = true;
      }
    }
    if (keep) out.push_back(s);
  }
  return out;
}

// Keeps the task's effort if the model offers it, then the seat's. With efforts low and high, a
// task on medium and a seat on high give high. After that come the model's default, its first
// effort, and an empty string when it names none.
std::string pickEffort(const zibapi::ModelOption& option, std::string_view taskEffort,
                       std::string_view seatEffort) {
  if (offersEffort(option, taskEffort)) return std::string(taskEffort);
  if (offersEffort(option, seatEffort)) return std::string(seatEffort);
  if (option.DefaultEffort) return *option.DefaultEffort;
  if (option.Efforts && !option.Efforts->empty()) return option.Efforts->front();
  return "";
}

std::string ruleOfferQuestion(const zibapi::RuleOffer& offer) {
  return locales::TaskTeamOffer(offer.Kind, laneWord(offer.Lane), offer.Label);
}

// The result is put into the request as raw JSON, so a missing rule is the bare word null and a
// found one a number. If several rules match kind and lane, the last one counts.
std::string offerRevision(const zibapi::Team* policy, const zibapi::RuleOffer& offer) {
  std::string revision = "null";
  if (policy == nullptr || !policy->Rules) return revision;
  for (const zibapi::TeamRule& rule : *policy->Rules) {
    if (rule.Kind == offer.Kind && rule.Lane == offer.Lane)
      revision = std::to_string(rule.Revision);
  }
  return revision;
}

void App::taskModelChip(const ui::Context& ctx, const std::vector<zibapi::Seat>& seats,
                        const zibapi::Task& task, const appstate::Snapshot& snap) {
  std::string taskSeatName = deref(task.Seat);
  bool seatPaused = pausedForTask(snap, task, taskSeatName);
  std::string text = taskModelName(seats, task);
  if (seatPaused) text = locales::TaskTeamPausedName(text);
  std::vector<zibapi::Seat> leads = leadSeats(seats);
  // Otherwise the chip is plain text without a menu, tinted as a danger when the task's actual
  // model was switched.
  bool opens = !taskSeatName.empty() && !leads.empty() &&
               (task.Status == "running" || task.Status == "idle");
  if (!opens) {
    if (task.Actual && task.Actual->Switched) {
      tintedChip(ctx, nullptr, text, false, colors(ctx).danger);
    } else {
      fixedChip(ctx, nullptr, text, false);
    }
    return;
  }
  if (task.Locked) {
    loadLockOptions(ctx);
    // With no options yet this leaves only the current seat; the list grows in a later frame when
    // they are there.
    leads = lockedLead(leads, task.Locked->Makers.value_or(std::vector<std::string>{}),
                       lock.options, taskSeatName);
  }
  // Points into leads, so it is set only after the list has its final form; changing leads below
  // would leave it dangling.
  const zibapi::Seat* current = nullptr;
  for (const zibapi::Seat& s : leads) {
    if (s.Name == taskSeatName) current = &s;
  }
  std::string model = deref(task.Model);
  std::string effort = deref(task.Effort);
  std::vector<zibapi::ModelOption> options;
  // Only these seats get a list of models. For the others the list stays empty and the menu's
  // first part offers seats instead.
  if (current != nullptr && !current->Local &&
      (current->Adapter == "claude" || current->Adapter == "codex")) {
    options = taskModelOptions(*current, snap);
  }
  // Resolved before the loop below, which looks up the efforts by model id; a task without its own
  // model runs under the seat's.
  if (current != nullptr && model.empty()) model = deref(current->Model);
  // The fallback when the model in use names no efforts of its own.
  std::vector<std::string> efforts{"low", "medium", "high", "xhigh", "max"};
  if (current != nullptr) {
    for (const zibapi::ModelOption& o : seatModelOptions(
             snap.SeatModels.Claude, snap.SeatModels.Codex, snap.SeatModels.Seats, *current)) {
      if (o.ID == model && o.Efforts && !o.Efforts->empty()) efforts = *o.Efforts;
    }
  }
  auto seatList = [&](std::string_view heading, bool leaveOutCurrent) {
    bool headed = false;
    for (const zibapi::Seat& s : leads) {
      if (leaveOutCurrent && s.Name == taskSeatName) continue;
      // The heading waits for the first entry, so a list with nothing to show leaves no lone
      // heading.
      if (!headed) menuHeading(ctx, heading);
      headed = true;
      if (pausedForTask(snap, task, s.Name)) {
        menuItemOff(ctx, seatLabelEffort(s), locales::TaskTeamPaused());
      } else if (menuItem(ctx, seatLabelEffort(s), s.Adapter, false, s.Name == taskSeatName)) {
        switchTaskModel(task, s.Name, effort, "", snap);
      }
    }
  };
  menuChip(ctx, nullptr, text, false, &taskModelMenu, locales::TaskTeamSwitch(), [&] {
    if (!options.empty()) {
      menuHeading(ctx, locales::TaskTeamModel());
      for (const zibapi::ModelOption& o : options) {
        if (seatPaused) {
          menuItemOff(ctx, o.Label, locales::TaskTeamPaused());
        } else if (menuItem(ctx, o.Label, "", false, o.ID == model)) {
          // current cannot be null here, since options are filled only when a current seat was
          // found.
          switchTaskModel(task, taskSeatName, pickEffort(o, effort, deref(current->Effort)), o.ID,
                          snap);
        }
      }
    } else {
      seatList(locales::TaskTeamModel(), false);
    }
    menuRule(ctx);
    menuHeading(ctx, locales::TaskTeamEffort());
    for (const std::string& e : efforts) {
      if (menuItem(ctx, e, "", false, e == effort))
        switchTaskModel(task, taskSeatName, e, "", snap);
    }
    // The menu above lists models in this case, so the other seats get a part of their own,
    // without the current one.
    if (!options.empty() && leads.size() > 1) {
      menuRule(ctx);
      seatList(locales::TaskTeamSeat(), true);
    }
  });
}

void App::switchTaskModel(const zibapi::Task& task, const std::string& seat,
                          const std::string& effort, const std::string& model,
                          const appstate::Snapshot& snap) {
  // Comes before the returns below, so the menu closes even when nothing is switched.
  taskModelMenu = false;
  // The effort entries stay clickable for a paused seat, so the pause has to be checked here too.
  if (pausedForTask(snap, task, seat)) return;
  std::string current = deref(task.Model);
  // A task without its own model uses its seat's, so picking that very model is recognised as no
  // change.
  if (current.empty()) {
    for (const zibapi::Seat& s : seatList(snap)) {
      if (s.Name == deref(task.Seat)) current = deref(s.Model);
    }
  }
  // An empty model means none was picked: with the same seat and effort there is nothing to send.
  if (seat == deref(task.Seat) && effort == deref(task.Effort) &&
      (model.empty() || model == current)) {
    return;
  }
  if (state == nullptr) return;
  run([this, id = task.ID, seat, effort, model] {
    if (!state->SwitchTaskSeat(context(), id, seat, effort, model)) return;
    state->RefreshTeam(context());
    stateChanged();
  });
}

void App::taskTeam(const ui::Context& ctx, const zibapi::Task& task,
                   const appstate::Snapshot& snap) {
  if (!task.RuleOffer) {
    // Once the task carries no offer the answer is forgotten, so an equal offer made later is
    // asked again.
    taskRuleOffers.erase(task.ID);
    return;
  }
  const zibapi::RuleOffer& offer = *task.RuleOffer;
  // After an answer the task may carry the offer until it is refreshed; the row stays hidden
  // meanwhile.
  if (auto it = taskRuleOffers.find(task.ID);
      it != taskRuleOffers.end() && sameOffer(it->second, offer)) {
    return;
  }
  const appstate::TeamView& team = snap.Team;
  ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
    teamText(ctx, ruleOfferQuestion(offer));
    ui::Element ok =
        quietButton(ctx, locales::TaskTeamOK()).Disabled(team.Busy || team.Policy == nullptr);
    ui::Element none = quietButton(ctx, locales::TaskTeamNone()).Disabled(team.Busy);
    if (ok.Clicked()) answerRuleOffer(task.ID, offer, "accept", team);
    if (none.Clicked()) answerRuleOffer(task.ID, offer, "dismiss", team);
  });
  if (!team.Error.empty()) teamText(ctx, team.Error);
}

void App::answerRuleOffer(int64_t taskID, const zibapi::RuleOffer& offer, const std::string& answer,
                          const appstate::TeamView& team) {
  if (state == nullptr) return;
  std::map<std::string, zibapi::RawJSON> body{{"taskId", {std::to_string(taskID)}}};
  // Names the rule's revision the user saw when accepting; a dismissal changes no rule and sends
  // none.
  if (answer == "accept") body["expectedRevision"] = {offerRevision(team.Policy.get(), offer)};
  // The offer is copied because the reference points into a snapshot that may be gone when the
  // work runs.
  run([this, taskID, offer, answer, body = std::move(body)] {
    base::Context ctx = context();
    // Marked as answered only on success, so after a failure the question stays and can be
    // answered again. The refreshes below run in both cases.
    if (state->ChangeTeam(ctx, "POST", "/app/team/offers/" + answer, body)) {
      uiUpdate([this, taskID, offer] { taskRuleOffers[taskID] = offer; });
    }
    state->RefreshTask(ctx, taskID);
    state->RefreshTasks(ctx);
    stateChanged();
  });
}

}  // namespace kuvo::mac
