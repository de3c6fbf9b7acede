// The skills: serialised reads of the list, one change at a time, and the
// plan held between a preview and the user's go-ahead.

#include <array>
#include <utility>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/errors.h"

namespace kuvo::appstate {
namespace {

// The refusal codes the skills page has messages for.
constexpr std::array<std::string_view, 16> kSkillCodes = {
    "busy",        "blocked",      "invalid",       "network",      "conflict",  "rollback",
    "signature",   "too-large",    "unmanaged",     "integrity",    "plan-gone", "local-only",
    "unsafe-path", "incompatible", "needs-confirm", "unknown-skill"};

// The pointer is borrowed from `api`, so callers keep their shared_ptr for as long as they use it.
SkillsCaller* skillsOf(const std::shared_ptr<API>& api) {
  return api == nullptr ? nullptr : api->skillsCaller();
}

}  // namespace

// Maps an error to a code the page can show: "" for no error, "network" for one that did not come
// from the engine, the engine's own code if it is in kSkillCodes, otherwise "failed". So an engine
// code "conflict" stays "conflict", while an unlisted "odd" becomes "failed".
std::string SkillErrorCode(const base::Error& err) {
  if (!err) return "";
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  if (engine == nullptr) return "network";
  for (std::string_view code : kSkillCodes) {
    if (engine->Code == code) return std::string(code);
  }
  return "failed";
}

void detail::SkillsArea::Fill(appstate::Snapshot& s) const { s.Skills = view; }

void State::readSkills(const base::Context& ctx) { readSkillList(ctx, /*refresh=*/false); }

void State::RefreshSkills(const base::Context& ctx) { readSkillList(ctx, /*refresh=*/false); }

void State::RefreshSkillCatalog(const base::Context& ctx) { readSkillList(ctx, /*refresh=*/true); }

// Takes skillsRead_ before mu_, and holds mu_ only around the view updates, so the engine call
// does not block other users of the state. Callers must not hold either lock.
void State::readSkillList(const base::Context& ctx, bool refresh) {
  std::shared_ptr<API> api = currentAPI();
  SkillsCaller* skills = skillsOf(api);
  if (skills == nullptr) return;
  // Held to the end, so that two reads store in the order they were made.
  std::lock_guard reading(skillsRead_);
  {
    std::lock_guard lock(mu_);
    skillsArea_.view.Loading = true;
  }
  changed();
  base::Result<zibapi::SkillsResponse> list =
      refresh ? skills->RefreshSkills(ctx) : skills->Skills(ctx);
  {
    std::lock_guard lock(mu_);
    SkillsView& view = skillsArea_.view;
    // A cancelled read leaves List and ReadError as they were. A failed one keeps the last good
    // list and sets only ReadError, which the next successful read clears.
    if (!ctx.Done()) {
      if (list) view.List = std::make_shared<const zibapi::SkillsResponse>(std::move(*list));
      view.ReadError = SkillErrorCode(list ? base::Error() : list.error());
    }
    // Cleared even after a cancelled read, or the page would go on showing it as loading.
    view.Loading = false;
  }
  changed();
}

// Claims the single change slot by setting Busy, with test and set under one lock so that two
// callers cannot both get it. Null means the request was dropped; after a non-null result the
// caller must reach finishSkill on every path, or later changes are all refused. Until a first
// read has stored a list, changes are dropped too.
std::shared_ptr<API> State::beginSkill() {
  std::shared_ptr<API> api = currentAPI();
  if (skillsOf(api) == nullptr) return nullptr;
  {
    std::lock_guard lock(mu_);
    SkillsView& view = skillsArea_.view;
    // Another change running, or a configuration that manages the skills
    // itself: the request is dropped and every field stays as it was.
    if (view.Busy || view.List == nullptr || !view.List->Managed) return nullptr;
    view.Busy = true;
    view.Error.clear();
  }
  changed();
  return api;
}

// Frees the slot and publishes the outcome in one update; an empty error clears Error.
void State::finishSkill(const base::Error& err) {
  {
    std::lock_guard lock(mu_);
    skillsArea_.view.Busy = false;
    skillsArea_.view.Error = SkillErrorCode(err);
  }
  changed();
}

void State::PlanSkill(const base::Context& ctx, std::optional<zibapi::SkillSource> source,
                      std::string_view update) {
  std::shared_ptr<API> api = beginSkill();
  if (api == nullptr) return;
  // Runs only once the slot is claimed, so a dropped request leaves the held plan in place.
  CancelSkillPlan();
  SkillsCaller& skills = *api->skillsCaller();
  base::Result<zibapi::SkillPlan> plan = skills.PlanSkill(
      ctx, zibapi::SkillPlanRequest{.From = std::move(source), .Update = std::string(update)});
  base::Error failure = plan ? base::Error() : plan.error();
  // A plan that arrives after cancellation is neither shown nor applied, and Error ends up empty.
  if (plan && !ctx.Done()) {
    if (plan->Confirm && !plan->Confirm->empty()) {
      {
        std::lock_guard lock(mu_);
        skillsArea_.view.Plan = std::move(*plan);
      }
      changed();
    } else {
      // Nothing asks for the user's go-ahead, so there is nothing to show.
      base::Result<std::string> applied = skills.ApplySkill(ctx, plan->ID, {});
      if (applied) {
        readSkillList(ctx, /*refresh=*/false);
      } else {
        failure = applied.error();
      }
    }
  }
  finishSkill(failure);
}

// Publishes a change only if a plan was held. Needs no slot, so it can also run inside PlanSkill,
// which already has it.
void State::CancelSkillPlan() {
  {
    std::lock_guard lock(mu_);
    if (!skillsArea_.view.Plan) return;
    skillsArea_.view.Plan.reset();
  }
  changed();
}

void State::ApplySkill(const base::Context& ctx, std::string_view planID) {
  std::shared_ptr<API> api = beginSkill();
  if (api == nullptr) return;
  std::optional<zibapi::SkillPlan> plan;
  {
    std::lock_guard lock(mu_);
    // Taken out of the view before the ID check, so a plan is used at most once: asking for "b"
    // while "a" is held drops "a" and reports "plan-gone".
    plan = std::exchange(skillsArea_.view.Plan, std::nullopt);
  }
  if (!plan || plan->ID != planID) {
    finishSkill(zibapi::NewEngineError({.Status = 404, .Code = "plan-gone"}));
    return;
  }
  // Passes back exactly what the held plan asked to have confirmed, or an empty list if it asked
  // for nothing.
  const std::vector<std::string> confirmed = plan->Confirm.value_or(std::vector<std::string>());
  base::Result<std::string> applied = api->skillsCaller()->ApplySkill(ctx, plan->ID, confirmed);
  // Reads the list before finishSkill, so Busy stays set until the reread is over. If that read
  // fails, it shows in ReadError, not in Error.
  if (applied) readSkillList(ctx, /*refresh=*/false);
  finishSkill(applied ? base::Error() : applied.error());
}

// Does not touch a plan being held, and rereads the list only on success, as a refused change
// leaves the old one on show.
void State::SetSkillEnabled(const base::Context& ctx, std::string_view name, bool on) {
  std::shared_ptr<API> api = beginSkill();
  if (api == nullptr) return;
  base::Result<void> set = api->skillsCaller()->SetSkillEnabled(ctx, name, on);
  if (set) readSkillList(ctx, /*refresh=*/false);
  finishSkill(set ? base::Error() : set.error());
}

// Follows the same sequence as SetSkillEnabled: claim the slot, call the engine, reread on
// success, then release with the outcome.
void State::RemoveSkill(const base::Context& ctx, std::string_view name) {
  std::shared_ptr<API> api = beginSkill();
  if (api == nullptr) return;
  base::Result<void> removed = api->skillsCaller()->RemoveSkill(ctx, name);
  if (removed) readSkillList(ctx, /*refresh=*/false);
  finishSkill(removed ? base::Error() : removed.error());
}

}  // namespace kuvo::appstate
