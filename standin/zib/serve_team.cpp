// The agent team and AI sources (drafting a rule, and every change, checked
// against the team's "updatedAt" or the rule's revision), the skills and the
// AI accounts.

#include <fmt/format.h>

#include <algorithm>

#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

// A drafted rule: the world's "ruleDraft" when a test seeded one, else a
// coding rule for the seat "main". Tests hold the call to answer it late.
Answer draft(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  if (body->value("text", "").empty()) {
    return JSONAnswer({{"kind", ""}, {"lane", ""}, {"seats", nullptr}, {"error", "empty"}});
  }
  base::Result<base::Json> seeded = base::ParseJSON(data.Read("ruleDraft"));
  if (seeded && seeded->is_object()) return JSONAnswer(*seeded);
  return JSONAnswer({{"kind", "task"}, {"lane", "write"}, {"seats", {"main"}}, {"error", ""}});
}

// The rule a change names: the id of ".../rules/{id}", else for a new rule
// the one of the same kind and lane, which the engine updates instead.
base::Json* namedRule(base::Json& rules, const Call& call, const base::Json& body) {
  for (base::Json& rule : rules) {
    if (!call.params.empty()) {
      if (std::to_string(rule.value("id", int64_t{0})) == call.params.at(0)) return &rule;
    } else if (rule.value("kind", "") == body.value("kind", "") &&
               rule.value("lane", "") == body.value("lane", "")) {
      return &rule;
    }
  }
  return nullptr;
}

// Creates, updates or deletes a rule against its "expectedRevision" (null
// for a rule that does not exist yet).
Answer ruleChange(StateEdit& edit, base::Json& team, const Call& call, const base::Json& body) {
  base::Json& rules = team["rules"];
  if (!rules.is_array()) rules = base::Json::array();
  base::Json* rule = namedRule(rules, call, body);
  if (rule == nullptr && !call.params.empty()) return Refusal(404, "not-found");
  const base::Json expected = body.value("expectedRevision", base::Json());
  const base::Json current = rule == nullptr ? base::Json() : (*rule)["revision"];
  if (expected != current) return Refusal(409, "stale");
  if (call.method == "DELETE") {
    rules.erase(rules.begin() + (rule - &rules[0]));
    return JSONAnswer(base::Json::object());
  }
  // Read before the rule is made: a member of another type refuses the call,
  // which must not leave a rule half made.
  const std::string kind = body.value("kind", "");
  const std::string lane = body.value("lane", "");
  const base::Json seats = body.value("seats", base::Json::array());
  if (rule == nullptr) {
    int64_t seen = 0;
    for (const base::Json& r : rules) seen = std::max(seen, r.value("id", int64_t{0}));
    rules.push_back({{"id", edit.NextID("teamRules", seen)},
                     {"revision", 0},
                     {"origin", "user"},
                     {"uses", 0},
                     {"lastUsedAt", nullptr}});
    rule = &rules.back();
  }
  (*rule)["kind"] = kind;
  (*rule)["lane"] = lane;
  (*rule)["seats"] = seats;
  (*rule)["revision"] = (*rule)["revision"].get<int64_t>() + 1;
  (*rule)["updatedAt"] = edit.Now();
  return JSONAnswer(*rule);
}

// What a change of the preference, a guard or the default order does to the
// team record.
void settingChange(base::Json& team, std::string_view path, const base::Json& body) {
  if (path == "/app/team/preference") {
    team["preference"] = body.value("preference", "");
  } else if (path == "/app/team/guard") {
    team["guards"][body.value("guard", "")] = body.value("enabled", false);
  } else if (path == "/app/team/fallback" && body.value("remove", false)) {
    team["fallback"] = base::Json::object();
    team["fallbackOwned"] = base::Json::object();
  }
}

