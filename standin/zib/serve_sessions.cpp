// Agent sessions (one session, its messages with entity tags, its images,
// marking seen) and the seats (roles, models, dispatch), each seat change
// pushing the seat status and the settings.

#include <fmt/format.h>

#include <ctime>

#include "standin/zib/orca_link.h"
#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

Answer session(EngineState& data, const Call& call) {
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    LinkOrcaSessions(edit);
    if (base::Json* found = edit.Find("sessions", "id", call.params.at(0)))
      answer = JSONAnswer(*found);
  });
  return answer;
}

Answer sessionSeen(EngineState& data, const Call& call) {
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    base::Json* found = edit.Find("sessions", "id", call.params.at(0));
    if (found == nullptr) return;
    (*found)["seen"] = true;
    edit.Touch("sessions");
    answer = Answer{.status = 204, .body = ""};
  });
  return answer;
}

// The messages' tag changes whenever their number does.
Answer messages(EngineState& data, const Call& call) {
  base::Json list = base::Json::array();
  data.Edit([&](StateEdit& edit) {
    base::Json& all = edit.Member("sessionMessages", base::Json::object());
    if (all.contains(call.params.at(0))) list = all[call.params.at(0)];
  });
  const std::string tag = fmt::format("\"m{}\"", list.size());
  if (call.header("If-None-Match") == tag) return Answer{.status = 304, .body = ""};
  Answer answer = JSONAnswer({{"messages", list}});
  answer.headers.emplace_back("ETag", tag);
  return answer;
}

Answer image(const Call& call) {
  return Answer{.body = fmt::format("image {} {}", call.params.at(1), call.params.at(2)),
                .contentType = "image/png"};
}

// A seat change moves the engine's settings on and pushes the seat status
// with them, as the engine does after every seat change.
void seatsChanged(StateEdit& edit) {
  base::Json& rev = edit.Member("settingsRev", 0);
  rev = rev.get<int64_t>() + 1;
  edit.Touch("settings");
  edit.Touch("seat-status");
}

// The new lane orders become the seats' roles and the team's default orders.
Answer roles(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || !(*body)["roles"].is_object()) return BadRequest();
  data.Edit([&](StateEdit& edit) {
    edit.Member("seats", base::Json::object())["roles"] = (*body)["roles"];
    base::Json& team = edit.Member("team", base::Json::object());
    base::Json& fallback = team["fallback"];
    if (!fallback.is_object()) fallback = base::Json::object();
    for (const auto& [lane, order] : (*body)["roles"].items()) fallback[lane] = order;
    seatsChanged(edit);
  });
  return JSONAnswer(base::Json::object());
}

Answer model(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || body->value("name", "").empty()) return Refusal(400, "seat");
  // Read before the edit: a member of another type refuses the call, which
  // must not have changed the seat's model first.
  const std::string model = body->value("model", "");
  const std::string effort = body->value("effort", "");
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    base::Json& seats = edit.Member("seats", base::Json::object())["seats"];
    if (!seats.is_array()) return;
    for (base::Json& seat : seats) {
      if (seat.value("name", "") != (*body)["name"]) continue;
      seat["model"] = model;
      seat["effort"] = effort;
      seatsChanged(edit);
      answer = JSONAnswer({{"name", (*body)["name"]},
                           {"model", seat["model"]},
                           {"effort", seat["effort"]},
                           {"zoz", false}});
      return;
    }
  });
  return answer;
}

// The next local midnight after `now` (Unix milliseconds), by the zone's
// calendar.
int64_t nextMidnight(int64_t now) {
  std::time_t t = static_cast<std::time_t>(now / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_mday += 1;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&local)) * 1000;
}

// Switched off, hand-offs come back at the span's end: the next midnight,
// two hours on, or never ("forever" and no span).
Answer dispatch(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || !(*body)["off"].is_boolean()) return BadRequest();
  const bool off = (*body)["off"].get<bool>();
  const std::string span = body->value("for", "");
  base::Json state = {{"off", off}, {"until", nullptr}};
  data.Edit([&](StateEdit& edit) {
    if (off && span == "midnight") state["until"] = nextMidnight(edit.Now());
    if (off && span == "2h") state["until"] = edit.Now() + 2 * 3600 * 1000;
    edit.Member("seatStatus", base::Json::object())["dispatch"] = state;
    seatsChanged(edit);
  });
  return JSONAnswer(state);
}

}  // namespace

void ServeSessions(Engine& engine) {
  EngineState& data = engine.Data();
  engine.Route("GET", "/api/sessions/{}",
               [&data](const Call& call) { return session(data, call); });
  engine.Route("POST", "/api/sessions/{}/seen",
               [&data](const Call& call) { return sessionSeen(data, call); });
  engine.Route("GET", "/api/sessions/{}/messages",
               [&data](const Call& call) { return messages(data, call); });
  engine.Route("GET", "/api/sessions/{}/images/{}/{}",
               [](const Call& call) { return image(call); });
  engine.Route("PUT", "/api/seats/roles", [&data](const Call& call) { return roles(data, call); });
  engine.Route("PUT", "/api/seats/model", [&data](const Call& call) { return model(data, call); });
  engine.Route("PUT", "/api/dispatch", [&data](const Call& call) { return dispatch(data, call); });
}

}  // namespace standin::zib
