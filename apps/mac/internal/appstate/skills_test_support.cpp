/*
 * Records every skills call as a short line of text and then hands it to the function the test has
 * set for it. The line is written first, so a call that fails or was never scripted still shows up
 * in the log. A call without a function fails with a plain error instead of throwing
 * std::bad_function_call.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "apps/mac/internal/appstate/state_test_support.h"

namespace kuvo::appstate {
namespace {

base::Error skillsNotScripted() { return base::Error::New("test: skills call not scripted"); }

}  // namespace

void ScriptedSkills::note(std::string call) {
  std::lock_guard lock(mu_);
  calls_.push_back(std::move(call));
}

// Returns a copy made under the lock, so a test can read it while other threads go on adding
// calls.
std::vector<std::string> ScriptedSkills::Calls() {
  std::lock_guard lock(mu_);
  return calls_;
}

base::Result<zibapi::SkillsResponse> ScriptedSkills::Skills(const base::Context& ctx) {
  note("list");
  if (!ListRead) return base::Fail(skillsNotScripted());
  return ListRead(ctx);
}

base::Result<zibapi::SkillsResponse> ScriptedSkills::RefreshSkills(const base::Context& ctx) {
  note("catalog");
  if (!CatalogRead) return base::Fail(skillsNotScripted());
  return CatalogRead(ctx);
}

base::Result<zibapi::SkillPlan> ScriptedSkills::PlanSkill(const base::Context& ctx,
                                                          const zibapi::SkillPlanRequest& request) {
  std::string from = "-";
  // The tests set one of the three fields, so joining them gives just that one: Store "docs" with
  // no update is logged as "plan docs update=".
  if (request.From) from = request.From->Store + request.From->Path + request.From->Github;
  note(fmt::format("plan {} update={}", from, request.Update));
  if (!Plan) return base::Fail(skillsNotScripted());
  return Plan(ctx, request);
}

base::Result<std::string> ScriptedSkills::ApplySkill(const base::Context& ctx,
                                                     std::string_view planID,
                                                     std::span<const std::string> confirmed) {
  // The Apply function is not given the confirmations, so this line is where a test can check
  // them, as in "apply plan-2 [scripts,network]".
  note(fmt::format("apply {} [{}]", planID, fmt::join(confirmed, ",")));
  if (!Apply) return base::Fail(skillsNotScripted());
  return Apply(ctx, planID);
}

base::Result<void> ScriptedSkills::SetSkillEnabled(const base::Context& ctx, std::string_view name,
                                                   bool on) {
  note(fmt::format("set {} {}", name, on ? "on" : "off"));
  if (!Switch) return base::Fail(skillsNotScripted());
  return Switch(ctx, name, on);
}

base::Result<void> ScriptedSkills::RemoveSkill(const base::Context& ctx, std::string_view name) {
  note(fmt::format("remove {}", name));
  if (!Remove) return base::Fail(skillsNotScripted());
  return Remove(ctx, name);
}

}  // namespace kuvo::appstate