// A change of the team or the AI sources, made against the team's
// "updatedAt" when the body names one, and a rule's against its revision;
// the team's "updatedAt" and the engine's settings move on.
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
    if (call.path().starts_with("/app/team/rules")) {
      answer = ruleChange(edit, team, call, *body);
      if (answer.status != 200) return;
    } else {
      settingChange(team, call.path(), *body);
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

// "Let the engine choose": once the change is accepted every lane's default
// order is dropped, and with it the lanes the user had kept with the lead.
Answer fallbackChange(EngineState& data, const Call& call) {
  Answer answer = teamChange(data, call);
  std::optional<base::Json> body = BodyObject(call);
  if (answer.status != 200 || !body || !body->value("remove", false)) return answer;
  data.Edit([](StateEdit& edit) {
    base::Json& team = edit.Member("team", base::Json::object());
    team["fallback"] = base::Json::object();
    team["fallbackOwned"] = base::Json::object();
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

// The catalog entry named `name` in the skills' "available", or null.
const base::Json* featured(StateEdit& edit, const std::string& name) {
  const base::Json& list = edit.Member("skills", base::Json::object())["available"];
  if (!list.is_array()) return nullptr;
  for (const base::Json& entry : list) {
    if (entry.value("name", "") == name) return &entry;
  }
  return nullptr;
}

// The last segment of a folder path or a GitHub address.
std::string lastSegment(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Where a GitHub link points, as the engine resolves it: the owner and the
// repository of "https://github.com/<owner>/<repo>[/...]" and the commit it
// fetched (a fixed one here).
base::Json githubSource(const std::string& url) {
  std::string rest = url;
  const size_t host = rest.find("github.com/");
  rest = host == std::string::npos ? "" : rest.substr(host + 11);
  const size_t slash = rest.find('/');
  const std::string owner = rest.substr(0, slash);
  std::string repo = slash == std::string::npos ? "" : rest.substr(slash + 1);
  repo = repo.substr(0, repo.find('/'));
  return {{"url", url},
          {"owner", owner},
          {"repo", repo},
          {"commit", "9f2c4e1b7a3d5c6e8f0a1b2c3d4e5f6a7b8c9d0e"},
          {"path", ""}};
}

// A preview of an install or update, kept in "skillPlans" until applied. As
// the engine does, it asks for the user's go-ahead for scripts a skill runs
// and for an unsigned source (a folder or GitHub).
Answer planSkill(StateEdit& edit, const base::Json& body) {
  const base::Json from = body.value("from", base::Json::object());
  const std::string update = body.value("update", "");
  std::string name = update;
  std::string kind = "store";
  base::Json confirm = base::Json::array();
  if (!update.empty()) {
    const base::Json* skill = installed(edit, update);
    if (skill == nullptr) return Refusal(404, "unknown-skill");
    kind = (*skill).value(base::Json::json_pointer("/origin/kind"), std::string("store"));
  } else if (from.contains("store")) {
    name = from.value("store", "");
    const base::Json* entry = featured(edit, name);
    if (entry == nullptr) return Refusal(404, "unknown-skill");
    if (!entry->value(base::Json::json_pointer("/uses/scripts"), base::Json::array()).empty()) {
      confirm.push_back("scripts");
    }
  } else if (from.contains("path") || from.contains("github")) {
    kind = from.contains("path") ? "folder" : "github";
    name = lastSegment(from.value(kind == "folder" ? "path" : "github", ""));
    confirm.push_back("unsigned");
  }
  if (name.empty()) return Refusal(400, "invalid");
  const std::string id = fmt::format("plan-{}", edit.NextID("skillPlans"));
  base::Json origin = {{"kind", kind}};
  if (kind == "github" && from.contains("github")) origin["source"] = githubSource(from["github"]);
  base::Json plan = {{"id", id},
                     {"name", name},
                     {"description", ""},
                     {"origin", origin},
                     {"files", base::Json::array()},
                     {"bytes", 0},
                     {"confirm", confirm}};
  edit.Member("skillPlans").push_back(plan);
  return JSONAnswer(plan);
}

// Installs a kept plan when every item it asks about is confirmed; the plan
// is used up by the install.
Answer applySkill(StateEdit& edit, const base::Json& body) {
  const std::string id = body.value("id", "");
  const base::Json confirmed = body.value("confirmed", base::Json());
  if (id.empty() || !confirmed.is_array()) return BadRequest();
  base::Json& plans = edit.Member("skillPlans");
  auto plan =
      std::ranges::find_if(plans, [&](const base::Json& p) { return p.value("id", "") == id; });
  if (plan == plans.end()) return Refusal(404, "plan-gone");
  for (const base::Json& item : (*plan)["confirm"]) {
    if (std::ranges::find(confirmed, item) == confirmed.end()) return Refusal(409, "needs-confirm");
  }
  const std::string name = plan->value("name", "");
  const bool featured = (*plan)["origin"].value("kind", "") == "store";
  base::Json skill = {{"name", name},
                      {"enabled", true},
                      {"group", featured ? "store" : "own"},
                      {"dir", "/Users/demo/.zib/skills/" + name},
                      {"origin", (*plan)["origin"]}};
  plans.erase(plan);
  if (base::Json* old = installed(edit, name)) {
    *old = std::move(skill);
  } else {
    edit.Member("skills")["installed"].push_back(std::move(skill));
  }
  edit.Touch("settings");
  return JSONAnswer({{"name", name}});
}

// The skill routes. Every change is refused while the engine does not manage
// the skills (the Mac's configuration does).
Answer skill(EngineState& data, const Call& call, std::string_view verb) {
  std::optional<base::Json> body = BodyObject(call);
  if (verb == "refresh") {
    base::Json skills;
    data.Edit([&](StateEdit& edit) {
      base::Json& list = edit.Member("skills", base::Json::object());
      // A fetch that works is stamped; a world that says the catalog is down
      // keeps its error and the time of the fetch before.
      base::Json& catalog = list["catalog"];
      if (!catalog.is_object()) catalog = base::Json::object();
      if (catalog.value("error", base::Json()).is_null()) catalog["fetchedAt"] = "just now";
      skills = list;
    });
    return JSONAnswer(skills);
  }
  if (!body) return BadRequest();
  Answer answer = JSONAnswer(base::Json::object());
  data.Edit([&](StateEdit& edit) {
    if (!edit.Member("skills", base::Json::object()).value("managed", false)) {
      answer = Refusal(403, "unmanaged");
      return;
    }
    if (verb == "plan") {
      answer = planSkill(edit, *body);
      return;
    }
    if (verb == "apply") {
      answer = applySkill(edit, *body);
      return;
    }
    base::Json* skill = installed(edit, body->value("name", ""));
    if (skill == nullptr) {
      answer = Refusal(404, "unknown-skill");
      return;
    }
    if (verb == "set") {
      const bool on = body->value("enabled", false);
      if (on && skill->value(base::Json::json_pointer("/withdrawn/blocked"), false)) {
        answer = Refusal(409, "blocked");
        return;
      }
      (*skill)["enabled"] = on;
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
    base::Json& list = edit.Member("accounts", base::Json::object());
    base::Json& accounts = list["accounts"];
    if (!accounts.is_array()) return;
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
      if (it->value("name", "") != call.params.at(0)) continue;
      if (verb == "login" && it->value("kind", "") == "api") {
        answer = accountRefusal(409, "no-login", "");
        return;
      }
      const bool signingIn = list.contains("login") && list["login"].is_object() &&
                             list["login"].value("state", "") == "running";
      if (verb == "login" && signingIn) {
        answer = accountRefusal(409, "busy", "a sign-in is already running");
        return;
      }
      answer = JSONAnswer(base::Json::object());
      if (verb == "remove") {
        accounts.erase(it);
      } else if (verb == "rename") {
        (*it)["label"] = body ? body->value("label", "") : "";
      } else if (verb == "login") {
        // The browser sign-in runs until a test finishes it by changing the
        // world's "login" state.
        list["login"] = {{"name", it->value("name", "")},
                         {"again", it->value("signedIn", false)},
                         {"state", "running"},
                         {"at", edit.Now()}};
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
  engine.Route("POST", "/app/team/rules/draft",
               [&data](const Call& call) { return draft(data, call); });
  auto change = [&data](const Call& call) { return teamChange(data, call); };
  for (const char* path :
       {"/app/team/rules", "/app/team/rules/{}", "/app/team/preference", "/app/team/guard",
        "/app/team/fallback", "/app/team/offers/{}", "/app/ais/preferences", "/app/ais/pause"}) {
    engine.Route("POST", path, change);
  }
  engine.Route("DELETE", "/app/team/rules/{}", change);
  engine.Route("POST", "/app/team/fallback",
               [&data](const Call& call) { return fallbackChange(data, call); });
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
  engine.Route("POST", "/api/dispatch/install", [&data](const Call&) {
    // The download runs until a test finishes it by changing the world's
    // "dispatch" record.
    data.Edit([](StateEdit& edit) {
      edit.Member("accounts", base::Json::object())["dispatch"] = {{"needed", true},
                                                                   {"ready", false},
                                                                   {"state", "running"},
                                                                   {"done", 0},
                                                                   {"total", 17000000}};
      edit.Touch("settings");
    });
    return JSONAnswer(base::Json::object(), 202);
  });
}

}  // namespace standin::zib
