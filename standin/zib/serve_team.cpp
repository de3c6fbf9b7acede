// The agent team and AI sources (drafting a rule, and every change, checked
// against the team's "updatedAt"), the skills and the AI accounts.

#include <fmt/format.h>

#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

Answer draft(const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  if (body->value("text", "").empty()) {
    return JSONAnswer({{"kind", ""}, {"lane", ""}, {"seats", nullptr}, {"error", "empty"}});
  }
  return JSONAnswer({{"kind", "task"}, {"lane", "write"}, {"seats", {"main"}}, {"error", ""}});
}

// A change of the team or the AI sources, made against the team's
// "updatedAt" when the body names one; the engine's settings move on.
Answer teamChange(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  Answer answer = JSONAnswer(base::Json::object());
  data.Edit([&](StateEdit& edit) {
    base::Json& team = edit.Member("team", base::Json::object());
    if (body->contains("expectedUpdatedAt") &&
        (*body)["expectedUpdatedAt"] != team.value("updatedAt", base::Json(0))) {
      answer = Refusal(409, "stale");
      return;
    }
    edit.Member("teamChanges")
        .push_back({{"method", call.method}, {"path", call.path()}, {"body", *body}});
    team["updatedAt"] = edit.Now();
    base::Json& rev = edit.Member("settingsRev", 0);
    rev = rev.get<int64_t>() + 1;
    edit.Touch("settings");
  });
  return answer;
}

base::Json* installed(StateEdit& edit, const std::string& name) {
  base::Json& list = edit.Member("skills", base::Json::object())["installed"];
  if (!list.is_array()) list = base::Json::array();
  for (base::Json& skill : list) {
    if (skill.value("name", "") == name) return &skill;
  }
  return nullptr;
}

Answer skill(EngineState& data, const Call& call, std::string_view verb) {
  std::optional<base::Json> body = BodyObject(call);
  if (verb == "refresh") {
    base::Json skills;
    data.Edit([&](StateEdit& edit) { skills = edit.Member("skills", base::Json::object()); });
    return JSONAnswer(skills);
  }
  if (!body) return BadRequest();
  if (verb == "plan") {
    int64_t plan = 0;
    data.Edit([&](StateEdit& edit) { plan = edit.NextID("plans"); });
    return JSONAnswer({{"id", fmt::format("plan-{}", plan)},
                       {"name", body->value("name", fmt::format("skill-{}", plan))},
                       {"bytes", 0},
                       {"confirm", base::Json::array()}});
  }
  const std::string name = verb == "apply" ? body->value("id", "") : body->value("name", "");
  if (name.empty() || (verb == "apply" && !(*body)["confirmed"].is_array())) return BadRequest();
  Answer answer = JSONAnswer(base::Json::object());
  data.Edit([&](StateEdit& edit) {
    base::Json* skill = installed(edit, name);
    if (verb == "apply") {
      edit.Member("skills")["installed"].push_back({{"name", name}, {"enabled", true}});
      answer = JSONAnswer({{"name", name}});
    } else if (skill == nullptr) {
      answer = Refusal(404, "not-found");
      return;
    } else if (verb == "set") {
      (*skill)["enabled"] = body->value("enabled", false);
    } else {
      base::Json& list = edit.Member("skills")["installed"];
      list.erase(std::ranges::find(list, *skill));
    }
    edit.Touch("settings");
  });
  return answer;
}

Answer accountRefusal(int status, std::string_view code, std::string_view message) {
  return JSONAnswer({{"error", code}, {"message", message}}, status);
}

Answer addAccount(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || body->value("kind", "").empty()) return accountRefusal(400, "kind", "");
  std::string name;
  data.Edit([&](StateEdit& edit) {
    base::Json& accounts = edit.Member("accounts", base::Json::object())["accounts"];
    if (!accounts.is_array()) accounts = base::Json::array();
    name = fmt::format("{}-{}", body->value("kind", ""), edit.NextID("accountNames"));
    accounts.push_back({{"name", name},
                        {"kind", (*body)["kind"]},
                        {"label", body->value("label", "")},
                        {"disabled", false}});
    edit.Touch("settings");
  });
  return JSONAnswer({{"name", name}});
}

// An action on the account named by the call's first parameter (decoded).
Answer accountAction(EngineState& data, const Call& call, std::string_view verb) {
  std::optional<base::Json> body = BodyObject(call);
  Answer answer = accountRefusal(404, "not-found", "no such account");
  data.Edit([&](StateEdit& edit) {
    base::Json& accounts = edit.Member("accounts", base::Json::object())["accounts"];
    if (!accounts.is_array()) return;
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
      if (it->value("name", "") != call.params.at(0)) continue;
      if (verb == "login" && it->value("kind", "") == "api") {
        answer = accountRefusal(409, "no-login", "");
        return;
      }
      answer = JSONAnswer(base::Json::object());
      if (verb == "remove") {
        accounts.erase(it);
      } else if (verb == "rename") {
        (*it)["label"] = body ? body->value("label", "") : "";
      } else if (verb == "login") {
        answer.status = 202;
      } else {
        (*it)["disabled"] = verb == "disable";
      }
      edit.Touch("settings");
      return;
    }
  });
  return answer;
}

}  // namespace

void ServeTeam(Engine& engine) {
  EngineState& data = engine.Data();
  engine.Route("POST", "/app/team/rules/draft", [](const Call& call) { return draft(call); });
  auto change = [&data](const Call& call) { return teamChange(data, call); };
  for (const char* path :
       {"/app/team/rules", "/app/team/rules/{}", "/app/team/preference", "/app/team/guard",
        "/app/team/fallback", "/app/team/offers/{}", "/app/ais/preferences", "/app/ais/pause"}) {
    engine.Route("POST", path, change);
  }
  engine.Route("DELETE", "/app/team/rules/{}", change);
  for (const char* verb : {"refresh", "plan", "apply", "set", "remove"}) {
    engine.Route("POST", fmt::format("/api/skills/{}", verb),
                 [&data, verb](const Call& call) { return skill(data, call, verb); });
  }
  engine.Route("POST", "/api/accounts",
               [&data](const Call& call) { return addAccount(data, call); });
  for (const char* verb : {"rename", "enable", "disable", "login"}) {
    engine.Route("POST", fmt::format("/api/accounts/{{}}/{}", verb),
                 [&data, verb](const Call& call) { return accountAction(data, call, verb); });
  }
  engine.Route("DELETE", "/api/accounts/{}",
               [&data](const Call& call) { return accountAction(data, call, "remove"); });
  engine.Route("POST", "/api/dispatch/install",
               [](const Call&) { return JSONAnswer(base::Json::object(), 202); });
}

}  // namespace standin::zib
