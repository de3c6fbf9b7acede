// The agent team with its rules and AI sources, and the skills.

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_json.h"
#include "apps/mac/internal/zibapi/endpoints/endpoint_support.h"
#include "apps/mac/internal/zibapi/records/records_skills.h"
#include "apps/mac/internal/zibapi/records/records_team.h"

namespace kuvo::zibapi {

namespace {

// The shared call of the skill operations: the slow client for planning and
// refreshing, which fetch from the network; a body only when given.
base::Result<std::string> skillCall(const Client& client, const base::Context& ctx,
                                    std::string_view path, const std::string* body) {
  // The comparison is on the whole path, so the apply, set and remove operations below go out with
  // slow false. A new operation that fetches from the network has to be named here to get the slow
  // client.
  const bool slow = path == "/api/skills/plan" || path == "/api/skills/refresh";
  // The body is a pointer so that a null one, as refreshing passes, stays distinct from a body
  // that was given.
  base::Result<detail::Reply> reply =
      detail::perform(client, ctx, "POST", path, body, {.slow = slow});
  if (!reply) return base::Fail(reply.error());
  // The text is moved out of the local reply undecoded, because the callers differ: refresh and
  // plan decode a record, apply picks one field, set and remove ignore it.
  return std::move(reply->body);
}

}  // namespace

// Inside the member function the plain name Team finds the method, which hides the record type, so
// the template argument needs its namespace. AIs below has the same clash.
base::Result<Team> Client::Team(const base::Context& ctx) const {
  return detail::getRecord<zibapi::Team>(*this, ctx, "/app/team");
}

base::Result<std::vector<AISource>> Client::AIs(const base::Context& ctx) const {
  base::Result<detail::Reply> reply = detail::perform(*this, ctx, "GET", "/app/ais", nullptr, {});
  if (!reply) return base::Fail(reply.error());
  base::Result<zibapi::AIs> ais = detail::decode<zibapi::AIs>(reply->body);
  if (!ais) return base::Fail(ais.error());
  // A reply without the list of sources gives an empty vector, not an error. Otherwise the list is
  // moved out of the decoded record.
  return std::move(ais->Sources).value_or(std::vector<AISource>());
}

base::Result<RuleDraft> Client::DraftTeamRule(const base::Context& ctx,
                                              std::string_view text) const {
  // The text is sent as given, with no check here for an empty or blank rule.
  base::Result<std::string> body = detail::encodeBody({{"text", text}});
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply =
      detail::perform(*this, ctx, "POST", "/app/team/rules/draft", &*body, {});
  if (!reply) return base::Fail(reply.error());
  return detail::decode<RuleDraft>(reply->body);
}

// The caller picks the method, the path and the fields, so one function serves different changes
// to the team. Only success or failure comes back; the reply's body is dropped.
base::Result<void> Client::ChangeTeam(const base::Context& ctx, std::string_view method,
                                      std::string_view path,
                                      const std::map<std::string, RawJSON>& fields) const {
  base::Json request = base::Json::object();
  for (const auto& [key, value] : fields) {
    // Values are raw JSON, so a string must bring its own quotes: "quality" with quotes is a
    // string, 0 is a number. An empty value becomes null, since an empty text is not valid JSON.
    request[key] = base::MakeRawJSON(value.IsEmpty() ? "null" : value.Text);
  }
  base::Result<std::string> body = detail::encodeBody(request);
  if (!body) return base::Fail(body.error());
  base::Result<detail::Reply> reply = detail::perform(*this, ctx, method, path, &*body, {});
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

base::Result<SkillsResponse> Client::Skills(const base::Context& ctx) const {
  return detail::getRecord<SkillsResponse>(*this, ctx, "/api/skills");
}

base::Result<SkillsResponse> Client::RefreshSkills(const base::Context& ctx) const {
  base::Result<std::string> reply = skillCall(*this, ctx, "/api/skills/refresh", nullptr);
  if (!reply) return base::Fail(reply.error());
  return detail::decode<SkillsResponse>(*reply);
}

base::Result<SkillPlan> Client::PlanSkill(const base::Context& ctx,
                                          const SkillPlanRequest& request) const {
  // Encoding comes first, so a request that can't be encoded returns its error before anything is
  // sent.
  base::Result<std::string> body = EncodeRecord(request);
  if (!body) return base::Fail(body.error());
  base::Result<std::string> reply = skillCall(*this, ctx, "/api/skills/plan", &*body);
  if (!reply) return base::Fail(reply.error());
  return detail::decode<SkillPlan>(*reply);
}

base::Result<std::string> Client::ApplySkill(const base::Context& ctx, std::string_view planID,
                                             std::span<const std::string> confirmed) const {
  base::Json request = {{"id", planID}};
  // Copying the span into a vector makes the field an array even when nothing was confirmed:
  // plan-1 with an empty list is sent as {"id":"plan-1","confirmed":[]}.
  request["confirmed"] = std::vector<std::string>(confirmed.begin(), confirmed.end());
  base::Result<std::string> body = base::EncodeJSON(request);
  if (!body) return base::Fail(body.error());
  base::Result<std::string> reply = skillCall(*this, ctx, "/api/skills/apply", &*body);
  if (!reply) return base::Fail(reply.error());
  return detail::replyText(*reply, "name");
}

base::Result<void> Client::SetSkillEnabled(const base::Context& ctx, std::string_view name,
                                           bool enabled) const {
  // The wanted state is sent, not a toggle, so repeating a call asks for the same state again.
  base::Result<std::string> body = base::EncodeJSON({{"name", name}, {"enabled", enabled}});
  if (!body) return base::Fail(body.error());
  base::Result<std::string> reply = skillCall(*this, ctx, "/api/skills/set", &*body);
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

base::Result<void> Client::RemoveSkill(const base::Context& ctx, std::string_view name) const {
  base::Result<std::string> body = base::EncodeJSON({{"name", name}});
  if (!body) return base::Fail(body.error());
  base::Result<std::string> reply = skillCall(*this, ctx, "/api/skills/remove", &*body);
  if (!reply) return base::Fail(reply.error());
  return base::Ok();
}

}  // namespace kuvo::zibapi
