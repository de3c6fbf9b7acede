// The engine client's skill operations as the state model's API: each passes
// straight through to zibapi::Client.

#include "apps/mac/internal/appstate/api.h"
#include "apps/mac/internal/zibapi/client/client.h"

namespace kuvo::appstate {

base::Result<zibapi::SkillsResponse> ClientAPI::Skills(const base::Context& ctx) {
  return client_->Skills(ctx);
}

// This gives the same type as Skills, so a caller can replace its list with the result without a
// second call.
base::Result<zibapi::SkillsResponse> ClientAPI::RefreshSkills(const base::Context& ctx) {
  return client_->RefreshSkills(ctx);
}

// The plan is only returned; applying it takes a separate ApplySkill call.
base::Result<zibapi::SkillPlan> ClientAPI::PlanSkill(const base::Context& ctx,
                                                     const zibapi::SkillPlanRequest& request) {
  return client_->PlanSkill(ctx, request);
}

// This takes a plan ID and the confirmed strings, not the SkillPlan itself. The strings behind the
// span must live until the call returns, and an empty span is forwarded.
base::Result<std::string> ClientAPI::ApplySkill(const base::Context& ctx, std::string_view planID,
                                                std::span<const std::string> confirmed) {
  return client_->ApplySkill(ctx, planID, confirmed);
}

// Switching off goes through this call with on set to false, while RemoveSkill is a separate
// operation.
base::Result<void> ClientAPI::SetSkillEnabled(const base::Context& ctx, std::string_view name,
                                              bool on) {
  return client_->SetSkillEnabled(ctx, name, on);
}

base::Result<void> ClientAPI::RemoveSkill(const base::Context& ctx, std::string_view name) {
  return client_->RemoveSkill(ctx, name);
}

}  // namespace kuvo::appstate
